#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/physics_test_support.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace angular_limit_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kA = 0x510000;
constexpr uint32_t kB = 0x511000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kWake = 0x570000;

class AngularLimitTest : public GuestTest {
 protected:
  struct Slerp {
    std::vector<float> from, to;
    float t;
  };
  std::vector<Slerp> slerps_;

  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_30E270, 0.8f);  // wake threshold
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::FloatMinusOne, -1.0f);  // exchange factor
    st32(kBodyVt + 4 * RigidBody::kSlotSetAwake, kWake);
    wake_ = &fake(kWake, "Body_SetAwake").pops(4).does([](GuestContext&, const FakeCall& k) {
      st8(k.ecx + RigidBody::kAwake, static_cast<uint8_t>(k.args[0]));
    });
    // The slerp stand-in records its quaternions and answers with the start (the identity).
    fake(guest_addr::QuatSlerp, "QuatSlerp")
        .pops(12)
        .does([this](GuestContext& g, const FakeCall& k) {
          slerps_.push_back(
              {floats_at(k.ecx, 4), floats_at(k.args[1], 4), std::bit_cast<float>(k.args[2])});
          for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.ecx + 4 * i));
          g.g_eax = k.args[0];
        });
    // The rotation stand-in is exact for the identity orientations used here.
    rotate_ = &fake(guest_addr::QuatRotateVector, "QuatRotateVector")
                   .pops(8)
                   .does(identity_rotation_action);
    for (uint32_t body : {kA, kB}) {
      put_object(body, kBodyVt);
      st8(body + RigidBody::kAwake, 1);
    }
    st32(kRec + ConstraintRecord::kBodyA, kA);
    st32(kRec + ConstraintRecord::kBodyB, kB);
    stf32(kRec + ConstraintRecord::kStrength, 0.6f);
    put_vec(kRec + ConstraintRecord::kLower, {-0.1f, -0.1f, -0.1f, 0});
    put_vec(kRec + ConstraintRecord::kUpper, {0.1f, 0.1f, 0.1f, 0});
    put_vec(kA + RigidBody::kInverseInertia, {1, 0, 0, 0});
    put_vec(kB + RigidBody::kInverseInertia, {0, 3, 4, 0});
    put_vec(kA + RigidBody::kOrientation, {0, 0, 0, 1});
    put_vec(kA + RigidBody::kAngularVelocity, {0, 0, 1, 0});
    put_vec(kB + RigidBody::kAngularVelocity, {0, 0, 0, 0});
  }
  void put_vec(uint32_t at, std::vector<float> v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
  }
  // B turned about z by sin(theta / 2) = bz.
  void turn_b(float bz) {
    put_vec(kB + RigidBody::kOrientation, {0, 0, bz, std::sqrt(1.0f - bz * bz)});
  }
  FakeGuestFunction* wake_ = nullptr;
  FakeGuestFunction* rotate_ = nullptr;
};

TEST_F(AngularLimitTest, ViolationCorrectsBothBodiesByTheirShares) {
  turn_b(0.2f);  // r.z = 0.2 above the upper limit 0.1
  EXPECT_EQ(call_this(Constraint_SolveAngularLimit, kRec), 0);
  EXPECT_EQ(wake_->count(), 0u);  // both awake already
  ASSERT_EQ(slerps_.size(), 2u);
  // The excess rotation d, normalised (worked out in float32): its w rebuilt from lengths.
  EXPECT_EQ(slerps_[0].from, (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(bits(slerps_[0].to[2]), 0x3DEAEEE2u);
  EXPECT_EQ(bits(slerps_[0].to[3]), 0x3F7E4F5Fu);
  EXPECT_EQ(bits(slerps_[1].to[2]), 0xBDEAEEE2u);  // conjugate for B
  EXPECT_EQ(slerps_[1].to[3], slerps_[0].to[3]);
  // Shares 1 x 0.6 / 6 and 5 x 0.6 / 6.
  EXPECT_EQ(bits(slerps_[0].t), 0x3DCCCCCDu);
  EXPECT_EQ(slerps_[1].t, 0.5f);
  // h = -1 x (wA - wB) = (0, 0, -1): A's spin slows by 0.1, B's grows by 0.5.
  EXPECT_EQ(bits(ldf32(kA + RigidBody::kAngularVelocity + 8)), 0x3F666666u);
  EXPECT_EQ(ldf32(kB + RigidBody::kAngularVelocity + 8), 0.5f);
  // The identity answers leave the orientations as they were.
  EXPECT_EQ(floats_at(kA + RigidBody::kOrientation, 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(rotate_->count(), 4u);
}

TEST_F(AngularLimitTest, NothingWhenAsleepOrInsideTheLimits) {
  turn_b(0.1f);  // exactly on the limit
  call_this(Constraint_SolveAngularLimit, kRec);
  EXPECT_TRUE(slerps_.empty());
  turn_b(0.5f);
  st8(kA + RigidBody::kAwake, 0);
  st8(kB + RigidBody::kAwake, 0);
  call_this(Constraint_SolveAngularLimit, kRec);
  EXPECT_TRUE(slerps_.empty());
  EXPECT_EQ(wake_->count(), 0u);
}

TEST_F(AngularLimitTest, SleepingPairWokenOnlyBelowTheThreshold) {
  st8(kB + RigidBody::kAwake, 0);
  turn_b(0.11f);  // a small excess: d.w about 0.906, above 0.8
  call_this(Constraint_SolveAngularLimit, kRec);
  EXPECT_EQ(wake_->count(), 0u);
  EXPECT_TRUE(slerps_.empty());
  EXPECT_EQ(ldf32(kA + RigidBody::kAngularVelocity + 8), 1.0f);
  turn_b(0.5f);  // a large excess: d.w about 0.72
  call_this(Constraint_SolveAngularLimit, kRec);
  ASSERT_EQ(wake_->count(), 2u);
  EXPECT_EQ(wake_->call(0).ecx, kA);
  EXPECT_EQ(wake_->call(1).ecx, kB);
  EXPECT_EQ(wake_->call(1).args[0], 1u);
  EXPECT_EQ(slerps_.size(), 2u);
}

TEST_F(AngularLimitTest, InvertedLimitAlwaysViolatesAndImmovablePairIsLeft) {
  put_vec(kRec + ConstraintRecord::kLower, {-0.1f, 0.5f, -0.1f, 0});  // y: lower above upper
  turn_b(0.0f);
  call_this(Constraint_SolveAngularLimit, kRec);
  EXPECT_EQ(slerps_.size(), 2u);
  // Both inverse inertias zero: no shares to divide, nothing written.
  slerps_.clear();
  put_vec(kA + RigidBody::kAngularVelocity, {0, 0, 1, 0});
  put_vec(kA + RigidBody::kInverseInertia, {0, 0, 0, 0});
  put_vec(kB + RigidBody::kInverseInertia, {0, 0, 0, 0});
  call_this(Constraint_SolveAngularLimit, kRec);
  EXPECT_TRUE(slerps_.empty());
  EXPECT_EQ(ldf32(kA + RigidBody::kAngularVelocity + 8), 1.0f);
}

}  // namespace angular_limit_test
