// The character strikes of the path roller and the arc hopper: the object hands the active
// character its position with either the fixed vector or a push vector away from it, and marks
// the record it was handed when it pushed.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/arc_hopper.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/game/world_entities_7/path_roller.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

constexpr uint32_t kStrikeCode = 32;
constexpr uint32_t kStrikeSlotValue = 32;
constexpr uint32_t kStrikeSlotCharacter = 122;
constexpr uint32_t kStrikeRecordFlags = 60;  // word of the record handed in
constexpr uint32_t kStrikeMarked = 2;
constexpr uint32_t kStrikeGuard = 0x22;  // the hopper's struck bits
constexpr float kStrikePush = 10.0f;

// The fixed-vector strike: 1, or 1 without a character.
uint32_t strike_fixed(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return 1;
  c.vcall(ret, self, kStrikeSlotValue);
  uint32_t r = c.g_eax;
  uint32_t pos = ld32(self + CreatureObj::kSceneObject) + CreatureScene::kPosition;
  uint32_t v = guest_data::DefaultOrientation;
  c.vcall(ret + 1, character, kStrikeSlotCharacter, kStrikeCode, 1u, 1u, ld32(pos + Vec4::kX),
          ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(v + Vec4::kX),
          ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), 0.0f, r, 0u);
  return 1;
}

// The push strike along the yaw atan2(x, z) + the half turn. A push with no active character
// has nobody to reach: the call is left out.
void strike_push(GuestContext& c, uint32_t ret, uint32_t self, double x, double z) {
  c.fpush(x);
  c.fpush(z);
  x87_op_fpatan(c);
  double a = c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi));
  double k = ldf32(guest_data::FloatThree);
  double one = ldf32(guest_data::FloatOne);
  c.fpush(a);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(a);
  x87_op_fcos(c);
  double co = c.fpop();
  float px = static_cast<float>(c.fprec(one - c.fprec_mul(k, s)));
  float pz = static_cast<float>(c.fprec(one - c.fprec_mul(k, co)));
  c.vcall(ret, self, kStrikeSlotValue);
  uint32_t r = c.g_eax;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return;
  uint32_t pos = ld32(self + CreatureObj::kSceneObject) + CreatureScene::kPosition;
  c.vcall(ret + 1, character, kStrikeSlotCharacter, kStrikeCode, 0u, 1u, ld32(pos + Vec4::kX),
          ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), px, 0.0f, pz, 0.0f,
          kStrikePush, r, 0u);
}

void strike_mark(uint32_t rec) {
  st32(rec + kStrikeRecordFlags, ld32(rec + kStrikeRecordFlags) | kStrikeMarked);
}

}  // namespace

GUEST_FUNCTION(0x1952F0, PathRollerObject_StrikeCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  if ((ld32(self + PathRollerObj::kFlags) & PathRollerObj::kFlagStrikeFixed) != 0) {
    c.g_eax = strike_fixed(c, site(1), self);
    c.ret(4);
    return;
  }
  uint32_t own = ld32(self + CreatureObj::kSceneObject) + CreatureScene::kPosition;
  uint32_t theirs = ld32(guest_data::ActiveCharacterSceneObject) + CreatureScene::kPosition;
  double x = c.fprec(static_cast<double>(ldf32(theirs + Vec4::kX)) - ldf32(own + Vec4::kX));
  double z = c.fprec(static_cast<double>(ldf32(theirs + Vec4::kZ)) - ldf32(own + Vec4::kZ));
  strike_push(c, site(3), self, x, z);
  strike_mark(rec);
  c.g_eax = 2;
  c.ret(4);
}

GUEST_FUNCTION(0x195CF0, ArcHopperObject_StrikeCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t state = ld32(self + ArcHopperObj::kState);
  if ((state & kStrikeGuard) != 0) {
    strike_mark(rec);
    c.g_eax = 2;
    c.ret(4);
    return;
  }
  if ((ld32(self + ArcHopperObj::kFlags) & ArcHopperObj::kFlagStrikeFixed) != 0) {
    st32(self + ArcHopperObj::kState, state | ArcHopperObj::kStateStruckFixed);
    c.g_eax = strike_fixed(c, site(1), self);
    c.ret(4);
    return;
  }
  uint32_t vel = self + ArcHopperObj::kVelocity;
  strike_push(c, site(3), self, ldf32(vel + Vec4::kX), ldf32(vel + Vec4::kZ));
  if ((ld32(self + ArcHopperObj::kFlags) & ArcHopperObj::kFlagEndOnStrike) != 0)
    c.icall_this(site(5), guest_addr::ArcHopperObject_EndRun, self);
  st32(self + ArcHopperObj::kState,
       ld32(self + ArcHopperObj::kState) | ArcHopperObj::kStateStruckTravel);
  strike_mark(rec);
  c.g_eax = 2;
  c.ret(4);
}
