#include "title/engine/renderer/height_probe.h"

#include <array>
#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/entry_ref.h"
#include "title/engine/renderer/collision_planes.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"

namespace height_probe_test {

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kBlock = 0x601000;
constexpr uint32_t kVertices = 0x602000;
constexpr uint32_t kPlanes = 0x603000;
constexpr uint32_t kProbe = 0x604000;

struct Tri {
  std::array<std::array<float, 3>, 3> corners;
  std::array<float, 3> normal;
  uint16_t surface;
};

// One group of triangles, each over three vertices of its own; the planes array is the fake's
// answer, so the heights follow from the normals given here.
class HeightProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    put_floats(kMesh + MeshBlock::kBoundsA, {-10, -10, -10, 0});
    put_floats(kMesh + MeshBlock::kBoundsB, {10, 10, 10, 0});
    st32(kMesh + MeshBlock::kCollisionTriangles, kBlock - (kMesh + MeshBlock::kCollisionTriangles));
    st32(kMesh + MeshBlock::kVertexData, kVertices - (kMesh + MeshBlock::kVertexData));
    planes_ = &fake_unplaced(guest_unplaced::MeshBlock_GetTrianglePlanes).pops(4).returns(kPlanes);
    inside_ = &fake(guest_addr::Point_InTriangleXZ, "Point_InTriangleXZ").pops(4).returns(1);
    set_ = &fake(guest_addr::EntryRef_Init, "EntryRef_Init").pops(16);
  }
  void mesh(const std::vector<Tri>& tris) {
    st16(kBlock + CollisionTriangles::kGroupCount, 1);
    st32(kBlock + CollisionTriangles::kTriangleCount, static_cast<uint32_t>(tris.size()));
    uint32_t group = kBlock + CollisionTriangles::kGroups;
    st16(group + CollisionGroup::kTriangleCount, static_cast<uint16_t>(tris.size()));
    for (uint32_t t = 0; t < tris.size(); ++t) {
      uint32_t tri = triangle(t);
      for (uint32_t k = 0; k < 3; ++k) {
        uint32_t v = 3 * t + k;
        st16(tri + 2 * k, static_cast<uint16_t>(v));
        const auto& p = tris[t].corners[k];
        put_floats(kVertices + 24 * v, {p[0], p[1], p[2]});
        st32(kVertices + 24 * v + 12, 0xABCD0000 + v);  // the packed normal word
      }
      st16(tri + CollisionTriangle::kSurfaceFlags, tris[t].surface);
      const auto& n = tris[t].normal;
      put_floats(kPlanes + 16 * t, {n[0], n[1], n[2], 0});
    }
  }
  static uint32_t triangle(uint32_t t) {
    return kBlock + CollisionTriangles::kGroups + CollisionGroup::kTriangles +
           t * CollisionTriangle::kSize;
  }
  static uint32_t slot(uint32_t k) { return kProbe + HeightProbe::kSlots + k * HeightSlot::kSize; }
  // As the probe's set-up leaves it: slots 0 and 1 at low, 2 and 3 at high, none valid.
  void probe(float x, float y, float z, float low, float high) {
    put_floats(kProbe + HeightProbe::kPoint, {x, y, z, 1});
    stf32(kProbe + HeightProbe::kLow, low);
    stf32(kProbe + HeightProbe::kHigh, high);
    for (uint32_t k = 0; k < 4; ++k) stf32(slot(k) + HeightSlot::kHeight, k < 2 ? low : high);
    st8(kProbe + HeightProbe::kValidSlots, 0);
  }
  uint32_t run() {
    EXPECT_EQ(call_this(MeshBlock_ProbeHeight, kMesh, kProbe), 4);
    return c.g_eax;
  }
  FakeGuestFunction* planes_ = nullptr;
  FakeGuestFunction* inside_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

Tri flat(float y, uint16_t surface = 0) {
  return {{{{-1, y, -1}, {1, y, -1}, {0, y, 1}}}, {0, 1, 0}, surface};
}

// Point at height 5 in the band 0..10: floors 2 and 3 (solid), a marked floor at 1 (below the
// raised low), a solid ceiling at 8, a marked ceiling at 7 and a solid ceiling at 9 (above the
// lowered high). Slot 0 ends at 3, slot 2 at 7, slot 3 at 8; the band at 3..8.
TEST_F(HeightProbeTest, NearestSolidAndMarkedFloorsAndCeilingsNarrowTheBand) {
  mesh({flat(2), flat(3), flat(1, 1), flat(8), flat(7, 1), flat(9)});
  probe(0, 5, 0, 0, 10);
  EXPECT_EQ(run(), 0b1101u);
  EXPECT_EQ(ld8(kProbe + HeightProbe::kValidSlots), 0b1101u);
  EXPECT_EQ(ldf32(kProbe + HeightProbe::kLow), 3.0f);
  EXPECT_EQ(ldf32(kProbe + HeightProbe::kHigh), 8.0f);
  EXPECT_EQ(ldf32(slot(0) + HeightSlot::kHeight), 3.0f);
  EXPECT_EQ(ldf32(slot(2) + HeightSlot::kHeight), 7.0f);
  EXPECT_EQ(ldf32(slot(3) + HeightSlot::kHeight), 8.0f);
  EXPECT_EQ(planes_->call(0).ecx, kMesh);
  EXPECT_EQ(planes_->call(0).args[0], 0u);  // the mesh's own vertices, no instance
  ASSERT_EQ(set_->count(), 4u);
  const uint32_t filled[] = {0, 1, 3, 4};
  for (uint32_t i = 0; i < 4; ++i) {
    const auto& k = set_->call(i);
    EXPECT_EQ(k.args[0], kMesh);
    EXPECT_EQ(k.args[1], 0u);
    EXPECT_EQ(k.args[2], kBlock + CollisionTriangles::kGroups);
    EXPECT_EQ(k.args[3], triangle(filled[i]));
  }
  EXPECT_EQ(set_->call(0).ecx, slot(0) + HeightSlot::kSurface);
  EXPECT_EQ(set_->call(3).ecx, slot(2) + HeightSlot::kSurface);
  // The slot's corners are the triangle's (x, y, z) with 0 for the fourth word.
  std::vector<float> corners;
  for (uint32_t i = 0; i < 12; ++i)
    corners.push_back(ldf32(slot(3) + HeightSlot::kVertices + 4 * i));
  EXPECT_EQ(corners, (std::vector<float>{-1, 8, -1, 0, 1, 8, -1, 0, 0, 8, 1, 0}));
}

// A floor exactly at the point's height is a floor; two solid floors at one height both pass.
TEST_F(HeightProbeTest, AFloorAtThePointsHeightIsAFloorAndAnEqualOneReplacesIt) {
  mesh({flat(5), flat(5)});
  probe(0, 5, 0, 0, 10);
  EXPECT_EQ(run(), 0b0001u);
  EXPECT_EQ(set_->count(), 2u);
  EXPECT_EQ(set_->call(1).args[3], triangle(1));
  EXPECT_EQ(ldf32(kProbe + HeightProbe::kLow), 5.0f);
}

// A solid floor above an earlier marked floor clears the marked slot's bit but keeps its data;
// the mask returned still has the bit.
TEST_F(HeightProbeTest, ASolidFloorAboveAMarkedOneInvalidatesIt) {
  mesh({flat(2, 1), flat(3)});
  probe(0, 5, 0, 0, 10);
  EXPECT_EQ(run(), 0b0011u);
  EXPECT_EQ(ld8(kProbe + HeightProbe::kValidSlots), 0b0001u);
  EXPECT_EQ(ldf32(slot(1) + HeightSlot::kHeight), 2.0f);
}

// Heights on sloped planes: h = P0.y + ((P0.x - x) nx f + (P0.z - z) nz f), f = 1 / ny.
// n = (0.5, 2, 0.25), P0 = (2, 1, 4), point (0, 5, 0): f = 0.5, h = 1 + (0.5 + 0.5) = 2.
// With ny = 0, f = 0 and h = P0.y = 3.
TEST_F(HeightProbeTest, HeightsOnSlopedAndVerticalPlanes) {
  mesh({{{{{2, 1, 4}, {-3, 1, -3}, {3, 2, -3}}}, {0.5f, 2, 0.25f}, 0}});
  probe(0, 5, 0, 0, 10);
  EXPECT_EQ(run(), 0b0001u);
  EXPECT_EQ(ldf32(slot(0) + HeightSlot::kHeight), 2.0f);
  mesh({{{{{0, 3, 0}, {-3, 1, -3}, {3, 6, -3}}}, {1, 0, 0}, 0}});
  probe(0, 5, 0, 0, 10);
  EXPECT_EQ(run(), 0b0001u);
  EXPECT_EQ(ldf32(slot(0) + HeightSlot::kHeight), 3.0f);
}

// h is tested and classified as the x87 leaves it and only then stored as a float. First corner
// (3.3, 1.7, 0.3), normal (0.45, 0.1, 0.1), point (0.1, py, 2.9) with py = 0x4157FFFF, the f32 of
// the 53-bit h (13.4999991469, just above it): a ceiling at 53 bits, a floor at py itself at 24.
// Worked out with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(HeightProbeTest, TheHeightIsClassifiedBeforeItIsRounded) {
  mesh({{{{{3.3f, 1.7f, 0.3f}, {-1, 1.7f, 5}, {5, 1.7f, 5}}}, {0.45f, 0.1f, 0.1f}, 0}});
  const float py = std::bit_cast<float>(0x4157FFFFu);
  struct Case {
    uint16_t cw;
    uint32_t mask, slot;
  };
  for (const Case& k : {Case{0x037F, 0b1000u, 3}, Case{0x007F, 0b0001u, 0}}) {
    c.g_fpu_cw = k.cw;
    probe(0.1f, py, 2.9f, 0, 20);
    EXPECT_EQ(run(), k.mask) << k.cw;
    EXPECT_EQ(ld32(slot(k.slot) + HeightSlot::kHeight), 0x4157FFFFu) << k.cw;
    EXPECT_EQ(ld32(kProbe + (k.slot == 0 ? HeightProbe::kLow : HeightProbe::kHigh)), 0x4157FFFFu)
        << k.cw;
  }
}

TEST_F(HeightProbeTest, ATriangleThePointIsNotOverCountsForNothing) {
  mesh({flat(2)});
  inside_->returns(0);
  probe(0, 5, 0, 0, 10);
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(inside_->call(0).ecx, kProbe);
  EXPECT_EQ(set_->count(), 0u);
  EXPECT_EQ(ldf32(kProbe + HeightProbe::kLow), 0.0f);
}

// The mesh is rejected before its planes are asked for when the point is outside its box in x or
// z or the band misses it in y; a mesh without triangles or planes contributes nothing.
TEST_F(HeightProbeTest, RejectedMeshesContributeNothing) {
  mesh({flat(2)});
  struct Case {
    float x, z, low, high;
  };
  for (const Case& k :
       {Case{11, 0, 0, 10}, Case{0, -11, 0, 10}, Case{0, 0, -20, -11}, Case{0, 0, 11, 20}}) {
    probe(k.x, 5, k.z, k.low, k.high);
    EXPECT_EQ(run(), 0u);
  }
  EXPECT_EQ(planes_->count(), 0u);
  probe(0, 5, 0, 0, 10);
  planes_->returns(0);
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(planes_->count(), 1u);
  st32(kMesh + MeshBlock::kCollisionTriangles, 0);
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(planes_->count(), 1u);
  EXPECT_EQ(ld8(kProbe + HeightProbe::kValidSlots), 0u);
}

}  // namespace height_probe_test
