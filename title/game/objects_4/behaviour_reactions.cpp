// Behaviour state entries 18, 20 and 22, the hit reactions, the position message of a wandering
// object, the listener notice before the pool record, the idle start-ups and the saved flag bit.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/position_message.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// +588 = 0, +1212 = param, the animation (kept when current), model entry 0 bound to +1212, state.
void enter_animated_state(GuestContext& c, GuestSite site, uint32_t self, float param, uint32_t animation,
                          uint32_t state) {
  // Shared by the entries for states 18, 20 and 22, which differ only in parameter, animation and
  // state number.
  st32(self + GameObject::kEventId, 0);
  stf32(self + BehaviourObject::kStateParam, param);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, animation);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  // Written last, so both calls above still find the previous state in the object.
  st32(self + GameObject::kBehaviourState, state);
}

// Reads the word again before setting the bit, so changes made to it by a preceding call are kept.
void set_hit_taken(uint32_t self) {
  st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | BehaviourReactions::kHitTaken);
}

// +740 = k * push x and +748 = k * push z.
void store_push(GuestContext& c, uint32_t self, uint32_t hit, double k) {
  // The product is formed in double, passed through fprec and only then narrowed to float. Y and W
  // are left alone, so a caller that needs them cleared must do so itself.
  stf32(self + GameObject::kTargetPoint + Vec4::kX,
        static_cast<float>(c.fprec(k * static_cast<double>(ldf32(hit + HitPushRecord::kPushX)))));
  stf32(self + GameObject::kTargetPoint + Vec4::kZ,
        static_cast<float>(c.fprec(k * static_cast<double>(ldf32(hit + HitPushRecord::kPushZ)))));
}

void start_idle(GuestContext& c, GuestSite site, uint32_t self, uint32_t flags) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Only this step needs the scene object; without one, the attachment, the flags and state 11
  // still follow.
  if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, SinkingParams::kAttachItemId,
               SinkingParams::kAttachTypeId);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, flags);
  // The constant is a bit pattern, so it is reinterpreted as a float and not converted by value.
  c.icall_this(site(4), guest_addr::BehaviourObject_EnterState11, self,
               std::bit_cast<float>(RegisteredObject::kFarthestBits), 0u);
}

}  // namespace

// Enters with the parameter fixed at 1.0, whereas BehaviourObject_FaceHitAndEnterState18 chooses
// between 1.0 and 0.0 for the same state.
GUEST_FUNCTION(0x5AD60, BehaviourObject_EnterState18) {
  enter_animated_state(c, site, c.g_ecx, 1.0f, BehaviourReactions::kAnimState18, 18);
  c.ret(0);
}

// (value).
GUEST_FUNCTION(0x5ADA0, BehaviourObject_EnterState20) {
  enter_animated_state(c, site, c.g_ecx, c.arg_f32(0), BehaviourReactions::kAnimState20, 20);
  c.ret(4);
}

GUEST_FUNCTION(0x5ADE0, BehaviourObject_EnterState22) {
  enter_animated_state(c, site, c.g_ecx, 0.0f, BehaviourReactions::kAnimState22, 22);
  c.ret(0);
}

// (hit): EAX = 1.
GUEST_FUNCTION(0x5AE20, BehaviourObject_ExitOnHit) {
  uint32_t self = c.g_ecx;
  // The hit's flag word goes to the exit sequence, and the hit bit is set only after that sequence
  // has run.
  c.icall_this(site(1), guest_addr::BehaviourObject_RunExitSequence, self, ld32(c.arg(0) + HitPushRecord::kFlags),
               0u);
  set_hit_taken(self);
  c.g_eax = 1;
  c.ret(4);
}

// Turns to face the push (+1212 = 1.0 when the push comes from within a quarter turn of the
// front, else 0.0), with a 1.5-second object timer, in state 18.
GUEST_FUNCTION(0x5B4B0, BehaviourObject_FaceHitAndEnterState18) {
  uint32_t self = c.g_ecx;
  // fpatan divides the value pushed first by the one pushed second, so this is the angle of (x, z)
  // measured from the z axis: x = 1, z = 0 gives a quarter turn.
  c.fpush(static_cast<double>(ldf32(self + GameObject::kTargetPoint + Vec4::kX)));
  c.fpush(static_cast<double>(ldf32(self + GameObject::kTargetPoint + Vec4::kZ)));
  x87_op_fpatan(c);
  double a = c.fpop();
  // Adding pi turns the push direction round to where it came from. A push along -z gives pi, then
  // 2 pi; with a yaw of 0 that wraps to 0, so the object is facing it.
  a = c.fprec_add(a, static_cast<double>(ldf32(guest_data::FloatPi)));
  // Unlike in start_idle, the scene object is read without a null test, so callers must have one
  // in place.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  a = c.fprec_sub(a, static_cast<double>(ldf32(scene + SceneNode::kRotation + Vec4::kY)));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, static_cast<float>(a));
  // WrapAngle leaves its result on the x87 stack, and it must be popped to keep that stack
  // balanced.
  double w = c.fpop();
  // The comparison is strict: an angle exactly at the limit counts as not facing.
  bool facing = std::fabs(w) < static_cast<double>(ldf32(guest_data::FloatQuarterPi));
  stf32(self + BehaviourObject::kStateParam, facing ? 1.0f : 0.0f);
  st32(self + GameObject::kEventId, 0);
  c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, BehaviourReactions::kAnimFaceHit);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  // The duration and the clock reading form one timer, so they have to be written together.
  stf32(self + GameObject::kWord936, 1.5f);
  st32(self + GameObject::kConstructClock, ld32(guest_data::GameClock));
  st32(self + GameObject::kBehaviourState, 18);
  c.ret(0);
}

// (hit): EAX = 2; a weak hit changes nothing.
GUEST_FUNCTION(0x5B650, BehaviourObject_ReceiveHitPush) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  if ((ld32(hit + HitPushRecord::kFlags) & HitPushRecord::kWeakPush) == 0) {
    // The push must be stored first, because the call below works out its direction from +740 and
    // +748.
    store_push(c, self, hit, static_cast<double>(ldf32(guest_data::Float_2F61A0)));
    c.call_this(site(1), BehaviourObject_FaceHitAndEnterState18, self);
  }
  c.g_eax = 2;
  c.ret(4);
}

// (hit): EAX = 1. A non-wandering object first lets the hit timers take the hit; otherwise the
// hit pushes it (less for a weak hit) and starts its exit sequence.
GUEST_FUNCTION(0x5B790, BehaviourObject_ReactToHitWithPush) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  auto done = [&] {
    c.g_eax = 1;
    c.ret(4);
  };
  // If either timer routine answers nonzero in AL, the hit is used up: the result is still 1, but
  // no push is stored and no exit sequence runs. Wandering objects skip both questions.
  if ((ld32(self + BehaviourObject::kFlags) & WanderingBehaviourObject::kWandering) == 0) {
    c.icall_this(site(1), guest_addr::BehaviourObject_CheckTimerOnHit, self, hit);
    if (c.al() != 0) return done();
    c.icall_this(site(2), guest_addr::BehaviourObject_StartHitTimers, self, hit);
    if (c.al() != 0) return done();
  }
  bool weak = (ld32(hit + HitPushRecord::kFlags) & HitPushRecord::kWeakPush) != 0;
  // A push x of 3 is stored as 3 for a weak hit and as 6 otherwise.
  store_push(c, self, hit, static_cast<double>(ldf32(weak ? guest_data::FloatOne : guest_data::FloatTwo)));
  // store_push fills only x and z, so the old height and fourth component are cleared here to keep
  // the push horizontal.
  stf32(self + GameObject::kTargetPoint + Vec4::kY, 0.0f);
  stf32(self + GameObject::kTargetPoint + Vec4::kW, 0.0f);
  c.icall_this(site(3), guest_addr::BehaviourObject_RunExitSequence, self, ld32(hit + HitPushRecord::kFlags), 0u);
  set_hit_taken(self);
  done();
}

// (unused): EAX = 1 for a non-wandering object; a wandering one tells the character where it
// stands and answers 2.
GUEST_FUNCTION(0x5B820, BehaviourObject_SendPositionIfWandering) {
  uint32_t self = c.g_ecx;
  // The argument is popped on both paths even though it is never read, since the caller has pushed
  // it either way.
  if ((ld32(self + BehaviourObject::kFlags) & WanderingBehaviourObject::kWandering) == 0) {
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  send_position_to_character(c, site(1), site(2), self, 0);
  c.g_eax = 2;
  c.ret(4);
}

GUEST_FUNCTION(0x5B8A0, BehaviourObject_NotifyThenPoolRecord) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + GameObject::kWord952) & BehaviourReactions::kNotifiesListeners) != 0) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  }
  // The notification may have changed ECX, so it is loaded again. The jump then lets the pool
  // record routine return straight to this function's caller, which is why there is no ret here.
  c.g_ecx = self;
  c.ijump(guest_addr::BehaviourObject_PostPoolRecord);
}

GUEST_FUNCTION(0x5B950, BehaviourObject_StartIdleGroup1) {
  start_idle(c, site, c.g_ecx, BehaviourReactions::kIdleFlags1);
  c.ret(0);
}

GUEST_FUNCTION(0x5BD40, BehaviourObject_StartIdleGroup2) {
  uint32_t self = c.g_ecx;
  start_idle(c, site, self, BehaviourReactions::kIdleFlags2);
  // Carries the bit that GameObject_SerializeFlagBit5 saves over into the query flags. When it is
  // clear, the query flags stay as they are.
  if ((ld32(self + GameObject::kWord952) & BehaviourReactions::kSavedBit) != 0) {
    st32(self + GameObject::kQueryFlags, ld32(self + GameObject::kQueryFlags) | BehaviourReactions::kFlaggedBit);
  }
  // Clears only the wandering bit, so later hits go through the timer checks in
  // BehaviourObject_ReactToHitWithPush.
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~WanderingBehaviourObject::kWandering);
  c.ret(0);
}

// Bit 5 of the flag word to or from the save data.
GUEST_FUNCTION(0x5B690, GameObject_SerializeFlagBit5) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    // The stream from GetBitStream arrives in EAX and becomes the this pointer. The word is passed
    // by address so the same call can either read it or fill it in, and the mask limits this to
    // one bit.
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, BehaviourReactions::kSavedBit,
                 self + GameObject::kWord952);
  }
  c.ret(0);
}
