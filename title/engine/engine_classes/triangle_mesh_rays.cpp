// Ray tests against the triangles of a mesh (or one group of them): the first triangle in index
// order that the ray meets within its limit, or the nearest one. The plane of each triangle comes
// from the three-point plane routine; the denominator is an x87 sum stored as a float, the rest
// single precision.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/triangle_mesh.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

struct RayFloats {
  float x, y, z;
};

RayFloats ray_load3(uint32_t at) {
  return {ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ)};
}

// kAny stops at the first triangle accepted and rejects t = 0; kNearest scans them all and accepts
// t = 0.
enum class RayMode { kAny, kNearest };

// Takes the mesh in ecx and origin, direction, limit and group on the stack; leaves the triangle
// index, or -1, in eax.
void ray_test(GuestContext& c, const GuestSite& site, RayMode mode) {
  uint32_t mesh = c.g_ecx;
  uint32_t origin = c.arg(0);
  uint32_t dir = c.arg(1);
  float limit = c.arg_f32(2);
  int32_t group = static_cast<int32_t>(c.arg(3));
  uint32_t first = 0;
  uint32_t count = ld32(mesh + TriangleMesh::kTriangleCount);
  // A negative or too large group falls back to the whole mesh, while a valid group with count 0
  // tests nothing and gives -1.
  if (group >= 0 && static_cast<uint32_t>(group) < ld32(mesh + TriangleMesh::kGroupCount)) {
    uint32_t g = guest_self_relative(mesh + TriangleMesh::kGroups) +
                 static_cast<uint32_t>(group) * MeshTriangleGroup::kSize;
    count = ld32(g + MeshTriangleGroup::kCount) & MeshTriangleGroup::kCountMask;
    first = ld32(g + MeshTriangleGroup::kFirst) & MeshTriangleGroup::kFirstMask;
  }
  const RayFloats o = ray_load3(origin);
  const float dx = ldf32(dir + Vec4::kX), dy = ldf32(dir + Vec4::kY), dz = ldf32(dir + Vec4::kZ);
  // The direction's w enters only the denominator, not the hit point.
  const float dw = ldf32(dir + Vec4::kW);
  float best = limit;
  int32_t found = TriangleMesh::kNoTriangle;
  GuestLocal local(c, 4 * Vec4::kSize, 16);
  const uint32_t corners = local.addr();
  const uint32_t plane = corners + 3 * Vec4::kSize;
  const uint32_t tris = guest_self_relative(mesh + TriangleMesh::kTriangles);
  for (uint32_t i = first; i < first + count; ++i) {
    uint32_t tri = tris + i * MeshTriangle::kSize;
    const uint32_t refs[3] = {MeshTriangle::kVertex0, MeshTriangle::kVertex1,
                              MeshTriangle::kVertex2};
    RayFloats a[3];
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t at = corners + k * Vec4::kSize;
      guest_copy(at, triangle_mesh_vertex(mesh, tri, refs[k]), TriangleMesh::kVertexSize);
      // A vertex has just three floats, so w is set here rather than left with whatever the
      // scratch memory held.
      stf32(at + Vec4::kW, 0.0f);
      a[k] = ray_load3(at);
    }
    c.icall_this(site(1), guest_addr::Plane_FromPoints, plane, corners, corners + Vec4::kSize,
                 corners + 2 * Vec4::kSize);
    const float nx = ldf32(plane + Vec4::kX), ny = ldf32(plane + Vec4::kY),
                nz = ldf32(plane + Vec4::kZ);
    const float nw = ldf32(plane + Vec4::kW);
    // Each product and sum is rounded to the current x87 precision, so the order x, w, y, z
    // affects the result and must stay.
    double den = c.fprec(static_cast<double>(dx) * nx);
    den = c.fprec(den + c.fprec(static_cast<double>(dw) * nw));
    den = c.fprec(den + c.fprec(static_cast<double>(dy) * ny));
    den = c.fprec(den + c.fprec(static_cast<double>(dz) * nz));
    // Compares the sum before it is narrowed to float, since narrowing first could change which
    // rays count as parallel.
    if (std::fabs(den) < static_cast<double>(ldf32(guest_data::TriangleMesh_ParallelLimit)))
      continue;
    const float den_f = static_cast<float>(den);
    // With the constant at -1, t = -(n . o + w) / (n . d). For the plane z = 2 (n = (0, 0, 1), w =
    // -2), origin z 5 and direction z -1, that is (-1 / -1) * (-2 + 5) = 3.
    const float t =
        (ldf32(guest_data::FloatMinusOne) / den_f) * (nw + ((o.y * ny + o.z * nz) + o.x * nx));
    if (mode == RayMode::kAny) {
      // Written as a negated range so that a NaN t is rejected too.
      if (!(t > 0.0f && t < limit)) continue;
    } else {
      // The strict comparison with best keeps the lower index when two triangles are equally far.
      if (!(t >= 0.0f && t < best)) continue;
    }
    const RayFloats p = {o.x + t * dx, o.y + t * dy, o.z + t * dz};
    const int edges[3][2] = {{0, 2}, {1, 0}, {2, 1}};
    bool inside = true;
    for (const auto& edge : edges) {
      const RayFloats& ea = a[edge[0]];
      const RayFloats& ep = a[edge[1]];
      float ex = ea.x - ep.x, ey = ea.y - ep.y, ez = ea.z - ep.z;
      // This is edge x normal, which lies in the plane and points out of the triangle when the
      // normal follows the corner order.
      float cx = nz * ey - ny * ez;
      float cy = nx * ez - ex * nz;
      float cz = ex * ny - nx * ey;
      float qx = p.x - ea.x, qy = p.y - ea.y, qz = p.z - ea.z;
      float s = (qz * cz + qx * cx) + qy * cy;
      // A positive s puts the point beyond this edge; 0 is on the edge and counts as inside, so
      // neighbours sharing an edge can both accept it.
      if (s > 0.0f) {
        inside = false;
        break;
      }
    }
    if (!inside) continue;
    if (mode == RayMode::kAny) {
      found = static_cast<int32_t>(i);
      break;
    }
    // Later triangles must now beat this distance.
    best = t;
    found = static_cast<int32_t>(i);
  }
  local.release();
  c.g_eax = static_cast<uint32_t>(found);
  c.ret(16);
}

}  // namespace

GUEST_FUNCTION(0x237740, TriangleMesh_RayHitAny) { ray_test(c, site, RayMode::kAny); }

// Where a ray crosses triangle 0 at t = 5 and triangle 2 at t = 3, this gives 2 and
// TriangleMesh_RayHitAny gives 0.
GUEST_FUNCTION(0x238020, TriangleMesh_RayHitNearest) { ray_test(c, site, RayMode::kNearest); }
