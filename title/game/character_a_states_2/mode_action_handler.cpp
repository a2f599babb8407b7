// Character A's mode action: an entry animation, one chosen by the mode word, then a hold
// animation, with the active mode sub-object told to start (1), continue (0) or finish (2).
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

// Animation IDs: the entry, the hold, and four middle ones from which mode_anim() picks one.
constexpr uint32_t kModeAnimEntry = 0x0900002C;
constexpr uint32_t kModeAnimHold = 0x0900006C;
constexpr uint32_t kModeAnimDefault = 0x0900006B;
constexpr uint32_t kModeAnim2 = 0x090001AD;
constexpr uint32_t kModeAnim4 = 0x090001AC;
constexpr uint32_t kModeAnim8 = 0x090001AB;
constexpr uint32_t kModeAction = 4;
constexpr uint32_t kWholeMode = 0xFFFFFFFFu;  // the mode word's sub-object
// Bits of the event word: the first steers the animation sequence, while the other two set the
// words that later steps test.
constexpr uint32_t kModeEventEnded = 0x1;
constexpr uint32_t kModeEventWatch = 0x4;
constexpr uint32_t kModeEventContinue = 0x800;

// Compares the whole word, not single bits, so 0 or a sum such as 6 gets the default animation.
uint32_t mode_anim() {
  switch (ld32(guest_data::GameProgressRecord)) {
    case 2: return kModeAnim2;
    case 4: return kModeAnim4;
    case 8: return kModeAnim8;
    default: return kModeAnimDefault;
  }
}

// Built for a single handler call, so whatever must last between steps is kept in the character's
// own words.
struct ModeAction {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;

  bool al() const { return c.al() != 0; }
  // Returns nothing, so step() can request a state and leave in one return statement.
  void state(uint32_t ret, uint32_t s, uint32_t flags = 0) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, flags, 0u);
  }
  // Sends a command to the sub-object. The answer matters only for command 1, where false ends the
  // action; callers ignore it for 0 and 2.
  bool slot0(uint32_t ret, uint32_t command) {
    c.icall_this(ret, guest_addr::CharacterA_ModeSubObjectSlot0, self, command, kWholeMode);
    return al();
  }
  bool ask(uint32_t ret, uint32_t fn, uint32_t arg) {
    c.icall_this(ret, fn, self, arg);
    return al();
  }
  void hold() {
    c.icall_this(site(30), guest_addr::Character_RequestAnimation, self, kModeAnimHold);
  }

  // Tests the ways out first, then advances the animation sequence, and last turns event bits into
  // words for the next step. An early return skips everything after it, those event bits included.
  void step() {
    c.icall_this(site(1), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // While the scratch word is set, command 1 is sent on each step, and a false answer leads to
    // state 1. With the word at 0 the sub-object is not asked.
    if (ld32(self + S2::kStateScratch) != 0 && !slot0(site(2), 1)) return state(site(3), 1);
    c.icall_this(site(4), guest_addr::Character_GetInputSample, self, 0u);
    double push = ldf32(guest_data::Float_2F61A8);
    // Both the stick and the forward speed must be strictly above the threshold, so pushing
    // without moving does not leave the action.
    if (ldf32(c.g_eax + CharacterInputSample::kMagnitude) > push &&
        ldf32(self + CharacterAState::kForwardSpeed) > push) {
      return state(site(5), 1);
    }
    c.icall_this(site(6), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.031415928f, 0.20943952f);
    // Letting go of the action counts only once the watch event has set this word. The scratch
    // word is then cleared, so command 1 is not sent on the next step unless an event sets it
    // again.
    if (ld32(self + CharacterAState::kWord1780) != 0 && !ask(site(7), guest_addr::Character_IsActionHeld, kModeAction)) {
      hold();
      slot0(site(8), 0);
      st32(self + S2::kStateScratch, 0);
    }
    if (ask(site(9), guest_addr::Character_IsAction1Active, 1)) state(site(10), 29);  // the step goes on
    // A true answer from any of the next three calls ends the step.
    c.icall_this(site(11), guest_addr::Character_ReturnToDefaultState, self);
    if (al()) return;
    c.icall_this(site(12), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (al()) return;
    if (ask(site(13), guest_addr::CharacterA_TryAction0ToState8Guarded, 1)) return;
    // Read only after the calls above, since some of them may have requested a different
    // animation.
    uint32_t anim = ld32(ld32(self + CO::kSceneObject) + CharacterScene::kAnimationId);
    if ((ld32(self + CO::kEventFlags) & kModeEventEnded) == 0) {
      // While the hold is still playing, the order of these checks is their priority: the first
      // that succeeds decides the next state.
      if (anim == kModeAnimHold) {
        if (ask(site(14), guest_addr::CharacterA_ModeSubObjectSlot3, 1)) return state(site(15), 39);
        if (ask(site(16), guest_addr::Character_CheckState5Trigger, 10)) return;
        if (ask(site(17), guest_addr::CharacterA_TryAction0ToState8Guarded, 1)) return;
        if (ask(site(18), guest_addr::Character_IsAction1Active, 1)) return state(site(19), 29);
        c.icall_this(site(20), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
        if (c.g_eax == 1) return state(site(21), 26, 1);
      }
    } else if (anim == kModeAnimHold) {
      // Once the hold has ended, every path leaves the step, with state 1 as the fallback when no
      // other check succeeds.
      if (ask(site(22), guest_addr::Character_IsActionHeld, kModeAction)) return state(site(23), 26, 1);
      if (ask(site(24), guest_addr::CharacterA_ModeSubObjectSlot3, 1)) return state(site(25), 39);
      if (ask(site(26), guest_addr::Character_CheckState5Trigger, 10)) return;
      if (ask(site(27), guest_addr::CharacterA_TryAction0ToState8Guarded, 1)) return;
      return state(site(28), 1);
    } else if (anim == kModeAnimEntry) {
      // The entry has ended, so the animation for the current mode word follows.
      c.icall_this(site(29), guest_addr::Character_RequestAnimation, self, mode_anim());
    } else if (anim == kModeAnimDefault || anim == kModeAnim8 || anim == kModeAnim4 || anim == kModeAnim2) {
      hold();
      // The mode animation has ended: command 2 goes out and the scratch word is cleared, which
      // stops command 1 from being sent.
      slot0(site(31), 2);
      st32(self + S2::kStateScratch, 0);
    }
    // Read again because the calls above could have changed it. These writes come after the clear,
    // so a continue bit arriving with the end of the animation leaves the scratch word at 1.
    uint32_t events = ld32(self + CO::kEventFlags);
    if (events & kModeEventContinue) st32(self + S2::kStateScratch, 1);
    if (events & kModeEventWatch) st32(self + CharacterAState::kWord1780, 1);
  }
};

}  // namespace

// (phase, param); pops 8.
GUEST_FUNCTION(0xF65F0, CharacterA_ModeActionHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Phase 0 runs a step, phase 1 sets the action up and phase 2 ends it. Other values do nothing,
  // but the arguments are still popped.
  if (phase == 0) {
    ModeAction{c, site, self}.step();
  } else if (phase == 1) {
    c.icall_this(site(40), guest_addr::Character_RequestAnimation, self, kModeAnimEntry);
    // Both words are cleared so that values left from earlier use cannot trigger a command or the
    // release check on the first step.
    st32(self + CharacterAState::kWord1780, 0);
    st32(self + S2::kStateScratch, 0);
    c.icall_this(site(41), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (phase == 2) {
    // Passes 1 where phase 1 passed 0.
    c.icall_this(site(42), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  }
  c.ret(8);
}
