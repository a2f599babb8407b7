/*
 * Runs the guest routines of D068, D1A8 and D638 on a made-up object and screen, with the routines
 * they call faked. Inputs are written at literal offsets, and the results are read from the
 * screen's words, EAX and the recorded calls. The D638 test depends on its order, since hiding the
 * screen has to undo what filling the counters wrote. The start test also covers how the x87
 * control word changes the scale.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace small_objects_d_test {

using namespace object_interface_support;

constexpr uint32_t kSmall = 0x530000, kScreen = 0x531000;
// Slot 60 is read from 0x5F0000 + 4 * 60 = 0x5F00F0, inside the 70-word table that SetUp writes.
constexpr uint32_t kVt = 0x5F0000, kS58 = 0x5F1000, kS60 = 0x5F1100;

class SmallObjectsDTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kScreen);
    std::vector<uint32_t> slots(70, 0);
    slots[58] = kS58;
    slots[60] = kS60;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kSmall, kVt);
    start_ = &fake(guest_addr::SmallObject_StartWithId, "StartWithId");  // answers nothing
  }
  FakeGuestFunction* start_;
};

TEST_F(SmallObjectsDTest, Tables) {
  fake(guest_addr::SmallObject_SyncKeyPair, "Sync").returns(4);
  EXPECT_EQ(call_this(SmallObjectD068_SetScreenTable, kSmall), 0);
  EXPECT_EQ(ld32(kScreen + 692), guest_data::SmallObjectD068_ScreenTable);
  EXPECT_EQ(ld32(kScreen + 696), 1u);
  // The fake's answer comes through because the routine jumps to it instead of calling it.
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(call_this(SmallObjectD1A8_SetScreenTable, kSmall), 0);
  EXPECT_EQ(ld32(kScreen + 692), guest_data::SmallObjectD1A8_ScreenTable);
  EXPECT_EQ(ld32(kScreen + 696), 5u);
}

TEST_F(SmallObjectsDTest, D068Start) {
  auto& goal = fake(guest_addr::ScreenGroup_GoalStatus, "Goal").pops(4).returns(0);
  auto& s58 = fake(kS58, "S58");
  EXPECT_EQ(call_this(SmallObjectD068_Start, kSmall), 0);
  EXPECT_EQ(goal.call(0).ecx, kScreen);
  EXPECT_EQ(goal.call(0).args[0], 0u);
  EXPECT_TRUE(s58.calls().empty());
  // Any answer but 0 calls slot 58 here, whereas BC48's update calls that slot for 2 alone.
  goal.returns(1);
  EXPECT_EQ(call_this(SmallObjectD068_Start, kSmall), 0);
  EXPECT_EQ(s58.calls().size(), 1u);
  EXPECT_EQ(start_->calls().back().ecx, kSmall);
}

TEST_F(SmallObjectsDTest, D638) {
  fake(guest_addr::SmallObject_ResetTextIds, "Reset");
  EXPECT_EQ(call_this(SmallObjectD638_Setup, kSmall), 0);
  EXPECT_EQ(ld32(kSmall + 352), 0x280001BAu);
  // The set-up stores its four IDs in one loop, so +352 and +364 check its two ends.
  EXPECT_EQ(ld32(kSmall + 364), 0x28000115u);
  EXPECT_EQ(lds32(kSmall + 320), -1);
  fake(guest_addr::TrialObject_Begin, "Select");
  // The two answers differ so that a swap would show: the sum belongs at +604, the timers at +600.
  fake(guest_addr::SmallObject_SumChildValues, "Sum").returns(12);
  fake(guest_addr::SmallObject_UpdateChildTimers, "Timers").returns(34);
  st32(kScreen + 608, 9);
  EXPECT_EQ(call_this(SmallObjectD638_FillScreenCounters, kSmall), 0);
  EXPECT_EQ(ldf32(kScreen + 572), 1.0f);
  EXPECT_EQ(ld32(kScreen + 604), 12u);
  EXPECT_EQ(ld32(kScreen + 600), 34u);
  EXPECT_EQ(ld8(kScreen + 584), 1u);
  EXPECT_EQ(ld32(kScreen + 608), 0u);
  auto& clear = fake(guest_addr::SmallObject_ClearFlagOnGlobalObject, "Clear");
  // Filling the counters left 0 here, so a new non-zero value is needed to see this routine clear
  // it.
  st32(kScreen + 608, 9);
  EXPECT_EQ(call_this(SmallObjectD638_HideScreen, kSmall), 0);
  EXPECT_EQ(ld8(kScreen + 584), 0u);
  EXPECT_EQ(ld32(kScreen + 608), 0u);
  EXPECT_EQ(clear.call(0).ecx, kSmall);
  auto& base = fake(guest_addr::TrialObject_RecordBest, "Base").returns(5);
  EXPECT_EQ(call_this(SmallObjectD638_JumpToBaseRoutine, kSmall), 0);
  EXPECT_EQ(base.call(0).ecx, kSmall);
}

// The scale is the counter times a float from guest data, so the test writes both before it runs
// the routine.
TEST_F(SmallObjectsDTest, D638Start) {
  fake(guest_addr::SmallObject_SumChildValues, "Sum").returns(12);
  fake(guest_addr::SmallObject_UpdateChildTimers, "Timers").returns(34);
  auto& s60 = fake(kS60, "S60");
  stf32(guest_data::Float_30D630, 0.5f);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  st32(guest_data::ProgressClampedValue, 0x80000000u);
  EXPECT_EQ(call_this(SmallObjectD638_Start, kSmall), 0);
  // 2147483648 * 0.5 = 1073741824; a signed load of the counter would give the negative of this.
  EXPECT_EQ(ldf32(kScreen + 572), 1073741824.0f);  // unsigned
  // The counter's 2^32 is added under the precision control, so at 0x007F 0x8E7A269F arrives
  // rounded to 24 bits: times 0x3DCE2B84 that gives 0x4D657D07 there (the exact counter
  // 0x4D657D06, as at 0x037F). Worked out with exact fractions.
  st32(guest_data::Float_30D630, 0x3DCE2B84u);
  // This counter needs all 32 bits. Rounded to 24 it becomes 0x8E7A2700, which is enough to move
  // the last bit of the product.
  st32(guest_data::ProgressClampedValue, 0x8E7A269Fu);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4D657D06u}, {0x007F, 0x4D657D07u}}) {
    // Bits 8 and 9 of the control word set the precision: 0x037F keeps 64-bit significands, 0x007F
    // cuts them to 24 bits.
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(SmallObjectD638_Start, kSmall), 0);
    EXPECT_EQ(ld32(kScreen + 572), want) << std::hex << cw;
  }
  // Puts full precision back for the runs below.
  c.g_fpu_cw = 0x037F;
  EXPECT_TRUE(s60.calls().empty());
  st32(guest_data::ProgressClampedValue, 0);
  EXPECT_EQ(call_this(SmallObjectD638_Start, kSmall), 0);
  EXPECT_EQ(s60.calls().size(), 1u);
  // The counters are still written after the slot 60 call.
  EXPECT_EQ(ld32(kScreen + 604), 12u);
  // Without a screen object only the timed start.
  st32(guest_data::GameStateInGameScreen, 0);
  // Empties the log so that it holds just the next run. The counter is still 0, so the lone entry
  // also shows that slot 60 is skipped without a screen.
  clear_calls();
  EXPECT_EQ(call_this(SmallObjectD638_Start, kSmall), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StartWithId"}));
}

}  // namespace small_objects_d_test
