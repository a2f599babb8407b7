/*
 * Runs the shape routines on records written into guest memory and compares registers, outputs and
 * the x87 result with worked values. The fixture first loads the constants and thresholds that the
 * routines read from guest data, so the expected branches depend on them. Tests reuse one shape
 * address for all kinds, and each writes the fields its routine reads before calling it. Only the
 * sphere's box goes to a fake, where the arguments passed are what is checked.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/engine/scene_base/collision_volume.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace shapes_test {

constexpr uint32_t kShape = 0x500000;
constexpr uint32_t kPoint = 0x501000;
constexpr uint32_t kOut = 0x502000;
constexpr uint32_t kS = 0x503000;
constexpr uint32_t kT = 0x503010;
constexpr uint32_t kMatrix = 0x504000;

class ShapesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    // Small but not zero, so that a very short segment can reach the short-length branch.
    stf32(guest_data::FloatZero, 1e-6f);
    stf32(guest_data::SegmentNearDistanceSq, 0.01f);
    stf32(guest_data::Float_33A558, 1e-6f);
    // A value no real distance here produces, so the degenerate answer can't be mistaken for a
    // computed one.
    stf32(guest_data::TriangleDegenerateDistance, 123.0f);
  }
  void put_segment(std::initializer_list<float> a, std::initializer_list<float> d) {
    put_floats(kShape + SegmentRecord::kStart, a);
    put_floats(kShape + SegmentRecord::kVector, d);
  }
  // A matrix: rotation of 90 degrees about z (x -> y) and translation (10, 20, 30).
  void put_matrix() {
    // Points are row vectors, so the translation is the fourth row and is scaled by the point's w.
    put_floats(kMatrix, {0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                         10.0f, 20.0f, 30.0f, 1.0f});
  }
};

TEST_F(ShapesTest, SegmentClosestPointCases) {
  // The w lanes differ so that the output shows w being interpolated: halfway along it is 0.5 +
  // 0.5 x 0.25 = 0.625.
  put_segment({0.0f, 0.0f, 0.0f, 0.5f}, {10.0f, 0.0f, 0.0f, 0.25f});
  struct Case {
    float x, y;
    uint32_t result;
    float ox, ow;
  } cases[] = {{5.0f, 3.0f, 2, 5.0f, 0.625f}, {-2.0f, 1.0f, 1, 0.0f, 0.5f}, {12.0f, 0.0f, 3, 10.0f, 0.75f},
               {10.0f, 5.0f, 3, 10.0f, 0.75f}, {0.0f, 0.0f, 1, 0.0f, 0.5f}, {10.0f, 0.0f, 3, 10.0f, 0.75f}};
  // The points level with an end sit on the boundaries: at x = 10 the end product is 0 and answers
  // 3, at x = 0 the start product is 0 and answers 1.
  for (const Case& k : cases) {
    put_floats(kPoint, {k.x, k.y, 0.0f, 0.0f});
    EXPECT_EQ(call_this(Segment_ClosestPoint, kShape, kPoint, kOut), 8);
    EXPECT_EQ(c.g_eax, k.result) << k.x;
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{k.ox, 0.0f, 0.0f, k.ow})) << k.x;
  }
  // A zero extent: the end answer with the origin.
  put_segment({1.0f, 2.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kPoint, {5.0f, 5.0f, 5.0f, 0.0f});
  call_this(Segment_ClosestPoint, kShape, kPoint, kOut);
  // Both products are 0 and the end test runs first, hence 3 and not 1.
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  // Practically zero length: the origin and 1.
  put_segment({0.0f, 0.0f, 0.0f, 0.0f}, {1e-4f, 0.0f, 0.0f, 0.0f});
  put_floats(kPoint, {5e-5f, 1.0f, 0.0f, 0.0f});
  call_this(Segment_ClosestPoint, kShape, kPoint, kOut);
  // The point lies halfway, so both sign tests pass; the squared length 1e-8 is then below the
  // 1e-6 threshold.
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(ShapesTest, SegmentIsPointNear) {
  put_segment({0.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f, 0.0f});
  struct Case {
    float x, y;
    uint8_t near;
  } cases[] = {{5.0f, 0.0f, 1}, {5.0f, 0.05f, 1}, {5.0f, 0.2f, 0}, {11.0f, 0.0f, 0}, {-0.05f, 0.0f, 1}};
  // The limit is a squared distance of 0.01: an offset of 0.05 gives 0.0025 and is near, 0.2 gives
  // 0.04 and is not. At x = 11 the distance is taken from the end, 1.
  for (const Case& k : cases) {
    put_floats(kPoint, {k.x, k.y, 0.0f, 0.0f});
    c.g_eax = 0xFFFFFF00u;
    EXPECT_EQ(call_this(Segment_IsPointNear, kShape, kPoint), 4);
    EXPECT_EQ(c.al(), k.near) << k.x << "," << k.y;
  }
}

TEST_F(ShapesTest, TriangleClosestPointRegions) {
  put_floats(kShape + ShapeRecord::kCorner, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kShape + ShapeRecord::kEdge0, {1.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kShape + ShapeRecord::kEdge1, {0.0f, 1.0f, 0.0f, 0.0f});
  struct Case {
    float x, y, z;
    float s, t, dist;
  } cases[] = {{0.25f, 0.25f, 1.0f, 0.25f, 0.25f, 1.0f}, {2.0f, 2.0f, 0.0f, 0.5f, 0.5f, 4.5f},
               {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 2.0f},   {3.0f, -1.0f, 0.0f, 1.0f, 0.0f, 5.0f},
               {-1.0f, 3.0f, 0.0f, 0.0f, 1.0f, 5.0f},    {-1.0f, 0.5f, 0.0f, 0.0f, 0.5f, 1.0f},
               {0.5f, -2.0f, 0.0f, 0.5f, 0.0f, 4.0f}};
  // The first point projects inside the triangle; the others fall in the six regions around it.
  // For (0.5, -2, 0) the plane solution is s = 0.5, t = -2, so t becomes 0 and the squared
  // distance is 4.
  for (const Case& k : cases) {
    put_floats(kPoint, {k.x, k.y, k.z, 0.0f});
    EXPECT_EQ(call_this(Triangle_ClosestPoint, kShape, kPoint, kS, kT), 12);
    // Each call leaves one value on the x87 stack, so it has to be popped once per call.
    EXPECT_EQ(c.fpop(), k.dist) << k.x << "," << k.y;
    EXPECT_EQ(ldf32(kS), k.s) << k.x << "," << k.y;
    EXPECT_EQ(ldf32(kT), k.t) << k.x << "," << k.y;
  }
  // Degenerate: E1 = 2 E0.
  put_floats(kShape + ShapeRecord::kEdge1, {2.0f, 0.0f, 0.0f, 0.0f});
  // The 9s show that the degenerate path writes both parameters itself.
  put_floats(kS, {9.0f});
  put_floats(kT, {9.0f});
  call_this(Triangle_ClosestPoint, kShape, kPoint, kS, kT);
  // With a = 1, b = 2 and c = 4 the determinant is 4 - 4 = 0.
  EXPECT_EQ(c.fpop(), 123.0);
  EXPECT_EQ(ldf32(kS), 0.0f);
  EXPECT_EQ(ldf32(kT), 0.0f);
}

// The squared distance of step 6 stays on the x87 stack, every step under the precision control.
// Triangle B = 0, E0 = (3, 0, 0), E1 = (0, 5, 0) and P = (1.3, 2.1, 0.5), worked out with exact
// fractions: s and t (single precision) are the same at both words, the distance is not.
TEST_F(ShapesTest, TriangleClosestPointDistanceAtEachPrecision) {
  put_floats(kShape + ShapeRecord::kCorner, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kShape + ShapeRecord::kEdge0, {3.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kShape + ShapeRecord::kEdge1, {0.0f, 5.0f, 0.0f, 0.0f});
  put_floats(kPoint, {1.3f, 2.1f, 0.5f, 0.0f});
  const struct {
    uint32_t cw;
    double dist;
  } cases[] = {{0x037F, 0.24999955177307953}, {0x007F, 0.2499995231628418}};
  for (const auto& k : cases) {
    // 0x007F clears the precision-control bits, which selects 24-bit rounding. The point projects
    // inside at s = 1.3 / 3 and t = 2.1 / 5, so both distances lie close to 0.5 squared.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(Triangle_ClosestPoint, kShape, kPoint, kS, kT), 12);
    EXPECT_EQ(c.fpop(), k.dist) << k.cw;
    EXPECT_EQ(ld32(kS), 0x3EDDDDDEu) << k.cw;
    EXPECT_EQ(ld32(kT), 0x3ED70A3Eu) << k.cw;
  }
}

TEST_F(ShapesTest, TransformsMovePointsAndTurnVectors) {
  put_matrix();
  // The 7 in the origin's w must have no effect: it is replaced by 1 for the move and left as 0.
  // (1, 0, 0) turns to (0, 1, 0) and lands on (10, 21, 30), while the extent only turns.
  put_segment({1.0f, 0.0f, 0.0f, 7.0f}, {0.0f, 2.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(Segment_TransformEntry, kShape, kMatrix), 4);
  EXPECT_EQ(floats_at(kShape, 8),
            (std::vector<float>{10.0f, 21.0f, 30.0f, 0.0f, -2.0f, 0.0f, 0.0f, 0.0f}));
  // The fifth float lies past the centre and must come through unchanged.
  put_floats(kShape, {1.0f, 2.0f, 3.0f, 5.0f, 4.0f});
  EXPECT_EQ(call_this(Sphere_Transform, kShape, kMatrix), 4);
  EXPECT_EQ(floats_at(kShape, 5), (std::vector<float>{8.0f, 21.0f, 33.0f, 0.0f, 4.0f}));
  // The second edge holds w = 1, so it picks up the translation after turning to (-1, 0, 0); the
  // first holds 0 and only turns.
  put_floats(kShape, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f});
  EXPECT_EQ(call_this(Triangle_Transform, kShape, kMatrix), 4);
  EXPECT_EQ(floats_at(kShape, 12), (std::vector<float>{10.0f, 20.0f, 30.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                                       -1.0f + 10.0f, 0.0f + 20.0f, 30.0f, 1.0f}));
}

TEST_F(ShapesTest, Bounds) {
  uint32_t box = kOut;
  // The end is (5, -3, 3), so y runs from -3 to 2 before the radius of 0.5 widens it to -3.5 and
  // 2.5.
  put_segment({1.0f, 2.0f, 3.0f, 0.0f}, {4.0f, -5.0f, 0.0f, 0.0f});
  stf32(kShape + SegmentRecord::kRadius, 0.5f);
  EXPECT_EQ(call_this(Segment_GetBounds, kShape, box), 4);
  EXPECT_EQ(floats_at(box + Aabb::kMin, 4), (std::vector<float>{0.5f, -3.5f, 2.5f, 0.0f}));
  EXPECT_EQ(floats_at(box + Aabb::kMax, 4), (std::vector<float>{5.5f, 2.5f, 3.5f, 0.0f}));
  put_floats(kShape, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(Triangle_GetBounds, kShape, box), 4);
  EXPECT_EQ(floats_at(box, 8), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}));
  // Negative edges and a thickness; w rides along from the points.
  put_floats(kShape, {1.0f, 1.0f, 1.0f, 2.0f, -2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -3.0f, 1.0f, 0.25f});
  call_this(Triangle_GetBounds, kShape, box);
  // The corners span x from -1 to 1 and z from -2 to 1, each widened by 0.25. The w range, 2 to 3,
  // is not widened.
  EXPECT_EQ(floats_at(box, 8), (std::vector<float>{-1.25f, 0.75f, -2.25f, 2.0f, 1.25f, 1.25f, 1.25f, 3.0f}));
  auto& sphere = fake(guest_addr::BoundingBox_FromSphere, "FromSphere").pops(8);
  stf32(kShape + SphereRecord::kRadius, 2.5f);
  EXPECT_EQ(call_this(Sphere_GetBounds, kShape, box), 4);
  // The fake does no work, so this checks only the hand-over: box in ECX, then centre address and
  // radius.
  EXPECT_EQ(sphere.call(0).ecx, box);
  EXPECT_EQ(sphere.call(0).args[0], kShape);
  EXPECT_EQ(sphere.call(0).arg_f32(1), 2.5f);
}

}  // namespace shapes_test
