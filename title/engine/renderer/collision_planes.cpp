// The planes of a mesh block's collision triangles, kept in a heap block the mesh owns: static
// meshes compute them once, deformed instances recompute them when asked.
#include "title/engine/renderer/collision_planes.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

struct PlanePoint {
  float x, y, z;
};

PlanePoint plane_vertex(uint32_t vertices, uint32_t index) {
  uint32_t v = vertices + index * MeshVertex::kSize + MeshVertex::kPosition;
  return {ldf32(v + Vec4::kX), ldf32(v + Vec4::kY), ldf32(v + Vec4::kZ)};
}

// An edge P - Q, kept on the x87 stack.
struct PlaneEdge {
  double x, y, z;
};

PlaneEdge plane_edge(const GuestContext& c, const PlanePoint& p, const PlanePoint& q) {
  return {c.fprec(static_cast<double>(p.x) - q.x), c.fprec(static_cast<double>(p.y) - q.y),
          c.fprec(static_cast<double>(p.z) - q.z)};
}

// a b - c d of kept edge components, on the x87; the normal component is stored as a float.
float plane_cross_term(const GuestContext& c, double a, double b, double cc, double d) {
  return static_cast<float>(c.fprec(c.fprec(a * b) - c.fprec(cc * d)));
}

void plane_compute(GuestContext& c, uint32_t plane, uint32_t vertices, uint32_t triangle) {
  PlanePoint p0 = plane_vertex(vertices, ld16(triangle + CollisionTriangle::kIndex0));
  PlanePoint p1 = plane_vertex(vertices, ld16(triangle + CollisionTriangle::kIndex1));
  PlanePoint p2 = plane_vertex(vertices, ld16(triangle + CollisionTriangle::kIndex2));
  PlaneEdge e1 = plane_edge(c, p1, p0);
  PlaneEdge e2 = plane_edge(c, p2, p1);
  float nx = plane_cross_term(c, e1.y, e2.z, e1.z, e2.y);
  float ny = plane_cross_term(c, e1.z, e2.x, e1.x, e2.z);
  float nz = plane_cross_term(c, e1.x, e2.y, e1.y, e2.x);
  uint32_t normal = plane + TrianglePlane::kNormal;
  stf32(normal + Vec4::kX, nx);
  stf32(normal + Vec4::kY, ny);
  stf32(normal + Vec4::kZ, nz);
  double length_squared =
      c.fprec(c.fprec(c.fprec_mul(ny, ny) + c.fprec_mul(nz, nz)) + c.fprec_mul(nx, nx));
  double length = length_squared < 0.0 ? 0.0 : c.fprec(std::sqrt(length_squared));
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  if (std::fabs(length) != static_cast<double>(ldf32(guest_data::FloatZero))) {
    double k = c.fprec(unit / length);
    float sx = static_cast<float>(c.fprec(static_cast<double>(nx) * k));
    float sy = static_cast<float>(c.fprec(static_cast<double>(ny) * k));
    float sz = static_cast<float>(c.fprec(static_cast<double>(nz) * k));
    stf32(normal + Vec4::kX, sx);
    stf32(normal + Vec4::kY, sy);
    stf32(normal + Vec4::kZ, sz);
    double sum =
        c.fprec(c.fprec(c.fprec_mul(sy, p0.y) + c.fprec_mul(sz, p0.z)) + c.fprec_mul(sx, p0.x));
    stf32(plane + TrianglePlane::kD, static_cast<float>(c.fprec(0.0 - sum)));
  } else {
    stf32(normal + Vec4::kX, static_cast<float>(unit));
    stf32(normal + Vec4::kY, 0.0f);
    stf32(normal + Vec4::kZ, 0.0f);
    stf32(plane + TrianglePlane::kD, 0.0f);
  }
}

}  // namespace

// (instance or 0) on the mesh -> the plane array, one plane per collision triangle. Kept in
// planeCache; recomputed when the instance is posed or its vertices changed. The block is owned
// through planeCache (the heap clears it when it frees the block). When the second heap has no
// room the answer is 0, which the queries take as a mesh without triangles.
GUEST_UNPLACED(MeshBlock_GetTrianglePlanes) {
  uint32_t mesh = c.g_ecx;
  uint32_t instance = c.arg(0);
  uint32_t flags = instance != 0 ? ld32(instance + MeshInstance::kInstanceFlags) : 0;
  bool rebuild = instance != 0 && ((flags & MeshInstance::kPosed) != 0 ||
                                   (flags & MeshInstance::kVerticesChanged) != 0);
  uint32_t planes = ld32(mesh + MeshBlock::kPlaneCache);
  if (planes != 0 && !rebuild) {
    c.g_eax = planes;
    c.ret(4);
    return;
  }
  uint32_t block = guest_self_relative(mesh + MeshBlock::kCollisionTriangles);
  if (planes == 0) {
    uint32_t count = ld32(block + CollisionTriangles::kTriangleCount);
    if (count == 0) count = 1;
    c.icall_this(site(1), guest_addr::Heap_AllocTracked, ld32(guest_data::HeapTableSlot1),
                 count * TrianglePlane::kSize, TrianglePlaneTag::kBuilding,
                 mesh + MeshBlock::kPlaneCache, TrianglePlaneTag::kAllocFlags);
    planes = c.g_eax;
    if (planes == 0) {
      c.ret(4);
      return;
    }
  }
  uint32_t vertices;
  if (instance != 0 && (flags & MeshInstance::kVerticesChanged) != 0) {
    c.vcall(site(2), mesh, MeshBlockSlot::kGetInstanceVertices, instance, 1u);
    vertices = c.g_eax;
  } else {
    vertices = guest_self_relative(mesh + MeshBlock::kVertexData);
  }
  uint32_t plane = planes;
  uint32_t group = block + CollisionTriangles::kGroups;
  uint32_t groups = ld16(block + CollisionTriangles::kGroupCount);
  for (uint32_t g = 0; g < groups; ++g) {
    uint32_t count = ld16(group + CollisionGroup::kTriangleCount);
    uint32_t triangle = group + CollisionGroup::kTriangles;
    for (uint32_t t = 0; t < count; ++t) {
      plane_compute(c, plane, vertices, triangle);
      plane += TrianglePlane::kSize;
      triangle += CollisionTriangle::kSize;
    }
    group = triangle;
  }
  c.icall_cdecl(site(3), guest_addr::MemSetRecordCount, planes, TrianglePlaneTag::kComplete);
  c.g_eax = planes;
  c.ret(4);
}
