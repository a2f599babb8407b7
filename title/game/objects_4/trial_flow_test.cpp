/*
 * Runs the routines of one kind of guest object on hand-laid guest memory, with fakes standing in
 * for the functions and virtual slots they call. Each test seeds fields by byte offset, makes one
 * call, then compares the ordered log of fake names and the words left in memory. The base fixture
 * places the object, its record, a screen and a character at fixed addresses, and a derived
 * fixture adds a jump table for the state machine. State lives in the guest fields, so a loop over
 * cases clears the call log and rewrites whatever an earlier row may have changed. The state word
 * at +296 links the tests: the ends and exits expect particular values in it and move it on.
 */
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace trial_flow_test {

using Log = std::vector<std::string>;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kRecord = 0x502000;
constexpr uint32_t kScreen = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharVtable = 0x521000;
constexpr uint32_t kOverlay = 0x530000;
constexpr uint32_t kLink = 0x540000;
constexpr uint32_t kSlots = 0x560000;  // virtual slot n of the trial at kSlots + 0x10 n
// All bits set, which the tests use both for an id or spawn type that isn't set and for a signed
// -1.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kRec = guest_data::GameProgressRecord;

class TrialFlowTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Slot n is read from byte 4n of the table, so slot 43 sits at kVtable + 172 and leads to the
    // fake at 0x5602B0. A slot outside this list has no fake, so a routine that calls a further
    // one needs it added here.
    for (uint32_t n : {43u, 54u, 55u, 56u, 57u, 59u}) {
      st32(kVtable + 4 * n, kSlots + 0x10 * n);
      slots_[n] = &fake(kSlots + 0x10 * n, "Slot" + std::to_string(n));
    }
    st32(kObj + 288, kRecord);
    st32(kRecord, 0x4A000005);
    // Matches the word at kRecord, and the refresh byte at +401 is zero, so a state step remembers
    // nothing until a test changes one of them.
    st32(kObj + 416, 0x4A000005);
    st8(kObj + 401, 0);
    st32(guest_data::GameStateInGameScreen, kScreen);
    st32(guest_data::GameStateFlags, 0);
    // 60 ticks make a second, so 1200 ticks are 20 seconds and a limit of 90 is 5400 ticks. The
    // precision tests overwrite this rate.
    st32(guest_data::BaseRate, 60);
    // The amount that turns a signed load of a 32-bit word with its top bit set into the unsigned
    // value: 0x80000000 loads as -2^31, and adding 2^32 gives 2^31.
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVtable);
    st32(kCharVtable + 4 * 126, 0x522000);
    st32(kCharVtable + 4 * 127, 0x522100);
    busy_ = &fake(0x522000, "Busy").pops(4);
    free_ = &fake(0x522100, "Free").pops(4);
    char_flag_ = &fake(guest_addr::Character_SetFlag1356Bit5, "CharFlag").pops(4);
  }
  // The last argument is in bytes, 4 for each stack argument the callee removes: 8 for a call with
  // two arguments, 12 for one with three. A wrong figure would leave the guest stack off balance
  // after the call.
  FakeGuestFunction& screen(uint32_t addr, const std::string& name, uint32_t pops) {
    return fake(addr, name).pops(pops);
  }
  // Keyed by virtual slot number, so a test can change what one slot returns, as the leave test
  // does with slot 43.
  std::map<uint32_t, FakeGuestFunction*> slots_;
  FakeGuestFunction *busy_, *free_, *char_flag_;
};

// ---- Begin and the per-frame update ----

TEST_F(TrialFlowTest, BeginStartsTheTimerAndTheFirstStage) {
  auto& scaled = screen(guest_addr::ScreenObject_SetScaledFloat568, "Scaled", 4);
  auto& select = screen(guest_addr::ScreenGroup_SelectElement, "Select", 4);
  auto& scaled_b = screen(guest_addr::ScreenObject_SetScaledFloat568B, "ScaledB", 4);
  auto& stage = screen(guest_addr::TrialObject_StartStage, "Stage", 8);
  // The flag suppress is the value expected in the screen's byte +586, and resumes tells whether
  // the remembered time is handed back to the screen.
  struct Case {
    uint32_t mode, limit, remembered, applied;
    float time;
    bool suppress, resumes;
  };
  // The first row has a limit of 90 and resumes nothing, though its record matches and its time is
  // valid. The second has no limit and resumes at 1200 ticks. The third remembers no record, so it
  // only sets the screen byte. The fourth holds a time of -1, which counts as no time to resume.
  for (const Case& k : {Case{0, 90, 0x4A000005, 0, 1200.0f, false, false}, Case{0, 0, 0x4A000005, 3, 1200.0f, true, true},
                        Case{8, 0, kNone, 0, 1200.0f, true, false}, Case{0, 0, 0x4A000005, 2, -1.0f, false, false}}) {
    clear_calls();
    // Cleared for each row, since the third row leaves a 1 here that the fourth must not see.
    st8(kScreen + 586, 0);
    st32(kObj + 388, k.limit);
    st32(kObj + 416, k.remembered);
    st32(kObj + 424, k.applied);
    stf32(kObj + 404, k.time);
    st32(kObj + 332, 2);
    st32(guest_data::GameStateFlags, k.mode);
    EXPECT_EQ(call_this(TrialObject_Begin, kObj), 0);
    // The order counts: the limit and the selected element go to the screen first, a resumed time
    // follows, and the stage starts last.
    Log want = {"Scaled", "Select"};
    if (k.resumes) want.push_back("ScaledB");
    want.push_back("Stage");
    EXPECT_EQ(call_log(), want) << k.limit << " " << k.mode;
    EXPECT_EQ(scaled.call(0).ecx, kScreen);
    EXPECT_EQ(scaled.call(0).args[0], k.limit);
    EXPECT_EQ(select.call(0).args[0], 5u);
    EXPECT_EQ(ld8(kScreen + 586), k.suppress ? 1u : 0u);
    // 1200 ticks at 60 per second: 20 seconds.
    if (k.resumes) {
      EXPECT_EQ(scaled_b.call(0).arg_f32(0), 20.0f);
    }
    EXPECT_EQ(stage.call(0).ecx, kObj);
    // The stage index comes from +332, so Begin starts from the stage held there and not from
    // zero.
    EXPECT_EQ(stage.call(0).args[0], 2u);
    EXPECT_EQ(stage.call(0).args[1], 0u);
  }
}

// One frame is entered through SmallObject_StartWithId. It ticks the screen timer unless the byte
// at +308 is set, checks the time cap, updates the countdown at +336, and only when that has
// expired looks at the stages.
TEST_F(TrialFlowTest, FrameStepsTimerCapAndStages) {
  auto& tick = screen(guest_addr::ScreenGroup_TickTimer, "Tick", 4);
  auto& words = screen(guest_addr::SmallObject_SetRecordWords, "Words", 8);
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer");
  auto& stage = screen(guest_addr::TrialObject_StartStage, "Stage", 8);
  auto& cleared = fake(guest_addr::TrialObject_IsStageCleared, "Cleared");
  // The first row's countdown hasn't expired, so the stages are left alone. The second is one tick
  // under the cap and starts a stage because of the waiting byte, without asking whether the stage
  // is cleared. The third is exactly on the cap, yet the countdown and stage steps still run after
  // the stop. The fourth has expired but isn't cleared, so no stage starts.
  struct Case {
    uint8_t held;
    uint32_t limit;
    float screen_timer;
    uint32_t expired;
    uint8_t waiting;
    uint32_t cleared;
    Log want;
  };
  // 60 ticks per second: the cap is 108000 ticks.
  const Case cases[] = {
      {0, 30, 100.0f, 0, 0, 0, {"Tick", "Timer"}},
      {0, 0, 107999.0f, 1, 1, 0, {"Tick", "Timer", "Stage"}},
      {1, 0, 108000.0f, 1, 0, 1, {"Slot59", "Words", "Timer", "Cleared", "Stage"}},
      {1, 0, 5.0f, 1, 0, 0, {"Timer", "Cleared"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    st8(kObj + 308, k.held);
    st32(kObj + 388, k.limit);
    stf32(kScreen + 568, k.screen_timer);
    timer.returns(k.expired);
    st8(kObj + 344, k.waiting);
    cleared.returns(k.cleared);
    st32(kObj + 332, 4);
    st32(kObj + 348, 0x28000001);
    EXPECT_EQ(call_this(SmallObject_StartWithId, kObj), 0);
    EXPECT_EQ(call_log(), k.want) << k.screen_timer;
    if (k.held == 0) {
      // The tick is -1 with a limit and +1 without one. This fits RecordBest, which takes the
      // limit minus the timer when there is a limit and the bare timer otherwise.
      EXPECT_EQ(tick.call(0).args[0], k.limit != 0 ? kNone : 1u);
    }
    EXPECT_EQ(timer.call(0).ecx, kObj + 336);
    // The cap is inclusive: 60 x 1800 = 108000 ticks already stops the trial, while 107999
    // doesn't. On a stop the text id at +348 is replaced, otherwise the seeded one stays.
    if (k.screen_timer >= 108000.0f) {
      EXPECT_EQ(words.call(0).args[0], kNone);
      EXPECT_EQ(words.call(0).args[1], 0u);
      EXPECT_EQ(ld32(kObj + 348), 0x28000747u);
    } else {
      EXPECT_EQ(ld32(kObj + 348), 0x28000001u);
    }
    // A waiting stage is started at its unchanged index 4 with a second argument of 1. A cleared
    // stage first moves +332 on to 5, then starts that index with 0.
    if (k.waiting) {
      EXPECT_EQ(stage.call(0).args[0], 4u);
      EXPECT_EQ(stage.call(0).args[1], 1u);
    } else if (k.cleared) {
      EXPECT_EQ(ld32(kObj + 332), 5u);
      EXPECT_EQ(stage.call(0).args[0], 5u);
      EXPECT_EQ(stage.call(0).args[1], 0u);
    } else {
      EXPECT_EQ(ld32(kObj + 332), 4u);
    }
  }
}

// The base rate 0x80000081 is the unsigned 2^31 + 129, loaded as 2^31 + 256 at 24 bits: the
// remembered 2^31 ticks come to one float under 1 at 53 bits and two at 24. Worked out with exact
// fractions, the quotient rounded to 53 or 24 bits and the store to float.
TEST_F(TrialFlowTest, BeginResumesOverATopBitRate) {
  screen(guest_addr::ScreenObject_SetScaledFloat568, "Scaled", 4);
  screen(guest_addr::ScreenGroup_SelectElement, "Select", 4);
  auto& scaled_b = screen(guest_addr::ScreenObject_SetScaledFloat568B, "ScaledB", 4);
  screen(guest_addr::TrialObject_StartStage, "Stage", 8);
  st32(guest_data::BaseRate, 0x80000081u);
  st32(kObj + 388, 0);
  stf32(kObj + 404, 2147483648.0f);
  // The control words differ only in bits 8 and 9, the x87 precision field, which is zero for 24
  // bits. The shortfall from 1 is 129 / 2^31, about one step of 2^-24, or 256 / 2^31, which is two
  // steps. Expected values are raw float bits because the results lie a single step apart.
  for (const auto& [cw, seconds] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x3F7FFFFFu}, {0x007F, 0x3F7FFFFEu}}) {
    c.g_fpu_cw = cw;
    scaled_b.clear();
    EXPECT_EQ(call_this(TrialObject_Begin, kObj), 0);
    ASSERT_EQ(scaled_b.count(), 1u) << cw;
    EXPECT_EQ(scaled_b.call(0).args[0], seconds) << cw;
  }
}

// The cap's product 0x0B2A1908 x 1800 wraps to 0x80000040, the unsigned 2^31 + 64: at 53 bits it
// lies past a timer of 2^31, at 24 bits it rounds to 2^31 and the trial is stopped.
TEST_F(TrialFlowTest, TimeCapOfATopBitProduct) {
  screen(guest_addr::SmallObject_SetRecordWords, "Words", 8);
  fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  st32(guest_data::BaseRate, 0x0B2A1908u);
  // With this byte set the frame skips ScreenGroup_TickTimer, for which this test installs no
  // fake. The zero returned by the countdown likewise keeps the stage calls out of the log.
  st8(kObj + 308, 1);
  // Exactly 2^31, so the inclusive comparison decides the result: below a cap of 2^31 + 64, but
  // equal to one rounded down to 2^31.
  stf32(kScreen + 568, 2147483648.0f);
  for (const auto& [cw, want] :
       {std::pair<uint16_t, Log>{0x037F, {"Timer"}}, {0x007F, {"Slot59", "Words", "Timer"}}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    EXPECT_EQ(call_this(SmallObject_StartWithId, kObj), 0);
    EXPECT_EQ(call_log(), want) << cw;
  }
}

// ---- The state machine ----

class TrialStateTest : public TrialFlowTest {
 protected:
  void SetUp() override {
    TrialFlowTest::SetUp();
    // The table as the title might hold it: each state's body.
    const uint32_t base = guest_addr::TrialObject_StepState;
    // Indexed by the state word at +296. States 2, 3 and 9 share the target +0x345, and the state
    // 9 row below shows a step there making no call but the closing update. The offsets must match
    // the bodies inside TrialObject_StepState, or a step would land in the wrong one.
    const uint32_t table[11] = {base + 0x86,  base + 0xE7,  base + 0x345, base + 0x345, base + 0x153, base + 0x1B4,
                                base + 0x1F6, base + 0x2B0, base + 0x329, base + 0x345, base + 0x332};
    for (uint32_t i = 0; i < 11; ++i) st32(guest_data::TrialObject_StepState_JumpTable + 4 * i, table[i]);
    text_value_ = &screen(guest_addr::ScreenGroup_ShowTextFlags, "TextValue", 12);
    countdown_ = &fake(guest_addr::TimerPopup_StartMode0, "Countdown");
    final_ = &fake(guest_addr::TimerPopup_StartMode1, "Final");
    op1_ = &screen(guest_addr::ScreenGroup_ApplyOp1, "Op1", 4);
    shown_ = &screen(guest_addr::ScreenGroup_SetHeldBack, "Shown", 8);
    active_ = &fake(guest_addr::ScreenObject_IsModeActive, "Active").returns(0);
    close_ = &fake(guest_addr::TimerPopup_Halt, "Close");
    // By default the question is put, while the choice and the active query answer 0, so a test
    // only has to set what departs from that.
    ask_ = &screen(guest_addr::ScreenGroup_AskQuestion, "Ask", 8).returns(1);
    choose_ = &screen(guest_addr::ScreenObject_UpdateMember396, "Choose", 4).returns(0);
    to_progress_ = &screen(guest_addr::TrialObject_ExitToProgress, "ToProgress", 4);
    to_link_ = &fake(guest_addr::TrialObject_ExitToLink, "ToLink");
    update_ = &fake(guest_addr::SmallObject_Update23120, "Update");
    // The ids at +352, +356 and +348 are distinct so that the argument checks can tell the opening
    // text, the result text and the question apart.
    st32(kObj + 352, 0x28000101);
    st32(kObj + 356, 0x28000102);
    st32(kObj + 348, 0x28000103);
    st32(kObj + 388, 45);
  }
  void step() { EXPECT_EQ(call_this(TrialObject_StepState, kObj), 0); }
  // A confirmed choice is a return of 1 with the choice written as one byte through the pointer in
  // the first argument. The setting lasts until the fake is told otherwise, so later steps get the
  // same answer.
  void choose(uint8_t choice) {
    choose_->returns(1).does([choice](GuestContext&, const FakeCall& k) { st8(k.args[0], choice); });
  }
  FakeGuestFunction *text_value_, *countdown_, *final_, *op1_, *shown_, *active_, *close_, *ask_, *choose_,
      *to_progress_, *to_link_, *update_;
};

TEST_F(TrialStateTest, BodiesMoveTheTrialThroughItsScreens) {
  // The run shared by the bodies that put up a screen: one Op1 call, then two Shown calls with
  // arguments (-1, 1) and (0, 0), as BodyArguments checks.
  const Log show = {"Op1", "Shown", "Shown"};
  // The first log is taken by value and extended, so show itself stays unchanged for the other
  // rows.
  auto cat = [](Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The expected log leaves out the call to the character, which the loop puts in from the last
  // field. A null there means that the state doesn't change and the character isn't told.
  struct Case {
    uint32_t state;
    uint32_t mode, applied, active;
    int choice;  // -1: nothing confirmed
    uint32_t want_state;
    Log want;
    const char* character;  // call made on a state change
  };
  // State 0 opens and leads to 1, which repeats its screen calls each step while active, then goes
  // to the running state 10. State 4 asks and leads to 5, where choice 0 gives 8 and choice 1
  // calls the progress exit. State 6 shows the result and leads to 7, which waits on the active
  // query, or on a choice when the mode is 8 or +424 is 3. State 8 tries the link exit. Choice 1
  // leaves the state alone here because ExitToProgress is a fake.
  const Case cases[] = {
      {0, 0, 0, 0, -1, 1, cat(cat({"TextValue", "Countdown"}, show), {"CharFlag", "Update"}), "Busy"},
      {1, 0, 0, 1, -1, 1, cat(show, {"Active", "Update"}), nullptr},
      {1, 0, 0, 0, -1, 10, cat(show, {"Active", "Shown", "Close", "Slot54", "CharFlag", "Update"}), "Free"},
      {4, 0, 0, 0, -1, 5, cat(cat({"Ask"}, show), {"Final", "CharFlag", "Update"}), "Busy"},
      {5, 0, 0, 0, -1, 5, {"Choose", "Update"}, nullptr},
      {5, 0, 0, 0, 0, 8, {"Choose", "Shown", "Close", "CharFlag", "Update"}, "Free"},
      {5, 0, 0, 0, 1, 5, {"Choose", "Shown", "Close", "ToProgress", "Update"}, nullptr},
      {6, 0, 0, 0, -1, 7, cat(cat({"Slot57", "Final"}, show), {"TextValue", "CharFlag", "Update"}), "Busy"},
      {6, 8, 0, 0, -1, 7, cat(cat({"Slot57", "Final"}, show), {"Ask", "CharFlag", "Update"}), "Busy"},
      {7, 0, 0, 1, -1, 7, {"Active", "Update"}, nullptr},
      {7, 0, 0, 0, -1, 8, {"Active", "Shown", "Close", "CharFlag", "Update"}, "Free"},
      {7, 0, 3, 0, 0, 8, {"Choose", "Shown", "Close", "CharFlag", "Update"}, "Free"},
      {7, 8, 0, 0, 1, 7, {"Choose", "Shown", "Close", "ToProgress", "Update"}, nullptr},
      {7, 8, 0, 0, -1, 7, {"Choose", "Update"}, nullptr},
      {8, 0, 0, 0, -1, 8, {"ToLink", "Update"}, nullptr},
      {9, 0, 0, 0, -1, 9, {"Update"}, nullptr},
      {10, 0, 0, 0, -1, 10, {"Slot55", "Update"}, nullptr},
      {10, 1, 0, 0, -1, 10, {"Update"}, nullptr},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kObj + 296, k.state);
    st32(guest_data::GameStateFlags, k.mode);
    st32(kObj + 424, k.applied);
    active_->returns(k.active);
    // Puts the fake back to nothing confirmed, so that a choice from an earlier row can't answer
    // for this one.
    choose_->returns(0).does([](GuestContext&, const FakeCall&) {});
    if (k.choice >= 0) choose(static_cast<uint8_t>(k.choice));
    step();
    Log want = k.want;
    if (k.character != nullptr) {
      // The character hears of the change before the housekeeping.
      auto at = std::find(want.begin(), want.end(), "CharFlag");
      // Each row that names a character call also lists CharFlag, so the search finds it and the
      // insertion lands just before it.
      want.insert(at, k.character);
    }
    EXPECT_EQ(call_log(), want) << k.state << " mode " << k.mode;
    EXPECT_EQ(ld32(kObj + 296), k.want_state) << k.state;
    EXPECT_EQ(update_->call(0).ecx, kObj);
    if (k.character != nullptr) {
      EXPECT_EQ(char_flag_->call(0).ecx, kChar);
      // The flag argument follows the call: 1 with Busy on entering states 1, 5 and 7, and 0 with
      // Free on entering 8 and 10.
      EXPECT_EQ(char_flag_->call(0).args[0], std::string(k.character) == "Busy" ? 1u : 0u);
    }
  }
  // The final question not put (an answer in AL alone): the trial stays on its final step.
  clear_calls();
  // With the question refused neither the final countdown nor the screen calls run, and state 4
  // asks again on the next step.
  ask_->returns(0);
  st32(kObj + 296, 4);
  st32(guest_data::GameStateFlags, 0);
  step();
  EXPECT_EQ(call_log(), (Log{"Ask", "Update"}));
  EXPECT_EQ(ld32(kObj + 296), 4u);
}

// Checks the arguments that the table of logs can't show, since a log holds only the names of the
// calls.
TEST_F(TrialStateTest, BodyArguments) {
  st32(kObj + 296, 0);
  step();
  EXPECT_EQ(text_value_->call(0).ecx, kScreen);
  EXPECT_EQ(text_value_->call(0).args[0], 0x28000101u);
  EXPECT_EQ(text_value_->call(0).arg_f32(1), 100.0f);
  EXPECT_EQ(text_value_->call(0).args[2], 0x80u);
  EXPECT_EQ(countdown_->call(0).args[0], 45u);
  EXPECT_EQ(op1_->call(0).args[0], kNone);
  EXPECT_EQ(shown_->call(0).args[0], kNone);
  EXPECT_EQ(shown_->call(0).args[1], 1u);
  EXPECT_EQ(shown_->call(1).args[0], 0u);
  EXPECT_EQ(shown_->call(1).args[1], 0u);
  EXPECT_EQ(busy_->call(0).args[0], 0u);

  clear_calls();
  st32(kObj + 296, 4);
  step();
  EXPECT_EQ(ask_->call(0).args[0], 0x28000103u);
  EXPECT_EQ(ask_->call(0).args[1], 0x40u);
  EXPECT_EQ(final_->call(0).args[0], 45u);

  // The result text: the tally text with flags 0, or in the alternative mode the best-value text.
  struct Case {
    uint32_t mode;
    uint8_t new_best;
    uint32_t text;
  };
  for (const Case& k : {Case{0, 1, 0x28000102}, Case{8, 1, 0x280004ED}, Case{8, 0, 0x280004EE}}) {
    clear_calls();
    st32(kObj + 296, 6);
    st32(guest_data::GameStateFlags, k.mode);
    // The byte that RecordBest sets when it stores a better value. In mode 8 it picks 0x280004ED
    // over 0x280004EE, and in mode 0 the text comes from +356 whatever it holds.
    st8(kObj + 309, k.new_best);
    step();
    const FakeCall& t = k.mode == 0 ? text_value_->call(0) : ask_->call(0);
    EXPECT_EQ(t.args[0], k.text);
    if (k.mode == 0) {
      EXPECT_EQ(t.arg_f32(1), 100.0f);
      EXPECT_EQ(t.args[2], 0u);
    } else {
      EXPECT_EQ(t.args[1], 0x40u);
    }
  }
  // The two choices leave through ExitToProgress with 0 (final screen) and 1 (result screen).
  clear_calls();
  st32(guest_data::GameStateFlags, 0);
  st32(kObj + 296, 5);
  choose(1);
  step();
  EXPECT_EQ(to_progress_->call(0).ecx, kObj);
  EXPECT_EQ(to_progress_->call(0).args[0], 0u);
  clear_calls();
  st32(kObj + 296, 7);
  // A value of 3 makes state 7 ask for a choice even in mode 0. The answer of 1 installed for
  // state 5 is still in force, so this step leaves as well.
  st32(kObj + 424, 3);
  step();
  EXPECT_EQ(to_progress_->call(0).args[0], 1u);
}

TEST_F(TrialStateTest, PrologueRemembersOnANewRecord) {
  // State 9 has no work of its own, so what changes in these fields comes from the prologue.
  st32(kObj + 296, 9);
  st32(kObj + 420, 77);
  st32(kObj + 408, 5);
  stf32(kScreen + 568, 321.5f);
  // Mode 4 in the record lets the halfword at +84 be remembered. 0xFFFE is -2, so a zero-extended
  // load would show up as 0x0000FFFE.
  st32(kRec + 280, 4);
  st16(kRec + 84, 0xFFFE);
  // Same record and no refresh asked: nothing remembered.
  step();
  EXPECT_EQ(ld32(kObj + 408), 5u);
  // A refresh asked.
  st8(kObj + 401, 1);
  step();
  EXPECT_EQ(ldf32(kObj + 404), 321.5f);
  EXPECT_EQ(ld32(kObj + 408), 77u);
  EXPECT_EQ(ld32(kObj + 412), 0xFFFFFFFEu);  // sign-extended
  EXPECT_EQ(ld8(kObj + 401), 0u);
  // A new record word; the progress value is kept unless the record's mode is 4.
  st32(kRecord, 0x4A000006);
  st32(kRec + 280, 3);
  st32(kObj + 412, 9);
  st32(kObj + 420, 78);
  step();
  EXPECT_EQ(ld32(kObj + 416), 0x4A000006u);
  EXPECT_EQ(ld32(kObj + 408), 78u);
  EXPECT_EQ(ld32(kObj + 412), 9u);
  // Without a screen object only the prologue and the housekeeping run.
  clear_calls();
  st32(guest_data::GameStateInGameScreen, 0);
  st32(kRecord, 0x4A000007);
  // State 0 would log TextValue and move to 1, so the bare Update and the unchanged state prove
  // that its body was skipped.
  st32(kObj + 296, 0);
  step();
  EXPECT_EQ(call_log(), (Log{"Update"}));
  EXPECT_EQ(ld32(kObj + 296), 0u);
  // Without a screen there is no timer to copy, and -1 is stored in its place. Begin doesn't
  // resume from that value.
  EXPECT_EQ(ldf32(kObj + 404), -1.0f);
}

TEST_F(TrialStateTest, NoCharacterNoNotice) {
  st32(guest_data::ActiveCharacter, 0);
  // The move from 0 to 1 must not depend on there being a character to tell.
  st32(kObj + 296, 0);
  step();
  EXPECT_TRUE(busy_->calls().empty());
  EXPECT_TRUE(char_flag_->calls().empty());
  EXPECT_EQ(ld32(kObj + 296), 1u);
}

// ---- Ends and exits ----

TEST_F(TrialFlowTest, EndsActOnlyWhileRunning) {
  auto& tally = screen(guest_addr::ScreenGroup_ShowCurrencyGain, "Tally", 4);
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  put_words(guest_data::DefaultOrientation, {1, 2, 3, 4});
  // The ends act only in state 10. In state 9 they must return with no call made and the state
  // untouched, so a second end after the trial has closed does nothing.
  for (GuestFn fn : {TrialObject_EndWithTally, TrialObject_EndPlain, TrialObject_EndPlainAlt}) {
    clear_calls();
    st32(kObj + 296, 9);
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(kObj + 296), 9u);
  }
  // Tally: the counter is what the record's total grew by since entry; the total goes back.
  clear_calls();
  st32(kObj + 296, 10);
  st32(kObj + 220, 0x010000A0);
  st32(kObj + 320, 0);
  // The counter at +320 ends up with the record's 130, and the record's words at +8 and +12 get
  // the 100 held here. This field then grows by the counter to 230. The record has to be written
  // before that sum, or it would receive 230.
  st32(kObj + 316, 100);
  st32(kRec + 8, 130);
  st32(kObj + 372, 0x0400012E);
  EXPECT_EQ(call_this(TrialObject_EndWithTally, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Slot56", "Tally", "Spawn"}));
  EXPECT_EQ(ld32(kObj + 296), 6u);
  EXPECT_EQ(ld8(kObj + 310), 1u);
  EXPECT_EQ(ld32(kObj + 320), 130u);
  EXPECT_EQ(ld32(kRec + 8), 100u);
  EXPECT_EQ(ld32(kRec + 12), 100u);
  EXPECT_EQ(tally.call(0).ecx, kScreen);
  EXPECT_EQ(tally.call(0).args[0], 130u);
  EXPECT_EQ(ld32(kObj + 316), 230u);
  // The spawn gets eight words: the id from +220, the type from +372, the four orientation words,
  // then 1 and 2.
  EXPECT_EQ(std::vector<uint32_t>(spawn.call(0).args, spawn.call(0).args + 8),
            (std::vector<uint32_t>{0x010000A0, 0x0400012E, 1, 2, 3, 4, 1, 2}));
  // A negative counter: no tally, no record change.
  clear_calls();
  st32(kObj + 296, 10);
  // A counter of -1 stays as it is instead of taking the record's value, and the unset type at
  // +372 drops the spawn too.
  st32(kObj + 320, kNone);
  st32(kObj + 372, kNone);
  EXPECT_EQ(call_this(TrialObject_EndWithTally, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Slot56"}));
  EXPECT_EQ(ld32(kObj + 320), kNone);

  struct Case {
    GuestFn fn;
    uint32_t alt_text, alt_spawn, text, spawned;
  };
  // EndPlain uses the text at +360 and the type at +376 even though the alternatives are set.
  // EndPlainAlt prefers +364 and +380, and falls back to the plain pair when they hold -1.
  for (const Case& k : {Case{TrialObject_EndPlain, 0x28000009, 0x04000009, 0x28000003, 0x0400012D},
                        Case{TrialObject_EndPlainAlt, 0x28000009, 0x04000009, 0x28000009, 0x04000009},
                        Case{TrialObject_EndPlainAlt, kNone, kNone, 0x28000003, 0x0400012D}}) {
    clear_calls();
    st32(kObj + 296, 10);
    st32(kObj + 320, 5);
    st32(kRec + 8, 42);
    st32(kObj + 360, 0x28000003);
    st32(kObj + 364, k.alt_text);
    st32(kObj + 376, 0x0400012D);
    st32(kObj + 380, k.alt_spawn);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(call_log(), (Log{"Slot56", "Spawn"}));
    // The chosen text goes to +348, where state 4 reads the question it asks. That is why these
    // ends move to 4, while the tally end goes straight to 6.
    EXPECT_EQ(ld32(kObj + 348), k.text);
    EXPECT_EQ(ld32(kObj + 296), 4u);
    EXPECT_EQ(ld32(kObj + 320), 42u);
    EXPECT_EQ(spawn.call(0).args[1], k.spawned);
  }
  // Neither spawn type set: no spawn.
  clear_calls();
  st32(kObj + 296, 10);
  // The alternative type at +380 still holds -1 from the last row, so unsetting the plain one
  // leaves nothing to spawn.
  st32(kObj + 376, kNone);
  EXPECT_EQ(call_this(TrialObject_EndPlainAlt, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Slot56"}));
}

// State 8 calls this exit on each step, so an attempt that can't go through must leave the state
// at 8 for the next one. The first call, with the game state not settled, changes nothing at all.
TEST_F(TrialFlowTest, ExitToLinkWaitsForTheGameState) {
  auto& settled = fake(guest_addr::GameState_IsChildInState3, "Settled").returns(0);
  auto& begin = screen(guest_addr::GameState_BeginTransition, "Begin", 8).returns(0);
  auto& field80 = screen(guest_addr::SetField80AndFlag100, "Field80", 4);
  auto& words = screen(guest_addr::SmallObject_SetRecordWords, "Words", 8);
  // Seeds nonzero values in the fields an exit clears, since an earlier call in this test may
  // already have zeroed them.
  auto prime = [&] {
    clear_calls();
    st32(kObj + 296, 8);
    st8(kObj + 400, 1);
    st32(kObj + 420, 7);
    st32(kObj + 320, 7);
  };
  prime();
  st32(kObj + 304, kLink);
  EXPECT_EQ(call_this(TrialObject_ExitToLink, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Settled"}));
  EXPECT_EQ(ld8(kObj + 400), 1u);
  EXPECT_EQ(settled.call(0).ecx, guest_data::GameState);
  // The transition refused: only the byte +400 changed.
  settled.returns(1);
  st32(guest_data::OverlayObjectPtr, kOverlay);
  prime();
  EXPECT_EQ(call_this(TrialObject_ExitToLink, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Settled", "Begin"}));
  EXPECT_EQ(begin.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(begin.call(0).args[0], kLink);
  // The transition gets the address of the overlay's fade block at +624, not the overlay itself.
  EXPECT_EQ(begin.call(0).args[1], kOverlay + 624);
  EXPECT_EQ(ld32(kObj + 296), 8u);
  // The byte is cleared before the transition is tried, so a refusal still leaves it at 0 while
  // the state and counters keep their values.
  EXPECT_EQ(ld8(kObj + 400), 0u);
  // Accepted.
  begin.returns(1);
  prime();
  EXPECT_EQ(call_this(TrialObject_ExitToLink, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Settled", "Begin", "Slot56", "Words"}));
  EXPECT_EQ(words.call(0).args[0], kNone);
  EXPECT_EQ(words.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 296), 9u);
  EXPECT_EQ(ld32(kObj + 420), 0u);
  EXPECT_EQ(ld32(kObj + 320), 0u);
  // No link: the overlay's fade restarts and the game state is told where it is.
  st32(kObj + 304, 0);
  // A fade partly run and going down: the level 0.7 must return to 0, the rate -0.05 must turn to
  // +0.05, and the third word must be zeroed.
  put_floats(kOverlay + 624, {0.7f, -0.05f, 3.0f});
  prime();
  EXPECT_EQ(call_this(TrialObject_ExitToLink, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Settled", "Slot56", "Field80", "Words"}));
  EXPECT_EQ(ldf32(kOverlay + 624), 0.0f);
  EXPECT_EQ(ldf32(kOverlay + 628), 0.05f);
  EXPECT_EQ(ld32(kOverlay + 632), 0u);
  EXPECT_EQ(field80.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(field80.call(0).args[0], kOverlay + 624);
  st32(guest_data::OverlayObjectPtr, 0);
  prime();
  EXPECT_EQ(call_this(TrialObject_ExitToLink, kObj), 0);
  // A null overlay is passed on as 0 and not as 0 + 624, and the exit still reaches state 9.
  EXPECT_EQ(field80.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 296), 9u);
}

TEST_F(TrialFlowTest, ExitToProgressKeepsOrDiscards) {
  auto& words = screen(guest_addr::SmallObject_SetRecordWords, "Words", 8);
  auto& clear = screen(guest_addr::ClearProgressFlag, "ClearFlag", 4);
  auto& transition = fake(guest_addr::GameState_TransitionTo43ace8, "Transition");
  struct Case {
    uint32_t discard, remembered, mode, flag;
    uint8_t no_serialise;
    uint32_t counter;
    Log want;
  };
  // Keeping sets the byte at +400 and copies the record's 55 into the counter, but only when a
  // record is remembered. Without one, or on a discard, both end at 0. The flag is cleared only on
  // a discard, outside mode 8 and with a flag id set. An argument of 0x100 has a low byte of 0 and
  // so counts as keep.
  for (const Case& k : {Case{0, 0x4A000005, 0, 0x44000010, 1, 55, {"Transition"}},
                        Case{0, kNone, 0, 0x44000010, 0, 0, {"Transition"}},
                        Case{1, 0x4A000005, 0, 0x44000010, 0, 0, {"Words", "ClearFlag", "Transition"}},
                        Case{0x100, 0x4A000005, 0, 0x44000010, 1, 55, {"Transition"}},  // a byte argument
                        Case{1, 0x4A000005, 8, 0x44000010, 0, 0, {"Words", "Transition"}},
                        Case{1, 0x4A000005, 0, kNone, 0, 0, {"Words", "Transition"}}}) {
    clear_calls();
    st32(kObj + 296, 5);
    st8(kObj + 400, 7);
    st32(kObj + 320, 9);
    st32(kObj + 420, 9);
    st32(kObj + 148, 0x10);
    st32(kObj + 416, k.remembered);
    st32(kObj + 384, k.flag);
    st32(kRec + 8, 55);
    st32(guest_data::GameStateFlags, k.mode);
    // The 4 is the one stack argument that the method removes, where the methods without arguments
    // give 0.
    EXPECT_EQ(call_this(TrialObject_ExitToProgress, kObj, k.discard), 4);
    EXPECT_EQ(call_log(), k.want) << k.discard << " " << k.mode;
    EXPECT_EQ(ld8(kObj + 400), k.no_serialise);
    EXPECT_EQ(ld32(kObj + 320), k.counter);
    EXPECT_EQ(ld32(kObj + 420), 0u);
    EXPECT_EQ(ld32(kObj + 296), 9u);
    // Bit 1 is added to the 0x10 already there, so the other bits must survive.
    EXPECT_EQ(ld32(kObj + 148), 0x12u);
    EXPECT_EQ(transition.call(0).ecx, guest_data::GameState);
    if (!clear.calls().empty()) {
      EXPECT_EQ(clear.call(0).ecx, guest_data::ProgressFlags);
      EXPECT_EQ(clear.call(0).args[0], 0x44000010u);
    }
    if (!words.calls().empty()) {
      EXPECT_EQ(words.call(0).args[0], kNone);
    }
  }
}

TEST_F(TrialFlowTest, LeaveRestoresTheProgressRecord) {
  auto& reset = fake(guest_addr::ResetGameStateMember132, "Reset");
  auto& mem_free = fake(guest_addr::MemFree, "Free");
  fake(guest_addr::TimerPopup_Destroy, "Release");
  auto& clamp = screen(guest_addr::GameProgress_SetClampedInt4, "Clamp", 4);
  auto& active = fake(guest_addr::ScreenObject_IsModeActive, "Active").returns(1);
  auto& member = screen(guest_addr::ScreenObject_StepMember396, "Member", 4);
  auto& serialise = fake(guest_addr::SmallObject_ClearSaveBits, "Serialise");
  struct Case {
    uint32_t state, stages, screen_obj, active, serialises;
    uint8_t no_serialise;
    Log want;
  };
  // The first row takes every optional step: still running, a stage table to free, an active
  // screen and a save allowed by slot 43. The second has none of these, though the screen exists,
  // so its mode and slot 43 are still asked. The third has no screen, and its byte at +400 stops
  // the exit before slot 43 is asked, even though that would answer 1.
  for (const Case& k : {Case{10, 0x570000, kScreen, 1, 1, 0,
                             {"Reset", "Slot56", "Free", "Release", "Clamp", "Active", "Member", "Slot43", "Serialise"}},
                        Case{9, 0, kScreen, 0, 0, 0, {"Reset", "Release", "Clamp", "Active", "Slot43"}},
                        Case{9, 0, 0, 1, 1, 1, {"Reset", "Release", "Clamp"}}}) {
    clear_calls();
    st32(kObj + 296, k.state);
    st32(kObj + 324, k.stages);
    st32(guest_data::GameStateInGameScreen, k.screen_obj);
    active.returns(k.active);
    slots_[43]->returns(k.serialises);
    st8(kObj + 400, k.no_serialise);
    st32(kObj + 300, 3);
    st32(kObj + 312, 120);
    st32(kObj + 316, 999);
    // Starts at 4 so that the mode saved at +300, which is 3, is seen to come back.
    st32(kRec + 280, 4);
    EXPECT_EQ(call_this(TrialObject_Leave, kObj), 0);
    EXPECT_EQ(call_log(), k.want) << k.state;
    EXPECT_EQ(reset.call(0).ecx, kObj);
    if (k.stages != 0) {
      EXPECT_EQ(mem_free.call(0).args[0], k.stages);
    }
    // The pointer is zeroed once the table is freed, so a later leave has nothing left to free
    // twice.
    EXPECT_EQ(ld32(kObj + 324), 0u);
    EXPECT_EQ(ld32(kRec + 280), 3u);
    EXPECT_EQ(clamp.call(0).ecx, kRec);
    EXPECT_EQ(clamp.call(0).args[0], 120u);
    EXPECT_EQ(ld32(kRec + 8), 999u);
    EXPECT_EQ(ld32(kRec + 12), 999u);
    if (!member.calls().empty()) {
      EXPECT_EQ(member.call(0).args[0], 0u);
    }
    if (!serialise.calls().empty()) {
      EXPECT_EQ(serialise.call(0).ecx, kObj);
    }
  }
}

// ---- Best values ----

TEST_F(TrialFlowTest, RecordBestKeepsTheBetterTime) {
  // The table entry: the tests read two best values from it, at +4 and +8, and a zero there means
  // none yet.
  constexpr uint32_t kBest = 0x580000;
  auto& set_flag = screen(guest_addr::SetProgressFlag, "SetFlag", 4);
  auto& find = screen(guest_addr::KeyedWordTable_Find, "Find", 4).returns(kBest);
  fake(guest_addr::FrontEndSave_CaptureProgress, "Capture");
  struct Case {
    uint32_t limit, mode, applied;
    float timer, best_a, best_b;
    float want_a, want_b;
    uint8_t new_best;
    bool capture;
  };
  // 60 ticks per second: a limit of 90 s is 5400 ticks and the value is 5400 minus the timer.
  const Case cases[] = {
      {0, 0, 0, 700.0f, 800.0f, 5.0f, 700.0f, 5.0f, 1, false},
      {0, 0, 0, 900.0f, 800.0f, 5.0f, 800.0f, 5.0f, 0, false},
      {0, 0, 0, 800.0f, 800.0f, 5.0f, 800.0f, 5.0f, 0, false},     // equal: kept
      {0, 0, 0, 9000.0f, 0.0f, 5.0f, 9000.0f, 5.0f, 1, false},     // no value yet: any value
      {90, 0, 1, 5000.0f, 800.0f, 5.0f, 400.0f, 5.0f, 1, false},
      {90, 0, 2, 5000.0f, 800.0f, 500.0f, 800.0f, 400.0f, 1, false},
      {90, 0, 3, 5000.0f, 800.0f, 300.0f, 800.0f, 300.0f, 0, false},
      {0, 0x20, 0, 10.0f, 800.0f, 0.0f, 800.0f, 10.0f, 1, false},
      {0, 0x08, 0, 10.0f, 800.0f, 0.0f, 10.0f, 0.0f, 1, true},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kObj + 384, kNone);
    st32(kObj + 220, 0x010000B0);
    st32(kObj + 388, k.limit);
    st32(kObj + 424, k.applied);
    // Cleared for each row, so a 1 left by a better value can't pass for the result of a row that
    // keeps the old one.
    st8(kObj + 309, 0);
    st32(guest_data::GameStateFlags, k.mode);
    stf32(kScreen + 568, k.timer);
    put_floats(kBest + 4, {k.best_a, k.best_b});
    EXPECT_EQ(call_this(TrialObject_RecordBest, kObj), 0);
    EXPECT_EQ(find.call(0).ecx, guest_data::BestValueTable);
    EXPECT_EQ(find.call(0).args[0], 0x010000B0u);
    EXPECT_EQ(ldf32(kBest + 4), k.want_a) << k.timer << " " << k.limit;
    EXPECT_EQ(ldf32(kBest + 8), k.want_b) << k.timer << " " << k.limit;
    EXPECT_EQ(ld8(kObj + 309), k.new_best) << k.timer;
    EXPECT_EQ(call_log(), k.capture ? (Log{"Find", "Capture"}) : (Log{"Find"}));
  }
  // The flag is set first; without a record nothing more happens.
  clear_calls();
  st32(kObj + 384, 0x44000033);
  find.returns(0);
  put_floats(kBest + 4, {800.0f});
  // One tick would beat the stored 800, so the unchanged entry shows that a failed lookup stops
  // the method before it writes.
  stf32(kScreen + 568, 1.0f);
  st32(guest_data::GameStateFlags, 0);
  st32(kObj + 388, 0);
  EXPECT_EQ(call_this(TrialObject_RecordBest, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"SetFlag", "Find"}));
  EXPECT_EQ(set_flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(set_flag.call(0).args[0], 0x44000033u);
  EXPECT_EQ(ldf32(kBest + 4), 800.0f);
}

// The title's conversion reads a negative product as unsigned.
TEST_F(TrialFlowTest, RecordBestConvertsTheLimitUnsigned) {
  constexpr uint32_t kBest = 0x580000;
  fake(guest_addr::KeyedWordTable_Find, "Find").pops(4).returns(kBest);
  st32(kObj + 384, kNone);
  st32(guest_data::BaseRate, 1);
  // Times a rate of 1 this is -2^31 as a signed word. Read as unsigned and less a timer of 0, it
  // gives 2147483648.
  st32(kObj + 388, 0x80000000u);
  stf32(kScreen + 568, 0.0f);
  put_floats(kBest + 4, {0.0f});
  EXPECT_EQ(call_this(TrialObject_RecordBest, kObj), 0);
  EXPECT_EQ(ldf32(kBest + 4), 2147483648.0f);
}

// The limit's product 0x80000041 is the unsigned 2^31 + 65, loaded as 2^31 at 24 bits: less the
// timer 2^31 - 128 it keeps 193 at 53 bits and 128 at 24.
TEST_F(TrialFlowTest, RecordBestOfATopBitLimitAtEachPrecision) {
  constexpr uint32_t kBest = 0x580000;
  fake(guest_addr::KeyedWordTable_Find, "Find").pops(4).returns(kBest);
  st32(kObj + 384, kNone);
  st32(guest_data::BaseRate, 1);
  st32(kObj + 388, 0x80000041u);
  // This is 2^31 - 128, the largest float below 2^31. The exact difference is 65 + 128 = 193, and
  // with the limit rounded down to 2^31 only the 128 is left.
  stf32(kScreen + 568, 2147483520.0f);
  for (const auto& [cw, best] : {std::pair<uint16_t, float>{0x037F, 193.0f}, {0x007F, 128.0f}}) {
    c.g_fpu_cw = cw;
    // Zero means no value yet, so each pass stores what it computes and isn't measured against the
    // other precision's result.
    put_floats(kBest + 4, {0.0f});
    EXPECT_EQ(call_this(TrialObject_RecordBest, kObj), 0);
    EXPECT_EQ(ldf32(kBest + 4), best) << cw;
  }
}

}  // namespace trial_flow_test
