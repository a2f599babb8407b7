// Turning a press of controller action 0 into a behaviour-state change: the tests that the state
// handlers of characters B and F run inside their per-frame update.
#include "runtime/core/guest.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"

namespace {

constexpr uint32_t kAction0 = 0;
constexpr uint32_t kState8 = 8;
constexpr uint32_t kState11 = 11;

}  // namespace

// thiscall (usePressed), 4 bytes released; AL = the state was changed to 8. With bit 0 of
// usePressed set only a fresh press counts and is consumed; otherwise a held button is enough.
GUEST_FUNCTION(0x10AF40, Character_TryAction0ToState8) {
  uint32_t self = c.g_ecx;
  uint32_t use_pressed = c.arg(0);
  if ((use_pressed & 1) != 0) {
    c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kAction0);
    if (c.al() == 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kAction0);
  } else {
    c.icall_this(site(3), guest_addr::Character_IsActionHeld, self, kAction0);
    if (c.al() == 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
  }
  c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, kState8, 0u, 0u);
  c.set_al(1);
  c.ret(4);
}

// thiscall (param), 4 bytes released; AL = a fresh press of action 0 was consumed and the state
// changed to 11 with param as its enter parameter.
GUEST_FUNCTION(0x10AF80, Character_TakeAction0ToState11) {
  uint32_t self = c.g_ecx;
  uint32_t param = c.arg(0);
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kAction0);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kAction0);
  c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, kState11, 0u, param);
  c.set_al(1);
  c.ret(4);
}
