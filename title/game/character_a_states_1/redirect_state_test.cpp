/*
 * Checks which state CharacterA_RedirectState requests on entry for given answers from the input,
 * history and motion services. The helper enter() registers the fakes, runs phase 1, checks what
 * holds on every path (the step counter is cleared and exactly one switch is made), and returns
 * the requested state. The table tests then look at the fakes it leaves behind to see which
 * services were asked, since a branch must not query those it does not need.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"

namespace redirect_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;

using Log = std::vector<std::string>;

class RedirectStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CharacterAState::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
  }
  // The value each service returns. q1 and q2 are the states one and two back in the history, and
  // the rest are read as yes or no.
  struct Answers {
    uint32_t action1, q1, q2, motion, stick, action2;
  };
  // Runs the enter with the services answering as given; returns the state requested.
  uint32_t enter(const Answers& a) {
    action1_ = &fake(guest_addr::Character_IsAction1Active, "Action1").pops(4).returns(a.action1);
    // The answer depends on the argument, so this fake sets EAX itself. The answers are captured
    // by value because the fake is still registered after enter() has returned.
    history_ = &fake(guest_addr::Character_GetStateHistory, "History").pops(4).does(
        [a](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 1 ? a.q1 : a.q2; });
    motion_ = &fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(a.motion);
    stick_ = &fake(guest_addr::Character_TakeDelayedStickSample, "Stick").returns(a.stick);
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(a.action2);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    // Non-zero, so that the zero expected after the call proves the write.
    st32(kRecord + CharacterMotionRecord::kStepCounter, 77);
    EXPECT_EQ(call_this(CharacterA_RedirectState, kChar, 1u, 9u), 8);
    EXPECT_EQ(ld32(kRecord + CharacterMotionRecord::kStepCounter), 0u);
    EXPECT_EQ(set_state_->count(), 1u);
    EXPECT_EQ(set_state_->call(0).args[1], 0u);
    EXPECT_EQ(set_state_->call(0).args[2], 0u);
    return set_state_->call(0).args[0];
  }
  FakeGuestFunction *action1_, *history_, *motion_, *stick_, *held_, *set_state_;
};

TEST_F(RedirectStateTest, HistoryDecidesState17WhileAction1IsHeld) {
  struct Case {
    uint32_t q1, q2, state;
  };
  const Case cases[] = {
      {18, 5, 5},    // 18 one back alone does not qualify
      {5, 18, 17},
      {17, 3, 17},
      {29, 3, 17},
      {3, 17, 17},
      {3, 29, 17},
      {3, 4, 5},
  };
  for (const Case& k : cases) {
    // 0x101 has a non-zero low byte, which is the part the handler tests. Motion and action 2
    // answer no, so a history that does not qualify falls through to state 5.
    EXPECT_EQ(enter({0x101, k.q1, k.q2, 0, 0, 0}), k.state) << k.q1 << " " << k.q2;
    EXPECT_EQ(action1_->call(0).args[0], 0u);
    // Both history entries are read even when the first already qualifies, as with 17 one back.
    ASSERT_EQ(history_->count(), 2u);
    EXPECT_EQ(history_->call(0).args[0], 1u);
    EXPECT_EQ(history_->call(1).args[0], 2u);
    // A match in the history settles the state, so the motion test is skipped. Otherwise it is
    // asked once.
    EXPECT_EQ(motion_->count(), k.state == 17 ? 0u : 1u);
  }
}

TEST_F(RedirectStateTest, WithoutAction1TheMotionAndTheSticksDecide) {
  struct Case {
    uint32_t motion, stick, action2, state;
    const char* asked;  // the service asked last before the switch
  };
  const Case cases[] = {
      {1, 1, 1, 16, "Stick"},
      {1, 0, 1, 5, "Stick"},   // action 2 is not looked at
      {0, 1, 1, 19, "Held"},
      {0, 1, 0, 5, "Held"},
  };
  for (const Case& k : cases) {
    // Both history entries are 17, which would give state 17 if action 1 were held. With it
    // released they must have no effect.
    EXPECT_EQ(enter({0, 17, 17, k.motion, k.stick, k.action2}), k.state);
    EXPECT_EQ(history_->count(), 0u);  // the history is not read
    // The last entry of the log is SetState, so the first of the last two is the service that
    // decided.
    EXPECT_EQ(call_log().last(2).front(), k.asked);
    if (std::string(k.asked) == "Held") {
      EXPECT_EQ(held_->call(0).args[0], 2u);
      EXPECT_EQ(stick_->count(), 0u);
    } else {
      EXPECT_EQ(held_->count(), 0u);
    }
  }
}

TEST_F(RedirectStateTest, OtherPhasesDoNothing) {
  // The counter must survive the other phases, which also shows that the clearing belongs to the
  // enter alone.
  st32(kRecord + CharacterMotionRecord::kStepCounter, 77);
  for (uint32_t phase : {0u, 2u, 3u}) {
    EXPECT_EQ(call_this(CharacterA_RedirectState, kChar, phase, 0u), 8);
  }
  EXPECT_EQ(ld32(kRecord + CharacterMotionRecord::kStepCounter), 77u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace redirect_state_test
