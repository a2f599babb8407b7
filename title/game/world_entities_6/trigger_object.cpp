// The trigger object: set off by the player's character on it or from outside, it stays
// triggered until a message re-arms it and may run an eight-second countdown that ends in a
// notification of its listeners.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Trigger = WorldEntity32FB58;

// Values of kState. Retired makes the update return 0xFFFFFFFF, yet a re-arm message can still
// bring the object back to armed.
constexpr uint32_t kTriggerArmed = 0;
constexpr uint32_t kTriggerTriggered = 2;
constexpr uint32_t kTriggerRetired = 3;
// Bits 1 and 2 arrive with the resource node's flags, while bits 30 and 31 of the same word are
// set at run time. The countdown bit lies inside kTriggerSlot37Bits, so a resource that wants a
// countdown also gets the slot 37 call.
constexpr uint32_t kTriggerCountdownWanted = 0x2;
constexpr uint32_t kTriggerSlot37Bits = 0x6;
constexpr uint32_t kTriggerCounting = 1u << 30;
constexpr uint32_t kTriggerFromOutside = 1u << 31;
constexpr uint32_t kTriggerCountdownBits = 0x41000000;  // 8.0 s
constexpr uint16_t kTriggerQueryable = 0x0800;          // of the GameObject flag word +560
constexpr uint32_t kTriggerNodeFlags = 36;

}  // namespace

// Flags and countdown are cleared before the scene check, so a failed start returns 0xFFFFFFFF
// with both at zero but the state as it was. Without a resource node the flags stay 0 and no model
// is created.
GUEST_FUNCTION(0x18A0E0, WorldEntity32FB58_Init) {
  uint32_t self = c.g_ecx;
  st32(self + Trigger::kFlags, 0);
  st32(self + Trigger::kCountdown, 0);
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + Trigger::kFlags, ld32(node + kTriggerNodeFlags));
    c.icall_this(site(2), guest_addr::CreateModelForObject, scene, node);
    if ((ld8(self + Trigger::kFlags) & kTriggerSlot37Bits) != 0) {
      c.vcall(site(3), self, EntitySlots::kSlot37, 1u, 0u);
    }
  }
  // Adds the bit without disturbing the others: 0x0001 becomes 0x0801.
  st16(self + GameObject::kTargetModeFlags,
       ld16(self + GameObject::kTargetModeFlags) | kTriggerQueryable);
  st32(self + Trigger::kState, kTriggerArmed);
  c.g_eax = 2;
  c.ret(0);
}

// Movement comes first, then the countdown, then the state. Because the countdown is handled
// before the state tests, it also runs while retired, and one started here is first reduced on the
// next update.
GUEST_FUNCTION(0x18A150, WorldEntity32FB58_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(2), guest_addr::TimedObject_MoveAndCarry, self);
  c.icall_this(site(3), guest_addr::TimedObject_ComposeWithParent, self);
  if ((ld32(self + Trigger::kFlags) & kTriggerCounting) != 0) {
    float left = ldf32(self + Trigger::kCountdown);
    if (left > ldf32(guest_data::FloatZero)) {
      // The value may drop below zero; the notification waits for the next update, which finds it
      // no longer positive.
      stf32(self + Trigger::kCountdown,
            static_cast<float>(c.fprec(static_cast<double>(left) -
                                       ldf32(guest_data::BaseOverFrameRate))));
    } else {
      // Cleared before the call, so the notification is sent once per countdown and the object no
      // longer counts as counting while listeners are told.
      st32(self + Trigger::kFlags, ld32(self + Trigger::kFlags) & ~kTriggerCounting);
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits,
                   guest_data::ListenerRegistry, self, 1u, 0u);
    }
  }
  uint32_t state = ld32(self + Trigger::kState);
  if (state == kTriggerRetired) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (state == kTriggerArmed) {
    c.icall_this(site(5), guest_addr::Object_IsInLinkList, self,
                 ld32(guest_data::ActiveCharacter));
    // The outside bit is not cleared here, so an object set off from outside triggers again on the
    // first update after being re-armed.
    if (c.al() != 0 || (ld32(self + Trigger::kFlags) & kTriggerFromOutside) != 0) {
      st32(self + Trigger::kState, kTriggerTriggered);
      if ((ld32(self + Trigger::kFlags) & kTriggerCountdownWanted) != 0) {
        st32(self + Trigger::kFlags, ld32(self + Trigger::kFlags) | kTriggerCounting);
        // Stored as float bits. Each new triggering starts again from 8.0, whatever was left
        // before.
        st32(self + Trigger::kCountdown, kTriggerCountdownBits);
      }
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Only records the request; the state changes in a later update that finds the object armed. The
// two stack arguments are popped but not read.
GUEST_FUNCTION(0x189BC0, WorldEntity32FB58_Trigger) {
  uint32_t self = c.g_ecx;
  st32(self + Trigger::kFlags, ld32(self + Trigger::kFlags) | kTriggerFromOutside);
  c.ret(8);
}

// thiscall (message record, parameter), pops 8: re-arm, retire, or answer whether triggered.
GUEST_FUNCTION(0x189BD0, WorldEntity32FB58_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(c.arg(0) + EntityEvents::kRecordId);
  uint32_t result = 0;
  if (id == 0x16000004u) {
    // Only the state is reset: a running countdown and the outside bit survive re-arming.
    st32(self + Trigger::kState, kTriggerArmed);
    result = 2;
  } else if (id == 0x16000020u || id == 0xFFFFFFFFu) {
    st32(self + Trigger::kState, kTriggerRetired);
  } else if (id == 0x16000024u) {
    // Answers 0 when triggered and 2 otherwise, so a retired object answers 2 just like an armed
    // one.
    result = ld32(self + Trigger::kState) == kTriggerTriggered ? 0 : 2;
  }
  c.g_eax = result;
  c.ret(8);
}
