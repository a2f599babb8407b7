// The path walker's per-frame update and its movement: the animation playing chooses the case of
// the frame through the title's jump table, the object turns or slides toward its target point,
// moves on to the next point of its path on arrival, and plays its end sequence once flagged.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/path_walker.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// The case constants are byte offsets of the case bodies from the start of Update. The jump table
// holds absolute guest addresses, so Update subtracts its own address before comparing with them.
constexpr uint32_t kWalkIdleCase = 0x2D;
constexpr uint32_t kWalkRestCase = 0x76;
constexpr uint32_t kWalkTurnCase = 0x92;
constexpr uint32_t kWalkPathCase = 0xD4;
constexpr uint32_t kWalkNoCase = 0x116;
constexpr uint32_t kWalkAnimBase = 0x09000002u;
// The span is inclusive: 0x09000002 + 114 = 0x09000074, which is the walk animation, the last id
// that has an entry in the case index.
constexpr uint32_t kWalkAnimSpan = 114;
constexpr uint32_t kWalkAnimIdle = 0x09000062u;
constexpr uint32_t kWalkAnimRest = 0x09000002u;
constexpr uint32_t kWalkAnimTurn = 0x0900000Du;
constexpr uint32_t kWalkAnimWalk = 0x09000074u;
constexpr uint32_t kWalkRandomBits = 0xC47A0000u;  // -1000.0: a random phase
constexpr uint32_t kWalkEndSound = 0x1AF004B9u;
constexpr uint32_t kWalkEndKey = 0x01000040u;
constexpr uint32_t kWalkEndType = 0x04000068u;
constexpr uint32_t kWalkIdleMin = 4;
constexpr uint32_t kWalkDeltaLevel = 4;
constexpr uint32_t kWalkDeltaTurn = 1;

void walk_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t anim, uint32_t phase_bits) {
  c.icall_this(ret, guest_addr::Object_RequestAnimationWithPhase, self, anim, phase_bits, 0u);
}

// The distance from the scene position to the target point: (dx)^2 + ((dy)^2 + (dz)^2), the zero
// constant below it.
double walk_distance(GuestContext& c, uint32_t self, bool zero_is_constant) {
  // Position and target are both read afresh, so the result reflects any movement made before the
  // call.
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t t = self + PathWalker322E60::kTarget;
  double dx = c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) - static_cast<double>(ldf32(t + Vec4::kX)));
  double dy = c.fprec(static_cast<double>(ldf32(pos + Vec4::kY)) - static_cast<double>(ldf32(t + Vec4::kY)));
  double dz = c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) - static_cast<double>(ldf32(t + Vec4::kZ)));
  // Each intermediate is rounded to the precision in the control word, and rounded addition is not
  // associative. Regrouping the sum or dropping an fprec can change the last bits of the result.
  double q = c.fprec(c.fprec(dx * dx) + c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)));
  double kz = static_cast<double>(ldf32(guest_data::FloatZero));
  // The flag selects what is returned below the limit: the loaded constant itself, or a literal
  // 0.0 that SurfaceStep can test for before it divides.
  if (q < kz) return zero_is_constant ? kz : 0.0;
  return x87_step::fsqrt(c, q);
}

}  // namespace

GUEST_FUNCTION(0x162E70, PathWalker322E60_TurnTowardTarget) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + RegisteredObject::kSceneObject);
  uint32_t t = self + PathWalker322E60::kTarget;
  // The differences run from the object to the target, the reverse of walk_distance, because here
  // their signs decide the heading.
  double dx = c.fprec(static_cast<double>(ldf32(t + Vec4::kX)) - static_cast<double>(ldf32(model + SceneNode::kPosition + Vec4::kX)));
  double dz = c.fprec(static_cast<double>(ldf32(t + Vec4::kZ)) - static_cast<double>(ldf32(model + SceneNode::kPosition + Vec4::kZ)));
  // The arctangent takes dx first and dz second, so a target straight along +z gives 0 and a
  // heading of pi. The heading is fixed here, before the calls below can move the object.
  double heading =
      c.fprec_add(static_cast<double>(ldf32(guest_data::FloatPi)), x87_step::fpatan(c, dx, dz));
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, kWalkDeltaLevel);
  if (ld32(self + PathWalker322E60::kAnimId) == kWalkAnimTurn) {
    // In the turn animation the relative heading comes back on the x87 stack and must be popped.
    // It is kept in kAnimValue, which Update later compares with one half to choose between
    // turning on and walking.
    c.icall_this(site(2), guest_addr::Object_RelativeHeadingToPoint, self, ld32(t + Vec4::kX), ld32(t + Vec4::kY),
                 ld32(t + Vec4::kZ), ld32(t + Vec4::kW));
    stf32(self + PathWalker322E60::kAnimValue, static_cast<float>(c.fpop()));
    c.icall_this(site(3), guest_addr::GameObject_ApplyModelDeltaFull, self, kWalkDeltaTurn);
  }
  // The scene object is loaded again and the yaw read only now, after the model delta calls, so
  // that any change they make to either is taken into account.
  model = ld32(self + RegisteredObject::kSceneObject);
  uint32_t yaw_at = model + SceneNode::kRotation + Vec4::kY;
  double yaw = static_cast<double>(ldf32(yaw_at));
  // The difference is narrowed to float because it travels as a 32-bit argument; the wrapped angle
  // returns on the x87 stack.
  c.icall_cdecl(site(4), guest_addr::WrapAngle, static_cast<float>(c.fprec(heading - yaw)));
  double w = c.fpop();
  // The object turns by a fraction of the remaining angle per call, so the turn slows as it nears
  // the heading. With yaw 1, heading pi and a rate of 0.25, the new yaw is 1 + 0.25 x 2.1416,
  // about 1.535.
  stf32(yaw_at, static_cast<float>(c.fprec(
                    yaw + c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2EE920)), w))));
  st8(model + SceneNode::kWorldValid, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x163A70, PathWalker322E60_SurfaceStep) {
  uint32_t self = c.g_ecx;
  // The distance is taken before the alignment call, while the position used in the loop is read
  // after it.
  double dist = walk_distance(c, self, false);
  c.icall_this(site(1), guest_addr::PathWalker322E60_AlignToSurface, self, 0u);
  {
    // ApplyModelOffset receives the address of this local and fills in the motion; its z component
    // alone decides the length of the step.
    GuestLocal o(c, 16, 4);
    c.icall_this(site(2), guest_addr::GameObject_ApplyModelOffset, self, o.addr(), 0u);
    double oz = static_cast<double>(ldf32(o + Vec4::kZ));
    // At the target point itself the guest would divide by zero: the object then stays.
    if (std::fabs(oz) > static_cast<double>(ldf32(guest_data::Float_322E5C)) && dist != 0.0) {
      // The scale is the motion over the distance, kept as two divisions so that the rounding
      // stays the same. A distance of 10 and a motion of -2 give 1 / (10 / -2) = -0.2.
      double s = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / c.fprec_div(dist, oz));
      uint32_t model = ld32(self + RegisteredObject::kSceneObject);
      uint32_t pos = model + SceneNode::kPosition;
      uint32_t t = self + PathWalker322E60::kTarget;
      // Subtracting e x s with a negative s moves toward the target: from 0 to 10 with s = -0.2
      // gives 0 - (10 x -0.2) = 2. All four components are moved, w included, although the
      // distance is measured on x, y and z.
      for (uint32_t k = 0; k < 4; ++k) {
        double p = static_cast<double>(ldf32(pos + 4 * k));
        double e = c.fprec(static_cast<double>(ldf32(t + 4 * k)) - p);
        stf32(pos + 4 * k, static_cast<float>(c.fprec(p - c.fprec(e * s))));
      }
      st8(model + SceneNode::kWorldValid, 0);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x163E40, PathWalker322E60_PathStep) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PathWalker322E60::kMode) == PathWalker322E60::kModeSurface)
    c.call_this(site(1), PathWalker322E60_SurfaceStep, self);
  else
    c.call_this(site(2), PathWalker322E60_TurnTowardTarget, self);
  // Measured after the step, so an arrival is noticed in the same call that reaches the point.
  double d = walk_distance(c, self, true);
  bool advance = d < static_cast<double>(ldf32(guest_data::FloatThreeTenths));
  if (!advance) {
    // While the distance does not grow, the object is still approaching and the minimum is
    // updated. A larger distance means that the point was passed outside the arrival radius, and
    // it then counts as reached.
    if (d <= static_cast<double>(ldf32(self + PathWalker322E60::kNearest))) {
      stf32(self + PathWalker322E60::kNearest, static_cast<float>(d));
      // The distance is the return value and stays on the x87 stack on both exits, so a caller
      // must pop it even when it has no use for it.
      c.fpush(d);
      c.ret(0);
      return;
    }
    advance = true;
  }
  int32_t target = lds32(self + PathWalker322E60::kTargetIndex);
  st32(self + PathWalker322E60::kPrevious, static_cast<uint32_t>(target));
  int32_t count = lds32(self + PathWalker322E60::kCount);
  if (ld8(self + PathWalker322E60::kDirection) == 0) {
    ++target;
    if (target >= count) {
      if ((ld32(self + PathWalker322E60::kPathFlags) & PathWalker322E60::kLoop) != 0) {
        target = 0;
      } else {
        // The turn-around skips the end point just reached: with 3 points, going on from 2 gives
        // 3, which becomes 1. This and the turn at the start need a path of at least two points.
        target = count - 2;
        st8(self + PathWalker322E60::kDirection, 1);
      }
    }
  } else {
    --target;
    if (target < 0) {
      target = 1;
      st8(self + PathWalker322E60::kDirection, 0);
    }
  }
  st32(self + PathWalker322E60::kTargetIndex, static_cast<uint32_t>(target));
  // SetTargetPoint loads the coordinates of the new point and resets kNearest. Without that reset
  // the old minimum would make the new, farther point look already passed.
  c.icall_this(site(3), guest_addr::PathWalker322E60_SetTargetPoint, self, static_cast<uint32_t>(target));
  c.fpush(d);
  c.ret(0);
}

GUEST_FUNCTION(0x163F60, PathWalker322E60_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PhasedObject_BaseUpdate, self);
  uint32_t a = ld32(self + PathWalker322E60::kAnimId);
  // The subtraction is unsigned, so an id below the base wraps to a huge value and fails the same
  // test as one above the range.
  if (a - kWalkAnimBase <= kWalkAnimSpan) {
    // The lookup has two stages: a byte per animation gives the case number, and that number
    // selects a 4-byte address in the jump table.
    uint8_t idx = ld8(guest_data::PathWalker322E60_Update_CaseIndex + (a - kWalkAnimBase));
    uint32_t target = ld32(guest_data::PathWalker322E60_Update_JumpTable + 4 * idx);
    uint32_t label = target - guest_addr::PathWalker322E60_Update;
    bool flag = ld8(self + PathWalker322E60::kEventFlag) != 0;
    switch (label) {
      case kWalkIdleCase:
        if (flag) {
          st32(self + PathWalker322E60::kNearest, PathWalker322E60::kFarBits);
          walk_request(c, site(2), self, kWalkAnimIdle, 0u);
          c.icall_this(site(3), guest_addr::Random_Int, guest_data::GameRandomSeed);
          // This gives 4 to 13; a random value of 27 becomes 7 + 4 = 11. The path case counts it
          // down.
          st32(self + PathWalker322E60::kIdle, c.g_eax % 10 + kWalkIdleMin);
        }
        break;
      case kWalkRestCase:
        if (flag) walk_request(c, site(4), self, kWalkAnimRest, kWalkRandomBits);
        break;
      case kWalkTurnCase:
        c.call_this(site(5), PathWalker322E60_PathStep, self);
        c.fpop();
        // The flag is read again rather than taken from the copy above, because PathStep has made
        // calls since then.
        if (ld8(self + PathWalker322E60::kEventFlag) != 0) {
          if (ldf32(self + PathWalker322E60::kAnimValue) < ldf32(guest_data::FloatHalf))
            walk_request(c, site(6), self, kWalkAnimTurn, 0x3F800000u);
          else
            walk_request(c, site(7), self, kWalkAnimWalk, kWalkRandomBits);
        }
        break;
      case kWalkPathCase:
        c.call_this(site(8), PathWalker322E60_PathStep, self);
        c.fpop();
        if ((ld32(self + PathWalker322E60::kPathFlags) & PathWalker322E60::kNoIdle) == 0 &&
            ld8(self + PathWalker322E60::kEventFlag) != 0) {
          int32_t idle = lds32(self + PathWalker322E60::kIdle);
          // Each flagged update uses up one count and idling is requested when none is left, so a
          // count of 2 lets two flagged updates pass and the third asks for the idle animation.
          if (idle > 0) st32(self + PathWalker322E60::kIdle, static_cast<uint32_t>(idle - 1));
          else walk_request(c, site(9), self, kWalkAnimIdle, 0x3F800000u);
        }
        break;
      case kWalkNoCase: break;
      default:
        // Control continues at the foreign address and does not come back to the end check below;
        // the result is whatever that code leaves.
        c.ijump(target);  // a table entry that names none of the bodies
        return;
    }
  }
  // The sign test reads bit 31 of the path flags, the end flag. It is checked after the case body,
  // and also when the animation has no case.
  if (lds32(self + PathWalker322E60::kPathFlags) < 0) {
    {
      GuestLocal p(c, 16, 4);
      guest_copy(p.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, 16);
      c.icall_cdecl(site(10), guest_addr::Sound_StartAtPoint, kWalkEndSound, p.addr());
      uint32_t o = guest_data::DefaultOrientation;
      c.icall_cdecl(site(11), guest_addr::CreateTypedObject, kWalkEndKey, kWalkEndType, ld32(p + Vec4::kX),
                    ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY),
                    ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
    }
    // The flag is not cleared here, so another update with it still set would start the sound and
    // create the object again.
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.g_eax = 2;
  c.ret(0);
}
