// The squared distance between a segment and a triangle, with the parameters r, s, t of the
// closest pair: the unconstrained minimiser, then a region tree whose boundary candidates are
// measured by the segment-segment and point-triangle queries.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/engine/geometry_queries/segment_shape_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

namespace F = SegmentShapeFrame;

// The groups of r: along the segment, before its origin, beyond its end point (or NaN).
enum TriGroup : int { kTriAlong = 0, kTriBefore = 1, kTriBeyond = 2 };

// Return addresses of each region's sub-queries in the order they run (0: no call), by group
// and region 1 to 7.
struct TriRegionSites {
  uint32_t first, second, face;
};
constexpr TriRegionSites kTriSites[3][7] = {
    {{0, 0, 0}, {0x2239D3, 0, 0}, {0x22394A, 0, 0}, {0x22387F, 0x2238FB, 0}, {0x223FCD, 0, 0},
     {0x223CE4, 0x223E43, 0}, {0x223B44, 0x223E43, 0}},
    {{0, 0, 0x223365}, {0x2232F3, 0, 0x2237AB}, {0x223242, 0, 0x2237AB},
     {0x223125, 0x2231A1, 0x223225}, {0x223757, 0, 0x2237AB}, {0x22346E, 0x2235CD, 0x223225},
     {0x2233EE, 0x2235CD, 0x223225}},
    {{0, 0, 0x22454A}, {0x224394, 0, 0x22447F}, {0x22422C, 0, 0x224317},
     {0x224084, 0x224100, 0x22508E}, {0x224BBF, 0, 0x224CB5}, {0x224813, 0x22496F, 0x22508E},
     {0x2245DC, 0x224738, 0x22508E}},
};
constexpr uint32_t kTriParallelSites[5] = {0x224D29, 0x224D7A, 0x224EF5, 0x224F84, 0x22508E};

// The triangle's sides: edge0 (P, E0), edge1 (P, E1), the third edge (P + E0, E1 - E0).
void segtri_edge0(const SegmentShapeQuery& q) { q.build_edge(0, Triangle::kEdge0); }
void segtri_edge1(const SegmentShapeQuery& q) { q.build_edge(0, Triangle::kEdge1); }
void tri_third_edge(const SegmentShapeQuery& q) {
  q.build_edge(Triangle::kEdge0, Triangle::kEdge1, Triangle::kEdge0);
}

// Parallel: edge0, edge1, the third edge, then the segment's origin and end point.
void tri_parallel(const SegmentShapeQuery& q) {
  const uint32_t* sites = kTriParallelSites;
  segtri_edge0(q);
  q.set(F::kBest, q.edge_query(sites[0], F::kR, F::kS));
  q.set(F::kT, 0.0f);
  segtri_edge1(q);
  float d = q.edge_query(sites[1], F::kR2, F::kT2);
  q.offer(d, q.get(F::kR2), 0.0f, q.get(F::kT2));
  tri_third_edge(q);
  d = q.edge_query(sites[2], F::kR2, F::kT2);
  q.offer(d, q.get(F::kR2), q.one - q.get(F::kT2), q.get(F::kT2));
  q.build_point(false);
  d = q.point_query_at(sites[3], F::kS2, F::kT2);
  q.offer(d, 0.0f, q.get(F::kS2), q.get(F::kT2));
  q.face_finish(sites[4], true);
}

// The quadratic at the unconstrained minimiser (r, s, t), in the title's grouping.
float tri_interior(const SegmentShapeQuery& q, const SegmentShapeTerms& k, float kf) {
  float r = q.get(F::kR), s = q.get(F::kS), t = q.get(F::kT);
  float qt = (((k.a22 * t + k.a12 * s) + k.a02 * r) + kf * k.b2) * t;
  float qs = (((k.a12 * t + k.a11 * s) + k.a01 * r) + kf * k.b1) * s;
  float qr = (((k.a02 * t + k.a01 * s) + k.a00 * r) + kf * k.b0) * r;
  return ((((qt + qs) + qr) + k.diff[0] * k.diff[0]) + k.diff[2] * k.diff[2]) +
         k.diff[1] * k.diff[1];
}

// Region 1 inside the triangle; 2 to 4 with s + t <= U and s or t below 0; 5 to 7 beyond the
// third edge (s + t > U or NaN): 7 for s < 0, else 6 for t < 0, else 5.
int tri_region(float s, float t, float one) {
  if (!(t + s <= one)) {
    if (s < 0.0f) return 7;
    return t < 0.0f ? 6 : 5;
  }
  if (s < 0.0f) return t < 0.0f ? 4 : 3;
  return t < 0.0f ? 2 : 1;
}

void tri_regions(const SegmentShapeQuery& q, const SegmentShapeTerms& k, float kf, TriGroup group) {
  int region = tri_region(q.get(F::kS), q.get(F::kT), q.one);
  const TriRegionSites& sites = kTriSites[group][region - 1];
  bool end = group == kTriBeyond;
  if (region == 1) {
    if (group == kTriAlong) {
      q.set(F::kBest, tri_interior(q, k, kf));
    } else {
      q.face_only(sites.face, end);
    }
    return;
  }
  // The first side: edge0 for 2 and 6, edge1 for 3, 4 and 7, the third edge for 5.
  if (region == 2 || region == 6) {
    segtri_edge0(q);
    q.set(F::kBest, q.edge_query(sites.first, F::kR, F::kS));
    q.set(F::kT, 0.0f);
  } else if (region == 5) {
    tri_third_edge(q);
    q.set(F::kBest, q.edge_query(sites.first, F::kR, F::kT));
    q.set(F::kS, q.one - q.get(F::kT));
  } else {
    segtri_edge1(q);
    q.set(F::kBest, q.edge_query(sites.first, F::kR, F::kT));
    q.set(F::kS, 0.0f);
  }
  // The second side: edge0 for 4, the third edge for 6 and 7.
  if (region == 4) {
    segtri_edge0(q);
    q.set(F::kCandidate, q.edge_query(sites.second, F::kR2, F::kS2));
    q.offer(q.get(F::kCandidate), q.get(F::kR2), q.get(F::kS2), 0.0f);
  } else if (region == 6 || region == 7) {
    tri_third_edge(q);
    q.set(F::kCandidate, q.edge_query(sites.second, F::kR2, F::kT2));
    float t2 = q.get(F::kT2);
    q.offer(q.get(F::kCandidate), q.get(F::kR2), q.one - t2, t2);
  }
  if (group != kTriAlong) q.face_finish(sites.face, end);
}

}  // namespace

// cdecl (segment, triangle, outR, outS, outT): ST0 = |squared distance| between the segment and
// the triangle; the out-parameters (each skipped when 0) receive r, s, t of the closest pair.
GUEST_FUNCTION(0x222A80, SegmentTriangle_SqrDistance) {
  run_segment_shape_query(c, guest_addr::PointTriangle_SqrDistance, [&](SegmentShapeQuery& q) {
    SegmentShapeTerms k{};
    auto [dx, dy, dz, x0, y0, z0, x1, y1, z1] = segment_shape_vectors(q.segment, q.shape, k);
    const float* diff = k.diff;
    GuestVec4 dv{q.segment + SegmentDesc::kDirection};
    float nd[4];
    for (uint32_t i = 0; i < 4; ++i) nd[i] = 0.0f - dv.get(i);
    k.a00 = (dx * dx + dy * dy) + dz * dz;
    k.a01 = (nd[1] * y0 + nd[2] * z0) + nd[0] * x0;
    k.a02 = (nd[1] * y1 + nd[2] * z1) + nd[0] * x1;
    k.a11 = (x0 * x0 + y0 * y0) + z0 * z0;
    k.a12 = (z0 * z1 + y0 * y1) + x0 * x1;
    k.a22 = (z1 * z1 + y1 * y1) + x1 * x1;
    k.b0 = 0.0f - ((dx * diff[0] + dz * diff[2]) + dy * diff[1]);
    k.b1 = (z0 * diff[2] + y0 * diff[1]) + x0 * diff[0];
    k.b2 = (z1 * diff[2] + y1 * diff[1]) + x1 * diff[0];
    float cof00 = k.a22 * k.a11 - k.a12 * k.a12;
    float cof01 = k.a12 * k.a02 - k.a22 * k.a01;
    float cof02 = k.a12 * k.a01 - k.a11 * k.a02;
    float det = (cof02 * k.a02 + cof01 * k.a01) + cof00 * k.a00;
    float nx = y0 * z1 - y1 * z0;
    float ny = x1 * z0 - x0 * z1;
    float nz = y1 * x0 - x1 * y0;
    // Parallel to the plane: (D.N)^2 below tolerance |N|^2 |D|^2, or a NaN on either side.
    float triple = (dz * nz + dy * ny) + nx * dx;
    float lhs = triple * triple;
    float nn = (nz * nz + ny * ny) + nx * nx;
    float rhs = (nn * k.a00) * ldf32(guest_data::SegmentParallelTolerance);
    if (!(lhs >= rhs)) {
      tri_parallel(q);
      return;
    }
    float cof12 = k.a02 * k.a01 - k.a12 * k.a00;
    float r = segment_shape_minimiser(q, k, det, cof00, cof01, cof02, cof12);
    TriGroup group = r < 0.0f ? kTriBefore : (r <= q.one ? kTriAlong : kTriBeyond);
    tri_regions(q, k, ldf32(guest_data::FloatTwo), group);
  });
}
