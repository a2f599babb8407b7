// Small routines placed with character B's handlers: a state request by number, four fixed
// floats, a flag with its countdown, and a destroy request for the object itself.
#include "runtime/core/guest.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace {
namespace SmR = CharacterBSmall;
}  // namespace

// thiscall (which), 4 bytes released: which 0 enters state 102, 1 state 103, AL = 1 over the
// upper bytes the state change left. Any other value changes nothing and answers AL = 0.
GUEST_FUNCTION(0x10F1C0, CharacterB_EnterState102Or103) {
  uint32_t which = c.arg(0);
  if (which > 1) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::Character_SetBehaviourState, c.g_ecx, which == 0 ? SmR::kStateA : SmR::kStateB, 0u,
               0u);
  c.set_al(1);
  c.ret(4);
}

// Four float pointers on the stack, 16 bytes released: 1.0, 5.0, and plus and minus 0.7853982.
GUEST_FUNCTION(0x10F200, CharacterB_FillFourFloats) {
  st32(c.arg(0), SmR::kFillA);
  st32(c.arg(1), SmR::kFillB);
  st32(c.arg(2), SmR::kFillC);
  st32(c.arg(3), SmR::kFillD);
  c.ret(16);
}

// thiscall, no arguments: bit 0 of +4860 and the countdown +4880 = 600.
GUEST_FUNCTION(0x10F230, CharacterB_SetFlag4860Countdown600) {
  uint32_t self = c.g_ecx;
  st32(self + SmR::kFlags4860, ld32(self + SmR::kFlags4860) | 1u);
  stf32(self + SmR::kCountdown4880, SmR::kCountdown);
  c.ret(0);
}

// thiscall (unused), 4 bytes released: hands the object to the destroy request, EAX = 0.
GUEST_FUNCTION(0x10F250, CharacterB_RequestDestroySelf) {
  c.icall_this(site(1), guest_addr::RegisteredObject_RequestDestroy, c.g_ecx);
  c.g_eax = 0;
  c.ret(4);
}
