// The working frame shared by the segment-rectangle and segment-triangle queries: best and the
// parameters of the best pair, candidate values that the sub-queries fill through pointers, the
// edge record and the point they are given, and the sub-queries themselves.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"

// A SegmentDesc at `record` built from the corner and edges of a rectangle or triangle (the
// Triangle layout): origin = the corner (+ the vector at origin_add when not 0), direction = the
// vector at direction (copied, or minus the vector at direction_sub when not 0); all four lanes.
inline void segment_from_edges(uint32_t record, uint32_t shape, uint32_t origin_add,
                               uint32_t direction, uint32_t direction_sub = 0) {
  GuestVec4 p{shape + Triangle::kCorner};
  GuestVec4 o{record + SegmentDesc::kOrigin}, d{record + SegmentDesc::kDirection};
  if (origin_add == 0) {
    o.copy_from(p);
  } else {
    for (uint32_t i = 0; i < 4; ++i) o.set(i, p.get(i) + ldf32(shape + origin_add + 4 * i));
  }
  if (direction_sub == 0) {
    d.copy_from(GuestVec4{shape + direction});
    return;
  }
  for (uint32_t i = 0; i < 4; ++i)
    d.set(i, ldf32(shape + direction + 4 * i) - ldf32(shape + direction_sub + 4 * i));
}

struct SegmentShapeQuery {
  GuestContext& c;
  uint32_t segment;      // the caller's SegmentDesc
  uint32_t shape;        // the caller's rectangle or triangle (corner, edge0, edge1)
  uint32_t frame;        // SegmentShapeFrame on the guest stack
  uint32_t point_query;  // the point-shape query's guest address
  float one;

  uint32_t at(uint32_t field) const { return frame + field; }
  float get(uint32_t field) const { return ldf32(frame + field); }
  void set(uint32_t field, float v) const { stf32(frame + field, v); }

  // The edge record of one of the shape's edges (see segment_from_edges).
  void build_edge(uint32_t origin_add, uint32_t direction, uint32_t direction_sub = 0) const {
    segment_from_edges(at(SegmentShapeFrame::kEdge), shape, origin_add, direction, direction_sub);
  }
  // SegmentSegment_SqrDistance(segment, edge record, out_a, out_b): the distance, popped.
  float edge_query(uint32_t ret, uint32_t out_a, uint32_t out_b) const {
    c.icall_cdecl(ret, guest_addr::SegmentSegment_SqrDistance, segment,
                  at(SegmentShapeFrame::kEdge), at(out_a), at(out_b));
    return static_cast<float>(c.fpop());
  }
  // The frame's point: the segment's origin (a copy) or its end point S + D.
  void build_point(bool end) const {
    GuestVec4 s{segment + SegmentDesc::kOrigin}, d{segment + SegmentDesc::kDirection};
    GuestVec4 p{at(SegmentShapeFrame::kPoint)};
    if (!end) {
      p.copy_from(s);
      return;
    }
    for (uint32_t i = 0; i < 4; ++i) p.set(i, s.get(i) + d.get(i));
  }
  // The point-shape query (frame point, shape, out_s, out_t): the distance, popped.
  float point_query_at(uint32_t ret, uint32_t out_s, uint32_t out_t) const {
    c.icall_cdecl(ret, point_query, at(SegmentShapeFrame::kPoint), shape, at(out_s), at(out_t));
    return static_cast<float>(c.fpop());
  }
  // A later candidate wins only when best is strictly greater (a NaN on either side keeps best).
  void offer(float q, float r, float s, float t) const {
    if (get(SegmentShapeFrame::kBest) > q) {
      set(SegmentShapeFrame::kBest, q);
      set(SegmentShapeFrame::kR, r);
      set(SegmentShapeFrame::kS, s);
      set(SegmentShapeFrame::kT, t);
    }
  }
  // The point finishes: the segment's origin (r = 0) or end point (r = U) against the shape.
  void face_finish(uint32_t ret, bool end) const {
    build_point(end);
    float q = point_query_at(ret, SegmentShapeFrame::kS2, SegmentShapeFrame::kT2);
    offer(q, end ? one : 0.0f, get(SegmentShapeFrame::kS2), get(SegmentShapeFrame::kT2));
  }
  // The face alone, its query writing s and t themselves: best without a comparison.
  void face_only(uint32_t ret, bool end) const {
    build_point(end);
    set(SegmentShapeFrame::kBest, point_query_at(ret, SegmentShapeFrame::kS, SegmentShapeFrame::kT));
    set(SegmentShapeFrame::kR, end ? one : 0.0f);
  }
};

// The coefficients of the squared distance over (r, s, t) (a12 is not formed for a rectangle),
// and diff = the shape's corner - the segment's origin.
struct SegmentShapeTerms {
  float a00, a01, a02, a11, a12, a22, b0, b1, b2;
  float diff[4];
};

// The vectors the coefficients are formed from: diff (four lanes), then x, y, z of the segment's
// direction and of the shape's two edges.
struct SegmentShapeVectors {
  float dx, dy, dz;
  float x0, y0, z0;
  float x1, y1, z1;
};
inline SegmentShapeVectors segment_shape_vectors(uint32_t segment, uint32_t shape,
                                                 SegmentShapeTerms& k) {
  GuestVec4 sv{segment + SegmentDesc::kOrigin}, dv{segment + SegmentDesc::kDirection};
  GuestVec4 pv{shape + Triangle::kCorner}, e0{shape + Triangle::kEdge0};
  GuestVec4 e1{shape + Triangle::kEdge1};
  for (uint32_t i = 0; i < 4; ++i) k.diff[i] = pv.get(i) - sv.get(i);
  return {dv.get(0), dv.get(1), dv.get(2), e0.get(0), e0.get(1),
          e0.get(2), e1.get(0), e1.get(1), e1.get(2)};
}

// The unconstrained minimiser (r, s, t) from the cofactors, into the frame; answers r.
inline float segment_shape_minimiser(const SegmentShapeQuery& q, const SegmentShapeTerms& k,
                                     float det, float cof00, float cof01, float cof02,
                                     float cof12) {
  float inv_det = q.one / det;
  float nb0 = 0.0f - inv_det * k.b0;
  float nb1 = 0.0f - inv_det * k.b1;
  float nb2 = 0.0f - inv_det * k.b2;
  float r = (nb2 * cof02 + nb1 * cof01) + nb0 * cof00;
  float cof11 = k.a22 * k.a00 - k.a02 * k.a02;
  float s = (cof11 * nb1 + nb2 * cof12) + nb0 * cof01;
  float cof22 = k.a11 * k.a00 - k.a01 * k.a01;
  float t = (cof22 * nb2 + nb1 * cof12) + nb0 * cof02;
  q.set(SegmentShapeFrame::kR, r);
  q.set(SegmentShapeFrame::kS, s);
  q.set(SegmentShapeFrame::kT, t);
  return r;
}

// A segment-shape query, cdecl (segment, shape, outR, outS, outT): the frame on the guest stack,
// `solve(q)` leaves best, r, s, t in it; then the exit writes r, s, t through the out-pointers
// that are not 0, in that order, and pushes |best|.
template <class Solve>
void run_segment_shape_query(GuestContext& c, uint32_t point_query, Solve solve) {
  uint32_t segment = c.arg(0);
  uint32_t shape = c.arg(1);
  float best, r, s, t;
  {
    GuestLocal frame(c, SegmentShapeFrame::kSize, 4);
    SegmentShapeQuery q{c, segment, shape, frame.addr(), point_query,
                        ldf32(guest_data::FloatOne)};
    solve(q);
    best = q.get(SegmentShapeFrame::kBest);
    r = q.get(SegmentShapeFrame::kR);
    s = q.get(SegmentShapeFrame::kS);
    t = q.get(SegmentShapeFrame::kT);
  }
  const float outs[3] = {r, s, t};
  for (int i = 0; i < 3; ++i) {
    uint32_t ptr = c.arg(2 + i);
    if (ptr != 0) stf32(ptr, outs[i]);
  }
  c.fpush(std::fabs(static_cast<double>(best)));
  c.ret(0);
}
