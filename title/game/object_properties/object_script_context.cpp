// The object-script context: construction, binding to its game object, destruction, the timer,
// the object-side answer to the interpreter's wait codes, and the game-object routines that
// create and run the context or forward script events.
#include "title/game/object_properties/object_script_context.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/game_object.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace Osc = ObjectScriptContext;
namespace So = ScriptedObject;

// Level packages under which the flagged slot-118 call passes 0.
constexpr uint32_t kQuietPackageA = 0x0100015C;
constexpr uint32_t kQuietPackageB = 0x010000A9;

// Script events the game object handles itself.
constexpr uint32_t kEventCharacterSlot126 = 100;
constexpr uint32_t kEventCharacterSlot127 = 101;
constexpr uint32_t kEventScreenAlert = 10;
constexpr uint32_t kEventGameCounter = 7;
constexpr uint32_t kEventTurnOnSwitches = 0x16000022;
constexpr uint32_t kCharacterSlot126 = 126;
constexpr uint32_t kCharacterSlot127 = 127;
constexpr uint32_t kResourceSlots = 8;

uint32_t timer_counter(uint32_t context) {
  return (ld32(context + Osc::kFlags) & Osc::kFlagGameCounter) != 0
             ? ld32(guest_data::GameStateFrameCounter)
             : ld32(guest_data::SteppedFrameCount);
}

}  // namespace

GUEST_FUNCTION(0x7C880, ObjectScriptContext_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScriptMachine_Construct, self);
  st32(self, guest_data::ObjectScriptContext_vtable);
  st32(self + Osc::kObject, 0);
  st32(self + Osc::kScriptKey, 0);
  st32(self + Osc::kFlags, 0);
  st32(self + Osc::kTimerStart, ld32(guest_data::SteppedFrameCount));
  c.g_eax = self;
  c.ret(0);
}

// Puts back the class's table, then continues into the interpreter context's destructor, which
// frees the threads and variables.
GUEST_FUNCTION(0x7BA00, ObjectScriptContext_Destruct) {
  st32(c.g_ecx, guest_data::ObjectScriptContext_vtable);
  c.ijump(guest_addr::ScriptMachine_Destruct);
}

GUEST_FUNCTION(0x7C900, ObjectScriptContext_DeletingDestruct) {
  deleting_dtor(c, site, ObjectScriptContext_Destruct);
}

// thiscall (object), ret 4: AL = 1 when the object's script program loaded. Entry 255 starts at
// once when the main entry 256 ended during the load; otherwise flag bit 0 remembers that the
// main entry runs, and the object's per-frame run starts entry 255 once it has ended.
GUEST_FUNCTION(0x7BA10, ObjectScriptContext_Bind) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  st32(self + Osc::kObject, object);
  if (object == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::ScriptMachine_Bind, self, object);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(2), guest_addr::ScriptMachine_IsEventRunning, self, Osc::kMainEntry);
  if (c.al() != 0) {
    st32(self + Osc::kFlags, ld32(self + Osc::kFlags) | Osc::kFlagMainRunning);
  } else {
    st32(self + Osc::kFlags, ld32(self + Osc::kFlags) & ~Osc::kFlagMainRunning);
    c.icall_this(site(3), guest_addr::ScriptMachine_StartEvent, self, Osc::kEndEntry);
  }
  c.set_al(1);
  c.ret(4);
}

// thiscall (wait code), ret 4: the bound object's answer (its virtual slot 87); 0 without one.
GUEST_FUNCTION(0x7BA70, ObjectScriptContext_IsWaitSatisfied) {
  uint32_t object = ld32(c.g_ecx + Osc::kObject);
  uint32_t code = c.arg(0);
  if (object == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.vcall(site(1), object, So::kSlotWaitSatisfied, code);
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x7BAA0, ObjectScriptContext_RestartTimer) {
  uint32_t self = c.g_ecx;
  st32(self + Osc::kTimerStart, timer_counter(self));
  c.ret(0);
}

// EAX = counter ticks since the timer started (wrapping).
GUEST_FUNCTION(0x7BAD0, ObjectScriptContext_GetElapsed) {
  uint32_t self = c.g_ecx;
  c.g_eax = timer_counter(self) - ld32(self + Osc::kTimerStart);
  c.ret(0);
}

// thiscall on a game object: AL = 1 when its placement carries a script and a context for it was
// made and bound (kept at +860); a context that cannot bind is destroyed at once.
GUEST_FUNCTION(0x7C9A0, GameObject_CreateScriptContext) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0 || (ld32(node + So::kNodeFlags) & So::kNodeHasScript) == 0 ||
      lds32(node + So::kNodeScriptIndex) < 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Osc::kSize, 0u);
  uint32_t context = c.g_eax;
  if (context != 0) {
    c.call_this(site(2), ObjectScriptContext_Construct, context);
    context = c.g_eax;
  }
  st32(self + So::kScriptContext, context);
  if (context == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.call_this(site(3), ObjectScriptContext_Bind, context, self);
  if (c.al() != 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.vcall(site(4), context, Osc::kSlotDeletingDestruct, 1u);
  st32(self + So::kScriptContext, 0);
  c.set_al(0);
  c.ret(0);
}

// thiscall on a game object: one frame of its script. Entry 255 runs once, in the first frame
// after the main entry has ended.
GUEST_FUNCTION(0x7BB20, GameObject_RunScript) {
  uint32_t context = ld32(c.g_ecx + So::kScriptContext);
  if (context == 0) {
    c.ret(0);
    return;
  }
  if ((ld32(context + Osc::kFlags) & Osc::kFlagMainRunning) != 0) {
    c.icall_this(site(1), guest_addr::ScriptMachine_IsEventRunning, context, Osc::kMainEntry);
    if (c.al() == 0) {
      c.icall_this(site(2), guest_addr::ScriptMachine_StartEvent, context, Osc::kEndEntry);
      st32(context + Osc::kFlags, ld32(context + Osc::kFlags) & ~Osc::kFlagMainRunning);
    }
  }
  c.icall_this(site(3), guest_addr::ScriptMachine_StepThreads, context);
  c.ret(0);
}

// thiscall (flag byte), ret 4: script variable 5 = whether the flag is set.
GUEST_FUNCTION(0x7B350, GameObject_SetScriptVariable5) {
  uint32_t context = ld32(c.g_ecx + So::kScriptContext);
  uint32_t flag = (c.arg(0) & 0xFF) != 0 ? 1u : 0u;
  if (context != 0) {
    c.icall_this(site(1), guest_addr::ScriptMachine_SetLowVariable, context, 5u, flag);
  }
  c.ret(4);
}

// thiscall (wait code), ret 4: the game object's own answer to the wait codes (virtual slot 87
// of the classes that add none of their own).
GUEST_FUNCTION(0x7B370, GameObject_IsScriptWaitSatisfied) {
  int32_t code = static_cast<int32_t>(c.arg(0));
  uint8_t satisfied = 0;
  if (code == So::kWaitAlways5 || code == So::kWaitAlways1) {
    satisfied = 1;
  } else if (code == So::kWaitNotBusy) {
    c.vcall(site(1), c.g_ecx, So::kSlotBusy119);
    satisfied = c.al() == 0 ? 1 : 0;
  }
  c.set_al(satisfied);
  c.ret(4);
}

GUEST_FUNCTION(0x7B394, ReturnTrueOneArg) {
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x7B3A0, Return10000) {
  c.g_eax = 10000;
  c.ret(0);
}

GUEST_FUNCTION(0x7B3B0, Return10000OneArg) {
  c.g_eax = 10000;
  c.ret(4);
}

// Jumps to the object's virtual slot 117 with the caller's arguments and return address.
GUEST_FUNCTION(0x7B3C0, GameObject_ForwardToSlot117) {
  uint32_t vtable = ld32(c.g_ecx);
  c.ijump(ld32(vtable + 4 * So::kSlotScriptCall117));
}

// thiscall (a), ret 4: the object's virtual slot 118 with (script key, a, 1, 1).
GUEST_FUNCTION(0x7BF00, GameObject_ScriptKeyToSlot118) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  // The guest reads the key through +860 unchecked; an object without a context passes key 0
  // rather than reading guest address 204.
  uint32_t context = ld32(self + So::kScriptContext);
  uint32_t key = context != 0 ? ld32(context + Osc::kScriptKey) : 0;
  c.vcall(site(1), self, So::kSlotScriptCall118, key, a, 1u, 1u);
  c.ret(4);
}

// thiscall (a), ret 4: slot 118 with (script key, a, 0, flag); the flag is 0 under two level
// packages of the owning level object and 1 otherwise.
GUEST_FUNCTION(0x7BF30, GameObject_ScriptKeyToSlot118Flagged) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t owner = node != 0 ? ld32(node + ResourceNode::kOwner) : 0;
  if (owner == 0) {
    c.icall_this(site(1), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
    owner = c.g_eax;
  }
  uint32_t flag = 1;
  if (owner != 0) {
    uint32_t key = ld32(owner + SmallObject::kPackageKey);
    if (key == kQuietPackageA || key == kQuietPackageB) flag = 0;
  }
  uint32_t context = ld32(self + So::kScriptContext);
  uint32_t key = context != 0 ? ld32(context + Osc::kScriptKey) : 0;
  c.vcall(site(2), self, So::kSlotScriptCall118, key, a, 0u, flag);
  c.ret(4);
}

// thiscall (event), ret 4: the script events a game object handles itself.
GUEST_FUNCTION(0x7C2D0, GameObject_HandleScriptEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == kEventCharacterSlot126 || event == kEventCharacterSlot127) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      uint32_t slot = event == kEventCharacterSlot126 ? kCharacterSlot126 : kCharacterSlot127;
      c.vcall(site(1), character, slot, 0u);
    }
  } else if (event == kEventScreenAlert) {
    uint32_t screen = ld32(guest_data::GameStateInGameScreen);
    if (screen != 0) {
      st32(screen + ScriptScreen::kCounterShown, 5);
      st32(screen + ScriptScreen::kCounterTotal, 50);
      st8(screen + ScriptScreen::kShown, 1);
      st32(screen + ScriptScreen::kCounterKind, 3);
    }
  } else if (event == kEventGameCounter) {
    // The guest sets the bit through +860 unchecked; without a context there is nothing to set.
    uint32_t context = ld32(self + So::kScriptContext);
    if (context != 0) {
      st32(context + Osc::kFlags, ld32(context + Osc::kFlags) | Osc::kFlagGameCounter);
    }
  } else if (event == kEventTurnOnSwitches) {
    for (uint32_t slot = 0; slot < kResourceSlots; ++slot) {
      c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, slot, 0u);
      uint32_t data = c.g_eax;
      if (data == 0) continue;
      c.vcall(site(3), data, GameObject::kSlotTypeDescriptor);
      if (class_chain_contains(c.g_eax, guest_data::SwitchObject_TypeDescriptor)) {
        c.icall_this(site(4), guest_addr::SwitchObject_TurnOn, data);
      }
    }
  }
  c.ret(4);
}
