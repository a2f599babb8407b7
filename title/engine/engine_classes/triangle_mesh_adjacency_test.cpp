#include "title/engine/engine_classes/triangle_mesh.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_resources.h"

namespace triangle_mesh_adjacency_test {

constexpr uint32_t kMesh = 0x500000;
constexpr uint32_t kVerts = 0x501000;
constexpr uint32_t kTris = 0x502000;
constexpr uint32_t kAdj = 0x503000;
constexpr uint32_t kCentres = 0x504000;
constexpr uint32_t kDistances = 0x505000;
constexpr uint32_t kOut = 0x510000;

class TriangleMeshAdjacencyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::PortalFadeScale, 1.0f / 3.0f);
    // Triangle 0: (0,0,0) (3,0,0) (0,3,0), centre (1, 1, 0); triangle 1 shifted by (3, 4, 0).
    const float v[][3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {3, 4, 0}, {6, 4, 0}, {3, 7, 0}};
    for (uint32_t i = 0; i < 6; ++i)
      for (uint32_t k = 0; k < 3; ++k) stf32(kVerts + 12 * i + 4 * k, v[i][k]);
    put_words(kTris, {0, 1, 2, 0, 3, 4 | 0xFFF00000u, 5, 0});
    put_words(kAdj, {1, 0x00300005u, 0xFFFFF, 0, 0, 0});
    st32(kMesh + TriangleMesh::kVertices, kVerts - (kMesh + TriangleMesh::kVertices));
    st32(kMesh + TriangleMesh::kTriangles, kTris - (kMesh + TriangleMesh::kTriangles));
    st32(kMesh + TriangleMesh::kAdjacency, kAdj - (kMesh + TriangleMesh::kAdjacency));
  }
  float distance(uint32_t i, uint32_t j) {
    EXPECT_EQ(call_std(TriangleMesh_CentreDistance, kMesh, i, j), 12);
    return static_cast<float>(c.fpop());
  }
};

TEST_F(TriangleMeshAdjacencyTest, CentresFromVerticesOrTable) {
  EXPECT_EQ(call_this(TriangleMesh_GetTriangleCentre, kMesh, kOut, 0u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{1, 1, 0}));
  call_this(TriangleMesh_GetTriangleCentre, kMesh, kOut, 1u);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{4, 5, 0}));
  put_floats(kCentres, {9, 9, 9, 7, 8, 9});
  st32(kMesh + TriangleMesh::kCentres, kCentres - (kMesh + TriangleMesh::kCentres));
  call_this(TriangleMesh_GetTriangleCentre, kMesh, kOut, 1u);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{7, 8, 9}));
}

TEST_F(TriangleMeshAdjacencyTest, Distances) {
  EXPECT_EQ(distance(0, 1), 5.0f);
  EXPECT_EQ(distance(1, 1), 0.0f);
  // Without a distance table the neighbour distance is the centre distance.
  EXPECT_EQ(call_std(TriangleMesh_NeighbourDistance, kMesh, 0u, 1u, 2u), 16);
  EXPECT_EQ(c.fpop(), 5.0);
  // A table is returned as stored (entry 3i + k), even against the centres.
  put_floats(kDistances, {0, 0, 0, 0, 0.5f, 0});
  st32(kMesh + TriangleMesh::kEdgeDistances, kDistances - (kMesh + TriangleMesh::kEdgeDistances));
  call_std(TriangleMesh_NeighbourDistance, kMesh, 1u, 0u, 1u);
  EXPECT_EQ(c.fpop(), 0.5);
  // Centre table used by the centre distance.
  put_floats(kCentres, {0, 0, 0, 0, 0, 2});
  st32(kMesh + TriangleMesh::kCentres, kCentres - (kMesh + TriangleMesh::kCentres));
  EXPECT_EQ(distance(0, 1), 2.0f);
}

// The squared distance is single precision; its root is left on the x87 stack under the
// precision control: centres (0, 0, 0) and (1, 1, 1) give sqrt 3 as a double at 0x037F and as the
// nearest float at 0x007F.
TEST_F(TriangleMeshAdjacencyTest, CentreDistanceRootFollowsThePrecisionControl) {
  put_floats(kCentres, {0, 0, 0, 1, 1, 1});  // 12 bytes a centre
  st32(kMesh + TriangleMesh::kCentres, kCentres - (kMesh + TriangleMesh::kCentres));
  const struct {
    uint32_t cw;
    double root;
  } cases[] = {{0x037F, 1.7320508075688772}, {0x007F, 1.73205077648162841796875}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(TriangleMesh_CentreDistance, kMesh, 0u, 1u), 12);
    EXPECT_EQ(c.fpop(), k.root) << k.cw;
  }
}

TEST_F(TriangleMeshAdjacencyTest, NeighbourDiffersComparesTheLow20Bits) {
  const struct {
    uint32_t i, j, k;
    uint8_t differs;
  } cases[] = {{0, 1, 0, 0},       {0, 2, 0, 1}, {0, 5, 1, 0},
               {0, 0xFFFFF, 2, 0}, {1, 0, 2, 0}, {1, 1, 2, 1}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_std(TriangleMesh_NeighbourDiffers, kMesh, k.i, k.j, k.k, 0u), 20);
    EXPECT_EQ(c.al(), k.differs) << k.i << " " << k.j << " " << k.k;
  }
}

}  // namespace triangle_mesh_adjacency_test
