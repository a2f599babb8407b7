/*
 * Drives the four short state handlers one event at a time and checks which steps they call, in
 * what order and with what arguments. The fixture supplies a character with a scene object and
 * motion record, and fake_common sets the answers of the two transition checks. Since those
 * answers decide how far a frame gets, most frame checks compare the whole call log. Event 1 is
 * enter, 0 is frame and 2 is leave.
 */
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace short_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kEffect = 0x530000;
// What the ID lookup returns, kept different from the spawned effect so that the two cannot be
// confused.
constexpr uint32_t kOld = 0x540000;

using Log = std::vector<std::string>;

class CharacterFShortStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The timed state follows character, scene and record in turn to reach the flag byte it sets.
    st32(kScene + 328, kRecord);
  }
  // The arguments are the answers of the return check and the queued check; 1 stops the frame at
  // that step. Calling it again replaces the earlier answers.
  void fake_common(uint32_t returned, uint32_t queued) {
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(returned);
    fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "Queued").returns(queued);
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4);
    fake(guest_addr::CharacterF_ActivateCursorEntry, "Cursor");
    fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  // The second argument is a filler that the handlers do not read. The result is the number of
  // stack bytes removed, 8 for the two arguments.
  uint32_t run(GuestFn fn, uint32_t event) { return call_this(fn, kChar, event, 0x55u); }
};

TEST_F(CharacterFShortStatesTest, PassiveState) {
  fake_common(0, 0);
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  EXPECT_EQ(run(CharacterF_PassiveAnimationStateHandler, 1), 8);
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000021u);
  clear_calls();
  auto& state5 = fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4);
  run(CharacterF_PassiveAnimationStateHandler, 0);
  EXPECT_EQ(call_log(), (Log{"Return", "Queued", "State5"}));
  EXPECT_EQ(state5.calls()[0].args[0], 15u);
  // A taken return hides the queued check, and a taken queued state hides the state 5 trigger.
  for (auto [r, q, log] : {std::tuple{1u, 0u, Log{"Return"}}, std::tuple{0u, 1u, Log{"Return", "Queued"}}}) {
    clear_calls();
    fake_common(r, q);
    run(CharacterF_PassiveAnimationStateHandler, 0);
    EXPECT_EQ(call_log(), log);
  }
  clear_calls();
  // Leave and an unknown event number must both pass without a call.
  run(CharacterF_PassiveAnimationStateHandler, 2);
  run(CharacterF_PassiveAnimationStateHandler, 7);
  EXPECT_TRUE(call_log().empty());
}

// Covers the start value, the counting frames and the final step in one run.
TEST_F(CharacterFShortStatesTest, TimedStateCountsDownThenLowersTheCounter) {
  fake_common(0, 0);
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  run(CharacterF_TimedCursorEntryStateHandler, 1);
  EXPECT_EQ(restart.calls()[0].args[0], 0x090000EAu);
  EXPECT_EQ(ld32(kChar + 1904), 100u);
  // Shortens the wait from 100 to 2, so two frames bring the countdown to zero.
  st32(kChar + 1904, 2);
  clear_calls();
  run(CharacterF_TimedCursorEntryStateHandler, 0);
  EXPECT_EQ(ld32(kChar + 1904), 1u);
  EXPECT_EQ(ld8(kRecord + 8), 2u);
  // While counting, the return check is the one call made; the counter and cursor steps wait for a
  // later frame.
  EXPECT_EQ(call_log(), (Log{"Return"}));
  run(CharacterF_TimedCursorEntryStateHandler, 0);
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  struct Case { int32_t n, after; };
  // Expected values for a drop of at most 32: 40 - 32 = 8, 20 - 20 = 0, 32 - 32 = 0 at the
  // boundary, and -5 - (-5) = 0 for a negative count.
  for (const Case& k : {Case{40, 8}, Case{20, 0}, Case{32, 0}, Case{-5, 0}}) {
    clear_calls();
    auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    // This is the word the handler reads as the clamped progress value. The countdown stays at
    // zero between passes, so each pass reaches the final step.
    st32(guest_data::GameProgressRecord + 4, static_cast<uint32_t>(k.n));
    run(CharacterF_TimedCursorEntryStateHandler, 0);
    EXPECT_EQ(call_log(), (Log{"Return", "Clamp", "Cursor"}));
    EXPECT_EQ(clamp.calls()[0].ecx, guest_data::GameProgressRecord);
    EXPECT_EQ(static_cast<int32_t>(clamp.calls()[0].args[0]), k.after) << k.n;
  }
}

// With a return pending, the countdown keeps its 5 and the two lowest behaviour flags go: 0xF
// becomes 0xC. The motion flag is still set, as that step comes before the check.
TEST_F(CharacterFShortStatesTest, TimedStateReturnClearsTheFlagsWithoutCounting) {
  fake_common(1, 0);
  st32(kChar + 1904, 5);
  st32(kChar + 1360, 0xF);
  run(CharacterF_TimedCursorEntryStateHandler, 0);
  EXPECT_EQ(ld32(kChar + 1904), 5u);
  EXPECT_EQ(ld32(kChar + 1360), 0xCu);
  EXPECT_EQ(ld8(kRecord + 8), 2u);
}

TEST_F(CharacterFShortStatesTest, CursorOnEventState) {
  fake_common(0, 0);
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  run(CharacterF_CursorEntryOnEventStateHandler, 1);
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000054u);
  clear_calls();
  auto& flag = fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
  // Bit 1 is the hand-over event.
  st32(kChar + 1960, 1);
  run(CharacterF_CursorEntryOnEventStateHandler, 0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Queued", "Return", "Cursor"}));
  EXPECT_EQ(flag.calls()[0].args[0], 1u);
  EXPECT_EQ(flag.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kChar + 1360), 2u);
  // The launch event ends the frame after the model flag step.
  clear_calls();
  fake_common(0, 1);
  // Cleared so that the flag set by the first part cannot be mistaken for a new one. The hand-over
  // bit is still set, which shows that the queued state takes precedence over it.
  st32(kChar + 1360, 0);
  run(CharacterF_CursorEntryOnEventStateHandler, 0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Queued"}));
  EXPECT_EQ(ld32(kChar + 1360), 0u);
  // No hand-over event: nothing more.
  clear_calls();
  fake_common(0, 0);
  // A different event bit, to show that the handler tests its own bit and not just for a non-zero
  // word.
  st32(kChar + 1960, 0x10);
  run(CharacterF_CursorEntryOnEventStateHandler, 0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Queued", "Return"}));
}

// Follows the stored ID from a good spawn through a failed one to the leave event.
TEST_F(CharacterFShortStatesTest, AttachedEffectLivesFromEnterToLeave) {
  fake_common(0, 0);
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn").returns(kEffect);
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
  // Different IDs for character and effect: the first must go to the placing call and the second
  // into the character.
  st32(kChar + 8, 0x777);
  st32(kEffect + 8, 0x888);
  run(CharacterF_AttachedEffectStateHandler, 1);
  EXPECT_EQ(call_log(), (Log{"Restart", "Spawn", "Place"}));
  EXPECT_EQ(spawn.calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x0400003Eu);
  EXPECT_EQ(place.calls()[0].ecx, kEffect);
  EXPECT_EQ(place.calls()[0].args[0], 0x777u);
  EXPECT_EQ(place.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kChar + 1792), 0x888u);
  // A failed spawn keeps the old ID, which the leave event still looks up.
  fake(guest_addr::CreateTypedObject, "Spawn").returns(0);
  // Entered a second time without a leave in between, so the ID from the first spawn is still in
  // the character.
  run(CharacterF_AttachedEffectStateHandler, 1);
  EXPECT_EQ(ld32(kChar + 1792), 0x888u);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kOld);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  run(CharacterF_AttachedEffectStateHandler, 2);
  EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find.calls()[0].args[0], 0x888u);
  EXPECT_EQ(find.calls()[0].args[1], 0u);
  // The object that the lookup returned is destroyed, which proves that the handler does not rely
  // on a kept pointer.
  EXPECT_EQ(destroy.calls()[0].ecx, kOld);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  run(CharacterF_AttachedEffectStateHandler, 2);
  // The count stays at 1 from the leave event before, so an empty lookup adds no destroy call.
  EXPECT_EQ(destroy.calls().size(), 1u);
}

// The cases in turn: the stick ends the frame at once; a common transition wins although the
// hand-over bit is set; the hand-over alone leads to state 1; another event bit does nothing.
TEST_F(CharacterFShortStatesTest, AttachedEffectFrame) {
  struct Case { uint32_t stick, common, events; Log log; bool to_state1; };
  const Case cases[] = {
      {1, 0, 0, {"Stick", "SetState"}, true},
      {0, 1, 1, {"Stick", "Common"}, false},
      {0, 0, 1, {"Stick", "Common", "SetState"}, true},
      {0, 0, 2, {"Stick", "Common"}, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_common(0, 0);
    fake(guest_addr::Character_TakeDelayedStickSample, "Stick").returns(k.stick);
    auto& common = fake(guest_addr::CharacterF_CheckCommonTransitions, "Common").pops(4).returns(k.common);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    st32(kChar + 1960, k.events);
    // Zeroed before each case, so the 60.0f below proves that the value is stored on every path,
    // the early stick exit included.
    st32(kChar + 1828, 0);
    run(CharacterF_AttachedEffectStateHandler, 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
    // The stick case does not reach the common transitions, so there is no first call to look at.
    if (!common.calls().empty()) {
      EXPECT_EQ(common.calls()[0].args[0], 0u);
    }
    if (k.to_state1) {
      EXPECT_EQ(set.calls()[0].args[0], 1u);
      EXPECT_EQ(set.calls()[0].args[1], 0u);
      EXPECT_EQ(set.calls()[0].args[2], 0u);
    }
  }
}

}  // namespace short_states_test
