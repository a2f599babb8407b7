// The working frame shared by the segment-rectangle and segment-triangle queries: best and the
// parameters of the best pair, candidate values that the sub-queries fill through pointers, the
// edge record and the point they are given, and the sub-queries themselves.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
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
