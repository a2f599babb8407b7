#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_vector_maths.h"

namespace box_transform_test {

constexpr uint32_t kBox = 0x500000;
constexpr uint32_t kMat = 0x500100;
constexpr uint32_t kStart = 0x500200;
constexpr uint32_t kDisp = 0x500300;
constexpr float kEndT = 1.0f;        // the segment's end parameter (title image)
constexpr float kTolerance = 1e-4f;  // the direction tolerance (title image)
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class BoxTransformTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, kEndT);
    stf32(guest_data::NormaliseMinLength, kTolerance);
  }
  void put_box(float x0, float y0, float z0, float x1, float y1, float z1) {
    put_floats(kBox, {x0, y0, z0, 5.0f, x1, y1, z1, 6.0f});
  }
  void transform(std::initializer_list<float> m) {
    put_floats(kMat, m);
    EXPECT_EQ(call_this(Aabb_Transform, kBox, kMat), 4);
  }
  uint8_t segment(float px, float py, float pz, float dx, float dy, float dz) {
    put_floats(kStart, {px, py, pz, 1.0f});
    put_floats(kDisp, {dx, dy, dz, 0.0f});
    EXPECT_EQ(call_this(Aabb_IntersectsSegment, kBox, kStart, kDisp), 8);
    return c.al();
  }
  void expect_box(std::initializer_list<float> want) {
    std::vector<float> got = floats_at(kBox, 8);
    size_t i = 0;
    for (float w : want) {
      EXPECT_EQ(bits(got[i]), bits(w)) << "word " << i << ": " << got[i] << " vs " << w;
      ++i;
    }
  }
};

TEST_F(BoxTransformTest, IdentityKeepsTheBoxAndClearsW) {
  put_box(-1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6.0f);
  transform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  expect_box({-1.0f, 2.0f, -3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 0.0f});
}

TEST_F(BoxTransformTest, TranslationRotationAndNegativeScale) {
  put_box(-1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6.0f);
  transform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  expect_box({9.0f, 22.0f, 27.0f, 0.0f, 14.0f, 25.0f, 36.0f, 0.0f});

  // 90 degrees about z: x' = -y, y' = x (rows are the images of the axes).
  put_box(-1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6.0f);
  transform({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  expect_box({-5.0f, -1.0f, -3.0f, 0.0f, -2.0f, 4.0f, 6.0f, 0.0f});

  // Scale x by -2: the corners come out ordered.
  put_box(-1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6.0f);
  transform({-2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  expect_box({-8.0f, 2.0f, -3.0f, 0.0f, 2.0f, 5.0f, 6.0f, 0.0f});
}

TEST_F(BoxTransformTest, RotatedBoxIsTheEnclosingBox) {
  // 45 degrees about z with s = c = 0.70710677f: the unit cube [-1, 1] maps to |x|, |y| <= 2s.
  const float s = 0.70710677f;
  put_box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
  transform({s, s, 0, 0, -s, s, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1});
  // x: 0.5 + (-s) + (-s) = 0.5 - 1.4142135 rounded stepwise; worked out in float32:
  // 0.5 - 0.70710677 = -0.20710677, - 0.70710677 = -0.9142135 (float32 0xBF6A09E6).
  std::vector<float> got = floats_at(kBox, 8);
  EXPECT_EQ(bits(got[0]), 0xBF6A09E6u);
  EXPECT_EQ(bits(got[4]), 0x3FF504F4u);  // 0.5 + s + s = 1.9142135
  EXPECT_EQ(got[1], -2.0f * s);
  EXPECT_EQ(got[5], 2.0f * s);
}

TEST_F(BoxTransformTest, EqualProductsTakeTheMinimumCornersProduct) {
  // Column x all zero against corners -1 and 1: products -0 (minimum) and +0 (maximum) compare
  // equal, so both bounds take -0; with a -0 translation they stay -0.
  put_box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
  transform({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.0f, 0, 0, 1});
  std::vector<float> got = floats_at(kBox, 8);
  EXPECT_EQ(bits(got[0]), 0x80000000u);
  EXPECT_EQ(bits(got[4]), 0x80000000u);
}

TEST_F(BoxTransformTest, NaNProductGivesTheMaximumCornersProductToBoth) {
  // M[0][0] = 1 against min.x = NaN, max.x = 3: the compare fails, b = 3 to both bounds.
  put_box(kNaN, 0.0f, 0.0f, 3.0f, 1.0f, 1.0f);
  transform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  std::vector<float> got = floats_at(kBox, 8);
  EXPECT_EQ(got[0], 3.0f);
  EXPECT_EQ(got[4], 3.0f);
}

struct SegCase {
  const char* what;
  float p[3], d[3];
  uint8_t hit;
};

TEST_F(BoxTransformTest, SegmentTable) {
  put_box(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
  const float e = kTolerance;
  const SegCase cases[] = {
      {"start inside, no motion", {1, 1, 1}, {0, 0, 0}, 1},
      {"start on a corner", {2, 2, 2}, {5, 5, 5}, 1},
      {"from outside, tiny displacement", {-0.00001f, 1, 1}, {e / 2, e / 2, e / 2}, 0},
      {"through the min x face", {-1, 1, 1}, {2, 0, 0}, 1},
      {"reaches the face exactly at t = T", {-1, 1, 1}, {1, 0, 0}, 1},
      {"stops short of the face", {-1, 1, 1}, {0.5f, 0, 0}, 0},
      {"pointing away", {-1, 1, 1}, {-2, 0, 0}, 0},
      {"grazes an edge", {-1, 2, 2}, {2, 0, 0}, 1},
      {"misses beside the box", {-1, 3, 1}, {4, 0, 0}, 0},
      {"through the max y face", {1, 3, 1}, {0, -2, 0}, 1},
      {"through the min z face", {1, 1, -1}, {0, 0, 3}, 1},
      {"z only, misses", {3, 1, -1}, {0, 0, 3}, 0},
      {"parallel to a face in its plane", {0, -1, 1}, {0, 5, 0}, 1},
      {"parallel, just outside the face", {-0.5f, -1, 1}, {0, 5, 0}, 0},
      {"component equal to tolerance is examined", {-e / 2, 1, 1}, {e, 0, 0}, 1},
      {"diagonal through a corner", {-1, -1, -1}, {2, 2, 2}, 1},
  };
  for (const SegCase& k : cases) {
    EXPECT_EQ(segment(k.p[0], k.p[1], k.p[2], k.d[0], k.d[1], k.d[2]), k.hit) << k.what;
  }
}

TEST_F(BoxTransformTest, SegmentNaNNeverRejects) {
  put_box(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
  // NaN start x with y, z in range: the x tests never reject, so it starts inside.
  EXPECT_EQ(segment(kNaN, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f), 1);
  // NaN y displacement: not below tolerance, the crossing y is NaN and passes.
  EXPECT_EQ(segment(-1.0f, 7.0f, 1.0f, 2.0f, kNaN, 0.0f), 1);
}

}  // namespace box_transform_test
