/*
 * Runs the body-group routines against a group of three bodies built by hand in guest memory. Both
 * vtables are filled in by the fixture: body slots lead to fakes that record their calls, while
 * the group's set-awake slot leads to the real routine, so a step that puts the group to sleep
 * goes through it. Tests change awake bytes, flags or the sleep monitor, call a routine, then
 * check which bodies were reached and what the monitor holds.
 */
#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"

namespace body_group_test {

constexpr uint32_t kGroup = 0x500000;
constexpr uint32_t kGroupVt = 0x560000;
constexpr uint32_t kBodyVt = 0x560100;
constexpr uint32_t kArray = 0x501000;
constexpr uint32_t kRing = 0x502000;
constexpr uint32_t kBodies[3] = {0x510000, 0x511000, 0x512000};
constexpr uint32_t kFns = 0x570000;
// This is 2^-10, exact in float32. It is stored in the FloatZero cell and differs from 0, so a
// sample of exactly 0 cannot have been read from that cell.
constexpr float kSleepingPeak = 0.0009765625f;

// Each slot gets its own address, 0x10 apart, so a fake is tied to one slot: slot 19 is 0x570000 +
// 0x130 = 0x570130.
uint32_t body_fn(uint32_t slot) { return kFns + 0x10 * slot; }

class BodyGroupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, kSleepingPeak);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    for (uint32_t s = 0; s < 23; ++s) st32(kBodyVt + 4 * s, body_fn(s));
    st32(kGroupVt + 4 * RigidBody::kSlotSetAwake, guest_addr::BodyGroup_SetAwake);
    put_object(kGroup, kGroupVt);
    st32(kGroup + BodyGroup::kBodyCount, 3);
    st32(kGroup + BodyGroup::kBodies, kArray);
    st8(kGroup + BodyGroup::kAwake, 1);
    for (uint32_t i = 0; i < 3; ++i) {
      put_object(kBodies[i], kBodyVt);
      st32(kArray + 4 * i, kBodies[i]);
      st8(kBodies[i] + RigidBody::kAwake, 1);
    }
    // The callee removes its one 4-byte argument, the time step, hence pops(4).
    step_ = &fake(body_fn(RigidBody::kSlotStep), "Body_Step").pops(4);
  }
  // Sets up sampling; a test that skips this call leaves the group without a ring. The index
  // starts at 0, so the first sample lands in the first float of the ring.
  void put_monitor(float threshold, float countdown, float period, uint32_t length) {
    uint32_t m = kGroup + BodyGroup::kMonitor;
    st32(m + SleepMonitor::kRing, kRing);
    stf32(m + SleepMonitor::kThreshold, threshold);
    stf32(m + SleepMonitor::kCountdown, countdown);
    stf32(m + SleepMonitor::kPeriod, period);
    st32(m + SleepMonitor::kIndex, 0);
    st32(m + SleepMonitor::kLength, length);
  }
  FakeGuestFunction* step_ = nullptr;
};

// Body 1 is asleep and body 2 carries the flag, which leaves body 0 as the one body a broadcast
// may reach. The value of call_this is the argument bytes popped: 4 for the step, 0 for slot 19.
TEST_F(BodyGroupTest, BroadcastConditions) {
  st8(kBodies[1] + RigidBody::kAwake, 0);
  st8(kBodies[2] + RigidBody::kFlags, RigidBody::kOutOfGroupCalls);
  EXPECT_EQ(call_this(BodyGroup_StepBodies, kGroup, 0.25f), 4);
  ASSERT_EQ(step_->count(), 1u);
  EXPECT_EQ(step_->call(0).ecx, kBodies[0]);
  EXPECT_EQ(std::bit_cast<float>(step_->call(0).args[0]), 0.25f);
  auto& s19 = fake(body_fn(19), "Body_19");
  auto& s20 = fake(body_fn(20), "Body_20");
  EXPECT_EQ(call_this(BodyGroup_BroadcastSlot19, kGroup), 0);
  EXPECT_EQ(s19.count(), 1u);
  call_this(BodyGroup_BroadcastSlot20, kGroup);
  EXPECT_EQ(s20.count(), 0u);  // body 0 has not enabled it
  st8(kBodies[0] + RigidBody::kSlot20Enabled, 1);
  call_this(BodyGroup_BroadcastSlot20, kGroup);
  EXPECT_EQ(s20.count(), 1u);
  // A count of 0 or less visits nobody.
  st32(kGroup + BodyGroup::kBodyCount, 0xFFFFFFFFu);
  // Read as signed, 0xFFFFFFFF is -1; an unsigned loop would run far past the three array entries.
  step_->clear();
  call_this(BodyGroup_StepBodies, kGroup, 0.25f);
  EXPECT_EQ(step_->count(), 0u);
}

// Body 1 already sleeps, so bodies 0 and 2 are switched, in array order. The low byte of the
// argument decides the state, yet the bodies receive the whole word 0x300.
TEST_F(BodyGroupTest, SetAwakeSwitchesEveryDifferingBody) {
  st8(kBodies[1] + RigidBody::kAwake, 0);
  st8(kBodies[2] + RigidBody::kFlags, RigidBody::kOutOfGroupCalls);
  auto& awake = fake(body_fn(RigidBody::kSlotSetAwake), "Body_SetAwake").pops(4);
  EXPECT_EQ(call_this(BodyGroup_SetAwake, kGroup, 0x300u), 4);  // low byte 0: asleep
  EXPECT_EQ(ld8(kGroup + BodyGroup::kAwake), 0);
  ASSERT_EQ(awake.count(), 2u);
  EXPECT_EQ(awake.call(0).ecx, kBodies[0]);
  EXPECT_EQ(awake.call(1).ecx, kBodies[2]);  // the flag does not keep it out
  EXPECT_EQ(awake.call(1).args[0], 0x300u);
}

TEST_F(BodyGroupTest, NoRingStepsEveryCall) {
  for (int i = 0; i < 3; ++i) call_this(BodyGroup_Step, kGroup, 1.0f);
  EXPECT_EQ(step_->count(), 9u);
}

// The countdown goes 1 - 1 = 0, which is not below zero: the index stays 0, and the three bodies
// are still stepped.
TEST_F(BodyGroupTest, CountdownSamplesOnlyBelowZero) {
  put_monitor(1.0f, 1.0f, 5.0f, 2);
  stf32(kRing, 0.0f);
  EXPECT_EQ(call_this(BodyGroup_Step, kGroup, 1.0f), 4);  // countdown exactly 0: no sample
  EXPECT_EQ(ldf32(kGroup + BodyGroup::kMonitor + SleepMonitor::kCountdown), 0.0f);
  EXPECT_EQ(ld32(kGroup + BodyGroup::kMonitor + SleepMonitor::kIndex), 0u);
  EXPECT_EQ(step_->count(), 3u);
}

TEST_F(BodyGroupTest, SampleIsThePeakActivityAndKeepsTheGroupAwake) {
  put_monitor(5.0f, 0.5f, 2.0f, 2);
  // Body 1: v = (1, 2, 2), w = (0, 3, 4): 9 + 0.3 x 5 = 10.5 (float32). Body 0 slower; body 2
  // asleep but still counted.
  stf32(kBodies[0] + RigidBody::kVelocity, 1.0f);
  std::vector<float> v1 = {1, 2, 2}, w1 = {0, 3, 4};
  for (uint32_t i = 0; i < 3; ++i) {
    stf32(kBodies[1] + RigidBody::kVelocity + 4 * i, v1[i]);
    stf32(kBodies[1] + RigidBody::kAngularVelocity + 4 * i, w1[i]);
  }
  stf32(kBodies[2] + RigidBody::kVelocity, 3.0f);  // 9, below body 1
  st8(kBodies[2] + RigidBody::kAwake, 0);
  // The countdown goes 0.5 - 1 = -0.5, so a sample is taken. It then restarts at the full period,
  // 2.0, without carrying the overshoot of 0.5 over.
  call_this(BodyGroup_Step, kGroup, 1.0f);
  EXPECT_EQ(ldf32(kRing), 10.5f);
  EXPECT_EQ(ld32(kGroup + BodyGroup::kMonitor + SleepMonitor::kIndex), 1u);
  EXPECT_EQ(ldf32(kGroup + BodyGroup::kMonitor + SleepMonitor::kCountdown), 2.0f);
  EXPECT_EQ(step_->count(), 2u);  // bodies 0 and 1 stepped
  // Next sample at index 1 wraps the index back to 0.
  stf32(kGroup + BodyGroup::kMonitor + SleepMonitor::kCountdown, 0.0f);
  call_this(BodyGroup_Step, kGroup, 1.0f);
  EXPECT_EQ(ld32(kGroup + BodyGroup::kMonitor + SleepMonitor::kIndex), 0u);
}

TEST_F(BodyGroupTest, QuietGroupFallsAsleepWithItsBodies) {
  st32(kGroup + BodyGroup::kBodyCount, 0);
  put_monitor(0.5f, 0.0f, 1.0f, 1);
  // The old 99 lies above the threshold of 0.5, so the group can fall asleep only if the new
  // sample replaces it before the decision. With a length of 1, each sample lands in this same
  // place.
  stf32(kRing, 99.0f);
  call_this(BodyGroup_Step, kGroup, 0.25f);
  EXPECT_EQ(ldf32(kRing), 0.0f);  // no bodies: a sample of 0
  EXPECT_EQ(ld8(kGroup + BodyGroup::kAwake), 0);
  EXPECT_EQ(step_->count(), 0u);
  // Asleep, the peak is the constant; below the threshold it calls slot 21 with 0 again.
  stf32(kGroup + BodyGroup::kMonitor + SleepMonitor::kCountdown, 0.0f);
  // The group's vtable slot holds this address, so the fake now catches the call that the first
  // step sent to the real routine.
  auto& again = fake(guest_addr::BodyGroup_SetAwake, "BodyGroup_SetAwake").pops(4);
  call_this(BodyGroup_Step, kGroup, 0.25f);
  ASSERT_EQ(again.count(), 1u);
  EXPECT_EQ(again.call(0).args[0], 0u);
}

}  // namespace body_group_test
