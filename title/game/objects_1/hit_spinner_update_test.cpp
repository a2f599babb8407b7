/*
 * Runs the spinner's update from its main entry and from its second entry against guest memory
 * laid out by hand, with the functions it calls faked. The fakes for the flag test and the timer
 * act on that memory, so an update sees the flag state a test chose and the timer words the code
 * itself wrote. Tests then check the stored speed, target, timer and rotation, and which listener,
 * flag and model calls were made. The last test compares exact bits at two x87 precisions.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace hit_spinner_update_test {

constexpr uint32_t kObj = 0x530000, kScene = 0x532000, kRecord = 0x538000;

// Reads a recorded argument word back as the float whose bits it holds.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Holds the round constants and the fakes shared by the tests. The flag reads as clear unless a
// test sets flag_state_.
class HitSpinnerUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatFifty, 50.0f);
    // Multiplied by the frame factor of 0.5 below, this makes the target decay by 1 per update,
    // which is easy to follow.
    stf32(guest_data::FloatThousandth, 2.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::GameClock, 10.0f);
    st32(kObj + 1088, 0x44000050u);
    st32(kObj + 1108, 0x02000001u);
    st32(kObj + 1112, 0x02000002u);
    // Writes the chosen state through the address in the second argument, as the update expects to
    // find it in its frame.
    test_ = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { st32(k.args[1], flag_state_); g.set_al(1); });
    set_ = &fake(guest_addr::SetProgressFlag, "Set").pops(4);
    clear_ = &fake(guest_addr::ClearProgressFlag, "Clear").pops(4);
    // Reports running when the timer's first word, the remaining time, is non-zero. It takes
    // nothing off; the counting is left to the inline tick under test.
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").does(
        [](GuestContext& g, const FakeCall& k) { g.set_al(ldf32(k.ecx) != 0.0f ? 1 : 0); });
    model_ = &fake(guest_addr::HitSpinner_SetModelId, "Model").pops(4);
    fake(guest_addr::HitSpinner_UpdateLoopSound, "Loop");
    create_ = &fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(kRecord);
    // Leaves the remaining time on the x87 stack, where the code pops the result.
    updb_ = &fake(guest_addr::CountdownTimer_UpdateB, "UpdB").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(ldf32(k.ecx)); });
    append_ = &fake(guest_addr::PairArray_Append, "Append").pops(8);
    all_ = &fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "All").pops(12);
    mask_ = &fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Mask").pops(12);
    fake(guest_addr::SmallRecord28_dtor, "Dtor");
    free_ = &fake(guest_addr::MemFree, "Free");
  }
  int update() {
    // A marker that the update must restore, since it borrows ESI for the object. Each test that
    // goes through this helper also checks the return value 2.
    c.g_esi = 0x1234;
    int popped = call_this(HitSpinner_FrameUpdate, kObj);
    EXPECT_EQ(c.g_esi, 0x1234u);
    EXPECT_EQ(c.g_eax, 2u);
    return popped;
  }
  uint32_t flag_state_ = 0;
  FakeGuestFunction *test_, *set_, *clear_, *tick_, *model_, *create_, *updb_, *append_, *all_, *mask_, *free_;
};

// speed 0 -> target 10 at divisor 10: speed 1; target decays by 2 x 0.5 to 9; x = 2 x 1 x (1 / 4).
TEST_F(HitSpinnerUpdateTest, EasesSpinsAndFillsTheTimer) {
  stf32(kObj + 1048, 0.0f);
  stf32(kObj + 1084, 10.0f);
  stf32(kObj + 1052, 4.0f);
  stf32(kObj + 1056, 2.0f);
  // The stamp equals the clock, so ticking takes off nothing and the timer shows just what the
  // spin put in.
  put_floats(kObj + 1060, {0.0f, 10.0f});
  st32(kObj + 1072, 0x2 | 0x8);  // spin about y, reversed
  // Y turns from 5 to 5 - 1 = 4 as the spin is reversed, and the other axes have no flag bit.
  put_floats(kScene + 216, {0.0f, 5.0f, 0.0f, 0.0f});
  st32(kObj + 1092, 0);
  st32(kObj + 1096, 2);
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(ldf32(kObj + 1048), 1.0f);
  EXPECT_EQ(ldf32(kObj + 1084), 9.0f);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{0.5f, 10.0f}));
  EXPECT_EQ(ldf32(kScene + 220), 4.0f);
  EXPECT_EQ(ldf32(kObj + 1048), 1.0f);  // the stored speed keeps its sign
  // Active: the attachment record gets {key, 0.5 / 2} then {key, 0.5}; message 1.
  ASSERT_EQ(append_->calls().size(), 2u);
  EXPECT_EQ(append_->calls()[0].args[1], 0x48000003u);
  EXPECT_EQ(as_float(append_->calls()[0].args[0]), 0.25f);
  EXPECT_EQ(as_float(append_->calls()[1].args[0]), 0.5f);
  EXPECT_EQ(create_->calls()[0].args[0], 10u);
  EXPECT_EQ(all_->calls()[0].args[0], kObj);
  EXPECT_EQ(all_->calls()[0].args[1], kRecord);
  EXPECT_EQ(all_->calls()[0].args[2], 1u);
  EXPECT_EQ(free_->calls()[0].args[0], kRecord);
  EXPECT_EQ(ld32(kObj + 1096), 1u);
  EXPECT_EQ(set_->calls()[0].args[0], 0x44000050u);
  EXPECT_EQ(model_->calls()[0].args[0], 0x02000001u);
}

TEST_F(HitSpinnerUpdateTest, SlowingDownUsesTheLargerDivisorAndTheFlagIsCleared) {
  // The target lies below the speed, so the timer is not filled and stays at zero. That gives
  // message 2, the idle model and, with the flag set beforehand, the clearing call.
  stf32(kObj + 1048, 10.0f);
  stf32(kObj + 1084, 0.0f);
  stf32(kObj + 1052, 4.0f);
  put_floats(kObj + 1060, {0.0f, 10.0f});
  st32(kObj + 1072, 0);
  st32(kObj + 1092, 0);
  flag_state_ = 1;
  update();
  EXPECT_EQ(ldf32(kObj + 1048), 9.8f);  // 10 + (1 / 50) x (0 - 10)
  EXPECT_EQ(ldf32(kObj + 1084), 0.0f);  // decay floored at 0
  EXPECT_EQ(all_->calls()[0].args[2], 2u);
  EXPECT_EQ(clear_->calls()[0].args[0], 0x44000050u);
  EXPECT_TRUE(set_->calls().empty());
  EXPECT_EQ(model_->calls()[0].args[0], 0x02000002u);
}

TEST_F(HitSpinnerUpdateTest, SavedCompletionKeepsTheTimerFullAndTheFlag) {
  // With no configured speed the saved bit alone refills the timer: the period 3 replaces the 0,
  // stamped with clock 10.
  stf32(kObj + 1052, 0.0f);
  stf32(kObj + 1056, 3.0f);
  stf32(kObj + 1084, 5.0f);
  put_floats(kObj + 1060, {0.0f, 1.0f});
  st32(kObj + 1092, 1);
  flag_state_ = 1;
  update();
  EXPECT_EQ(ldf32(kObj + 1048), 0.5f);  // eased a tenth of the way to 5
  EXPECT_EQ(ldf32(kObj + 1084), 5.0f);  // no decay with the saved bit
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{3.0f, 10.0f}));
  // The timer runs and the flag was already set, so there is no change to pass on.
  EXPECT_TRUE(clear_->calls().empty());
}

TEST_F(HitSpinnerUpdateTest, MaskReportOnlyOnAChangeAndTheOverride) {
  // Bit 1 selects the mask report. The last message is already 2 and the stopped timer gives 2
  // again, so nobody is told.
  st32(kObj + 1092, 2);
  put_floats(kObj + 1060, {0.0f, 10.0f});
  st32(kObj + 1096, 2);
  update();
  EXPECT_TRUE(mask_->calls().empty());
  EXPECT_TRUE(create_->calls().empty());
  // Placement bit and byte together force message 1 while the timer is still at zero. That differs
  // from the stored 2 and is sent once; the update after it finds 1 stored and stays quiet.
  st32(kObj + 1100, 0x8000);
  st8(kObj + 1104, 1);
  update();
  ASSERT_EQ(mask_->calls().size(), 1u);
  EXPECT_EQ(mask_->calls()[0].args[0], kObj);
  EXPECT_EQ(mask_->calls()[0].args[1], 1u);
  EXPECT_EQ(mask_->calls()[0].args[2], 0u);
  update();
  EXPECT_EQ(mask_->calls().size(), 1u);
}

TEST_F(HitSpinnerUpdateTest, NoRecordNoAttachmentMessageButTheMessageIsKept) {
  // A failed creation must skip the attachments, yet the last message still moves from 1 to 2.
  create_->returns(0);
  st32(kObj + 1092, 0);
  st32(kObj + 1096, 1);
  put_floats(kObj + 1060, {0.0f, 10.0f});
  update();
  EXPECT_TRUE(all_->calls().empty());
  EXPECT_EQ(ld32(kObj + 1096), 2u);
}

TEST_F(HitSpinnerUpdateTest, SecondEntryResumesAtTheReport) {
  st32(kObj + 1092, 2);
  st32(kObj + 1096, 1);
  put_floats(kObj + 1060, {0.0f, 10.0f});
  // The frame as the main entry leaves it: the state word over the caller's ESI, over the
  // return address; the entry is jumped to.
  c.push(0xDEAD);
  // Stands for the caller's ESI and differs from the object address, so the check below shows that
  // it came off the stack.
  c.push(0x7777);
  c.push(1);  // the flag was set
  c.g_esi = kObj;
  uint32_t esp = c.g_esp;
  HitSpinner_FrameUpdate_Entry420A6();
  // Twelve bytes are gone: the state word, the saved ESI and the return address.
  EXPECT_EQ(c.g_esp, esp + 12);
  EXPECT_EQ(c.g_esi, 0x7777u);
  // Timer at zero gives message 2 against a stored 1, so the mask report goes out. The pushed
  // state 1 then leads to the clearing call.
  EXPECT_EQ(mask_->calls()[0].args[1], 2u);
  EXPECT_EQ(clear_->calls()[0].args[0], 0x44000050u);
  // The flag is read by the main entry alone; here its state comes from the pushed word.
  EXPECT_TRUE(test_->calls().empty());
}

// The ease speed + (1 / 10) x (target - speed) keeps the quotient, the difference and the product
// on the x87 stack: 0.101 towards 6.977 gives 0x3F49E1B1 at 0x037F and 0x3F49E1B2 at 0x007F.
// Worked out with exact fractions, one rounding per step.
TEST_F(HitSpinnerUpdateTest, EaseAtBothPrecisions) {
  struct Case {
    uint32_t cw, speed;
  };
  for (Case k : {Case{0x037F, 0x3F49E1B1u}, Case{0x007F, 0x3F49E1B2u}}) {
    c.g_fpu_cw = k.cw;
    // Speed and target are written again on each pass because the update changes both.
    stf32(kObj + 1048, 0.101f);
    stf32(kObj + 1084, 6.977f);
    stf32(kObj + 1052, 0.0f);
    st32(kObj + 1072, 0);
    update();
    // The two results are one bit step apart, so the stored word is compared instead of a rounded
    // float.
    EXPECT_EQ(ld32(kObj + 1048), k.speed) << std::hex << k.cw;
  }
}

}  // namespace hit_spinner_update_test
