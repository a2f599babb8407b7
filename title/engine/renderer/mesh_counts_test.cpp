/*
 * Checks the two mesh count queries against a mesh block written by hand in guest memory. The
 * triangle total must come from the group entries alone, and the vertex count straight from the
 * header.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/symbols/engine_renderer.h"

namespace mesh_counts_test {

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kGroups = 0x601000;

class MeshCountsTest : public GuestTest {};

TEST_F(MeshCountsTest, TotalTriangleCountSumsEveryGroup) {
  st32(kMesh + MeshBlock::kGroupTable, kGroups - (kMesh + MeshBlock::kGroupTable));
  st32(kMesh + MeshBlock::kGroupCount, 3);
  const uint32_t counts[] = {5, 0, 12};
  for (uint32_t g = 0; g < 3; ++g) {
    guest_fill(kGroups + 20 * g, 0xEE, 20);  // the other fields do not count
    st32(kGroups + 20 * g + PrimitiveGroup::kTriangleCount, counts[g]);
  }
  // Reading one group too many would add 0xEEEEEEEE to the expected 5 + 0 + 12 = 17.
  guest_fill(kGroups + 60, 0xEE, 20);  // past the last group
  EXPECT_EQ(call_this(MeshBlock_TotalTriangleCount, kMesh), 0);
  EXPECT_EQ(c.g_eax, 17u);
}

TEST_F(MeshCountsTest, NoGroupsCountNoTriangles) {
  // A stale 99 in the result register shows that the 0 is really written.
  c.g_eax = 99;
  call_this(MeshBlock_TotalTriangleCount, kMesh);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(MeshCountsTest, VertexCountIsTheHeadersCount) {
  st32(kMesh + MeshBlock::kVertexCount, 321);
  EXPECT_EQ(call_this(MeshBlock_VertexCount, kMesh), 0);
  EXPECT_EQ(c.g_eax, 321u);
}

}  // namespace mesh_counts_test
