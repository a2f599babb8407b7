#include "title/engine/renderer/collision_planes.h"

#include <array>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"

namespace collision_planes_test {

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kVertices = 0x610000;
constexpr uint32_t kTriangles = 0x620000;
constexpr uint32_t kInstance = 0x630000;
constexpr uint32_t kInstanceVertices = 0x640000;
constexpr uint32_t kOperations = 0x650000;
constexpr uint32_t kSecondHeap = 0x4A0000;

using Plane = std::array<float, 4>;

class CollisionPlanesTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(guest_data::HeapTableSlot1, kSecondHeap);
    alloc_owned_ = &fake(guest_addr::Heap_AllocTracked, "Heap_AllocTracked")
                        .pops(16)
                        .does([this](GuestContext& g, const FakeCall& k) {
                          EXPECT_EQ(k.ecx, kSecondHeap);
                          uint32_t block = room_ ? heap_.alloc(k.args[0]) : 0;
                          if (block != 0) st32(k.args[2], block);
                          g.g_eax = block;
                        });
    tag_ = &fake(guest_addr::MemSetRecordCount, "MemSetRecordCount");
    get_vertices_ = &fake(0x660000, "GetInstanceVertices").pops(8).returns(kInstanceVertices);
    put_vtable(kOperations, {0, 0, 0, 0, 0, 0x660000, 0});
    st32(kMesh, kOperations);
    st32(kMesh + MeshBlock::kVertexData, kVertices - (kMesh + MeshBlock::kVertexData));
    st32(kMesh + MeshBlock::kCollisionTriangles,
         kTriangles - (kMesh + MeshBlock::kCollisionTriangles));
  }
  void vertex(uint32_t base, uint32_t i, float x, float y, float z) {
    put_floats(base + 24 * i, {x, y, z});
  }
  // Groups of triangles given by their three indices.
  static void triangles(std::initializer_list<std::initializer_list<std::array<uint16_t, 3>>> gs) {
    uint32_t total = 0, at = kTriangles + 8;
    st16(kTriangles + 2, static_cast<uint16_t>(gs.size()));
    for (const auto& g : gs) {
      st16(at + 2, static_cast<uint16_t>(g.size()));
      at += 4;
      for (const auto& t : g) {
        st16(at, t[0]);
        st16(at + 2, t[1]);
        st16(at + 4, t[2]);
        st16(at + 6, 0xFFFF);
        at += 10;
        ++total;
      }
    }
    st32(kTriangles + 4, total);
  }
  uint32_t planes(uint32_t instance = 0) {
    EXPECT_EQ(call_this(MeshBlock_GetTrianglePlanes, kMesh, instance), 4);
    return c.g_eax;
  }
  static Plane plane_at(uint32_t planes, uint32_t k) {
    uint32_t p = planes + 16 * k;
    return {ldf32(p), ldf32(p + 4), ldf32(p + 8), ldf32(p + 12)};
  }

  bool room_ = true;
  FakeGuestFunction* alloc_owned_ = nullptr;
  FakeGuestFunction* tag_ = nullptr;
  FakeGuestFunction* get_vertices_ = nullptr;
};

// A triangle at height 2 wound so that its normal points down: -y + 2 = 0; twice as large it
// gives the same plane. A degenerate triangle gets the fixed plane.
TEST_F(CollisionPlanesTest, PlanesAreUnitNormalsWithTheirDistance) {
  vertex(kVertices, 0, 0, 2, 0);
  vertex(kVertices, 1, 1, 2, 0);
  vertex(kVertices, 2, 0, 2, 1);
  vertex(kVertices, 3, 2, 2, 0);
  vertex(kVertices, 4, 0, 2, 2);
  triangles({{{0, 1, 2}, {0, 3, 4}, {1, 1, 1}}});
  uint32_t p = planes();
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ld32(kMesh + MeshBlock::kPlaneCache), p);
  EXPECT_EQ(alloc_owned_->call(0).args[0], 48u);
  EXPECT_EQ(alloc_owned_->call(0).args[1], 8u);
  EXPECT_EQ(alloc_owned_->call(0).args[2], kMesh + MeshBlock::kPlaneCache);
  EXPECT_EQ(alloc_owned_->call(0).args[3], 8u);
  EXPECT_EQ(plane_at(p, 0), (Plane{0, -1, 0, 2}));
  EXPECT_EQ(plane_at(p, 1), (Plane{0, -1, 0, 2}));
  EXPECT_EQ(plane_at(p, 2), (Plane{1, 0, 0, 0}));
  ASSERT_EQ(tag_->count(), 1u);
  EXPECT_EQ(tag_->call(0).args[0], p);
  EXPECT_EQ(tag_->call(0).args[1], 32u);
  EXPECT_EQ(call_log().back(), "MemSetRecordCount");
}

// The edges e1 = P1 - P0 and e2 = P2 - P1 stay on the x87 stack; the normal is stored at once and
// read back as floats. Corners (0.45, -2.9, 5.3), (-7.9, 0.1, 12.6), (3.3, 0.1, 1.7): rounding
// the edges first would give (0xBF2F2A62, 0xBE464E8E, 0xBF33FC92, 0x405E3ECA) at 53 bits. Worked
// out with exact fractions rounded to 53 or 24 bits at each step and to f32 at each store.
TEST_F(CollisionPlanesTest, EdgesStayUnroundedUntilTheNormalIsStored) {
  vertex(kVertices, 0, 0.45f, -2.9f, 5.3f);
  vertex(kVertices, 1, -7.9f, 0.1f, 12.6f);
  vertex(kVertices, 2, 3.3f, 0.1f, 1.7f);
  triangles({{{0, 1, 2}}});
  struct Case {
    uint16_t cw;
    std::array<uint32_t, 4> plane;
  };
  for (const Case& k : {Case{0x037F, {0xBF2F2A61u, 0xBE464E84u, 0xBF33FC93u, 0x405E3ECDu}},
                        Case{0x007F, {0xBF2F2A62u, 0xBE464E8Au, 0xBF33FC93u, 0x405E3ECDu}}}) {
    c.g_fpu_cw = k.cw;
    st32(kMesh + MeshBlock::kPlaneCache, 0);
    const uint32_t p = planes();
    ASSERT_NE(p, 0u);
    EXPECT_EQ((std::array<uint32_t, 4>{ld32(p), ld32(p + 4), ld32(p + 8), ld32(p + 12)}), k.plane)
        << k.cw;
  }
}

// Plane k of the whole block: the first triangle of the second group follows the last of the
// first. The second triangle lies in x = 1 facing +x: x - 1 = 0.
TEST_F(CollisionPlanesTest, PlanesRunAcrossGroups) {
  vertex(kVertices, 0, 0, 2, 0);
  vertex(kVertices, 1, 1, 2, 0);
  vertex(kVertices, 2, 0, 2, 1);
  vertex(kVertices, 3, 1, 0, 0);
  vertex(kVertices, 4, 1, 1, 0);
  vertex(kVertices, 5, 1, 0, 1);
  triangles({{{0, 1, 2}}, {{3, 4, 5}}});
  uint32_t p = planes();
  EXPECT_EQ(plane_at(p, 1), (Plane{1, 0, 0, -1}));
}

TEST_F(CollisionPlanesTest, WithoutTrianglesStillOnePlaneOfRoom) {
  triangles({});
  planes();
  EXPECT_EQ(alloc_owned_->call(0).args[0], 16u);
}

TEST_F(CollisionPlanesTest, StaticMeshesComputeOnce) {
  vertex(kVertices, 1, 1, 0, 0);
  vertex(kVertices, 2, 0, 0, 1);
  triangles({{{0, 1, 2}}});
  uint32_t p = planes();
  vertex(kVertices, 0, 0, 5, 0);  // a change nobody asked to see
  EXPECT_EQ(planes(), p);
  EXPECT_EQ(plane_at(p, 0), (Plane{0, -1, 0, 0}));
  EXPECT_EQ(alloc_owned_->count(), 1u);
  EXPECT_EQ(tag_->count(), 1u);
  st32(kInstance, 0);  // an instance with nothing changed
  EXPECT_EQ(planes(kInstance), p);
  EXPECT_EQ(tag_->count(), 1u);
}

// Posed without changed vertices: recomputed into the same block from the mesh's own vertices.
TEST_F(CollisionPlanesTest, APosedInstanceRecomputesFromTheMeshVertices) {
  vertex(kVertices, 1, 1, 0, 0);
  vertex(kVertices, 2, 0, 0, 1);
  triangles({{{0, 1, 2}}});
  uint32_t p = planes();
  for (uint32_t i = 0; i < 3; ++i) stf32(kVertices + 24 * i + 4, 3.0f);
  st32(kInstance, MeshInstance::kPosed);
  EXPECT_EQ(planes(kInstance), p);
  EXPECT_EQ(plane_at(p, 0), (Plane{0, -1, 0, 3}));
  EXPECT_EQ(get_vertices_->count(), 0u);
  EXPECT_EQ(alloc_owned_->count(), 1u);
}

TEST_F(CollisionPlanesTest, ChangedInstanceVerticesAreAskedFromTheMesh) {
  vertex(kInstanceVertices, 0, 0, 7, 0);
  vertex(kInstanceVertices, 1, 1, 7, 0);
  vertex(kInstanceVertices, 2, 0, 7, 1);
  triangles({{{0, 1, 2}}});
  st32(kInstance, MeshInstance::kVerticesChanged);
  uint32_t p = planes(kInstance);
  ASSERT_EQ(get_vertices_->count(), 1u);
  EXPECT_EQ(get_vertices_->call(0).ecx, kMesh);
  EXPECT_EQ(get_vertices_->call(0).args[0], kInstance);
  EXPECT_EQ(get_vertices_->call(0).args[1], 1u);
  EXPECT_EQ(plane_at(p, 0), (Plane{0, -1, 0, 7}));
}

TEST_F(CollisionPlanesTest, NoRoomForThePlanesAnswersNone) {
  room_ = false;
  triangles({{{0, 1, 2}}});
  EXPECT_EQ(planes(), 0u);
  EXPECT_EQ(tag_->count(), 0u);
}

}  // namespace collision_planes_test
