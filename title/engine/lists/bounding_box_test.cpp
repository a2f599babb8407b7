/*
 * Exercises the box routines through guest memory: a test stores floats at fixed addresses, calls
 * a routine with the box as receiver, then reads back the memory, AL or the x87 stack. The value
 * call_this returns is compared with the bytes of stack arguments the routine pops, four per
 * argument. The fixture stores the shared float constants before each test. Union, sphere and
 * centre cases use the four-lane layout, while the point, overlap and segment queries run on a
 * packed unit cube. NaN, signed zero and rounding cases pin down exact floating-point behaviour.
 */
#include "title/engine/lists/bounding_box.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace bounding_box_test {

constexpr uint32_t kBox = 0x500000;    // the receiver
constexpr uint32_t kOther = 0x500040;  // a second box
constexpr uint32_t kVecA = 0x500080;
constexpr uint32_t kVecB = 0x5000A0;
// An x87 control word whose precision-control bits (8 and 9) are zero, which selects 24-bit
// results; the low six bits keep the exceptions masked.
constexpr uint32_t kPcSingle = 0x007F;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class BoundingBoxTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    // The segment cases with deltas of 0.0005 are built to fall below this 0.001.
    stf32(guest_data::NormaliseMinLength, 0.001f);
  }
  void put_box(uint32_t at, std::initializer_list<float> min, std::initializer_list<float> max) {
    put_floats(at + BoundingBox::kMin, min);
    put_floats(at + BoundingBox::kMax, max);
  }
  // Takes three floats per corner: the maximum starts at +12, so a fourth minimum float would be
  // overwritten by the maximum's x.
  void put_packed(uint32_t at, std::initializer_list<float> min,
                  std::initializer_list<float> max) {
    put_floats(at + PackedBox::kMin, min);
    put_floats(at + PackedBox::kMax, max);
  }
};

TEST_F(BoundingBoxTest, UnionTakesSmallerMinimaLargerMaximaAndUnorderedLanes) {
  put_box(kBox, {0, 0, 0, 0}, {1, 1, 1, 1});
  // Each NaN sits in a lane where an ordered compare would have kept the receiver's value: minimum
  // z and maximum w.
  put_box(kOther, {-1, 0.5f, kNaN, 2}, {0.5f, 2, 1, kNaN});
  EXPECT_EQ(call_this(BoundingBox_Union, kBox, kOther), 4);
  std::vector<float> got = floats_at(kBox, 8);
  EXPECT_EQ(got[0], -1.0f);
  EXPECT_EQ(got[1], 0.0f);
  // NaN is unequal to itself, so these lanes need isnan rather than EXPECT_EQ.
  EXPECT_TRUE(std::isnan(got[2]));
  EXPECT_EQ(got[3], 0.0f);
  EXPECT_EQ(got[4], 1.0f);
  EXPECT_EQ(got[5], 2.0f);
  EXPECT_EQ(got[6], 1.0f);
  EXPECT_TRUE(std::isnan(got[7]));
}

TEST_F(BoundingBoxTest, UnionKeepsTheReceiverOnTiesAndTakesLanesOfAnInvertedBox) {
  // -0 and +0 compare equal: the receiver's own zeros stay.
  put_box(kBox, {0, 0, 0, 0}, {-0.0f, 1, 1, 1});
  put_box(kOther, {-0.0f, 5, 5, 5}, {0.0f, -5, -5, -5});  // inverted: min above max
  // The inverted box has no lane that wins: 5 is not below a minimum of 0, and -5 is not above a
  // maximum of 1.
  call_this(BoundingBox_Union, kBox, kOther);
  // The zeros are compared as bit patterns because the float comparison of the whole box below
  // cannot tell -0 from +0.
  EXPECT_EQ(bits(ldf32(kBox + 0)), bits(0.0f));
  EXPECT_EQ(bits(ldf32(kBox + 16)), bits(-0.0f));
  EXPECT_EQ(floats_at(kBox, 8), (std::vector<float>{0, 0, 0, 0, -0.0f, 1, 1, 1}));
  // A box inside changes nothing.
  put_box(kOther, {0.25f, 0.25f, 0.25f, 0.25f}, {-1, 0.5f, 0.5f, 0.5f});
  call_this(BoundingBox_Union, kBox, kOther);
  EXPECT_EQ(floats_at(kBox, 8), (std::vector<float>{0, 0, 0, 0, -0.0f, 1, 1, 1}));
  // With itself: nothing changes either.
  call_this(BoundingBox_Union, kBox, kBox);
  EXPECT_EQ(floats_at(kBox, 8), (std::vector<float>{0, 0, 0, 0, -0.0f, 1, 1, 1}));
}

TEST_F(BoundingBoxTest, FromSphereSpansTheRadiusAndCarriesW) {
  // The w of 9 must reach both corners unchanged, without the radius of 0.5 being added or
  // subtracted.
  put_floats(kVecA, {1, 2, 3, 9});
  EXPECT_EQ(call_this(BoundingBox_FromSphere, kBox, kVecA, 0.5f), 8);
  EXPECT_EQ(floats_at(kBox, 8), (std::vector<float>{0.5f, 1.5f, 2.5f, 9, 1.5f, 2.5f, 3.5f, 9}));
}

TEST_F(BoundingBoxTest, ToSphereGivesCentreAndHalfDiagonal) {
  struct Case {
    const char* name;
    std::vector<float> min, max;
    double radius;
  };
  // Swapping the corners leaves the radius alone, since the differences are squared. A NaN extent
  // gives radius 0, although the centre lane still becomes NaN.
  const Case cases[] = {
      // d = (2, 4, 4): sqrt(36) x 0.5
      {"box", {0, 0, 0, 5}, {2, 4, 4, 7}, 3.0},
      {"corners swapped", {2, 4, 4, 7}, {0, 0, 0, 5}, 3.0},
      // The sum is single precision: 2^24 + 1 + 1 rounds to 2^24 twice, sqrt = 4096.
      {"single-precision sum", {0, 0, 0, 0}, {1, 4096, 1, 0}, 2048.0},
      {"NaN extent", {0, 0, 0, 0}, {kNaN, 1, 1, 0}, 0.0},
  };
  for (const Case& k : cases) {
    put_floats(kBox + BoundingBox::kMin, {k.min[0], k.min[1], k.min[2], k.min[3]});
    put_floats(kBox + BoundingBox::kMax, {k.max[0], k.max[1], k.max[2], k.max[3]});
    // A push lowers the stack top by one modulo 8, so comparing tops shows that exactly one value,
    // the radius, was left behind.
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(BoundingBox_ToSphere, kBox, kVecA), 4) << k.name;
    EXPECT_EQ(c.g_fpu_top, (top - 1) & 7) << k.name;
    // The pop also rebalances the x87 stack before the next case.
    EXPECT_EQ(c.fpop(), k.radius) << k.name;
    // Bits are compared so that the NaN centre can match. The w lanes are averaged like the
    // others: 5 and 7 give 6.
    for (int n = 0; n < 4; ++n)
      EXPECT_EQ(bits(ldf32(kVecA + 4 * n)), bits((k.min[n] + k.max[n]) * 0.5f)) << k.name << n;
  }
}

TEST_F(BoundingBoxTest, ToSphereRootFollowsThePrecisionControl) {
  // The root of 2 is irrational, so rounding it to 53 or 24 bits gives different results; the
  // halving afterwards is exact.
  put_box(kBox, {0, 0, 0, 0}, {1, 1, 0, 0});  // s = 2
  call_this(BoundingBox_ToSphere, kBox, kVecA);
  EXPECT_EQ(c.fpop(), std::sqrt(2.0) * 0.5);
  c.g_fpu_cw = kPcSingle;
  call_this(BoundingBox_ToSphere, kBox, kVecA);
  EXPECT_EQ(c.fpop(), static_cast<double>(static_cast<float>(std::sqrt(2.0))) * 0.5);
}

TEST_F(BoundingBoxTest, CentreAndDiagonalSqSumsOnTheX87Stack) {
  // The value returned is half the squared diagonal, so a sum of 14 is popped as 7.
  put_box(kBox, {0, 0, 0, 2}, {1, 2, 3, 4});  // 1 + (4 + 9) = 14
  EXPECT_EQ(call_this(BoundingBox_CentreAndDiagonalSq, kBox, kVecA), 4);
  EXPECT_EQ(c.fpop(), 7.0);
  EXPECT_EQ(floats_at(kVecA, 4), (std::vector<float>{0.5f, 1, 1.5f, 3}));
  // 2^48 + 1 holds in double precision and rounds to 2^48 at 24 bits.
  put_box(kBox, {0, 0, 0, 0}, {16777216.0f, 1, 0, 0});
  // 16777216 is 2^24, so its square is 2^48 and the y extent adds the 1 that single precision
  // loses.
  call_this(BoundingBox_CentreAndDiagonalSq, kBox, kVecA);
  EXPECT_EQ(c.fpop(), (281474976710656.0 + 1.0) * 0.5);
  c.g_fpu_cw = kPcSingle;
  call_this(BoundingBox_CentreAndDiagonalSq, kBox, kVecA);
  EXPECT_EQ(c.fpop(), 281474976710656.0 * 0.5);
}

TEST_F(BoundingBoxTest, PackedFromBoundingBoxDropsTheWLanes) {
  put_box(kOther, {1, 2, 3, 4}, {5, 6, 7, 8});
  // Seven floats are filled although a packed box holds six; the last must stay -1 to show nothing
  // is written past +24.
  put_floats(kBox, {-1, -1, -1, -1, -1, -1, -1});
  EXPECT_EQ(call_this(PackedBox_FromBoundingBox, kBox, kOther), 4);
  EXPECT_EQ(floats_at(kBox, 7), (std::vector<float>{1, 2, 3, 5, 6, 7, -1}));
}

TEST_F(BoundingBoxTest, ContainsPointWithMargin) {
  struct Case {
    float x, y, z, margin;
    uint8_t inside;
  };
  // The margin moves every face outward: x = -0.5 with margin 0.5 lands exactly on the widened
  // face and counts as inside. With -0.6 the lower bound becomes 0.6 and excludes 0.5; with -0.4
  // the range is 0.4 to 0.6.
  const Case cases[] = {
      {0, 0, 0, 0, 1},          {1, 1, 1, 0, 1},          // on the faces
      {-0.5f, 0.5f, 0.5f, 0, 0}, {-0.5f, 0.5f, 0.5f, 0.5f, 1},  // a margin widens
      {0.5f, 0.5f, 0.5f, -0.6f, 0}, {0.5f, 0.5f, 0.5f, -0.4f, 1},  // a negative one shrinks
      {0.5f, 0.5f, 1.25f, 0, 0},  {0.5f, 1.25f, 0.5f, 0.25f, 1},
      {kNaN, 0.5f, 0.5f, 0, 1},  {5, 5, 5, kNaN, 1},     // NaN never fails a test
  };
  put_packed(kBox, {0, 0, 0}, {1, 1, 1});
  for (const Case& k : cases) {
    put_floats(kVecA, {k.x, k.y, k.z, 1});
    // AL starts as 0x55, neither valid answer, so a routine that failed to write it could not
    // pass.
    c.g_eax = 0xAAAAAA55;
    EXPECT_EQ(call_this(PackedBox_ContainsPoint, kBox, kVecA, k.margin), 8);
    EXPECT_EQ(c.al(), k.inside) << k.x << " " << k.y << " " << k.z << " m " << k.margin;
  }
}

TEST_F(BoundingBoxTest, OverlapsCountsTouchingBoxes) {
  struct Case {
    const char* name;
    std::vector<float> min, max;
    uint8_t overlap;
  };
  // One separated axis is enough to reject. A NaN cannot separate its own axis, so the two NaN
  // cases differ just in whether y and z are apart.
  const Case cases[] = {
      {"touching on +x", {1, 0, 0, 0}, {2, 1, 1, 0}, 1},
      {"apart on +x", {1.5f, 0, 0, 0}, {2, 1, 1, 0}, 0},
      {"apart on -y", {0, -2, 0, 0}, {1, -0.1f, 1, 0}, 0},
      {"apart on +z", {0, 0, 1.01f, 0}, {1, 1, 2, 0}, 0},
      {"enclosing", {-5, -5, -5, 0}, {5, 5, 5, 0}, 1},
      {"NaN", {kNaN, 9, 9, 0}, {kNaN, 9, 9, 0}, 0},  // y and z still apart
      {"NaN x", {kNaN, 0, 0, 0}, {kNaN, 1, 1, 0}, 1},
  };
  put_packed(kBox, {0, 0, 0}, {1, 1, 1});
  for (const Case& k : cases) {
    // The argument uses the four-lane layout, with its maximum at +16, while the receiver is
    // packed with its maximum at +12.
    put_floats(kOther + BoundingBox::kMin, {k.min[0], k.min[1], k.min[2], k.min[3]});
    put_floats(kOther + BoundingBox::kMax, {k.max[0], k.max[1], k.max[2], k.max[3]});
    EXPECT_EQ(call_this(PackedBox_OverlapsBoundingBox, kBox, kOther), 4);
    EXPECT_EQ(c.al(), k.overlap) << k.name;
  }
}

TEST_F(BoundingBoxTest, IntersectsSegment) {
  struct Case {
    const char* name;
    std::vector<float> origin, delta;
    uint8_t hit;
  };
  // A segment runs from origin to origin + delta. In the corner case x reaches 0 halfway along,
  // where y is -1 + 0.25 = -0.75, outside the face. In the skipped-x case y falls from 2 to the
  // face at 1 halfway along, with x still within 0 to 1.
  const Case cases[] = {
      {"origin inside", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 1},
      {"origin on a face", {0, 0.5f, 0.5f}, {0, 0, 0}, 1},
      {"through the -x face", {-1, 0.5f, 0.5f}, {2, 0, 0}, 1},
      {"through the +x face from beyond", {2, 0.5f, 0.5f}, {-1, 0, 0}, 1},
      {"too short", {-1, 0.5f, 0.5f}, {0.5f, 0, 0}, 0},
      {"pointing away", {-1, 0.5f, 0.5f}, {-2, 0, 0}, 0},
      {"every delta below E", {-1, 0.5f, 0.5f}, {0.0005f, 0.0005f, 0.0005f}, 0},
      {"face point outside on y", {-1, 2, 0.5f}, {2, 0, 0}, 0},
      {"x skipped, hit through +y", {0.5f, 2, 0.5f}, {0.0005f, -2, 0}, 1},
      {"passes the corner", {-1, -1, 0.5f}, {2, 0.5f, 0}, 0},
      {"ends on the face", {-1, 0.5f, 0.5f}, {1, 0, 0}, 1},
      {"NaN delta is tried and hits", {-1, 0.5f, 0.5f}, {kNaN, 0, 0}, 1},
  };
  put_packed(kBox, {0, 0, 0}, {1, 1, 1});
  for (const Case& k : cases) {
    put_floats(kVecA, {k.origin[0], k.origin[1], k.origin[2], 1});
    put_floats(kVecB, {k.delta[0], k.delta[1], k.delta[2], 0});
    EXPECT_EQ(call_this(PackedBox_IntersectsSegment, kBox, kVecA, kVecB), 8);
    EXPECT_EQ(c.al(), k.hit) << k.name;
  }
}

}  // namespace bounding_box_test
