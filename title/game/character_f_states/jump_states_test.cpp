/*
 * Checks the three airborne handlers by running them in fake guest memory, with every guest
 * function they call replaced by a logging fake. A case sets the animation, event bits and model
 * speed, names the tests that answer yes, then compares the calls, the states set and the words
 * left in memory. The animation cases also need an index table byte, set with case_of, while the
 * address tables are filled once in the fixture. Three further tests check the rounding of float
 * results bit by bit under two FPU control words.
 */
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_core.h"

namespace jump_states_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// Made-up guest addresses, kept apart from each other so that an argument or a register shows
// which object was passed.
constexpr uint32_t kVtable = 0x5D0000;
constexpr uint32_t kWallFn = 0x5D1000;
constexpr uint32_t kAttached = 0x5D2000;
constexpr uint32_t kActiveScene = 0x5D3000;

// Holds the guest memory set-up, the fakes and the values that some fakes write back, which a test
// may change before its call.
class JumpStatesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    st32(kChar, kVtable);
    // The wall test is reached through the character's table of virtual functions, so the fake's
    // address goes into slot 132, four bytes a slot.
    st32(kVtable + 4 * 132, kWallFn);
    // The handlers read these constants from guest memory. The values are small and exact in
    // binary, so expected results can be compared without a tolerance; they need not be those of
    // the program.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::Float_2F0A98, 0.5f);
    stf32(guest_data::Float_2F7754, 2.0f);
    stf32(guest_data::Float_315094, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.25f);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    uint32_t jump = guest_addr::CharacterF_JumpStateHandler;
    // The words must equal the handler's address plus its listed offsets; any other word makes the
    // handler jump to that address instead of running a case.
    put_words(guest_data::CharacterF_JumpStateHandler_JumpTable,
              {jump + 0x1FD, jump + 0x238, jump + 0x2B1, jump + 0x373, jump + 0x412});
    uint32_t second = guest_addr::CharacterF_SecondJumpStateHandler;
    put_words(guest_data::CharacterF_SecondJumpStateHandler_JumpTable,
              {second + 0x195, second + 0x439, second + 0x4D7, second + 0x518});
    state_fake();
    steer_ = &fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    word_ = &fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    test_fake(guest_addr::CharacterF_TestModelFlagBit7AndStep129BD0, "Overhead");
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    test_fake(guest_addr::Character_IsActionHeld, "Held0", 4);
    test_fake(guest_addr::Character_TakeAction0ToState11, "Press0", 4);
    test_fake(guest_addr::Character_TakeAction1Press, "Press1");
    test_fake(guest_addr::CharacterF_FindLedgeGrab, "Ledge");
    test_fake(guest_addr::Character_TestMotionCondition, "Motion", 4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    wall_ = &test_fake(kWallFn, "Wall", 8);
    test_fake(guest_addr::CharacterF_ScanAheadAndTestAction4, "Scan", 4);
    facing_ = &fake(guest_addr::CharacterF_LaunchAtFacingTarget, "Facing").pops(8);
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kAttached);
    restart_ = &fake(guest_addr::LinkedEntry_Restart, "Restart").pops(24);
    test_fake(guest_addr::CharacterF_TestLaunchCharge, "Charge", 4);
    start_ = &fake(guest_addr::LinkedEntry_Start, "Start").pops(24);
    test_fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4);
    // Stands in for the launch by writing the vertical speed into the model at +124, which the
    // jump reads back to work out its window.
    sqrt_ = &fake(guest_addr::SqrtScaledSpeed, "Sqrt").pops(4).does([this](GuestContext&, const FakeCall& k) {
      stf32(k.ecx + 124, sqrt_speed_);
    });
    test_fake(guest_addr::Character_WasActionPressed, "Press1Pending", 4);
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn");
    // Writes the test's motion vector through the guest address it is given, as the handler
    // expects its result there.
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, offset_[i]);
    });
    // The character faces straight along negative Z, so the forward part of a motion is simply its
    // z with the sign changed.
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 0.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -1.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
    // Returned on the x87 stack, and different from the stick's 0.5 x 2 = 1.0, so the push shows
    // which of the two speeds was used.
    motion_ = &fake(guest_addr::Character_MotionSpeedTowards, "MotionSpeed").pops(8).returns_st0(0.5);
  }
  // Gives every case the same quiet start: no events, no test answering yes and the hold window
  // closed. A case then changes only what it is about.
  void reset(uint32_t anim, uint32_t bits = 0) {
    clear_calls();
    yes_.clear();
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 588, 0);
    st32(kChar + 1776, 1);   // the jump-hold window closed
    stf32(kChar + 1752, 0.0f);
    // Stick and forward factor: their product 1.0 is the push of the jump and second jump, and
    // four times the factor, 8, is the cap of the momentum jump.
    stf32(kChar + 1712, 0.5f);
    stf32(kChar + 1732, 2.0f);
    // Fast enough to keep the speed-bound ledge probes shut, whose limits are 2 in the first case
    // set and 1 in the second jump.
    stf32(kModel + 124, 5.0f);
    st8(kModel + 8, 0);
    st8(kModel + 10, 0);
    st32(kChar + 1780, 0);
    // 11 means that no ledge is queued; the second jump acts on 12.
    st32(kChar + 2032, 11);
  }
  // Sets the case byte of an animation in a handler's index table.
  void case_of(uint32_t table, uint32_t first, uint32_t anim, uint8_t entry) { st8(table + (anim - first), entry); }
  // The calls after the first one named marker, which lets a case leave out the shared opening
  // steps. The result is empty both when marker came last and when it was not called.
  Log after(const std::string& marker) const {
    Log log = call_log();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i] == marker) return Log(log.begin() + static_cast<std::ptrdiff_t>(i + 1), log.end());
    }
    return {};
  }
  float offset_[4] = {0, 0, 0, 0};
  // Tests of the window change this before they enter the jump, since the window is derived from
  // it.
  float sqrt_speed_ = 4.0f;   // the vertical speed the launch sets
  FakeGuestFunction *steer_, *word_, *accum_, *request_, *consume_, *wall_, *facing_, *restart_, *start_, *sqrt_,
      *spawn_, *motion_;
};

// --- shared steps -------------------------------------------------------------------------------

TEST_F(JumpStatesTest, AirPrologue) {
  // Each row lets one exit answer yes, and the log has to stop there. For the third exit the
  // handler sets state 66 itself, so a State call follows.
  struct Case { std::set<std::string> yes; Log log; States states; };
  const std::vector<Case> cases = {
      {{"Default"}, {"Steer", "Word1720", "Accum", "Default"}, {}},
      {{"LaunchQ"}, {"Steer", "Word1720", "Accum", "Default", "LaunchQ"}, {}},
      {{"Overhead"}, {"Steer", "Word1720", "Accum", "Default", "LaunchQ", "Overhead", "State"}, {{66, 0, 0}}},
  };
  for (GuestFn fn : {CharacterF_JumpStateHandler, CharacterF_SecondJumpStateHandler}) {
    for (const Case& k : cases) {
      // Lies below the first animation of both tables, so the unsigned index wraps and no
      // animation case runs.
      reset(0x09000002);
      yes_ = k.yes;
      EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
      EXPECT_EQ(call_log(), k.log);
      EXPECT_EQ(states(), k.states);
      // The bits of 0.1f, compared as a word because the argument is passed as one.
      EXPECT_EQ(steer_->call(0).args[0], 0x3DCCCCCDu);
      EXPECT_EQ(word_->call(0).arg_f32(0), 0.1f);
      EXPECT_EQ(word_->call(0).args[1], 0u);
      EXPECT_EQ(accum_->call(0).arg_f32(2), -1.0f);   // 0.5 x 2
      // The flag is set before the exits are tested, so it has to be there even in a frame that
      // ends early.
      EXPECT_TRUE((ld32(kChar + 1356) & 0x4000) != 0);
    }
  }
}

TEST_F(JumpStatesTest, LaunchAndChargeTail) {
  reset(0x09000002);
  yes_ = {"Scan", "Charge"};
  // Starts at 1 so that the handler's clearing of it can be seen.
  st32(kChar + 1980, 1);
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  // Both tails run in one frame, the launch first, and each asks for the attachment again.
  EXPECT_EQ(after("Overhead"), (Log{"Scan", "Facing", "First", "Restart", "Charge", "First", "Start"}));
  EXPECT_EQ(facing_->call(0).args[0], 1u);
  EXPECT_EQ(facing_->call(0).args[1], 0u);
  const FakeCall& r = restart_->call(0);
  EXPECT_EQ(r.ecx, kChar + 4928);
  // The floats are compared by their bits, which lets all six argument words go into one list.
  EXPECT_EQ((Ids{r.args[0], r.args[1], r.args[2], r.args[3], r.args[4], r.args[5]}),
            (Ids{kAttached, 0x040001C6, bits(0.0f), bits(1.0f), bits(0.2f), 0x10}));
  const FakeCall& s = start_->call(0);
  EXPECT_EQ(s.ecx, kChar + 4964);
  EXPECT_EQ((Ids{s.args[0], s.args[1], s.args[2], s.args[3], s.args[4], s.args[5]}),
            (Ids{kAttached, 0x040001C4, bits(0.0f), bits(1.0f), bits(0.1f), 0x10}));
  EXPECT_EQ(ld32(kChar + 1980), 0u);
  EXPECT_EQ(arg0("Charge"), 1u);
}

// --- the jump state ----------------------------------------------------------------------------

TEST_F(JumpStatesTest, JumpEnter) {
  reset(0);
  stf32(kScene + 204, 7.0f);
  stf32(kModel + 128, 1.0f);
  yes_ = {"Press1Pending"};
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Flags1Not8", "Request", "Sqrt", "Press1Pending", "Consume"}));
  EXPECT_EQ(first_args(*request_), Ids{0x09000006});
  EXPECT_EQ(sqrt_->call(0).ecx, kModel);
  EXPECT_EQ(sqrt_->call(0).arg_f32(0), 1.5f);
  EXPECT_EQ(ldf32(kChar + 1748), 7.0f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ldf32(kChar + 1772), 20.0f);
  EXPECT_EQ(ldf32(kChar + 1760), 10.0f);
  // The window uses the speed that the fake launch wrote, 4, and not the 5 set by reset, so this
  // also fixes the order of the two steps.
  EXPECT_EQ(ldf32(kChar + 1752), 0.5f);   // 1 / (0.5 x 4)
  EXPECT_EQ(first_args(*consume_), Ids{1});
  // Refused by the model flags.
  reset(0);
  yes_ = {"Flags1Not8"};
  stf32(kChar + 1748, 3.0f);
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Flags1Not8", "State"}));
  EXPECT_EQ(states(), (States{{105, 0, 0}}));
  // A refused jump must not overwrite the take-off height, hence the marker value 3.
  EXPECT_EQ(ldf32(kChar + 1748), 3.0f);
}

// The product under the window's quotient stays on the x87 stack; only the window is stored.
// Expected bits from a model of the steps with exact fractions, each rounded to 53 or 24 bits as
// the control word says and the window to f32.
TEST_F(JumpStatesTest, JumpWindowKeepsTheProduct) {
  // Inputs for which the two precisions end one step apart in f32, so rounding the product too
  // early or too late shows up in the last bit.
  stf32(guest_data::Float_2F0A98, 0x1.24922cp-1f);
  sqrt_speed_ = 0x1.0f4d3ep+2f;
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.a6bba2p-2f}, {0x007F, 0x1.a6bbap-2f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset(0);
    // The control word is set per case, and the handler's rounding helpers have to follow it:
    // 0x007F clears the precision bits that 0x037F sets, which leaves 24 bits.
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(bits(ldf32(kChar + 1752)), bits(want));
  }
}

TEST_F(JumpStatesTest, JumpEventsAndHoldWindow) {
  reset(0x09000002);
  st32(kChar + 588, 0x16000010);
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(states(), (States{{104, 0, 0}}));
  // State is the last call, so neither the animation cases nor the launch steps ran after the end
  // event.
  EXPECT_EQ(after("Overhead"), (Log{"State"}));

  reset(0x09000002);
  st32(kChar + 588, 0x1600000D);
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(first_args(*request_), Ids{0x09000033});

  // Held inside the window: state 8, the model marked, and the frame goes on.
  reset(0x09000002);
  // reset leaves the window closed, so the test has to clear the bit and start the timer itself.
  st32(kChar + 1776, 0);
  stf32(kChar + 1752, 1.0f);
  yes_ = {"Held0"};
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(states(), (States{{8, 0, 0}}));
  EXPECT_EQ(ld8(kModel + 8), 1);
  // One frame step of 0.25 taken from 1.0.
  EXPECT_EQ(ldf32(kChar + 1752), 0.75f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  // The scan and charge tests still follow the state change, so the held branch does not end the
  // frame.
  EXPECT_EQ(after("State"), (Log{"Scan", "Charge"}));

  // Released: the window closes for good.
  reset(0x09000002);
  st32(kChar + 1776, 0);
  stf32(kChar + 1752, 1.0f);
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  // No test answers yes here, which stands for action 0 being let go.
  EXPECT_EQ(ld32(kChar + 1776), 1u);

  // Run out: no test at all.
  reset(0x09000002);
  st32(kChar + 1776, 0);
  // With the timer at 0 the held test is skipped although it would say yes, and the closed bit
  // stays clear, since only a failed held test sets it.
  stf32(kChar + 1752, 0.0f);
  yes_ = {"Held0"};
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  EXPECT_TRUE(states().empty());
  EXPECT_EQ(ld32(kChar + 1776), 0u);
}

TEST_F(JumpStatesTest, JumpCases) {
  uint32_t idx = guest_data::CharacterF_JumpStateHandler_CaseIndex;
  // 0x07 -> case 1, 0x32 -> case 2, 0x33 -> case 3, 0x34 -> case 4, 0x35 -> case 5.
  case_of(idx, 0x09000006, 0x09000007, 0);
  // The table bytes count from 0 and the cases from 1, so byte 1 selects the second address and
  // with it case 2.
  case_of(idx, 0x09000006, 0x09000032, 1);
  case_of(idx, 0x09000006, 0x09000033, 2);
  case_of(idx, 0x09000006, 0x09000034, 3);
  case_of(idx, 0x09000006, 0x09000035, 4);
  struct Case {
    const char* name;
    uint32_t anim, bits;
    float speed;
    std::set<std::string> yes;
    Log log;
    States states;
  };
  // What remains after the exits when no animation case does anything: both tail tests run and
  // answer no.
  const Log tail = {"Scan", "Charge"};
  // Several rows let two tests answer yes at once, so the log shows which is asked first: the
  // ledge in case 3, the landing in case 4. The last row lies one past the table's span of 0x2F
  // and must act like case 5.
  const std::vector<Case> cases = {
      {"case 1 counts down", 0x09000007, 0, 5, {}, tail, {}},
      {"case 2 press 0", 0x09000032, 1, 5, {"Press0", "Ledge"}, {"Press0"}, {}},
      {"case 2 fast: no ledge probe", 0x09000032, 1, 5, {"Ledge"},
       {"Press0", "Request", "Press1", "Wall", "Scan", "Charge"}, {}},
      {"case 2 slow: ledge", 0x09000032, 0, 1, {"Ledge"}, {"Press0", "Ledge", "State"}, {{12, 0, 0}}},
      {"case 2 press 1", 0x09000032, 0, 1, {"Press1"}, {"Press0", "Ledge", "Press1", "State"}, {{89, 0, 0}}},
      {"case 2 wall", 0x09000032, 0, 5, {"Wall"}, {"Press0", "Press1", "Wall"}, {}},
      {"case 3 ledge before landing", 0x09000033, 0, 5, {"Ledge", "Motion"}, {"Press0", "Ledge", "State"},
       {{12, 0, 0}}},
      {"case 3 landing", 0x09000033, 1, 5, {"Motion"}, {"Press0", "Ledge", "Motion", "State"}, {{10, 0, 0}}},
      {"case 3 falls on", 0x09000033, 1, 5, {}, {"Press0", "Ledge", "Motion", "Request", "Press1", "Wall", "Scan",
                                                 "Charge"}, {}},
      {"case 4 landing before ledge", 0x09000034, 0, 5, {"Motion", "Ledge"}, {"Motion", "State", "Consume"},
       {{10, 0, 0}}},
      {"case 4 ledge", 0x09000034, 0, 5, {"Ledge"}, {"Motion", "Ledge", "State"}, {{12, 0, 0}}},
      {"case 4 wall", 0x09000034, 0, 5, {"Wall"}, {"Motion", "Ledge", "Wall"}, {}},
      {"case 5", 0x09000035, 1, 1, {"Ledge", "Motion"}, tail, {}},
      {"outside the tables", 0x09000036, 1, 1, {"Ledge", "Motion"}, tail, {}},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    stf32(kModel + 124, k.speed);
    // Keeps case 1 counting, so its row expects no request; the two blocks after the loop look at
    // the timer itself.
    stf32(kChar + 1760, 0.5f);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8) << k.name;
    EXPECT_EQ(after("Overhead"), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
  }
  // Case 1's timer: counted down, then the rise is requested.
  reset(0x09000007);
  stf32(kChar + 1760, 0.5f);
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 1760), 0.25f);
  EXPECT_TRUE(request_->calls().empty());
  reset(0x09000007);
  // A timer already at 0 is not lowered again; the request comes in that same frame.
  stf32(kChar + 1760, 0.0f);
  EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(first_args(*request_), Ids{0x09000033});
}

TEST_F(JumpStatesTest, LandingBoundsTheStickAndClearsTheVector) {
  uint32_t idx = guest_data::CharacterF_JumpStateHandler_CaseIndex;
  case_of(idx, 0x09000006, 0x09000034, 3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float in, out; };
  // Above the cap, inside the range, below zero, and a NaN that has to come out as it went in.
  for (const Case& k : std::vector<Case>{{0.9f, 0.75f}, {0.5f, 0.5f}, {-0.5f, 0.0f}, {nan, nan}}) {
    reset(0x09000034);
    yes_ = {"Motion"};
    stf32(kChar + 1712, k.in);
    // Non-zero in all four words, so a word that was missed would show.
    put_floats(kChar + 2148, {1, 2, 3, 4});
    EXPECT_EQ(call_this(CharacterF_JumpStateHandler, kChar, 0u, 0u), 8);
    // Compared by bits because a NaN is not equal to itself.
    EXPECT_EQ(bits(ldf32(kChar + 1712)), bits(k.out));
    EXPECT_EQ(floats_at(kChar + 2148, 4), std::vector<float>(4, 0.0f));
    EXPECT_EQ(first_args(*consume_), Ids{0});
  }
}

// --- the second jump ---------------------------------------------------------------------------

TEST_F(JumpStatesTest, SecondJumpEnter) {
  // The rows cover a rise of 1, which leaves 3, a rise of exactly 4, which leaves 0, and a rise of
  // 5, whose -1 must become 0.
  struct Case { float height; float take_off; float jump; };
  // h = 4 - (height - take-off), 0 when not above 0.
  for (const Case& k : std::vector<Case>{{3.0f, 2.0f, 3.0f}, {6.0f, 2.0f, 0.0f}, {7.0f, 2.0f, 0.0f}}) {
    reset(0);
    stf32(kScene + 204, k.height);
    stf32(kChar + 1748, k.take_off);
    stf32(kModel + 124, 3.0f);
    EXPECT_EQ(call_this(CharacterF_SecondJumpStateHandler, kChar, 1u, 7u), 8);
    EXPECT_EQ(call_log(), (Log{"Request", "Sqrt", "Consume"}));
    EXPECT_EQ(first_args(*request_), Ids{0x09000041});
    EXPECT_EQ(sqrt_->call(0).arg_f32(0), k.jump) << k.height;
    EXPECT_EQ(first_args(*consume_), Ids{4});
    // The second argument of the enter call, 7, has to arrive at +1776.
    EXPECT_EQ(ld32(kChar + 1776), 7u);
    // Tested as a word because -0.0 and 0.0 compare equal as floats.
    EXPECT_EQ(ld32(kChar + 1744), 0x80000000u);
    EXPECT_EQ(ld32(kChar + 2032), 11u);
    EXPECT_EQ(ld8(kModel + 8), 1);
    EXPECT_EQ(floats_at(kChar + 2244, 4), (std::vector<float>{0, 1, 0, 0}));
  }
}

// The risen height stays on the x87 stack; 4 - it is the stored argument. Expected bits from a
// model of the steps with exact fractions, each rounded to 53 or 24 bits as the control word says
// and the argument to f32.
TEST_F(JumpStatesTest, SecondJumpHeightKeepsTheRise) {
  // The same inputs give results one f32 step apart, so the risen height must be rounded to the
  // current precision and not stored as f32 on the way.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.4bc01ap+0f}, {0x007F, 0x1.4bc018p+0f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset(0);
    c.g_fpu_cw = cw;
    stf32(kScene + 204, 0x1.736a64p+1f);
    stf32(kChar + 1748, 0x1.94a71p-3f);
    EXPECT_EQ(call_this(CharacterF_SecondJumpStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(bits(sqrt_->call(0).arg_f32(0)), bits(want));
  }
}

TEST_F(JumpStatesTest, SecondJumpFirstPhase) {
  uint32_t idx = guest_data::CharacterF_SecondJumpStateHandler_CaseIndex;
  // Animation 0x09000041 gets byte 0, the case in which the second jump gathers events before it
  // acts.
  case_of(idx, 0x09000034, 0x09000041, 0);
  case_of(idx, 0x09000034, 0x0900003E, 1);
  case_of(idx, 0x09000034, 0x090000A0, 2);
  case_of(idx, 0x09000034, 0x09000050, 3);
  // seen and queued are the words at +1780 and +2032 before the frame, seen_after and queued_after
  // the same words once it has run.
  struct Case {
    const char* name;
    uint32_t bits, seen, queued;
    float speed;
    std::set<std::string> yes;
    States states;
    uint32_t seen_after;
    uint32_t queued_after;
  };
  // The event 0x10 row with a press also has a ledge queued, so it proves that the press wins
  // there. The fast row sits exactly at speed 1.0, which is not below the limit, so no ledge is
  // sought.
  const std::vector<Case> cases = {
      {"collects the events", 0x810, 0, 11, 5, {}, {}, 0x9, 11},
      {"records a press of action 1", 0, 0, 11, 5, {"Press1"}, {}, 0x4, 11},
      {"event 0x10 with press: 89", 0x10, 0x4, 12, 5, {}, {{89, 0, 0}}, 0xC, 12},
      {"event 0x10 with a ledge: 12", 0x10, 0, 12, 5, {}, {{12, 0, 1}}, 0x8, 12},
      {"new ledge, deferred", 0, 0, 11, 0.5f, {"Ledge"}, {}, 0, 12},
      {"new ledge and hand-over: 12 now", 1, 0, 11, 0.5f, {"Ledge"}, {{12, 0, 1}}, 0, 12},
      {"fast: no ledge probe", 0, 0, 11, 1.0f, {"Ledge"}, {}, 0, 11},
      {"hand-over with press: 89", 1, 0x4, 11, 5, {}, {{89, 0, 0}}, 0x4, 11},
      {"hand-over: falls", 1, 0, 11, 5, {}, {}, 0, 11},
  };
  for (const Case& k : cases) {
    reset(0x09000041, k.bits);
    st32(kChar + 1780, k.seen);
    st32(kChar + 2032, k.queued);
    stf32(kModel + 124, k.speed);
    yes_ = k.yes;
    // Fills the twelve words from +2116 to +2160 with 3, so that clearing them can be told from
    // leaving them alone.
    for (uint32_t i = 0; i < 12; ++i) stf32(kChar + 2116 + 4 * i, 3.0f);
    EXPECT_EQ(call_this(CharacterF_SecondJumpStateHandler, kChar, 0u, 0u), 8) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ld32(kChar + 1780), k.seen_after) << k.name;
    EXPECT_EQ(ld32(kChar + 2032), k.queued_after) << k.name;
    // A ledge found in this frame is the one thing here that clears the accumulators; a ledge
    // queued earlier does not clear them again.
    bool found = k.yes.count("Ledge") != 0 && k.speed < 1.0f;
    // The first and the last of the twelve words stand for the whole block.
    EXPECT_EQ(ldf32(kChar + 2116), found ? 0.0f : 3.0f) << k.name;
    EXPECT_EQ(ldf32(kChar + 2160), found ? 0.0f : 3.0f) << k.name;
    // The only row that checks which animation was requested, since its name says that the fall
    // follows.
    if (std::string(k.name) == "hand-over: falls") {
      EXPECT_EQ(first_args(*request_), Ids{0x0900003E});
    }
  }
}

TEST_F(JumpStatesTest, SecondJumpRefreshesTheHangOffset) {
  uint32_t idx = guest_data::CharacterF_SecondJumpStateHandler_CaseIndex;
  case_of(idx, 0x09000034, 0x09000041, 0);
  reset(0x09000041, 1);
  // A ledge is already queued and the hand-over bit is set, so the frame goes straight to the hang
  // without probing again.
  st32(kChar + 2032, 12);
  put_floats(kChar + 2324, {10, 20, 30, 40});
  put_floats(kActiveScene + 200, {1, 2, 3, 4});
  EXPECT_EQ(call_this(CharacterF_SecondJumpStateHandler, kChar, 0u, 0u), 8);
  // Stored hang point minus the active object's position, word by word: 10 - 1 = 9 up to 40 - 4 =
  // 36.
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{9, 18, 27, 36}));
}

TEST_F(JumpStatesTest, SecondJumpWallTestOnly) {
  uint32_t idx = guest_data::CharacterF_SecondJumpStateHandler_CaseIndex;
  case_of(idx, 0x09000034, 0x09000041, 0);
  reset(0x09000041);
  yes_ = {"Wall"};
  EXPECT_EQ(call_this(CharacterF_SecondJumpStateHandler, kChar, 0u, 0u), 8);
  // This case passes all ones and treats a yes as a stop for the model, so speed 0 and the marked
  // flag byte are checked as well.
  EXPECT_EQ(wall_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(wall_->call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(ldf32(kModel + 124), 0.0f);
  EXPECT_EQ(ld8(kModel + 8), 1);
  // The frame goes on after the wall, unlike in the later cases, where a wall ends it.
  EXPECT_EQ(after("Wall"), (Log{"Scan", "Charge"}));
}

TEST_F(JumpStatesTest, SecondJumpLaterCases) {
  uint32_t idx = guest_data::CharacterF_SecondJumpStateHandler_CaseIndex;
  case_of(idx, 0x09000034, 0x0900003E, 1);
  case_of(idx, 0x09000034, 0x090000A0, 2);
  case_of(idx, 0x09000034, 0x09000050, 3);
  struct Case { const char* name; uint32_t anim, bits; std::set<std::string> yes; Log log; States states; };
  // Cases 2 and 3 differ in the ledge's param, 1 against 0, and in the request on hand-over, which
  // only case 2 makes: the case 3 rows carry the same event bit without a Request in the log.
  const std::vector<Case> cases = {
      {"case 2 landing", 0x0900003E, 0, {"Motion"}, {"Motion", "State"}, {{10, 0, 1}}},
      {"case 2 ledge", 0x0900003E, 1, {"Ledge"}, {"Motion", "Request", "Ledge", "State"}, {{12, 0, 1}}},
      {"case 2 wall", 0x0900003E, 0, {"Wall"}, {"Motion", "Ledge", "Wall"}, {}},
      {"case 3 landing", 0x090000A0, 1, {"Motion"}, {"Motion", "State"}, {{10, 0, 1}}},
      {"case 3 ledge", 0x090000A0, 1, {"Ledge"}, {"Motion", "Ledge", "State"}, {{12, 0, 0}}},
      {"case 3 on", 0x090000A0, 1, {}, {"Motion", "Ledge", "Wall", "Scan", "Charge"}, {}},
      {"case 4", 0x09000050, 1, {"Motion"}, {"Scan", "Charge"}, {}},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_SecondJumpStateHandler, kChar, 0u, 0u), 8) << k.name;
    EXPECT_EQ(after("Overhead"), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
  }
}

// --- the momentum jump -------------------------------------------------------------------------

TEST_F(JumpStatesTest, MomentumEnterTakesTheForwardSpeed) {
  // motion decides whether the motion test says yes, which is what spawns the object; it has no
  // part in the speed.
  struct Case { float off[4]; float scale; float speed; bool motion; };
  // m = 4 x 2 = 8; v = offset x scale; forward along -Z.
  const std::vector<Case> cases = {
      {{3, 9, -4, 0}, 1.0f, 5.0f, true},
      {{6, 0, -8, 0}, 1.0f, 8.0f, false},   // 10 capped at 8
      {{0, 0, 2, 0}, 1.0f, 0.0f, false},    // backwards
      {{0, 0, 0, 0}, 1.0f, 0.0f, false},
  };
  for (const Case& k : cases) {
    reset(0);
    for (int i = 0; i < 4; ++i) offset_[i] = k.off[i];
    stf32(kChar + 1816, k.scale);
    // A value the handler cannot leave by itself, so a 0 in the result has really been stored.
    stf32(kChar + 1756, -1.0f);
    stf32(kScene + 204, 6.0f);
    if (k.motion) yes_.insert("Motion");
    EXPECT_EQ(call_this(CharacterF_MomentumJumpStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(ldf32(kChar + 1756), k.speed);
    EXPECT_EQ(ldf32(kChar + 1748), 6.0f);
    EXPECT_EQ(first_args(*request_), Ids{0x09000033});
    EXPECT_EQ(sqrt_->call(0).arg_f32(0), 1.5f);
    // The object appears exactly when the motion test answers yes, once per entry.
    EXPECT_EQ(spawn_->count(), k.motion ? 1u : 0u);
    if (k.motion) {
      EXPECT_EQ(spawn_->call(0).args[1], 0x04000188u);
    }
  }
}

// v is stored; the sum of its squares and the root stay on the x87 stack and the smaller of
// 4 x +1732 and the root is stored. Expected bits from a model of the steps with exact fractions
// (the root rounded once), each rounded to 53 or 24 bits as the control word says.
TEST_F(JumpStatesTest, MomentumEnterKeepsTheSquaredLength) {
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.0c234ap+1f}, {0x007F, 0x1.0c234cp+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset(0);
    c.g_fpu_cw = cw;
    // z is negative, so the motion counts as forward and the length is worked out; y is not zero
    // but must not take part.
    const float off[4] = {-0x1.32657cp+1f, -0x1.52007ap+1f, -0x1.01e7fep+0f, 0.0f};
    for (int i = 0; i < 4; ++i) offset_[i] = off[i];
    stf32(kChar + 1816, 0x1.9cfb94p-1f);
    EXPECT_EQ(call_this(CharacterF_MomentumJumpStateHandler, kChar, 1u, 0u), 8);
    // The expected speeds, near 2.1, lie far below the cap of 8, so it is the root that gets
    // stored.
    EXPECT_EQ(bits(ldf32(kChar + 1756)), bits(want));
  }
}

TEST_F(JumpStatesTest, MomentumFrameGrowsTheSpeed) {
  // The rows show plain growth, growth cut at the cap, since 2 x 5 = 10 is above 8, and a speed of
  // 0 that stays 0.
  struct Case { float speed, after; };
  // g = 2 x speed, capped at m = 8.
  for (const Case& k : std::vector<Case>{{1.0f, 2.0f}, {5.0f, 8.0f}, {0.0f, 0.0f}}) {
    reset(0x09000002);
    stf32(kChar + 1756, k.speed);
    EXPECT_EQ(call_this(CharacterF_MomentumJumpStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(ldf32(kChar + 1756), k.after);
    // The callee gets the speed after the growth, so the store has to come before the call.
    EXPECT_EQ(motion_->call(0).arg_f32(0), k.after);
    EXPECT_EQ(motion_->call(0).arg_f32(1), 0.02f);
    // The push is the returned 0.5 with its sign changed, not the stick's product of 1.0.
    EXPECT_EQ(accum_->call(0).arg_f32(2), -0.5f);
    // The whole log of a frame outside the three animations: it ends at the last exit test, with
    // no scan or charge test behind it.
    EXPECT_EQ(call_log(), (Log{"Steer", "Word1720", "MotionSpeed", "Accum", "Default", "LaunchQ", "Overhead"}));
  }
}

TEST_F(JumpStatesTest, MomentumAnimations) {
  struct Case {
    const char* name;
    uint32_t anim, bits;
    float speed;
    uint8_t flags10;
    std::set<std::string> yes;
    Log log;
    States states;
  };
  // The row that falls twice has both the hand-over bit and a negative speed, and so expects two
  // requests. At the top the ledge is probed at any speed, in the rise only below 2. Flag 0x20
  // matters in the fall alone, where it comes before the landing.
  const std::vector<Case> cases = {
      {"top: ledge", 0x09000032, 0, 5, 0, {"Ledge", "Motion"}, {"Ledge", "State"}, {{12, 0, 0}}},
      {"top: landing", 0x09000032, 0, 5, 0, {"Motion"}, {"Ledge", "Motion", "State"}, {{10, 0, 0}}},
      {"top: falls twice over", 0x09000032, 1, -1, 0, {}, {"Ledge", "Motion", "Request", "Request", "Wall"}, {}},
      {"rise: slow probes", 0x09000033, 1, 1, 0, {}, {"Request", "Ledge", "Wall"}, {}},
      {"rise: fast does not", 0x09000033, 0, 5, 0, {"Ledge"}, {"Wall"}, {}},
      {"fall: flag 0x20", 0x09000034, 0, 5, 0x20, {"Motion"}, {"State"}, {{73, 0, 0}}},
      {"fall: landing", 0x09000034, 0, 5, 0, {"Motion"}, {"Motion", "State", "Consume"}, {{10, 0, 0}}},
      {"fall: wall", 0x09000034, 0, 5, 0, {"Wall"}, {"Motion", "Ledge", "Wall"}, {}},
      {"other", 0x09000002, 1, 5, 0x20, {"Motion"}, {}, {}},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    stf32(kModel + 124, k.speed);
    // Set after reset, which clears the byte, so the flag holds for this row only.
    st8(kModel + 10, k.flags10);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_MomentumJumpStateHandler, kChar, 0u, 0u), 8) << k.name;
    EXPECT_EQ(after("Overhead"), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
  }
  // The end event works here as in the jump state and sets 104, even with an animation that has no
  // branch of its own.
  reset(0x09000002);
  st32(kChar + 588, 0x16000010);
  EXPECT_EQ(call_this(CharacterF_MomentumJumpStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(states(), (States{{104, 0, 0}}));
}

}  // namespace jump_states_test
