/*
 * Runs the trigger's guest functions against objects laid out by hand in guest memory, with the
 * engine calls they make replaced by fakes. The fixture links the trigger, its scene object, the
 * screen and the character's scene object, and answers flag queries from a set that each test
 * fills. Most tests construct the trigger, overwrite fields by byte offset, place the character
 * and call one function, then check EAX, the stored fields and the recorded calls. Tests that skip
 * SetUp must store the radii already squared and fill in the late-start value themselves.
 */
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_small_classes.h"

namespace proximity_trigger_test {

// The blocks lie 0x10000 apart, so the 612-byte trigger and the offsets used in the others cannot
// overlap.
constexpr uint32_t kTrigger = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kScreen = 0x530000;
constexpr uint32_t kCharScene = 0x540000;

// Shared ground for the tests: a trigger with a scene object, a screen and a character in place. A
// test that needs one of them absent clears the pointer itself, as the countdown test does with
// the scene object at +4.
class ProximityTriggerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kTrigger + 4, kScene);
    st32(guest_data::GameStateInGameScreen, kScreen);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // The query itself always succeeds with EAX = 1; whether the flag is set goes through the
    // pointer in the second argument, as trigger_flag_set expects. The fake pops 8 bytes for its
    // two stack arguments.
    flags_ = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      st32(k.args[1], set_.count(k.args[0]) ? 1u : 0u);
      g.g_eax = 1;
    });
  }
  // The base constructor is faked with no effect, so the scene pointer stored at +4 by the fixture
  // survives. Calling this again puts the trigger's defaults back, which lets the loops below
  // reuse one block.
  void construct() {
    fake(guest_addr::RegisteredObject_Construct, "Base");
    call_this(ProximityTrigger_Construct, kTrigger);
  }
  // Kept so that tests can check which flag ids were asked for, and that none was.
  FakeGuestFunction* flags_ = nullptr;
  // Ids the fake reports as set; it starts empty, so a flag is unset until a test inserts it.
  std::set<uint32_t> set_;
};

// Follows one trigger through its defaults, a set-up without a record, a set-up from a record, and
// two refusals. The order matters, since each stage builds on the fields left by the one before.
TEST_F(ProximityTriggerTest, ConstructAndSetUp) {
  stf32(guest_data::GameClock, 3.0f);
  construct();
  EXPECT_EQ(ld32(kTrigger), guest_data::ProximityTrigger_vtable);
  EXPECT_EQ(ld32(kTrigger + 560), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kTrigger + 576, 4), (std::vector<float>{25, 30, 5, 1}));
  EXPECT_EQ(ldf32(kTrigger + 600), 3.0f);
  // No message: inactive.
  EXPECT_EQ(call_this(ProximityTrigger_SetUp, kTrigger), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kTrigger + 16, kRecord);
  // Words from +36 on: options 0x41, three words that the set-up does not read, the message at
  // +52, the fire flag at +56 and, at +60, the id that means no done flag.
  put_words(kRecord + 36, {0x41, 0, 0, 0, 0x28000001, 0x44000010, 0x44000000});
  // The length at +72 is 0, so the constructor's 5 stays; with the margin of 0.5 the late start
  // becomes 4.5. The radii 2 and 3 are stored as 4 and 9.
  put_floats(kRecord + 64, {2.0f, 3.0f, 0, 0.5f});
  st32(kRecord + 80, 0x44000000);
  call_this(ProximityTrigger_SetUp, kTrigger);
  EXPECT_EQ(c.g_eax, 2u);
  // With no usable done flag, the set-up has to ask for the fire flag instead.
  EXPECT_EQ(flags_->call(0).args[0], 0x44000010u);
  EXPECT_EQ(ld32(kTrigger + 556), 0x41u);
  EXPECT_EQ(ldf32(kTrigger + 576), 4.0f);
  EXPECT_EQ(ldf32(kTrigger + 580), 9.0f);
  EXPECT_EQ(ldf32(kTrigger + 592), 4.5f);
  // The record's 0x44000000 has been turned into 0, the form Update takes as no need flag.
  EXPECT_EQ(ld32(kTrigger + 572), 0u);
  // Already fired flag set: inactive.
  set_.insert(0x44000010);
  call_this(ProximityTrigger_SetUp, kTrigger);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The fire flag is still in the set here, so this call would be refused on that ground as well.
  st32(kTrigger + 604, 1);
  call_this(ProximityTrigger_SetUp, kTrigger);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The creator and its second entry, whose whole body is a jump to the creator: MemAlloc(612, 0),
// the constructor on the block, EAX = the object; a failed allocation constructs nothing and
// answers 0.
TEST_F(ProximityTriggerTest, CreateAndItsEntryAllocateAndConstruct) {
  constexpr uint32_t kBlock = 0x550000;
  for (GuestFn create : {ProximityTrigger_Create, ProximityTrigger_CreateEntry}) {
    for (uint32_t block : {kBlock, 0u}) {
      clear_calls();
      // Wipes the vtable left by the previous creator, so the check below proves that this one ran
      // the constructor.
      st32(kBlock, 0);
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
      auto& base = fake(guest_addr::RegisteredObject_Construct, "Base");
      // A recognisable value in EAX beforehand shows that the creator writes its answer, 0
      // included.
      c.g_eax = 0x12345678;
      EXPECT_EQ(call_std(create), 0);
      EXPECT_EQ(c.g_eax, block);
      ASSERT_EQ(alloc.count(), 1u);
      EXPECT_EQ(alloc.call(0).args[0], 612u);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      if (block != 0) {
        ASSERT_EQ(base.count(), 1u);
        EXPECT_EQ(base.call(0).ecx, kBlock);
        EXPECT_EQ(ld32(kBlock), guest_data::ProximityTrigger_vtable);
        EXPECT_EQ(ldf32(kBlock + 576), 25.0f);
      } else {
        EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
      }
    }
  }
}

TEST_F(ProximityTriggerTest, FireRunsTheSelectedGroups) {
  construct();
  st32(kTrigger + 560, 0x28000001);
  st32(kTrigger + 564, 0x44000010);
  // Options 0x7E hold the six group bits without the finish bit, so each group is applied once, in
  // the table's order and not by selector number.
  st32(kTrigger + 556, 0x7E);
  auto& req = fake(guest_addr::ScreenObject_Member396Request, "Request").pops(8);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  auto& apply = fake(guest_addr::ScreenGroup_ApplyTimed, "Apply").pops(8);
  EXPECT_EQ(call_this(ProximityTrigger_Fire, kTrigger), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Stack arguments are recorded as raw words, so a float is compared by its bits.
  EXPECT_EQ(req.call(0).args[1], bits(-1.0f));
  EXPECT_EQ(flag.call(0).args[0], 0x44000010u);
  std::vector<uint32_t> selectors;
  for (const auto& k : apply.calls()) selectors.push_back(k.args[0]);
  EXPECT_EQ(selectors, (std::vector<uint32_t>{2, 1, 3, 0, 4, 9}));
  EXPECT_EQ(apply.call(5).args[1], bits(-1.0f));
  // Adding the finish bit replaces the six calls with a single one, which brings the total from 6
  // to 7.
  st32(kTrigger + 556, 0x7F);
  call_this(ProximityTrigger_Fire, kTrigger);
  EXPECT_EQ(apply.calls().back().args[0], 0xFFFFFFFFu);
  EXPECT_EQ(apply.calls().back().args[1], bits(180.0f));
  EXPECT_EQ(apply.count(), 7u);
}

// One trigger goes through its whole life, with the done flag left at the constructor's -1 so that
// only the countdown can finish it.
TEST_F(ProximityTriggerTest, UpdateFiresThenFinishesOnTheCountdown) {
  construct();
  st32(kTrigger + 560, 0x28000001);
  st32(kTrigger + 564, 0x44000010);
  st32(kTrigger + 572, 0);
  // Squared radii 4 and 9, length 5, margin 1 and late start 4, written directly because SetUp is
  // not run.
  put_floats(kTrigger + 576, {4.0f, 9.0f, 5.0f, 1.0f, 4.0f});
  fake(guest_addr::ScreenObject_Member396Request, "Request").pops(8);
  fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  // A word other than the message means the box is never asked, so the countdown is not restarted
  // between the steps.
  auto& word = fake(guest_addr::ScreenObject_GetWord456, "Word").returns(0);
  fake(guest_addr::ScreenObject_StepMember396, "Step").pops(4);
  // 4.5 is not below the late start of 4, so the first update after firing stops before the
  // run-out check.
  auto& left = fake(guest_addr::CountdownTimer_UpdateB, "Left").returns_st0(4.5);
  auto& out = fake(guest_addr::CountdownTimer_Update, "Out").returns(0);
  // Outside the inner radius: nothing.
  put_floats(kCharScene + 200, {3, 0, 0, 0});
  EXPECT_EQ(call_this(ProximityTrigger_Update, kTrigger), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kTrigger + 608), 0u);
  // Inside: fires, the countdown starts.
  put_floats(kCharScene + 200, {1, 0, 0, 0});
  call_this(ProximityTrigger_Update, kTrigger);
  EXPECT_EQ(ld8(kTrigger + 608), 1u);
  EXPECT_EQ(ldf32(kTrigger + 596), 5.0f);
  // Early in the countdown (remaining not below length - margin): returns early.
  call_this(ProximityTrigger_Update, kTrigger);
  EXPECT_EQ(out.count(), 0u);
  // Later, not run out: still 2; run out: finished.
  left.returns_st0(1.0);
  call_this(ProximityTrigger_Update, kTrigger);
  EXPECT_EQ(c.g_eax, 2u);
  out.returns(1);
  call_this(ProximityTrigger_Update, kTrigger);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTrigger + 552), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTrigger + 604), 1u);
  // The finishing reset also clears the fired byte, so the finished word is what tells this state
  // from an unfired trigger.
  EXPECT_EQ(ld8(kTrigger + 608), 0u);
  (void)word;
  // Without a scene object: -1.
  st32(kTrigger + 4, 0);
  call_this(ProximityTrigger_Update, kTrigger);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The squared distance is compared unrounded with the inner radius: the floats 0.28 and 0.96 give
// just under 1 at 53 bits (inside the bound 1: fires) and exactly 1 at 24 bits (not inside).
// Worked out with exact fractions.
TEST_F(ProximityTriggerTest, InnerTestSeesTheUnroundedDistance) {
  fake(guest_addr::ScreenObject_Member396Request, "Request").pops(8);
  fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  struct Case {
    uint16_t cw;
    uint8_t fired;
  } cases[] = {{0x037F, 1}, {0x007F, 0}};
  // Both cases use the same positions; only the precision control differs, so the different
  // outcome comes from rounding alone.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    construct();
    st32(kTrigger + 560, 0x28000001);
    st32(kTrigger + 564, 0x44000010);
    st32(kTrigger + 572, 0);
    put_floats(kTrigger + 576, {1.0f, 9.0f, 5.0f, 1.0f, 4.0f});
    put_floats(kScene + 200, {0, 0, 0, 0});
    put_floats(kCharScene + 200, {0.28f, 0, 0.96f, 0});
    EXPECT_EQ(call_this(ProximityTrigger_Update, kTrigger), 0);
    EXPECT_EQ(ld8(kTrigger + 608), k.fired) << k.cw;
  }
}

// Not fired yet: a completion flag that is already set finishes the trigger (+552 = -1, +604 = 1)
// while the character is still outside; -1 and 0x44000000 name no flag and are never asked, even
// when the flag table would answer set for them.
TEST_F(ProximityTriggerTest, ASetCompletionFlagFinishesAnUnfiredTrigger) {
  // The last two cases put the no-flag id itself in the set, so a trigger that asked for it would
  // wrongly finish.
  struct Case {
    uint32_t done_flag;
    bool set;
    uint32_t result, finished;
  } cases[] = {
      {0x44000020, true, 0xFFFFFFFFu, 1},
      {0x44000020, false, 2, 0},
      {0x44000000, true, 2, 0},
      {0xFFFFFFFFu, true, 2, 0},
  };
  for (const Case& k : cases) {
    construct();
    st32(kTrigger + 560, 0x28000001);
    st32(kTrigger + 568, k.done_flag);
    // With no need flag there is no other query, so the call count below is that of the done flag
    // alone.
    st32(kTrigger + 572, 0);
    put_floats(kTrigger + 576, {4.0f, 9.0f, 5.0f, 1.0f, 4.0f});
    put_floats(kCharScene + 200, {3, 0, 0, 0});  // outside the inner radius: nothing fires
    set_.clear();
    if (k.set) set_.insert(k.done_flag);
    flags_->clear();
    EXPECT_EQ(call_this(ProximityTrigger_Update, kTrigger), 0);
    EXPECT_EQ(c.g_eax, k.result) << std::hex << k.done_flag;
    EXPECT_EQ(ld32(kTrigger + 552), k.result) << std::hex << k.done_flag;
    EXPECT_EQ(ld32(kTrigger + 604), k.finished) << std::hex << k.done_flag;
    EXPECT_EQ(ld8(kTrigger + 608), 0u);
    const bool asked = k.done_flag != 0x44000000 && k.done_flag != 0xFFFFFFFFu;
    EXPECT_EQ(flags_->count(), asked ? 1u : 0u) << std::hex << k.done_flag;
    if (asked) {
      EXPECT_EQ(flags_->call(0).args[0], k.done_flag);
    }
  }
}

TEST_F(ProximityTriggerTest, LeavingTheOuterRadiusRearms) {
  construct();
  st32(kTrigger + 560, 0x28000001);
  st32(kTrigger + 572, 0);
  put_floats(kTrigger + 576, {4.0f, 9.0f, 5.0f, 1.0f, 4.0f});
  // Marked as fired by hand, which skips the firing step and its calls.
  st8(kTrigger + 608, 1);
  // The word matches the message, so both the running check and the reset act on the screen.
  auto& word = fake(guest_addr::ScreenObject_GetWord456, "Word").returns(0x28000001);
  auto& running = fake(guest_addr::DialogueBox_IsRevealing, "Running").returns(0);
  auto& step = fake(guest_addr::ScreenObject_StepMember396, "Step").pops(4);
  fake(guest_addr::CountdownTimer_UpdateB, "Left").returns_st0(1.0);
  fake(guest_addr::CountdownTimer_Update, "Out").returns(0);
  // At distance 4 the square is 16, beyond the stored 9, so the trigger resets; the countdown fake
  // answers 0, so it does not finish and the result stays 2.
  put_floats(kCharScene + 200, {4, 0, 0, 0});
  call_this(ProximityTrigger_Update, kTrigger);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kTrigger + 608), 0u);
  EXPECT_EQ(running.call(0).ecx, kScreen + 396);
  EXPECT_EQ(step.count(), 1u);
  (void)word;
}

// Once fired, a message that is still being revealed (the box's AL; the bits above it do not
// count) restarts the countdown: +596 = the length +584, +600 = the clock.
TEST_F(ProximityTriggerTest, ARevealingMessageRestartsTheCountdown) {
  construct();
  st32(kTrigger + 560, 0x28000001);
  st32(kTrigger + 572, 0);
  put_floats(kTrigger + 576, {4.0f, 9.0f, 5.0f, 1.0f, 4.0f});
  stf32(guest_data::GameClock, 7.0f);
  fake(guest_addr::ScreenObject_GetWord456, "Word").returns(0x28000001);
  auto& running = fake(guest_addr::DialogueBox_IsRevealing, "Running");
  fake(guest_addr::CountdownTimer_UpdateB, "Left").returns_st0(1.0);
  put_floats(kCharScene + 200, {1, 0, 0, 0});
  // 0x100 has a zero low byte, so it must count as not revealing although EAX is not zero.
  for (const auto& [answer, restarted] : {std::pair<uint32_t, bool>{0, false}, std::pair<uint32_t, bool>{1, true},
                                          std::pair<uint32_t, bool>{0x100, false}}) {
    st8(kTrigger + 608, 1);
    // Values unlike the length 5 and the clock 7, so a restart shows in both words.
    put_floats(kTrigger + 596, {0.5f, 0.25f});
    running.returns(answer);
    call_this(ProximityTrigger_Update, kTrigger);
    EXPECT_EQ(floats_at(kTrigger + 596, 2),
              restarted ? (std::vector<float>{5.0f, 7.0f}) : (std::vector<float>{0.5f, 0.25f}))
        << std::hex << answer;
  }
}

// Without option 0x100 nothing reaches the stream; with it, one bit is passed together with the
// address of the finished word at +604.
TEST_F(ProximityTriggerTest, SerializeOnlyWithTheOption) {
  fake(guest_addr::GetBitStream, "Stream").returns(0x43CE80);
  auto& ser = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  st32(kTrigger + 556, 0);
  call_this(ProximityTrigger_Serialize, kTrigger);
  EXPECT_EQ(ser.count(), 0u);
  st32(kTrigger + 556, 0x100);
  call_this(ProximityTrigger_Serialize, kTrigger);
  EXPECT_EQ(ser.call(0).args[0], 1u);
  EXPECT_EQ(ser.call(0).args[1], kTrigger + 604);
}

}  // namespace proximity_trigger_test
