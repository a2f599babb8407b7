// The squared distance from a point to a solid oriented box and from a point to a segment, with
// the nearest point's coordinates on the shape.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"

// cdecl (point, box, out0, out1, out2): ST0 = the sum of the squared excesses of the point's
// projections beyond the half-extents along the three axes (taken as unit and perpendicular).
// With out0 not 0 the box coordinates u0, u1, u2 of the nearest point go through all three
// pointers; out1 and out2 are not tested.
GUEST_FUNCTION(0x21F670, PointOrientedBox_SqrDistance) {
  uint32_t point = c.arg(0);
  uint32_t box = c.arg(1);
  GuestVec4 p{point}, o{box + OrientedBoxDesc::kOrigin};
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = p.get(i) - o.get(i);
  float u[3];
  float sq = 0.0f;
  for (uint32_t i = 0; i < 3; ++i) {
    GuestVec4 axis{box + OrientedBoxDesc::kAxes + i * OrientedBoxDesc::kAxisStride};
    float proj = (axis.get(2) * d[2] + axis.get(1) * d[1]) + axis.get(0) * d[0];
    float extent = ldf32(box + OrientedBoxDesc::kExtents + 4 * i);
    if (proj < 0.0f - extent) {
      float excess = proj + extent;
      sq = sq + excess * excess;
      u[i] = 0.0f - extent;
    } else if (proj > extent) {
      float excess = proj - extent;
      sq = sq + excess * excess;
      u[i] = extent;
    } else {
      u[i] = proj;  // inside the slab, or a NaN projection
    }
  }
  if (c.arg(2) != 0) {
    for (int i = 0; i < 3; ++i) stf32(c.arg(2 + i), u[i]);
  }
  c.fpush(static_cast<double>(sq));
  c.ret(0);
}

// cdecl (point, segment, outR): ST0 = the squared distance from the point to the segment, summed
// on the x87 stack (z, y, then x) without a final rounding to single precision; outR (skipped
// when 0) receives the nearest point's parameter r.
GUEST_FUNCTION(0x21F8D0, PointSegment_SqrDistance) {
  uint32_t point = c.arg(0);
  uint32_t segment = c.arg(1);
  uint32_t out_r = c.arg(2);
  GuestVec4 p{point}, s{segment + SegmentDesc::kOrigin}, dir{segment + SegmentDesc::kDirection};
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = p.get(i) - s.get(i);
  float dx = dir.get(0), dy = dir.get(1), dz = dir.get(2);
  float dot = (d[2] * dz + d[1] * dy) + d[0] * dx;
  float r;
  float e[3] = {d[0], d[1], d[2]};
  if (!(dot <= 0.0f)) {
    float len2 = (dx * dx + dy * dy) + dz * dz;
    if (!(len2 <= dot)) {
      r = dot / len2;
      e[0] = d[0] - dx * r;
      e[1] = d[1] - dy * r;
      e[2] = d[2] - dz * r;
    } else {
      r = ldf32(guest_data::FloatOne);
      e[0] = d[0] - dx;
      e[1] = d[1] - dy;
      e[2] = d[2] - dz;
    }
  } else {
    r = 0.0f;
  }
  if (out_r != 0) stf32(out_r, r);
  double sum = c.fprec(static_cast<double>(e[2]) * static_cast<double>(e[2]));
  sum = c.fprec(sum + c.fprec(static_cast<double>(e[1]) * static_cast<double>(e[1])));
  sum = c.fprec(sum + c.fprec(static_cast<double>(e[0]) * static_cast<double>(e[0])));
  c.fpush(sum);
  c.ret(0);
}
