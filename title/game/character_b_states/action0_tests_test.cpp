/*
 * Checks the two routines that turn action 0 into a state change, using tables of button answers
 * and expected call sequences. For each row the fixture fakes the four base services, the routine
 * runs once, and the test compares AL, the released stack bytes, the ordered call log and the
 * arguments. The log carries most of the proof, since it shows which button query was used and
 * that a press is consumed before the state is set.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"

namespace action0_tests_test {

// Only the address matters: the routines pass it on as self and never read through it, so no
// memory is set up behind it.
constexpr uint32_t kChar = 0x500000;

class Action0TestsTest : public GuestTest {
 protected:
  // Fakes of the base services; the upper bytes of EAX are noise: only AL answers.
  void fake_base(bool pressed, bool held) {
    clear_calls();
    // With no press EAX is 0xABCD00, which is nonzero although AL is 0, so a routine that tested
    // the whole register would wrongly accept it.
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0xABCD00u | pressed);
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0x123400u | held);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4).returns(0x77u);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12).returns(0x5501u);
  }
  // A service that was not called passes here without a check, so this works only beside the call
  // log comparison, which settles whether it ran.
  void expect_action0_on_self(const FakeGuestFunction& f) {
    for (const FakeCall& call : f.calls()) {
      EXPECT_EQ(call.ecx, kChar);
      EXPECT_EQ(call.args[0], 0u);
    }
  }
  // These are replaced by every fake_base call and are null before the first, so read them only
  // after it, for the current row.
  FakeGuestFunction* pressed_ = nullptr;
  FakeGuestFunction* held_ = nullptr;
  FakeGuestFunction* consume_ = nullptr;
  FakeGuestFunction* state_ = nullptr;
};

TEST_F(Action0TestsTest, TryAction0ToState8Table) {
  struct Case { uint32_t use_pressed; bool pressed; bool held; bool want; std::vector<std::string> log; };
  // The rows cover both paths with the two buttons disagreeing, so asking the wrong query changes
  // the result. 0xFFFFFFFE has every bit set except bit 0 and therefore takes the held path, while
  // 3 takes the press path.
  const std::vector<Case> cases = {
      {1, true, true, true, {"Pressed", "Consume", "State"}},
      {1, true, false, true, {"Pressed", "Consume", "State"}},   // the hold is not asked
      {1, false, true, false, {"Pressed"}},                     // held since earlier: no fresh press
      {0, false, true, true, {"Held", "State"}},                // held is enough, nothing consumed
      {0, true, false, false, {"Held"}},                        // the press is not asked
      {0, false, false, false, {"Held"}},
      {2, false, true, true, {"Held", "State"}},                // only bit 0 counts
      {3, true, false, true, {"Pressed", "Consume", "State"}},
      {0xFFFFFFFE, true, false, false, {"Held"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    fake_base(k.pressed, k.held);
    // One 4-byte stack argument is released on the failing returns as well as on success.
    EXPECT_EQ(call_this(Character_TryAction0ToState8, kChar, k.use_pressed), 4) << i;
    // Only AL is compared, because setting it leaves the noise from the last fake in the upper
    // bytes.
    EXPECT_EQ((c.g_eax & 0xFF) != 0, k.want) << i;
    EXPECT_EQ(call_log(), k.log) << i;
    expect_action0_on_self(*pressed_);
    expect_action0_on_self(*held_);
    expect_action0_on_self(*consume_);
    if (k.want) {
      // The assertion stops the test before the index below could read an empty call list.
      ASSERT_EQ(state_->calls().size(), 1u) << i;
      const FakeCall& s = state_->calls()[0];
      EXPECT_EQ(s.ecx, kChar);
      EXPECT_EQ(s.args[0], 8u);
      EXPECT_EQ(s.args[1], 0u);
      EXPECT_EQ(s.args[2], 0u);
    }
  }
}

TEST_F(Action0TestsTest, TakeAction0ToState11Table) {
  struct Case { bool pressed; bool held; uint32_t param; bool want; std::vector<std::string> log; };
  // The held answer varies but must never matter: no expected log contains Held. The parameters
  // differ by row so that a fixed value passed to the state change would be noticed.
  const std::vector<Case> cases = {
      {true, false, 0x1234, true, {"Pressed", "Consume", "State"}},
      {true, true, 0xFFFFFFFF, true, {"Pressed", "Consume", "State"}},
      {false, true, 7, false, {"Pressed"}},   // a held button alone does not count
      {false, false, 0, false, {"Pressed"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    fake_base(k.pressed, k.held);
    EXPECT_EQ(call_this(Character_TakeAction0ToState11, kChar, k.param), 4) << i;
    EXPECT_EQ((c.g_eax & 0xFF) != 0, k.want) << i;
    EXPECT_EQ(call_log(), k.log) << i;
    expect_action0_on_self(*pressed_);
    expect_action0_on_self(*consume_);
    if (k.want) {
      ASSERT_EQ(state_->calls().size(), 1u) << i;
      const FakeCall& s = state_->calls()[0];
      EXPECT_EQ(s.ecx, kChar);
      EXPECT_EQ(s.args[0], 11u);
      EXPECT_EQ(s.args[1], 0u);
      EXPECT_EQ(s.args[2], k.param);  // passed on unchanged
    }
  }
}

}  // namespace action0_tests_test
