// Character A's standing handlers without movement of their own: ECAB0 (one animation, the
// stick turns the character, a fixed list of exits), EBE70 (one animation, the general exits)
// and EBEF0 (the falling animation, a frame countdown, then the bounded progress counter kept at
// its maximum).
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CA = CharacterAState;

constexpr uint32_t kSlotStateEntered = 134;
constexpr int32_t kEBEF0Frames = 100;
constexpr uint32_t kCounterAboveMaximum = 10000;

// Runs the tests in a fixed priority order and stops at the first that answers, so moving a call
// changes which exit wins when two would fire in the same step. The exits before the model flag
// call end the step without a state set here; the tests after it set the state themselves.
void ecab0_step(GuestContext& c, GuestSite site, uint32_t self) {
  // Reads the live register, so it must be asked straight after the call it belongs to; a later
  // call can overwrite the answer.
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  // Comes before the exits, so the heading step also runs in a step that leaves the state; its
  // answer is not tested.
  c.icall_this(site(5), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(7), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  c.icall_this(site(8), guest_addr::CharacterA_TestStickMoved, self, 1u);
  if (al()) return;
  c.icall_this(site(9), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (al()) return;
  c.icall_this(site(10), guest_addr::Character_TestMotionCondition, self, 0u);
  // This answer is a gate and not an exit: a nonzero one only lets action 0 be tried, and if that
  // declines, the tests below still run.
  if (al()) {
    c.icall_this(site(11), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
  }
  // Reached only after the exits above have declined, so a step that leaves through them makes no
  // model flag call.
  c.icall_this(site(12), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(13), guest_addr::Character_IsAction1Active, self, 1u);
  if (al()) {
    set_state(14, 29);
    return;
  }
  c.icall_this(site(15), guest_addr::CharacterA_ModeSubObjectSlot3, self, 1u);
  if (al()) {
    set_state(16, 39);
    return;
  }
  c.icall_this(site(17), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (al()) {
    set_state(18, 58);
    return;
  }
  c.icall_this(site(19), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0u, 3.0f);
  if (al()) {
    set_state(20, 55);
    return;
  }
  c.icall_this(site(21), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (al()) {
    set_state(22, 65);
    return;
  }
  c.icall_this(site(23), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
  // The whole register is compared here, not just AL: an answer of 0x101 has AL = 1 but sets no
  // state.
  if (c.g_eax == 1) set_state(24, 26);
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xECAB0, CharacterA_HandlerECAB0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Phase 1 enters the state and phase 0 is one step of it; for other values nothing is called,
  // yet the eight argument bytes are still popped.
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_ConsumeAction, self, 0u);
    c.icall_this(site(2), guest_addr::CharacterA_TestStickMoved, self, 1u);
    if (c.al() == 0) {
      c.icall_this(site(3), guest_addr::Character_RestartAnimation, self, 0x0900001Eu);
      c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self,
                   self + CA::kForwardSpeed, 0u);
    }
  } else if (phase == 0) {
    ecab0_step(c, site, self);
  }
  c.ret(8);
}

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEBE70, CharacterA_HandlerEBE70) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, 0x09000021u);
  } else if (phase == 0) {
    c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(3), guest_addr::Character_TestFlag4840Floats, self, 0u);
    // A nonzero answer sets state 48 or 49 and skips the general exits altogether, so the two
    // groups never both run in one step.
    if (c.al() != 0) {
      c.icall_this(site(4), guest_addr::Character_IsActionHeld, self, 1u);
      c.icall_this(site(5), guest_addr::Character_SetBehaviourState, self,
                   c.al() != 0 ? 49u : 48u, 0u, 0u);
    } else {
      c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
      if (c.al() == 0) {
        c.icall_this(site(7), guest_addr::Character_ApplyQueuedBehaviourState, self);
        if (c.al() == 0) c.icall_this(site(8), guest_addr::Character_CheckState5Trigger, self, 10u);
      }
    }
  }
  c.ret(8);
}

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEBEF0, CharacterA_HandlerEBEF0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.vcall(site(1), self, kSlotStateEntered);
    c.icall_this(site(2), guest_addr::Character_RestartAnimation, self, 0x09000020u);
    st32(self + CA::kWord1904, kEBEF0Frames);
  } else if (phase == 0) {
    uint32_t mr = character_a_motion_record(self);
    // Done before the return test, so the bit is also set in the step that leaves; the other bits
    // are kept.
    st8(mr + CharacterMotionRecord::kMotionFlags, ld8(mr + CharacterMotionRecord::kMotionFlags) | 0x2);
    c.icall_this(site(3), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      // Leaving clears the two low bits and keeps the rest, and the countdown is not touched in
      // that step.
      st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) & ~3u);
    } else {
      // A step either counts down or, once the count has run out, resets the counter: the
      // first reset comes on the step after the one that reaches zero.
      if (ld32(self + CA::kWord1904) != 0) {
        st32(self + CA::kWord1904, ld32(self + CA::kWord1904) - 1);
      } else {
        // Repeats in each later step, since nothing in this branch reloads the count and it stays
        // at 0.
        c.icall_this(site(4), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                     kCounterAboveMaximum);
        c.icall_this(site(5), guest_addr::FlagSmallObjectAtCharacter, guest_data::GameProgressRecord);
      }
    }
  }
  c.ret(8);
}
