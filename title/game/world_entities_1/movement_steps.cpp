// The world entity's movement steps of states 6, 8 and 9: the approach to the aim point along
// the path record, the turn towards the target heading and the move onto the target point. The
// last two keep the smallest value of their leg and act once a new value is not smaller.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kMoveStopFlags = 0x203;
// These values are kept as float bit patterns because they travel to the guest calls as raw 32-bit
// words.
constexpr uint32_t kMoveEaseDivisorBits = 0x41F00000u;  // 30.0
constexpr uint32_t kMoveTwoBits = 0x40000000u;          // 2.0
constexpr uint32_t kMoveFiveBits = 0x40A00000u;         // 5.0
constexpr uint32_t kMoveTenBits = 0x41200000u;          // 10.0
constexpr uint32_t kMoveReachSlot = 122;
constexpr uint32_t kTurnLegState = 8;
constexpr uint32_t kMoveLegState = 9;
constexpr uint32_t kArrivedState = 10;

// WorldEntity_SteerStep with the point at `point` and the weights (a, b, c, 0).
void move_steer(GuestContext& c, uint32_t ret, uint32_t self, uint32_t point, uint32_t wa, uint32_t wb, uint32_t wc) {
  // The point goes by value as four words, followed by four weight words, so eight arguments are
  // passed and the caller's point is not handed over by address.
  c.icall_this(ret, guest_addr::WorldEntity_SteerStep, self, ld32(point + Vec4::kX), ld32(point + Vec4::kY),
               ld32(point + Vec4::kZ), ld32(point + Vec4::kW), wa, wb, wc, 0u);
}

// The path record's steering query on `point`; on an answer the point takes the steered one.
void move_steer_query(GuestContext& c, uint32_t ret, uint32_t self, uint32_t point) {
  // Without steering the point stays as the caller set it, and no query is made.
  uint32_t rec = ld32(self + WorldEntity::kOwned);
  if (ld8(rec + EntityFollower::kSteerEnabled) == 0) return;
  GuestLocal out(c, EntitySteerRecord::kSize, 4);
  c.icall_this(ret, guest_addr::PathAsset_SteerQuery, rec, ld32(self + RegisteredObject::kSceneObject), point,
               out.addr(), 1u);
  // Only the low byte of the answer counts. On failure the point is left untouched, so the caller
  // can go on with it either way.
  if (c.al() != 0) guest_copy(point, out + EntitySteerRecord::kPoint, 16);
}

}  // namespace

// Each step either closes the approach through slot 121 or moves on and reports through slot 122
// whether the aim point is still out of reach. Both of the stop tests run before the stride or the
// steering is touched.
GUEST_FUNCTION(0x15E4C0, WorldEntity_ApproachTargetStep) {
  uint32_t self = c.g_ecx;
  {
    // The inner block releases this guest stack space before `c.ret` runs.
    GuestLocal aim(c, 16, 4);
    c.vcall(site(1), self, WorldEntity::kSlotAimPoint, aim.addr());
    bool stop = false;
    // With no active character the flag test is skipped, and the path test alone can stop the
    // approach.
    uint32_t ac = ld32(guest_data::ActiveCharacter);
    if (ac != 0) {
      c.icall_this(site(2), guest_addr::Character_TestFlags, ac, kMoveStopFlags);
      stop = c.g_eax != 0;
    }
    // The path is tested only if the character did not already stop the approach, so a busy
    // character saves this call.
    if (!stop) {
      c.icall_this(site(3), guest_addr::PathAsset_TestNotClear, ld32(self + WorldEntity::kOwned), ld32(aim + Vec4::kX),
                   ld32(aim + Vec4::kY), ld32(aim + Vec4::kZ), ld32(aim + Vec4::kW));
      stop = c.al() != 0;
    }
    if (stop) {
      c.vcall(site(4), self, WorldEntity::kSlotCloseHook121);
    } else {
      // Takes the address of the stride, which is eased in place towards the speed target.
      c.icall_cdecl(site(5), guest_addr::EaseFloatTowards, self + WorldEntity::kLastStride,
                    ld32(self + WorldEntity::kSpeedTarget), kMoveEaseDivisorBits);
      // Must come before the steering: it may rewrite `aim`, and both the steering and the
      // distance below use the rewritten point.
      move_steer_query(c, site(6), self, aim.addr());
      move_steer(c, site(7), self, aim.addr(), kMoveTwoBits, kMoveFiveBits, kMoveFiveBits);
      c.icall_cdecl(site(8), guest_addr::Distance3D, ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition,
                    aim.addr());
      double d = c.fpop();
      // Passes 0 within reach and 1 otherwise. The compare is strict, so with a reach of 5.0 a
      // distance of 4.999 gives 0 and 5.0 gives 1.
      c.vcall(site(9), self, kMoveReachSlot,
              d < static_cast<double>(ldf32(self + WorldEntity::kFollowParam)) ? 0u : 1u);
    }
  }
  c.ret(0);
}

// Applies the push-out to the position, steers, and then measures how far the yaw is from its
// target. While the error shrinks it is only recorded; once it stops shrinking the next target is
// set. The animation end is handled separately afterwards, in the same step.
GUEST_FUNCTION(0x15E620, WorldEntity_TurnToHeadingStep) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal l(c, 16, 4);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Works on a copy, so the scene position changes only if the push-out reports an answer.
    guest_copy(l.addr(), scene + SceneNode::kPosition, 16);
    uint32_t rec = ld32(self + WorldEntity::kOwned);
    if (ld8(rec + EntityFollower::kSteerEnabled) != 0) {
      c.icall_this(site(1), guest_addr::AssetRefB_PushOutForObject, rec, scene, l.addr());
      if (c.al() != 0) {
        // Fetched again after the call, before anything is written through it.
        scene = ld32(self + RegisteredObject::kSceneObject);
        guest_copy(scene + SceneNode::kPosition, l.addr(), 16);
        // The position was written directly, so the flag is cleared to keep the old world data
        // from counting as current.
        st8(scene + SceneNode::kWorldValid, 0);
      }
    }
  }
  move_steer(c, site(2), self, self + GameObject::kTargetPoint, kMoveTwoBits, kMoveTenBits, kMoveFiveBits);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float diff = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + WorldEntity::kTargetYaw)) -
                                          static_cast<double>(ldf32(scene + SceneNode::kRotation + Vec4::kY))));
  c.icall_cdecl(site(3), guest_addr::WrapAngle, diff);
  double e = std::fabs(c.fpop());
  // An equal error, or a NaN, takes the other branch. With a best of 0.5, an error of -0.25 stores
  // 0.25, while 0.5 or -0.75 sets the next target and leaves the best value as it is.
  if (e < static_cast<double>(ldf32(self + WorldEntity::kBestDistanceB)))
    stf32(self + WorldEntity::kBestDistanceB, static_cast<float>(e));
  else
    c.icall_this(site(4), guest_addr::WorldEntity_SetTargetFromHomeOffset, self);
  // Comes after the target call, so if both happen in one step, state 8 stored here replaces any
  // state that call has set.
  if (ld32(self + GameObject::kEventId) == WorldEntity::kEventAnimationEnd) {
    // Consumes the event, so the next step does not restart the animation again.
    st32(self + GameObject::kEventId, 0);
    st32(self + WorldEntity::kModelParam, WorldEntity::kOneBits);
    c.icall_this(site(5), guest_addr::GameObject_RequestAnimation, self, WorldEntityAnim::kOpen);
    c.icall_this(site(6), guest_addr::GameObject_SetModelEntryValue, self, self + WorldEntity::kModelParam, 0u);
    st8(self + WorldEntity::kPhase, WorldEntity::kPhaseOpen);
    st32(self + GameObject::kBehaviourState, kTurnLegState);
  }
  c.ret(0);
}

// Moves towards the target point and records the smallest squared distance. The first step that is
// no closer counts as arrival: the entity is put exactly on the target, its yaw is derived from
// the home position, and state 10 follows. The best distance therefore has to start high when a
// leg begins, or the first step would already arrive.
GUEST_FUNCTION(0x15E780, WorldEntity_MoveToTargetPointStep) {
  uint32_t self = c.g_ecx;
  float q;
  {
    // Steering may change this copy, while the target point in the entity stays as it was for the
    // arrival below.
    GuestLocal l(c, 16, 4);
    guest_copy(l.addr(), self + GameObject::kTargetPoint, 16);
    c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, self + WorldEntity::kLastStride,
                  ld32(self + WorldEntity::kSpeedTargetB), kMoveEaseDivisorBits);
    move_steer_query(c, site(2), self, l.addr());
    move_steer(c, site(3), self, l.addr(), kMoveTwoBits, kMoveTwoBits, kMoveTwoBits);
    uint32_t s = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    // Differences, squares and sums are floats, added as x + y and then z; another order or wider
    // type could change the last bit. From (1, 2, 3) to (4, 2, 7) this gives 9 + 0 + 16 = 25. No
    // root is taken, so the stored best is a squared distance too.
    float dx = ldf32(s + Vec4::kX) - ldf32(l + Vec4::kX);
    float dy = ldf32(s + Vec4::kY) - ldf32(l + Vec4::kY);
    float dz = ldf32(s + Vec4::kZ) - ldf32(l + Vec4::kZ);
    float sx = dx * dx, sy = dy * dy, sz = dz * dz;
    float sxy = sx + sy;
    q = sxy + sz;
  }
  // Equal or NaN distances fall through to arrival.
  if (q < ldf32(self + WorldEntity::kBestDistance)) {
    stf32(self + WorldEntity::kBestDistance, q);
    if (ld32(self + GameObject::kEventId) == WorldEntity::kEventAnimationEnd)
      c.icall_this(site(4), guest_addr::WorldEntity_StartAnim25, self, WorldEntity::kOneBits, kMoveLegState);
  } else {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Uses the entity's own target point, not the local copy that steering may have moved.
    guest_copy(scene + SceneNode::kPosition, self + GameObject::kTargetPoint, 16);
    st8(scene + SceneNode::kWorldValid, 0);
    // The two differences are not narrowed to float before the arctangent; only the finished angle
    // is. A target at x 4, z 7 with home at the origin gives atan2(4, 7), about 0.519.
    double hx = c.fprec(static_cast<double>(ldf32(self + GameObject::kTargetPoint + Vec4::kX)) -
                        static_cast<double>(ldf32(self + GameObject::kHomePosition + Vec4::kX)));
    double hz = c.fprec(static_cast<double>(ldf32(self + GameObject::kTargetPoint + Vec4::kZ)) -
                        static_cast<double>(ldf32(self + GameObject::kHomePosition + Vec4::kZ)));
    stf32(self + WorldEntity::kTargetYaw, static_cast<float>(x87_step::fpatan(c, hx, hz)));
    // Receives only the entity, so the target yaw has to be stored before this call.
    c.icall_this(site(5), guest_addr::WorldEntity_EaseToTargetYaw, self);
    // Last, so that it overrides a state set during the call above.
    st32(self + GameObject::kBehaviourState, kArrivedState);
  }
  c.ret(0);
}
