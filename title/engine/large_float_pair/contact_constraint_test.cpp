#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/contact.h"
#include "title/engine/float_routines/frame_drivers.h"
#include "title/engine/large_float_pair/constraint_solver.h"
#include "title/engine/large_float_pair/constraint_test_support.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_float_pair.h"
#include "title/symbols/engine_scene_base.h"

namespace contact_constraint_test {

using constraint_solver::Lanes;
using constraint_test_support::expect_lanes;

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kA = 0x510000;
constexpr uint32_t kB = 0x511000;
constexpr uint32_t kSetA = 0x520000;
constexpr uint32_t kSetB = 0x521000;
constexpr uint32_t kShapesA = 0x522000;
constexpr uint32_t kShapesB = 0x523000;
constexpr uint32_t kHostA = 0x524000;
constexpr uint32_t kTableA = 0x525000;

constexpr uint32_t kLeverA = 0x246763, kLeverB = 0x2467C5, kSpinA = 0x2468F3, kSpinB = 0x246A73,
                   kCorrDirA = 0x246C35, kCorrDirB = 0x246C8D, kPosImpA = 0x247346,
                   kPosImpB = 0x247446, kImpDirA = 0x2478AC, kImpDirB = 0x247901,
                   kVelImpA = 0x2487F9, kVelImpB = 0x248A04;

class ContactConstraintTest : public constraint_test_support::ConstraintTest {
 protected:
  void SetUp() override {
    ConstraintTest::SetUp();
    shape_sets_ = {{kA, kSetA}, {kB, kSetB}};
    sets_ = &fake(kShapeSetQuery, "Body_GetShapeSet").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0;
      for (const auto& [body, set] : shape_sets_)
        if (body == k.ecx) g.g_eax = set;
    });
    matrix_ = &fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4);
    move_ = &fake(guest_addr::Shape_DispatchByKind, "Shape_DispatchByKind")
                 .pops(4)
                 .does([this](GuestContext&, const FakeCall& k) {
                   moved_.push_back(floats_at(k.ecx, 16));
                   matrices_.push_back(floats_at(k.args[0], 16));
                 });
    query_ = &fake(guest_addr::ShapePair_Query, "ShapePair_Query")
                  .pops(12)
                  .does([this](GuestContext& g, const FakeCall& k) {
                    put_lanes(k.args[1], core_a_);
                    put_lanes(k.args[2], core_b_);
                    g.fpush(distance_sq_);
                  });
    size_ = &fake(guest_addr::Shape_GetSize, "Shape_GetSize")
                 .does([](GuestContext& g, const FakeCall& k) {
                   g.fpush(ldf32(k.ecx + QueryShape::kSphereRadius));
                 });
    table_ = &fake(guest_addr::LinearBody_GetDriverTable, "RigidBody_GetImpactMeterTable")
                  .does([](GuestContext& g, const FakeCall& k) {
                    g.g_eax = ld32(ld32(k.ecx + RigidBody::kAttached) + DriverHost::kDriverTable);
                  });
    impact_ = &fake(guest_addr::FrameDriverTable_Advance, "ImpactMeterTable_AddImpact").pops(8);

    st32(kRec + ContactConstraint::kBodyA, kA);
    st32(kRec + ContactConstraint::kBodyB, kB);
    st32(kRec + ContactConstraint::kShapeIndexA, 1);
    st32(kRec + ContactConstraint::kShapeIndexB, 2);
    st32(kRec + ConstraintRecord::kKind, ContactConstraint::kKind);
    st32(kSetA + ContactSource::kShapes, kShapesA);
    st32(kSetB + ContactSource::kShapes, kShapesB);
    put_shape(kShapesA + QueryShape::kSize, 1.0f);
    put_shape(kShapesB + 2 * QueryShape::kSize, 1.5f);

    // A at the origin moving up z towards B at z = 3 moving down; the cores 2 apart, the reach
    // 1 + 1.5: the shapes overlap by 1/2.
    put_body(kA, kPlainDescriptor);
    put_body(kB, kPlainDescriptor);
    put_motion();
    stf32(kA + RigidBody::kRestitution, 0.5f);
    stf32(kA + RigidBodyResponse::kTangential, 0.2f);
    stf32(kA + RigidBodyResponse::kLinearDamping, 0.5f);
    stf32(kA + RigidBodyResponse::kAngularDamping, 2.0f);
    st32(kA + RigidBody::kAttached, kHostA);
    st32(kHostA + DriverHost::kDriverTable, kTableA);
    stf32(kB + RigidBody::kInverseMass, 3.0f);
    stf32(kB + RigidBody::kMass, 0.25f);
    stf32(kB + RigidBody::kRestitution, 0.25f);
    stf32(kB + RigidBodyResponse::kTangential, 0.4f);
    stf32(kB + RigidBodyResponse::kLinearDamping, 0.125f);
    stf32(kB + RigidBodyResponse::kAngularDamping, 0.001f);  // equal to the threshold: none
  }

  // Positions, velocities and spins as the worked case starts from.
  void put_motion() {
    put_lanes(kA + RigidBody::kPosition, {0, 0, 0, 0});
    put_lanes(kA + RigidBody::kVelocity, {0, 0, 2, 0});
    put_lanes(kA + RigidBody::kAngularVelocity, {0, 0, 1, 0.5f});
    put_lanes(kA + RigidBody::kOrientation, {0, 0, 0, 1});
    put_lanes(kB + RigidBody::kPosition, {0, 0, 3, 0});
    put_lanes(kB + RigidBody::kVelocity, {0, 0, -1, 0});
    put_lanes(kB + RigidBody::kAngularVelocity, {0, 0, 3, 0});
    put_lanes(kB + RigidBody::kOrientation, {0, 0, 0, 1});
  }

  void put_shape(uint32_t at, float radius) {
    for (uint32_t i = 0; i < 16; ++i) stf32(at + 4 * i, static_cast<float>(i) + 0.25f);
    stf32(at + QueryShape::kSphereRadius, radius);
    st32(at + QueryShape::kKind, QueryShape::kKindSphere);
  }

  uint32_t solve() { return call_this(Constraint_SolveContact, kRec, 0xABCDu); }

  std::vector<std::pair<uint32_t, uint32_t>> shape_sets_;
  Lanes core_a_ = {0, 0, 0, 0}, core_b_ = {0, 0, 2, 0};
  double distance_sq_ = 4.0;
  std::vector<std::vector<float>> moved_, matrices_;
  FakeGuestFunction *sets_ = nullptr, *matrix_ = nullptr, *move_ = nullptr, *query_ = nullptr,
                    *size_ = nullptr, *table_ = nullptr, *impact_ = nullptr;
};

// Worked from the formulas: penetration 2.5 - 2 = 1/2, normal (0, 0, -1), contact point
// 2 - (1.5 - 1/2 x 1/2) = 0.75, correction (0, 0, 1/2); lever arms along the normal, so no
// angular terms: f1 = -1 / (3 + 1). Normal speed -3; restitution 1/2 (the larger), tangential
// 1 - 0.2; velocity change (0, 0, 4.5), factor -1/4. Damping: A by 1 - 3/8 (ratio 1 x 1/4),
// A's spin to 0 (1.5 above one), B by 1 - 3/8 (ratio 3 cut to 1).
TEST_F(ContactConstraintTest, ApproachingContactPushesBouncesReportsAndDamps) {
  set_kept_registers();
  EXPECT_EQ(solve(), 4);
  expect_kept_registers();

  EXPECT_EQ(call_log(),
            (std::vector<std::string>{
                "Body_GetShapeSet", "Body_GetShapeSet", "QuatToMatrix", "QuatToMatrix",
                "Body_GetShapeSet", "Shape_DispatchByKind", "Body_GetShapeSet",
                "Shape_DispatchByKind", "ShapePair_Query", "Shape_GetSize", "Shape_GetSize",
                "Shape_GetSize", "QuatRotateVector", "QuatRotateVector", "QuatRotateVector",
                "QuatRotateVector", "QuatRotateVector", "QuatRotateVector", "QuatRotateVector",
                "QuatRotateVector", "QuatRotateVector", "QuatRotateVector", "QuatFromAxisAngleB",
                "QuatFromAxisAngleB", "QuatRotateVector", "QuatRotateVector",
                "RigidBody_GetImpactMeterTable", "ImpactMeterTable_AddImpact"}));
  // B is asked for its shapes first; the shapes go in as copies of the indexed records.
  EXPECT_EQ(sets_->call(0).ecx, kB);
  EXPECT_EQ(sets_->call(1).ecx, kA);
  EXPECT_EQ(matrix_->call(0).args[0], kA + RigidBody::kOrientation);
  EXPECT_EQ(matrix_->call(1).args[0], kB + RigidBody::kOrientation);
  ASSERT_EQ(moved_.size(), 2u);
  EXPECT_EQ(moved_[0], floats_at(kShapesA + QueryShape::kSize, 16));
  EXPECT_EQ(moved_[1], floats_at(kShapesB + 2 * QueryShape::kSize, 16));
  ASSERT_GE(matrices_.size(), 2u);
  EXPECT_EQ(std::vector<float>(matrices_[1].begin() + 12, matrices_[1].end()),
            (std::vector<float>{0, 0, 3, 1}));  // B's position, w = 1
  EXPECT_EQ(query_->call(0).ecx, move_->call(0).ecx);
  EXPECT_EQ(query_->call(0).args[0], move_->call(1).ecx);
  EXPECT_EQ(size_->call(0).ecx, move_->call(1).ecx);  // B, A, then B again
  EXPECT_EQ(size_->call(1).ecx, move_->call(0).ecx);
  EXPECT_EQ(size_->call(2).ecx, move_->call(1).ecx);

  EXPECT_EQ(rotation_returns(), (std::vector<uint32_t>{kLeverA, kLeverB, kSpinA, kSpinB,
                                                       kCorrDirA, kCorrDirB, kPosImpA, kPosImpB,
                                                       kImpDirA, kImpDirB, kVelImpA, kVelImpB}));
  expect_lanes(rotations_[0].in, {0, 0, 0.75f, 0}, "lever arm A");
  expect_lanes(rotations_[1].in, {0, 0, -2.25f, 0}, "lever arm B");
  expect_lanes(rotations_[4].in, {0, 0, 1, 0}, "correction direction");
  expect_lanes(rotations_[6].in, {0, 0, -0.125f, 0}, "position impulse c x f1");
  expect_lanes(rotations_[7].in, {0, 0, 0.125f, 0}, "position impulse c x (0 - f1)");
  expect_lanes(rotations_[10].in, {0, 0, -1.125f, 0}, "velocity impulse");

  expect_lanes(lanes(kA + RigidBody::kPosition), {0, 0, -0.0625f, 0}, "A position");
  expect_lanes(lanes(kB + RigidBody::kPosition), {0, 0, 3.1875f, 0}, "B position");
  // 2 - 1.125 = 0.875 and -1 + 3.375 = 2.375, each damped by 0.625.
  expect_lanes(lanes(kA + RigidBody::kVelocity), {0, 0, 0.546875f, 0}, "A velocity");
  expect_lanes(lanes(kB + RigidBody::kVelocity), {0, 0, 1.484375f, 0}, "B velocity");
  expect_lanes(lanes(kA + RigidBody::kAngularVelocity), {0, 0, 0, 0}, "A spin");
  expect_lanes(lanes(kB + RigidBody::kAngularVelocity), {0, 0, 3, 0}, "B spin");
  expect_lanes(lanes(kA + RigidBody::kOrientation), {0, 0, 0, 1}, "A orientation");
  ASSERT_EQ(turns_.size(), 2u);
  expect_lanes(turns_[0].axis_angle, {0, 0, 0, 0}, "zero turn");
  EXPECT_EQ(ldf32(kA + RigidBody::kImpact), 3.0f);
  EXPECT_EQ(ldf32(kB + RigidBody::kImpact), 3.0f);
  // Only A has a meter table: shape index 1, impact 0 - (-3).
  ASSERT_EQ(table_->count(), 1u);
  EXPECT_EQ(table_->call(0).ecx, kA);
  EXPECT_EQ(table_->call(0).ret, 0x248BA7u);
  EXPECT_EQ(table_->call(0).args[0], 1u);  // the two arguments are pushed first
  EXPECT_EQ(impact_->call(0).ecx, kTableA);
  EXPECT_EQ(impact_->call(0).ret, 0x248BAEu);
  EXPECT_EQ(impact_->call(0).args[0], 1u);
  EXPECT_EQ(impact_->call(0).arg_f32(1), 3.0f);
}

TEST_F(ContactConstraintTest, BodyWithoutShapesEndsTheCall) {
  for (uint32_t missing : {kB, kA}) {
    shape_sets_ = {{kA, kSetA}, {kB, kSetB}};
    for (auto& s : shape_sets_)
      if (s.first == missing) s.second = 0;
    const size_t before = sets_->count();
    set_kept_registers();
    EXPECT_EQ(solve(), 4);
    expect_kept_registers();
    EXPECT_EQ(sets_->count() - before, missing == kB ? 1u : 2u);
    EXPECT_EQ(matrix_->count(), 0u);
  }
  expect_lanes(lanes(kA + RigidBody::kPosition), {0, 0, 0, 0}, "A untouched");
}

// The overlap test: a squared core distance above the squared reach (6.25) ends the call;
// equal, below or a NaN go on.
TEST_F(ContactConstraintTest, OverlapTestAgainstTheSquaredReach) {
  struct Case {
    double distance_sq;
    bool goes_on;
  };
  for (const Case& k : {Case{6.2500005, false}, Case{7.0, false}, Case{6.25, true},
                        Case{4.0, true}, Case{std::nan(""), true}}) {
    rotations_.clear();
    distance_sq_ = k.distance_sq;
    put_motion();
    EXPECT_EQ(solve(), 4);
    EXPECT_EQ(!rotations_.empty(), k.goes_on) << k.distance_sq;
    if (!k.goes_on) expect_lanes(lanes(kA + RigidBody::kPosition), {0, 0, 0, 0}, "untouched");
  }
}

// The reach is summed and squared on the x87: with radii 1 and 3 x 2^-25 the sum rounds to
// 1 + 2^-23 in single precision, whose square rounds to 1 + 2^-22, so a squared distance of
// 1 + 2^-22 overlaps; at the default precision the sum keeps its low bits, the square
// (1 + 0.75 x 2^-23)(1 + 2^-23) stays below 1 + 2^-22 and the shapes do not overlap.
TEST_F(ContactConstraintTest, ReachFollowsTheX87Precision) {
  stf32(kShapesB + 2 * QueryShape::kSize + QueryShape::kSphereRadius, std::ldexp(3.0f, -25));
  distance_sq_ = 1.0 + std::ldexp(1.0, -22);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    rotations_.clear();
    put_motion();
    c.g_fpu_cw = cw;
    solve();
    EXPECT_EQ(!rotations_.empty(), cw == 0x007F) << std::hex << cw;
  }
}

// A NaN core distance counts as 0: the whole reach is the penetration, and the contact point
// is B's core moved by 1.5 - 2.5 / 2 along the normal.
TEST_F(ContactConstraintTest, NanCoreDistanceTakesTheWholeReach) {
  distance_sq_ = std::nan("");
  solve();
  ASSERT_FALSE(rotations_.empty());
  expect_lanes(rotations_[0].in, {0, 0, 1.75f, 0}, "lever arm A");
}

// A separating contact (normal speed 1) gets no velocity impulse; below the gate the response
// still runs with a zero impulse: the +208 values drop by the speed and the damping factor is
// 1 + t.
TEST_F(ContactConstraintTest, SeparatingContactSkipsTheImpulse) {
  put_lanes(kA + RigidBody::kVelocity, {0, 0, -2, 0});  // u = (0, 0, -1): speed 1
  stf32(guest_data::FloatZero, 5.0f);
  solve();
  EXPECT_EQ(rotation_returns(), (std::vector<uint32_t>{kLeverA, kLeverB, kSpinA, kSpinB,
                                                       kCorrDirA, kCorrDirB, kPosImpA, kPosImpB,
                                                       kVelImpA, kVelImpB}));
  expect_lanes(rotations_[8].in, {0, 0, 0, 0}, "no impulse");
  EXPECT_EQ(ldf32(kA + RigidBody::kImpact), -1.0f);
  EXPECT_EQ(ldf32(kB + RigidBody::kImpact), -1.0f);
  // t = (1/4 x 1) x 1/2: A's velocity grows by 1/8.
  expect_lanes(lanes(kA + RigidBody::kVelocity), {0, 0, -2.25f, 0}, "A velocity");
  // Above the gate nothing of the response happens.
  stf32(guest_data::FloatZero, 0.5f);
  put_motion();
  put_lanes(kA + RigidBody::kVelocity, {0, 0, -2, 0});
  rotations_.clear();
  solve();
  EXPECT_EQ(rotations_.size(), 8u);
  EXPECT_EQ(ldf32(kA + RigidBody::kImpact), -1.0f);
  expect_lanes(lanes(kA + RigidBody::kVelocity), {0, 0, -2, 0}, "A velocity");
}

// The tangential factor is one less the smaller coefficient, the restitution the larger, body
// B's where either is a NaN. With u = (8, 0, 3), v = -3 and n = (0, 0, -1) the velocity change
// is (8 - 8 g, 0, 3 + 3 e), whose direction goes into the first impulse rotation.
TEST_F(ContactConstraintTest, CoefficientsOfThePairPickTheTarget) {
  const float nan = std::nanf("");
  struct Case {
    float tan_a, tan_b, res_a, res_b, g, e;
  };
  for (const Case& k : {Case{0.5f, 0.75f, 0.5f, 0.25f, 0.5f, 0.5f},
                        Case{0.75f, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f},
                        Case{0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f},
                        Case{nan, 0.75f, nan, 0.25f, 0.25f, 0.25f}}) {
    put_motion();
    put_lanes(kA + RigidBody::kVelocity, {8, 0, 2, 0});
    stf32(kA + RigidBodyResponse::kTangential, k.tan_a);
    stf32(kB + RigidBodyResponse::kTangential, k.tan_b);
    stf32(kA + RigidBody::kRestitution, k.res_a);
    stf32(kB + RigidBody::kRestitution, k.res_b);
    rotations_.clear();
    solve();
    ASSERT_GE(rotations_.size(), 9u);
    EXPECT_EQ(rotations_[8].ret, kImpDirA);
    const float dx = 8.0f - 8.0f * k.g, dz = 3.0f + 3.0f * k.e;
    const float inv = 1.0f / std::sqrt(dz * dz + dx * dx);
    expect_lanes(rotations_[8].in, {dx * inv, 0, dz * inv, 0}, "impulse direction");
  }
}

// The impact report needs both the body's attached object and its table word.
TEST_F(ContactConstraintTest, ImpactReportOnlyForBodiesWithATable) {
  struct Case {
    uint32_t host, table;
    size_t reports;
  };
  for (const Case& k : {Case{kHostA, kTableA, 1}, Case{kHostA, 0, 0}, Case{0, kTableA, 0}}) {
    st32(kA + RigidBody::kAttached, k.host);
    st32(kHostA + DriverHost::kDriverTable, k.table);
    const size_t before = impact_->count();
    put_motion();
    solve();
    EXPECT_EQ(impact_->count() - before, k.reports);
  }
  // B with a table: reported with its own shape index, after A.
  st32(kA + RigidBody::kAttached, kHostA);
  st32(kHostA + DriverHost::kDriverTable, kTableA);
  st32(kB + RigidBody::kAttached, kHostA);
  put_motion();
  const size_t before = impact_->count();
  solve();
  ASSERT_EQ(impact_->count() - before, 2u);
  EXPECT_EQ(impact_->call(before).args[0], 1u);
  EXPECT_EQ(impact_->call(before + 1).args[0], 2u);
  EXPECT_EQ(impact_->call(before + 1).ret, 0x248BE5u);
  EXPECT_EQ(table_->call(table_->count() - 1).ret, 0x248BDEu);
}

// A lever arm off the normal: A's angular term is 1 (so f1 = -1 / (2 + 1 + 1)) and A turns
// by (a x p) x 1/2 = (0, 1/16, 0): angle 1/16 about y.
TEST_F(ContactConstraintTest, OffAxisLeverArmTurnsBodyA) {
  put_lanes(kA + RigidBody::kPosition, {-1, 0, 0, 0});
  stf32(kB + RigidBody::kInverseMass, 2.0f);
  solve();
  expect_lanes(rotations_[0].in, {1, 0, 0.75f, 0}, "lever arm A");
  expect_lanes(rotations_[2].in, {0, 1, 0, 0}, "spin of A's lever arm");
  expect_lanes(lanes(kA + RigidBody::kPosition), {-1, 0, -0.0625f, 0}, "A position");
  expect_lanes(lanes(kB + RigidBody::kPosition), {0, 0, 3.125f, 0}, "B position");
  ASSERT_EQ(turns_.size(), 2u);
  expect_lanes(turns_[0].axis_angle, {0, 1, 0, 0.0625f}, "A axis-angle");
  expect_lanes(turns_[1].axis_angle, {0, 0, 0, 0}, "B axis-angle");
  expect_lanes(lanes(kA + RigidBody::kOrientation), turns_[0].turn, "A orientation");
}

}  // namespace contact_constraint_test
