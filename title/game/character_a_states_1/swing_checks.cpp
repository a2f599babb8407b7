// The swing state's checks: a press of action 0 noted as a jump-off request that is answered in
// the release window, and a stick pulled back noted as a reversal that is made in its window.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"

namespace {

namespace CA = CharacterAState;

constexpr uint32_t kSwJumpOff = 3;
constexpr uint32_t kSwReverseRequest = 0x80000002;
constexpr uint32_t kSwReverseLow = 2;
constexpr uint32_t kSwSubModeReversed = 2;

double sw_wrap(GuestContext& c, uint32_t ret, double angle) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(angle));
  return c.fpop();
}

}  // namespace

// Thiscall, no arguments; AL = 1 when a jump-off is requested and the swing is in the window
// [0, rate] of its wrapped angle.
GUEST_FUNCTION(0xF2A10, CharacterA_SwingCheckJumpOff) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, 0u);
  if (c.al() != 0) st32(self + CA::kSwingRequest, kSwJumpOff);
  double w = sw_wrap(c, site(2), ldf32(self + CA::kSwingAngle));
  bool release = !(w < ldf32(guest_data::FloatZero)) &&
                 !(w > ldf32(self + CA::kSwingRate)) &&
                 ld32(self + CA::kSwingRequest) == kSwJumpOff;
  c.set_al(release ? 1 : 0);
  c.ret(0);
}

// Thiscall (stick), pops 4; AL = 1 when the swing was reversed.
GUEST_FUNCTION(0xF2B80, CharacterA_SwingCheckReverse) {
  uint32_t self = c.g_ecx;
  uint32_t stick = c.arg(0);
  if (ld32(self + CA::kSwingRequest) == kSwJumpOff || ld32(self + CA::kSwingReversal) != 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (ldf32(stick + Vec4::kZ) < ldf32(guest_data::Float_2F7760)) {
    st32(self + CA::kSwingRequest, kSwReverseRequest);
  }
  double w = sw_wrap(c, site(1), c.fprec_sub(ldf32(self + CA::kSwingAngle),
                                             ldf32(guest_data::FloatHalfPi)));
  double rate = ldf32(self + CA::kSwingRate);
  if (w < ldf32(guest_data::FloatZero) || w > std::fabs(rate) ||
      (ld32(self + CA::kSwingRequest) & 0xFFFF) != kSwReverseLow) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  double facing = sw_wrap(c, site(2), c.fprec_add(ldf32(guest_data::FloatPi),
                                                  ldf32(self + CA::kLinkFacing)));
  stf32(self + CA::kLinkFacing, static_cast<float>(facing));
  st32(self + CA::kSwingReversal,
       static_cast<int32_t>(ld32(self + CA::kSwingRequest)) < 0 ? 2u : 1u);
  st32(self + CA::kSubPhase, kSwSubModeReversed);
  stf32(self + CA::kSwingRate, -ldf32(self + CA::kSwingRate));
  st32(self + CA::kSwingRequest, 0);
  c.set_al(1);
  c.ret(4);
}
