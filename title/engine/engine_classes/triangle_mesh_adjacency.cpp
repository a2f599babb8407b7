// Triangle centres, centre distances and neighbours of a triangle mesh, from the package's
// precomputed tables when it carries them, else from the vertices.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/triangle_mesh.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_resources.h"

// The mean of the three vertices (the sums grouped as the title groups them), or the table's.
GUEST_FUNCTION(0x2373B0, TriangleMesh_GetTriangleCentre) {
  uint32_t mesh = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t i = c.arg(1);
  uint32_t table = guest_self_relative(mesh + TriangleMesh::kCentres);
  if (table != 0) {
    guest_copy(out, table + i * TriangleMesh::kCentreSize, TriangleMesh::kCentreSize);
  } else {
    uint32_t tri = guest_self_relative(mesh + TriangleMesh::kTriangles) + i * MeshTriangle::kSize;
    uint32_t a = triangle_mesh_vertex(mesh, tri, MeshTriangle::kVertex0);
    uint32_t b = triangle_mesh_vertex(mesh, tri, MeshTriangle::kVertex1);
    uint32_t v = triangle_mesh_vertex(mesh, tri, MeshTriangle::kVertex2);
    float k = ldf32(guest_data::PortalFadeScale);
    stf32(out + Vec4::kX, (ldf32(b + Vec4::kX) + (ldf32(v + Vec4::kX) + ldf32(a + Vec4::kX))) * k);
    stf32(out + Vec4::kY, (ldf32(v + Vec4::kY) + (ldf32(b + Vec4::kY) + ldf32(a + Vec4::kY))) * k);
    stf32(out + Vec4::kZ, (ldf32(v + Vec4::kZ) + (ldf32(b + Vec4::kZ) + ldf32(a + Vec4::kZ))) * k);
  }
  c.g_eax = out;
  c.ret(8);
}

// |centre j - centre i| on the x87 stack; 0 for a negative or NaN square.
GUEST_FUNCTION(0x2375A0, TriangleMesh_CentreDistance) {
  uint32_t mesh = c.arg(0);
  uint32_t i = c.arg(1);
  uint32_t j = c.arg(2);
  float d[3];
  {
    GuestLocal centres(c, 2 * TriangleMesh::kCentreSize);
    uint32_t ci = centres.addr();
    uint32_t cj = ci + TriangleMesh::kCentreSize;
    uint32_t table = guest_self_relative(mesh + TriangleMesh::kCentres);
    if (table != 0) {
      ci = table + i * TriangleMesh::kCentreSize;
      cj = table + j * TriangleMesh::kCentreSize;
    } else {
      c.call_this(site(1), TriangleMesh_GetTriangleCentre, mesh, ci, i);
      c.call_this(site(2), TriangleMesh_GetTriangleCentre, mesh, cj, j);
    }
    for (uint32_t k = 0; k < 3; ++k) d[k] = ldf32(cj + 4 * k) - ldf32(ci + 4 * k);
  }
  float s = (d[2] * d[2] + d[1] * d[1]) + d[0] * d[0];
  if (s >= 0.0f) {
    c.fpush(static_cast<double>(s));
    x87_op_fsqrt(c);
  } else {
    c.fpush(0.0);
  }
  c.ret(12);
}

// The table's distance for edge k of triangle i, else the centre distance of i and j.
GUEST_FUNCTION(0x237490, TriangleMesh_NeighbourDistance) {
  uint32_t mesh = c.arg(0);
  uint32_t i = c.arg(1);
  uint32_t j = c.arg(2);
  uint32_t k = c.arg(3);
  uint32_t table = guest_self_relative(mesh + TriangleMesh::kEdgeDistances);
  if (table != 0) {
    c.fpush(static_cast<double>(ldf32(table + 4 * (TriangleMesh::kEdgesPerTriangle * i + k))));
  } else {
    c.call_std(site(1), TriangleMesh_CentreDistance, mesh, i, j);
  }
  c.ret(16);
}

GUEST_FUNCTION(0x237680, TriangleMesh_NeighbourDiffers) {
  uint32_t mesh = c.arg(0);
  uint32_t i = c.arg(1);
  uint32_t j = c.arg(2);
  uint32_t k = c.arg(3);
  uint32_t word = ld32(guest_self_relative(mesh + TriangleMesh::kAdjacency) +
                       4 * (TriangleMesh::kEdgesPerTriangle * i + k));
  c.set_al(j != (word & TriangleMesh::kNeighbourMask) ? 1 : 0);
  c.ret(20);
}
