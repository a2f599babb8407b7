// The child sequencer: sends message 1 to the children of its slots one after another, one per
// period, and closes with a last round of messages when no child is left to trigger.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

// Leaves the object in the running state with no children counted. Setup must still run to count
// them and arm the timer with a real wait.
GUEST_FUNCTION(0x51DE0, ChildSequencerObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Stored after the base constructor returns, so this class's table is the one that stays.
  st32(self, guest_data::ChildSequencerObject_vtable);
  st32(self + ChildSequencerObject::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + ChildSequencerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + ChildSequencerObject::kState, 0);
  st32(self + ChildSequencerObject::kChildCount, 0);
  st32(self + ChildSequencerObject::kNextSlot, 0);
  st32(self + ChildSequencerObject::kPeriod, ChildSequencerObject::kDefaultPeriodBits);
  c.g_eax = self;
  c.ret(0);
}

// A 1,044-byte block with the sequencer built in it, or 0.
GUEST_FUNCTION(0x523C0, ChildSequencerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ChildSequencerObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // On a failed allocation EAX still holds the 0 from MemAlloc, which becomes the result, and
  // nothing is constructed.
  if (block != 0) {
    c.call_this(site(2), ChildSequencerObject_Construct, block);
    c.g_eax = block;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x52420, ChildSequencerObject_CreateStub) { ChildSequencerObject_Create(); }

// The creator's closing return instruction, an entry of its own.
GUEST_FUNCTION(0x52409, EmptyReturn52409) { c.ret(0); }

// Counts the children, arms the timer and clears the behaviour state. The result is the life word,
// or 0xFFFFFFFF when there is no scene object or the sequencer has already finished.
GUEST_FUNCTION(0x514F0, ChildSequencerObject_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // A finished sequencer is not started again: it only repeats its finished message and keeps its
  // state, count and timer as they are.
  if ((ld8(self + GameObject::kBehaviourState) & ChildSequencerObject::kFinishedBit) != 0) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                 ChildSequencerObject::kMessageFinished, 0u);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  st32(self + ChildSequencerObject::kChildCount, 0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    for (uint32_t slot = 0; slot < ChildSequencerObject::kSlots; ++slot) {
      // Every slot is asked, since an empty one does not end the row: children in slots 0, 2 and 5
      // count 3.
      c.icall_this(site(2), guest_addr::ResourceNode_GetChild, node, slot);
      if (c.g_eax != 0) {
        st32(self + ChildSequencerObject::kChildCount, ld32(self + ChildSequencerObject::kChildCount) + 1);
      }
    }
  }
  // The first wait is two periods, so a period of 0.25 arms 0.5; later waits are one period.
  float first = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + ChildSequencerObject::kPeriod)) * 2.0));
  stf32(self + ChildSequencerObject::kTimer + CountdownTimer::kRemaining, first);
  st32(self + ChildSequencerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.vcall(site(3), self, PlacedSlots::kSetupDone, 0u, 0u);
  // Read after the virtual call, so a life word changed by that call is the one returned.
  c.g_eax = ld32(self + GameObject::kLifeWord);
  st32(self + GameObject::kBehaviourState, 0);
  c.ret(0);
}

// One step of the state machine. Running triggers at most one child per elapsed period, closing
// sends the last messages and sets the finished bit, and that bit makes later calls return early.
// The result is the life word, set to 2 on entry.
GUEST_FUNCTION(0x51830, ChildSequencerObject_Update) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kLifeWord, 2);
  if ((ld8(self + GameObject::kBehaviourState) & ChildSequencerObject::kFinishedBit) != 0) {
    c.g_eax = ld32(self + GameObject::kLifeWord);
    c.ret(0);
    return;
  }
  switch (ld32(self + ChildSequencerObject::kState)) {
    case ChildSequencerObject::kStateRunning: {
      c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + ChildSequencerObject::kTimer);
      // The timer answers in AL; zero means the wait is still on.
      if (c.al() == 0) break;
      uint32_t character = ld32(guest_data::ActiveCharacter);
      if (character != 0) {
        c.icall_this(site(2), guest_addr::Character_TestFlags, character, ChildSequencerObject::kBlockingFlags);
        // Any blocking flag ends this step without moving the next slot or rearming the timer, so
        // the child's turn is kept. With no active character the test is skipped.
        if (c.g_eax != 0) break;
      }
      bool triggered = false;
      // At most one try per counted child, so the search ends after a full round. A count of 0
      // makes no try and leads straight to closing.
      for (int32_t tried = 0; tried < lds32(self + ChildSequencerObject::kChildCount); ++tried) {
        uint32_t slot = ld32(self + ChildSequencerObject::kNextSlot);
        c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, slot, 0u);
        uint32_t data = c.g_eax;
        // Slots without data and children that have already finished are passed over.
        bool fire = data != 0 && (ld8(data + GameObject::kBehaviourState) & ChildSequencerObject::kFinishedBit) == 0;
        if (fire) {
          c.icall_this(site(4), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                       ChildSequencerObject::kMessageTrigger, slot);
        }
        // Read again after the notification, so a change made to the slot during it is respected.
        // The step is taken whether or not the child fired; with a count of 3 the slots run 0, 1,
        // 2, 0.
        uint32_t next = ld32(self + ChildSequencerObject::kNextSlot) + 1;
        if (next == ld32(self + ChildSequencerObject::kChildCount)) next = 0;
        st32(self + ChildSequencerObject::kNextSlot, next);
        if (fire) {
          // The timer restarts only when a child was triggered, and the period is copied as raw
          // bits.
          st32(self + ChildSequencerObject::kTimer + CountdownTimer::kRemaining,
               ld32(self + ChildSequencerObject::kPeriod));
          st32(self + ChildSequencerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
          triggered = true;
          break;
        }
      }
      // A full round found nobody to trigger. The closing messages wait for the next update.
      if (!triggered) st32(self + ChildSequencerObject::kState, ChildSequencerObject::kStateClosing);
      break;
    }
    case ChildSequencerObject::kStateClosing: {
      const uint32_t messages[4][2] = {{ChildSequencerObject::kMessageTrigger, ChildSequencerObject::kClosingSlot},
                                       {ChildSequencerObject::kMessageClose, 0},
                                       {ChildSequencerObject::kMessageClose, 1},
                                       {ChildSequencerObject::kMessageClose, 2}};
      for (uint32_t i = 0; i < 4; ++i) {
        c.icall_this(site(5 + i), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                     messages[i][0], messages[i][1]);
      }
      // The state word stays at closing; it is the finished bit that keeps the round from being
      // sent twice.
      st32(self + GameObject::kBehaviourState, ChildSequencerObject::kFinished);
      break;
    }
    case ChildSequencerObject::kStateClosed:
      break;
    default:
      // An unknown state value is reset to running, and the timer is first looked at in the update
      // after that.
      st32(self + ChildSequencerObject::kState, ChildSequencerObject::kStateRunning);
      break;
  }
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}
