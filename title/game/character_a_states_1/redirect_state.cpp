// Character A's redirect state: on entry it clears the motion record's +336 and moves the
// character straight on to state 17, 16, 19 or 5, chosen by the controller and the two states
// before it.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"

namespace {

bool redirect_after_held_state(uint32_t state) { return state == 17 || state == 29; }

}  // namespace

// Thiscall (phase, param), pops 8; only the enter does anything.
GUEST_FUNCTION(0xEE8F0, CharacterA_RedirectState) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) != 1) {
    c.ret(8);
    return;
  }
  st32(character_a_motion_record(self) + CharacterMotionRecord::kStepCounter, 0);
  uint32_t state = 0;
  c.icall_this(site(1), guest_addr::Character_IsAction1Active, self, 0u);
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::Character_GetStateHistory, self, 1u);
    uint32_t q1 = c.g_eax;
    c.icall_this(site(3), guest_addr::Character_GetStateHistory, self, 2u);
    uint32_t q2 = c.g_eax;
    if (redirect_after_held_state(q1) || redirect_after_held_state(q2) || q2 == 18) state = 17;
  }
  if (state == 0) {
    c.icall_this(site(4), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) {
      c.icall_this(site(5), guest_addr::Character_TakeDelayedStickSample, self);
      state = c.al() != 0 ? 16 : 5;
    } else {
      c.icall_this(site(6), guest_addr::Character_IsActionHeld, self, 2u);
      state = c.al() != 0 ? 19 : 5;
    }
  }
  c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  c.ret(8);
}
