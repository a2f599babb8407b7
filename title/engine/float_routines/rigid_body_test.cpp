/*
 * Exercises the body routines around the step: setting and rescaling mass, resetting accumulators,
 * the linear step, the driver table look-up, waking and sleeping, and the peak of the activity
 * ring. Each test writes fields straight into guest memory, calls one routine with the body or
 * group as its object, and reads back the record, EAX or the x87 stack. Step and reset belong
 * together: the step applies a limited share of the impulse and leaves it stored, and the reset
 * keeps the remainder for later. Waking and peak activity meet in the sleep monitor's ring.
 */
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/float_routines/frame_drivers.h"

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"

namespace rigid_body_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kOwner = 0x501000;
constexpr uint32_t kOwnerVt = 0x560000;
constexpr uint32_t kOwnerSetAwake = 0x570000;
constexpr uint32_t kRing = 0x502000;
// The title image's constants as the tests set them.
constexpr float kMinMass = 0.0009765625f;  // also the peak of a sleeping owner
constexpr float kFallbackInverse = 1000.0f;
constexpr float kWakeSample = 100.0f;
constexpr float kGravity = -9.8f;
constexpr float kLimit = 1.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class RigidBodyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Non-zero on purpose of the checks: a result read from this constant can be told from a
    // literal 0, as PeakActivity does for a sleeping body and an empty ring.
    stf32(guest_data::FloatZero, kMinMass);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatHundred, kWakeSample);
    stf32(guest_data::BodyFallbackInverseMass, kFallbackInverse);
    stf32(guest_data::BodyGravity, kGravity);
    stf32(guest_data::BodyImpulseLimit, kLimit);
    stf32(guest_data::FloatThreeTenths, 0.3f);
  }
  void put_vec(uint32_t at, std::vector<float> v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
  }
};

TEST_F(RigidBodyTest, SetMassTable) {
  // A mass equal to the minimum already takes the fallback inverse, as do NaN and negative masses;
  // just above it the inverse is 1 / mass. The mass itself is stored as given, even when refused
  // for the inverse, and is compared by bits because NaN never equals itself.
  const struct {
    float mass, inverse;
  } cases[] = {{2.0f, 0.5f},
               {kMinMass, kFallbackInverse},
               {kNaN, kFallbackInverse},
               {-3.0f, kFallbackInverse}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(LinearBody_SetMass, kBody, k.mass), 4);
    EXPECT_EQ(bits(ldf32(kBody + RigidBody::kMass)), bits(k.mass));
    EXPECT_EQ(ldf32(kBody + RigidBody::kInverseMass), k.inverse) << k.mass;
  }
}

// Inverse inertia is scaled by old mass x new inverse mass, so it follows the mass: 1.519 x 1.04 /
// 5.52 is about 0.2862. The w lane is left alone.
TEST_F(RigidBodyTest, RescaleMassScalesInertiaInTheGivenOrders) {
  stf32(kBody + RigidBody::kMass, 1.04f);
  put_vec(kBody + RigidBody::kInverseInertia, {1.519f, 1.519f, 0.5f, 9.0f});
  EXPECT_EQ(call_this(RigidBody_RescaleMass, kBody, 5.52f), 4);
  // (old x c) x inv for x and z, c x (inv x old) for y: these differ in the last bit here.
  EXPECT_EQ(bits(ldf32(kBody + RigidBody::kInverseInertia)), 0x3E928749u);
  EXPECT_EQ(bits(ldf32(kBody + RigidBody::kInverseInertia + 4)), 0x3E92874Au);
  EXPECT_EQ(ldf32(kBody + RigidBody::kInverseInertia + 12), 9.0f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kMass), 5.52f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kInverseMass), 1.0f / 5.52f);
  // Old mass 0: the inertia goes to 0 and stays there; a minimum mass takes the fallback.
  stf32(kBody + RigidBody::kMass, 0.0f);
  put_vec(kBody + RigidBody::kInverseInertia, {1.0f, 2.0f, 3.0f});
  call_this(RigidBody_RescaleMass, kBody, kMinMass);
  EXPECT_EQ(floats_at(kBody + RigidBody::kInverseInertia, 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(ldf32(kBody + RigidBody::kInverseMass), kFallbackInverse);
  stf32(kBody + RigidBody::kMass, 2.0f);
  put_vec(kBody + RigidBody::kInverseInertia, {1.0f, 2.0f, 3.0f});
  // A NaN mass takes the fallback inverse, so x becomes 1 x 2 x 1000 = 2000.
  call_this(RigidBody_RescaleMass, kBody, kNaN);
  EXPECT_EQ(floats_at(kBody + RigidBody::kInverseInertia, 3),
            (std::vector<float>{2000.0f, 4000.0f, 6000.0f}));
}

TEST_F(RigidBodyTest, ResetPutsWeightAndDecaysImpulse) {
  stf32(kBody + RigidBody::kMass, 2.0f);
  stf32(kBody + RigidBody::kGravityFactor, 0.5f);
  stf32(kBody + RigidBody::kInverseMass, 0.5f);
  put_vec(kBody + RigidBody::kForce, {7, 7, 7, 7});
  put_vec(kBody + RigidBody::kImpulse, {3, 4, 0, 8});  // |J| = 5, k = 2.5 > L = 1: g = 0.6
  stf32(kBody + RigidBody::kImpact, 5.0f);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    // Planted again for each control word, since the reset shrinks it.
    put_vec(kBody + RigidBody::kImpulse, {3, 4, 0, 8});
    EXPECT_EQ(call_this(LinearBody_ResetAccumulators, kBody), 0);
    EXPECT_EQ(floats_at(kBody + RigidBody::kForce, 4), (std::vector<float>{0, kGravity, 0, 0}));
    std::vector<float> j = floats_at(kBody + RigidBody::kImpulse, 4);
    // 3 x 0.6, 4 x 0.6 and 8 x 0.6 to the last bit; w shrinks with the rest though it is not in
    // the length.
    EXPECT_EQ(bits(j[0]), 0x3FE66667u);
    EXPECT_EQ(bits(j[1]), 0x4019999Au);
    EXPECT_EQ(bits(j[3]), 0x4099999Au);
    EXPECT_EQ(ldf32(kBody + RigidBody::kImpact), 0.0f);
  }
  // k not above L, or a NaN in the impulse: cleared.
  for (std::vector<float> imp :
       {std::vector<float>{1, 0, 0, 5}, std::vector<float>{kNaN, 40, 0, 5}}) {
    // The first impulse has k = 0.5 because its w of 5 is not measured. In the second, the NaN
    // makes the length count as 0, so the 40 is dropped as well.
    put_vec(kBody + RigidBody::kImpulse, imp);
    call_this(LinearBody_ResetAccumulators, kBody);
    EXPECT_EQ(floats_at(kBody + RigidBody::kImpulse, 4), (std::vector<float>{0, 0, 0, 0}));
  }
}

TEST_F(RigidBodyTest, RigidResetClearsAngularAccumulatorsThenLinear) {
  stf32(kBody + RigidBody::kMass, 1.0f);
  stf32(kBody + RigidBody::kGravityFactor, 1.0f);
  // Eight floats cover the torque and the angular impulse that follows it directly; the angular
  // factor comes next in memory and must survive the clearing.
  put_vec(kBody + RigidBody::kTorque, {1, 2, 3, 4, 5, 6, 7, 8});
  put_vec(kBody + RigidBody::kAngularFactor, {0.75f});
  EXPECT_EQ(call_this(RigidBody_ResetAccumulators, kBody), 0);
  EXPECT_EQ(floats_at(kBody + RigidBody::kTorque, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(ldf32(kBody + RigidBody::kAngularFactor), 0.75f);
  // Weight on y shows that the linear reset ran as well.
  EXPECT_EQ(ldf32(kBody + RigidBody::kForce + 4), kGravity);
}

// The same position, limit and velocity formulas as the linear part of RigidBody_Integrate, here
// without rotation.
TEST_F(RigidBodyTest, StepAdvancesPositionAndVelocity) {
  stf32(kBody + RigidBody::kInverseMass, 0.5f);
  stf32(kBody + RigidBody::kVelocityFactor, 0.9f);
  put_vec(kBody + RigidBody::kPosition, {10, 20, 30, 1});
  put_vec(kBody + RigidBody::kVelocity, {1, 2, 3, 0});
  put_vec(kBody + RigidBody::kForce, {0, -9.8f, 0, 0});
  put_vec(kBody + RigidBody::kImpulse, {3, 4, 0, 0});  // k = 2.5: limited by 0.4
  EXPECT_EQ(call_this(LinearBody_Step, kBody, 0.5f), 4);
  EXPECT_EQ(floats_at(kBody + RigidBody::kPrevPosition, 4), (std::vector<float>{10, 20, 30, 1}));
  std::vector<float> p = floats_at(kBody + RigidBody::kPosition, 4);
  EXPECT_EQ(p[0], 10.5f);
  // 20 + 0.5 x 2 - 0.6125 = 20.3875, the last term being half of m f dt².
  EXPECT_EQ(bits(p[1]), 0x41A3199Au);
  EXPECT_EQ(p[2], 31.5f);
  EXPECT_EQ(p[3], 1.0f);
  std::vector<float> v = floats_at(kBody + RigidBody::kVelocity, 4);
  EXPECT_EQ(v[0], 1.5f);
  // 0.5 x 1.6 - 2.45 + 0.9 x 2 = 0.15. The terms nearly cancel, so rounding shows several units
  // away from the float nearest 0.15; the order of the additions matters.
  EXPECT_EQ(bits(v[1]), 0x3E199994u);
  EXPECT_EQ(bits(v[2]), 0x402CCCCCu);
  EXPECT_EQ(floats_at(kBody + RigidBody::kImpulse, 2), (std::vector<float>{3, 4}));  // kept
  // dt = 0: position kept, velocity m J' + v d.
  put_vec(kBody + RigidBody::kVelocity, {1, 0, 0, 0});
  // k is 0.25, under the limit, so the impulse goes in whole: 0.25 + 0.9 = 1.15.
  put_vec(kBody + RigidBody::kImpulse, {0.5f, 0, 0, 0});
  put_vec(kBody + RigidBody::kForce, {0, 0, 0, 0});
  call_this(LinearBody_Step, kBody, 0.0f);
  EXPECT_EQ(floats_at(kBody + RigidBody::kPosition, 4),
            floats_at(kBody + RigidBody::kPrevPosition, 4));
  EXPECT_EQ(ldf32(kBody + RigidBody::kVelocity), 0.5f * 0.5f + 0.9f);
}

TEST_F(RigidBodyTest, DriverTableLookUp) {
  // With nothing attached the answer is 0; otherwise it is the word at the attached record's
  // driver table offset.
  EXPECT_EQ(call_this(LinearBody_GetDriverTable, kBody), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kBody + RigidBody::kAttached, 0x503000);
  st32(0x503000 + DriverHost::kDriverTable, 0xAB);
  call_this(LinearBody_GetDriverTable, kBody);
  EXPECT_EQ(c.g_eax, 0xABu);
}

TEST_F(RigidBodyTest, SetAwakeHandsChangesToTheOwner) {
  // The owner is reached through its virtual table, four bytes a slot, so the fake must sit at
  // slot 21.
  st32(kOwnerVt + 4 * 21, kOwnerSetAwake);
  put_object(kOwner, kOwnerVt);
  auto& owner = fake(kOwnerSetAwake, "Owner_SetAwake").pops(4);
  // No owner: nothing called.
  EXPECT_EQ(call_this(LinearBody_SetAwake, kBody, 0x101u), 4);
  EXPECT_EQ(ld8(kBody + RigidBody::kAwake), 1);
  EXPECT_EQ(owner.count(), 0u);
  st32(kBody + RigidBody::kOwner, kOwner);
  // The awake byte has the same offset in a body and a group, so the body's constant serves for
  // the owner.
  st8(kOwner + RigidBody::kAwake, 1);
  call_this(LinearBody_SetAwake, kBody, 1u);
  EXPECT_EQ(owner.count(), 0u);  // owner already awake
  // The owner is told when its own awake byte differs from the new state: asking for 1 made no
  // call, asking for 0 makes one and passes the 0 on.
  call_this(LinearBody_SetAwake, kBody, 0u);
  ASSERT_EQ(owner.count(), 1u);
  EXPECT_EQ(owner.call(0).args[0], 0u);
}

// Waking writes 100 into the slot after the current index, wrapping to 0 at the end of the ring,
// and leaves the index alone. As the peak is the largest sample, a freshly woken body reads as
// active.
TEST_F(RigidBodyTest, RigidWakePlantsTheWakeSample) {
  st32(kBody + RigidBody::kMonitor + SleepMonitor::kRing, kRing);
  st32(kBody + RigidBody::kMonitor + SleepMonitor::kLength, 4);
  const struct {
    uint32_t length, index, slot;
  } cases[] = {{4, 1, 2}, {4, 3, 0}, {1, 0, 0}, {1, 5, 0}};
  // Index 3 of 4 wraps to slot 0, and an index of 5 already outside a ring of one also lands on 0,
  // so the write stays inside the ring.
  for (const auto& k : cases) {
    put_vec(kRing, {0, 0, 0, 0});
    st32(kBody + RigidBody::kMonitor + SleepMonitor::kLength, k.length);
    st32(kBody + RigidBody::kMonitor + SleepMonitor::kIndex, k.index);
    EXPECT_EQ(call_this(RigidBody_SetAwake, kBody, 1u), 4);
    EXPECT_EQ(ldf32(kRing + 4 * k.slot), kWakeSample) << k.length << " " << k.index;
    EXPECT_EQ(ld32(kBody + RigidBody::kMonitor + SleepMonitor::kIndex), k.index);
  }
  // Going to sleep writes nothing.
  put_vec(kRing, {0, 0, 0, 0});
  call_this(RigidBody_SetAwake, kBody, 0u);
  EXPECT_EQ(floats_at(kRing, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kBody + RigidBody::kAwake), 0);
}

// The peak is the largest sample over the ring's length, whatever the index. It comes back on the
// x87 stack, so each call needs its pop.
TEST_F(RigidBodyTest, PeakActivity) {
  uint32_t mon = kBody + RigidBody::kMonitor;
  st32(mon + SleepMonitor::kRing, kRing);
  put_vec(kRing, {0.5f, 3.0f, kNaN, 1.0f});
  st32(mon + SleepMonitor::kLength, 4);
  st8(kBody + RigidBody::kAwake, 1);
  EXPECT_EQ(call_this(RigidBody_PeakActivity, kBody), 0);
  // The NaN sample is passed over and neither becomes the peak nor hides the 3.
  EXPECT_EQ(c.fpop(), 3.0);
  // The length is taken as signed, so this ring counts as empty and gives 0 instead of a walk
  // through memory.
  st32(mon + SleepMonitor::kLength, 0xFFFFFFFFu);  // negative as signed
  call_this(RigidBody_PeakActivity, kBody);
  EXPECT_EQ(c.fpop(), 0.0);
  st8(kBody + RigidBody::kAwake, 0);
  call_this(RigidBody_PeakActivity, kBody);
  // A sleeping body answers with the constant and its ring is not consulted, though 3 is still
  // stored there.
  EXPECT_EQ(c.fpop(), static_cast<double>(kMinMass));
  // The group's monitor lies at +140.
  st8(kOwner + BodyGroup::kAwake, 1);
  st32(kOwner + BodyGroup::kMonitor + SleepMonitor::kRing, kRing);
  // Length 1 limits the search to the first sample, 0.5, so the 3 behind it does not count.
  st32(kOwner + BodyGroup::kMonitor + SleepMonitor::kLength, 1);
  call_this(BodyGroup_PeakActivity, kOwner);
  EXPECT_EQ(c.fpop(), 0.5);
}

}  // namespace rigid_body_test
