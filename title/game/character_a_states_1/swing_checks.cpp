// The swing state's checks: a press of action 0 noted as a jump-off request that is answered in
// the release window, a stick pulled back noted as a reversal that is made in its window, and
// the search for a linkable object ahead during the flight after a jump-off.
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"

namespace {

namespace CA = CharacterAState;

// The request field takes 3 for a jump-off; a reversal has 2 in the low word, with the top bit
// added when the stick check below asks for it.
constexpr uint32_t kSwJumpOff = 3;
constexpr uint32_t kSwReverseRequest = 0x80000002;
constexpr uint32_t kSwReverseLow = 2;
constexpr uint32_t kSwSubModeReversed = 2;

constexpr uint32_t kSwLinkable = 0x4100001A;
constexpr uint32_t kSwAnyVariant = 0x42000001;
constexpr uint32_t kSwSlotAccepts = 122;
constexpr uint8_t kSwUnavailable = 0x2;

double sw_x87(GuestContext& c, double a, void (*op)(GuestContext&)) {
  c.fpush(a);
  op(c);
  return c.fpop();
}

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
  // The press is kept in the field, so one made before the window opens can be answered by a later
  // call; it also replaces a waiting reversal request.
  if (c.al() != 0) st32(self + CA::kSwingRequest, kSwJumpOff);
  double w = sw_wrap(c, site(2), ldf32(self + CA::kSwingAngle));
  // With a rate of 0.05 a wrapped angle of 0.02 releases and one of -0.01 does not; a negative
  // rate leaves the window empty.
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
  // A waiting jump-off wins over a reversal, and a reversal still marked blocks the next one. Both
  // cases leave before the stick is read, so no new request is noted.
  if (ld32(self + CA::kSwingRequest) == kSwJumpOff || ld32(self + CA::kSwingReversal) != 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (ldf32(stick + Vec4::kZ) < ldf32(guest_data::Float_2F7760)) {
    st32(self + CA::kSwingRequest, kSwReverseRequest);
  }
  // The window is measured from a quarter turn: a swing angle of 1.60 gives about 0.029, which
  // lies inside a rate of 0.05. The rate's size is used below because each reversal flips its
  // sign.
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
  // Must be read before the request is cleared below: 0x80000002 is negative as a signed number
  // and gives 2, while a plain 2 gives 1.
  st32(self + CA::kSwingReversal,
       static_cast<int32_t>(ld32(self + CA::kSwingRequest)) < 0 ? 2u : 1u);
  st32(self + CA::kSubPhase, kSwSubModeReversed);
  stf32(self + CA::kSwingRate, -ldf32(self + CA::kSwingRate));
  st32(self + CA::kSwingRequest, 0);
  c.set_al(1);
  c.ret(4);
}

// Thiscall (skipId), pops 4; AL = 1 when a linkable object other than skipId is within reach and
// either very near or ahead along the link direction.
GUEST_FUNCTION(0xF2C70, CharacterA_SwingCheckObjectAhead) {
  uint32_t self = c.g_ecx;
  uint32_t skip_id = c.arg(0);
  // A zero in the third key argument starts the search; the loop passes the current object there
  // to get the next one, until the answer is 0.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               kSwLinkable, kSwAnyVariant, 0u, 0u);
  uint32_t obj = c.g_eax;
  double k0 = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  double y = c.fprec_add(ldf32(self + CA::kLinkFacing),
                         ldf32(self + CA::kLinkOrientation + Vec4::kY));
  double cy = sw_x87(c, y, x87_op_fcos), sy = sw_x87(c, y, x87_op_fsin);
  // With the constants at 0, 1 and -1 this is (-sin y, -cos y), so y = 0 points along (0, -1).
  double dx = c.fprec_sub(c.fprec_mul(k0, cy), c.fprec_mul(one, sy));
  double dz = c.fprec_sub(c.fprec_mul(ldf32(guest_data::FloatMinusOne), cy), c.fprec_mul(k0, sy));
  uint32_t cpos = ld32(self + CA::kSceneObject) + CharacterAScene::kPosition;
  bool ahead = false;
  while (obj != 0) {
    uint32_t record = ld32(obj + CharacterAPathObject::kRecord);
    bool pass = ld32(obj + RegisteredObject::kSerialId) == skip_id ||
                (record != 0 &&
                 (ld8(record + CharacterAPathObject::kRecordFlags) & kSwUnavailable) != 0);
    if (!pass) {
      uint32_t opos = ld32(obj + CA::kSceneObject) + CharacterAScene::kPosition;
      auto d = [&](uint32_t off) { return c.fprec_sub(ldf32(opos + off), ldf32(cpos + off)); };
      double ex = d(Vec4::kX), ey = d(Vec4::kY), ez = d(Vec4::kZ);
      double s = c.fprec_add(c.fprec_mul(ex, ex),
                             c.fprec_add(c.fprec_mul(ey, ey), c.fprec_mul(ez, ez)));
      float s_stored = static_cast<float>(s);
      // Both distance limits are compared with the squared distance, so a new limit must be given
      // as a square. The constant's name says nothing about its use here.
      if (s < ldf32(guest_data::PanLeftSectorStart)) {
        c.vcall(site(2), obj, kSwSlotAccepts);
        if (c.al() != 0) {
          // Near enough counts whatever the direction. This test takes the distance rounded to
          // float, while the reach test above takes it before that rounding.
          if (s_stored < ldf32(guest_data::Float_2FD964)) {
            ahead = true;
            break;
          }
          double ew = k0;
          double q = c.fprec_add(c.fprec_mul(ex, ex),
                                 c.fprec_add(c.fprec_mul(ez, ez), c.fprec_mul(ey, ey)));
          if (q >= k0) {
            float n = static_cast<float>(c.fprec_sqrt(q));
            // A very short vector is left unscaled, which keeps the division away from a zero
            // length.
            if (n > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
              double f = c.fprec_div(one, n);
              ex = c.fprec_mul(ex, f);
              ey = c.fprec_mul(ey, f);
              ez = c.fprec_mul(ez, f);
              ew = c.fprec_mul(k0, f);
            }
          }
          double p = c.fprec_add(c.fprec_mul(dx, ex),
                                 c.fprec_add(c.fprec_mul(dz, ez),
                                             c.fprec_mul(k0, c.fprec_add(ew, ey))));
          // Positive means ahead, less than a quarter turn off the direction on the ground plane.
          // For y = 0 an offset of (3, 0, -4) has length 5 and gives p = 0.8, so it counts; (3, 0,
          // 4) gives -0.8 and the search goes on. Height enters the product only times zero.
          if (p > k0) {
            ahead = true;
            break;
          }
        }
      }
    }
    c.icall_this(site(3), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 kSwLinkable, kSwAnyVariant, obj, 0u);
    obj = c.g_eax;
  }
  c.set_al(ahead ? 1 : 0);
  c.ret(4);
}
