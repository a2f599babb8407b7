/*
 * Runs the cycle spinner's set-up and update on guest memory laid out by byte offset, then checks
 * the fields written and the arguments the fakes recorded. The SetMode fake stores the mode and
 * nothing else, so timer and notified values seen here come from the test or from the function
 * under test. Timers do not run down by themselves: the shared Tick fake reports them as running
 * until a test makes it return 0.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace cycle_spinner_test {

// The blocks lie 0x1000 bytes apart, which leaves room for the highest object offset used here,
// 1080.
constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kRec = 0x533000, kChar = 0x534000;
constexpr uint32_t kSlot37 = 0x560000;

class CycleSpinnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Vtable entries are 4 bytes wide, so slot 37 sits at byte 148.
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRec);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2EE920, 0.5f);
    stf32(guest_data::FloatThousandth, 0.1f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::GameClock, 3.0f);
    fake(kSlot37, "S37").pops(8);
    fake(guest_addr::CreateModelForObject, "Model").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // Mirrors just the mode store of the real function. The timers, the matched byte and the
    // notified byte keep what was there before.
    mode_ = &fake(guest_addr::CycleSpinner_SetMode, "Mode").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + 1036, k.args[0]); });
    notify_ = &fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    fake(guest_addr::CycleSpinner_UpdateSound, "Sound");
  }
  FakeGuestFunction *mask_, *mode_, *notify_, *tick_;
};

TEST_F(CycleSpinnerTest, SetupFromThePlacement) {
  // Clears 30 words, 120 bytes, so that record fields a test leaves out read as 0.
  guest_fill32(kRec, 0, 30);
  st32(kRec + 36, 0x8008);
  put_floats(kRec + 52, {4.0f, 2.0f, 3.0f, 5.0f});
  st32(kRec + 68, 0x44000055u);
  // This sound ID comes out as 0x1AF00553 below, while 0x1AF00099 in the next test is kept as it
  // is.
  st32(kRec + 84, 0x1AF00001u);
  st32(kObj + 1064, 0);
  EXPECT_EQ(call_this(CycleSpinner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1036), 2u);
  EXPECT_EQ(mode_->calls().back().args[0], 2u);
  EXPECT_EQ(floats_at(kObj + 1044, 4), (std::vector<float>{4.0f, 2.0f, 3.0f, 5.0f}));
  EXPECT_EQ(ld32(kObj + 1072), 0x44000055u);
  EXPECT_EQ(ld32(kObj + 1080), 0x1AF00553u);
  EXPECT_EQ(mask_->calls().size(), 2u);
  EXPECT_EQ(mask_->calls()[0].args[1], 1u);
  EXPECT_EQ(mask_->calls()[1].args[1], 3u);
  EXPECT_EQ(ld8(kObj + 1068), 1u);
  EXPECT_EQ(ld8(kObj + 1076), 0u);
}

TEST_F(CycleSpinnerTest, SetupWithoutAModeOneLengthStartsAtFullLevelAndTheSavedBitSkipsTheWait) {
  guest_fill32(kRec, 0, 30);
  st32(kRec + 36, 0x4);
  stf32(kRec + 52, 4.0f);
  st32(kRec + 84, 0x1AF00099u);
  // The saved bit 0x4000 in the state word is what clears the wait bit 0x4 copied from the record,
  // so the placement flags end at 0.
  st32(kObj + 1064, 0x4000);
  call_this(CycleSpinner_Setup, kObj);
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  // No rise length was written, so the level starts at the record's full level of 4.
  EXPECT_EQ(ldf32(kObj + 1040), 4.0f);
  EXPECT_EQ(ld32(kObj + 1080), 0x1AF00099u);
  EXPECT_EQ(mode_->calls().size(), 2u);
}

TEST_F(CycleSpinnerTest, WaitingForTheFlagOnlyNotifies) {
  st32(kObj + 1060, 0x4);
  st32(kObj + 1072, 0x44000055u);
  // The flag's value comes back through the pointer in the second argument, so the fake writes
  // there; 0 keeps the spinner waiting.
  auto& test = fake(guest_addr::TestProgressFlag, "Test").pops(8).does(
      [](GuestContext&, const FakeCall& k) { st32(k.args[1], 0); });
  EXPECT_EQ(call_this(CycleSpinner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(test.calls()[0].args[0], 0x44000055u);
  ASSERT_EQ(notify_->calls().size(), 1u);
  EXPECT_EQ(notify_->calls()[0].args[1], 2u);
  EXPECT_EQ(notify_->calls()[0].args[2], 0u);
  // The flag set: running from then on.
  test.does([](GuestContext&, const FakeCall& k) { st32(k.args[1], 1); });
  st32(kObj + 1036, 1);
  call_this(CycleSpinner_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  EXPECT_EQ(notify_->calls().back().args[1], 1u);
}

TEST_F(CycleSpinnerTest, LevelEasesAndModesSwitch) {
  st32(kObj + 1060, 0x400);
  st32(kObj + 1036, 1);
  stf32(kObj + 1044, 4.0f);
  stf32(kObj + 1040, 0.0f);
  stf32(kObj + 1048, 1.0f);
  stf32(kObj + 1052, 6.0f);
  st8(kObj + 1068, 1);
  // Each update covers half of what is left to the full level 4: 0 + 2 = 2, 2 + 1 = 3, 3 + 0.5 =
  // 3.5.
  const float want[] = {2.0f, 3.0f, 3.5f};
  for (float w : want) {
    call_this(CycleSpinner_Update, kObj);
    EXPECT_EQ(ldf32(kObj + 1040), w);
  }
  // The angle adds up the levels after easing, with a frame factor of 1: 2 + 3 + 3.5 = 8.5.
  EXPECT_EQ(ldf32(kScene + 224), 8.5f);  // about z
  tick_->returns(0);
  call_this(CycleSpinner_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1036), 2u);
  // The Mode fake starts no timer, so the update itself wrote this pair: the fall length 6 from
  // offset 1052 and the clock, 3.
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{6.0f, 3.0f}));
  tick_->returns(1);
  // Halving gives 0.075, which is below the 0.1 that the fixture stores in FloatThousandth.
  stf32(kObj + 1040, 0.15f);
  call_this(CycleSpinner_Update, kObj);
  EXPECT_EQ(ldf32(kObj + 1040), 0.0f);  // 0.075 snaps to zero
  EXPECT_EQ(notify_->calls().back().args[1], 2u);
}

TEST_F(CycleSpinnerTest, TimerBNotifiesOnceAndTheMatchHold) {
  st32(kObj + 1060, 0x2000);
  st32(kObj + 1036, 1);
  st8(kObj + 1068, 0);
  st8(kObj + 1076, 0);
  st32(guest_data::ActiveCharacter, kChar);
  fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0x777);
  auto& sel = fake(guest_addr::CharacterA_GetSelectedObject, "Sel").returns(0x888);
  // One fake serves both timers, so A and B count as run out in the same update.
  tick_->returns(0);
  stf32(kObj + 1048, 0.0f);
  call_this(CycleSpinner_Update, kObj);
  EXPECT_EQ(mode_->calls().back().args[0], 1u);  // no match: mode 1 starts over
  EXPECT_EQ(ld8(kObj + 1076), 0u);
  EXPECT_EQ(notify_->calls().back().args[1], 1u);
  EXPECT_EQ(notify_->calls().back().args[2], 1u);
  EXPECT_EQ(ld8(kObj + 1068), 1u);
  size_t n = notify_->calls().size();
  // The selected object now equals the resource data, so the matched byte gets set instead of mode
  // 1 starting over.
  sel.returns(0x777);
  call_this(CycleSpinner_Update, kObj);
  EXPECT_EQ(ld8(kObj + 1076), 1u);
  // Timer B still reads as run out, but its notified byte at 1068 is already 1, so its message is
  // not repeated.
  EXPECT_EQ(notify_->calls().size(), n + 1);  // only the mode message
}

}  // namespace cycle_spinner_test
