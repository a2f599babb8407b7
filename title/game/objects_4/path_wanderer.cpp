// The path wanderer: set-up on its path, the movement step along it, the turn at the path ends
// and its handlers of the state event; and the idle-or-react choice of the wandering family.
#include <bit>

#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Reinterprets the stored bit pattern as a float, so the value is exact and not a rounded literal.
float path_largest_float() { return std::bit_cast<float>(RegisteredObject::kFarthestBits); }

// These two change the named bits of a guest word and keep the others. The handlers below use a
// plain store instead where the old bits are meant to go.
void path_or(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) | bits); }
void path_clear(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) & ~bits); }

bool at_state_event(uint32_t self) { return ld32(self + GameObject::kEventId) == WanderStates::kStateEvent; }

// Behaviour state 12 with 1.0 or 2.0, even odds.
void react_at_random(GuestContext& c, uint32_t ret_random, uint32_t ret_state, uint32_t self) {
  // The remainder lies between 0 and 99, so the chance constant is a percentage: that many of the
  // 100 values choose 1.0. Callers pass their own site values, which keeps the numbering within
  // each guest function.
  c.icall_this(ret_random, guest_addr::Random_Int, guest_data::GameRandomSeed);
  uint32_t r = c.g_eax % 100u;
  c.icall_this(ret_state, guest_addr::BehaviourObject_EnterState12, self,
               r < WanderStates::kReactChancePercent ? 1.0f : 2.0f);
}

void enter_idle(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::BehaviourObject_EnterState11, self, path_largest_float(), 0u);
}

// AL of slot 123 with (1): whether to react to the character.
bool should_react(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, WanderStates::kSlotShouldReact, 1u);
  return c.al() != 0;
}

// True when an active character exists and its flags 0x103 are not all clear.
bool character_busy(GuestContext& c, uint32_t ret) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // With no active character the answer is false, and the callers go on to ask should_react.
  if (ch == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, ch, PathWandererParams::kCharacterBusy);
  return c.g_eax != 0;
}

// A tail jump: self is put in ECX and the slot's method returns directly to the guest caller. The
// calling function must therefore leave at once and not call c.ret itself.
void jump_to_default(GuestContext& c, uint32_t self) {
  uint32_t target = ld32(ld32(self) + 4 * WanderStates::kSlotEventDefault);
  c.g_ecx = self;
  c.ijump(target);
}

}  // namespace

// Returns 2 on success and -1 on failure. The order is model, placement flags, follower, linked
// object, then ranges and the first state. A path that cannot be set up is no failure, as the
// object then stands still; a missing scene, model, node, follower block or linked object is.
GUEST_FUNCTION(0x5BDD0, PathWanderer_Setup) {
  uint32_t self = c.g_ecx;
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PointWandererModels::kVariantId,
               PointWandererModels::kVariantTypeId, 0u, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) return fail();
  // The placement's flags are added to those the object already has and kept there. The refusal
  // below needs both bits; either one alone is accepted.
  uint32_t flags = ld32(self + GameObject::kWord952) | ld32(node + PathWandererParams::kFlags);
  st32(self + GameObject::kWord952, flags);
  if ((flags & PathWandererParams::kRefusedA) != 0 && (flags & PathWandererParams::kRefusedB) != 0) return fail();

  c.icall_cdecl(site(2), guest_addr::MemAlloc, PathFollower::kSize, 0u);
  uint32_t follower = c.g_eax;
  if (follower != 0) c.icall_this(site(3), guest_addr::PathFollower_Construct, follower);
  // Stored ahead of the null test, so after a failed allocation the field holds 0 and not an old
  // value.
  st32(self + PathWanderer::kFollower, follower);
  if (follower == 0) return fail();
  c.icall_this(site(4), guest_addr::PathFollower_Init, follower, ld32(node + PathWandererParams::kPathId), 0u, 1u);
  if (c.al() == 0) {
    // No path: the object stands where it was placed.
    c.vcall(site(5), follower, 0, 1u);
    // The follower has just been given up through its slot 0, so the pointer must not remain. Move
    // and CheckProgress take 0 as having no path.
    st32(self + PathWanderer::kFollower, 0);
  } else {
    uint32_t pos = scene + SceneNode::kPosition;
    // The follower is placed from the object's position first, and the object then takes the
    // follower's point. In the other order the original position would be overwritten before it
    // was read.
    c.icall_this(site(6), guest_addr::PathFollower_PlaceObject, follower, ldf32(pos + Vec4::kX),
                 ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ), ldf32(pos + Vec4::kW), scene);
    c.icall_this(site(7), guest_addr::SceneObject_SetPosition, scene, follower + PathFollower::kPoint);
    // OnStateEvent uses the follower without a null test when this bit is set, so the bit has to
    // go together with a stored follower.
    path_or(self + GameObject::kWord952, PathWandererParams::kOnPath);
  }

  c.icall_this(site(8), guest_addr::GameObject_CreateLinkedObject, self, ld32(node + PathWandererParams::kLinkedArg),
               1u);
  uint32_t linked = c.g_eax;
  if (linked == 0) return fail();
  // Zero means failure, while this value means that there is no linked object. The flag set for it
  // makes Move take the height from the path as well.
  if (linked == PathWandererParams::kLinkedNone) {
    path_or(self + BehaviourObject::kFlags, PathWandererParams::kNoLinkedObject);
  }
  // The constants are float bit patterns, which is why they are stored as words.
  st32(self + BehaviourObject::kFarRadius, PathWandererParams::kParamBits);
  st32(self + PointWanderer::kNearRangeSq, PointWandererModels::kVariantNearBits);
  stf32(self + PointWanderer::kFarRangeSq, 0.0f);
  st32(self + PointWanderer::kModelParam, PointWandererModels::kVariantModelParamBits);
  path_or(self + BehaviourObject::kFlags, PathWandererParams::kSetupFlags);
  c.icall_this(site(9), guest_addr::GameObject_SetFullScaleMode, self);
  c.icall_this(site(10), guest_addr::GameObject_ShrinkModelToPoint, self);
  // The first state is entered last, once ranges, flags and model scale are in place.
  c.icall_this(site(11), guest_addr::BehaviourObject_EnterState5, self, 1u);
  c.g_eax = 2;
  c.ret(0);
}

// The follower moves by the walk animation's forward movement and carries the object along.
// Without a follower (its path could not be set up) the object stands.
GUEST_FUNCTION(0x5C2E0, PathWanderer_Move) {
  uint32_t self = c.g_ecx;
  {
    // The inner block ends the local's life before c.ret runs.
    GuestLocal move(c, 16);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, move.addr(), 0u);
    uint32_t follower = ld32(self + PathWanderer::kFollower);
    if (follower != 0) {
      c.icall_this(site(2), guest_addr::PathFollower_Advance, follower, ldf32(move + Vec4::kZ), 0u);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      uint32_t from = follower + PathFollower::kPoint;
      uint32_t to = scene + SceneNode::kPosition;
      // With a linked object, x and z alone come from the path and the object's own height is
      // kept. Without one, the whole point is copied.
      if ((ld32(self + BehaviourObject::kFlags) & PathWandererParams::kNoLinkedObject) == 0) {
        st32(to + Vec4::kX, ld32(from + Vec4::kX));
        st32(to + Vec4::kZ, ld32(from + Vec4::kZ));
      } else {
        GuestVec4{to}.copy_from(GuestVec4{from});
      }
      // The position was written straight into the node, so the world transform computed from the
      // old one has to be marked stale. The yaw store below needs the same.
      st8(scene + SceneNode::kWorldValid, 0);
      // During a turn this bit is off, so the eased yaw is not overwritten by the path's.
      if ((ld32(self + WanderingBehaviourObject::kWanderFlags) & WanderingBehaviourObject::kYawFollowsMovement) != 0) {
        st32(scene + SceneNode::kRotation + Vec4::kY, ld32(follower + PathFollower::kYaw));
        st8(scene + SceneNode::kWorldValid, 0);
      }
    }
  }
  c.g_eax = 0;
  c.ret(0);
}

// On the state event: react, or pause at the path end and start the turn about, or idle.
// AL = 1 when the object does not stand on a path.
GUEST_FUNCTION(0x5BFC0, PathWanderer_OnStateEvent) {
  uint32_t self = c.g_ecx;
  if (at_state_event(self)) {
    bool react = false;
    // A busy character means the question is not asked at all; react stays false and the path or
    // idle branch follows.
    if (!character_busy(c, site(1))) react = should_react(c, site(2), self);
    if (react) {
      react_at_random(c, site(3), site(4), self);
    } else if ((ld32(self + GameObject::kWord952) & PathWandererParams::kOnPath) != 0) {
      // The pause is given kWalkBack, the state TurnAndChooseState later looks for when the pause
      // is over.
      c.icall_this(site(5), guest_addr::WanderingBehaviourObject_EnterPause, self, 0.0f, WanderStates::kWalkBack);
      uint32_t follower = ld32(self + PathWanderer::kFollower);
      c.icall_this(site(6), guest_addr::PathFollower_GetRemaining, follower, 0u);
      double rem = c.fpop();
      // The pause is entered at whatever distance remains; the turn needs less than FloatTwo of
      // path left.
      if (rem < static_cast<double>(ldf32(guest_data::FloatTwo))) {
        // Negating the byte reverses the travel: 1 becomes 0xFF, which is -1 as a signed byte, and
        // 0xFF becomes 1 again. The mode bit is toggled with it, so the two must change together.
        st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
        st16(follower + PathFollower::kMode,
             static_cast<uint16_t>(ld16(follower + PathFollower::kMode) ^ PathFollower::kBackward));
        // A plain store on purpose: it also drops kYawFollowsMovement, so Move leaves the yaw to
        // the turn.
        st32(self + WanderingBehaviourObject::kWanderFlags, WanderingBehaviourObject::kTurning);
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        // The target is half a turn on from the current yaw and is not wrapped: 0.5 gives about
        // 3.64.
        stf32(self + PathWanderer::kEndYaw,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kRotation + Vec4::kY)) +
                                         static_cast<double>(ldf32(guest_data::FloatPi)))));
      }
    } else {
      enter_idle(c, site(7), self);
    }
    // Zero marks the event as handled, so a later handler does not act on it again.
    st32(self + GameObject::kEventId, 0);
  }
  // Worked out on each call, with or without the state event.
  c.set_al((ld32(self + GameObject::kWord952) & PathWandererParams::kOnPath) == 0 ? 1 : 0);
  c.ret(0);
}

// Eases the yaw through a running turn; on the state event leaves the pause for the state it
// remembers and lets the yaw follow the path again.
GUEST_FUNCTION(0x5C0C0, PathWanderer_TurnAndChooseState) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + WanderingBehaviourObject::kWanderFlags) & WanderingBehaviourObject::kTurning) != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestLocal yaw(c, 4);
    // The easing works on a copy, which is written back to the node afterwards even on the step
    // that reaches the target.
    st32(yaw.addr(), ld32(scene + SceneNode::kRotation + Vec4::kY));
    c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, yaw.addr(), ldf32(self + PathWanderer::kEndYaw),
                  PathWandererParams::kEaseDivisor);
    // A non-zero AL means the end yaw is reached, so the next call skips this block.
    if (c.al() != 0) path_clear(self + WanderingBehaviourObject::kWanderFlags, WanderingBehaviourObject::kTurning);
    st32(scene + SceneNode::kRotation + Vec4::kY, ld32(yaw.addr()));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  if (!at_state_event(self)) {
    c.vcall(site(2), self, WanderStates::kSlotEventDefault);
    c.ret(0);
    return;
  }
  // Walk back and idle are entered directly. For another remembered state the object reacts: with
  // 3.0 if the character is in far range, otherwise with the random 1.0 or 2.0.
  uint32_t back = ld32(self + BehaviourObject::kReturnState);
  if (back == WanderStates::kWalkBack) {
    c.icall_this(site(3), guest_addr::WanderingBehaviourObject_EnterState, self, WanderStates::kWalkBack);
  } else if (back == WanderStates::kIdle) {
    enter_idle(c, site(4), self);
  } else {
    c.icall_this(site(5), guest_addr::PointWanderer_IsCharacterInFarRange, self);
    if (c.al() != 0) {
      c.icall_this(site(6), guest_addr::BehaviourObject_EnterState12, self, 3.0f);
    } else {
      react_at_random(c, site(7), site(8), self);
    }
  }
  // Replaces the whole word, so a turn still under way is ended here and the yaw comes from the
  // path again on the next Move.
  st32(self + WanderingBehaviourObject::kWanderFlags, WanderingBehaviourObject::kYawFollowsMovement);
  st32(self + GameObject::kEventId, 0);
  c.ret(0);
}

// (unused): the ordinary handling, then on the state event a pause before a near character or
// at the end of the path. Without a follower the path end is never reached.
GUEST_FUNCTION(0x5C1B0, PathWanderer_CheckProgress) {
  uint32_t self = c.g_ecx;
  // The default handling runs before the event is tested, so the test sees the event id as that
  // call left it.
  c.vcall(site(1), self, WanderStates::kSlotEventDefault);
  if (!at_state_event(self)) {
    // The function has one stack argument it does not read; both exits must still pop its 4 bytes.
    c.ret(4);
    return;
  }
  if (should_react(c, site(2), self)) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_cdecl(site(3), guest_addr::FlatDistanceFromActiveCharacter, scene + SceneNode::kPosition);
    double d = c.fpop();
    if (d <= static_cast<double>(ldf32(self + PointWanderer::kNearRangeSq))) {
      c.icall_this(site(4), guest_addr::WanderingBehaviourObject_EnterPause, self, 1.0f, WanderStates::kReact);
    }
  } else {
    uint32_t follower = ld32(self + PathWanderer::kFollower);
    if (follower != 0) {
      c.icall_this(site(5), guest_addr::PathFollower_GetRemaining, follower, 0u);
      double rem = c.fpop();
      // This limit is wider than the one for turning. With 6.0 left the object pauses here, while
      // OnStateEvent would start a turn only below 2.0.
      if (rem < static_cast<double>(ldf32(guest_data::FloatTen))) {
        c.icall_this(site(6), guest_addr::WanderingBehaviourObject_EnterPause, self, 1.0f, WanderStates::kIdle);
        // The yaw is held from here on; TurnAndChooseState switches following back on when it
        // handles the event.
        path_clear(self + WanderingBehaviourObject::kWanderFlags, WanderingBehaviourObject::kYawFollowsMovement);
      }
    }
  }
  // The event counts as handled even when neither pause was entered.
  st32(self + GameObject::kEventId, 0);
  c.ret(4);
}

// Outside the state event the slot's default method takes over completely. On the event, a busy
// character leads to idle without the reaction being asked for; otherwise should_react chooses
// between the random reaction and idle.
GUEST_FUNCTION(0x5C250, WanderingBehaviourObject_ChooseIdleOrReact) {
  uint32_t self = c.g_ecx;
  if (!at_state_event(self)) return jump_to_default(c, self);
  if (character_busy(c, site(1))) {
    enter_idle(c, site(2), self);
  } else if (should_react(c, site(3), self)) {
    react_at_random(c, site(4), site(5), self);
  } else {
    enter_idle(c, site(6), self);
  }
  c.ret(0);
}
