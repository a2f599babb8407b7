// The characters' any-action test and character A's entry into state 75.
#include "title/game/progress_flags/character_actions.h"

#include "runtime/core/guest.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// The actions tested, in order; action 6 is not one of them.
constexpr uint32_t kAnyActions[] = {0, 5, 1, 2, 3, 4, 7, 8};

}  // namespace

// Asks for the actions in list order and stops at the first one pressed, so a press of action 5
// takes two calls and a press of action 8 takes eight.
GUEST_FUNCTION(0x0C84E0, Character_WasAnyActionPressed) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  for (uint32_t action : kAnyActions) {
    c.icall_this(site(++n), guest_addr::Character_WasActionPressed, self, action);
    if (c.al() != 0) {
      c.set_al(1);
      c.ret(0);
      return;
    }
  }
  c.set_al(0);
  c.ret(0);
}

GUEST_FUNCTION(0x0C8B10, CharacterA_EnterState75) {
  uint32_t self = c.g_ecx;
  // Just the low byte of the argument counts: 0x100 clears the bit and 0x1FF sets it.
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  c.icall_this(site(1), guest_addr::CharacterA_ModeSubObjectSlot0, self, CharacterActions::kModeEvent,
               CharacterActions::kCurrentMode);
  c.icall_this(site(2), guest_addr::Character_EnterState75, self, 0u);
  // Read after both calls, so whatever they change in this word is kept and bit 17 alone is
  // replaced.
  uint32_t flags = ld32(self + CharacterActions::kFlags) & ~CharacterActions::kFlagState75;
  if (flag != 0) flags |= CharacterActions::kFlagState75;
  st32(self + CharacterActions::kFlags, flags);
  c.ret(4);
}
