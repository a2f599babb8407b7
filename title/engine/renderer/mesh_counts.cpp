// Counts of a mesh block that the scene walks ask for: its vertices and the triangles of all its
// primitive groups.
#include "runtime/core/guest.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/symbols/engine_renderer.h"

// EAX = the sum of triangleCount over the groupCount primitive groups; 0 without groups.
GUEST_FUNCTION(0x22BE20, MeshBlock_TotalTriangleCount) {
  uint32_t mesh = c.g_ecx;
  uint32_t count = ld32(mesh + MeshBlock::kGroupCount);
  uint32_t total = 0;
  if (count != 0) {
    uint32_t groups = guest_self_relative(mesh + MeshBlock::kGroupTable);
    for (uint32_t g = 0; g < count; ++g)
      total += ld32(groups + g * PrimitiveGroup::kSize + PrimitiveGroup::kTriangleCount);
  }
  c.g_eax = total;
  c.ret(0);
}

// EAX = vertexCount.
GUEST_UNPLACED(MeshBlock_VertexCount) {
  c.g_eax = ld32(c.g_ecx + MeshBlock::kVertexCount);
  c.ret(0);
}
