// The two-state object's set-up and state switch, and the notification of the active character
// in an object's name.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_1.h"

// Sets up an object with two states, switches between them, and separately sends an object's
// position and a value to the active character. Each state has an ID, taken from the placement
// node at set-up, and entering a state means passing its ID to the object's virtual enter slot.
// Set-up chooses the start state from the flags and enters it unconditionally; later switches
// enter a state only if its bit is not yet set in the state word.
GUEST_FUNCTION(0x3DD60, TwoStateObject_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + TwoStateObject::kIdState1, TwoStateObject::kNoId);
  st32(self + TwoStateObject::kIdState2, TwoStateObject::kNoId);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + TwoStateObject::kIdState1, ld32(node + LevelPlacement::kParam52));
    st32(self + TwoStateObject::kIdState2, ld32(node + LevelPlacement::kParam56));
    st32(self + TwoStateObject::kFlags, ld32(node + LevelPlacement::kFlags));
  }
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, ld32(self + RegisteredObject::kSceneObject),
               guest_data::AssetManager, TwoStateObject::kGroupMask);
  c.vcall(site(2), self, LevelObjectSlots::kSlot37, 0u, 0u);
  // The flags are read after slot 37 returns, so a change made by that call would count. Without a
  // node they are whatever the object already held.
  uint32_t flags = ld32(self + TwoStateObject::kFlags);
  if ((flags & TwoStateObject::kKeepState) == 0) {
    st32(self + TwoStateObject::kState, 2);
    if ((flags & TwoStateObject::kStartInState1) != 0) st32(self + TwoStateObject::kState, 1);
  }
  // Only bit 0 is tested, so a kept state word of 3 enters with the ID of state 1.
  uint32_t id = (ld32(self + TwoStateObject::kState) & 1) != 0 ? ld32(self + TwoStateObject::kIdState1)
                                                                : ld32(self + TwoStateObject::kIdState2);
  c.vcall(site(3), self, TwoStateObject::kSlotEnter, id);
  c.g_eax = 2;
  c.ret(0);
}

// A request for the current state, or for a value other than 1 and 2, does nothing. The second
// stack word is popped but not read.
GUEST_FUNCTION(0x3DE10, TwoStateObject_SetState) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  uint32_t word = ld32(self + TwoStateObject::kState);
  if (state == 1 && (word & 1) == 0) {
    // The slot runs before the new state is stored, so code in it still finds the old state word.
    c.vcall(site(1), self, TwoStateObject::kSlotEnter, ld32(self + TwoStateObject::kIdState1));
    st32(self + TwoStateObject::kState, 1);
  } else if (state == 2 && (word & 2) == 0) {
    c.vcall(site(2), self, TwoStateObject::kSlotEnter, ld32(self + TwoStateObject::kIdState2));
    st32(self + TwoStateObject::kState, 2);
  }
  c.ret(8);
}

// The record's first 20 bytes are left as the stack held them.
GUEST_FUNCTION(0x3DA80, GameObject_NotifyActiveCharacter) {
  uint32_t self = c.g_ecx;
  {
    // The record lives on the guest stack for this block, so its address is good only during the
    // notification.
    GuestLocal record(c, CharacterNotice::kRecordSize);
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      st32(record + CharacterNotice::kPosition + part, ld32(pos + part));
    }
    c.vcall(site(1), self, CharacterNotice::kSlotValue, 0u);
    uint32_t value = c.g_eax;
    c.vcall(site(2), ld32(guest_data::ActiveCharacter), CharacterNotice::kSlotNotice, CharacterNotice::kKind, 0u,
            1u, record.addr(), value);
  }
  c.g_eax = 0;
  c.ret(4);
}
