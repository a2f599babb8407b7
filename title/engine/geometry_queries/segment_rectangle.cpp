// The squared distance between a segment and a rectangle (edges taken as perpendicular), with the
// parameters r, s, t of the closest pair: the unconstrained minimiser, then a region tree whose
// boundary candidates are measured by the segment-segment and point-rectangle queries.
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

// Where a parameter lies against [0, U]: below 0, inside (the ends included), above U (or NaN).
enum RectSide : int { kRectBelow = 0, kRectInside = 1, kRectAbove = 2 };

RectSide rect_side(float v, float one) {
  if (v < 0.0f) return kRectBelow;
  return v <= one ? kRectInside : kRectAbove;
}

// Return addresses of the sub-queries of each region, in the order they run (0: no call), by
// the group of r (before the origin, along, beyond the end point), then s, then t.
struct RectRegionSites {
  uint32_t first, second, face;
};
constexpr RectRegionSites kRectSites[3][3][3] = {
    // r < 0: the candidates end with the point query from the segment's origin.
    {{{0x220716, 0x220791, 0x221001}, {0x22088B, 0, 0x2208D5}, {0x2208F2, 0x2209DC, 0x221001}},
     {{0x220A6E, 0, 0x220AB8}, {0, 0, 0x220AF6}, {0x220BDC, 0, 0x220AB8}},
     {{0x220CC0, 0x220791, 0x221001}, {0x220DA4, 0, 0x220DF3}, {0x220E8B, 0x220F7A, 0x221001}}},
    // 0 <= r <= U: edges only, the inside region in closed form.
    {{{0x2210C6, 0x2215C1, 0}, {0x221136, 0, 0}, {0x221153, 0x2218BF, 0}},
     {{0x221261, 0, 0}, {0, 0, 0}, {0x22144D, 0, 0}},
     {{0x221541, 0x2215C1, 0}, {0x2216E2, 0, 0}, {0x2217CD, 0x2218BF, 0}}},
    // r > U (or NaN): the candidates end with the point query from the segment's end point.
    {{{0x221993, 0x22211A, 0x2229E8}, {0x2219B9, 0, 0x221B07}, {0x221B24, 0x221C0E, 0x2229E8}},
     {{0x221CF9, 0, 0x221DE6}, {0, 0, 0x221EBB}, {0x221FA6, 0, 0x222333}},
     {{0x22209A, 0x22211A, 0x2229E8}, {0x222241, 0, 0x222333}, {0x222340, 0x22242F, 0x2229E8}}},
};
// The parallel case's six candidates.
constexpr uint32_t kRectParallelSites[6] = {0x2225B8, 0x222608, 0x22272A,
                                            0x222851, 0x2228DC, 0x2229E8};

// The rectangle's edges: s = 0 (P, E1) or s = 1 (P + E0, E1); t = 0 (P, E0) or t = 1 (P + E1, E0).
void rect_s_edge(const SegmentShapeQuery& q, bool far) {
  q.build_edge(far ? Triangle::kEdge0 : 0, Triangle::kEdge1);
}
void rect_t_edge(const SegmentShapeQuery& q, bool far) {
  q.build_edge(far ? Triangle::kEdge1 : 0, Triangle::kEdge0);
}

// Parallel (or degenerate): the four edges, then the segment's origin and end point.
void rect_parallel(const SegmentShapeQuery& q) {
  const uint32_t* sites = kRectParallelSites;
  rect_t_edge(q, false);  // (P, E0)
  q.set(F::kBest, q.edge_query(sites[0], F::kR, F::kS));
  q.set(F::kT, 0.0f);
  rect_s_edge(q, false);  // (P, E1)
  float d = q.edge_query(sites[1], F::kR2, F::kT2);
  q.offer(d, q.get(F::kR2), 0.0f, q.get(F::kT2));
  rect_t_edge(q, true);  // (P + E1, E0)
  d = q.edge_query(sites[2], F::kR2, F::kS2);
  q.offer(d, q.get(F::kR2), q.get(F::kS2), q.one);
  rect_s_edge(q, true);  // (P + E0, E1)
  d = q.edge_query(sites[3], F::kR2, F::kT2);
  q.offer(d, q.get(F::kR2), q.one, q.get(F::kT2));
  q.build_point(false);
  d = q.point_query_at(sites[4], F::kS2, F::kT2);
  q.offer(d, 0.0f, q.get(F::kS2), q.get(F::kT2));
  q.face_finish(sites[5], true);
}

// The squared distance at the unconstrained minimiser (r, s, t), in the title's grouping.
float rect_closed_form(const SegmentShapeQuery& q, const SegmentShapeTerms& k, float kf) {
  float r = q.get(F::kR), s = q.get(F::kS), t = q.get(F::kT);
  float g0 = ((t * k.a02 + s * k.a01) + k.a00 * r) + k.b0 * kf;
  float g2 = (t * k.a22 + r * k.a02) + k.b2 * kf;
  float g1 = (s * k.a11 + r * k.a01) + k.b1 * kf;
  float sum = (r * g0 + t * g2) + g1 * s;
  return ((sum + k.diff[2] * k.diff[2]) + k.diff[1] * k.diff[1]) + k.diff[0] * k.diff[0];
}

// The region tree below the root: group 0 for r < 0, 1 along the segment, 2 beyond its end.
void rect_regions(const SegmentShapeQuery& q, const SegmentShapeTerms& k, float kf, int group) {
  RectSide ss = rect_side(q.get(F::kS), q.one);
  RectSide ts = rect_side(q.get(F::kT), q.one);
  const RectRegionSites& sites = kRectSites[group][ss][ts];
  bool end = group == 2;
  if (ss == kRectInside && ts == kRectInside) {
    if (group == 1) {
      q.set(F::kBest, rect_closed_form(q, k, kf));
      return;
    }
    q.face_only(sites.face, end);
    return;
  }
  if (ss != kRectInside) {
    rect_s_edge(q, ss == kRectAbove);
    q.set(F::kBest, q.edge_query(sites.first, F::kR, F::kT));
    q.set(F::kS, ss == kRectAbove ? q.one : 0.0f);
    if (ts != kRectInside) {
      rect_t_edge(q, ts == kRectAbove);
      q.set(F::kCandidate, q.edge_query(sites.second, F::kR2, F::kS2));
      q.offer(q.get(F::kCandidate), q.get(F::kR2), q.get(F::kS2),
              ts == kRectAbove ? q.one : 0.0f);
    }
  } else {
    rect_t_edge(q, ts == kRectAbove);
    q.set(F::kBest, q.edge_query(sites.first, F::kR, F::kS));
    q.set(F::kT, ts == kRectAbove ? q.one : 0.0f);
  }
  if (group != 1) q.face_finish(sites.face, end);
}

}  // namespace

// cdecl (segment, rectangle, outR, outS, outT): ST0 = |squared distance| between the segment and
// the rectangle; the out-parameters (each skipped when 0) receive r, s, t of the closest pair.
GUEST_FUNCTION(0x220210, SegmentRectangle_SqrDistance) {
  run_segment_shape_query(c, guest_addr::PointRectangle_SqrDistance, [&](SegmentShapeQuery& q) {
    SegmentShapeTerms k{};
    auto [dx, dy, dz, x0, y0, z0, x1, y1, z1] = segment_shape_vectors(q.segment, q.shape, k);
    const float* diff = k.diff;
    k.a00 = (dx * dx + dy * dy) + dz * dz;
    k.a01 = 0.0f - ((dz * z0 + dy * y0) + dx * x0);
    k.a02 = 0.0f - ((dz * z1 + dy * y1) + dx * x1);
    k.a11 = (x0 * x0 + y0 * y0) + z0 * z0;
    k.a22 = (x1 * x1 + y1 * y1) + z1 * z1;
    k.b0 = 0.0f - ((diff[2] * dz + diff[1] * dy) + diff[0] * dx);
    k.b1 = (diff[2] * z0 + diff[1] * y0) + diff[0] * x0;
    k.b2 = (diff[2] * z1 + diff[1] * y1) + diff[0] * x1;
    float cof00 = k.a22 * k.a11;
    float cof01 = 0.0f - k.a22 * k.a01;
    float cof02 = 0.0f - k.a11 * k.a02;
    float det = (cof02 * k.a02 + cof01 * k.a01) + cof00 * k.a00;
    if (!(std::fabs(det) >= ldf32(guest_data::SegmentParallelTolerance))) {
      rect_parallel(q);
      return;
    }
    float r = segment_shape_minimiser(q, k, det, cof00, cof01, cof02, k.a02 * k.a01);
    int group = r < 0.0f ? 0 : (r <= q.one ? 1 : 2);
    rect_regions(q, k, ldf32(guest_data::FloatTwo), group);
  });
}
