/*
 * Runs two mode handlers against a guest object whose helper functions are replaced by recording
 * fakes. SetUp installs the fakes and one threshold; a test then writes object fields at raw
 * offsets, calls a handler with 1 for entry or 0 for a step, and checks the fields and the call
 * log. The fakes for the distance and the gone answer read fixture members when called, so a test
 * can change the answer between two steps.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f_states.h"

namespace modes_4_12_test {

constexpr uint32_t kObj = 0x500000;

class Modes412Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The limit mode 4 compares the trail distance with; the default distance_ of 5.0 lies above
    // it, so a plain step stays in its mode.
    stf32(guest_data::Float_3150C4, 2.0f);
    settle_ = &fake(guest_addr::ThirteenModeObject_SettleIdleAnimation, "settle").pops(4);
    trail_ = &fake(guest_addr::ThirteenModeObject_FollowCharacterTrail, "trail").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(distance_); });
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
    init_ = &fake(guest_addr::ThirteenModeObject_InitHomingSlots, "init");
    slot_ = &fake(guest_addr::ThirteenModeObject_StepHomingSlot, "slot").pops(4);
    spot_ = &fake(guest_addr::ThirteenModeObject_FollowSpotNearCharacter, "spot").returns_st0(1.0);
    gone_ = &fake(guest_addr::ThirteenModeObject_HomingObjectsGone, "gone").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(gone_answer_ ? 1 : 0); });
  }
  double distance_ = 5.0;
  bool gone_answer_ = true;
  FakeGuestFunction *settle_, *trail_, *enter_, *init_, *slot_, *spot_, *gone_;
};

TEST_F(Modes412Test, Mode4TrailsUntilTheCharacterIsNear) {
  // Preset so that the later check for 4 shows the field was left alone.
  st32(kObj + 1188, 4);
  EXPECT_EQ(call_this(ThirteenModeObject_Mode4, kObj, 1u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(call_this(ThirteenModeObject_Mode4, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"settle", "trail"}));
  EXPECT_EQ(ldf32(kObj + 1248), 0.75f);
  EXPECT_EQ(settle_->call(0).args[0], 0u);
  distance_ = 2.0;  // equal: stays
  call_this(ThirteenModeObject_Mode4, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  // 1.5 is below 2.0, so mode 3 is set; one enter call over all three steps proves the first two
  // made none.
  distance_ = 1.5;
  call_this(ThirteenModeObject_Mode4, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  EXPECT_EQ(enter_->count(), 1u);
}

TEST_F(Modes412Test, Mode12EntryPreparesTheSlots) {
  // Argument 2 is neither entry nor step, and must still pop its 4 bytes.
  EXPECT_EQ(call_this(ThirteenModeObject_Mode12, kObj, 2u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(call_this(ThirteenModeObject_Mode12, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + 1208), 3u);
  EXPECT_EQ(init_->call(0).ecx, kObj);
}

TEST_F(Modes412Test, Mode12StepsTheSlotsThenTrailsToTheCharacter) {
  st32(kObj + 1208, 3);
  call_this(ThirteenModeObject_Mode12, kObj, 0u);
  ASSERT_EQ(slot_->count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(slot_->call(i).args[0], i);
  EXPECT_EQ(ld32(kObj + 1208), 3u);
  // The same step value 3 now ends at 0, so the distance decides it and not the number of steps.
  distance_ = 1.0;
  call_this(ThirteenModeObject_Mode12, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // With step 1 the slots still run, but nothing trails the character.
  st32(kObj + 1208, 1);
  clear_calls();
  call_this(ThirteenModeObject_Mode12, kObj, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot", "slot", "slot", "slot"}));
}

TEST_F(Modes412Test, Mode12LeavesAbove128WhenTheObjectsAreGone) {
  st32(kObj + 1188, 12);
  st32(kObj + 1208, 0);
  // 128 is the last value at which the handler does not even ask whether the objects are gone;
  // from 129 it asks and obeys the answer.
  st32(guest_data::ProgressClampedValue, 128);
  call_this(ThirteenModeObject_Mode12, kObj, 0u);
  EXPECT_EQ(gone_->count(), 0u);
  EXPECT_EQ(spot_->count(), 1u);
  st32(guest_data::ProgressClampedValue, 129);
  gone_answer_ = false;
  call_this(ThirteenModeObject_Mode12, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1188), 12u);
  gone_answer_ = true;
  call_this(ThirteenModeObject_Mode12, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  EXPECT_EQ(enter_->count(), 1u);
}

}  // namespace modes_4_12_test
