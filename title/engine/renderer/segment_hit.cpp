// The segment query against a mesh's collision triangles: the nearest triangle the segment meets
// within the fraction still searched, which each hit lowers, so one segment offered to several
// meshes in turn ends with the nearest hit among them.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/entry_ref.h"
#include "title/engine/renderer/collision_planes.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_scene_base.h"

namespace {

constexpr uint32_t kSegmentSkipQuickTests = 0x1;  // options bit 0
constexpr uint32_t kSegmentAnyHit = 0x1;          // hitFlags bit 0

// The sphere tree: a self-relative offset of its sphere array, then the node data.
namespace SegmentSphereTree {
inline constexpr uint32_t kSpheres = 0;
inline constexpr uint32_t kNodes = 4;
}  // namespace SegmentSphereTree

struct SegmentVec {
  double x, y, z;
};

SegmentVec segment_load(uint32_t at) {
  return {static_cast<double>(ldf32(at + Vec4::kX)), static_cast<double>(ldf32(at + Vec4::kY)),
          static_cast<double>(ldf32(at + Vec4::kZ))};
}

// a . b over x, y and z, in that order, each step rounded as the control word says.
double segment_dot(const GuestContext& c, const SegmentVec& a, const SegmentVec& b) {
  return c.fprec(c.fprec(c.fprec(a.x * b.x) + c.fprec(a.y * b.y)) + c.fprec(a.z * b.z));
}

SegmentVec segment_sub(const GuestContext& c, const SegmentVec& a, const SegmentVec& b) {
  return {c.fprec(a.x - b.x), c.fprec(a.y - b.y), c.fprec(a.z - b.z)};
}

SegmentVec segment_cross(const GuestContext& c, const SegmentVec& a, const SegmentVec& b) {
  return {c.fprec(c.fprec(a.y * b.z) - c.fprec(a.z * b.y)),
          c.fprec(c.fprec(a.z * b.x) - c.fprec(a.x * b.z)),
          c.fprec(c.fprec(a.x * b.y) - c.fprec(a.y * b.x))};
}

// Whether the point lies inside the triangle's three edges (on an edge counts as inside).
bool segment_inside(const GuestContext& c, const SegmentVec& point, const SegmentVec (&p)[3],
                    const SegmentVec& n) {
  const struct {
    int from, to;
  } edges[3] = {{2, 0}, {0, 1}, {1, 2}};  // P0 - P2, P1 - P0, P2 - P1, each ending at `to`
  for (const auto& e : edges) {
    SegmentVec side = segment_cross(c, segment_sub(c, p[e.to], p[e.from]), n);
    if (segment_dot(c, side, segment_sub(c, point, p[e.to])) > 0.0) return false;
  }
  return true;
}

}  // namespace

// (segment, instance or 0, options) on the mesh -> EAX = 1 when this mesh shortened the segment.
// Unless options bit 0 asks otherwise, a mesh whose box misses the segment's box (in the mesh's
// space) or whose sphere tree the segment cannot reach is passed over. Every triangle whose plane
// the segment crosses at a fraction from 0 to the one still searched, whose surface the masks
// admit and which holds the crossing point, becomes the hit: the fraction, the plane and the
// triangle are kept. With stopAtFirstHit the first such triangle ends the search (then the
// instance's vertices are not handed back). A hit refreshes the reference's owner, the segment's
// box and sets bit 0 of the hit flags.
GUEST_UNPLACED(MeshBlock_QuerySegment) {
  const uint32_t mesh = c.g_ecx;
  const uint32_t segment = c.arg(0);
  const uint32_t instance = c.arg(1);
  const uint32_t options = c.arg(2);
  auto answer = [&](uint32_t hit) {
    c.g_eax = hit;
    c.ret(12);
  };
  if ((options & kSegmentSkipQuickTests) == 0) {
    c.icall_this(site(1), guest_addr::Aabb_Overlaps, mesh + MeshBlock::kBoundsA,
                 segment + SegmentQuery::kLocalMin);
    if (c.al() == 0) return answer(0);
    const uint32_t tree = guest_self_relative(mesh + MeshBlock::kSphereTree);
    if (tree != 0) {
      c.icall_cdecl(site(2), guest_addr::SphereTree_SegmentHitsLeafBox,
                    tree + SegmentSphereTree::kNodes,
                    guest_self_relative(tree + SegmentSphereTree::kSpheres), segment);
      if (c.al() == 0) return answer(0);
    }
  }
  const uint32_t block = guest_self_relative(mesh + MeshBlock::kCollisionTriangles);
  if (block == 0) return answer(0);
  c.ucall_this(site(3), guest_unplaced::MeshBlock_GetTrianglePlanes, mesh, instance);
  const uint32_t planes = c.g_eax;
  if (planes == 0) return answer(0);
  uint32_t vertices = guest_self_relative(mesh + MeshBlock::kVertexData);
  bool used_instance_vertices = false;
  if (instance != 0 &&
      (ld32(instance + MeshInstance::kInstanceFlags) & MeshInstance::kVerticesChanged) != 0) {
    c.vcall(site(4), mesh, MeshBlockSlot::kGetInstanceVertices, instance, 1u);
    vertices = c.g_eax;
    used_instance_vertices = true;
  }
  const double factor =
      static_cast<double>(ldf32(unplaced_datum(guest_unplaced_data::HitFractionFactor)));
  const SegmentVec origin = segment_load(segment + SegmentQuery::kLocalOrigin);
  const SegmentVec direction = segment_load(segment + SegmentQuery::kLocalDelta);
  const uint32_t include = ld32(segment + SegmentQuery::kIncludeMask);
  const uint32_t exclude = ld32(segment + SegmentQuery::kExcludeMask);
  const bool stop_at_first = ld8(segment + SegmentQuery::kOptionFlag) != 0;
  uint32_t hit = 0;
  bool stopped = false;
  uint32_t plane = planes;
  uint32_t group = block + CollisionTriangles::kGroups;
  const uint32_t groups = ld16(block + CollisionTriangles::kGroupCount);
  for (uint32_t g = 0; g < groups && !stopped; ++g) {
    const uint32_t count = ld16(group + CollisionGroup::kTriangleCount);
    uint32_t triangle = group + CollisionGroup::kTriangles;
    for (uint32_t t = 0; t < count;
         ++t, plane += TrianglePlane::kSize, triangle += CollisionTriangle::kSize) {
      const SegmentVec n = segment_load(plane + TrianglePlane::kNormal);
      const double d = static_cast<double>(ldf32(plane + TrianglePlane::kD));
      const double denominator = segment_dot(c, n, direction);
      if (denominator == 0.0) continue;
      const double along =
          c.fprec(c.fprec(factor / denominator) * c.fprec(segment_dot(c, n, origin) + d));
      if (!(along >= 0.0 && along <= static_cast<double>(ldf32(segment + SegmentQuery::kLimit))))
        continue;
      const uint32_t surface = ld16(triangle + CollisionTriangle::kSurfaceFlags);
      if (include != 0 && (include & surface) == 0) continue;
      if (exclude != 0 && (surface & exclude) != 0) continue;
      const SegmentVec point = {c.fprec(origin.x + c.fprec(along * direction.x)),
                                c.fprec(origin.y + c.fprec(along * direction.y)),
                                c.fprec(origin.z + c.fprec(along * direction.z))};
      const SegmentVec corners[3] = {
          segment_load(vertices + ld16(triangle + CollisionTriangle::kIndex0) * MeshVertex::kSize),
          segment_load(vertices + ld16(triangle + CollisionTriangle::kIndex1) * MeshVertex::kSize),
          segment_load(vertices + ld16(triangle + CollisionTriangle::kIndex2) * MeshVertex::kSize)};
      if (!segment_inside(c, point, corners, n)) continue;
      stf32(segment + SegmentQuery::kLimit, static_cast<float>(along));
      guest_copy(segment + SegmentQuery::kHitVector, plane, TrianglePlane::kSize);
      const uint32_t ref = segment + SegmentQuery::kHitPartRef;
      st32(ref + EntryRef::kMesh, mesh);
      st32(ref + EntryRef::kVertexSource, instance);
      st32(ref + EntryRef::kRecordIndex, group);
      st32(ref + EntryRef::kFace, triangle);
      hit = 1;
      if (stop_at_first) {
        stopped = true;
        break;
      }
    }
    group = triangle;
  }
  if (!stopped && used_instance_vertices)
    c.vcall(site(5), mesh, MeshBlockSlot::kReleaseInstanceVertices, instance);
  if (hit != 0) {
    c.icall_this(site(6), guest_addr::EntryRef_Refresh, segment + SegmentQuery::kHitPartRef);
    c.icall_this(site(7), guest_addr::Segment_UpdateWorldBounds, segment);
    st8(segment + SegmentQuery::kResult, ld8(segment + SegmentQuery::kResult) | kSegmentAnyHit);
  }
  answer(hit);
}
