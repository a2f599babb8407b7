/*
 * Runs both ray routines on simple shapes placed in guest memory and checks the returned count
 * against the floats written. Each fixture sets the guest constants its routine reads, and its run
 * helper refills the output with 9s before the call, so an untouched slot shows. The capsule
 * fixture also replaces the basis routine with a fake, which keeps the frame fixed and records the
 * axis it was given.
 */
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace ray_tests_test {

constexpr uint32_t kRay = 0x500000;
constexpr uint32_t kShape = 0x501000;
constexpr uint32_t kOut = 0x502000;

using V = std::vector<float>;

class RaySphereTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // Four floats of centre and then the radius: a unit sphere at the origin.
    put_floats(kShape, {0, 0, 0, 0, 1});
  }
  uint32_t run(V origin, V direction) {
    put_floats(kRay, {origin[0], origin[1], origin[2], origin[3], direction[0], direction[1], direction[2], direction[3]});
    put_floats(kOut, {9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(call_std(Ray_IntersectSphere, kRay, kShape, kOut), 0) << "cdecl";
    return c.g_eax;
  }
};

TEST_F(RaySphereTest, Points) {
  EXPECT_EQ(run({-5, 0, 0, 1}, {1, 0, 0, 0}), 2u);  // through the centre
  EXPECT_EQ(floats_at(kOut, 8), (V{-1, 0, 0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(run({-5, 1, 0, 0}, {1, 0, 0, 0}), 1u);  // tangent: the foot of the perpendicular
  EXPECT_EQ(floats_at(kOut, 8), (V{0, 1, 0, 0, 9, 9, 9, 9}));
  EXPECT_EQ(run({-5, 0, 0, 0}, {-1, 0, 0, 0}), 2u);  // pointing away: both behind
  EXPECT_EQ(floats_at(kOut, 8), (V{1, 0, 0, 0, -1, 0, 0, 0}));
  EXPECT_EQ(run({-5, 2, 0, 0}, {1, 0, 0, 0}), 0u);  // a miss writes nothing
  EXPECT_EQ(floats_at(kOut, 8), (V{9, 9, 9, 9, 9, 9, 9, 9}));
  // With a = 0 the division is skipped, so the point equals the origin although it lies outside
  // the sphere.
  EXPECT_EQ(run({-5, 0, 0, 0}, {0, 0, 0, 0}), 1u);  // no direction: t = 0
  EXPECT_EQ(floats_at(kOut, 4), (V{-5, 0, 0, 0}));
}

class RayCapsuleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::Float_33A55C, 0.999f);
    // P = 0, A = 4 along y, radius 1.
    put_floats(kShape, {0, 0, 0, 0, 0, 4, 0, 0, 1});
    // The fixed pair is perpendicular only to an axis along y, so a test with another axis needs a
    // different fake.
    basis_ = &fake(guest_addr::Vec4_MakeOrthoBasis, "PerpendicularPair").does([this](GuestContext&, const FakeCall& k) {
      axis_ = floats_at(k.args[2], 4);
      put_floats(k.args[0], {1, 0, 0, 0});
      put_floats(k.args[1], {0, 0, -1, 0});
    });
  }
  uint32_t run(V origin, V direction) {
    put_floats(kRay, {origin[0], origin[1], origin[2], 0});
    put_floats(kRay + 16, {direction[0], direction[1], direction[2], 0});
    put_floats(kOut, {9, 9});
    EXPECT_EQ(call_std(Ray_IntersectCapsule, kRay, kRay + 16, kShape, kOut), 0) << "cdecl";
    return c.g_eax;
  }
  V axis_;
  FakeGuestFunction* basis_ = nullptr;
};

TEST_F(RayCapsuleTest, WallAtRightAngles) {
  EXPECT_EQ(run({-5, 2, 0}, {1, 0, 0}), 2u);
  EXPECT_EQ(floats_at(kOut, 2), (V{4, 6}));
  EXPECT_EQ(axis_, (V{0, 1, 0, 0}));
  EXPECT_EQ(basis_->call(0).args[3], 1u);
  // The wall is still met at distances 4 and 6; the scale of 1 / 2 turns them into 2 and 3.
  EXPECT_EQ(run({-5, 2, 0}, {2, 0, 0}), 2u);  // a direction of length 2 halves the parameters
  EXPECT_EQ(floats_at(kOut, 2), (V{2, 3}));
  // Here b = -5 and cq = 25 + 25 - 1 = 49, so disc = 25 - 49 is negative.
  EXPECT_EQ(run({-5, 2, 5}, {1, 0, 0}), 0u);  // misses the infinite cylinder
  EXPECT_EQ(floats_at(kOut, 2), (V{9, 9}));
}

TEST_F(RayCapsuleTest, ParallelRaysReportBothEnds) {
  EXPECT_EQ(run({0, -3, 0}, {0, 1, 0}), 2u);
  EXPECT_EQ(floats_at(kOut, 2), (V{2, 8}));
  // With h0 = 1 and s = 1, the base end is at -(1 + 1) = -2 and the top end at 1 + (4 - 1) = 4.
  EXPECT_EQ(run({0, 1, 0}, {0, 1, 0}), 2u);  // from inside: one end behind
  EXPECT_EQ(floats_at(kOut, 2), (V{-2, 4}));
  EXPECT_EQ(run({0, 6, 0}, {0, -1, 0}), 2u);  // against the axis
  EXPECT_EQ(floats_at(kOut, 2), (V{7, 1}));
  // rr = 1 - 9 is below zero, so neither end is written.
  EXPECT_EQ(run({3, -3, 0}, {0, 1, 0}), 0u);  // beside the capsule
}

TEST_F(RayCapsuleTest, HemispheresWhenTheWallHitsLieOutside) {
  // Below the base: the base hemisphere at x = -+sqrt(0.75); above the top: the far one.
  // 5 - sqrt(0.75) and 5 + sqrt(0.75) in float32, worked out apart.
  for (float y : {-0.5f, 4.5f}) {
    // The wall roots 4 and 6 fall at h = y, outside 0 to 4, so both are rejected and one
    // hemisphere supplies both hits.
    EXPECT_EQ(run({-5, y, 0}, {1, 0, 0}), 2u) << y;
    EXPECT_EQ(bits(ldf32(kOut)), 0x40844985u) << y;
    EXPECT_EQ(bits(ldf32(kOut + 4)), 0x40BBB67Bu) << y;
  }
}

}  // namespace ray_tests_test
