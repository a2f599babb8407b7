#include <bit>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/face_distance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace face_distance_test {

constexpr uint32_t kFace = 0x500000;
constexpr uint32_t kPolygon = 0x500100;
constexpr uint32_t kPoint = 0x501000;
constexpr uint32_t kOut = 0x501010;
constexpr float kBig = 1e20f;

class FaceDistanceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::TriangleDegenerateDistance, kBig);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    // The inline quad (0,0,0) (4,0,0) (4,0,4) (0,0,4).
    put_floats(kFace + SectionFace::kCorners, {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4});
  }
  // The polygon: n corners k at (k, 2k, 3k, 1).
  void put_polygon(int32_t n) {
    st32(kFace + SectionFace::kPolygon, kPolygon - (kFace + SectionFace::kPolygon));
    st32(kPolygon + FacePolygon::kCount, static_cast<uint32_t>(n));
    for (int32_t k = 0; k < 8; ++k) {
      float f = static_cast<float>(k);
      put_floats(kPolygon + 16 + 32 * k, {f, 2 * f, 3 * f, 1});
    }
  }
  // Triangle_ClosestPoint answering r[i] with (s, t) = (0.25, 0.5) for its i-th call, recording
  // the triangles it was given.
  FakeGuestFunction& closest(std::vector<double> r) {
    triangles_.clear();
    auto& f = fake(guest_addr::Triangle_ClosestPoint, "TriangleClosest").pops(12);
    f.does([this, r, &f](GuestContext& g, const FakeCall& k) {
      triangles_.push_back(floats_at(k.ecx, 12));
      stf32(k.args[1], 0.25f);
      stf32(k.args[2], 0.5f);
      g.fpush(r[f.count() - 1]);
    });
    return f;
  }
  std::vector<std::vector<float>> triangles_;
};

// The quad's two triangles (C0, C1, C2) and (C0, C3, C2); the result is the smaller distance and
// the point of the last triangle that was not farther than the best so far.
TEST_F(FaceDistanceTest, QuadTakesTheNearerTriangle) {
  const struct {
    std::vector<double> r;
    float result;
    std::vector<float> point;
  } cases[] = {
      {{4, 9}, 2, {3, 0, 2, 0}},    // the first: C0 + (0.5 e1 + 0.25 e0) with e0 = C1, e1 = C2
      {{9, 1}, 1, {2, 0, 3, 0}},    // the second: e0 = C3, e1 = C2
      {{4, 4}, 2, {2, 0, 3, 0}},    // equal: the second's point
      {{-1, 9}, 0, {3, 0, 2, 0}},   // a negative squared distance: 0, the point written
  };
  for (const auto& k : cases) {
    closest(k.r);
    put_floats(kOut, {9, 9, 9, 9});
    EXPECT_EQ(call_this(ShapeQuery_Run, kFace, kPoint, kOut), 8);
    EXPECT_EQ(c.fpop(), static_cast<double>(k.result));
    EXPECT_EQ(floats_at(kOut, 4), k.point) << k.r[0] << " " << k.r[1];
  }
  ASSERT_EQ(triangles_.size(), 2u);
  EXPECT_EQ(triangles_[0], (std::vector<float>{0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 0}));
  EXPECT_EQ(triangles_[1], (std::vector<float>{0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 4, 0}));
}

// A polygon of five corners: the fan (C0, C1, C2), (C0, C3, C2), (C0, C3, C4), w included.
TEST_F(FaceDistanceTest, PolygonFanAlternatesTheEdges) {
  put_polygon(5);
  auto& f = closest({100, 100, 100});
  call_this(ShapeQuery_Run, kFace, kPoint, kOut);
  EXPECT_EQ(c.fpop(), 10.0);
  ASSERT_EQ(f.count(), 3u);
  EXPECT_EQ(triangles_[0], (std::vector<float>{0, 0, 0, 1, 1, 2, 3, 0, 2, 4, 6, 0}));
  EXPECT_EQ(triangles_[1], (std::vector<float>{0, 0, 0, 1, 3, 6, 9, 0, 2, 4, 6, 0}));
  EXPECT_EQ(triangles_[2], (std::vector<float>{0, 0, 0, 1, 3, 6, 9, 0, 4, 8, 12, 0}));
}

// Two corners make no triangle: the starting distance, out untouched. Fewer corners do the same
// (the count would otherwise wrap).
TEST_F(FaceDistanceTest, PolygonsWithoutTrianglesGiveTheStartingDistance) {
  auto& f = closest({0});
  for (int32_t n : {2, 1, 0}) {
    put_polygon(n);
    put_floats(kOut, {9, 9, 9, 9});
    call_this(ShapeQuery_Run, kFace, kPoint, kOut);
    EXPECT_EQ(c.fpop(), static_cast<double>(kBig)) << n;
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 9, 9, 9}));
  }
  EXPECT_EQ(f.count(), 0u);
}

// The best distance's square stays on the x87 stack for the compare. With a starting distance of
// 2.9f, 2.9f x 2.9f is 8.41000055313... exactly and 8.4100008011 (0x41068F5D) as a float; a
// triangle at that squared distance is farther than the best at 53 bits (its point is not
// written) and not farther at 24 bits (its point is written; its root rounds back to 2.9f).
TEST_F(FaceDistanceTest, BestSquareAtEachPrecision) {
  stf32(guest_data::TriangleDegenerateDistance, 2.9f);
  const std::pair<uint32_t, std::vector<float>> cases[] = {{0x037F, {9, 9, 9, 9}},
                                                           {0x007F, {3, 0, 2, 0}}};
  for (const auto& [cw, point] : cases) {
    closest({static_cast<double>(std::bit_cast<float>(0x41068F5Du)), 100});
    put_floats(kOut, {9, 9, 9, 9});
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(ShapeQuery_Run, kFace, kPoint, kOut), 8);
    EXPECT_EQ(c.fpop(), static_cast<double>(2.9f));
    EXPECT_EQ(floats_at(kOut, 4), point) << std::hex << cw;
  }
}

TEST_F(FaceDistanceTest, SumAndCentroidOfQuadsAndPolygons) {
  put_floats(kOut, {1, 1, 1, 5});
  EXPECT_EQ(call_this(SectionFace_SumVertices, kFace, kOut), 4);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 1, 9, 5}));  // w left
  EXPECT_EQ(call_this(SectionFace_Centroid, kFace, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2, 0, 2, 0}));
  put_polygon(3);
  put_floats(kOut, {0, 0, 0, 0});
  call_this(SectionFace_SumVertices, kFace, kOut);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3, 6, 9, 3}));
  call_this(SectionFace_Centroid, kFace, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 1}));
}

// inv = 1 / 3 and the three products follow the precision control; each component is stored.
// Corners (-4.75, -7.14, -1.87), (-6.21, -7.8, -1.77), (7.52, 5.41, 4.77), worked out with exact
// fractions: x and z come out one float apart at 0x037F and 0x007F.
TEST_F(FaceDistanceTest, CentroidBitForBitAtEachPrecision) {
  struct Case {
    uint32_t cw;
    uint32_t out[4];
  };
  const Case cases[] = {
      {0x037F, {0xBF92C5F9, 0xC04B4E83, 0x3EC0DA75, 0x3F800000}},
      {0x007F, {0xBF92C5FA, 0xC04B4E83, 0x3EC0DA76, 0x3F800000}},
  };
  put_polygon(3);
  put_floats(kPolygon + 16, {-4.75f, -7.14f, -1.87f, 1.0f});
  put_floats(kPolygon + 48, {-6.21f, -7.8f, -1.77f, 1.0f});
  put_floats(kPolygon + 80, {7.52f, 5.41f, 4.77f, 1.0f});
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(SectionFace_Centroid, kFace, kOut), 4);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), k.out[i]) << k.cw << " " << i;
  }
}

// A polygon count with the top bit set sums no corners (the signed loop never runs) and divides
// by the count read as unsigned: the zero sum times a positive 1 / count stays +0, at both
// precisions (a count read as signed would give -0).
TEST_F(FaceDistanceTest, CentroidOfATopBitCountIsPositiveZero) {
  put_polygon(static_cast<int32_t>(0x80000001u));
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    put_floats(kOut, {5, 5, 5, 5});
    EXPECT_EQ(call_this(SectionFace_Centroid, kFace, kOut), 4);
    EXPECT_EQ(c.g_eax, kOut);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), 0u) << cw << " " << i;
  }
}

}  // namespace face_distance_test
