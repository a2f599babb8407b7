/*
 * Runs the three standing handlers against faked guest functions and checks which calls they make,
 * in which order and with which arguments. The fixture lays out a character, its vtable, scene and
 * motion record in guest memory and registers a fake for each function the handlers call; the
 * fakes answer 0 until a test raises one. A test then runs a handler with a phase number and reads
 * the call log, the states asked for and the guest memory the handler wrote. Some tests run a
 * handler several times without a reset, so their later counts and logs include the earlier runs.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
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

namespace standing_handlers_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot134 = 0x550000;

namespace CA = CharacterAState;

using Log = std::vector<std::string>;

class StandingHandlersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The first word of the object is its vtable pointer; slot 134 at four bytes an entry lies 536
    // bytes into the table, which is where the handler's virtual call finds the fake.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // The number is the stack bytes the callee pops: four for each argument besides self, which
    // travels in ECX. It must match the call site, so SetState, called with a state and two zeros,
    // has 12.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::CharacterA_TestStickMoved, "Stick16", 4},
             {guest_addr::Character_CheckState5Trigger, "State5", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
             {guest_addr::Character_IsAction1Active, "Action1", 4},
             {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {guest_addr::CharacterA_FindKeyedObjectOnAction3, "Keyed", 8},
             {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
             {guest_addr::CharacterA_SelectEntry040001A2, "EntryA2", 4},
             {guest_addr::Character_RestartAnimation, "Restart", 4},
             {guest_addr::Character_ConsumeAction, "Consume", 4},
             {guest_addr::GameObject_SetModelEntryValue, "SetEntry", 8},
             {guest_addr::GameProgress_SetClampedInt4, "Counter", 4},
             {guest_addr::FlagSmallObjectAtCharacter, "FlagSmall", 0},
             {kSlot134, "Slot134", 0},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
  }
  // Clears the answers and the recorded calls of the fakes but leaves guest memory alone, so words
  // written by an earlier run stay.
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The 3 is the second argument, which these handlers never read; the 8 checks that both
  // arguments are popped.
  void run(GuestFn fn, uint32_t phase) { EXPECT_EQ(call_this(fn, kChar, phase, 3u), 8); }
  std::vector<uint32_t> states() {
    std::vector<uint32_t> v;
    for (const FakeCall& k : f("SetState").calls()) v.push_back(k.args[0]);
    return v;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(StandingHandlersTest, ECAB0Enter) {
  run(CharacterA_HandlerECAB0, 1);
  EXPECT_EQ(call_log(), (Log{"Consume", "Stick16", "Restart", "SetEntry"}));
  EXPECT_EQ(f("Consume").call(0).args[0], 0u);
  EXPECT_EQ(f("Stick16").call(0).args[0], 1u);
  EXPECT_EQ(f("Restart").call(0).args[0], 0x0900001Eu);
  EXPECT_EQ(f("SetEntry").call(0).args[0], kChar + 1712);
  EXPECT_EQ(f("SetEntry").call(0).args[1], 0u);
  // Stick deflected: on to state 16 without the animation and the model entry.
  reset();
  f("Stick16").returns(1);
  run(CharacterA_HandlerECAB0, 1);
  EXPECT_EQ(f("Restart").count(), 0u);
  EXPECT_EQ(f("SetEntry").count(), 0u);
  run(CharacterA_HandlerECAB0, 2);
  // The one call comes from the phase 1 run after the reset; phase 2 added none.
  EXPECT_EQ(f("Consume").count(), 1u);
}

TEST_F(StandingHandlersTest, ECAB0ExitsInPriorityOrder) {
  struct Case {
    const char* fires;
    uint32_t state;
  };
  // A state of 0 in the table means that the handler itself sets none, because the test that fired
  // has already ended the step.
  const Case cases[] = {{"Return", 0},   {"Queued", 0},  {"Stick16", 0}, {"State5", 0},
                        {"Action1", 29}, {"Slot3", 39},  {"Select", 58}, {"Keyed", 55},
                        {"Action3", 65}};
  for (const Case& k : cases) {
    reset();
    f(k.fires).returns(1);
    run(CharacterA_HandlerECAB0, 0);
    EXPECT_EQ(f("EntryA2").count(), 0u) << k.fires;
    EXPECT_EQ(states(), k.state ? std::vector<uint32_t>{k.state} : std::vector<uint32_t>{})
        << k.fires;
    // The model flag call divides the two groups: exits without a state come before it, those with
    // one after it.
    EXPECT_EQ(f("ModelFlag").count(), k.state ? 1u : 0u) << k.fires;
  }
}

TEST_F(StandingHandlersTest, ECAB0ModeEntryMustAnswerExactly1) {
  // 2 is nonzero but not 1, and 0x101 would pass a test of AL alone; neither may set state 26.
  for (uint32_t answer : {2u, 0x101u, 1u}) {
    reset();
    f("EntryA2").returns(answer);
    f("Action0").returns(1);  // no contact: action 0 not asked
    run(CharacterA_HandlerECAB0, 0);
    EXPECT_EQ(f("Action0").count(), 0u);
    EXPECT_EQ(states(), answer == 1 ? std::vector<uint32_t>{26} : std::vector<uint32_t>{});
  }
  reset();
  f("Motion").returns(1);
  f("Action0").returns(1);
  run(CharacterA_HandlerECAB0, 0);
  // With the motion test nonzero, action 0 is asked, and its yes ends the step before the model
  // flag call.
  EXPECT_EQ(call_log().back(), "Action0");
  EXPECT_EQ(f("ModelFlag").count(), 0u);
}

TEST_F(StandingHandlersTest, EBE70) {
  run(CharacterA_HandlerEBE70, 1);
  EXPECT_EQ(f("Restart").call(0).args[0], 0x09000021u);
  run(CharacterA_HandlerEBE70, 2);
  run(CharacterA_HandlerEBE70, 0);
  EXPECT_EQ(call_log(), (Log{"Restart", "ModelFlag", "Test4840", "Return", "Queued", "State5"}));
  EXPECT_EQ(f("State5").call(0).args[0], 10u);
  EXPECT_EQ(f("Held").count(), 0u);
  reset();
  f("Return").returns(1);
  run(CharacterA_HandlerEBE70, 0);
  EXPECT_EQ(f("Queued").count(), 0u);
  reset();
  f("Queued").returns(1);
  run(CharacterA_HandlerEBE70, 0);
  EXPECT_EQ(f("State5").count(), 0u);
  reset();
  f("Test4840").returns(1);
  run(CharacterA_HandlerEBE70, 0);
  // There is no reset between the two runs, so the state list holds both: 48 while action 1 is not
  // held, then 49.
  f("Held").returns(1);
  run(CharacterA_HandlerEBE70, 0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{48, 49}));
  EXPECT_EQ(f("Return").count(), 0u);
}

TEST_F(StandingHandlersTest, EBEF0CountsDownThenKeepsTheCounterAtItsMaximum) {
  run(CharacterA_HandlerEBEF0, 1);
  EXPECT_EQ(call_log(), (Log{"Slot134", "Restart"}));
  EXPECT_EQ(f("Slot134").call(0).ecx, kChar);
  EXPECT_EQ(f("Restart").call(0).args[0], 0x09000020u);
  EXPECT_EQ(ld32(kChar + CA::kWord1904), 100u);
  // Starts with other bits set to show that the handler adds only 0x2: 0x81 becomes 0x83.
  st8(kRecord + CharacterMotionRecord::kMotionFlags, 0x81);
  for (int i = 0; i < 99; ++i) run(CharacterA_HandlerEBEF0, 0);
  EXPECT_EQ(ld32(kChar + CA::kWord1904), 1u);
  EXPECT_EQ(ld8(kRecord + CharacterMotionRecord::kMotionFlags), 0x83u);
  EXPECT_EQ(f("Counter").count(), 0u);
  run(CharacterA_HandlerEBEF0, 0);  // the 100th step reaches zero
  EXPECT_EQ(ld32(kChar + CA::kWord1904), 0u);
  EXPECT_EQ(f("Counter").count(), 0u);
  run(CharacterA_HandlerEBEF0, 0);  // the 101st resets
  ASSERT_EQ(f("Counter").count(), 1u);
  EXPECT_EQ(f("Counter").call(0).ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(f("Counter").call(0).args[0], 10000u);
  EXPECT_EQ(f("FlagSmall").call(0).ecx, guest_data::GameProgressRecord);
  run(CharacterA_HandlerEBEF0, 0);
  // A second call with the count still at 0 shows that the reset repeats on each step and does not
  // start a new countdown.
  EXPECT_EQ(f("Counter").count(), 2u);
  EXPECT_EQ(ld32(kChar + CA::kWord1904), 0u);
  EXPECT_TRUE(states().empty());
}

TEST_F(StandingHandlersTest, EBEF0EndsOnlyOnTheDefaultReturn) {
  // Sets the count by hand without phase 1; it is still 5 afterwards, since the step that leaves
  // does not count down.
  st32(kChar + CA::kWord1904, 5);
  st32(kChar + CA::kBehaviourFlags, 0xFF);
  f("Return").returns(1);
  run(CharacterA_HandlerEBEF0, 0);
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0xFCu);
  EXPECT_EQ(ld32(kChar + CA::kWord1904), 5u);
  EXPECT_EQ(ld8(kRecord + CharacterMotionRecord::kMotionFlags), 0x2u);
  run(CharacterA_HandlerEBEF0, 2);
  EXPECT_EQ(call_log(), (Log{"Return"}));
}

}  // namespace standing_handlers_test
