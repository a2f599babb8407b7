#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace contact_query_test {

constexpr uint32_t kQuery = 0x500000;
constexpr uint32_t kShapes = 0x501000;
constexpr uint32_t kOffset = 0x502000;
constexpr uint32_t kInstances = 0x503000;

// For the fakes, which write through their pointer arguments.
void put_floats_at(uint32_t at, std::initializer_list<float> values) {
  for (float v : values) {
    stf32(at, v);
    at += 4;
  }
}

class ContactQueryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::FloatZero, 0.0f);
    put_floats(kQuery + ContactQuery::kPlacement, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    st32(kQuery + ContactQuery::kShapes, kShapes);
  }
  void put_sphere(uint32_t i, std::initializer_list<float> centre, float radius) {
    uint32_t s = kShapes + 64 * i;
    put_floats(s, centre);
    stf32(s + QueryShape::kSphereRadius, radius);
    st32(s + QueryShape::kKind, QueryShape::kKindSphere);
  }
  uint32_t placement() const { return kQuery + ContactQuery::kPlacement; }
};

TEST_F(ContactQueryTest, InitBindsTheSharedListsAndClearsTheCounts) {
  for (uint32_t k = 0; k < 328; k += 4) st32(kQuery + k, 0xA5A5A5A5);
  EXPECT_EQ(call_this(ContactQuery_Init, kQuery), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kQuery + 0), guest_data::QueryInstanceList);
  EXPECT_EQ(ld32(kQuery + 4), 0u);
  EXPECT_EQ(ld32(kQuery + 8), 64u);
  EXPECT_EQ(ld32(kQuery + 12), guest_data::QueryContactList);
  EXPECT_EQ(ld32(kQuery + 16), 0u);
  EXPECT_EQ(ld32(kQuery + 20), 512u);
  EXPECT_EQ(ld32(kQuery + 244), 0u);
  EXPECT_EQ(ld32(kQuery + 316), 0u);
  EXPECT_EQ(ld32(kQuery + 320), 0u);
  EXPECT_EQ(ld16(kQuery + 324), 0u);
  EXPECT_EQ(ld32(kQuery + 24), 0xA5A5A5A5u);  // the sphere and matrices are left
  EXPECT_EQ(ld32(kQuery + 52), 0xA5A5A5A5u);
}

// One sphere of radius 2 at (1, 0, 0), identity placement: its own centre (w 0) and radius,
// whatever the iteration count.
TEST_F(ContactQueryTest, OneSphereKeepsItsCentreAndRadius) {
  fake(guest_addr::Sphere_GetBounds, "SphereBox").pops(4);
  auto& transform = fake(guest_addr::Aabb_Transform, "BoxTransform").pops(4);
  put_sphere(0, {1, 0, 0, 7}, 2);
  st8(kQuery + ContactQuery::kShapeCount, 1);
  for (uint32_t n : {0u, 4u}) {
    EXPECT_EQ(call_this(ContactQuery_ComputeBounds, kQuery, placement(), n), 8);
    EXPECT_EQ(floats_at(kQuery + ContactQuery::kCentre, 4), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(ldf32(kQuery + ContactQuery::kRadius), 2.0f);
  }
  EXPECT_EQ(transform.call(0).args[0], placement());
}

// One capsule (0, 0, 0) + (0, 4, 0), radius 1: the centre of its world box and 1 + 4 x the step
// factor.
TEST_F(ContactQueryTest, OneCapsuleTakesItsBoxCentreAndHalfItsLength) {
  auto& box = fake(guest_addr::Segment_GetBounds, "CapsuleBox").pops(4).does(
      [](GuestContext&, const FakeCall& k) {
        put_floats_at(k.args[0], {-1, -1, -1, 0, 1, 5, 1, 0});
      });
  fake(guest_addr::Aabb_Transform, "BoxTransform").pops(4);
  auto& sphere = fake(guest_addr::BoundingBox_ToSphere, "ToSphere").pops(4).returns_st0(9.0).does(
      [](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {0, 2, 0, 0}); });
  put_floats(kShapes, {0, 0, 0, 0, 0, 4, 0, 0});
  stf32(kShapes + QueryShape::kCapsuleRadius, 1.0f);
  st32(kShapes + QueryShape::kKind, QueryShape::kKindCapsule);
  st8(kQuery + ContactQuery::kShapeCount, 1);
  call_this(ContactQuery_ComputeBounds, kQuery, placement(), 4u);
  ASSERT_EQ(box.count(), 1u);
  EXPECT_EQ(box.call(0).ecx, kShapes);
  ASSERT_EQ(sphere.count(), 1u);
  EXPECT_EQ(sphere.call(0).args[0], kQuery + ContactQuery::kCentre);
  EXPECT_EQ(floats_at(kQuery + ContactQuery::kCentre, 4), (std::vector<float>{0, 2, 0, 0}));
  EXPECT_EQ(ldf32(kQuery + ContactQuery::kRadius), 3.0f);
}

// Two spheres, (1, 0, 0) radius 2 and (5, 0, 0) radius 1: with no iteration the first centre and
// the farthest extent 1 + 4 = 5; one iteration moves the centre by 4 x 0.5 toward the far sphere,
// to (3, 0, 0), where the extent is 2 + 2 = 4.
TEST_F(ContactQueryTest, SeveralShapesRefineTheCentreAndNeverGrowTheRadius) {
  put_sphere(0, {1, 0, 0, 0}, 2);
  put_sphere(1, {5, 0, 0, 0}, 1);
  st8(kQuery + ContactQuery::kShapeCount, 2);
  call_this(ContactQuery_ComputeBounds, kQuery, placement(), 0u);
  EXPECT_EQ(floats_at(kQuery + ContactQuery::kCentre, 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(ldf32(kQuery + ContactQuery::kRadius), 5.0f);
  call_this(ContactQuery_ComputeBounds, kQuery, placement(), 1u);
  EXPECT_EQ(floats_at(kQuery + ContactQuery::kCentre, 4), (std::vector<float>{3, 0, 0, 0}));
  EXPECT_EQ(ldf32(kQuery + ContactQuery::kRadius), 4.0f);
  float last = 1e30f;
  for (uint32_t n = 0; n < 6; ++n) {
    call_this(ContactQuery_ComputeBounds, kQuery, placement(), n);
    float r = ldf32(kQuery + ContactQuery::kRadius);
    EXPECT_LE(r, last) << n;
    last = r;
  }
}

// A capsule's extent is taken from its farther end; no shapes leave the offset alone and give 0;
// rectangles count for nothing.
TEST_F(ContactQueryTest, FarthestExtentTakesTheFartherCapsuleEnd) {
  put_floats(kShapes, {1, 0, 0, 0, 0, 3, 0, 0});
  stf32(kShapes + QueryShape::kCapsuleRadius, 0.5f);
  st32(kShapes + QueryShape::kKind, QueryShape::kKindCapsule);
  put_floats(kShapes + 64, {100, 0, 0, 0});
  st32(kShapes + 64 + QueryShape::kKind, QueryShape::kKindRectangle);
  put_floats(kQuery + ContactQuery::kCentre, {1, -1, 0, 0});
  st8(kQuery + ContactQuery::kShapeCount, 2);
  EXPECT_EQ(call_this(ContactQuery_FarthestExtent, kQuery, kOffset, placement()), 8);
  EXPECT_EQ(c.fpop(), 4.5);  // the end (1, 3, 0) lies 4 from the centre
  EXPECT_EQ(floats_at(kOffset, 4), (std::vector<float>{0, 4, 0, 0}));
  put_floats(kOffset, {9, 9, 9, 9});
  st8(kQuery + ContactQuery::kShapeCount, 0);
  call_this(ContactQuery_FarthestExtent, kQuery, kOffset, placement());
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(floats_at(kOffset, 4), (std::vector<float>{9, 9, 9, 9}));
}

// The squared length and radius + distance stay on the x87 stack and the extent is returned
// unrounded (the distance itself is stored as a float). From the centre 0: a sphere of radius 1 at
// x = 2^70, whose square 2^140 passes the float range at both words; one of radius 1 at 2^-30,
// where 1 + 2^-30 keeps its low bit at 53 bits; and one of radius 0 at (1 + 2^-12, 2^-6, 0),
// whose squared length 1 + 3 x 2^-12 + 2^-24 has its root 1 + 3 x 2^-13 at 53 bits, while at 24
// bits (a float square) it loses the 2^-24 and the root rounds one float lower.
TEST_F(ContactQueryTest, FarthestExtentKeepsTheSquareAndTheSum) {
  const float far = 0x1p70f;
  const struct {
    uint16_t cw;
    float x, y, radius;
    double extent;
  } cases[] = {
      {0x007F, far, 0, 1, 0x1p70},
      {0x037F, far, 0, 1, 0x1p70},
      {0x007F, 0x1p-30f, 0, 1, 1.0},
      {0x037F, 0x1p-30f, 0, 1, 1.0 + 0x1p-30},
      {0x007F, 1.0f + 0x1p-12f, 0x1p-6f, 0, 0x1.0017fep0},
      {0x037F, 1.0f + 0x1p-12f, 0x1p-6f, 0, 0x1.0018p0},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_sphere(0, {k.x, k.y, 0, 0}, k.radius);
    st8(kQuery + ContactQuery::kShapeCount, 1);
    call_this(ContactQuery_FarthestExtent, kQuery, kOffset, placement());
    EXPECT_EQ(c.fpop(), k.extent) << std::hex << k.cw << " " << k.x;
    EXPECT_EQ(floats_at(kOffset, 4), (std::vector<float>{k.x, k.y, 0, 0})) << std::hex << k.cw << " " << k.x;
  }
}

// A capsule whose ends lie equally far from the centre (as they do from its own middle) gives the
// offset to its first end: the end is taken only when strictly farther.
TEST_F(ContactQueryTest, FarthestExtentKeepsTheFirstEndOnATie) {
  put_floats(kShapes, {1, 2, 0, 0, -2, -4, 0, 0});  // ends (1, 2, 0) and (-1, -2, 0)
  stf32(kShapes + QueryShape::kCapsuleRadius, 0.5f);
  st32(kShapes + QueryShape::kKind, QueryShape::kKindCapsule);
  st8(kQuery + ContactQuery::kShapeCount, 1);
  for (uint16_t cw : {0x007F, 0x037F}) {
    c.g_fpu_cw = cw;
    call_this(ContactQuery_FarthestExtent, kQuery, kOffset, placement());
    EXPECT_EQ(c.fpop(), 0.5 + static_cast<double>(std::sqrt(5.0f))) << std::hex << cw;
    EXPECT_EQ(floats_at(kOffset, 4), (std::vector<float>{1, 2, 0, 0})) << std::hex << cw;
  }
}

// One capsule: its squared length stays on the x87 stack. A segment of 2^70 (squared beyond the
// float range) gives the radius 0 + 2^70 x 0.5 at both words; the segment (1 + 2^-12, 2^-6, 0)
// gives half the root of the kept 1 + 3 x 2^-12 + 2^-24 at 53 bits.
TEST_F(ContactQueryTest, OneCapsuleKeepsItsSquaredLength) {
  fake(guest_addr::Segment_GetBounds, "CapsuleBox").pops(4);
  fake(guest_addr::Aabb_Transform, "BoxTransform").pops(4);
  fake(guest_addr::BoundingBox_ToSphere, "ToSphere").pops(4).returns_st0(9.0);
  st32(kShapes + QueryShape::kKind, QueryShape::kKindCapsule);
  st8(kQuery + ContactQuery::kShapeCount, 1);
  const struct {
    uint16_t cw;
    float x, y;
    float radius;
  } cases[] = {
      {0x007F, 0x1p70f, 0, 0x1p69f},
      {0x037F, 0x1p70f, 0, 0x1p69f},
      {0x007F, 1.0f + 0x1p-12f, 0x1p-6f, 0x1.0017fep-1f},
      {0x037F, 1.0f + 0x1p-12f, 0x1p-6f, 0x1.0018p-1f},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kShapes, {0, 0, 0, 0, k.x, k.y, 0, 0});
    call_this(ContactQuery_ComputeBounds, kQuery, placement(), 4u);
    EXPECT_EQ(bits(ldf32(kQuery + ContactQuery::kRadius)), bits(k.radius)) << std::hex << k.cw << " " << k.x;
  }
}

// Two spheres of radius 0, one iteration. The move step x D.c + centre.c is one x87 chain before
// its store; worked out apart, with the first sphere at (-6, 0, 0) and the second at (8, 28, 0),
// at 53 bits the moved centre's x is 1 + 2^-23 (the product 7.0000001... rounded to a float first
// gives 1).
TEST_F(ContactQueryTest, SeveralShapesMoveTheCentreWithKeptSteps) {
  const struct {
    uint16_t cw;
    float first_x, second_x, second_y;
    float moved_x, moved_y;
  } cases[] = {
      {0x007F, -6, 8, 28, 1.0f, 14},
      {0x037F, -6, 8, 28, 0x1.000002p0f, 14},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_sphere(0, {k.first_x, 0, 0, 0}, 0);
    put_sphere(1, {k.second_x, k.second_y, 0, 0}, 0);
    st8(kQuery + ContactQuery::kShapeCount, 2);
    call_this(ContactQuery_ComputeBounds, kQuery, placement(), 1u);
    EXPECT_EQ(words_at(kQuery + ContactQuery::kCentre, 4),
              (std::vector<uint32_t>{bits(k.moved_x), bits(k.moved_y), 0, 0}))
        << std::hex << k.cw << " " << k.first_x;
  }
}

// Keys (A, 5), (A, 5), (B, 5): two inversions (the third general by its flag), three collections;
// a first entry with the key pair (0, -2) is not inverted.
TEST_F(ContactQueryTest, ProcessInstancesInvertsOncePerKeyPair) {
  auto& rigid = fake(guest_addr::Matrix4_InverseRigid, "InverseRigid").pops(4).does(
      [](GuestContext& g, const FakeCall& k) {
        st32(k.args[0], 0x11110000 + ld32(k.ecx));
        g.g_eax = k.args[0];
      });
  auto& general = fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does(
      [](GuestContext& g, const FakeCall& k) {
        st32(k.args[0], 0x22220000 + ld32(k.ecx));
        g.g_eax = k.args[0];
      });
  auto& collect = fake(guest_addr::ContactQuery_CollectMeshContacts, "Collect").pops(4);
  st32(kQuery + ContactQuery::kInstances, kInstances);
  const struct {
    uint32_t word;
    int16_t key;
    uint8_t flags;
  } entries[] = {{0xA, 5, 0}, {0xA, 5, 2}, {0xB, 5, 2}};
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t e = kInstances + 80 * i;
    st32(e, 0x100 + i);  // the matrix's first word tells the entries apart
    st32(e + QueryInstance::kKeyWord, entries[i].word);
    st16(e + QueryInstance::kKey, static_cast<uint16_t>(entries[i].key));
    st8(e + QueryInstance::kFlags, entries[i].flags);
  }
  st32(kQuery + ContactQuery::kPlacement, 0x77);
  st32(kQuery + ContactQuery::kInstanceCount, 3);
  EXPECT_EQ(call_this(ContactQuery_ProcessInstances, kQuery), 0);
  EXPECT_EQ(ld32(kQuery + ContactQuery::kPlacementInverse), 0x11110077u);
  ASSERT_EQ(rigid.count(), 2u);  // the placement and entry 0
  EXPECT_EQ(rigid.call(1).ecx, kQuery + ContactQuery::kInstanceMatrix);
  ASSERT_EQ(general.count(), 1u);  // entry 2
  EXPECT_EQ(ld32(kQuery + ContactQuery::kInstanceMatrix), 0x102u);
  EXPECT_EQ(ld32(kQuery + ContactQuery::kInstanceInverse), 0x22220102u);
  ASSERT_EQ(collect.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(collect.call(i).ecx, kQuery);
    EXPECT_EQ(collect.call(i).args[0], kInstances + 80 * i);
  }
  EXPECT_EQ(ld8(kQuery + ContactQuery::kFlags) & 1, 1u);
  // A first entry keyed (0, -2) keeps the matrices of before.
  st32(kInstances + QueryInstance::kKeyWord, 0);
  st16(kInstances + QueryInstance::kKey, 0xFFFE);
  st32(kQuery + ContactQuery::kInstanceCount, 1);
  clear_calls();
  call_this(ContactQuery_ProcessInstances, kQuery);
  EXPECT_EQ(rigid.count(), 1u);
  EXPECT_EQ(general.count(), 0u);
  EXPECT_EQ(collect.count(), 1u);
  EXPECT_EQ(ld32(kQuery + ContactQuery::kInstanceMatrix), 0x102u);
  // No instances: only the placement's inverse.
  st32(kQuery + ContactQuery::kInstanceCount, 0);
  clear_calls();
  call_this(ContactQuery_ProcessInstances, kQuery);
  EXPECT_EQ(rigid.count(), 1u);
  EXPECT_EQ(collect.count(), 0u);
}

}  // namespace contact_query_test
