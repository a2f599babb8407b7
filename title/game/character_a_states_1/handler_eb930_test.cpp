/*
 * Drives the handler with the guest functions it calls replaced by named fakes, so the call log
 * shows which branch was taken and in what order. The fakes answer 0 by default, which lets a step
 * run past all its exits; a test makes an answer nonzero to fire the branch it examines. Calls and
 * answers carry over between runs inside a test until reset is used, and some tests count on that.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"

namespace handler_eb930_test {

// Only passed on as self; the handler reads no memory through it, so nothing is set up there.
constexpr uint32_t kChar = 0x500000;

using Log = std::vector<std::string>;

class HandlerEB930Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The last column is the bytes of stack arguments the callee removes, without self, which
    // travels in ECX: the heading step takes three floats, so 12.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::CharacterA_TestStickMoved, "Stick16", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
             {guest_addr::CharacterA_FindKeyedObjectOnAction3, "Keyed", 8},
             {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
             {guest_addr::CharacterA_SelectEntry040001A2, "EntryA2", 4},
             {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
             {guest_addr::CharacterA_SelectEntry040001AC, "EntryAC", 4},
             {guest_addr::Character_RestartAnimation, "Restart", 4},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
  }
  // Puts back the zero answers and drops the recorded calls, so a later count covers only the runs
  // after it.
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The 8 is the stack bytes the handler must pop for its two arguments; the param value 3 is
  // arbitrary, as the handler never reads it.
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_HandlerEB930, kChar, phase, 3u), 8); }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(HandlerEB930Test, EnterRestartsTheAnimationLeaveDoesNothing) {
  run(1);
  run(1);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Restart", "Restart"}));
  EXPECT_EQ(f("Restart").call(1).args[0], 0x0900001Fu);
}

TEST_F(HandlerEB930Test, FullStepOrderAndArguments) {
  // Slot3 has to answer nonzero here, or the last entry would be missing from the log.
  f("Slot3").returns(1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Heading", "ModelFlag", "Test4840", "Return", "Queued", "Stick16",
                             "Motion", "Keyed", "Action3", "EntryA2", "Slot3", "EntryAC"}));
  EXPECT_EQ(f("Heading").call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(1), 0.03141593f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(2), 0.2094395f);
  EXPECT_EQ(f("ModelFlag").call(0).args[0], 1u);
  EXPECT_EQ(f("ModelFlag").call(0).args[1], 0u);
  EXPECT_EQ(f("Stick16").call(0).args[0], 1u);
  EXPECT_EQ(f("Keyed").call(0).arg_f32(1), 3.0f);
  EXPECT_EQ(f("EntryA2").call(0).args[0], 0u);
  EXPECT_EQ(f("Slot3").call(0).args[0], 0u);
  EXPECT_EQ(f("EntryAC").call(0).args[0], 0u);
  reset();
  run(0);
  EXPECT_EQ(f("EntryAC").count(), 0u);
}

TEST_F(HandlerEB930Test, ExitsInPriorityOrder) {
  struct Case {
    const char* fires;
    uint32_t state;  // 0: none set here
  };
  // Each of these answers ends the step before EntryA2; the first three do so without a SetState
  // call from the handler.
  const Case cases[] = {{"Return", 0}, {"Queued", 0}, {"Stick16", 0}, {"Keyed", 55}, {"Action3", 65}};
  for (const Case& k : cases) {
    reset();
    f("Return").returns(0);
    f(k.fires).returns(1);
    run(0);
    EXPECT_EQ(f("EntryA2").count(), 0u) << k.fires;
    ASSERT_EQ(f("SetState").count(), k.state ? 1u : 0u) << k.fires;
    if (k.state) {
      EXPECT_EQ(f("SetState").call(0).args[0], k.state);
    }
  }
  // State 55 taken: action 3 is not examined.
  EXPECT_EQ(f("Action3").count(), 1u);
  reset();
  f("Keyed").returns(1);
  run(0);
  EXPECT_EQ(f("Action3").count(), 0u);
}

TEST_F(HandlerEB930Test, Flag4840ComesFirst) {
  f("Test4840").returns(1);
  f("Return").returns(1);
  run(0);
  // No reset in between, so both SetState calls stay recorded: 48 from the run without the hold,
  // 49 from this one.
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(f("Return").count(), 0u);
  ASSERT_EQ(f("SetState").count(), 2u);
  EXPECT_EQ(f("SetState").call(0).args[0], 48u);
  EXPECT_EQ(f("SetState").call(1).args[0], 49u);
}

TEST_F(HandlerEB930Test, Action0OnlyAfterTheMotionTest) {
  f("Action0").returns(1);
  run(0);
  EXPECT_EQ(f("Action0").count(), 0u);
  f("Motion").returns(1);
  run(0);
  EXPECT_EQ(f("Action0").count(), 1u);
  EXPECT_EQ(f("Action0").call(0).args[0], 1u);
  // Its nonzero answer ends the step, so neither Keyed nor anything later is logged.
  EXPECT_EQ(call_log().back(), "Action0");
}

}  // namespace handler_eb930_test
