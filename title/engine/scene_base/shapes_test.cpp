#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace shapes_test {

constexpr uint32_t kA = 0x500000;  // shape A (or the shape)
constexpr uint32_t kB = 0x500100;  // shape B
constexpr uint32_t kOutA = 0x500200;
constexpr uint32_t kOutB = 0x500300;
constexpr uint32_t kPoint = 0x500400;
constexpr uint32_t kMatrix = 0x500500;
constexpr uint32_t kTri = 0x500600;
constexpr uint32_t kDepth = 0x500700;
constexpr float kNoResult = 1e30f;
constexpr float kFallback = -7.0f;

class ShapesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::ShapeNoResult, kNoResult);
    stf32(guest_data::FloatZero, kFallback);  // a value of its own, to be told apart
  }
  // A shape: base, vectors at +16 and +32, radii, kind.
  void put_shape(uint32_t s, uint32_t kind, std::initializer_list<float> base,
                 std::initializer_list<float> v16 = {0, 0, 0, 0},
                 std::initializer_list<float> v32 = {0, 0, 0, 0}, float radius = 0) {
    put_floats(s, base);
    put_floats(s + 16, v16);
    put_floats(s + 32, v32);
    if (kind == 0) stf32(s + 16, radius);
    if (kind == 1) stf32(s + 32, radius);
    if (kind == 2) stf32(s + 48, radius);
    st32(s + QueryShape::kKind, kind);
  }
  // A distance routine's fake: writes the floats given through its pointer arguments from
  // argument `first` on and leaves sqd on the x87 stack.
  FakeGuestFunction& distance_fake(uint32_t addr, const char* name, uint32_t first,
                                   std::vector<float> params, double sqd) {
    return fake(addr, name).returns_st0(sqd).does([first, params](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < params.size(); ++i) stf32(k.args[first + i], params[i]);
    });
  }
};

TEST_F(ShapesTest, OriginAndSizeByKind) {
  const struct {
    uint32_t kind;
    std::vector<float> origin;
    float size;
  } cases[] = {
      {0, {1, 2, 3, 9}, 4},  // a sphere: the centre with its w; radius at +16
      {1, {1, 2, 3, 9}, 5},  // a capsule: the start point; radius at +32
      {2, {1, 2, 3, 9}, 6},  // a rectangle: the corner; radius at +48
      {3, {0, 0, 0, 0}, kFallback},
      {0xFFFFFFFF, {0, 0, 0, 0}, kFallback},
  };
  for (const auto& k : cases) {
    put_floats(kA, {1, 2, 3, 9});
    put_floats(kA + 16, {4, 0, 0, 0});
    put_floats(kA + 32, {5, 0, 0, 0});
    put_floats(kA + 48, {6, 0, 0});
    st32(kA + QueryShape::kKind, k.kind);
    put_floats(kOutA, {8, 8, 8, 8});
    EXPECT_EQ(call_this(Shape_GetOrigin, kA, kOutA), 4);
    EXPECT_EQ(c.g_eax, kOutA);
    EXPECT_EQ(floats_at(kOutA, 4), k.origin) << k.kind;
    EXPECT_EQ(call_this(Shape_GetSize, kA), 0);
    EXPECT_EQ(c.fpop(), k.size) << k.kind;
  }
}

// The per-kind transform runs on the caller's frame: it sees the caller's return address and the
// matrix, and its RET pops the argument.
TEST_F(ShapesTest, DispatchByKindContinuesInTheKindsTransform) {
  auto& sphere = fake(guest_addr::Sphere_Transform, "Sphere").pops(4);
  auto& capsule = fake(guest_addr::Segment_TransformEntry, "Capsule").pops(4);
  auto& rect = fake(guest_addr::Triangle_Transform, "Rectangle").pops(4);
  FakeGuestFunction* want[] = {&sphere, &capsule, &rect};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    clear_calls();
    st32(kA + QueryShape::kKind, kind);
    EXPECT_EQ(call_this(Shape_DispatchByKind, kA, kMatrix), 4);
    if (kind == 3) {
      EXPECT_TRUE(call_log().empty());
      continue;
    }
    ASSERT_EQ(want[kind]->count(), 1u);
    EXPECT_EQ(call_log().size(), 1u);
    EXPECT_EQ(want[kind]->call(0).ecx, kA);
    EXPECT_EQ(want[kind]->call(0).ret, kTestReturn);
    EXPECT_EQ(want[kind]->call(0).args[0], kMatrix);
  }
}

TEST_F(ShapesTest, ClosestPointToPointByKind) {
  // Sphere: the centre, w as stored.
  put_shape(kA, 0, {1, 2, 3, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}, 2);
  call_this(Shape_ClosestPointToPoint, kA, kPoint, kOutA);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{1, 2, 3, 5}));
  // Capsule: the segment routine's answer.
  auto& seg = fake(guest_addr::Segment_ClosestPoint, "SegmentClosest").pops(8);
  put_shape(kA, 1, {0, 0, 0, 0}, {1, 0, 0, 0});
  EXPECT_EQ(call_this(Shape_ClosestPointToPoint, kA, kPoint, kOutA), 8);
  ASSERT_EQ(seg.count(), 1u);
  EXPECT_EQ(seg.call(0).args[0], kPoint);
  EXPECT_EQ(seg.call(0).args[1], kOutA);
  // Rectangle, with out the point itself: Q + ((E1 s1) + (E0 s0)), w included; the squared
  // distance is popped.
  put_shape(kA, 2, {1, 1, 1, 1}, {2, 0, 0, 2}, {0, 4, 0, 4});
  put_floats(kPoint, {3, 5, 7, 0});
  auto& rect = distance_fake(guest_addr::PointRectangle_SqrDistance, "PointRect", 2, {0.5f, 0.25f}, 49.0);
  uint32_t top = c.g_fpu_top;
  call_this(Shape_ClosestPointToPoint, kA, kPoint, kPoint);
  EXPECT_EQ(c.g_fpu_top, top);
  ASSERT_EQ(rect.count(), 1u);
  EXPECT_NE(rect.call(0).args[0], kPoint);  // a copy of the point
  EXPECT_EQ(rect.call(0).args[1], kA);
  EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{2, 2, 1, 3}));
  // Unknown kind: nothing written.
  st32(kA + QueryShape::kKind, 3);
  put_floats(kOutA, {9, 9, 9, 9});
  call_this(Shape_ClosestPointToPoint, kA, kPoint, kOutA);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{9, 9, 9, 9}));
}

TEST_F(ShapesTest, PairOfSpheresSumsXYZOnly) {
  put_shape(kA, 0, {1, 2, 3, 7}, {0, 0, 0, 0}, {0, 0, 0, 0}, 10);
  put_shape(kB, 0, {4, 6, 3, 9}, {0, 0, 0, 0}, {0, 0, 0, 0}, 10);
  EXPECT_EQ(call_this(ShapePair_Query, kA, kB, kOutA, kOutB), 12);
  EXPECT_EQ(c.fpop(), 25.0);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(floats_at(kOutB, 4), (std::vector<float>{4, 6, 3, 0}));
}

// Every mixed pair: the routine, its argument order, and the points made from its parameters.
TEST_F(ShapesTest, PairQueryPicksTheRoutineAndBuildsThePoints) {
  // Capsules: P (1, 1, 1, 1), D (2, 4, 6, 8); rectangles: Q (0, 0, 0, 1), E0 (4, 0, 0, 0),
  // E1 (0, 8, 0, 0).
  auto capsule = [&](uint32_t s) { put_shape(s, 1, {1, 1, 1, 1}, {2, 4, 6, 8}); };
  auto rectangle = [&](uint32_t s) { put_shape(s, 2, {0, 0, 0, 1}, {4, 0, 0, 0}, {0, 8, 0, 0}); };
  auto sphere = [&](uint32_t s) { put_shape(s, 0, {5, 5, 5, 5}); };
  const std::vector<float> cap_half = {2, 3, 4, 0};    // t = 0.5
  const std::vector<float> rect_pt = {1, 6, 0, 0};     // s0 = 0.25, s1 = 0.75
  const std::vector<float> centre = {5, 5, 5, 0};
  struct Case {
    uint32_t ka, kb;
    uint32_t routine;
    uint32_t first;              // the argument that gets the first parameter
    std::vector<float> params;
    std::vector<float> a, b;     // the expected points
  };
  const Case cases[] = {
      {0, 1, guest_addr::PointSegment_SqrDistance, 2, {0.5f}, centre, cap_half},
      {0, 2, guest_addr::PointRectangle_SqrDistance, 2, {0.25f, 0.75f}, centre, rect_pt},
      {1, 0, guest_addr::PointSegment_SqrDistance, 2, {0.5f}, cap_half, centre},
      {1, 1, guest_addr::SegmentSegment_SqrDistance, 2, {0.5f, 0.0f}, cap_half, {1, 1, 1, 0}},
      {1, 2, guest_addr::SegmentRectangle_SqrDistance, 2, {0.5f, 0.25f, 0.75f}, cap_half, rect_pt},
      {2, 0, guest_addr::PointRectangle_SqrDistance, 2, {0.25f, 0.75f}, rect_pt, centre},
      {2, 1, guest_addr::SegmentRectangle_SqrDistance, 2, {0.5f, 0.25f, 0.75f}, rect_pt, cap_half},
      {2, 2, guest_addr::RectangleRectangle_DistanceSq, 2, {0.25f, 0.75f, 1.0f, 0.0f}, rect_pt,
       {4, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    clear_calls();
    for (uint32_t s : {kA, kB}) {
      uint32_t kind = s == kA ? k.ka : k.kb;
      if (kind == 0) sphere(s);
      if (kind == 1) capsule(s);
      if (kind == 2) rectangle(s);
    }
    auto& routine = distance_fake(k.routine, "Distance", k.first, k.params, 3.5);
    uint32_t top = c.g_fpu_top;
    call_this(ShapePair_Query, kA, kB, kOutA, kOutB);
    ASSERT_EQ(routine.count(), 1u) << k.ka << k.kb;
    EXPECT_EQ(c.g_fpu_top, (top + 7) & 7);  // one value pushed
    EXPECT_EQ(c.fpop(), 3.5) << k.ka << k.kb;
    const FakeCall& call = routine.call(0);
    if (k.ka == 0 || k.kb == 0) {
      // A point routine gets a copy of the sphere's centre (w 0 not yet set) and the other shape.
      EXPECT_EQ(call.args[1], k.ka == 0 ? kB : kA);
    } else if (k.ka == 2 && k.kb == 1) {
      EXPECT_EQ(call.args[0], kB);  // the capsule first
      EXPECT_EQ(call.args[1], kA);
    } else {
      EXPECT_EQ(call.args[0], kA);
      EXPECT_EQ(call.args[1], kB);
    }
    EXPECT_EQ(floats_at(kOutA, 4), k.a) << k.ka << k.kb;
    EXPECT_EQ(floats_at(kOutB, 4), k.b) << k.ka << k.kb;
  }
}

TEST_F(ShapesTest, PairWithAnUnknownKindGivesTheNoResultValue) {
  put_shape(kA, 0, {1, 2, 3, 0});
  put_shape(kB, 3, {1, 2, 3, 0});
  put_floats(kOutA, {9, 9, 9, 9});
  put_floats(kOutB, {9, 9, 9, 9});
  for (uint32_t ka : {0u, 3u}) {
    st32(kA + QueryShape::kKind, ka);
    st32(kB + QueryShape::kKind, ka == 3 ? 0 : 3);
    call_this(ShapePair_Query, kA, kB, kOutA, kOutB);
    EXPECT_EQ(c.fpop(), static_cast<double>(kNoResult));
    EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{9, 9, 9, 9}));
    EXPECT_EQ(floats_at(kOutB, 4), (std::vector<float>{9, 9, 9, 9}));
  }
}

// A sphere of radius 3, 2 above the triangle's interior: depth 1, the centre and its projection,
// distance 2; 3 away with radius 1: depth -2 only; squared distance below the floor: distance 0.
TEST_F(ShapesTest, ContactTriangleMeasuresDepthAndPoints) {
  stf32(guest_data::FloatZero, 0.0f);
  put_floats(kTri, {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 4, 0});  // T, F0 along x, F1 along z
  put_shape(kA, 0, {1, 2, 1, 6}, {0, 0, 0, 0}, {0, 0, 0, 0}, 3);
  auto& point = distance_fake(guest_addr::PointTriangle_SqrDistance, "PointTri", 2,
                              {0.25f, 0.25f}, 4.0);
  put_floats(kOutB, {9, 9, 9, 9});
  EXPECT_EQ(call_this(Shape_ContactTriangle, kA, kTri, kDepth, kOutA, kOutB), 16);
  EXPECT_EQ(c.fpop(), 2.0);
  EXPECT_EQ(ldf32(kDepth), 1.0f);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{1, 2, 1, 0}));
  EXPECT_EQ(floats_at(kOutB, 4), (std::vector<float>{1, 0, 1, 0}));
  ASSERT_EQ(point.count(), 1u);
  EXPECT_NE(point.call(0).args[0], kA);  // a copy of the centre
  EXPECT_EQ(point.call(0).args[1], kTri);

  stf32(kA + 16, 1.0f);
  point.returns_st0(9.0);
  put_floats(kOutA, {9, 9, 9, 9});
  put_floats(kOutB, {9, 9, 9, 9});
  call_this(Shape_ContactTriangle, kA, kTri, kDepth, kOutA, kOutB);
  EXPECT_EQ(c.fpop(), static_cast<double>(kNoResult));
  EXPECT_EQ(ldf32(kDepth), -2.0f);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{9, 9, 9, 9}));

  stf32(guest_data::FloatZero, 0.5f);  // the floor
  point.returns_st0(0.25);
  call_this(Shape_ContactTriangle, kA, kTri, kDepth, kOutA, kOutB);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(ldf32(kDepth), 1.0f);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{1, 2, 1, 0}));
}

// Capsule and rectangle: their routines, argument orders and points; an unknown kind writes
// nothing, not even the depth.
TEST_F(ShapesTest, ContactTriangleOfCapsulesRectanglesAndUnknownKinds) {
  stf32(guest_data::FloatZero, 0.0f);
  put_floats(kTri, {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 4, 0});
  auto& seg = distance_fake(guest_addr::SegmentTriangle_SqrDistance, "SegTri", 2,
                            {0.5f, 0.5f, 0.25f}, 1.0);
  put_shape(kA, 1, {0, 1, 0, 0}, {2, 2, 2, 2}, {0, 0, 0, 0}, 2);
  call_this(Shape_ContactTriangle, kA, kTri, kDepth, kOutA, kOutB);
  EXPECT_EQ(c.fpop(), 1.0);
  EXPECT_EQ(seg.call(0).args[0], kA);
  EXPECT_EQ(seg.call(0).args[1], kTri);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{1, 2, 1, 0}));   // P + 0.5 D
  EXPECT_EQ(floats_at(kOutB, 4), (std::vector<float>{2, 0, 1, 0}));   // q = 0.5, p = 0.25

  auto& rect = distance_fake(guest_addr::TriangleRectangle_DistanceSq, "TriRect", 2,
                             {0.0f, 0.5f, 0.5f, 0.25f}, 0.0);
  put_shape(kA, 2, {0, 1, 0, 1}, {4, 0, 0, 0}, {0, 0, 4, 0}, 0.5f);
  call_this(Shape_ContactTriangle, kA, kTri, kDepth, kOutA, kOutB);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(rect.call(0).args[0], kTri);  // the triangle first
  EXPECT_EQ(rect.call(0).args[1], kA);
  EXPECT_EQ(ldf32(kDepth), 0.5f);
  EXPECT_EQ(floats_at(kOutA, 4), (std::vector<float>{2, 1, 1, 0}));
  EXPECT_EQ(floats_at(kOutB, 4), (std::vector<float>{0, 0, 2, 0}));

  st32(kA + QueryShape::kKind, 7);
  stf32(kDepth, 42.0f);
  call_this(Shape_ContactTriangle, kA, kTri, kDepth, kOutA, kOutB);
  EXPECT_EQ(c.fpop(), static_cast<double>(kNoResult));
  EXPECT_EQ(ldf32(kDepth), 42.0f);
}

// No transform there for the kind: the matrix argument is still removed.
TEST_F(ShapesTest, AnUnresolvedTransformStillRemovesTheMatrix) {
  const uint32_t targets[] = {guest_addr::Sphere_Transform, guest_addr::Segment_TransformEntry,
                              guest_addr::Triangle_Transform};
  for (uint32_t kind = 0; kind < 3; ++kind) {
    map(targets[kind], nullptr);
    st32(kA + QueryShape::kKind, kind);
    EXPECT_EQ(call_this(Shape_DispatchByKind, kA, kMatrix), 4) << kind;
  }
}

}  // namespace shapes_test
