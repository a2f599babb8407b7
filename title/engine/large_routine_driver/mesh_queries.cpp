// The two proximity queries over an edge-face mesh carried into world space by a matrix: the
// nearest feature within a radius, and every feature within it collected into hit blocks. Both
// walk the edge chains (segments) and the face fans (triangles) the same way.
#include "title/engine/large_routine_driver/mesh_queries.h"

#include <cmath>
#include <functional>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_classes_b/model_instance.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kMeshLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// The frame storage of a query: world points, the segment and triangle records and outputs.
struct MeshFrame {
  GuestContext& c;
  GuestSite site;
  uint32_t matrix;
  uint32_t query;
  uint32_t v;      // 16: a point to transform
  uint32_t a, b;   // 16 each: segment ends / triangle V0, V1
  uint32_t v2;     // 16: triangle V2
  uint32_t rec;    // 48: segment or triangle record
  uint32_t q;      // 16: nearest point
  uint32_t st;     // 8: s, t
};

// S1: (x, y, z, 1) by the matrix into out, w then 0.
void world_point(MeshFrame& f, uint32_t ret, uint32_t xyz, uint32_t out) {
  guest_copy(f.v, xyz, 12);
  stf32(f.v + Vec4::kW, ldf32(guest_data::FloatOne));
  f.c.icall_std(ret, guest_addr::Xgx_VectorTransform, out, f.v, f.matrix);
  st32(out + Vec4::kW, 0);
}

void sub4(uint32_t out, uint32_t a, uint32_t b) {
  for (uint32_t lane : kMeshLanes) stf32(out + lane, ldf32(a + lane) - ldf32(b + lane));
}

// What a pass hands the query's policy; false from a policy stops the walk.
using SegmentPolicy = std::function<bool(float d2, uint32_t region, uint32_t unit)>;
using TrianglePolicy = std::function<bool(float d2, uint32_t fan, uint32_t k)>;

// S2 without the mark: false when the policy stopped it.
bool edge_pass(MeshFrame& f, uint32_t mesh, const SegmentPolicy& policy) {
  uint32_t chain = mesh + EdgeFaceMesh::kChains + static_cast<uint32_t>(lds32(mesh + EdgeFaceMesh::kChains));
  for (int32_t n = 0; n < lds32(mesh + EdgeFaceMesh::kChainCount); ++n) {
    uint32_t points = ld8(chain + MeshUnit::kCount);
    world_point(f, f.site(1), chain + MeshUnit::kPoint, f.a);
    uint32_t unit = chain + MeshUnit::kSize;
    for (uint32_t j = 1; j <= points; ++j, unit += MeshUnit::kSize) {
      world_point(f, f.site(2), unit + MeshUnit::kPoint, f.b);
      guest_copy(f.rec, f.a, 16);
      sub4(f.rec + SegmentRecordExt::kExtent, f.b, f.a);
      f.c.icall_this(f.site(3), guest_addr::Segment_ClosestPoint, f.rec, f.query + ProximityQuery::kPoint, f.q);
      uint32_t region = f.c.g_eax;
      float dx = ldf32(f.q + Vec4::kX) - ldf32(f.query + Vec4::kX);
      float dy = ldf32(f.q + Vec4::kY) - ldf32(f.query + Vec4::kY);
      float dz = ldf32(f.q + Vec4::kZ) - ldf32(f.query + Vec4::kZ);
      float d2 = ((dx * dx) + (dy * dy)) + (dz * dz);
      if (!policy(d2, region, unit)) return false;
      guest_copy(f.a, f.b, 16);
    }
    chain = unit;
  }
  return true;
}

// S3: false when the policy stopped it.
bool face_pass(MeshFrame& f, uint32_t mesh, const TrianglePolicy& policy) {
  uint32_t fan = mesh + EdgeFaceMesh::kFans + static_cast<uint32_t>(lds32(mesh + EdgeFaceMesh::kFans));
  for (int32_t n = 0; n < lds32(mesh + EdgeFaceMesh::kFanCount); ++n) {
    uint32_t count = ld8(fan + MeshUnit::kCount);
    uint32_t vertices = fan + MeshUnit::kSize;
    world_point(f, f.site(4), vertices + MeshUnit::kVertex, f.a);
    world_point(f, f.site(5), vertices + MeshUnit::kSize + MeshUnit::kVertex, f.b);
    for (uint32_t k = 0; k + 3 <= count; ++k) {
      world_point(f, f.site(6), vertices + MeshUnit::kSize * (k + 2) + MeshUnit::kVertex, f.v2);
      guest_copy(f.rec + ShapeRecord::kCorner, f.a, 16);
      sub4(f.rec + ShapeRecord::kEdge0, f.b, f.a);
      sub4(f.rec + ShapeRecord::kEdge1, f.v2, f.a);
      f.c.icall_this(f.site(7), guest_addr::Triangle_ClosestPoint, f.rec, f.query + ProximityQuery::kPoint, f.st,
                     f.st + WordPair::kSecond);
      float d2 = static_cast<float>(f.c.fpop());
      float s = ldf32(f.st), t = ldf32(f.st + WordPair::kSecond);
      for (int i = 0; i < 3; ++i) {
        uint32_t lane = kMeshLanes[i];
        stf32(f.q + lane, ldf32(f.a + lane) + s * ldf32(f.rec + ShapeRecord::kEdge0 + lane) +
                              t * ldf32(f.rec + ShapeRecord::kEdge1 + lane));
      }
      st32(f.q + Vec4::kW, 0);
      if (!policy(d2, fan, k)) return false;
      guest_copy(f.b, f.v2, 16);
    }
    uint32_t units = count > 2 ? count : 2;
    fan += MeshUnit::kSize * (units + 1);
  }
  return true;
}

// S4: the hit's direction from its corners, normalised above the threshold.
void hit_direction(GuestContext& c, uint32_t hit, float threshold) {
  float d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = ldf32(hit + FeatureHit::kCorner1 + kMeshLanes[i]) - ldf32(hit + FeatureHit::kCorner0 + kMeshLanes[i]);
  }
  float l2 = (((d[0] * d[0]) + (d[1] * d[1])) + (d[2] * d[2])) + (d[3] * d[3]);
  if (l2 >= ldf32(guest_data::FloatZero)) {
    c.fpush(static_cast<double>(l2));
    x87_op_fsqrt(c);
    float l = static_cast<float>(c.fpop());
    if (l > threshold) {
      float k = ldf32(guest_data::FloatOne) / l;
      for (float& x : d) x = x * k;
    }
  }
  for (int i = 0; i < 4; ++i) stf32(hit + FeatureHit::kDirection + kMeshLanes[i], d[i]);
}

// The corners and point of an edge hit.
void edge_hit_geometry(const MeshFrame& f, uint32_t hit) {
  guest_copy(hit + FeatureHit::kPoint, f.q, 16);
  guest_copy(hit + FeatureHit::kCorner0, f.a, 16);
  guest_copy(hit + FeatureHit::kCorner1, f.b, 16);
  guest_copy(hit + FeatureHit::kCorner2, f.a, 16);
  stf32(hit + FeatureHit::kCorner2 + Vec4::kY, ldf32(f.a + Vec4::kY) + ldf32(guest_data::FloatOne));
}

// S5 and the id: the kind of an edge hit from its region and its end-point unit.
void edge_hit_kind(uint32_t hit, uint32_t region, uint32_t unit) {
  st16(hit + FeatureHit::kId, ld16(unit + MeshUnit::kId));
  uint8_t ends = ld8(unit + MeshUnit::kFlags);
  st32(hit + FeatureHit::kKind, FeatureHit::kEdge);
  if (region == SegmentClosest::kStart && (ends & 1) != 0) {
    st32(hit + FeatureHit::kKind, FeatureHit::kEdgeEnd);
    st32(hit + FeatureHit::kSub, 0);
  } else if (region == SegmentClosest::kEnd && (ends & 2) != 0) {
    st32(hit + FeatureHit::kKind, FeatureHit::kEdgeEnd);
    st32(hit + FeatureHit::kSub, 1);
  }
}

void face_hit_geometry(const MeshFrame& f, uint32_t hit) {
  guest_copy(hit + FeatureHit::kPoint, f.q, 16);
  guest_copy(hit + FeatureHit::kCorner0, f.a, 16);
  guest_copy(hit + FeatureHit::kCorner1, f.b, 16);
  guest_copy(hit + FeatureHit::kCorner2, f.v2, 16);
}

bool flag_set(uint8_t flags, uint32_t bit) { return ((static_cast<uint32_t>(flags) >> (bit % 32)) & 1u) != 0; }

// Segment_IsPointNear on {from, to - from} with the hit's point.
bool near_edge(MeshFrame& f, uint32_t ret, uint32_t from, uint32_t to, uint32_t point) {
  guest_copy(f.rec, from, 16);
  sub4(f.rec + SegmentRecordExt::kExtent, to, from);
  f.c.icall_this(ret, guest_addr::Segment_IsPointNear, f.rec, point);
  return f.c.al() != 0;
}

// The direction (the carried normal), id, kind and S6 of a face hit on triangle k of fan.
void face_hit_kind(MeshFrame& f, uint32_t hit, uint32_t fan, uint32_t k) {
  {
    GuestLocal n(f.c, 16, 16);
    guest_copy(n.addr(), fan + MeshUnit::kPoint, 12);
    st32(n + Vec4::kW, 0);
    f.c.icall_std(f.site(8), guest_addr::Xgx_VectorTransform, hit + FeatureHit::kDirection, n.addr(), f.matrix);
  }
  guest_copy(hit + FeatureHit::kMatrix, f.matrix, 64);
  st16(hit + FeatureHit::kId, ld16(fan + MeshUnit::kId));
  st32(hit + FeatureHit::kKind, FeatureHit::kFace);
  uint8_t flags = ld8(fan + MeshUnit::kFlags);
  uint32_t triangles = ld8(fan + MeshUnit::kCount) - 2;
  uint32_t point = hit + FeatureHit::kPoint;
  uint32_t c0 = hit + FeatureHit::kCorner0, c1 = hit + FeatureHit::kCorner1, c2 = hit + FeatureHit::kCorner2;
  uint32_t sub = 0;
  bool boundary = false;
  if (k == 0 && flag_set(flags, 0) && near_edge(f, f.site(9), c0, c1, point)) {
    boundary = true;
    sub = 0;
  } else if (flag_set(flags, k + 1) && near_edge(f, f.site(10), c1, c2, point)) {
    boundary = true;
    sub = 1;
  } else if (k == triangles - 1 && flag_set(flags, triangles + 1) && near_edge(f, f.site(11), c2, c0, point)) {
    boundary = true;
    sub = 2;
  }
  if (boundary) {
    st32(hit + FeatureHit::kKind, FeatureHit::kFaceBoundary);
    st32(hit + FeatureHit::kSub, sub);
  }
}

// Runs a query body with its frame storage.
template <class Body>
void with_mesh_frame(GuestContext& c, GuestSite site, uint32_t matrix, uint32_t query, Body&& body) {
  GuestLocal v(c, 16, 16), a(c, 16, 16), b(c, 16, 16), v2(c, 16, 16), rec(c, 48, 16), q(c, 16, 16), st(c, 8, 4);
  MeshFrame f{c, site, matrix, query, v.addr(), a.addr(), b.addr(), v2.addr(), rec.addr(), q.addr(), st.addr()};
  body(f);
}

// The edge pass with its (empty) scratch mark released at the end.
bool marked_edge_pass(MeshFrame& f, uint32_t mesh, const SegmentPolicy& policy,
                      const std::function<void()>& after_walk) {
  GuestLocal mark(f.c, 8, 4);
  st32(mark.addr() + ScratchMark::kBlock, 0);
  bool done = edge_pass(f, mesh, policy);
  if (after_walk) after_walk();
  f.c.icall_this(f.site(12), guest_addr::ScratchStack_Free, mark.addr());
  return done;
}

bool edges_wanted(uint32_t mesh, uint8_t passes) {
  return (passes & ProximityQuery::kQueryEdges) != 0 && ld16(mesh + EdgeFaceMesh::kEdgeEnable) != 0;
}

}  // namespace

// (mesh, matrix, query): the nearest feature strictly within the radius into the query's hit;
// the radius becomes its distance. AL = 1 when one was kept.
GUEST_FUNCTION(0x2549A0, EdgeFaceMesh_FindNearest) {
  uint32_t mesh = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t query = c.arg(1);
  uint8_t passes = ld8(query + ProximityQuery::kPasses);
  float r = ldf32(query + ProximityQuery::kRadius);
  float best = r * r;
  bool found = false;
  uint32_t hit = query + ProximityQuery::kHit;
  with_mesh_frame(c, site, matrix, query, [&](MeshFrame& f) {
    if (edges_wanted(mesh, passes)) {
      uint32_t kept_unit = 0, kept_region = 0;
      marked_edge_pass(
          f, mesh,
          [&](float d2, uint32_t region, uint32_t unit) {
            if (d2 < best) {
              best = d2;
              edge_hit_geometry(f, hit);
              kept_region = region;
              kept_unit = unit;
            }
            return true;
          },
          [&] {
            if (kept_unit == 0) return;
            hit_direction(c, hit, ldf32(guest_data::NormaliseMinLength));
            guest_copy(hit + FeatureHit::kMatrix, matrix, 64);
            edge_hit_kind(hit, kept_region, kept_unit);
            found = true;
          });
    }
    if ((passes & ProximityQuery::kQueryFaces) != 0) {
      uint32_t kept_fan = 0, kept_k = 0;
      face_pass(f, mesh, [&](float d2, uint32_t fan, uint32_t k) {
        if (d2 < best) {
          best = d2;
          face_hit_geometry(f, hit);
          kept_fan = fan;
          kept_k = k;
        }
        return true;
      });
      if (kept_fan != 0) {
        face_hit_kind(f, hit, kept_fan, kept_k);
        found = true;
      }
    }
  });
  if (found) {
    float dist = 0.0f;
    if (!(best < 0.0f)) {
      c.fpush(static_cast<double>(best));
      x87_op_fsqrt(c);
      dist = static_cast<float>(c.fpop());
    }
    stf32(query + ProximityQuery::kRadius, dist);
  }
  c.set_al(found ? 1 : 0);
  c.ret(8);
}

GUEST_ENTRY(0x255D90, EdgeFaceMesh_FindNearest_Entry255D90, EdgeFaceMesh_FindNearest);

// (mesh, matrix, query): every feature strictly within the radius appended to the query's hit
// blocks. AL = 1 when this call appended one.
GUEST_FUNCTION(0x255DA0, EdgeFaceMesh_CollectWithin) {
  uint32_t mesh = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t query = c.arg(1);
  uint8_t passes = ld8(query + ProximityQuery::kPasses);
  float r = ldf32(query + ProximityQuery::kRadius);
  float limit = r * r;
  bool found = false;
  // A new hit slot at the end of the list, or 0 when no block could be had.
  auto append = [&](uint32_t ret) -> uint32_t {
    uint32_t count = ld32(query + ProximityQuery::kHitCount);
    uint32_t slot = count % FeatureHitBlock::kHits;
    if (slot == 0) {
      c.icall_cdecl(ret, guest_addr::MemAlloc, FeatureHitBlock::kSize, 0u);
      uint32_t block = c.g_eax;
      if (block == 0) return 0;
      st32(block + FeatureHitBlock::kNext, 0);
      if (count == 0) {
        st32(block + FeatureHitBlock::kPrevious, 0);
        st32(query + ProximityQuery::kFirstBlock, block);
      } else {
        uint32_t last = ld32(query + ProximityQuery::kLastBlock);
        st32(block + FeatureHitBlock::kPrevious, last);
        st32(last + FeatureHitBlock::kNext, block);
      }
      st32(query + ProximityQuery::kLastBlock, block);
    }
    st32(query + ProximityQuery::kHitCount, count + 1);
    return ld32(query + ProximityQuery::kLastBlock) + FeatureHit::kSize * (slot + 1);
  };
  with_mesh_frame(c, site, matrix, query, [&](MeshFrame& f) {
    if (edges_wanted(mesh, passes)) {
      bool whole = marked_edge_pass(
          f, mesh,
          [&](float d2, uint32_t region, uint32_t unit) {
            if (!(d2 < limit)) return true;
            uint32_t hit = append(site(13));
            if (hit == 0) return false;
            edge_hit_geometry(f, hit);
            hit_direction(c, hit, ldf32(guest_data::NormaliseMinLength_2F03A0));
            guest_copy(hit + FeatureHit::kMatrix, matrix, 64);
            edge_hit_kind(hit, region, unit);
            found = true;
            return true;
          },
          {});
      if (!whole) return;
    }
    if ((passes & ProximityQuery::kQueryFaces) != 0) {
      face_pass(f, mesh, [&](float d2, uint32_t fan, uint32_t k) {
        if (!(d2 < limit)) return true;
        uint32_t hit = append(site(14));
        if (hit == 0) return false;
        face_hit_geometry(f, hit);
        face_hit_kind(f, hit, fan, k);
        found = true;
        return true;
      });
    }
  });
  c.set_al(found ? 1 : 0);
  c.ret(8);
}
