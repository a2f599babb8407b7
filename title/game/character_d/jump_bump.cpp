// Character D's jump (with the ground probe below an airborne body) and the travel bump, a random
// upward kick with a rumble when it moves fast over a block's distance.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace {

// Widens a guest float to double, so that rounding happens where c.fprec or a cast to float asks
// for it and not at each load.
double character_d_jb(uint32_t at) { return static_cast<double>(ldf32(at)); }

// The countdown restarts from the title's base rate after a jump.
void character_d_jumped(uint32_t self) {
  // Disarmed here and armed again by CharacterD_TryJump, once the body is on the ground or the
  // countdown reads zero.
  st8(self + CharacterD::kJumpArmed, 0);
  stf32(guest_data::CharacterDJumpCountdown, static_cast<float>(static_cast<double>(ld32(guest_data::BaseRate))));
}

}  // namespace

// Works in three stages: refresh the armed byte, find the distance to the ground, then compare it
// with the block's allowance and choose a jump flag. The velocity is read once at the start, so
// the choice at the end rests on the value from before the probe.
GUEST_FUNCTION(0x11AA50, CharacterD_TryJump) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  GuestLocal u(c, 16, 4);
  c.vcall(site(1), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotGetVelocity, u.addr());
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  bool grounded = ld8(model + CharacterDModelRecord::kOnGround) != 0;
  // An exact comparison with zero: a countdown that had stepped past zero to a negative value
  // would not arm the jump.
  if (grounded || ldf32(guest_data::CharacterDJumpCountdown) == ldf32(guest_data::FloatZero)) {
    st8(self + CharacterD::kJumpArmed, 1);
    st32(guest_data::CharacterDJumpCountdown, 0);
  }
  if (!grounded) {
    GuestLocal r(c, CharacterDJump::kProbeRecordSize, 4);
    GuestLocal down(c, 16, 4);
    GuestVec4 dv{down.addr()};
    dv.set(0, 0.0f);
    dv.set(1, CharacterDJump::kProbeDown);
    dv.set(2, 0.0f);
    dv.set(3, 0.0f);
    // Cleared before Segment_Set receives the record, as the local is scratch memory.
    st32(r.addr() + SegmentQuery::kHitPart, 0);
    c.icall_this(site(2), guest_addr::Segment_Set, r.addr(),
                 ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition, down.addr(), 0u, 0u, 0u, 0u);
    // Both queries work on the same record, and its result is read only after the second one.
    c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, r.addr(), 0u);
    c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, r.addr());
    // The distance starts at the farthest value, so a probe that hits nothing fails the comparison
    // below.
    st32(self + CharacterD::kGroundDistance, CharacterDJump::kFarthestBits);
    if (ld8(r.addr() + SegmentQuery::kResult) != 0) {
      // The limit is a fraction of the probe's length, so 0.2 times ten gives a distance of 2.
      // This factor and kProbeDown have to change together.
      stf32(self + CharacterD::kGroundDistance,
            static_cast<float>(c.fprec(character_d_jb(r.addr() + SegmentQuery::kLimit) *
                                       character_d_jb(guest_data::FloatTen))));
    }
  } else {
    st32(self + CharacterD::kGroundDistance, ld32(block + CharacterDMoveBlock::kParams));
  }
  // The block's first parameter plus three is the reach: 1.5 gives 4.5, and an airborne body at
  // exactly 4.5 is refused because the test is strict.
  double a = c.fprec(character_d_jb(block + CharacterDMoveBlock::kParams) + character_d_jb(guest_data::FloatThree));
  // Read again because the queries ran in between; the ground state used from here on may differ
  // from the one that chose the branch above.
  model = ld32(self + CharacterD::kModelRecord);
  grounded = ld8(model + CharacterDModelRecord::kOnGround) != 0;
  if (a > character_d_jb(self + CharacterD::kGroundDistance) || grounded) {
    uint32_t arg = ld32(block + CharacterDMoveBlock::kJumpArg);
    // Minus one means no jump. A body in the air that is falling or level gets the airborne flag;
    // a rising one needs the armed byte.
    int32_t flag = -1;
    if (grounded) {
      flag = CharacterDJump::kJumpGrounded;
    } else if (ldf32(u.addr() + Vec4::kY) <= ldf32(guest_data::FloatZero)) {
      flag = CharacterDJump::kJumpAirborne;
    } else if (ld8(self + CharacterD::kJumpArmed) != 0) {
      flag = CharacterDJump::kJumpGrounded;
    }
    if (flag >= 0) {
      c.vcall(site(5), model, CharacterDModelRecord::kSlotJump, arg, CharacterDJump::kJumpWord,
              static_cast<uint32_t>(flag));
      // Reached only after a jump was really requested, so a refused attempt leaves the armed byte
      // and the countdown as they were.
      character_d_jumped(self);
    }
  }
  // Released by hand ahead of c.ret; the closing brace would come too late.
  u.release();
  c.ret(4);
}

// The checks run from cheap to costly, and their order shows in the shared state: a frame that
// fails on the block values, speed or distance leaves the random seed alone, while one held back
// by the spacing counter has already drawn.
GUEST_FUNCTION(0x118DE0, CharacterD_TravelBump) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  float zero = ldf32(guest_data::FloatZero);
  if (ldf32(block + CharacterDMoveBlock::kBumpHigh) == zero || ldf32(block + CharacterDMoveBlock::kBumpLow) == zero) {
    c.ret(4);
    return;
  }
  GuestLocal ub(c, 16, 4);
  c.vcall(site(1), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotGetVelocity, ub.addr());
  GuestVec4 u{ub.addr()};
  double u0 = u.get(0), u1 = u.get(1), u2 = u.get(2), u3 = u.get(3);
  // This is the squared speed over all four components, with no root taken. The order of the
  // additions affects the rounding, so keep it.
  double s = c.fprec(c.fprec(u3 * u3) + c.fprec(u1 * u1));
  s = c.fprec(s + c.fprec(u2 * u2));
  s = c.fprec(s + c.fprec(u0 * u0));
  // Written as a negated greater-than, so a NaN speed also leaves here.
  if (!(s > character_d_jb(guest_data::Float_318258))) {
    ub.release();
    c.ret(4);
    return;
  }
  GuestVec4 ref{self + CharacterD::kReferencePoint};
  GuestVec4 pos{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
  double d[4];
  for (int k = 0; k < 4; ++k) d[k] = c.fprec(static_cast<double>(ref.get(k)) - static_cast<double>(pos.get(k)));
  double d2 = c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2]));
  d2 = c.fprec(d2 + c.fprec(d[3] * d[3]));
  d2 = c.fprec(d2 + c.fprec(d[0] * d[0]));
  double dist = character_d_jb(block + CharacterDMoveBlock::kBumpDistance);
  // Squares are compared, and strictly: a block distance of 3 with a body 3 away gives 9 < 9 and
  // no bump.
  if (!(c.fprec(dist * dist) < d2)) {
    ub.release();
    c.ret(4);
    return;
  }
  double low = character_d_jb(block + CharacterDMoveBlock::kBumpLow);
  double high = character_d_jb(block + CharacterDMoveBlock::kBumpHigh);
  // A stays on the x87 stack for the draw; X is kept as a float across the rumble request.
  double amp = c.fprec(low + c.fprec(c.fprec(high - low) * c.fprec(s * character_d_jb(guest_data::Float_2FD954))));
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  // Dropping the low bit leaves a 31-bit draw; with a scale of 2^-31 it becomes a fraction from 0
  // up to but not including 1.
  double r = static_cast<double>(seed >> 1);
  double x = c.fprec_mul(c.fprec(amp - low), r);
  x = c.fprec(low + c.fprec(x * character_d_jb(guest_data::RandomFloatScale)));
  float xf = static_cast<float>(x);
  double y = c.fprec(static_cast<double>(xf) * character_d_jb(guest_data::FloatColourMax));
  // Caps the strength at kStrengthMax, while a NaN passes through unchanged.
  double strength = character_d_jb(guest_data::FloatColourMax) > y || std::isnan(y)
                        ? y
                        : static_cast<double>(CharacterDJump::kStrengthMax);
  uint32_t spacing = ld32(guest_data::CharacterDBumpSpacing);
  // Counts down one per qualifying call and leaves the reference point alone, so the distance
  // already travelled still counts on the next call.
  if (spacing != 0) {
    st32(guest_data::CharacterDBumpSpacing, spacing - 1);
    ub.release();
    c.ret(4);
    return;
  }
  // Crt_ftol takes its operand from the x87 stack and truncates, so 157.6 becomes level 157.
  c.fpush(strength);
  c.icall(site(2), guest_addr::Crt_ftol);
  uint32_t level = c.g_eax;
  c.icall_this(site(3), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), level, CharacterDJump::kRumbleDuration);
  // The reference point moves to the present position, which makes the body cover the block's
  // distance again before the next bump.
  pos = GuestVec4{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
  ref.copy_from(pos);
  st32(guest_data::CharacterDBumpSpacing, CharacterDJump::kBumpSpacing);
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  double k = character_d_jb(guest_data::Float_2F0790);
  // The new vector is built from the record's stored velocity, not from the one the slot returned;
  // that buffer is merely reused to pass the result.
  GuestVec4 v{model + CharacterDModelRecord::kVelocity};
  GuestVec4 w{ub.addr()};
  w.set(0, static_cast<float>(c.fprec(k * static_cast<double>(v.get(0)))));
  // The kick is added before scaling, so with k at 0.5 a kick of 0.6 on a vertical speed of 1
  // gives 0.8.
  w.set(1, static_cast<float>(c.fprec(k * c.fprec(static_cast<double>(v.get(1)) + static_cast<double>(xf)))));
  w.set(2, static_cast<float>(c.fprec(k * static_cast<double>(v.get(2)))));
  w.set(3, static_cast<float>(c.fprec(k * static_cast<double>(v.get(3)))));
  c.vcall(site(4), model, CharacterDModelRecord::kSlotSetVector, ub.addr());
  ub.release();
  c.ret(4);
}
