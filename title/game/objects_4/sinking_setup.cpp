// The sinking behaviour object's set-up from its placement and its two reactions: to the active
// character's distance and to being hit.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"

// Works as a chain of checks: a missing scene, model, node, area or linked object ends it with EAX
// = -1, and success gives 2. Nothing is undone on refusal, so fields written by earlier steps keep
// their new values.
GUEST_FUNCTION(0x5B370, SinkingBehaviourObject_Setup) {
  uint32_t self = c.g_ecx;
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // An object already marked as falling is turned away before any call is made, so its model and
  // fields stay as they are.
  if (scene == 0 || (ld32(self + GameObject::kWord952) & SinkingBehaviourObject::kFalling) != 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PointWandererModels::kVariantId,
               SinkingParams::kTypeId, 0u, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) return fail();
  c.icall_std(site(2), guest_addr::AssetRefB_Create, ld32(node + SinkingParams::kAreaId), 0u);
  // Stored before it is tested, so a failed creation leaves 0 in the field instead of an old
  // reference.
  st32(self + SinkingBehaviourObject::kAreaRef, c.g_eax);
  if (c.g_eax == 0) return fail();
  float range = ldf32(node + SinkingParams::kRange);
  // A range of exactly zero counts as unset and becomes 40; a placement value of 12 is kept. The
  // other radius is always 10.
  stf32(self + BehaviourObject::kNearRadius, range == ldf32(guest_data::FloatZero) ? 40.0f : range);
  stf32(self + BehaviourObject::kFarRadius, 10.0f);
  uint32_t flag = ld32(node + SinkingParams::kProgressFlag);
  // The placement's marker for no flag is turned into 0, the value the constructor also uses.
  st32(self + SinkingBehaviourObject::kProgressFlag, flag == SinkingParams::kNoProgressFlag ? 0u : flag);
  c.icall_this(site(3), guest_addr::GameObject_CreateLinkedObject, self, ld32(node + SinkingParams::kLinkedArg), 0u);
  if (c.g_eax == 0) return fail();
  // The placement's flags are added to those already set, and only after the last check that can
  // refuse, so a refusal does not merge them.
  st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | ld32(node + SinkingParams::kFlags));
  c.icall_this(site(4), guest_addr::GameObject_ShrinkScale, self);
  c.icall_this(site(5), guest_addr::Object_SetModelGroupMask, self, 1u);
  c.icall_this(site(6), guest_addr::GameObject_SetFlags, self, 1u);
  c.icall_this(site(7), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, SinkingParams::kAttachItemId,
               SinkingParams::kAttachTypeId);
  // The scene pointer is read again after the calls above, so the yaw comes from the scene the
  // object holds now. It is copied as raw bits, without rounding.
  scene = ld32(self + RegisteredObject::kSceneObject);
  st32(self + BehaviourHomeYaw::kOffset, ld32(scene + SceneNode::kRotation + Vec4::kY));
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | SinkingParams::kSetupFlags);
  // The state is entered last, once the radii, home yaw and flags it may depend on are in place.
  c.icall_this(site(8), guest_addr::BehaviourObject_EnterState9, self, 55.0f, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 when the character came near enough to change the state: the nearer, the stronger the
// reaction; the farthest ring also stops the effect timer and moves on to state 17.
GUEST_FUNCTION(0x5B550, SinkingBehaviourObject_ReactToDistance) {
  uint32_t self = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject);
  if (ch == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  uint32_t own = ld32(self + RegisteredObject::kSceneObject);
  // Only x and z count, so height makes no difference. Each difference, product and sum goes
  // through fprec on its own; joining them would change the rounding and could move a borderline
  // distance to another ring.
  double dx = c.fprec(static_cast<double>(ldf32(own + SceneNode::kPosition + Vec4::kX)) -
                      static_cast<double>(ldf32(ch + SceneNode::kPosition + Vec4::kX)));
  double dz = c.fprec(static_cast<double>(ldf32(own + SceneNode::kPosition + Vec4::kZ)) -
                      static_cast<double>(ldf32(ch + SceneNode::kPosition + Vec4::kZ)));
  double d = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  // The bounds are compared with a squared distance and must rise from ring to ring. With 4, 16
  // and 64, a distance of 5 gives 25 and lands in the third. Equality belongs to the nearer ring,
  // and a NaN fails all three tests and ends as no reaction.
  if (d <= static_cast<double>(ldf32(guest_data::Float_30039C))) {
    c.icall_this(site(1), guest_addr::BehaviourObject_EnterState12, self, 2.0f);
  } else if (d <= static_cast<double>(ldf32(guest_data::Float_306484))) {
    c.icall_this(site(2), guest_addr::BehaviourObject_EnterState12, self, 1.0f);
  } else if (d <= static_cast<double>(ldf32(guest_data::Float_2FE664))) {
    c.icall_this(site(3), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
    // Written after the call, so this state stands whatever EnterState12 stored.
    st32(self + GameObject::kBehaviourState, SinkingParams::kFarState);
    stf32(self + SinkingBehaviourObject::kTimerB + CountdownTimer::kRemaining, 0.0f);
  } else {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.set_al(1);
  c.ret(0);
}

// The camera owner is notified in both cases. The flag test then picks state 11 with timer A
// started at 1.5, or state 14 with the timer left alone.
GUEST_FUNCTION(0x5B600, SinkingBehaviourObject_ReactToHit) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_NotifyCameraOwner, self, SinkingParams::kHitEffectId);
  if ((ld32(self + BehaviourObject::kFlags) & SinkingParams::kHitTimersOff) == 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_EnterState11, self, 25.0f, 0u);
    uint32_t timer = self + SinkingBehaviourObject::kTimerA;
    stf32(timer + CountdownTimer::kRemaining, 1.5f);
    st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  } else {
    c.icall_this(site(3), guest_addr::BehaviourObject_EnterState14, self, 0.0f);
  }
  c.ret(0);
}

// EAX = this: both timers stopped and stamped with the clock, no area, no flag, the region's
// second extent 0.2.
GUEST_FUNCTION(0x5D1C0, SinkingBehaviourObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::BehaviourObject_Construct, self);
  // Must follow the base constructor, so that this class's table is the one left in place.
  st32(self, guest_data::SinkingBehaviourObject_vtable);
  uint32_t clock = ld32(guest_data::GameClock);
  stf32(self + SinkingBehaviourObject::kTimerA + CountdownTimer::kRemaining, 0.0f);
  st32(self + SinkingBehaviourObject::kTimerA + CountdownTimer::kLastClock, clock);
  stf32(self + SinkingBehaviourObject::kTimerB + CountdownTimer::kRemaining, 0.0f);
  st32(self + SinkingBehaviourObject::kTimerB + CountdownTimer::kLastClock, clock);
  st32(self + SinkingBehaviourObject::kAreaRef, 0);
  st32(self + SinkingBehaviourObject::kProgressFlag, 0);
  // With no flags set, a new object passes the falling check in set-up.
  st32(self + GameObject::kWord952, 0);
  st32(self + SinkingBehaviourObject::kEffectExtent, SinkingBehaviourObject::kEffectExtentBits);
  c.g_eax = self;
  c.ret(0);
}
