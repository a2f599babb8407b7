#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace resolve_contact_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kProxy = 0x510000;
constexpr uint32_t kShapes = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kTable = 0x540000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kFns = 0x570000;

class ResolveContactTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    for (uint32_t s = 0; s < 27; ++s) st32(kBodyVt + 4 * s, kFns + 0x10 * s);
    put_object(kBody, kBodyVt);
    st8(kBody + WorldBody::kActive, 1);
    stf32(kBody + RigidBody::kInverseMass, 1.0f);
    put_floats(kBody + RigidBody::kInverseInertia, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    st32(kBody + RigidBodyExtra::kProxy, kProxy);
    st32(kProxy + SweptProxy::kShapes, kShapes);
    st32(kProxy + SweptProxy::kShapeCount, 1);
    put_floats(kRecord + BodyContactRecord::kNormal, {0.0f, 1.0f, 0.0f, 0.0f});
    put_sphere(0.0f, 0.5f, 1.0f);
    fake(kFns + 0x10 * 22, "GetProxy").returns(kProxy);
    fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4);
    dispatch_ = &fake(guest_addr::Shape_DispatchByKind, "Dispatch").pops(4);
    fake(guest_addr::Shape_GetOrigin, "Origin").pops(4).does([](GuestContext& g, const FakeCall& k) {
      guest_copy(k.args[0], k.ecx, 16);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Shape_GetSize, "Size").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(ldf32(k.ecx + 16)));
    });
    // The body keeps the identity orientation: rotations copy x, y, z.
    fake(guest_addr::QuatRotateVector, "Rotate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      put3(k.args[0], k.args[1]);
      g.g_eax = k.args[0];
    });
    from_axis_ = &fake(guest_addr::QuatFromAxisAngleB, "FromAxisAngle").pops(4).does([this](GuestContext&,
                                                                                             const FakeCall& k) {
      axis_angle_ = {ldf32(k.args[0]), ldf32(k.args[0] + 4), ldf32(k.args[0] + 8), ldf32(k.args[0] + 12)};
      float h = axis_angle_[3] * 0.5f;
      stf32(k.ecx, axis_angle_[0] * std::sin(h));
      stf32(k.ecx + 4, axis_angle_[1] * std::sin(h));
      stf32(k.ecx + 8, axis_angle_[2] * std::sin(h));
      stf32(k.ecx + 12, std::cos(h));
    });
    report_ = &fake(guest_addr::FrameDriverTable_Advance, "Report").pops(8);
  }
  static void put3(uint32_t out, uint32_t v) {
    stf32(out, ldf32(v));
    stf32(out + 4, ldf32(v + 4));
    stf32(out + 8, ldf32(v + 8));
    stf32(out + 12, 0.0f);
  }
  void put_sphere(float x, float y, float r) {
    put_floats(kShapes, {x, y, 0.0f, 0.0f, r});
    st32(kShapes + ShapeRecord::kKind, ShapeRecord::kKindSphere);
  }
  int resolve() { return call_this(OrientedBody_ResolveContact, kBody, kRecord, 0.25f); }
  std::vector<float> position() { return floats_at(kBody + RigidBody::kPosition, 4); }
  FakeGuestFunction *dispatch_, *from_axis_, *report_;
  std::vector<float> axis_angle_;
};

TEST_F(ResolveContactTest, UnusableInputsChangeNothing) {
  st8(kBody + WorldBody::kActive, 0);
  EXPECT_EQ(resolve(), 8);
  EXPECT_EQ(dispatch_->count(), 0u);
  st8(kBody + WorldBody::kActive, 1);
  st32(kRecord + ConstraintRecord::kBodyB, 1);  // index = count
  resolve();
  EXPECT_EQ(dispatch_->count(), 0u);
  st32(kRecord + ConstraintRecord::kBodyB, 0);
  st32(kShapes + ShapeRecord::kKind, ShapeRecord::kKindTriangle);
  resolve();
  EXPECT_EQ(dispatch_->count(), 1u);  // moved, then left
  EXPECT_EQ(position(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(from_axis_->count(), 0u);
}

TEST_F(ResolveContactTest, SphereDepthMovesTheBodyOut) {
  st8(kBody + RigidBodyExtra::kBodyFlags, 1);  // s = K / m^-1: the body moves by D along N
  struct Case {
    float y;
    bool hits;
    float depth;
  } cases[] = {{0.5f, true, 0.5f}, {1.5f, false, 0.0f}, {-0.5f, true, 1.5f}};
  for (const Case& k : cases) {
    put_floats(kBody + RigidBody::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
    put_sphere(0.0f, k.y, 1.0f);
    resolve();
    EXPECT_EQ(position(), (std::vector<float>{0.0f, k.depth, 0.0f, 0.0f})) << k.y;
  }
}

// r2 = r x r, r - sqrt s2 and sqrt s2 + r stay on the x87 stack. Worked out with exact fractions
// (s2 = t x t as a float, the root correctly rounded, each x87 step rounded to 53 or 24 bits): a
// sphere of radius r centred r above P along N, for r = 2.9f, has s2 above r x r at 53 bits, so
// the contact is dropped at 0x037F, and equal to the 24-bit r2 at 0x007F, where the depth r -
// sqrt s2 is 0; for r = 1.1f s2 lies below r x r, and the depth is 0x31DF6B0E (6.5e-9) from the
// unrounded root at 53 bits, 0 at 24. A sphere of radius 1 centred t = 0x3A000C00 below P has the
// depth sqrt s2 + 1 = 0x3F801001 at 53 bits (the root just below t breaks the tie of 1 + t), and
// 0x3F801002 at 24 (or at 53 with the root stored as a float).
TEST_F(ResolveContactTest, SphereDepthAtEachPrecision) {
  st8(kBody + RigidBodyExtra::kBodyFlags, 1);  // the body moves by D along N
  const float t = std::bit_cast<float>(0x3A000C00u);
  struct Case {
    uint32_t cw;
    float y, r;       // the sphere's centre above P, its radius
    size_t answered;  // orientation corrections made
    uint32_t moved;   // the body's y afterwards: D
  };
  const Case cases[] = {
      {0x037F, 2.9f, 2.9f, 0, 0},          {0x007F, 2.9f, 2.9f, 1, 0},
      {0x037F, 1.1f, 1.1f, 1, 0x31DF6B0E}, {0x007F, 1.1f, 1.1f, 1, 0},
      {0x037F, -t, 1.0f, 1, 0x3F801001},   {0x007F, -t, 1.0f, 1, 0x3F801002},
  };
  for (const Case& k : cases) {
    const size_t before = from_axis_->count();
    put_floats(kBody + RigidBody::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
    put_sphere(0.0f, k.y, k.r);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(resolve(), 8);
    EXPECT_EQ(from_axis_->count() - before, k.answered) << std::hex << k.cw << " " << k.y;
    EXPECT_EQ(ld32(kBody + RigidBody::kPosition + 4), k.moved) << std::hex << k.cw << " " << k.y;
  }
}

// The offset X - P, its dot product with N and the projection stay on the x87 stack; only the
// squared length, which the radius calls outlive, is stored. Worked out with exact fractions: with
// P.y = 0.001 the offset 0.25 - 0.001 keeps 53 bits at 0x037F, and a float offset gives a depth
// one bit off in each branch (0x3EB3B647 for the sphere of radius 0.6 above P, 0x3FA020C4 for the
// one of radius 1 below). Centre and point 3 x 2^126 apart across N (beyond the float range): the
// kept offset times N.x = 0 is 0 and the depth is 0.5, where a float offset makes it NaN.
TEST_F(ResolveContactTest, SphereDepthKeepsTheOffsetAndItsProjection) {
  st8(kBody + RigidBodyExtra::kBodyFlags, 1);  // the body moves by D along N
  const float big = 0x1.8p127f;
  struct Case {
    uint32_t cw;
    float px, py, x, y, r;
    uint32_t moved;  // the body's y afterwards: D
  };
  const Case cases[] = {
      {0x007F, 0, 0.001f, 0, 0.25f, 0.6f, 0x3EB3B646},
      {0x037F, 0, 0.001f, 0, 0.25f, 0.6f, 0x3EB3B646},
      {0x007F, 0, 0.001f, 0, -0.25f, 1.0f, 0x3FA020C4},
      {0x037F, 0, 0.001f, 0, -0.25f, 1.0f, 0x3FA020C5},
      {0x007F, -big, 0, big, 0.5f, 1.0f, 0x3F000000},
      {0x037F, -big, 0, big, 0.5f, 1.0f, 0x3F000000},
  };
  for (const Case& k : cases) {
    put_floats(kBody + RigidBody::kPosition, {k.px, 0.0f, 0.0f, 0.0f});  // no lever arm
    put_floats(kRecord, {k.px, k.py, 0.0f, 0.0f});
    put_sphere(k.x, k.y, k.r);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(resolve(), 8);
    EXPECT_EQ(words_at(kBody + RigidBody::kPosition, 4),
              (std::vector<uint32_t>{bits(k.px), k.moved, 0, 0}))
        << std::hex << k.cw << " " << k.y;
  }
}

// The share's cross products stay on the x87 stack: a lever arm of 2^70 across N gives
// (rL x n) x rL = 2^140, past the float range, so the share is -1 / (2^140 + 1), stored as the
// denormal -2^-140, and the body moves by 2^-141 for a depth of 0.5. Float products give an
// infinite weight, a share of -0 and no move.
TEST_F(ResolveContactTest, ShareKeepsALeverBeyondTheFloatRange) {
  put_floats(kRecord, {0x1p70f, 0.0f, 0.0f, 0.0f});
  put_sphere(0x1p70f, 0.0f, 0.5f);
  for (uint16_t cw : {0x007F, 0x037F}) {
    put_floats(kBody + RigidBody::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
    c.g_fpu_cw = cw;
    EXPECT_EQ(resolve(), 8);
    EXPECT_EQ(words_at(kBody + RigidBody::kPosition, 4), (std::vector<uint32_t>{0, 0x100, 0, 0}))
        << std::hex << cw;
  }
}

TEST_F(ResolveContactTest, CapsuleDepthFromTheNearestCrossing) {
  st8(kBody + RigidBodyExtra::kBodyFlags, 1);
  st32(kShapes + ShapeRecord::kKind, ShapeRecord::kKindSegment);
  fake(guest_addr::Kind1Shape_Assign, "Assign").pops(4);
  uint32_t count = 0;
  std::vector<float> out;
  auto& line = fake(guest_addr::Ray_IntersectCapsule, "Line").does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], kRecord);
    EXPECT_EQ(k.args[1], kRecord + 16);
    put_floats(k.args[3], {out[0], out[1]});
    g.g_eax = count;
  });
  struct Case {
    uint32_t n;
    float o0, o1;
    float moved;
  } cases[] = {{2, 0.3f, -0.2f, 0.2f}, {2, 0.3f, 0.4f, 0.0f}, {1, -0.5f, -0.9f, 0.5f}, {0, -1.0f, -1.0f, 0.0f}};
  for (const Case& k : cases) {
    put_floats(kBody + RigidBody::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
    count = k.n;
    out = {k.o0, k.o1};
    resolve();
    EXPECT_EQ(position()[1], k.moved) << k.n << " " << k.o0;
  }
  EXPECT_EQ(line.count(), 4u);
}

TEST_F(ResolveContactTest, ImpulseWithRestitutionAndImpactReport) {
  put_floats(kBody + RigidBody::kVelocity, {2.0f, -4.0f, 0.0f, 0.0f});
  stf32(kBody + RigidBody::kRestitution, 0.5f);
  st32(kProxy + SweptProxy::kImpactTable, kTable);
  st32(kRecord + ConstraintRecord::kBodyB, 0);
  resolve();
  // Depth 0.5 against N: share -1, so the body moves 0.5 along N.
  EXPECT_EQ(position(), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
  // dv = (0, -6): v += -1 x dv.
  EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{2.0f, 2.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kBody + RigidBody::kImpact), 4.0f);
  ASSERT_EQ(report_->count(), 1u);
  EXPECT_EQ(report_->call(0).ecx, kTable);
  EXPECT_EQ(report_->call(0).args[0], 0u);
  EXPECT_EQ(report_->call(0).arg_f32(1), 4.0f);
  EXPECT_EQ(floats_at(kBody + RigidBody::kOrientation, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  // Full friction removes the tangential part too.
  put_floats(kBody + RigidBody::kVelocity, {2.0f, -4.0f, 0.0f, 0.0f});
  stf32(kBody + RigidBody::kFriction, 1.0f);
  put_floats(kBody + RigidBody::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
  resolve();
  EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}));
}

TEST_F(ResolveContactTest, SeparatingPointIsCorrectedButGetsNoImpulse) {
  put_floats(kBody + RigidBody::kVelocity, {0.0f, 1.0f, 0.0f, 0.0f});
  st32(kProxy + SweptProxy::kImpactTable, kTable);
  stf32(kBody + RigidBodyExtra::kImpactDamping, 1.0f);
  resolve();
  EXPECT_EQ(position()[1], 0.5f);
  EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kBody + RigidBody::kImpact), 0.0f);
  EXPECT_EQ(report_->count(), 0u);
  EXPECT_EQ(from_axis_->count(), 1u);  // the orientation step runs anyway
}

TEST_F(ResolveContactTest, DampingIsCappedAndCoversEveryComponent) {
  put_floats(kBody + RigidBody::kVelocity, {2.0f, -4.0f, 0.0f, 7.0f});
  put_floats(kBody + RigidBody::kAngularVelocity, {0.0f, 0.0f, 0.0f, 3.0f});
  stf32(kBody + RigidBodyExtra::kImpactDamping, 1.0f);     // 4 x 1 capped at 1
  stf32(kBody + OrientedBodyFields::kAngularDamping, 0.125f);  // 4 x 0.125 = 0.5
  resolve();
  EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kBody + RigidBody::kAngularVelocity, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.5f}));
}

TEST_F(ResolveContactTest, LeverArmTurnsTheBodyAndScalesTheAngularImpulse) {
  put_floats(kRecord, {1.0f, 0.0f, 0.0f, 0.0f});
  put_sphere(1.0f, 0.5f, 1.0f);
  put_floats(kBody + RigidBody::kVelocity, {0.0f, -2.0f, 0.0f, 0.0f});
  st8(kBody + RigidBodyExtra::kBodyFlags, 1);
  resolve();
  EXPECT_EQ(position(), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kBody + RigidBody::kAngularVelocity, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(axis_angle_, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.5f}));
  std::vector<float> q = floats_at(kBody + RigidBody::kOrientation, 4);
  EXPECT_EQ(q[2], std::sin(0.25f));
  EXPECT_EQ(q[3], std::cos(0.25f));
  // Bit 0 clear: the lever enters the share (-0.5) and the angular impulse is halved.
  put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kBody + RigidBody::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kBody + RigidBody::kVelocity, {0.0f, -2.0f, 0.0f, 0.0f});
  put_floats(kBody + RigidBody::kAngularVelocity, {0.0f, 0.0f, 0.0f, 0.0f});
  st8(kBody + RigidBodyExtra::kBodyFlags, 0);
  resolve();
  EXPECT_EQ(position(), (std::vector<float>{0.0f, 0.25f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kBody + RigidBody::kAngularVelocity, 4), (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f}));
}

// Every stage with a lever arm, an approaching point, restitution, friction and both dampings, at
// generic values: the working values are stored, the steps between them (the offset and projection
// of the depth, the lengths and reciprocals of the normalisations, the cross products of the
// shares, the normal and tangential parts of the velocity change, the angular impulse, the turn's
// length, the products of q x dq and the damping factors) stay on the x87 stack. Worked out apart
// with exact fractions; at 0x037F the velocity, the angular velocity, q, the axis and angle and
// the impact speed each keep a bit that float steps lose.
TEST_F(ResolveContactTest, EveryStageKeepsItsSteps) {
  put_floats(kBody + RigidBody::kInverseInertia, {1.58f, 0.76f, 0.92f, 0.5f});
  stf32(kBody + RigidBody::kInverseMass, 1.42f);
  stf32(kBody + RigidBody::kRestitution, 0.83f);
  stf32(kBody + RigidBody::kFriction, 0.83f);
  stf32(kBody + RigidBodyExtra::kImpactDamping, 0.3f);
  stf32(kBody + OrientedBodyFields::kAngularDamping, 0.2f);
  st32(kProxy + SweptProxy::kImpactTable, kTable);
  put_floats(kRecord, {1.82f, 0.33f, -0.97f, 0.0f, 0.6f, 0.8f, 0.0f, 0.0f});
  put_floats(kShapes, {2.29f, 0.64f, -0.92f, 0.0f, 1.15f});
  fake(guest_addr::QuatFromAxisAngleB, "FromAxisAngle")
      .pops(4)
      .does([this](GuestContext&, const FakeCall& k) {
        axis_angle_ = {ldf32(k.args[0]), ldf32(k.args[0] + 4), ldf32(k.args[0] + 8),
                       ldf32(k.args[0] + 12)};
        put_floats(k.ecx, {0.01f, -0.02f, 0.03f, 0.999f});
      });
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> pos, vel, omega, q, axis_angle;
    uint32_t impact, speed;
  };
  const Case cases[] = {
      {0x007F,
       {0x3F0008AD, 0x3F778308, 0xBE9EB852, 0},
       {0xBD89FCB6, 0xBF488F58, 0xBF0E6681, 0x3C64B96E},
       {0xBC62CDBA, 0xBF07DCA3, 0x3F4CA88F, 0xBDC258CA},
       {0x3DF827FA, 0x3E399C39, 0x3EA5A31B, 0x3F6B89E8},
       {0x3F0616AA, 0xBE417EAC, 0x3F54A422, 0x3E861FE1},
       0x3FDE30A9,
       0x3FCE30A9},
      {0x037F,
       {0x3F0008AC, 0x3F778307, 0xBE9EB852, 0},
       {0xBD89FCB7, 0xBF488F5A, 0xBF0E6680, 0x3C64B96E},
       {0xBC62CDDE, 0xBF07DCA4, 0x3F4CA890, 0xBDC258CB},
       {0x3DF827FA, 0x3E399C39, 0x3EA5A31B, 0x3F6B89E7},
       {0x3F0616A9, 0xBE417EAC, 0x3F54A421, 0x3E861FDF},
       0x3FDE30A9,
       0x3FCE30A9},
  };
  for (const Case& k : cases) {
    put_floats(kBody + RigidBody::kPosition, {0.36f, 0.78f, -0.31f, 0.0f});
    put_floats(kBody + RigidBody::kVelocity, {-0.38f, -2.77f, -0.92f, 0.04f});
    put_floats(kBody + RigidBody::kAngularVelocity, {-0.52f, -0.8f, 0.55f, -0.14f});
    put_floats(kBody + RigidBody::kOrientation, {0.1f, 0.2f, 0.3f, 0.927f});
    stf32(kBody + RigidBody::kImpact, 0.125f);
    report_->clear();
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(resolve(), 8);
    EXPECT_EQ(words_at(kBody + RigidBody::kPosition, 4), k.pos) << std::hex << k.cw;
    EXPECT_EQ(words_at(kBody + RigidBody::kVelocity, 4), k.vel) << std::hex << k.cw;
    EXPECT_EQ(words_at(kBody + RigidBody::kAngularVelocity, 4), k.omega) << std::hex << k.cw;
    EXPECT_EQ(words_at(kBody + RigidBody::kOrientation, 4), k.q) << std::hex << k.cw;
    std::vector<uint32_t> aa;
    for (float x : axis_angle_) aa.push_back(bits(x));
    EXPECT_EQ(aa, k.axis_angle) << std::hex << k.cw;
    EXPECT_EQ(ld32(kBody + RigidBody::kImpact), k.impact) << std::hex << k.cw;
    ASSERT_EQ(report_->count(), 1u) << std::hex << k.cw;
    EXPECT_EQ(bits(report_->call(0).arg_f32(1)), k.speed) << std::hex << k.cw;
  }
}

}  // namespace resolve_contact_test
