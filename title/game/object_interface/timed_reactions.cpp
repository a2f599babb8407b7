// Timed reactions of the game-object base: the expiry that stops the model and ends after ten
// seconds, reactions A and B with their short and long kinds, and the record fade's begin and
// end. The update methods answer AL = 1 while their state runs.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

void timed_set_timer(uint32_t timer, uint32_t remaining_bits) {
  st32(timer + CountdownTimer::kRemaining, remaining_bits);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The shared update of reactions A and B: AL = 1 while running. Its calls are the call sites
// first to first + 4.
void timed_update_reaction(GuestContext& c, GuestSite site, uint32_t self, uint16_t keep,
                           uint32_t slot_early, uint32_t slot_step, bool end_with_hook55,
                           uint32_t slot_end) {
  uint32_t flags = self + GameObject::kHitFlags;
  if ((ld16(flags) & GameObjectApi::kStateLongReaction) == 0) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + GameObject::kTimerB);
    if (c.al() != 0) {
      st16(flags, ld16(flags) & keep);
      c.vcall(site(2), self, slot_early);
      c.set_al(0);
      return;
    }
  }
  c.vcall(site(3), self, slot_step);
  c.icall_this(site(4), guest_addr::CountdownTimer_Update, self + GameObject::kTimerA);
  if (c.al() == 0) {
    c.set_al(1);
    return;
  }
  st16(flags, ld16(flags) & keep);
  if (end_with_hook55) {
    c.vcall(site(5), self, TimedStates::kSlotHook55, TimedStates::kHook55Ended);
  } else {
    c.vcall(site(5), self, slot_end);
  }
  c.set_al(0);
}

void timed_model_faded(uint32_t self, bool on) {
  uint32_t item = object_interface_model_item(self);
  if (item == 0) return;
  uint8_t b = ld8(item + SceneNode::kRenderFlags);
  st8(item + SceneNode::kRenderFlags,
      on ? (b | TimedStates::kModelFaded) : (b & static_cast<uint8_t>(~TimedStates::kModelFaded)));
}

}  // namespace

// Once per object: the model sub-entry goes, an effect is spawned (unless one is held), the main
// timer runs ten seconds and the model stands still.
GUEST_FUNCTION(0x7A430, GameObject_StartExpiry) {
  uint32_t self = c.g_ecx;
  uint32_t flags = self + GameObject::kHitFlags;
  if ((ld16(flags) & GameObjectApi::kStateExpiry) == 0) {
    c.icall_this(site(1), guest_addr::GameObject_ReleaseModelSubEntry, self);
    st16(flags, ld16(flags) | GameObjectApi::kStateExpiry);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (ld32(self + GameObject::kOwnedObject) == 0) {
      c.icall_cdecl(site(2), guest_addr::SpawnTypedObjectAtObject, TimedStates::kExpirySpawnType,
                    scene, 0u);
      st32(self + GameObject::kOwnedObject, c.g_eax);
    }
    timed_set_timer(self + GameObject::kTimerA, TimedStates::kExpiryBits);
    uint32_t item = object_interface_model_item_of_scene(scene);
    if (item != 0) stf32(item + AnimatedModel::kRate, 0.0f);
  }
  c.ret(0);
}

// AL = 1 while the expiry runs; at its end slot 53 and AL = 0.
GUEST_FUNCTION(0x7A4A0, GameObject_UpdateExpiry) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + GameObject::kTimerA);
  if (c.al() == 0) {
    c.set_al(1);
  } else {
    c.vcall(site(2), self, TimedStates::kSlotExpired);
    c.set_al(0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x7A4D0, GameObject_UpdateReactionA) {
  timed_update_reaction(c, site, c.g_ecx, TimedStates::kEndReactionA,
                        TimedStates::kSlotReactionAEndedEarly, TimedStates::kSlotReactionAStep,
                        true, 0);
  c.ret(0);
}

// (kind): the short timer restarts on every call; a reaction not yet on starts (2.0 s for a
// negative kind, else 0.8 s) after the model sub-entry goes, and slot 65 runs.
GUEST_FUNCTION(0x7A540, GameObject_StartReactionB) {
  uint32_t self = c.g_ecx;
  int8_t kind = static_cast<int8_t>(c.arg(0));
  uint32_t flags = self + GameObject::kHitFlags;
  timed_set_timer(self + GameObject::kTimerB, TimedStates::kRefreshBits);
  if ((ld16(flags) & TimedStates::kReactionB) == 0) {
    c.icall_this(site(1), guest_addr::GameObject_ReleaseModelSubEntry, self);
    st16(flags, ld16(flags) | TimedStates::kReactionB);
    if (kind < 0) {
      st16(flags, ld16(flags) | GameObjectApi::kStateLongReaction);
      timed_set_timer(self + GameObject::kTimerA, TimedStates::kLongBits);
    } else {
      timed_set_timer(self + GameObject::kTimerA, TimedStates::kShortBits);
    }
    c.vcall(site(2), self, TimedStates::kSlotReactionBStart);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7A5D0, GameObject_UpdateReactionB) {
  timed_update_reaction(c, site, c.g_ecx, TimedStates::kEndReactionB,
                        TimedStates::kSlotReactionBEnded, TimedStates::kSlotReactionBStep, false,
                        TimedStates::kSlotReactionBEnded);
  c.ret(0);
}

// (target level): the model is marked faded, the level starts at 1.0 and the scene record's four
// values are saved.
GUEST_FUNCTION(0x7A630, GameObject_BeginRecordFade) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  timed_model_faded(self, true);
  stf32(self + GameObjectApi::kFadeLevel, 1.0f);
  st32(self + GameObjectApi::kFadeTarget, target);
  st16(self + GameObject::kHitFlags, ld16(self + GameObject::kHitFlags) | TimedStates::kRecordFade);
  c.icall_this(site(1), guest_addr::RegisteredObject_GetAttachedRecord, self);
  if (c.g_eax != 0) {
    GuestVec4{self + TimedStates::kSavedRecordWords}.copy_from(
        GuestVec4{c.g_eax + SceneRecordFade::kColour});
  }
  c.ret(4);
}

// The fade off, the model unmarked and the saved values written back.
GUEST_FUNCTION(0x7A6A0, GameObject_EndRecordFade) {
  uint32_t self = c.g_ecx;
  st8(self + GameObject::kHitFlags, ld8(self + GameObject::kHitFlags) & TimedStates::kEndRecordFade);
  timed_model_faded(self, false);
  c.icall_this(site(1), guest_addr::RegisteredObject_GetAttachedRecord, self);
  if (c.g_eax != 0) {
    GuestVec4{c.g_eax + SceneRecordFade::kColour}.copy_from(
        GuestVec4{self + TimedStates::kSavedRecordWords});
  }
  c.ret(0);
}
