/*
 * Runs the charged and the facing launch handlers one call at a time against recording fakes, and
 * checks the order of their calls, the states they ask for and the countdowns they clear. Each
 * test seeds the animation, event bits and stick in guest memory through reset, names in yes_ the
 * checks that should succeed, and then calls a handler. Most cases are rows of a table, and many
 * say yes to two checks at once to pin down which is asked first.
 */
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"

namespace launch_states_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// The handlers keep the same ids in an unnamed namespace, out of reach from here, so a change
// there has to be repeated in these lines.
constexpr uint32_t kWindUp = 0x090001AF, kLoop = 0x090001B0, kRelease = 0x090001B1;
constexpr uint32_t kThrow = 0x0900012A, kRecovery = 0x0900012B;

class LaunchStatesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // stick_pushed reads its limit from this guest cell, not from a constant in the code.
    stf32(guest_data::FloatHalf, 0.5f);
    state_fake();
    // pops must match the arguments the handlers push, 4 bytes each: Restart takes one, Flag1504
    // two and Steer three.
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    steer_ = &fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    test_fake(guest_addr::Character_TestPoint10000010, "Point", 4);
    test_fake(guest_addr::Character_TakeDelayedStickSample, "Stick");
    test_fake(guest_addr::Character_TryAction0ToState8, "Action0", 4);
    test_fake(guest_addr::CharacterF_TestLaunchCharge, "Charge", 4);
    test_fake(guest_addr::CharacterF_ScanAheadAndTestAction4, "Scan", 4);
    test_fake(guest_addr::CharacterF_CheckCommonTransitions, "Common", 4);
    launch_ = &fake(guest_addr::CharacterF_LaunchObject, "Launch").pops(4);
    facing_ = &fake(guest_addr::CharacterF_LaunchAtFacingTarget, "Facing").pops(8);
  }
  // Call it before setting yes_ or the stick, as it clears both. bits are this frame's events: 1
  // hands over to the next animation and 4 throws. seen opens the chaining window with 0x800.
  void reset(uint32_t anim, uint32_t bits, uint32_t seen) {
    clear_calls();
    yes_.clear();
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 1964, seen);
    // Zero keeps the charge alive; -1 here would send the loop into the release.
    st32(kChar + 1980, 0);
    stf32(kChar + 1708, 0.0f);
    // Both countdowns start at 3.0 so that a handler's write of 0 shows, and so does a write to
    // the other handler's countdown.
    stf32(kChar + 4856, 3.0f);
    stf32(kChar + 4860, 3.0f);
  }
  Log tail(size_t skip) const { return call_log().from(skip); }
  FakeGuestFunction *restart_, *request_, *consume_, *flag_, *steer_, *launch_, *facing_;
};

// Both handlers share launch_enter and the same leave call, so they differ only in the animation
// they start. The second argument, 5, has no effect because they read just the event.
TEST_F(LaunchStatesTest, EnterAndLeave) {
  struct Case { GuestFn fn; uint32_t anim; };
  for (const Case& k : std::vector<Case>{{CharacterF_ChargedLaunchStateHandler, kWindUp},
                                         {CharacterF_FacingLaunchStateHandler, kThrow}}) {
    reset(0, 0, 0);
    // Non-zero beforehand, so the check for 0 proves that entering clears it.
    st32(kChar + 1776, 9);
    EXPECT_EQ(call_this(k.fn, kChar, 1u, 5u), 8);
    EXPECT_EQ(call_log(), (Log{"Restart", "Consume", "Flag1504"}));
    EXPECT_EQ(first_args(*restart_), Ids{k.anim});
    EXPECT_EQ(first_args(*consume_), Ids{8});
    EXPECT_EQ(flag_->call(0).args[0], 0u);
    EXPECT_EQ(flag_->call(0).args[1], 0u);
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    reset(0, 0, 0);
    EXPECT_EQ(call_this(k.fn, kChar, 2u, 5u), 8);
    EXPECT_EQ(call_log(), (Log{"Flag1504"}));
    EXPECT_EQ(flag_->call(0).args[0], 1u);
  }
}

// Bits 5 and 0x800 ask for a throw and a hand-over with the window open. A frame that ran on past
// a head check would therefore leave more calls in the log.
TEST_F(LaunchStatesTest, HeadChecksEndTheFrame) {
  for (GuestFn fn : {CharacterF_ChargedLaunchStateHandler, CharacterF_FacingLaunchStateHandler}) {
    reset(kThrow, 5, 0x800);
    yes_ = {"Default"};
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), (Log{"Default"}));
    reset(kThrow, 5, 0x800);
    yes_ = {"State5"};
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), (Log{"Default", "State5"}));
    EXPECT_EQ(arg0("State5"), 15u);
  }
}

// seen is 0 throughout, which keeps the window closed and leaves only the animation steps. No row
// sets event bit 4, hence no launch.
TEST_F(LaunchStatesTest, ChargedAnimationSteps) {
  struct Case {
    const char* name;
    uint32_t anim, bits;
    int32_t charge;
    Ids restarts;
    States states;
  };
  // The fourth row gets two restarts in one frame: the wind-up becomes the loop, and the loop then
  // sees the ended charge and goes to the release. In the third row there is no hand-over, so the
  // ended charge has to wait. The loop ignores the hand-over bit, and only the release turns it
  // into state 1.
  const std::vector<Case> cases = {
      {"wind-up goes on", kWindUp, 0, 0, {}, {}},
      {"wind-up ends into the loop", kWindUp, 1, 0, {kLoop}, {}},
      {"charge ends during the wind-up", kWindUp, 0, -1, {}, {}},
      {"wind-up ends as the charge ends", kWindUp, 1, -1, {kLoop, kRelease}, {}},
      {"loop holds", kLoop, 1, 2, {}, {}},
      {"loop: charge ended", kLoop, 0, -1, {kRelease}, {}},
      {"release goes on", kRelease, 2, -1, {}, {}},
      {"release ends", kRelease, 1, -1, {}, {{1, 0, 0}}},
      {"other animation", 0x09000002, 1, -1, {}, {}},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits, 0);
    st32(kChar + 1980, static_cast<uint32_t>(k.charge));
    EXPECT_EQ(call_this(CharacterF_ChargedLaunchStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(first_args(*restart_), k.restarts) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(launch_->count(), 0u) << k.name;
  }
}

TEST_F(LaunchStatesTest, ChargedWindowAndThrow) {
  struct Case {
    const char* name;
    uint32_t bits;
    std::set<std::string> yes;
    Log log;
    States states;
    float countdown;
  };
  // The window asks Stick, Action0, Charge and Scan in that order, and the first yes ends the
  // frame, so the throw requested by 0x4 is not made. Action0 adds no State entry because the
  // handler just returns after it.
  const std::vector<Case> cases = {
      {"window: stick", 0x4, {"Stick", "Action0"}, {"Stick", "State"}, {{1, 0, 0}}, 0.0f},
      {"window: action 0", 0x4, {"Action0", "Charge"}, {"Stick", "Action0"}, {}, 0.0f},
      {"window: charge", 0x4, {"Charge", "Scan"}, {"Stick", "Action0", "Charge", "State"}, {{68, 1, 0}}, 0.0f},
      {"window: scan", 0x4, {"Scan"}, {"Stick", "Action0", "Charge", "Scan", "State"}, {{69, 1, 0}}, 0.0f},
      {"window: nothing, throw", 0x4, {}, {"Stick", "Action0", "Charge", "Scan", "Launch"}, {}, 0.0f},
      {"window: nothing, no throw", 0x0, {}, {"Stick", "Action0", "Charge", "Scan"}, {}, 0.0f},
  };
  for (const Case& k : cases) {
    // This animation is none of the three the charged handler knows, so no animation step
    // interferes, while the window and the throw still work.
    reset(0x09000002, k.bits, 0x800);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_ChargedLaunchStateHandler, kChar, 0u, 0u), 8);
    // Skips the head's three calls: Default, State5 and ModelFlag.
    EXPECT_EQ(tail(3), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ldf32(kChar + 4860), k.countdown) << k.name;
    EXPECT_EQ(ldf32(kChar + 4856), 3.0f);
  }
  // Closed window: the throw alone, the countdown kept.
  reset(0x09000002, 0x4, 0x7FF);
  EXPECT_EQ(call_this(CharacterF_ChargedLaunchStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(tail(3), (Log{"Launch"}));
  EXPECT_EQ(launch_->call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kChar + 4860), 3.0f);
}

// Steering comes before the point test, so it happens even in a frame that ends in state 32.
TEST_F(LaunchStatesTest, FacingSteersAndTestsThePoint) {
  reset(kThrow, 0, 0);
  yes_ = {"Point"};
  EXPECT_EQ(call_this(CharacterF_FacingLaunchStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Default", "State5", "ModelFlag", "Steer", "Point", "State"}));
  EXPECT_EQ(states(), (States{{32, 0, 0}}));
  // Raw bits of 0.1f, 0.06283186f and 0.20943952f; comparing them catches a change in the last
  // digit.
  EXPECT_EQ(steer_->call(0).args[0], 0x3DCCCCCDu);
  EXPECT_EQ(steer_->call(0).args[1], 0x3D80ADFDu);
  EXPECT_EQ(steer_->call(0).args[2], 0x3E567750u);
}

TEST_F(LaunchStatesTest, FacingThrowAndRecovery) {
  struct Case {
    const char* name;
    uint32_t anim, bits, seen;
    float stick;
    std::set<std::string> yes;
    Log log;
    States states;
    float countdown;
  };
  // The two animations ask in different orders: the throw puts the stick before the scan, the
  // recovery the scan before the stick. The stick must exceed 0.5, so exactly 0.5 falls through to
  // the scan. The throw's checks need the window, the recovery's do not. In an open window a
  // hand-over first requests the recovery and then, if nothing else answers, asks for state 1 in
  // the same frame.
  const std::vector<Case> cases = {
      {"throw, window closed", kThrow, 0x5, 0, 0.9f, {}, {"Facing", "Request"}, {}, 3.0f},
      {"throw: stick wins over the scan", kThrow, 0, 0x800, 0.6f, {"Scan"}, {"State"}, {{1, 0, 0}}, 0.0f},
      {"throw: stick at the limit", kThrow, 0, 0x800, 0.5f, {"Scan"}, {"Scan", "State"}, {{69, 1, 0}}, 0.0f},
      {"throw: charge", kThrow, 0, 0x800, 0, {"Charge"}, {"Scan", "Charge", "State"}, {{68, 1, 0}}, 0.0f},
      {"throw: common", kThrow, 1, 0x800, 0, {"Common"}, {"Request", "Scan", "Charge", "Common"}, {}, 0.0f},
      {"throw: hand-over", kThrow, 1, 0x800, 0, {}, {"Request", "Scan", "Charge", "Common", "State"}, {{1, 0, 0}},
       0.0f},
      {"recovery: scan wins over the stick", kRecovery, 0, 0, 0.9f, {"Scan"}, {"Scan", "State"}, {{69, 1, 0}}, 0.0f},
      {"recovery: stick", kRecovery, 0, 0, 0.9f, {"Action0"}, {"Scan", "State"}, {{1, 0, 0}}, 0.0f},
      {"recovery: action 0", kRecovery, 1, 0, 0, {"Action0"}, {"Scan", "Action0"}, {}, 0.0f},
      {"recovery: goes on", kRecovery, 0, 0, 0, {}, {"Scan", "Action0", "Common"}, {}, 0.0f},
      {"recovery: ends", kRecovery, 1, 0, 0, {}, {"Scan", "Action0", "Common", "State"}, {{1, 0, 0}}, 0.0f},
      {"other animation", 0x09000002, 5, 0x800, 0.9f, {"Scan"}, {}, {}, 3.0f},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits, k.seen);
    stf32(kChar + 1708, k.stick);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_FacingLaunchStateHandler, kChar, 0u, 0u), 8);
    // Five calls come first here: the three of the head, then Steer and Point. The last row still
    // makes those, though its remaining log is empty.
    EXPECT_EQ(tail(5), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ldf32(kChar + 4856), k.countdown) << k.name;
  }
}

// Bits 5 carry the throw and the hand-over in one frame, and both are acted on even though the
// window is closed.
TEST_F(LaunchStatesTest, FacingThrowArguments) {
  reset(kThrow, 0x5, 0);
  EXPECT_EQ(call_this(CharacterF_FacingLaunchStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(facing_->call(0).args[0], 1u);
  EXPECT_EQ(facing_->call(0).args[1], 0u);
  EXPECT_EQ(first_args(*request_), Ids{kRecovery});
}

// Any > comparison with NaN is false, so the frame goes on to the later checks. Turning the test
// round into a negated <= would treat NaN as a push and ask for state 1.
TEST_F(LaunchStatesTest, NaNStickIsNotPushed) {
  reset(kRecovery, 0, 0);
  stf32(kChar + 1708, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(call_this(CharacterF_FacingLaunchStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(tail(5), (Log{"Scan", "Action0", "Common"}));
}

}  // namespace launch_states_test
