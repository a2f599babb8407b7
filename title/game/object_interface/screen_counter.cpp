// The plain game-object creator and the screen-counter member a game object may own at +860.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

constexpr uint32_t kCounterShownValue = 261;
constexpr uint32_t kCounterTableEntry = 7;

}  // namespace

// EAX = a new object of the base class itself, or 0.
GUEST_FUNCTION(0x7B250, GameObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::GameObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GameObject::kSize, 0u);
  uint32_t block = c.g_eax;
  uint32_t object = 0;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    object = c.g_eax;
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = object;
  c.ret(0);
}
GUEST_ENTRY(0x7B2B0, GameObject_Create_Entry7B2B0, GameObject_Create);

// The screen counter +860, when there is one, is deleted.
GUEST_FUNCTION(0x7B2C0, GameObject_DeleteScreenCounter) {
  uint32_t self = c.g_ecx;
  uint32_t counter = ld32(self + GameObject::kWord860);
  if (counter != 0) {
    c.vcall(site(1), counter, 0, 1u);
    st32(self + GameObject::kWord860, 0);
  }
  c.ret(0);
}

// (value): the counter's current value.
GUEST_FUNCTION(0x7B2E0, GameObject_SetScreenCounterValue) {
  uint32_t self = c.g_ecx;
  uint32_t counter = ld32(self + GameObject::kWord860);
  if (counter == 0) {
    c.ret(4);
    return;
  }
  c.g_ecx = counter;
  c.ijump(guest_addr::ScriptMachine_SetCurrentWait, 4);
}

// (value): unless a slot already shows 261, table entry 7 takes the value and the slots update
// for 261.
GUEST_FUNCTION(0x7B300, GameObject_ShowScreenCounterValue) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t counter = ld32(self + GameObject::kWord860);
  if (counter != 0) {
    c.icall_this(site(1), guest_addr::ScriptMachine_IsEventRunning, counter, kCounterShownValue);
    if (c.al() == 0) {
      c.icall_this(site(2), guest_addr::ScriptMachine_SetLowVariable, counter, kCounterTableEntry,
                   value);
      c.icall_this(site(3), guest_addr::ScriptMachine_StartEvent, counter, kCounterShownValue);
    }
  }
  c.ret(4);
}
