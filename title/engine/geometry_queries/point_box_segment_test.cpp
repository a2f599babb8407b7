#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"

namespace point_box_segment_test {

constexpr uint32_t kPoint = 0x500000;
constexpr uint32_t kShape = 0x500100;
constexpr uint32_t kOut = 0x500200;  // three floats
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint16_t kCwDouble = 0x037F;  // the start-up word: precision control 53 bits
constexpr uint16_t kCwSingle = 0x007F;  // x87 precision control 24 bits

class PointBoxSegmentTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
  }
  // An axis-aligned box around (1, 2, 3) with half-extents 1, 2, 3.
  void put_box() {
    put_floats(kShape + OrientedBoxDesc::kOrigin, {1, 2, 3, 9});
    put_floats(kShape + OrientedBoxDesc::kAxes, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    put_floats(kShape + OrientedBoxDesc::kExtents, {1, 2, 3});
  }
  static void put_vec(uint32_t at, const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
  }
  double box(uint32_t out0 = kOut) {
    EXPECT_EQ(call_std(PointOrientedBox_SqrDistance, kPoint, kShape, out0, kOut + 4, kOut + 8), 0);
    return c.fpop();
  }
};

// Inside, on the faces (a projection equal to +-e counts as inside) and outside on every axis.
TEST_F(PointBoxSegmentTest, BoxSlabsAndCoordinates) {
  put_box();
  struct Row {
    std::vector<float> point;
    double sq;
    std::vector<float> u;
  };
  const Row rows[] = {
      {{1.5f, 1, 4, 0}, 0, {0.5f, -1, 1}},
      {{2, 4, 0, 0}, 0, {1, 2, -3}},
      {{0, 0, 6, 0}, 0, {-1, -2, 3}},
      {{3, -1, -1, 0}, 3, {1, -2, -3}},
      {{-2, 7, 9, 0}, 4 + 9 + 9, {-1, 2, 3}},
  };
  for (const Row& row : rows) {
    put_vec(kPoint, row.point);
    EXPECT_EQ(box(), row.sq);
    EXPECT_EQ(floats_at(kOut, 3), row.u);
  }
}

// Turned axes: each product and sum in single precision (worked out apart from this code).
TEST_F(PointBoxSegmentTest, BoxWithTurnedAxesRoundsInSinglePrecision) {
  put_floats(kShape + OrientedBoxDesc::kOrigin, {0.1f, 0.2f, -0.3f, 0});
  put_floats(kShape + OrientedBoxDesc::kAxes,
             {0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 1, 0});
  put_floats(kShape + OrientedBoxDesc::kExtents, {0.5f, 1.25f, 0.5f});
  put_floats(kPoint, {2.7f, -1.3f, 0.45f, 0});
  EXPECT_EQ(bits(static_cast<float>(box())), 0x40438BB0u);
  EXPECT_EQ(ld32(kOut), 0x3EB851F0u);
  EXPECT_EQ(floats_at(kOut + 4, 2), (std::vector<float>{-1.25f, 0.5f}));
}

// Only the first out-pointer is tested: 0 writes nothing, even through valid second and third
// pointers. A NaN projection counts as inside.
TEST_F(PointBoxSegmentTest, BoxNullFirstPointerAndNaN) {
  put_box();
  put_floats(kPoint, {3, -1, -1, 0});
  put_floats(kOut, {7, 7, 7});
  EXPECT_EQ(box(0), 3.0);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{7, 7, 7}));
  put_floats(kPoint, {kNaN, 2, 3, 0});
  EXPECT_EQ(box(), 0.0);
  EXPECT_TRUE(std::isnan(ldf32(kOut)));
}

// The three cases of the segment query, the x87 sum at both precisions (worked out apart from
// this code: r and the final sum as bit patterns).
TEST_F(PointBoxSegmentTest, SegmentCasesAtBothPrecisions) {
  struct Row {
    const char* name;
    std::vector<float> p, s, d;
    uint32_t r;
    uint64_t wide, narrow;
  };
  const Row rows[] = {
      {"mid", {0x1.0ccccc0000000p+0f, 0x1.6666660000000p-2f, 0x1.b333340000000p-1f, 0},
       {0x1.99999a0000000p-4f, 0x1.99999a0000000p-3f, 0x1.3333340000000p-2f, 0},
       {0x1.4ccccc0000000p+0f, -0x1.6666660000000p-1f, 0x1.cccccc0000000p-1f, 0}, 0x3F0B2164,
       0x3FD609CB75A61110, 0x3FD609CB80000000},
      {"end", {0x1.0ccccc0000000p+1f, -0x1.99999a0000000p-1f, 0x1.b333340000000p+0f, 0},
       {0x1.99999a0000000p-4f, 0x1.99999a0000000p-3f, 0x1.3333340000000p-2f, 0},
       {0x1.4ccccc0000000p+0f, -0x1.6666660000000p-1f, 0x1.cccccc0000000p-1f, 0}, 0x3F800000,
       0x3FEA8F5C370A3E20, 0x3FEA8F5C40000000},
      {"origin", {-0x1.19999a0000000p+0f, 0x1.6666660000000p-1f, -0x1.99999a0000000p-2f, 0},
       {0x1.99999a0000000p-4f, 0x1.99999a0000000p-3f, 0x1.3333340000000p-2f, 0},
       {0x1.4ccccc0000000p+0f, -0x1.6666660000000p-1f, 0x1.cccccc0000000p-1f, 0}, 0x00000000,
       0x400170A3EF5C2900, 0x400170A3E0000000},
  };
  for (const Row& row : rows) {
    for (uint16_t cw : {kCwDouble, kCwSingle}) {
      c.g_fpu_cw = cw;
      put_vec(kPoint, row.p);
      put_vec(kShape + SegmentDesc::kOrigin, row.s);
      put_vec(kShape + SegmentDesc::kDirection, row.d);
      EXPECT_EQ(call_std(PointSegment_SqrDistance, kPoint, kShape, kOut), 0);
      EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), cw == kCwDouble ? row.wide : row.narrow)
          << row.name << " cw " << cw;
      EXPECT_EQ(ld32(kOut), row.r) << row.name;
    }
  }
}

// dot exactly 0 gives r = 0; len2 exactly equal to dot gives r = U (the end point); a zero-length
// segment gives r = 0 and the distance to its origin; a null out-pointer is skipped.
TEST_F(PointBoxSegmentTest, SegmentBoundaries) {
  put_floats(kShape + SegmentDesc::kOrigin, {0, 0, 0, 0});
  put_floats(kShape + SegmentDesc::kDirection, {2, 0, 0, 0});
  put_floats(kPoint, {0, 3, 0, 0});
  EXPECT_EQ(call_std(PointSegment_SqrDistance, kPoint, kShape, kOut), 0);
  EXPECT_EQ(c.fpop(), 9.0);
  EXPECT_EQ(ldf32(kOut), 0.0f);
  put_floats(kPoint, {2, 3, 0, 0});  // dot = 4 = len2
  call_std(PointSegment_SqrDistance, kPoint, kShape, kOut);
  EXPECT_EQ(c.fpop(), 9.0);
  EXPECT_EQ(ldf32(kOut), 1.0f);
  put_floats(kShape + SegmentDesc::kDirection, {0, 0, 0, 0});
  put_floats(kPoint, {1, 2, 2, 0});
  stf32(kOut, 7);
  call_std(PointSegment_SqrDistance, kPoint, kShape, 0u);
  EXPECT_EQ(c.fpop(), 9.0);
  EXPECT_EQ(ldf32(kOut), 7.0f);
}

}  // namespace point_box_segment_test
