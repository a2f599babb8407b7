/*
 * Checks the contact impulse, the filling of one side of a contact record and the kind-1 shape
 * copy against small hand-worked cases in guest memory. The fixture replaces the wake method, the
 * shape size and the vector rotation with fakes, so the impulse tests depend only on the record
 * and body fields they set. Those fakes also record their calls, which shows which side's shape
 * was sized and which quaternion was used. The rotation fake is exact only for the identity
 * orientation, so the body must keep the one set up here.
 */
#include "title/engine/float_routines/contact.h"

#include <bit>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/physics_test_support.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace contact_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kWake = 0x570000;
constexpr uint32_t kRec = 0x520000;
// The two arrays are 0x1000 apart, room for 64 shapes of 64 bytes, so the address passed to the
// size fake tells which side was chosen.
constexpr uint32_t kShapes0 = 0x530000;
constexpr uint32_t kShapes1 = 0x531000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Body and record shared by the tests: equal weights, inverse mass 0.5 and restitution 0.5. Each
// test adds the side, normal, points and velocities it needs.
class ContactTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    put_object(kBody, kBodyVt);
    // Virtual slots are four bytes each; this entry sends the body's wake call to the fake.
    st32(kBodyVt + 4 * RigidBody::kSlotSetAwake, kWake);
    wake_ = &fake(kWake, "Body_SetAwake").pops(4);
    // Shape sizes by record: the float at +16 of the record as the test lays it out.
    size_ = &fake(guest_addr::Shape_GetSize, "Shape_GetSize")
                 .does([](GuestContext& g, const FakeCall& k) {
                   g.fpush(static_cast<double>(ldf32(k.ecx + 16)));
                 });
    // The rotation stand-in for the identity orientation and its conjugate: copies x, y, z, w = 0.
    rotate_ = &fake(guest_addr::QuatRotateVector, "QuatRotateVector")
                   .pops(8)
                   .does(identity_rotation_action);
    st32(kRec + ContactRecord::kShapeArray, kShapes0);
    st32(kRec + ContactRecord::kShapeArray + 4, kShapes1);
    stf32(kRec + ContactRecord::kWeight, 1.0f);
    stf32(kRec + ContactRecord::kWeight + 4, 1.0f);
    put_vec(kBody + RigidBody::kOrientation, {0, 0, 0, 1});
    stf32(kBody + RigidBody::kInverseMass, 0.5f);
    stf32(kBody + RigidBody::kRestitution, 0.5f);
    // Four different factors, so a mixed-up axis changes the result.
    put_vec(kBody + RigidBody::kInverseInertia, {0.7f, 1.3f, 0.9f, 0.4f});
  }
  void put_vec(uint32_t at, std::vector<float> v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
  }
  FakeGuestFunction* wake_ = nullptr;
  FakeGuestFunction* size_ = nullptr;
  FakeGuestFunction* rotate_ = nullptr;
};

// Points, position and shape size are left unset, so the lever is zero and the spin adds nothing:
// vn is 2 minus the side velocity.
TEST_F(ContactTest, SeparatingOrNaNOnlyWakes) {
  st8(kRec + ContactRecord::kSide, 0);
  put_vec(kRec + ContactRecord::kNormal, {0, 1, 0, 0});
  put_vec(kBody + RigidBody::kVelocity, {0, 2, 0, 0});
  put_vec(kBody + RigidBody::kAngularVelocity, {1, 2, 3, 4});
  for (float side_v : {0.0f, 2.0f, kNaN}) {  // vn = 2, 0, NaN
    // The body is side 0, so the velocity that counts is side 1's, 16 bytes further on.
    put_vec(kRec + ContactRecord::kSideVelocity + 16, {0, side_v, 0, 0});
    // Cleared on each pass so that the count of one belongs to this call alone.
    wake_->clear();
    // call_this answers the bytes the callee pops, here its one argument.
    EXPECT_EQ(call_this(RigidBody_ApplyContactImpulse, kBody, kRec), 4);
    ASSERT_EQ(wake_->count(), 1u);
    EXPECT_EQ(wake_->call(0).args[0], 1u);
    EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{0, 2, 0, 0}));
    EXPECT_EQ(floats_at(kBody + RigidBody::kAngularVelocity, 4), (std::vector<float>{1, 2, 3, 4}));
  }
}

// The lever (0, 0, 2) is parallel to the normal, so r x n is zero and no spin can arise.
TEST_F(ContactTest, LeverAlongTheNormalChangesOnlyTheLinearVelocity) {
  st8(kRec + ContactRecord::kSide, 0);
  put_vec(kRec + ContactRecord::kNormal, {0, 0, 1, 0});
  put_vec(kRec + ContactRecord::kClosestPoint + 16, {0, 0, 2, 0});  // side 1's point; size 0
  put_vec(kBody + RigidBody::kVelocity, {0, 0, -3, 0});
  // Only w is set: it must survive the update without affecting the contact speed.
  put_vec(kBody + RigidBody::kAngularVelocity, {0, 0, 0, 0.25f});
  call_this(RigidBody_ApplyContactImpulse, kBody, kRec);
  // K = m = 0.5; j = 3 x 1.5 / 0.5 = 9, halved by equal weights: 4.5; dv = 0.5 x 4.5.
  EXPECT_EQ(floats_at(kBody + RigidBody::kVelocity, 4), (std::vector<float>{0, 0, -0.75f, 0}));
  EXPECT_EQ(floats_at(kBody + RigidBody::kAngularVelocity, 4),
            (std::vector<float>{0, 0, 0, 0.25f}));
  // The other side's shape was sized (side 1, index 0), and the body-axis rotations used the
  // conjugate orientation.
  ASSERT_EQ(size_->count(), 1u);
  EXPECT_EQ(size_->call(0).ecx, kShapes1);
  // In order: omega to world axes, then the lever and the normal to body axes.
  ASSERT_EQ(rotate_->count(), 3u);
  EXPECT_EQ(rotate_->call(0).ecx, kBody + RigidBody::kOrientation);
  // Float comparison treats -0.0 and 0.0 as equal, so the signs of the zeros are not checked. The
  // quaternion is read from guest stack space that the call has already released.
  EXPECT_EQ(floats_at(rotate_->call(1).ecx, 4), (std::vector<float>{-0.0f, -0.0f, -0.0f, 1.0f}));
  EXPECT_EQ(rotate_->call(2).args[1], kRec + ContactRecord::kNormal);
}

// The spin of 2 about z adds 2 to the point's y velocity of -4, so vn = -2 and j = 2 x 1.5 / 1.8,
// halved by the equal weights to about 0.833.
TEST_F(ContactTest, OffsetLeverTurnsTheBody) {
  st8(kRec + ContactRecord::kSide, 0);
  put_vec(kRec + ContactRecord::kNormal, {0, 1, 0, 0});
  put_vec(kRec + ContactRecord::kClosestPoint + 16, {1, -0.5f, 0, 0});
  st8(kRec + ContactRecord::kShapeIndex + 1, 2);
  stf32(kShapes1 + 2 * 64 + 16, 0.25f);  // size of side 1's shape 2: r = (1, -0.25, 0, 0)
  put_vec(kBody + RigidBody::kVelocity, {0, -4, 0, 0});
  put_vec(kBody + RigidBody::kAngularVelocity, {0, 0, 2, 0.7f});
  call_this(RigidBody_ApplyContactImpulse, kBody, kRec);
  // Worked out in float32: K = 0.5 + 1.3 = 1.8, j_s = (3 / K) / 2.
  EXPECT_EQ(bits(ldf32(kBody + RigidBody::kVelocity + 4)), 0xC0655555u);
  // 0.9 x (1 x 0.833) = 0.75 added to the starting 2.
  EXPECT_EQ(ldf32(kBody + RigidBody::kAngularVelocity + 8), 2.75f);
  // Lever and normal both lie in the xy plane, so only z can gain spin.
  EXPECT_EQ(ldf32(kBody + RigidBody::kAngularVelocity), 0.0f);
  EXPECT_EQ(ldf32(kBody + RigidBody::kAngularVelocity + 12), 0.7f);
}

// Roles swapped: the shape, point and velocity must now come from side 0, and the body's weight
// from side 1.
TEST_F(ContactTest, SideOneTakesItsShareOfTheWeights) {
  st8(kRec + ContactRecord::kSide, 1);
  stf32(kRec + ContactRecord::kWeight, 1.0f);      // side 0
  stf32(kRec + ContactRecord::kWeight + 4, 3.0f);  // side 1: the body's share 3 / 4
  put_vec(kRec + ContactRecord::kNormal, {0, 0, 1, 0});
  put_vec(kRec + ContactRecord::kClosestPoint, {0, 0, 2, 0});  // side 0's point
  put_vec(kRec + ContactRecord::kSideVelocity, {0, 0, 1, 0});  // side 0 moving up: vn = -4
  put_vec(kBody + RigidBody::kVelocity, {0, 0, -3, 0});
  call_this(RigidBody_ApplyContactImpulse, kBody, kRec);
  EXPECT_EQ(size_->call(0).ecx, kShapes0);
  // j = 4 x 1.5 / 0.5 = 12; / 4 = 3; j_s = 9; dv = 4.5.
  EXPECT_EQ(ldf32(kBody + RigidBody::kVelocity + 8), 1.5f);
}

TEST_F(ContactTest, StoreSideFillsOnlyThatSidesSlots) {
  constexpr uint32_t kSource = 0x540000;
  put_vec(kSource + ContactSource::kReference, {1, 2, 3, 4});
  st32(kSource + ContactSource::kShapes, 0xABC0);
  // Wider than a byte, to show that the count is cut to 5.
  st32(kSource + ContactSource::kShapeCount, 0x105);
  // Negative zero differs from zero only in its sign bit, so the word check below shows that the
  // bits were kept.
  stf32(kSource + ContactSource::kBaseRadius, -0.0f);
  for (uint32_t side : {0u, 1u}) {
    // The fill makes a stray write visible. It also covers the side byte, which is why the side is
    // set after it.
    for (uint32_t i = 0; i < 0xF0; i += 4) st32(kRec + i, 0xEEEEEEEEu);
    st8(kRec + ContactRecord::kSide, static_cast<uint8_t>(side));
    EXPECT_EQ(call_this(ContactSource_StoreSide, kSource, kRec), 4);
    EXPECT_EQ(c.g_eax, kRec);
    EXPECT_EQ(floats_at(kRec + 16 * side, 4), (std::vector<float>{1, 2, 3, 4}));
    // Plain numbers instead of the layout constants, so a changed constant makes the test fail.
    EXPECT_EQ(ld32(kRec + 88 + 4 * side), 0xABC0u);
    EXPECT_EQ(ld32(kRec + 168 + 4 * side), 0x80000000u);
    EXPECT_EQ(ld8(kRec + 228 + side), 0x05);
    uint32_t other = 1 - side;
    EXPECT_EQ(ld32(kRec + 16 * other), 0xEEEEEEEEu);
    EXPECT_EQ(ld32(kRec + 88 + 4 * other), 0xEEEEEEEEu);
    EXPECT_EQ(ld32(kRec + 168 + 4 * other), 0xEEEEEEEEu);
    EXPECT_EQ(ld8(kRec + 228 + other), 0xEE);
    EXPECT_EQ(ld8(kRec + ContactRecord::kSide), side);
  }
}

TEST_F(ContactTest, Kind1AssignCopiesThirtySixBytes) {
  constexpr uint32_t kSrc = 0x540000, kDst = 0x541000;
  for (uint32_t i = 0; i < 9; ++i) st32(kSrc + 4 * i, 0x7FC00001u + i);  // NaN payloads kept
  // A marker just past the ninth word, which the copy must leave alone.
  st32(kDst + 36, 0x12345678u);
  EXPECT_EQ(call_this(Kind1Shape_Assign, kDst, kSrc), 4);
  EXPECT_EQ(c.g_eax, kDst);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ld32(kDst + 4 * i), 0x7FC00001u + i);
  EXPECT_EQ(ld32(kDst + 36), 0x12345678u);
  // Source and destination are the same record here, and its words must come through unchanged.
  call_this(Kind1Shape_Assign, kDst, kDst);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ld32(kDst + 4 * i), 0x7FC00001u + i);
}

}  // namespace contact_test
