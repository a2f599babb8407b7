/*
 * Drives a per-frame HUD element update routine against emulated guest memory and checks what it
 * leaves there. The fixture lays out an element, its record, a display object and the jump tables,
 * and puts recording fakes in place of the functions the routine calls. A test then writes live
 * and shown values, picks a detection block and a stepping block for the element's ID, runs one or
 * more frames, and compares fields, state and call logs. The whole setup lives in guest memory, so
 * what one frame writes carries over to the next unless the test resets it. An ID change must come
 * before the routing, which reads the ID back from the record.
 */
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace hud_element_update_test {

// Scratch guest addresses at least 0x1000 apart. The largest offset used in these tests is 908,
// from kEl, so writes to one object cannot reach the next.
constexpr uint32_t kEl = 0x560000;
constexpr uint32_t kRecord = 0x561000;
constexpr uint32_t kDisplay = 0x562000;
constexpr uint32_t kCounts = 0x564000;
constexpr uint32_t kFocus = 0x567000;
constexpr uint32_t kChild = 0x568000;
constexpr uint32_t kAnimEntry = 0x569000;
constexpr uint32_t kProgress = guest_data::GameProgressRecord;
constexpr uint32_t kId = 0x61000030;  // an element ID whose table entries the tests choose

// Indexed by Detect, so the order here and in the enum must stay the same: kDMeter is 7 and
// selects Entry1A03ED. SetUp copies the addresses into guest memory, where the routine looks them
// up.
const uint32_t kDetectBlocks[14] = {
    guest_addr::HudElement_Update_Entry1A004F, guest_addr::HudElement_Update_Entry1A008D,
    guest_addr::HudElement_Update_Entry1A00A4, guest_addr::HudElement_Update_Entry1A00B9,
    guest_addr::HudElement_Update_Entry1A00CE, guest_addr::HudElement_Update_Entry1A00E7,
    guest_addr::HudElement_Update_Entry1A00F9, guest_addr::HudElement_Update_Entry1A03ED,
    guest_addr::HudElement_Update_Entry1A071B, guest_addr::HudElement_Update_Entry1A0730,
    guest_addr::HudElement_Update_Entry1A075B, guest_addr::HudElement_Update_Entry1A077C,
    guest_addr::HudElement_Update_Entry1A079F, guest_addr::HudElement_Update_Entry1A08B8};
// Indexed by Step in the same way: kSTimer is 9 and selects Entry1A1471. Adding a block means
// changing this array, the enum and the loop bound of 12 in SetUp together.
const uint32_t kStepBlocks[12] = {
    guest_addr::HudElement_Update_Entry1A0EAF, guest_addr::HudElement_Update_Entry1A0F4A,
    guest_addr::HudElement_Update_Entry1A0F61, guest_addr::HudElement_Update_Entry1A0F76,
    guest_addr::HudElement_Update_Entry1A0F8B, guest_addr::HudElement_Update_Entry1A0FA2,
    guest_addr::HudElement_Update_Entry1A0FB4, guest_addr::HudElement_Update_Entry1A1146,
    guest_addr::HudElement_Update_Entry1A1382, guest_addr::HudElement_Update_Entry1A1471,
    guest_addr::HudElement_Update_Entry1A16CB, guest_addr::HudElement_Update_Entry1A1725};
// The values are written as bytes into the case index table by route() and then used as positions
// in the jump table, so they must stay consecutive from 0.
enum Detect { kDCurrency, kDCount, kDByte86, kDByte87, kDBit18, kDCounter16, kDSubKind, kDMeter, kD585, kD696,
              kD586, kDNewItem, kDGoalList, kDNone };
enum Step { kSCurrency, kSCount, kSByte86, kSByte87, kSBit18, kSCounter16, kSSubKind, kSMeterBars, kSPicture,
            kSTimer, kSGoal, kSNone };

class HudElementUpdateTest : public GuestTest {
 protected:
  // Builds the state most tests start from: a bound element whose active object is unchanged, with
  // nothing detected and nothing stepped. Tests override single fields after this.
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(kEl + 768, kRecord);
    st32(kRecord + 28, kId);
    st32(kEl + 892, kFocus);
    st32(kEl + 780, kAnimEntry);
    // 0xFFFF means that no extra amount is pending. 0 is not the same: DetectionRules shows that a
    // pending amount of 0 still draws attention.
    st16(kEl + 858, 0xFFFF);
    // Bound to cursor kind 3, word 5.
    st16(kEl + 854, 3);
    st16(kEl + 856, 5);
    // The cursor's kind has to match +854 for the element to stay bound.
    // UnboundElementIsHaltedOrLeaves breaks the match by writing 4 here.
    st32(guest_data::ObjectTableCursor + 36, 3);
    for (uint32_t i = 0; i < 14; ++i) st32(guest_data::HudElement_Update_DetectJumpTable + 4 * i, kDetectBlocks[i]);
    for (uint32_t i = 0; i < 12; ++i) st32(guest_data::HudElement_Update_StepJumpTable + 4 * i, kStepBlocks[i]);
    // Indexed by the state at +842. States 1 and 3, the two in which the element moves, share one
    // block.
    put_words(guest_data::HudElement_Update_StateJumpTable,
              {guest_addr::HudElement_Update_Entry1A098A, guest_addr::HudElement_Update_Entry1A09A1,
               guest_addr::HudElement_Update_Entry1A09AF, guest_addr::HudElement_Update_Entry1A09A1});
    // Has to follow the store of the ID at kRecord + 28, because route() works out its table
    // offset from it.
    route(kDNone, kSNone);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    put_floats(guest_data::Float_2F1A44, {16.0f});
    put_floats(guest_data::FloatFour, {4.0f});
    // In the slide tests these two act as the right and bottom limits: with a slide distance of
    // 50, leaving ends at x = 1330 and y = 1010.
    put_floats(guest_data::ScreenLayout_InverseScaleX, {1280.0f});
    put_floats(guest_data::ScreenLayout_InverseScaleY, {960.0f});
    // The expected times rest on this 1.0 and the 60 below: one update takes 1 off a shown time,
    // and 180 countdown units are 3 seconds.
    put_floats(guest_data::BaseOverFrameRate, {1.0f});
    st32(guest_data::BaseRate, 60);
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::FloatEighth, {0.125f});
    put_floats(guest_data::FloatHalf, {0.5f});
    // Off screen above, coming down to y = 100.
    put_floats(kEl + 204, {0.0f, -100.0f});
    // Home x, home y and slide distance, at +816, +820 and +824.
    put_floats(kEl + 816, {0.0f, 100.0f, 100.0f});
    // Returns the object already stored at +892, so by default no frame sees a new active object.
    // In the fakes below, pops() is the number of argument bytes the callee takes off the guest
    // stack, 4 for each argument; a wrong number would leave the routine's stack pointer off after
    // the call.
    focus_ = &fake(guest_addr::GetReturnSmallObject, "FindActive").returns(kFocus);
    animate_ = &fake(guest_addr::ScreenItem_Animate, "Animate");
    // Matches the word stored at +856, the second half of the binding check.
    fake(guest_addr::ObjectTableCursor_GetWord40, "CursorWord").returns(5);
    close_ = &fake(guest_addr::ScreenItemA_CloseTree, "Halt");
    picture_ = &fake(guest_addr::ScreenObject_SetWord652, "Picture").pops(4);
    select_ = &fake(guest_addr::ScreenItemA_SelectTrack, "PlayAnimation").pops(4).returns(1);
    play_ = &fake(guest_addr::ScreenItemA_Play, "StartAnimation").pops(8);
    stop_ = &fake(guest_addr::ScreenItemA_Stop, "Stop");
    hide_ = &fake(guest_addr::ScreenItemA_HideTree, "Hide").pops(8);
    show_ = &fake(guest_addr::ScreenItemA_ShowTree, "Show").pops(8);
  }
  // Routes the element's ID to a detection block and a stepping block.
  void route(int detect, int step) {
    // The index tables start at ID 0x61000015, so kId lands at offset 0x1B. A lower ID would wrap
    // round to a huge offset. Just this ID's two bytes are written, so a test that changes the ID
    // must route again.
    uint32_t offset = ld32(kRecord + 28) - 0x61000015;
    st8(guest_data::HudElement_Update_DetectCaseIndex + offset, static_cast<uint8_t>(detect));
    st8(guest_data::HudElement_Update_StepCaseIndex + offset, static_cast<uint8_t>(step));
  }
  // Runs one frame with the element as the this pointer. The zero result is checked on each call,
  // whichever path the frame takes.
  void update() { EXPECT_EQ(call_this(HudElement_Update, kEl), 0); }
  // 0 is hidden, 1 coming in, 2 shown and 3 leaving.
  int16_t state() { return static_cast<int16_t>(ld16(kEl + 842)); }
  float fl(uint32_t a) { return floats_at(a, 1)[0]; }
  // Pointers to the fakes that SetUp installs, kept so that tests can change a return value or
  // look at the recorded calls. They are null until SetUp has run.
  FakeGuestFunction* focus_ = nullptr;
  FakeGuestFunction* animate_ = nullptr;
  FakeGuestFunction* close_ = nullptr;
  FakeGuestFunction* picture_ = nullptr;
  FakeGuestFunction* select_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* hide_ = nullptr;
  FakeGuestFunction* show_ = nullptr;
};

// Covers the two early ways out: no record at +768, then no active object. Both go straight to the
// animation call, but with the record absent the new active object is still stored at +892.
TEST_F(HudElementUpdateTest, WithoutRecordOrFocusOnlyAnimates) {
  st32(kEl + 768, 0);
  focus_->returns(0x777000);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindActive", "Animate"}));
  EXPECT_EQ(animate_->call(0).ecx, kEl);
  EXPECT_EQ(animate_->call(0).ret, kTestReturn);  // a tail jump: the caller's return address
  EXPECT_EQ(ld32(kEl + 892), 0x777000u);
  st32(kEl + 768, kRecord);
  focus_->returns(0);
  // A non-zero state is planted so that a frame which wrongly went on and reset or advanced it
  // would show.
  st16(kEl + 842, 2);
  clear_calls();
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindActive", "Animate"}));
  EXPECT_EQ(state(), 2);
}

// For this ID a new active object is not taken while the old one is on screen. The element is
// first sent out with its time cut to 0 and the hold byte at +867 set; once it is hidden, the new
// object goes to +892, the hold is lifted and Reset is called with 1.
TEST_F(HudElementUpdateTest, FocusKindsLeaveBeforeTakingTheNewObject) {
  st32(kRecord + 28, 0x61000017);
  // The routing from SetUp covers kId alone, so the new ID needs index bytes of its own.
  route(kDNone, kSNone);
  auto& reset = fake(guest_addr::HudElement_Reset, "Reset").pops(4);
  focus_->returns(0x777000);
  put_floats(kEl + 204, {0.0f, 50.0f});
  put_floats(kEl + 824, {100.0f});
  st16(kEl + 842, 2);
  put_floats(kEl + 836, {30.0f});
  update();
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(fl(kEl + 836), 0.0f);
  EXPECT_EQ(ld8(kEl + 867), 1u);
  EXPECT_EQ(ld32(kEl + 892), kFocus);
  EXPECT_EQ(reset.count(), 0u);
  // Still leaving: the old object must stay in place until the state is 0.
  st16(kEl + 842, 3);
  update();
  EXPECT_EQ(ld32(kEl + 892), kFocus);
  // The test hides the element by hand instead of running the whole slide.
  st16(kEl + 842, 0);
  update();
  EXPECT_EQ(ld32(kEl + 892), 0x777000u);
  EXPECT_EQ(ld8(kEl + 867), 0u);
  ASSERT_EQ(reset.count(), 1u);
  EXPECT_EQ(reset.call(0).args[0], 1u);
}

// One frame carries the change all the way through: the live balance of 500 differs from the shown
// 400, attention of 180 goes to +832, is copied to the remaining time at +836, the state becomes 1
// and the first slide step is taken.
TEST_F(HudElementUpdateTest, ChangeBringsABoundElementIn) {
  route(kDCurrency, kSNone);
  st32(kProgress + 8, 500);
  st32(kEl + 844, 400);
  put_floats(kEl + 204, {0.0f, -50.0f});
  update();
  EXPECT_EQ(fl(kEl + 832), 180.0f);
  EXPECT_EQ(fl(kEl + 836), 180.0f);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(fl(kEl + 208), -46.0f);  // slides in from above by 4 a frame
  EXPECT_EQ(ld16(kEl + 840), 10u);   // no difference stepped: 20 / 2
  EXPECT_EQ(call_log().back(), "Animate");
}

// Once the cursor no longer matches, the balance difference draws no attention. A hidden element
// loses its binding and is closed; a shown one is sent out, and its remaining time and pending
// amount are dropped.
TEST_F(HudElementUpdateTest, UnboundElementIsHaltedOrLeaves) {
  route(kDCurrency, kSNone);
  st32(kProgress + 8, 500);
  // The cursor kind becomes 4 while the element is still bound to 3.
  st32(guest_data::ObjectTableCursor + 36, 4);
  update();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(ld16(kEl + 854), 0xFFFFu);
  EXPECT_EQ(close_->count(), 1u);
  update();
  EXPECT_EQ(close_->count(), 2u);  // halted every frame
  st16(kEl + 842, 2);
  // A pending amount that must be gone once the element is told to leave.
  st16(kEl + 858, 5);
  put_floats(kEl + 836, {50.0f});
  put_floats(kEl + 204, {0.0f, 50.0f});
  put_floats(kEl + 824, {100.0f});
  update();
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(fl(kEl + 836), 0.0f);
  EXPECT_EQ(ld16(kEl + 858), 0xFFFFu);
}

// Runs each detection block from the hidden state and checks how much attention it asks for. The
// state has to become 1 exactly when the attention is not 0.
TEST_F(HudElementUpdateTest, DetectionRules) {
  fake(guest_addr::GameProgress_CountItem, "CountItem").pops(4).returns(7);
  fake(guest_addr::GameProgress_GetByte86, "Byte86").returns(86);
  fake(guest_addr::GameProgress_GetByte87, "Byte87").returns(87);
  auto& seen = fake(guest_addr::TwoBitIdStates_TakeChanged, "NewlySeen").returns(0);
  struct Case {
    int block;
    // The shown value, written to +844; the blocks that compare do so against the live value.
    uint32_t value;
    // Writes the live side. It runs after the per-case reset, so it can override the cleared
    // fields.
    std::function<void()> setup;
    float attention;  // 0 = no change
  };
  // With equal balances the currency block still reacts to progress bit 9 or to a pending amount.
  // The kDCounter16 rows pin the sign extension: the byte 0xFF equals a shown 0xFFFFFFFF but
  // differs from 0xFF. An attention of -1 stands for a time that does not run down.
  const Case cases[] = {
      {kDCurrency, 500, [] { st32(kProgress + 8, 500); }, 0.0f},
      {kDCurrency, 500, [] { st32(kProgress + 8, 501); }, 180.0f},
      {kDCurrency, 500, [] { st32(kProgress + 8, 500); st32(guest_data::ProgressDerivedBits, 1u << 9); }, 180.0f},
      {kDCurrency, 500, [] { st32(kProgress + 8, 500); st16(kEl + 858, 0); }, 180.0f},
      {kDCount, 7, [] {}, 0.0f},
      {kDCount, 6, [] {}, 180.0f},
      {kDByte86, 86, [] {}, 0.0f},
      {kDByte87, 86, [] {}, 180.0f},
      {kDBit18, 1, [] { st32(guest_data::ProgressDerivedBits, 1u << 18); }, 0.0f},
      {kDBit18, 1, [] {}, 180.0f},
      {kDCounter16, 0xFFFFFFFF, [] { st8(kProgress + 16, 0xFF); }, 0.0f},
      {kDCounter16, 0xFF, [] { st8(kProgress + 16, 0xFF); }, 180.0f},
      {kD585, 0, [] { st8(kDisplay + 585, 1); }, 60.0f},
      {kD585, 0, [] {}, 0.0f},
      {kD696, 0, [] { st32(kDisplay + 696, 2); }, -1.0f},
      {kD696, 0, [] {}, 0.0f},
      {kD586, 0, [] { st8(kDisplay + 586, 1); }, 60.0f},
      {kDNone, 0, [] {}, 0.0f},
  };
  // Inputs and results are cleared before each case, since a leftover state, flag or attention
  // from the case before would decide the outcome of the next one.
  for (const Case& k : cases) {
    st32(kProgress + 8, 0);
    st32(guest_data::ProgressDerivedBits, 0);
    st16(kEl + 858, 0xFFFF);
    st8(kDisplay + 585, 0);
    st8(kDisplay + 586, 0);
    st32(kDisplay + 696, 0);
    st16(kEl + 842, 0);
    put_floats(kEl + 832, {0.0f, 0.0f});
    st32(kEl + 844, k.value);
    k.setup();
    route(k.block, kSNone);
    update();
    EXPECT_EQ(fl(kEl + 832), k.attention) << k.block << " " << k.value;
    EXPECT_EQ(state(), k.attention != 0.0f ? 1 : 0) << k.block << " " << k.value;
  }
  // Kept out of the table because the outcome depends on what the fake returns, which changes
  // between the two frames.
  route(kDNewItem, kSNone);
  st16(kEl + 842, 0);
  update();
  EXPECT_EQ(state(), 0);
  seen.returns(1);
  update();
  EXPECT_EQ(fl(kEl + 832), 540.0f);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(seen.call(0).ecx, guest_data::TwoBitIdStates);
}

// With +866 set, the duration already at +832 is used as it stands. The test writes no balance
// difference, so the move to state 1 comes from that byte.
TEST_F(HudElementUpdateTest, ForcedAttentionSkipsDetection) {
  route(kDCurrency, kSNone);
  st8(kEl + 866, 1);
  put_floats(kEl + 832, {75.0f});
  update();
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(fl(kEl + 836), 75.0f);  // the forced duration, not the currency's
  // Attention every frame from the record's byte +3.
  st8(kEl + 866, 0);
  st16(kEl + 842, 0);
  // Byte +3 is the high byte of the flag word at +2, so this is bit 0x400 of that word.
  st8(kRecord + 3, 0x4);
  // This block detects nothing, so the 180 below can come from the record's flag alone.
  route(kDNone, kSNone);
  update();
  EXPECT_EQ(fl(kEl + 836), 180.0f);
}

// While hidden, the element may switch to another counter. A changed selection asks for 360 and
// takes the selected counter's current count; a changed count asks for 90 and switches to that
// counter with its old count, so that the change can be seen stepping.
TEST_F(HudElementUpdateTest, SelectedCounterWhileHidden) {
  route(kDSubKind, kSNone);
  st16(kEl + 854, 1);
  st32(guest_data::ObjectTableCursor + 36, 1);
  put_words(guest_data::HudElement_Update_SubKindJumpTable, {guest_addr::HudElement_Update_Entry1A0111});
  // Indexed by counter code minus 1, so codes 1, 2, 4 and 8 use positions 0, 1, 3 and 7. The zero
  // words belong to codes this test does not use.
  put_words(guest_data::HudElement_Update_PictureJumpTable,
            {guest_addr::HudElement_Update_Entry1A01F5, guest_addr::HudElement_Update_Entry1A0231, 0,
             guest_addr::HudElement_Update_Entry1A0213, 0, 0, 0, guest_addr::HudElement_Update_Entry1A024F});
  // Counts of counters 1, 4, 2, 8 (+20, +24, +28, +32); the shown copies match.
  st8(kProgress + 20, 11);
  st8(kProgress + 24, 12);
  st8(kProgress + 28, 13);
  st8(kProgress + 32, 14);
  // Little-endian, so +860 to +863 hold 11, 12, 13 and 14, the shown copies in the order of the
  // live counts above.
  put_words(kEl + 860, {0x0E0D0C0B});
  // The selection changes to 4.
  st32(kProgress, 4);
  // +844 is the code of the counter on display, and +864 is the selection last seen. Both still
  // say 1 while the live selection is 4.
  st32(kEl + 844, 1);
  st8(kEl + 864, 1);
  update();
  EXPECT_EQ(fl(kEl + 832), 360.0f);
  EXPECT_EQ(ld8(kEl + 864), 4u);
  EXPECT_EQ(ld32(kEl + 844), 4u);
  EXPECT_EQ(picture_->call(0).args[0], 0x6000032u);
  EXPECT_EQ(ld32(kEl + 848), 12u);
  // Hidden again; the count of counter 2 changes.
  st16(kEl + 842, 0);
  // The shown copy at +862 is still 13, so counter 2 now differs although counter 4 remains
  // selected.
  st8(kProgress + 28, 20);
  update();
  EXPECT_EQ(fl(kEl + 832), 90.0f);
  EXPECT_EQ(ld32(kEl + 844), 2u);
  EXPECT_EQ(picture_->call(1).args[0], 0x6000033u);
  EXPECT_EQ(ld32(kEl + 848), 13u);  // the last shown count; the stepping moves it on
}

// While shown, a change to the counter on display renews the time with 90, but a change to another
// counter sends the element out instead of switching it in view.
TEST_F(HudElementUpdateTest, SelectedCounterWhileShown) {
  route(kDSubKind, kSNone);
  st16(kEl + 854, 1);
  st32(guest_data::ObjectTableCursor + 36, 1);
  put_words(guest_data::HudElement_Update_SubKindJumpTable, {guest_addr::HudElement_Update_Entry1A0111});
  put_words(guest_data::HudElement_Update_ShownCountJumpTable,
            {guest_addr::HudElement_Update_Entry1A02F8, guest_addr::HudElement_Update_Entry1A0310,
             guest_addr::HudElement_Update_Entry1A033A, guest_addr::HudElement_Update_Entry1A0307});
  put_words(kEl + 860, {0x0E0D0C0B});
  st8(kProgress + 20, 11);
  st8(kProgress + 24, 12);
  st8(kProgress + 28, 13);
  st8(kProgress + 32, 14);
  st32(kProgress, 4);
  st32(kEl + 844, 4);
  st8(kEl + 864, 4);
  st32(kEl + 848, 12);
  st16(kEl + 842, 2);
  put_floats(kEl + 836, {100.0f});
  update();
  EXPECT_EQ(fl(kEl + 836), 99.0f);  // no change: time runs down
  st8(kProgress + 24, 15);          // the shown counter's count
  update();
  EXPECT_EQ(fl(kEl + 832), 90.0f);
  EXPECT_EQ(fl(kEl + 836), 89.0f);  // taken, then one frame of it shown
  // Brings the shown count and the copy for counter 4 up to 15, so that the change to counter 8
  // below is the sole difference left.
  st32(kEl + 848, 15);
  st8(kEl + 861, 15);
  st8(kProgress + 32, 30);  // another counter's count: the element leaves
  update();
  EXPECT_EQ(state(), 3);
}

// The live meter is 5.0 x 0.1 = 0.5. A gap of 0.0009 lies within the 0.001 band: it draws no
// attention, and the byte at +865 is cleared. A gap of 0.0015 lies outside and asks for 180.
TEST_F(HudElementUpdateTest, MeterDeadBand) {
  route(kDMeter, kSNone);
  put_floats(kProgress + 72, {5.0f});  // 0.5 shown
  st8(kEl + 865, 1);
  put_floats(kEl + 828, {0.5009f});
  update();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(ld8(kEl + 865), 0u);
  put_floats(kEl + 828, {0.4985f});
  update();
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(fl(kEl + 832), 180.0f);
}

// Each case is one frame of the slide. The end position is tested before the move: an element
// already at home turns to state 2 without moving, and one leaving at y = -49 steps past -50 to
// -53 yet is still in state 3 after that frame.
TEST_F(HudElementUpdateTest, SlideInAndOut) {
  struct Case {
    // The side the element slides from and back to: 0x1 is left, 0x2 right, 0x4 below, and none of
    // them above.
    uint16_t flags;
    int16_t from;
    float x, y;      // start
    float x1, y1;    // after one frame
    int16_t to;
  };
  // Home (100, 200); slide distance 50; steps 16 across and 4 down.
  for (const Case& k : {Case{0x1, 1, 50, 200, 66, 200, 1}, Case{0x1, 1, 100, 200, 100, 200, 2},
                        Case{0x2, 1, 150, 200, 134, 200, 1}, Case{0x4, 1, 100, 210, 100, 206, 1},
                        Case{0x0, 1, 100, 190, 100, 194, 1}, Case{0x0, 1, 100, 200, 100, 200, 2},
                        Case{0x1, 3, 10, 200, -6, 200, 3}, Case{0x1, 3, -50, 200, -50, 200, 0},
                        Case{0x2, 3, 1320, 200, 1336, 200, 3}, Case{0x2, 3, 1330, 200, 1330, 200, 0},
                        Case{0x4, 3, 100, 1000, 100, 1004, 3}, Case{0x4, 3, 100, 1010, 100, 1010, 0},
                        Case{0x0, 3, 100, -49, 100, -53, 3}}) {
    st16(kRecord + 2, k.flags);
    st16(kEl + 842, static_cast<uint16_t>(k.from));
    put_floats(kEl + 204, {k.x, k.y});
    put_floats(kEl + 816, {100.0f, 200.0f, 50.0f});
    update();
    EXPECT_EQ(floats_at(kEl + 204, 2), (std::vector<float>{k.x1, k.y1})) << k.flags << " " << k.from << " " << k.x;
    EXPECT_EQ(state(), k.to) << k.flags << " " << k.from << " " << k.x;
  }
}

// The time drops by 1 a frame and stops at 0: the third frame would take 0.5 to -0.5, but 0 is
// stored, the state becomes 3 and the pending amount is dropped.
TEST_F(HudElementUpdateTest, ShownTimeRunsOut) {
  st16(kEl + 842, 2);
  st16(kEl + 858, 4);
  put_floats(kEl + 832, {-1.0f, 2.5f});
  update();
  EXPECT_EQ(fl(kEl + 836), 1.5f);
  EXPECT_EQ(state(), 2);
  update();
  EXPECT_EQ(fl(kEl + 836), 0.5f);
  update();
  EXPECT_EQ(fl(kEl + 836), 0.0f);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(ld16(kEl + 858), 0xFFFFu);
  // A negative time never runs down; forced attention ends only above the threshold.
  st16(kEl + 842, 2);
  st8(kEl + 866, 1);
  put_floats(kEl + 832, {-1.0f, -1.0f});
  route(kDNone, kSNone);
  update();
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(ld8(kEl + 866), 1u);
  // Only +832 changes here; the time at +836 is still negative. The end of forced attention
  // therefore hangs on the attention value, not on the time left.
  put_floats(kEl + 832, {60.0f});
  update();
  EXPECT_EQ(ld8(kEl + 866), 0u);
}

// With +868 set, the element comes and goes by playing tracks instead of sliding. The word at +728
// tells how far playback is: 0 not started, 1 running, 4 finished. The state advances when the
// track for its direction has finished.
TEST_F(HudElementUpdateTest, AnimatedShowAndHide) {
  st8(kEl + 868, 1);
  st16(kEl + 842, 1);
  // The come-in track is already current, so the first frame starts it without selecting it.
  st32(kAnimEntry, 0x61000028);
  st32(kEl + 728, 0);
  update();
  EXPECT_EQ(select_->count(), 0u);
  EXPECT_EQ(play_->call(0).args[0], 0u);
  st32(kEl + 728, 1);
  update();
  EXPECT_EQ(play_->count(), 1u);
  st32(kEl + 728, 4);
  update();
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(select_->call(0).args[0], 0x6100002Au);
  EXPECT_EQ(play_->call(1).args[0], 1u);
  // The argument is a single byte in a 4-byte stack slot, so just its low byte is compared.
  EXPECT_EQ(play_->call(1).args[1] & 0xFF, 1u);
  st16(kEl + 842, 3);
  st32(kEl + 728, 0);
  update();
  EXPECT_EQ(select_->call(1).args[0], 0x61000029u);
  EXPECT_EQ(state(), 3);
  // PlayAnimation is a fake and changes nothing, so the test itself makes the leaving track
  // current.
  st32(kAnimEntry, 0x61000029);
  st32(kEl + 728, 4);
  update();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(select_->count(), 2u);
}

// A step is about a sixteenth of the gap, at least 1: a gap of 200 gives 13 and one of 40 gives 3.
// The delay is 20 divided by the gap before the step, kept between 2 and 10: a gap of 6 gives 3, a
// gap of 200 gives 2, and gaps of 0 and 1 give 10.
TEST_F(HudElementUpdateTest, SteppingRuleAndRearm) {
  route(kDNone, kSSubKind);
  st16(kEl + 854, 2);
  st32(guest_data::ObjectTableCursor + 36, 2);
  // Indexed by kind minus 1: kind 2 takes the second word and kind 3 the third. Kind 1 does not
  // occur in this test.
  put_words(guest_data::HudElement_Update_StepSubKindJumpTable,
            {0, guest_addr::HudElement_Update_Entry1A103F, guest_addr::HudElement_Update_Entry1A1096});
  struct Case {
    int32_t shown;
    int16_t live;
    int32_t next;
    uint16_t delay;
  };
  for (const Case& k : {Case{0, 1, 1, 10}, Case{0, 200, 13, 2}, Case{0, -200, -13, 2}, Case{5, 5, 5, 10},
                        Case{100, 140, 103, 2}, Case{10, 19, 11, 2}, Case{10, 16, 11, 3}}) {
    st32(kEl + 848, static_cast<uint32_t>(k.shown));
    // The live value is a signed 16-bit word, which is what lets the -200 case step downwards.
    st16(kProgress + 36, static_cast<uint16_t>(k.live));
    // The delay left by the previous case would otherwise hold the step back.
    st16(kEl + 840, 0);
    update();
    EXPECT_EQ(lds32(kEl + 848), k.next) << k.shown << " " << k.live;
    EXPECT_EQ(ld16(kEl + 840), k.delay) << k.shown << " " << k.live;
  }
  EXPECT_EQ(picture_->call(0).args[0], 0x60000CEu);
  // A sub-kind leading to the stepping block steps towards 0.
  st16(kEl + 854, 3);
  st32(guest_data::ObjectTableCursor + 36, 3);
  // The gap to 0 is 40, so the step is 3.
  st32(kEl + 848, 40);
  st16(kEl + 840, 0);
  update();
  EXPECT_EQ(lds32(kEl + 848), 37);
  // While the delay runs nothing is stepped.
  st16(kEl + 840, 3);
  update();
  EXPECT_EQ(ld16(kEl + 840), 2u);
  EXPECT_EQ(lds32(kEl + 848), 37);
}

// The pending amount is fed into the real balance bit by bit, and balance plus pending stays at
// 107 throughout. The first frame moves 2 and the later ones 1 each; the shown balance moves
// along, so no gap opens and the delay is 10.
TEST_F(HudElementUpdateTest, CurrencyCountsTheExtraAmountIn) {
  route(kDNone, kSCurrency);
  st32(kProgress + 8, 100);
  st32(kEl + 844, 100);
  st16(kEl + 858, 7);
  update();
  EXPECT_EQ(ld32(kProgress + 8), 102u);
  EXPECT_EQ(ld32(kProgress + 12), 102u);
  EXPECT_EQ(ld16(kEl + 858), 5u);
  EXPECT_EQ(ld32(kEl + 844), 102u);
  EXPECT_EQ(ld16(kEl + 840), 10u);
  // The repeated 107 is a frame with nothing left to move, which must leave the balance alone.
  for (uint32_t want : {103u, 104u, 105u, 106u, 107u, 107u}) {
    st16(kEl + 840, 0);
    update();
    EXPECT_EQ(ld32(kProgress + 8), want);
  }
  EXPECT_EQ(ld16(kEl + 858), 0u);
  // The shown balance counts down by a quarter of the gap.
  st32(kProgress + 8, 100);
  // The gap of 200 takes 50 off the shown balance; 20 / 200 is 0, so the delay is raised to its
  // minimum of 2.
  st32(kEl + 844, 300);
  st16(kEl + 840, 0);
  update();
  EXPECT_EQ(ld32(kEl + 844), 250u);
  EXPECT_EQ(ld16(kEl + 840), 2u);
  st32(kProgress + 8, 107);
  st32(kEl + 844, 98);
  st16(kEl + 840, 0);
  update();
  EXPECT_EQ(ld32(kEl + 844), 99u);  // up by a sixteenth of the gap of 9, at least 1
  EXPECT_EQ(ld16(kEl + 840), 2u);   // 20 / 9
}

// For this ID no delay is set after a step, so the next frame can step again. The gap of 100 gives
// a step of 7.
TEST_F(HudElementUpdateTest, CountUpElementsStepEveryFrame) {
  st32(kRecord + 28, 0x6100001B);
  route(kDNone, kSCurrency);
  st32(kProgress + 8, 100);
  st32(kEl + 844, 0);
  update();
  EXPECT_EQ(ld16(kEl + 840), 0u);
  EXPECT_EQ(ld32(kEl + 844), 7u);
}

// The shown time at +828 chases the live time at display + 568. A gap of 50 steps by (50 - 1) / 8
// + 1 = 7.125, and a gap of -40 by 5.875 downwards. A gap of 0.5 is closed at once, and one of
// 0.0005 is ignored.
TEST_F(HudElementUpdateTest, TimerTextAndCatchUp) {
  route(kDNone, kSTimer);
  auto& seconds = fake(guest_addr::ScreenGroup_TimerSeconds, "Seconds").pops(8).returns(7);
  auto& minutes = fake(guest_addr::ScreenGroup_TimerMinutes, "Minutes").pops(8).returns(3);
  // No pops() here: sprintf takes variable arguments, so its caller clears the stack.
  auto& print = fake(guest_addr::Crt_sprintf, "Print");
  fake(guest_addr::SortedKeyTable_Find, "FindFont").returns(0xF0F000);
  put_floats(kDisplay + 576, {-1.0f});
  struct Case {
    float live, shown, next;
  };
  for (const Case& k : {Case{100.0f, 50.0f, 57.125f}, Case{51.0f, 50.0f, 51.0f}, Case{50.5f, 50.0f, 50.5f},
                        Case{50.0005f, 50.0f, 50.0f}, Case{10.0f, 50.0f, 44.125f}}) {
    put_floats(kDisplay + 568, {k.live});
    put_floats(kEl + 828, {k.shown});
    st16(kEl + 840, 0);
    update();
    EXPECT_EQ(fl(kEl + 828), k.next) << k.live;
  }
  EXPECT_EQ(seconds.call(0).ecx, kDisplay);
  // The text is made from the shown time before this frame's step, 50 and not 57.125.
  EXPECT_EQ(seconds.call(0).arg_f32(0), 50.0f);
  EXPECT_EQ(seconds.call(0).args[1] & 0xFF, 1u);
  EXPECT_EQ(minutes.call(0).args[1] & 0xFF, 1u);
  // The text is written into a buffer inside the element itself, and +676 is then pointed at it.
  EXPECT_EQ(print.call(0).args[0], kEl + 870);
  EXPECT_EQ(print.call(0).args[1], guest_data::TextMinutesSecondsFormat);
  EXPECT_EQ(print.call(0).args[2], 3u);
  EXPECT_EQ(print.call(0).args[3], 7u);
  EXPECT_EQ(ld32(kEl + 668), 0xF0F000u);
  EXPECT_EQ(ld32(kEl + 672), 0x7000002u);
  EXPECT_EQ(ld8(kEl + 688), 1u);
  EXPECT_EQ(ld32(kEl + 676), kEl + 870);
  EXPECT_EQ(picture_->call(0).args[0], 0x28000000u);
}

// The catch-up bit for bit: from 14.87 towards the live 77.24, the step (|d| - 1) x 1/8 + 1 and
// the sum stay on the x87 stack until the shown time is stored. Worked out with exact fractions,
// each step rounded to 53 or 24 bits by the control word, the store to float.
TEST_F(HudElementUpdateTest, TimerCatchUpBitExact) {
  // The sum lies near 23.54125. Control word 0x007F selects single precision for each x87
  // operation, and the two expected results differ by one in the last bit, so an operation rounded
  // too early or too late shows up.
  route(kDNone, kSTimer);
  fake(guest_addr::ScreenGroup_TimerSeconds, "Seconds").pops(8);
  fake(guest_addr::ScreenGroup_TimerMinutes, "Minutes").pops(8);
  fake(guest_addr::Crt_sprintf, "Print");
  fake(guest_addr::SortedKeyTable_Find, "FindFont");
  put_floats(kDisplay + 576, {-1.0f});
  struct Case {
    uint16_t cw;
    uint32_t shown;
  } cases[] = {{0x037F, 0x41BC547Bu}, {0x007F, 0x41BC547Au}};
  for (const Case& k : cases) {
    // The control word belongs to the guest context and must be set before the update runs.
    c.g_fpu_cw = k.cw;
    put_floats(kDisplay + 568, {77.24f});
    put_floats(kEl + 828, {14.87f});
    st16(kEl + 840, 0);
    update();
    EXPECT_EQ(ld32(kEl + 828), k.shown) << k.cw;
  }
}

// The popup child is centred on the point at display + 624: half its width and height are taken
// off, the result is unmapped and written to the keyframes, and the child is played. The count at
// display + 680 goes down when the animation finishes, not when it starts.
TEST_F(HudElementUpdateTest, TimePopupPlaysAtTheGroupPoint) {
  route(kDNone, kSTimer);
  fake(guest_addr::ScreenGroup_TimerSeconds, "Seconds").pops(8);
  fake(guest_addr::ScreenGroup_TimerMinutes, "Minutes").pops(8);
  fake(guest_addr::Crt_sprintf, "Print");
  fake(guest_addr::SortedKeyTable_Find, "FindFont");
  fake(guest_addr::ScreenItemA_SetKeyframesPrivate, "Writable").pops(4);
  fake(guest_addr::ScreenLayout_GetWidth, "Width").returns_st0(40.0);
  fake(guest_addr::ScreenLayout_GetHeight, "Height").returns_st0(20.0);
  // The guest returns floats on the x87 stack, so the fake pushes its result. The factors 2 and 3
  // differ, so that swapped axes would give wrong numbers.
  auto& ux = fake(guest_addr::ScreenLayout_UnmapX, "UnmapX").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)) * 2.0);
  });
  fake(guest_addr::ScreenLayout_UnmapY, "UnmapY").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)) * 3.0);
  });
  auto& kx = fake(guest_addr::ScreenItemA_SetKeyframeX, "KeyX").pops(8);
  auto& ky = fake(guest_addr::ScreenItemA_SetKeyframeY, "KeyY").pops(8);
  st32(kEl + 796, kChild);
  st8(kDisplay + 680, 2);
  put_floats(kDisplay + 624, {300.0f, 100.0f});
  update();
  EXPECT_EQ(ux.call(0).ecx, kChild + 192);
  EXPECT_EQ(ux.call(0).arg_f32(0), 280.0f);  // 300 - 0.5 x 40
  ASSERT_EQ(kx.count(), 2u);
  EXPECT_EQ(kx.call(0).args[0], 0u);
  EXPECT_EQ(kx.call(1).args[0], 1u);
  EXPECT_EQ(kx.call(1).arg_f32(1), 560.0f);
  EXPECT_EQ(ky.call(0).arg_f32(1), 270.0f);  // (100 - 10) x 3
  EXPECT_EQ(play_->call(0).ecx, kChild);
  EXPECT_EQ(ld8(kDisplay + 680), 2u);
  // Playback is running, so another frame must not start it again.
  st32(kChild + 728, 1);
  st16(kEl + 840, 0);
  update();
  EXPECT_EQ(play_->count(), 1u);
  // Playback has finished: the child is stopped, and one popup is taken off the count.
  st32(kChild + 728, 4);
  st16(kEl + 840, 0);
  update();
  EXPECT_EQ(stop_->call(0).ecx, kChild);
  EXPECT_EQ(ld8(kDisplay + 680), 1u);
}

// With progress bit 9 set, the child with key 0x61000055 is shown and the countdown ticks; without
// it the child is hidden. The child blinks when a tick lowers the number of whole seconds, and
// also when it reaches 0.
TEST_F(HudElementUpdateTest, CountdownChildBlinksEachWholeSecond) {
  st32(kRecord + 28, 0x61000015);
  route(kDNone, kSNone);
  st16(kEl + 842, 2);
  // A negative time keeps the element shown through all the frames below.
  put_floats(kEl + 836, {-1.0f});
  // Stands in for the tick: it takes off 1 and stops at 0, so each case knows the value after the
  // frame.
  auto& tick = fake(guest_addr::GameProgressRecord_TickCountdown, "Tick").does([](GuestContext&, const FakeCall&) {
    float v = ldf32(guest_data::ProgressCountdown) - 1.0f;
    stf32(guest_data::ProgressCountdown, v < 0.0f ? 0.0f : v);
  });
  auto& find = fake(guest_addr::ScreenItemA_FindChildByKey, "FindChild").pops(4).returns(kChild);
  // Without the countdown bit the child is hidden and nothing ticks.
  update();
  EXPECT_EQ(hide_->call(0).args[0], 0x61000055u);
  EXPECT_EQ(hide_->call(0).args[1] & 0xFF, 0u);
  EXPECT_EQ(tick.count(), 0u);
  st32(guest_data::ProgressDerivedBits, 1u << 9);
  struct Case {
    float before;
    bool blink;
  };
  // 60 frames a second: 181 -> 180 is exactly 3 s (no blink), 180 -> 179 drops below 3.
  for (const Case& k : {Case{181.0f, false}, Case{180.0f, true}, Case{179.0f, false}, Case{400.0f, false},
                        Case{1.0f, true}}) {
    // Calls are counted per case, so those of the case before are dropped first.
    select_->clear();
    stf32(guest_data::ProgressCountdown, k.before);
    update();
    EXPECT_EQ(select_->count(), k.blink ? 1u : 0u) << k.before;
    if (k.blink) {
      EXPECT_EQ(select_->call(0).ecx, kChild);
      EXPECT_EQ(select_->call(0).args[0], 0x6100002Du);
    }
  }
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0u);  // the countdown reached 0
  EXPECT_EQ(show_->call(0).args[0], 0x61000055u);
  EXPECT_EQ(find.call(0).args[0], 0x61000055u);
  // While paused the countdown stands.
  st32(guest_data::ProgressDerivedBits, 1u << 9);
  st8(guest_data::GameStateFlags, 1);
  size_t ticks = tick.count();
  update();
  EXPECT_EQ(tick.count(), ticks);
}

// With record flag 0x20, attention is held back while a caption shows or the word at display + 444
// is not 0; in the latter case the caption box is not even asked.
TEST_F(HudElementUpdateTest, SuppressedWhileACaptionShows) {
  route(kDCurrency, kSNone);
  // The live balance is 1 against a shown 0. With no stepping block routed, the gap stays open, so
  // each frame below has a reason to ask for attention.
  st32(kProgress + 8, 1);
  st16(kRecord + 2, 0x20);
  auto& caption = fake(guest_addr::CaptionBox_IsShowing, "Caption").returns(1);
  update();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(fl(kEl + 832), 0.0f);
  EXPECT_EQ(caption.call(0).ecx, kDisplay + 508);
  caption.returns(0);
  update();
  EXPECT_EQ(state(), 1);
  st16(kEl + 842, 0);
  st32(kDisplay + 444, 1);  // another dialogue mode: suppressed without asking
  caption.clear();
  update();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(caption.count(), 0u);
  // Held back: no attention.
  st32(kDisplay + 444, 0);
  // The same byte that holds an element back while it waits to take a new active object. The
  // object is unchanged here, so nothing clears it.
  st8(kEl + 867, 1);
  update();
  EXPECT_EQ(state(), 0);
}

// The bar is the meter times 0.1, at most 1. The child's height at +220 eases a third of the way
// to bar x full height each step, and its top at +208 is set so that top plus height stays at 400,
// the fixed bottom edge.
TEST_F(HudElementUpdateTest, MeterBarsGrowFromTheBottom) {
  route(kDNone, kSMeterBars);
  put_floats(kProgress + 72, {6.0f});  // 0.6
  st32(kEl + 796, kChild);
  put_floats(kChild + 736, {100.0f, 0.0f, 300.0f});
  put_floats(kChild + 220, {0.0f});
  update();
  EXPECT_FLOAT_EQ(fl(kEl + 828), 0.6f);
  EXPECT_FLOAT_EQ(fl(kChild + 220), 60.0f);   // a third of the way to 180
  EXPECT_FLOAT_EQ(fl(kChild + 208), 340.0f);  // 100 + 300 - 60
  put_floats(kProgress + 72, {0.0f});
  // The target is 0, but the height does not fall below 0.01.
  put_floats(kChild + 220, {0.001f});
  st16(kEl + 840, 0);
  update();
  EXPECT_EQ(fl(kChild + 220), 0.01f);
  put_floats(kProgress + 72, {20.0f});  // clamped to 1
  st16(kEl + 840, 0);
  update();
  EXPECT_EQ(fl(kEl + 828), 1.0f);
}

// The bar bit for bit: the meter 4.9 x 0.1 is stored as the bar; the height eases from 244.45 a
// third of the way to bar x 244.25, the product and the difference kept on the x87 stack, and the
// top (152.5 + 244.25) - height keeps its sum. Worked out with exact fractions, each step rounded
// to 53 or 24 bits by the control word, the stores to float.
TEST_F(HudElementUpdateTest, MeterBarBitExact) {
  // The bar is 0.49 and the target height about 119.68, which gives a height near 202.861 and a
  // top near 193.889. The stored bar is the same under both control words; the height and the top
  // each differ by one in the last bit, in opposite directions.
  route(kDNone, kSMeterBars);
  st32(kEl + 796, kChild);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // bar, height, top
  };
  const Case cases[] = {{0x037F, {0x3EFAE148u, 0x434ADC5Fu, 0x4341E3A1u}},
                        {0x007F, {0x3EFAE148u, 0x434ADC60u, 0x4341E3A0u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kProgress + 72, {4.9f});
    put_floats(kChild + 736, {152.5f, 0.0f, 244.25f});
    // The update overwrites the height, so the second control word needs the same start again.
    put_floats(kChild + 220, {244.45f});
    st16(kEl + 840, 0);
    update();
    EXPECT_EQ((std::vector<uint32_t>{ld32(kEl + 828), ld32(kChild + 220), ld32(kChild + 208)}), k.out) << k.cw;
  }
}

// An entry with nothing left is first noted as the next one at +908, then made the selection at
// +904 while the element is hidden, and on the third frame asks for an attention of -1, which does
// not run down.
TEST_F(HudElementUpdateTest, GoalListKeepsItsEntriesOpen) {
  st32(kRecord + 28, 0x6100001D);
  route(kDGoalList, kSNone);
  auto& refresh = fake(guest_addr::HudElement_RefreshList, "Refresh").pops(4);
  // The entry array's address, the number of entries, the selected index and the next index.
  // 0xFFFFFFFF means none.
  put_words(kEl + 896, {kCounts, 3, 0xFFFFFFFF, 0xFFFFFFFF});
  // Entries {remaining (s16 at +4), shown (s32 at +8)}.
  st16(kCounts + 4, 2);
  st32(kCounts + 8, 2);
  // This entry's remaining and shown counts differ, yet entry 2, with nothing left, is the one
  // picked.
  st16(kCounts + 12 + 4, 1);
  st32(kCounts + 12 + 8, 3);
  st16(kCounts + 24 + 4, 0);
  update();
  EXPECT_EQ(refresh.call(0).args[0], kFocus);
  EXPECT_EQ(ld32(kEl + 908), 2u);  // the first entry with nothing left
  EXPECT_EQ(fl(kEl + 832), 0.0f);  // nothing selected
  EXPECT_EQ(state(), 0);
  // Next frame, hidden: the open entry becomes the selection.
  update();
  EXPECT_EQ(ld32(kEl + 904), 2u);
  EXPECT_EQ(ld32(kEl + 908), 0xFFFFFFFFu);
  // Then the selection asks to stay; its count being 0 clears the next entry.
  update();
  EXPECT_EQ(fl(kEl + 832), -1.0f);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(ld32(kEl + 908), 0xFFFFFFFFu);
}

// A jump table word outside the known blocks is called as a guest address, and the frame ends
// there without the final animation call.
TEST_F(HudElementUpdateTest, AWordThatNamesNoBlockLeavesThroughTheIndirectPath) {
  route(kDCurrency, kSNone);
  auto& elsewhere = fake(0x123450, "Elsewhere");
  // Overwrites position 0, the one kDCurrency selects.
  st32(guest_data::HudElement_Update_DetectJumpTable, 0x123450);
  update();
  EXPECT_EQ(elsewhere.count(), 1u);
  EXPECT_EQ(animate_->count(), 0u);
}

}  // namespace hud_element_update_test
