/*
 * Tests both rate objects and the sequencer on plain guest memory, with the engine calls faked and
 * the fields set by raw offset. Object A is checked for its phase and offset, object B for
 * stepping and clamping its angle, and the sequencer for the slots it reports as the clock is
 * moved by hand. The same offsets mean different things per class: 1176 is A's speed but B's
 * level, so each test fills in its own layout.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace timed_rates_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kPairs = 0x541000;

// Gives each test an object with its own function table, where slot 37 is a fake that removes two
// arguments. The fakes shared by the updates are installed here, and the move is kept in a member
// because several tests count its calls.
class TimedRatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // With the threshold at 0, any positive factor advances the phase.
    stf32(guest_data::FloatThreeTenths, 0.0f);
    stf64(guest_data::DoubleTwoPi, 6.283185307179586);
    st32(kObj, kVtable);
    st32(kVtable + 4 * 37, 0x600000);
    fake(0x600000, "Slot37").pops(8);
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "ClearA");
    fake(guest_addr::Object_ClearModelSlotB, "ClearB");
    move_ = &fake(guest_addr::TimedObject_MoveAndCarry, "MoveAndCarry");
  }
  FakeGuestFunction* move_ = nullptr;
};

TEST_F(TimedRatesTest, ASetupSnapshotsFirstAndTakesNonZeroWords) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // The scene word is still zero here, so the setup stops right after the snapshot.
  call_this(TimedRateObjectA_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot"}));
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  // The first and last values are the speed and amplitude already in the object. The node then
  // replaces 0.01 with 0.05, while its zero keeps 2.0.
  put_floats(kObj + 1176, {0.01f, 0.0f, 0.0f, 2.0f});
  put_floats(kNode + 52, {0.05f, 0.0f});
  clear_calls();
  call_this(TimedRateObjectA_Setup, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "Attach", "Mask", "Slot37"}));
  EXPECT_EQ(attach.call(0).args[0], 0x02000175u);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(floats_at(kObj + 1176, 4), (std::vector<float>{0.05f, 0.0f, 0.0f, 2.0f}));
}

TEST_F(TimedRatesTest, AUpdateAdvancesThePhaseOnlyWithAPositiveFactor) {
  st32(kObj + 4, kScene);
  // The order is speed, factor, phase, amplitude, so the new phase is 0.25 + 0.5 x 2 = 1.25.
  put_floats(kObj + 1176, {0.5f, 2.0f, 0.25f, 3.0f});
  put_floats(kObj + 1096, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(TimedRateObjectA_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1184), 1.25f);
  EXPECT_EQ(floats_at(kObj + 1096, 4)[0], 0.0f);
  EXPECT_NEAR(ldf32(kObj + 1100), std::sin(1.25) * 3.0, 1e-6);
  EXPECT_EQ(floats_at(kObj + 1104, 2), (std::vector<float>{0.0f, 0.0f}));
  // A factor of 0 holds the phase, but the offset is still worked out again and replaces the 9.0
  // put there.
  stf32(kObj + 1180, 0.0f);
  stf32(kObj + 1100, 9.0f);
  call_this(TimedRateObjectA_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1184), 1.25f);
  EXPECT_NEAR(ldf32(kObj + 1100), std::sin(1.25) * 3.0, 1e-6);
  // With no scene object even a positive factor moves nothing. The 9.0 survives, and only the move
  // call is still made.
  st32(kObj + 4, 0);
  stf32(kObj + 1180, 2.0f);
  stf32(kObj + 1100, 9.0f);
  call_this(TimedRateObjectA_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1184), 1.25f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1100), 9.0f);
  EXPECT_EQ(move_->calls().size(), 3u);
}

TEST_F(TimedRatesTest, ReceiversTakeTheRecordValue) {
  // The record holds a pointer at 24, and the value is the second word behind it. 0x3F000000 is
  // 0.5 as a float, compared as bits because the receivers do not convert it.
  st32(kRecord + 24, kPairs);
  st32(kPairs + 4, 0x3F000000u);
  EXPECT_EQ(call_this(TimedRateObjectA_Receive, kObj, 0u, kRecord), 8);
  EXPECT_EQ(ld32(kObj + 1180), 0x3F000000u);
  EXPECT_EQ(call_this(TimedRateObjectB_Receive, kObj, 0u, kRecord), 8);
  EXPECT_EQ(ld32(kObj + 1176), 0x3F000000u);
  // The 1 is a marker that a null record must leave in place.
  st32(kObj + 1176, 1);
  call_this(TimedRateObjectB_Receive, kObj, 0u, 0u);
  EXPECT_EQ(ld32(kObj + 1176), 1u);
}

TEST_F(TimedRatesTest, BLoadParameters) {
  st32(kObj + 16, kNode);
  st32(kNode + 36, 0x66);
  // The zero step keeps 0.01, while the threshold goes from 0.5 to 0.25.
  put_floats(kNode + 52, {0.0f, 0.25f});
  put_floats(kObj + 1180, {0.01f, 0.5f});
  call_this(TimedRateObjectB_LoadParameters, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0x66u);
  EXPECT_EQ(floats_at(kObj + 1180, 2), (std::vector<float>{0.01f, 0.25f}));
}

TEST_F(TimedRatesTest, BTiltsStepByStepTowardsItsTarget) {
  st32(kObj + 4, kScene);
  put_floats(kObj + 1176, {0.5f, 0.5f, 0.5f});  // level equal to the threshold: tilt down
  stf32(kScene + 216, -1.0f);
  call_this(TimedRateObjectB_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kScene + 216), -1.5f);
  // -1.5 - 0.5 would pass the target, so the angle is clamped. The bits are compared to show that
  // it lands exactly on -pi/2.
  call_this(TimedRateObjectB_Update, kObj);
  EXPECT_EQ(ld32(kScene + 216), 0xBFC90FDBu);
  stf32(kObj + 1176, 0.75f);  // above: back up to 0
  call_this(TimedRateObjectB_Update, kObj);
  EXPECT_NEAR(ldf32(kScene + 216), -1.0707964f, 1e-6);
  // -0.25 + 0.5 would overshoot to 0.25 and is clamped to 0.
  stf32(kScene + 216, -0.25f);
  call_this(TimedRateObjectB_Update, kObj);
  EXPECT_EQ(ld32(kScene + 216), 0u);
  EXPECT_EQ(move_->calls().size(), 4u);
  // Object B leaves before the move when it has no scene object, so the count stays at 4.
  st32(kObj + 4, 0);
  call_this(TimedRateObjectB_Update, kObj);
  EXPECT_EQ(move_->calls().size(), 4u);
}

TEST_F(TimedRatesTest, BTakesOneHundredAndFiftyEightStepsAtTheDefaultStep) {
  st32(kObj + 4, kScene);
  put_floats(kObj + 1176, {0.0f, 0.01f, 0.5f});
  stf32(kScene + 216, 0.0f);
  // pi/2 divided by 0.01 is about 157.08, so 157 steps fall short and the 158th is clamped. The
  // limit of 1000 ends the loop if the exact target is never reached.
  int n = 0;
  while (ld32(kScene + 216) != 0xBFC90FDBu && n < 1000) {
    call_this(TimedRateObjectB_Update, kObj);
    ++n;
  }
  EXPECT_EQ(n, 158);
}

TEST_F(TimedRatesTest, SequencerLoadsAndFiresSlotsAsTheirPhasesWrap) {
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  stf32(guest_data::Float_2F619C, 0.5f);
  st32(kObj + 16, kNode);
  // The zero word keeps the rate of 4.0 set on the next line, and 0.25 goes into the spacing.
  put_floats(kNode + 52, {0.0f, 0.25f});
  put_floats(kObj + 1060, {4.0f, 0.7853982f});
  // Non-zero phases show that the load really clears all eight.
  for (uint32_t i = 0; i < 8; ++i) stf32(kObj + 1028 + 4 * i, 1.0f);
  EXPECT_EQ(call_this(TimerArcObject_LoadParameters, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1060), 4.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1064), 0.78539819f);  // 0.25 x 6.2831855 x 0.5
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kObj + 1028 + 4 * i), 0u);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  // 0.1 x 4.0 puts slot 0 at 0.4 and the others up to 7 pi/4 further on. All are above the cleared
  // phases, so none counts as a wrap.
  stf32(guest_data::GameClock, 0.1f);
  EXPECT_EQ(call_this(TimerArcObject_Update, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(notify.calls().empty());  // nothing fires right after the load
  // Slot 7 sits at 0.4 + 7 pi/4 = 5.898; 0.1 s later it has passed one turn.
  stf32(guest_data::GameClock, 0.2f);
  // Slot 7 is now at 0.8 + 5.498 = 6.298, which wraps to about 0.015. Slot 6 has only reached
  // 5.512 and keeps rising.
  call_this(TimerArcObject_Update, kObj, 0u);
  ASSERT_EQ(notify.calls().size(), 1u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 7u);
  // Zero spacing puts every slot at the same phase. Slot 4 was at 3.94, just below 4.0, and slot 7
  // had already wrapped, so neither fires.
  stf32(kObj + 1064, 0.0f);
  stf32(guest_data::GameClock, 1.0f);
  call_this(TimerArcObject_Update, kObj, 0u);  // all at 4.0 now: slots 5 and 6 were above it
  EXPECT_EQ(notify.calls().size(), 3u);
  // 6.4 less one turn is about 0.117, below the 4.0 stored in every slot.
  stf32(guest_data::GameClock, 1.6f);  // 6.4: every slot wraps together
  call_this(TimerArcObject_Update, kObj, 0u);
  EXPECT_EQ(notify.calls().size(), 3u + 8u);
}

}  // namespace timed_rates_test
