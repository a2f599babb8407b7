/*
 * Checks the linear body's bounding sphere and its plane contact with the neighbouring routines
 * replaced by fakes. One fixture supplies the body, its contact source and the shape helpers; a
 * second builds on it and adds a sphere, a plane and the body's response coefficients. Each test
 * writes its inputs to guest memory, runs the routine and compares the stored floats, with numbers
 * mostly chosen to be exact in binary so that equality can be tested directly.
 */
#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/contact.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace body_shapes_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kSourceFn = 0x570000;
constexpr uint32_t kSource = 0x520000;
constexpr uint32_t kShapes = 0x530000;
constexpr uint32_t kOut = 0x540000;
constexpr uint32_t kPlane = 0x550000;

class BodyShapesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // 2^32 is what a signed reading of a top-bit count falls short by: 0xFFFFFFFF reads as -1, and
    // -1 + 2^32 = 4294967295.
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    put_object(kBody, kBodyVt);
    st32(kBodyVt + 4 * RigidBody::kSlotContactSource, kSourceFn);
    // The routines ask for the source again before each use, so this fake answers the same address
    // however often it is called.
    source_ = &fake(kSourceFn, "Body_ContactSource").returns(kSource);
    // The size comes back on the x87 stack, and the routine pops one value after each call, so the
    // fake must push exactly one.
    size_ = &fake(guest_addr::Shape_GetSize, "Shape_GetSize")
                 .does([](GuestContext& g, const FakeCall& k) {
                   g.fpush(static_cast<double>(ldf32(k.ecx + 16)));  // a sphere's radius
                 });
    // Gives the sphere's centre as the nearest point, whatever the query point is. The shape
    // passed in ecx is the routine's local copy, already moved by the body's position, so the
    // centre is in world space.
    nearest_ = &fake(guest_addr::Shape_ClosestPointToPoint, "Shape_ClosestPointToPoint")
                    .pops(8)
                    .does([](GuestContext&, const FakeCall& k) {
                      for (uint32_t i = 0; i < 4; ++i) st32(k.args[1] + 4 * i, ld32(k.ecx + 4 * i));
                    });
  }
  void put_vec(uint32_t at, std::vector<float> v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
  }
  FakeGuestFunction* source_ = nullptr;
  FakeGuestFunction* size_ = nullptr;
  FakeGuestFunction* nearest_ = nullptr;
};

TEST_F(BodyShapesTest, SphereWithoutOffsetCopiesReferenceAndRadius) {
  put_vec(kSource + ContactSource::kReference, {1, 2, 3, 4});
  stf32(kSource + ContactSource::kBaseRadius, 7.0f);
  // Two arguments are popped (8 bytes), though the routine reads only the first, the output
  // address.
  EXPECT_EQ(call_this(LinearBody_GetBoundingSphere, kBody, kOut, 0u), 8);
  EXPECT_EQ(floats_at(kOut + BodySphere::kCentre, 5), (std::vector<float>{1, 2, 3, 4, 7}));
  // No shape set: EAX = 0 and the record untouched.
  source_->returns(0);
  put_vec(kOut + BodySphere::kCentre, {9, 9, 9, 9, 9});
  // A non-zero start value shows that the routine itself clears EAX.
  c.g_eax = 5;
  call_this(LinearBody_GetBoundingSphere, kBody, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kOut + BodySphere::kCentre, 5), (std::vector<float>{9, 9, 9, 9, 9}));
}

TEST_F(BodyShapesTest, SphereMovesBackAlongTheOffset) {
  put_vec(kSource + ContactSource::kReference, {5, 0, 0, 1});
  put_vec(kSource + ContactSource::kOffset, {4, 0, 3, 8});
  stf32(kSource + ContactSource::kBaseRadius, 10.0f);
  st32(kSource + ContactSource::kOffsetCount, 1);  // f = 0.5 (1 - 1/2) = 0.25
  // V = 0.25 x (4, 0, 3, 8) = (1, 0, 0.75, 2). W is left out of the length, sqrt(1 + 0.5625) =
  // 1.25, but is still subtracted from the centre: 1 - 2 = -1.
  call_this(LinearBody_GetBoundingSphere, kBody, kOut, 0u);
  EXPECT_EQ(floats_at(kOut + BodySphere::kCentre, 5),
            (std::vector<float>{4, 0, -0.75f, -1, 11.25f}));
  // n = 2: f = 0.5 (1 - 1/3) on the x87, so the precision control shows in V (worked out apart).
  put_vec(kSource + ContactSource::kOffset, {1, 2, 0, 0});
  put_vec(kSource + ContactSource::kReference, {0, 0, 0, 0});
  st32(kSource + ContactSource::kOffsetCount, 2);
  // The first control word selects extended precision, the second single. In single precision 1 -
  // 1/3 is a tie that rounds to the even neighbour, so f ends one unit lower in the last place.
  // The radius comes out the same for both.
  const struct { uint32_t cw, vx; } cases[] = {{0x037F, 0x3EAAAAABu}, {0x007F, 0x3EAAAAAAu}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(LinearBody_GetBoundingSphere, kBody, kOut, 0u);
    EXPECT_EQ(bits(-ldf32(kOut + BodySphere::kCentre)), k.vx);
    EXPECT_EQ(bits(ldf32(kOut + BodySphere::kRadius)), 0x412BECFAu);
  }
}

// n = 0xFFFFFFFE: the count n + 1 = 0xFFFFFFFF is read as unsigned (about 2^32, not -1), so
// f = 0.5 (1 - 1 / count) stays within a part in 2^31 of 0.5 and every stored value is that of
// f = 0.5, at both precisions (read as -1 the count would give f = 1).
TEST_F(BodyShapesTest, SphereOfATopBitCount) {
  put_vec(kSource + ContactSource::kReference, {5, 0, 0, 1});
  put_vec(kSource + ContactSource::kOffset, {4, 0, 3, 8});
  stf32(kSource + ContactSource::kBaseRadius, 10.0f);
  st32(kSource + ContactSource::kOffsetCount, 0xFFFFFFFEu);
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    call_this(LinearBody_GetBoundingSphere, kBody, kOut, 0u);
    // With f = 0.5, V = (2, 0, 1.5, 4) and its length is 2.5, giving the radius 10 + 2.5.
    EXPECT_EQ(floats_at(kOut + BodySphere::kCentre, 5), (std::vector<float>{3, 0, -1.5f, -3, 12.5f}))
        << cw;
  }
}

// The plane passes through the origin and faces +y, so a body's y is its signed distance. Shape 1
// sits 64 bytes into the array, one record after shape 0, which shows that the index is scaled.
class PlaneContactTest : public BodyShapesTest {
 protected:
  void SetUp() override {
    BodyShapesTest::SetUp();
    st32(kSource + ContactSource::kShapes, kShapes);
    st32(kSource + ContactSource::kShapeCount, 2);
    // Shape 1: a sphere of radius 1 around the body's origin.
    stf32(kShapes + 64 + 16, 1.0f);
    st32(kShapes + 64 + 60, 0);
    put_vec(kPlane + PlaneContact::kPoint, {0, 0, 0, 0});
    put_vec(kPlane + PlaneContact::kNormal, {0, 1, 0, 0});
    st32(kPlane + PlaneContact::kShapeIndex, 1);
    stf32(kPlane + PlaneContact::kPushFraction, 0.5f);
    stf32(kBody + RigidBody::kFriction, 0.5f);
    stf32(kBody + RigidBody::kRestitution, 0.5f);
    // Starting at 1 instead of 0 shows that an impact is added to the old value.
    stf32(kBody + RigidBody::kImpact, 1.0f);
  }
  // Sets position and velocity but not the impact, which therefore carries over between runs in
  // one test.
  void run(float y, std::vector<float> v) {
    put_vec(kBody + RigidBody::kPosition, {0, y, 0, 0});
    put_vec(kBody + RigidBody::kVelocity, v);
    EXPECT_EQ(call_this(LinearBody_ResolvePlaneContact, kBody, kPlane, 0u), 8);
  }
};

TEST_F(PlaneContactTest, PushOutFrictionAndRestitution) {
  // The normal velocity is -3, so the impact grows from 1 to 4. Friction leaves (1, -3), and
  // restitution then gives y = -3 + 3 x 1.5 = 1.5.
  run(0.5f, {2, -3, 0, 0});  // depth 1 - 0.5, pushed by half of it
  EXPECT_EQ(floats_at(kBody + RigidBody::kPosition, 4), (std::vector<float>{0, 0.75f, 0, 0}));
  EXPECT_EQ(ldf32(kBody + RigidBody::kImpact), 4.0f);
  // Friction halves the tangential part, restitution subtracts 1.5 x the normal part.
  EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{1, 1.5f, 0, 0}));
  EXPECT_EQ(nearest_->count(), 1u);
  EXPECT_EQ(nearest_->call(0).args[0], kPlane + PlaneContact::kPoint);
}

TEST_F(PlaneContactTest, BehindThePlaneAndOnTheSurface) {
  // Behind the plane the distance adds to the radius: depth 1.5, push 0.75, and y goes from -0.5
  // to 0.25.
  run(-0.5f, {0, 0, 0, 0});  // depth 0.5 + 1
  EXPECT_EQ(ldf32(kBody + RigidBody::kPosition + 4), 0.25f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kImpact), 1.0f);  // not moving: no response
  // The reach test is strict: the squared distance 1 is not greater than the squared radius 1, so
  // the contact goes ahead.
  run(1.0f, {0, -2, 0, 0});  // exactly r in front: depth 0, but the response runs
  EXPECT_EQ(ldf32(kBody + RigidBody::kPosition + 4), 1.0f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kImpact), 3.0f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kVelocity + 4), 1.0f);
}

TEST_F(PlaneContactTest, NothingChangesOutOfReachOrOutOfRange) {
  run(2.0f, {0, -2, 0, 0});  // farther than r
  EXPECT_EQ(ldf32(kBody + RigidBody::kPosition + 4), 2.0f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kVelocity + 4), -2.0f);
  // The push-out still applies here; a normal velocity of +1 skips just the impact, friction and
  // restitution.
  run(0.5f, {0, 1, 0, 0});  // moving away
  EXPECT_EQ(ldf32(kBody + RigidBody::kVelocity + 4), 1.0f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kImpact), 1.0f);
  st32(kPlane + PlaneContact::kShapeIndex, 2);  // index = count
  nearest_->clear();
  size_->clear();
  run(0.5f, {0, -3, 0, 0});
  EXPECT_EQ(ldf32(kBody + RigidBody::kPosition + 4), 0.5f);
  st32(kPlane + PlaneContact::kShapeIndex, 1);
  // The index is valid again, so it is the kind that stops the routine, before it asks for the
  // nearest point or a size.
  st32(kShapes + 64 + 60, 3);  // unknown kind
  run(0.5f, {0, -3, 0, 0});
  EXPECT_EQ(ldf32(kBody + RigidBody::kPosition + 4), 0.5f);
  EXPECT_EQ(nearest_->count(), 0u);
  EXPECT_EQ(size_->count(), 0u);
  EXPECT_EQ(ld32(kShapes + 64), 0u);  // the body's own shape record is never written
}

}  // namespace body_shapes_test
