// Character A's handler EB930: one animation on entry, stick steering every frame and a fixed
// list of exits, ending with the mode sub-object's entries.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"

namespace {

// Each exit returns at once, so the order of the tests is their priority, and the entries at the
// end run only when no exit fired.
void eb930_step(GuestContext& c, GuestSite site, uint32_t self) {
  // Reads AL as the most recent call left it, so a test must directly follow the call it judges;
  // another call in between could replace the answer.
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  c.icall_this(site(2), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(3), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(4), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    // The hold test only picks the state, 49 when held and 48 otherwise; the step ends either way.
    c.icall_this(site(5), guest_addr::Character_IsActionHeld, self, 1u);
    set_state(6, al() ? 49 : 48);
    return;
  }
  c.icall_this(site(7), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(8), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  c.icall_this(site(9), guest_addr::CharacterA_TestStickMoved, self, 1u);
  if (al()) return;
  c.icall_this(site(10), guest_addr::Character_TestMotionCondition, self, 0u);
  // A zero from either the motion test or the action 0 attempt falls through to the action 3 tests
  // below.
  if (al()) {
    c.icall_this(site(11), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
  }
  c.icall_this(site(12), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0u, 3.0f);
  if (al()) {
    set_state(13, 55);
    return;
  }
  c.icall_this(site(14), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (al()) {
    set_state(15, 65);
    return;
  }
  // The result of this call is not read; AL is tested after the next one, which alone decides
  // whether the second entry is selected.
  c.icall_this(site(16), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
  c.icall_this(site(17), guest_addr::CharacterA_ModeSubObjectSlot3, self, 0u);
  if (al()) c.icall_this(site(18), guest_addr::CharacterA_SelectEntry040001AC, self, 0u);
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEB930, CharacterA_HandlerEB930) {
  uint32_t self = c.g_ecx;
  // Phases other than 1 and 0 do nothing, yet both argument words are still popped.
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, 0x0900001Fu);
  } else if (phase == 0) {
    eb930_step(c, site, self);
  }
  c.ret(8);
}
