#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/large_float_pair/constraint_solver.h"
#include "title/engine/large_float_pair/constraint_test_support.h"
#include "title/symbols/engine_large_float_pair.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace point_constraint_test {

using constraint_solver::Lanes;
using constraint_test_support::expect_lanes;

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kA = 0x510000;
constexpr uint32_t kB = 0x511000;

// Return addresses of the joint's calls, as the routine pushes them.
constexpr uint32_t kClassQuery = 0x242999;
constexpr uint32_t kP1WorldAnchor = 0x2429E9, kP1LocalDir = 0x242CAA, kP1LocalImpulse = 0x243160,
                   kP1Spin = 0x24327B, kP1LocalVelDir = 0x24348C, kP1Turn = 0x245CF1,
                   kP1LocalVelImpulse = 0x245F3E;
constexpr uint32_t kP2AnchorA = 0x243A75, kP2AnchorB = 0x243B20, kP2WakeA = 0x243D14,
                   kP2WakeB = 0x243D1D, kP2DirA = 0x243E0F, kP2DirB = 0x243E73,
                   kP2ImpulseA = 0x2444EC, kP2ImpulseB = 0x2445DD, kP2SpinA = 0x2446F8,
                   kP2SpinB = 0x244866, kP2VelDirA = 0x244A53, kP2VelDirB = 0x244AB4,
                   kP2TurnA = 0x2452D4, kP2TurnB = 0x245523, kP2VelImpulseA = 0x245936,
                   kP2VelImpulseB = 0x245B22;

class PointConstraintTest : public constraint_test_support::ConstraintTest {
 protected:
  void SetUp() override {
    ConstraintTest::SetUp();
    st32(kRec + ConstraintRecord::kBodyA, kA);
    st32(kRec + ConstraintRecord::kBodyB, kB);
    st32(kRec + ConstraintRecord::kKind, PointConstraint::kKind);
    stf32(kRec + PointConstraint::kCorrectionFactor, 0.5f);
  }

  // Path 1: A (anchor (1, 0, 0) at the origin, spinning about y) joined to a body B without
  // turns 4 below the anchor on z.
  void put_point_joint() {
    put_body(kA, kPlainDescriptor);
    put_body(kB, kPlainDescriptor);
    answer_type_queries();
    put_lanes(kRec + PointConstraint::kAnchorA, {1, 0, 0, 7});
    const float nan = std::nanf("");
    put_lanes(kRec + PointConstraint::kAnchorB, {nan, nan, nan, nan});  // never read here
    put_lanes(kA + RigidBody::kInverseInertia, {1, 1, 1, 0});
    put_lanes(kA + RigidBody::kAngularVelocity, {0, 2, 0, 0});
    put_lanes(kB + RigidBody::kPosition, {1, 0, 4, 0});
    put_lanes(kB + RigidBody::kVelocity, {0, 0, 2, 0});
    stf32(kB + RigidBody::kInverseMass, 2.0f);
    stf32(kB + RigidBody::kMass, 3.0f);
  }

  // Path 2: anchors (1, 0, 0) on both; A at (-1, 0, 0), B at (-1, 0, 4), B twice as stiff to
  // turn, four times as light, moving towards A.
  void put_two_anchor_joint(uint32_t descriptor_b = kDerivedDescriptor) {
    put_body(kA, kPlainDescriptor);
    put_body(kB, descriptor_b);
    answer_type_queries();
    put_lanes(kRec + PointConstraint::kAnchorA, {1, 0, 0, 9});
    put_lanes(kRec + PointConstraint::kAnchorB, {1, 0, 0, 9});
    put_lanes(kA + RigidBody::kPosition, {-1, 0, 0, 0});
    put_lanes(kB + RigidBody::kPosition, {-1, 0, 4, 0});
    put_lanes(kA + RigidBody::kInverseInertia, {1, 1, 1, 0});
    put_lanes(kB + RigidBody::kInverseInertia, {2, 2, 2, 0});
    put_lanes(kB + RigidBody::kVelocity, {0, 0, 2, 0});
    stf32(kB + RigidBody::kInverseMass, 4.0f);
  }
};

TEST_F(PointConstraintTest, BothAsleepReturnsAtOnce) {
  put_point_joint();
  st8(kA + RigidBody::kAwake, 0);
  st8(kB + RigidBody::kAwake, 0);
  set_kept_registers();
  EXPECT_EQ(call_this(Constraint_SolveKind0, kRec), 0);
  EXPECT_TRUE(call_log().empty());
  expect_kept_registers();
  expect_lanes(lanes(kB + RigidBody::kPosition), {1, 0, 4, 0}, "B position");
}

// The class of B picks the path: the turning class or any class derived from it takes the
// two-anchor path (its first rotation returns to 0x243A75), any other class or a failed query
// the point path (0x2429E9).
TEST_F(PointConstraintTest, ClassOfBPicksThePath) {
  struct Case {
    uint32_t descriptor;
    uint32_t first_rotation;
  };
  const uint32_t grandchild = 0x580020;
  st32(grandchild, kDerivedDescriptor);
  for (const Case& k : {Case{guest_data::OrientedBody_TypeDescriptor, kP2AnchorA},
                        Case{kDerivedDescriptor, kP2AnchorA}, Case{grandchild, kP2AnchorA},
                        Case{kPlainDescriptor, kP1WorldAnchor}, Case{0, kP1WorldAnchor}}) {
    descriptors_.clear();
    rotations_.clear();
    put_two_anchor_joint(k.descriptor);
    EXPECT_EQ(call_this(Constraint_SolveKind0, kRec), 0);
    ASSERT_FALSE(rotations_.empty());
    EXPECT_EQ(rotations_[0].ret, k.first_rotation) << std::hex << k.descriptor;
    EXPECT_EQ(type_->call(type_->count() - 1).ecx, kB);
    EXPECT_EQ(type_->call(type_->count() - 1).ret, kClassQuery);
  }
}

// Worked from the formulas: d = (0, 0, -4), n = (0, 0, -1), angular term 1, f1 = -1 / 4,
// A moves by (-1/4 x 1) x 1/2 x d, B by its share 1 / (3 + 1) x 1/2 x d.
TEST_F(PointConstraintTest, PointPathMovesTurnsAndCorrectsBothBodies) {
  put_point_joint();
  set_kept_registers();
  EXPECT_EQ(call_this(Constraint_SolveKind0, kRec), 0);
  expect_kept_registers();
  EXPECT_EQ(wake_->count(), 0u);  // both awake: no wake test

  EXPECT_EQ(rotation_returns(),
            (std::vector<uint32_t>{kP1WorldAnchor, kP1LocalDir, kP1LocalImpulse, kP1Spin,
                                   kP1LocalVelDir, kP1LocalVelImpulse}));
  // The anchor's four words go in as the record holds them.
  expect_lanes(rotations_[0].in, {1, 0, 0, 7}, "anchor input");
  EXPECT_EQ(rotations_[0].q.w, 1.0f);
  expect_lanes(rotations_[1].in, {0, 0, -1, 0}, "separation direction");
  expect_lanes(rotations_[2].in, {0, 0, 1, 0}, "position impulse d x f1");
  expect_lanes(rotations_[3].in, {0, 0, -2, 0}, "spin of the anchor");
  expect_lanes(rotations_[4].in, {0, 0, -1, 0}, "relative velocity direction");
  expect_lanes(rotations_[5].in, {0, 0, 1, 0}, "velocity impulse u x f2");

  expect_lanes(lanes(kA + RigidBody::kPosition), {0, 0, 0.5f, 0}, "A position");
  expect_lanes(lanes(kB + RigidBody::kPosition), {1, 0, 3.5f, 0}, "B position");
  // u = (0, 0, -2) - (0, 0, 2); f2 = -1 / 4; B by its share 1/4 of u.
  expect_lanes(lanes(kA + RigidBody::kVelocity), {0, 0, 1, 0}, "A velocity");
  expect_lanes(lanes(kB + RigidBody::kVelocity), {0, 0, 1, 0}, "B velocity");
  // Rotation step (0, -1/2, 0): angle 1/2 about -y.
  ASSERT_EQ(turns_.size(), 1u);
  EXPECT_EQ(turns_[0].ret, kP1Turn);
  expect_lanes(turns_[0].axis_angle, {0, -1, 0, 0.5f}, "axis-angle");
  expect_lanes(lanes(kA + RigidBody::kOrientation), turns_[0].turn, "A orientation");
  // J = (0, 0, 1): omega.y = 2 + (0 - 1).
  expect_lanes(lanes(kA + RigidBody::kAngularVelocity), {0, 1, 0, 0}, "A spin");
  // B's turning state is never touched on this path.
  expect_lanes(lanes(kB + RigidBody::kOrientation), {0, 0, 0, 1}, "B orientation");
  expect_lanes(lanes(kB + RigidBody::kAngularVelocity), {0, 0, 0, 0}, "B spin");
}

// The angular velocity is corrected through the inverse of A's orientation as it was on entry,
// not of the orientation the turn has just stored.
TEST_F(PointConstraintTest, PointPathUsesTheEntryOrientationThroughout) {
  put_point_joint();
  const Lanes entry = {0, 0.6f, 0, 0.8f};
  put_lanes(kA + RigidBody::kOrientation, entry);
  call_this(Constraint_SolveKind0, kRec);
  ASSERT_EQ(rotations_.size(), 6u);
  const Lanes inverse = {0, -0.6f, 0, 0.8f};
  for (int i : {1, 2, 4, 5}) expect_lanes(rotations_[i].q, inverse, "inverse orientation");
  expect_lanes(rotations_[0].q, entry, "orientation");
  expect_lanes(rotations_[3].q, entry, "orientation");
  EXPECT_NE(lanes(kA + RigidBody::kOrientation).y, entry.y);
}

// With one body asleep the squared separation must exceed the wake threshold: below it the
// routine stops after the class query; above it both bodies are woken (A first, argument 1)
// before anything is written.
TEST_F(PointConstraintTest, SleepingPairWokenOnlyAboveTheThreshold) {
  put_point_joint();
  st8(kB + RigidBody::kAwake, 0);
  put_lanes(kB + RigidBody::kPosition, {1, 0.05f, 0.05f, 0});  // L2 = 0.005
  set_kept_registers();
  EXPECT_EQ(call_this(Constraint_SolveKind0, kRec), 0);
  expect_kept_registers();
  EXPECT_EQ(wake_->count(), 0u);
  EXPECT_EQ(rotations_.size(), 1u);  // the world anchor only
  expect_lanes(lanes(kB + RigidBody::kPosition), {1, 0.05f, 0.05f, 0}, "B untouched");

  put_lanes(kB + RigidBody::kPosition, {1, 0, 4, 0});
  st8(kA + RigidBody::kAwake, 0);
  st8(kB + RigidBody::kAwake, 1);
  wake_->does([this](GuestContext&, const FakeCall& k) {
    st8(k.ecx + RigidBody::kAwake, static_cast<uint8_t>(k.args[0]));
    EXPECT_EQ(lanes(kA + RigidBody::kPosition).z, 0.0f);  // nothing written yet
  });
  call_this(Constraint_SolveKind0, kRec);
  ASSERT_EQ(wake_->count(), 2u);
  EXPECT_EQ(wake_->call(0).ecx, kA);
  EXPECT_EQ(wake_->call(0).ret, 0x242BBAu);
  EXPECT_EQ(wake_->call(0).args[0], 1u);
  EXPECT_EQ(wake_->call(1).ecx, kB);
  EXPECT_EQ(wake_->call(1).ret, 0x242BC4u);
  expect_lanes(lanes(kA + RigidBody::kPosition), {0, 0, 0.5f, 0}, "A position");
}

// The angular term is the size of the response: an inertia of the other sign gives the same
// term (0 - (-1)), so the positions move as in the worked case.
TEST_F(PointConstraintTest, NegativeAngularSumIsTakenAsItsSize) {
  for (float i : {1.0f, -1.0f}) {
    put_point_joint();
    put_lanes(kA + RigidBody::kPosition, {0, 0, 0, 0});
    put_lanes(kA + RigidBody::kInverseInertia, {i, i, i, 0});
    call_this(Constraint_SolveKind0, kRec);
    expect_lanes(lanes(kA + RigidBody::kPosition), {0, 0, 0.5f, 0}, "A position");
    expect_lanes(lanes(kB + RigidBody::kPosition), {1, 0, 3.5f, 0}, "B position");
  }
}

// A body of inverse-mass weight 0 keeps its position and velocity on the two-anchor path; the
// other moves by its share of f1 = -1 / (0 + 5 + 2 + 1).
TEST_F(PointConstraintTest, TwoAnchorPathBodyOfZeroWeightStays) {
  put_two_anchor_joint();
  stf32(kA + RigidBody::kInverseMass, 0.0f);
  stf32(kB + RigidBody::kInverseMass, 5.0f);
  call_this(Constraint_SolveKind0, kRec);
  expect_lanes(lanes(kA + RigidBody::kPosition), {-1, 0, 0, 0}, "A position");
  expect_lanes(lanes(kA + RigidBody::kVelocity), {0, 0, 0, 0}, "A velocity");
  // mu_B = (5 x -1/8) x 1/2: B moves 5/16 of the gap of 4 towards A.
  expect_lanes(lanes(kB + RigidBody::kPosition), {-1, 0, 2.75f, 0}, "B position");
}

// Two bodies that can neither move nor turn: no correction (rather than NaN positions).
TEST_F(PointConstraintTest, ImmovablePairStaysFinite) {
  put_point_joint();
  for (uint32_t body : {kA, kB}) {
    stf32(body + RigidBody::kInverseMass, 0.0f);
    stf32(body + RigidBody::kMass, 0.0f);
  }
  put_lanes(kA + RigidBody::kInverseInertia, {0, 0, 0, 0});
  call_this(Constraint_SolveKind0, kRec);
  expect_lanes(lanes(kA + RigidBody::kPosition), {0, 0, 0, 0}, "A position");
  expect_lanes(lanes(kB + RigidBody::kPosition), {1, 0, 4, 0}, "B position");
  expect_lanes(lanes(kB + RigidBody::kVelocity), {0, 0, 2, 0}, "B velocity");
  expect_lanes(lanes(kA + RigidBody::kAngularVelocity), {0, 2, 0, 0}, "A spin");
}

// Worked from the formulas: d = (0, 0, -4), angular terms 1 (A) and 2 (B), f1 = -1 / 8;
// u = (0, 0, -2), f2 = -1 / 8.
TEST_F(PointConstraintTest, TwoAnchorPathCorrectsAndTurnsBothBodies) {
  put_two_anchor_joint();
  set_kept_registers();
  EXPECT_EQ(call_this(Constraint_SolveKind0, kRec), 0);
  expect_kept_registers();
  EXPECT_EQ(rotation_returns(),
            (std::vector<uint32_t>{kP2AnchorA, kP2AnchorB, kP2DirA, kP2DirB, kP2ImpulseA,
                                   kP2ImpulseB, kP2SpinA, kP2SpinB, kP2VelDirA, kP2VelDirB,
                                   kP2VelImpulseA, kP2VelImpulseB}));
  expect_lanes(rotations_[1].in, {1, 0, 0, 9}, "B anchor input");
  expect_lanes(rotations_[2].in, {0, 0, -1, 0}, "separation direction");
  expect_lanes(rotations_[4].in, {0, 0, 0.5f, 0}, "impulse d x f1");
  expect_lanes(rotations_[5].in, {0, 0, -0.5f, 0}, "impulse d x (0 - f1)");
  expect_lanes(rotations_[8].in, {0, 0, -1, 0}, "relative velocity direction");

  expect_lanes(lanes(kA + RigidBody::kPosition), {-1, 0, 0.25f, 0}, "A position");
  expect_lanes(lanes(kB + RigidBody::kPosition), {-1, 0, 3, 0}, "B position");
  expect_lanes(lanes(kA + RigidBody::kVelocity), {0, 0, 0.25f, 0}, "A velocity");
  expect_lanes(lanes(kB + RigidBody::kVelocity), {0, 0, 1, 0}, "B velocity");

  // Steps (0, -1/4, 0) for A and (0, 1/2, 0) for B: unit axes, their lengths as angles; both
  // turns are made before either orientation is stored.
  ASSERT_EQ(turns_.size(), 2u);
  EXPECT_EQ(turns_[0].ret, kP2TurnA);
  EXPECT_EQ(turns_[1].ret, kP2TurnB);
  EXPECT_NE(turns_[0].out, turns_[1].out);
  expect_lanes(turns_[0].axis_angle, {0, -1, 0, 0.25f}, "A axis-angle");
  expect_lanes(turns_[1].axis_angle, {0, 1, 0, 0.5f}, "B axis-angle");
  const Lanes qa = lanes(kA + RigidBody::kOrientation);
  const Lanes qb = lanes(kB + RigidBody::kOrientation);
  expect_lanes(qa, turns_[0].turn, "A orientation");
  expect_lanes(qb, turns_[1].turn, "B orientation");

  // The angular correction goes through the inverses of the new orientations, with the one
  // impulse u x f2 = (0, 0, 1/4) for both bodies: A gains I (a x r), B loses it.
  expect_lanes(rotations_[10].q, {0.0f - qa.x, 0.0f - qa.y, 0.0f - qa.z, qa.w}, "new inverse A");
  expect_lanes(rotations_[11].q, {0.0f - qb.x, 0.0f - qb.y, 0.0f - qb.z, qb.w}, "new inverse B");
  expect_lanes(rotations_[10].in, {0, 0, 0.25f, 0}, "velocity impulse");
  expect_lanes(rotations_[11].in, {0, 0, 0.25f, 0}, "velocity impulse");
  const Lanes ra = rotations_[10].out, rb = rotations_[11].out;
  expect_lanes(lanes(kA + RigidBody::kAngularVelocity), {0, 0 - ra.z, ra.y, 0}, "A spin");
  expect_lanes(lanes(kB + RigidBody::kAngularVelocity), {0, 0 - 2 * (0 - rb.z), 0 - 2 * rb.y, 0},
               "B spin");
}

TEST_F(PointConstraintTest, TwoAnchorPathStopsForASleepingPairBelowTheThreshold) {
  put_two_anchor_joint();
  put_lanes(kB + RigidBody::kPosition, {-1, 0, 0.05f, 0});  // L2 = 0.0025
  st8(kA + RigidBody::kAwake, 0);
  set_kept_registers();
  EXPECT_EQ(call_this(Constraint_SolveKind0, kRec), 0);
  expect_kept_registers();
  EXPECT_EQ(rotation_returns(), (std::vector<uint32_t>{kP2AnchorA, kP2AnchorB}));
  EXPECT_EQ(wake_->count(), 0u);
  expect_lanes(lanes(kA + RigidBody::kPosition), {-1, 0, 0, 0}, "A untouched");

  put_lanes(kB + RigidBody::kPosition, {-1, 0, 4, 0});
  rotations_.clear();
  call_this(Constraint_SolveKind0, kRec);
  ASSERT_EQ(wake_->count(), 2u);
  EXPECT_EQ(wake_->call(0).ecx, kA);
  EXPECT_EQ(wake_->call(0).ret, kP2WakeA);
  EXPECT_EQ(wake_->call(1).ecx, kB);
  EXPECT_EQ(wake_->call(1).ret, kP2WakeB);
  EXPECT_EQ(rotations_.size(), 12u);
}

// A short separation (length at or below the threshold) is used unnormalised for the angular
// terms, while the positions still close the whole gap.
TEST_F(PointConstraintTest, ShortSeparationIsNotNormalised) {
  put_two_anchor_joint();
  put_lanes(kB + RigidBody::kPosition, {-1, 0, 0.0005f, 0});
  call_this(Constraint_SolveKind0, kRec);
  ASSERT_GE(rotations_.size(), 3u);
  expect_lanes(rotations_[2].in, {0, 0, -0.0005f, 0}, "unnormalised direction");
}

}  // namespace point_constraint_test
