#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/entry_ref.h"
#include "title/engine/renderer/collision_planes.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_scene_base.h"

namespace segment_hit_test {

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kBlock = 0x601000;
constexpr uint32_t kVertices = 0x602000;
constexpr uint32_t kPlanes = 0x603000;
constexpr uint32_t kSegment = 0x604000;
constexpr uint32_t kInstance = 0x605000;
constexpr uint32_t kInstanceVertices = 0x606000;
constexpr uint32_t kTree = 0x607000;
constexpr uint32_t kVtable = 0x608000;
constexpr uint32_t kGetVertices = 0x609000, kReleaseVertices = 0x609100;

// A triangle: three corners and its plane (n, d).
struct Tri {
  std::array<std::array<float, 3>, 3> corners;
  std::array<float, 4> plane;
  uint16_t surface;
};

// The floor square's half over x, z in [0, 2] (y = 0, facing up), wound so that its inside is
// on the inner side of all three edges.
const Tri kFloor = {{{{0, 0, 0}, {0, 0, 2}, {2, 0, 0}}}, {0, 1, 0, 0}, 0x1};
// The same shape higher up (y = 0.5): a segment from above meets it first.
const Tri kShelf = {{{{0, 0.5f, 0}, {0, 0.5f, 2}, {2, 0.5f, 0}}}, {0, 1, 0, -0.5f}, 0x2};

class SegmentHitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // With a factor of -1 the fraction is the usual -(n . origin + d) / (n . direction).
    stf32(unplaced_datum(guest_unplaced_data::HitFractionFactor), -1.0f);
    put_vtable(kVtable, {0, 0, 0, 0, 0, kGetVertices, kReleaseVertices});
    st32(kMesh, kVtable);
    st32(kMesh + MeshBlock::kCollisionTriangles, kBlock - (kMesh + MeshBlock::kCollisionTriangles));
    st32(kMesh + MeshBlock::kVertexData, kVertices - (kMesh + MeshBlock::kVertexData));
    overlaps_ = &fake(guest_addr::Aabb_Overlaps, "Aabb_Overlaps").pops(4).returns(1);
    tree_ = &fake(guest_addr::SphereTree_SegmentHitsLeafBox, "SphereTree").returns(1);
    planes_ = &fake_unplaced(guest_unplaced::MeshBlock_GetTrianglePlanes).pops(4).returns(kPlanes);
    get_ = &fake(kGetVertices, "GetInstanceVertices").pops(8).returns(kInstanceVertices);
    release_ = &fake(kReleaseVertices, "ReleaseInstanceVertices").pops(4);
    refresh_ = &fake(guest_addr::EntryRef_Refresh, "EntryRef_Refresh");
    bounds_ = &fake(guest_addr::Segment_UpdateWorldBounds, "Segment_UpdateWorldBounds");
    // Straight down from (0.5, 1, 0.5) to y = -1, the whole segment still searched.
    segment({0.5f, 1, 0.5f}, {0, -2, 0});
  }
  void mesh(const std::vector<Tri>& tris, uint32_t vertices = kVertices) {
    st16(kBlock + CollisionTriangles::kGroupCount, 1);
    uint32_t group = kBlock + CollisionTriangles::kGroups;
    st16(group + CollisionGroup::kTriangleCount, static_cast<uint16_t>(tris.size()));
    for (uint32_t t = 0; t < tris.size(); ++t) {
      for (uint32_t k = 0; k < 3; ++k) {
        uint32_t v = 3 * t + k;
        st16(triangle(t) + 2 * k, static_cast<uint16_t>(v));
        const auto& p = tris[t].corners[k];
        put_floats(vertices + 24 * v, {p[0], p[1], p[2]});
      }
      st16(triangle(t) + CollisionTriangle::kSurfaceFlags, tris[t].surface);
      const auto& n = tris[t].plane;
      put_floats(kPlanes + 16 * t, {n[0], n[1], n[2], n[3]});
    }
  }
  void segment(std::array<float, 3> origin, std::array<float, 3> direction) {
    put_floats(kSegment + SegmentQuery::kLocalOrigin, {origin[0], origin[1], origin[2], 1});
    put_floats(kSegment + SegmentQuery::kLocalDelta, {direction[0], direction[1], direction[2], 0});
    stf32(kSegment + SegmentQuery::kLimit, 1.0f);
  }
  static uint32_t triangle(uint32_t t) {
    return kBlock + CollisionTriangles::kGroups + CollisionGroup::kTriangles +
           t * CollisionTriangle::kSize;
  }
  uint32_t query(uint32_t instance = 0, uint32_t options = 0) {
    EXPECT_EQ(call_this(MeshBlock_QuerySegment, kMesh, kSegment, instance, options), 12);
    return c.g_eax;
  }
  uint32_t hit_triangle() { return ld32(kSegment + SegmentQuery::kHitPartRef + EntryRef::kFace); }
  float limit() { return ldf32(kSegment + SegmentQuery::kLimit); }

  FakeGuestFunction* overlaps_ = nullptr;
  FakeGuestFunction* tree_ = nullptr;
  FakeGuestFunction* planes_ = nullptr;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* refresh_ = nullptr;
  FakeGuestFunction* bounds_ = nullptr;
};

// A hit shortens the segment to its fraction, keeps the plane and the triangle, refreshes the
// reference's owner and the segment's box and sets bit 0 of the hit flags.
TEST_F(SegmentHitTest, AHitShortensTheSegmentAndRecordsTheTriangle) {
  mesh({kFloor});
  st8(kSegment + SegmentQuery::kResult, 0x80);
  EXPECT_EQ(query(kInstance), 1u);
  EXPECT_EQ(limit(), 0.5f);
  EXPECT_EQ(floats_at(kSegment + SegmentQuery::kHitVector, 4), (std::vector<float>{0, 1, 0, 0}));
  const uint32_t ref = kSegment + SegmentQuery::kHitPartRef;
  EXPECT_EQ(ld32(ref + EntryRef::kMesh), kMesh);
  EXPECT_EQ(ld32(ref + EntryRef::kVertexSource), kInstance);
  EXPECT_EQ(ld32(ref + EntryRef::kRecordIndex), kBlock + CollisionTriangles::kGroups);
  EXPECT_EQ(hit_triangle(), triangle(0));
  EXPECT_EQ(ld8(kSegment + SegmentQuery::kResult), 0x81u);
  ASSERT_EQ(refresh_->count(), 1u);
  EXPECT_EQ(refresh_->call(0).ecx, ref);
  ASSERT_EQ(bounds_->count(), 1u);
  EXPECT_EQ(bounds_->call(0).ecx, kSegment);
  // The quick tests: the mesh box against the segment's box in the mesh's space.
  EXPECT_EQ(overlaps_->call(0).ecx, kMesh + MeshBlock::kBoundsA);
  EXPECT_EQ(overlaps_->call(0).args[0], kSegment + SegmentQuery::kLocalMin);
  EXPECT_EQ(tree_->count(), 0u);  // no sphere tree
  EXPECT_EQ(planes_->call(0).args[0], kInstance);
  EXPECT_EQ(get_->count(), 0u);   // the instance's vertices did not change
}

// Misses leave the segment as it was and answer 0: parallel to the plane (even inside it), the
// crossing beyond the fraction still searched or behind the start, or outside the triangle.
TEST_F(SegmentHitTest, MissesLeaveTheSegmentAlone) {
  mesh({kFloor});
  const struct {
    std::array<float, 3> origin, direction;
    float limit;
  } cases[] = {
      {{0.5f, 1, 0.5f}, {1, 0, 0}, 1.0f},    // parallel
      {{0.5f, 0, 0.5f}, {1, 0, 0}, 1.0f},    // parallel, in the plane
      {{0.5f, 1, 0.5f}, {0, -2, 0}, 0.25f},  // the plane lies beyond the fraction searched
      {{0.5f, 1, 0.5f}, {0, 2, 0}, 1.0f},    // pointing away: t < 0
      {{1.5f, 1, 1.5f}, {0, -2, 0}, 1.0f},   // past the slanted edge
      {{-0.5f, 1, 0.5f}, {0, -2, 0}, 1.0f},  // past the edge at x = 0
  };
  for (const auto& k : cases) {
    segment(k.origin, k.direction);
    stf32(kSegment + SegmentQuery::kLimit, k.limit);
    EXPECT_EQ(query(), 0u) << k.origin[0] << " " << k.direction[0];
    EXPECT_EQ(limit(), k.limit);
  }
  EXPECT_EQ(refresh_->count(), 0u);
  EXPECT_EQ(bounds_->count(), 0u);
}

// A crossing exactly at the fraction searched, at the start, or on an edge counts.
TEST_F(SegmentHitTest, BoundariesCount) {
  mesh({kFloor});
  stf32(kSegment + SegmentQuery::kLimit, 0.5f);
  EXPECT_EQ(query(), 1u);
  segment({0.5f, 0, 0.5f}, {0, -2, 0});  // starting on the plane: t = 0
  EXPECT_EQ(query(), 1u);
  EXPECT_EQ(limit(), 0.0f);
  segment({1, 1, 1}, {0, -2, 0});  // on the slanted edge
  EXPECT_EQ(query(), 1u);
}

// The later, nearer triangle replaces the first; with stopAtFirstHit the first one ends the search
// and the instance's vertices are not handed back on that path.
TEST_F(SegmentHitTest, TheNearestHitWinsUnlessTheFirstStopsTheSearch) {
  mesh({kFloor, kShelf});
  EXPECT_EQ(query(), 1u);
  EXPECT_EQ(hit_triangle(), triangle(1));
  EXPECT_EQ(limit(), 0.25f);

  st32(kInstance + MeshInstance::kInstanceFlags, MeshInstance::kVerticesChanged);
  mesh({kFloor, kShelf}, kInstanceVertices);
  segment({0.5f, 1, 0.5f}, {0, -2, 0});
  st8(kSegment + SegmentQuery::kOptionFlag, 1);
  EXPECT_EQ(query(kInstance), 1u);
  EXPECT_EQ(hit_triangle(), triangle(0));
  EXPECT_EQ(limit(), 0.5f);
  ASSERT_EQ(get_->count(), 1u);
  EXPECT_EQ(get_->call(0).args[0], kInstance);
  EXPECT_EQ(get_->call(0).args[1], 1u);
  EXPECT_EQ(release_->count(), 0u);

  st8(kSegment + SegmentQuery::kOptionFlag, 0);
  segment({0.5f, 1, 0.5f}, {0, -2, 0});
  EXPECT_EQ(query(kInstance), 1u);
  EXPECT_EQ(hit_triangle(), triangle(1));
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).args[0], kInstance);
}

// The include mask admits only surfaces sharing a bit with it, the exclude mask drops those that
// share one; exclusion wins.
TEST_F(SegmentHitTest, SurfaceMasksChooseTheTriangles) {
  mesh({kFloor, kShelf});  // surfaces 0x1 and 0x2
  const struct {
    uint32_t include, exclude;
    uint32_t hit;  // 0 none, else 1 + triangle
  } cases[] = {{0, 0, 2}, {0x1, 0, 1}, {0, 0x2, 1}, {0x3, 0x2, 1}, {0x2, 0x2, 0}, {0x4, 0, 0}};
  for (const auto& k : cases) {
    segment({0.5f, 1, 0.5f}, {0, -2, 0});
    st32(kSegment + SegmentQuery::kIncludeMask, k.include);
    st32(kSegment + SegmentQuery::kExcludeMask, k.exclude);
    st32(kSegment + SegmentQuery::kHitPartRef + EntryRef::kFace, 0);
    EXPECT_EQ(query(), k.hit != 0 ? 1u : 0u) << k.include << " " << k.exclude;
    EXPECT_EQ(hit_triangle(), k.hit != 0 ? triangle(k.hit - 1) : 0u);
  }
}

// The quick tests reject a mesh before its triangles; options bit 0 skips them.
TEST_F(SegmentHitTest, QuickTestsRejectUnlessSkipped) {
  mesh({kFloor});
  overlaps_->returns(0);
  EXPECT_EQ(query(), 0u);
  EXPECT_EQ(planes_->count(), 0u);
  EXPECT_EQ(query(0, 1), 1u);
  overlaps_->returns(1);
  segment({0.5f, 1, 0.5f}, {0, -2, 0});
  st32(kTree, 0x100);  // the spheres 0x100 bytes on
  st32(kMesh + MeshBlock::kSphereTree, kTree - (kMesh + MeshBlock::kSphereTree));
  tree_->returns(0);
  EXPECT_EQ(query(), 0u);
  ASSERT_EQ(tree_->count(), 1u);
  EXPECT_EQ(tree_->call(0).args[0], kTree + 4);
  EXPECT_EQ(tree_->call(0).args[1], kTree + 0x100);
  EXPECT_EQ(tree_->call(0).args[2], kSegment);
  tree_->returns(1);
  EXPECT_EQ(query(), 1u);
}

// Groups follow one another, each after the triangles of the one before, and the planes run on
// across them: a hit in the second group names that group, its triangle and the second plane.
TEST_F(SegmentHitTest, TheHitNamesItsGroupAcrossGroups) {
  mesh({kFloor, kShelf});
  st16(kBlock + CollisionTriangles::kGroupCount, 2);
  const uint32_t first = kBlock + CollisionTriangles::kGroups;
  st16(first + CollisionGroup::kTriangleCount, 1);
  const uint32_t second = triangle(1);  // right after the first group's one triangle
  st16(second + CollisionGroup::kTriangleCount, 1);
  const uint32_t shelf = second + CollisionGroup::kTriangles;
  for (uint32_t k = 0; k < 3; ++k) st16(shelf + 2 * k, static_cast<uint16_t>(3 + k));
  st16(shelf + CollisionTriangle::kSurfaceFlags, kShelf.surface);
  EXPECT_EQ(query(), 1u);
  const uint32_t ref = kSegment + SegmentQuery::kHitPartRef;
  EXPECT_EQ(ld32(ref + EntryRef::kRecordIndex), second);
  EXPECT_EQ(hit_triangle(), shelf);
  EXPECT_EQ(limit(), 0.25f);
  EXPECT_EQ(floats_at(kSegment + SegmentQuery::kHitVector, 4),
            (std::vector<float>{0, 1, 0, -0.5f}));
}

// The fraction is the title's factor over n . direction, times n . origin + d.
TEST_F(SegmentHitTest, TheFractionIsScaledByTheTitleFactor) {
  mesh({kFloor});
  stf32(unplaced_datum(guest_unplaced_data::HitFractionFactor), -0.5f);
  EXPECT_EQ(query(), 1u);
  EXPECT_EQ(limit(), 0.25f);  // -0.5 / -2 x 1
  stf32(unplaced_datum(guest_unplaced_data::HitFractionFactor), 0.5f);
  segment({0.5f, 1, 0.5f}, {0, -2, 0});
  EXPECT_EQ(query(), 0u);  // a negative fraction
  EXPECT_EQ(limit(), 1.0f);
}

// t = (factor / (n . direction)) x (n . origin + d) stays on the x87 stack through its tests and
// is stored as the new fraction. Factor -0.3, from (0.5, 0.7, 0.5) along (0, -0.9, 0) onto the
// floor: t = 0x3E6EEEF0 at 53 bits, 0x3E6EEEEF at 24. Worked out with exact fractions rounded to
// 53 or 24 bits at each step.
TEST_F(SegmentHitTest, TheFractionFollowsThePrecisionControl) {
  mesh({kFloor});
  stf32(unplaced_datum(guest_unplaced_data::HitFractionFactor), -0.3f);
  struct Case {
    uint16_t cw;
    uint32_t t;
  };
  for (const Case& k : {Case{0x037F, 0x3E6EEEF0u}, Case{0x007F, 0x3E6EEEEFu}}) {
    c.g_fpu_cw = k.cw;
    segment({0.5f, 0.7f, 0.5f}, {0, -0.9f, 0});
    EXPECT_EQ(query(), 1u) << k.cw;
    EXPECT_EQ(bits(limit()), k.t) << k.cw;
  }
}

TEST_F(SegmentHitTest, NoTrianglesOrNoPlanesAnswerZero) {
  mesh({kFloor});
  planes_->returns(0);
  EXPECT_EQ(query(), 0u);
  st32(kMesh + MeshBlock::kCollisionTriangles, 0);
  planes_->returns(kPlanes);
  EXPECT_EQ(query(), 0u);
  EXPECT_EQ(limit(), 1.0f);
}

}  // namespace segment_hit_test
