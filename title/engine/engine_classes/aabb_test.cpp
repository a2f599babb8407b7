#include "title/engine/engine_classes/aabb.h"

#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_engine_classes.h"

namespace aabb_test {

constexpr uint32_t kBox = 0x500000;
constexpr uint32_t kOther = 0x500100;
constexpr uint32_t kPoint = 0x500200;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class AabbTest : public GuestTest {
 protected:
  void put_box(uint32_t at, float x0, float y0, float z0, float x1, float y1, float z1) {
    put_floats(at, {x0, y0, z0, 7.0f, x1, y1, z1, 9.0f});
  }
  uint8_t contains(float x, float y, float z, float margin) {
    put_floats(kPoint, {x, y, z, 1.0f});
    EXPECT_EQ(call_this(Aabb_ContainsPoint, kBox, kPoint, margin), 8);
    return c.al();
  }
};

struct PointCase {
  float x, y, z, margin;
  uint8_t inside;
};

TEST_F(AabbTest, ContainsPointClosedBoxWithMargin) {
  put_box(kBox, -1.0f, 2.0f, 10.0f, 3.0f, 4.0f, 20.0f);
  const PointCase cases[] = {
      {0.0f, 3.0f, 15.0f, 0.0f, 1},   // centre
      {-1.0f, 2.0f, 10.0f, 0.0f, 1},  // minimum corner
      {3.0f, 4.0f, 20.0f, 0.0f, 1},   // maximum corner
      {-1.5f, 3.0f, 15.0f, 0.0f, 0},  // beyond min x
      {-1.5f, 3.0f, 15.0f, 0.5f, 1},  // ... taken back by the margin
      {-1.5f, 3.0f, 15.0f, 0.25f, 0},
      {0.0f, 4.5f, 15.0f, 0.5f, 1},    // beyond max y within the margin
      {0.0f, 3.0f, 21.0f, 0.5f, 0},    // beyond max z
      {0.0f, 3.0f, 15.0f, -0.75f, 1},  // shrunk box still holds the centre
      {0.0f, 2.5f, 15.0f, -0.75f, 0},  // but not a point 0.5 from a face
      {0.0f, 3.0f, 15.0f, -1.5f, 0},   // shrunk past half the y extent: nothing inside
      {kNaN, kNaN, kNaN, 0.0f, 1},     // NaN point is inside every box
      {100.0f, 3.0f, 15.0f, kNaN, 1},  // NaN margin never rejects
  };
  for (const PointCase& k : cases) {
    EXPECT_EQ(contains(k.x, k.y, k.z, k.margin), k.inside)
        << k.x << "," << k.y << "," << k.z << " m=" << k.margin;
  }
}

TEST_F(AabbTest, ContainsPointUsesCornerMinusPointDifference) {
  // min.x = 1, margin = 1, p.x = -2^-30: min - p = 1 + 2^-30 rounds to 1.0f, which is not
  // beyond the margin, so the point is inside although p < min - m = 0. At p.x = -2^-22 the
  // difference 1 + 2^-22 is exact and rejects.
  put_box(kBox, 1.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f);
  EXPECT_EQ(contains(-0x1p-30f, 0.0f, 0.0f, 1.0f), 1);
  EXPECT_EQ(contains(-0x1p-22f, 0.0f, 0.0f, 1.0f), 0);
}

TEST_F(AabbTest, ContainsPointInvertedAxisNeedsHalfTheInversion) {
  // x inverted by d = 2 (min 1, max -1): a point at 0 is inside only with margin >= 1.
  put_box(kBox, 1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f);
  EXPECT_EQ(contains(0.0f, 0.0f, 0.0f, 0.5f), 0);
  EXPECT_EQ(contains(0.0f, 0.0f, 0.0f, 1.0f), 1);
}

struct BoxCase {
  float b[6];
  uint8_t overlap;
};

TEST_F(AabbTest, OverlapsTable) {
  put_box(kBox, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
  const BoxCase cases[] = {
      {{0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f}, 1},    // itself
      {{2.0f, 0.0f, 0.0f, 3.0f, 2.0f, 2.0f}, 1},    // shares the x = 2 face
      {{2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f}, 1},    // shares a corner
      {{2.5f, 0.0f, 0.0f, 3.0f, 2.0f, 2.0f}, 0},    // beyond in x
      {{0.0f, -3.0f, 0.0f, 2.0f, -0.5f, 2.0f}, 0},  // below in y
      {{0.0f, 0.0f, 2.1f, 2.0f, 2.0f, 4.0f}, 0},    // beyond in z
      {{0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f}, 1},    // inside
      {{kNaN, 0.0f, 0.0f, kNaN, 2.0f, 2.0f}, 1},    // NaN on x never rejects
      {{5.0f, 0.0f, 0.0f, kNaN, 2.0f, 2.0f}, 0},    // but the other test on that axis still can
  };
  for (const BoxCase& k : cases) {
    put_box(kOther, k.b[0], k.b[1], k.b[2], k.b[3], k.b[4], k.b[5]);
    EXPECT_EQ(call_this(Aabb_Overlaps, kBox, kOther), 4);
    EXPECT_EQ(c.al(), k.overlap) << k.b[0] << " " << k.b[3];
  }
}

TEST_F(AabbTest, OverlapsInvertedBoxNeedsTheGapCovered) {
  // A inverted on x: min 2, max 1. B overlaps only when B spans [1, 2].
  put_box(kBox, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
  put_box(kOther, 1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f);
  call_this(Aabb_Overlaps, kBox, kOther);
  EXPECT_EQ(c.al(), 1);
  put_box(kOther, 1.2f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f);
  call_this(Aabb_Overlaps, kBox, kOther);
  EXPECT_EQ(c.al(), 0);
}

}  // namespace aabb_test
