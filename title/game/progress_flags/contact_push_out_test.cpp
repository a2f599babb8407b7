/*
 * Runs the sphere push-out on a body, pool and contact array laid out by hand in guest memory, and
 * checks the correction vector and the contact kinds it leaves. The fixture loads the constants
 * and radii, add() appends contacts, push() runs the routine and v() reads the result. Nothing is
 * reset between pushes within a test, so a second push starts from the corrected vector and the
 * changed kinds. Apart from the vertical case, the expected vectors are exact binary fractions and
 * are compared for equality.
 */
#include "title/game/progress_flags/contact_push_out.h"

#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"

namespace contact_push_out_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kPool = 0x510000;
constexpr uint32_t kContacts = 0x520000;

class ContactPushOutTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatTenth, 0.5f);  // the margin, a round value here
    st32(kPool + 12, kContacts);
    // The shape lies inside the body at +352, so +368, +384 and +412 below are its sphere radius,
    // segment radius and kind.
    st32(kPool + 244, kBody + 352);
    stf32(kBody + 368, 1.5f);  // sphere radius plus margin: r = 1.0
    stf32(kBody + 384, 2.5f);  // segment radius plus margin: r = 2.0
    st32(kBody + 412, 0);
  }
  uint32_t contact(uint32_t i) { return kContacts + 68 * i; }
  // Appends at the pool's current count, which must start at zero. Within the 68-byte record the
  // normal is at +0, the centre at +16, the point at +32 and the kind at +63.
  void add(uint8_t kind, std::initializer_list<float> centre, std::initializer_list<float> point,
           std::initializer_list<float> normal = {0, 0, 0, 0}) {
    uint32_t n = ld32(kPool + 16);
    put_floats(contact(n), normal);
    put_floats(contact(n) + 16, centre);
    put_floats(contact(n) + 32, point);
    st8(contact(n) + 63, kind);
    st32(kPool + 16, n + 1);
  }
  std::vector<float> v() { return floats_at(kBody + 416, 4); }
  // The 8 is the size of the two stack arguments that the routine pops.
  void push(uint32_t passes) { EXPECT_EQ(call_this(MotionBody_PushOutOfContacts, kBody, kPool, passes), 8); }
};

TEST_F(ContactPushOutTest, RelaxedContactPushesAwayFromThePoint) {
  add(0, {0, 0, 0, 0}, {0.5f, 0, 0, 0});
  // D = (0.5, 0, 0) and r = 1.0, so depth is 0.5 and x moves to -0.5. D is then 1.0 long and the
  // depth 0, which is not above k0.
  push(1);
  EXPECT_EQ(v(), (std::vector<float>{-0.5f, 0, 0, 0}));
  EXPECT_EQ(ld8(contact(0) + 63), 0u);
  // A second pass measures again from the corrected V: now exactly touching, no push.
  push(2);
  EXPECT_EQ(v(), (std::vector<float>{-0.5f, 0, 0, 0}));
}

TEST_F(ContactPushOutTest, PassesZeroDoesNothing) {
  add(2, {0, 0, 0, 0}, {0.5f, 0, 0, 0});
  add(0, {0, 0, 0, 0}, {0.5f, 0, 0, 0});
  push(0);
  EXPECT_EQ(v(), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(contact(0) + 63), 2u);
}

TEST_F(ContactPushOutTest, VerticalContactMovesOnlyYAndW) {
  put_floats(kBody + 416, {7, 0, 9, 0});
  // The centre cancels V, so D equals the point. 0.375 * 0.8 = 0.3 has no exact binary form, hence
  // the tolerance below.
  add(2, {-7, 0, -9, 0}, {0.375f, 0.5f, 0, 0});  // D = (0.375, 0.5, 0): length 0.625, depth 0.375
  push(1);
  std::vector<float> got = v();
  EXPECT_EQ(got[0], 7.0f);
  EXPECT_EQ(got[2], 9.0f);
  EXPECT_NEAR(got[1], -0.3f, 1e-6f);
  EXPECT_EQ(got[3], 0.0f);
  EXPECT_EQ(ld8(contact(0) + 63), 3u);
}

TEST_F(ContactPushOutTest, NormalContactMovesAlongItsNormalWhateverSide) {
  // The point lies along x but the push goes along y: the normal (0, 2, 0) is scaled to (0, 1, 0)
  // and multiplied by depth 0.5. Two passes still move the body once.
  add(5, {0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0, 2, 0, 0});
  push(2);
  EXPECT_EQ(v(), (std::vector<float>{0, 0.5f, 0, 0}));
  EXPECT_EQ(ld8(contact(0) + 63), 3u);
}

TEST_F(ContactPushOutTest, ResolvedOnceKindsAreMarkedEvenWithoutAPush) {
  add(2, {0, 0, 0, 0}, {5, 0, 0, 0});
  add(5, {0, 0, 0, 0}, {5, 0, 0, 0}, {0, 1, 0, 0});
  // This one is near enough to push by 0.5, so an x of zero at the end shows that kind 3 is
  // skipped.
  add(3, {0, 0, 0, 0}, {0.5f, 0, 0, 0});
  add(7, {0, 0, 0, 0}, {0, 0, 0.25f, 0});
  push(1);
  EXPECT_EQ(ld8(contact(0) + 63), 3u);
  EXPECT_EQ(ld8(contact(1) + 63), 3u);
  EXPECT_EQ(ld8(contact(3) + 63), 7u);
  // Only the kind-7 contact pushed: depth 0.75 away from its point.
  EXPECT_EQ(v(), (std::vector<float>{0, 0, -0.75f, 0}));
}

TEST_F(ContactPushOutTest, ShortDirectionsStayUnnormalised) {
  stf32(guest_data::NormaliseMinLength_2F03A0, 10.0f);
  add(0, {0, 0, 0, 0}, {0.5f, 0, 0, 0});  // depth 0.5, direction (0.5, 0, 0, 0)
  push(1);
  EXPECT_EQ(v(), (std::vector<float>{-0.25f, 0, 0, 0}));
}

TEST_F(ContactPushOutTest, SegmentShapeUsesItsOwnRadius) {
  st32(kBody + 412, 1);
  // With the sphere's r = 1.0 the depth would be -0.5, so a push proves that the segment radius
  // was read.
  add(0, {0, 0, 0, 0}, {0, 1.5f, 0, 0});  // r = 2.0: depth 0.5
  push(1);
  EXPECT_EQ(v(), (std::vector<float>{0, -0.5f, 0, 0}));
  st32(kBody + 412, 2);  // any other value: the sphere radius
  guest_fill(kBody + 416, 0, 16);
  push(1);
  EXPECT_EQ(v(), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(ContactPushOutTest, ContactAtTheCentreUsesTheLowerBound) {
  stf32(guest_data::FloatZero, 0.125f);
  add(0, {0, 0, 0, 0}, {0.25f, 0, 0, 0});  // L = 1/16 below k0: len = k0, depth 0.875
  push(1);
  // Direction: L' below k0 too: (0.25, 0, 0, k0) unnormalised.
  std::vector<float> got = v();
  // The push is negative in w as well, although D has w = 0, because the direction carries k0
  // there.
  EXPECT_EQ(got[0], -0.875f * 0.25f);
  EXPECT_EQ(got[3], -0.875f * 0.125f);
}

TEST_F(ContactPushOutTest, NaNDepthNeverPushes) {
  add(0, {0, 0, 0, 0}, {0.5f, 0, 0, 0});
  // The NaN reaches the depth through r, and a push would spread it into the whole vector.
  stf32(kBody + 368, std::nanf(""));
  push(1);
  EXPECT_EQ(v(), (std::vector<float>{0, 0, 0, 0}));
}

}  // namespace contact_push_out_test
