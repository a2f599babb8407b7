// The per-kind shape routines: sphere, segment and triangle moved by a matrix and bounded by
// boxes, and the point queries on segments and triangles (closest point, near test).
#include "title/engine/large_routine_driver/shapes.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/engine/scene_base/collision_volume.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kShapeLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// Segment_ClosestPoint loads the point and the segment into these before it stores, so its output
// may overlap either input.
struct ShapeV4 {
  float v[4];
};

ShapeV4 shape_load(uint32_t a) {
  return {{ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}};
}

void shape_store(uint32_t a, const ShapeV4& p) {
  for (int i = 0; i < 4; ++i) stf32(a + kShapeLanes[i], p.v[i]);
}

// Adds w too, so a segment's end carries the sum of the stored w lanes.
ShapeV4 shape_add(const ShapeV4& a, const ShapeV4& b) {
  return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
}

// Leaves w out, so lengths and projections depend on x, y and z alone. Regrouping the sum could
// change its last bit.
float shape_dot3(const ShapeV4& a, const ShapeV4& b) {
  return ((a.v[0] * b.v[0]) + (a.v[1] * b.v[1])) + (a.v[2] * b.v[2]);
}

// A point moved by m: its w set to 1 first, written back whole, then w = 0.
void shape_move_point(GuestContext& c, uint32_t ret, uint32_t point, uint32_t m) {
  // With w = 1 the matrix's translation counts in full; the w held before is lost.
  stf32(point + Vec4::kW, ldf32(guest_data::FloatOne));
  {
    GuestLocal out(c, 16, 16);
    c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), point, m);
    guest_copy(point, out.addr(), 16);
  }
  // Integer 0 has the bits of 0.0f. The box and closest-point routines carry w along, so a moved
  // point enters them with w = 0.
  st32(point + Vec4::kW, 0);
}

// A direction turned by m with the w it holds.
void shape_move_vector(GuestContext& c, uint32_t ret, uint32_t vec, uint32_t m) {
  GuestLocal out(c, 16, 16);
  // The stored w decides whether translation applies: 0 gives a pure turn, 1 adds the translation
  // as for a point.
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), vec, m);
  guest_copy(vec, out.addr(), 16);
}

// The box of a set of points grown by (g, g, g, 0).
void shape_store_box(uint32_t box, ShapeV4 lo, ShapeV4 hi, float g) {
  for (int i = 0; i < 3; ++i) {
    lo.v[i] = lo.v[i] - g;
    hi.v[i] = hi.v[i] + g;
  }
  shape_store(box + Aabb::kMin, lo);
  shape_store(box + Aabb::kMax, hi);
}

// Widens lo and hi in place. Both must start from one of the points, as the callers do; starting
// from zero would pull the origin into the box.
void shape_take(ShapeV4& lo, ShapeV4& hi, const ShapeV4& p) {
  for (int i = 0; i < 4; ++i) {
    if (p.v[i] < lo.v[i]) lo.v[i] = p.v[i];
    if (p.v[i] > hi.v[i]) hi.v[i] = p.v[i];
  }
}

float shape_clamp01(float x) {
  if (x < 0.0f) return 0.0f;
  if (x > 1.0f) return 1.0f;
  return x;
}

}  // namespace

// (sphere, box): the sphere's box through the list library's sphere box.
GUEST_FUNCTION(0x250EA0, Sphere_GetBounds) {
  uint32_t self = c.g_ecx;
  // The box goes in as the callee's ECX; the centre's address and the radius are its stack
  // arguments.
  c.icall_this(site(1), guest_addr::BoundingBox_FromSphere, c.arg(0), self + SphereRecord::kCentre,
               ldf32(self + SphereRecord::kRadius));
  c.ret(4);
}

// (segment, matrix): moves the origin and turns the extent.
GUEST_FUNCTION(0x251C50, Segment_Transform) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  shape_move_point(c, site(1), self + SegmentRecord::kStart, m);
  shape_move_vector(c, site(2), self + SegmentRecord::kVector, m);
  c.ret(4);
}

// The shape dispatcher's kind-1 entry: runs Segment_Transform as it is.
GUEST_FUNCTION(0x250EC0, Segment_TransformEntry) { Segment_Transform(); }

GUEST_FUNCTION(0x250ED0, Sphere_Transform) {
  shape_move_point(c, site(1), c.g_ecx + SphereRecord::kCentre, c.arg(0));
  c.ret(4);
}

// The corner moves as a point and the edges as vectors relative to it, so translation enters once
// as long as both edges hold w = 0. The thickness is not scaled.
GUEST_FUNCTION(0x250F20, Triangle_Transform) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  shape_move_point(c, site(1), self + ShapeRecord::kCorner, m);
  shape_move_vector(c, site(2), self + ShapeRecord::kEdge0, m);
  shape_move_vector(c, site(3), self + ShapeRecord::kEdge1, m);
  c.ret(4);
}

GUEST_FUNCTION(0x250FD0, Segment_GetBounds) {
  uint32_t self = c.g_ecx;
  ShapeV4 a = shape_load(self + SegmentRecord::kStart);
  ShapeV4 e = shape_add(a, shape_load(self + SegmentRecord::kVector));
  ShapeV4 lo = a, hi = a;
  shape_take(lo, hi, e);
  shape_store_box(c.arg(0), lo, hi, ldf32(self + SegmentRecord::kRadius));
  c.ret(4);
}

// Bounds four points, the last being the corner plus both edges, so the box can exceed the
// triangle's own: edges (1, 0, 0) and (1, 1, 0) from the origin reach x = 2, the triangle only x =
// 1.
GUEST_FUNCTION(0x2512F0, Triangle_GetBounds) {
  uint32_t self = c.g_ecx;
  ShapeV4 p0 = shape_load(self + ShapeRecord::kCorner);
  ShapeV4 e0 = shape_load(self + ShapeRecord::kEdge0);
  ShapeV4 e1 = shape_load(self + ShapeRecord::kEdge1);
  ShapeV4 p1 = shape_add(p0, e0);
  ShapeV4 p2 = shape_add(p0, e1);
  ShapeV4 p3 = shape_add(p1, e1);
  ShapeV4 lo = p0, hi = p0;
  shape_take(lo, hi, p1);
  shape_take(lo, hi, p2);
  shape_take(lo, hi, p3);
  shape_store_box(c.arg(0), lo, hi, ldf32(self + ShapeRecord::kThickness));
  c.ret(4);
}

// (segment, point, out): the closest point of the segment; EAX = 1 start, 2 inside, 3 end.
GUEST_FUNCTION(0x251850, Segment_ClosestPoint) {
  uint32_t self = c.g_ecx;
  ShapeV4 p = shape_load(c.arg(0));
  uint32_t out = c.arg(1);
  ShapeV4 a = shape_load(self + SegmentRecord::kStart);
  ShapeV4 d = shape_load(self + SegmentRecord::kVector);
  ShapeV4 b = shape_add(a, d);
  ShapeV4 bp = {{b.v[0] - p.v[0], b.v[1] - p.v[1], b.v[2] - p.v[2], b.v[3] - p.v[3]}};
  // The end is tested before the start, so a zero extent, where both products are 0, answers kEnd.
  // The negated comparison sends a NaN here as well.
  if (!(shape_dot3(bp, d) > 0.0f)) {
    shape_store(out, b);
    c.g_eax = SegmentClosest::kEnd;
    c.ret(8);
    return;
  }
  ShapeV4 pa = {{p.v[0] - a.v[0], p.v[1] - a.v[1], p.v[2] - a.v[2], p.v[3] - a.v[3]}};
  float along = shape_dot3(pa, d);
  if (!(along > 0.0f)) {
    shape_store(out, a);
    c.g_eax = SegmentClosest::kStart;
    c.ret(8);
    return;
  }
  float l = shape_dot3(d, d);
  // Guards the division below: a very short segment can pass both sign tests and still have a
  // squared length too small to divide by.
  if (!(std::fabs(l) > ldf32(guest_data::FloatZero))) {
    shape_store(out, a);
    c.g_eax = SegmentClosest::kStart;
    c.ret(8);
    return;
  }
  // No clamp is needed beyond rounding: both products are positive here and add up to l. For a
  // segment from x = 0 to 10 and a point at x = 5, 50 / 100 gives 0.5.
  float s = along / l;
  shape_store(out, {{a.v[0] + s * d.v[0], a.v[1] + s * d.v[1], a.v[2] + s * d.v[2], a.v[3] + s * d.v[3]}});
  c.g_eax = SegmentClosest::kInside;
  c.ret(8);
}

// (segment, point): AL = 1 when the point is within the threshold's squared distance.
GUEST_FUNCTION(0x251B80, Segment_IsPointNear) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint8_t near = 0;
  {
    GuestLocal closest(c, 16, 16);
    c.call_this(site(1), Segment_ClosestPoint, self, point, closest.addr());
    float dx = ldf32(closest + Vec4::kX) - ldf32(point + Vec4::kX);
    float dy = ldf32(closest + Vec4::kY) - ldf32(point + Vec4::kY);
    float dz = ldf32(closest + Vec4::kZ) - ldf32(point + Vec4::kZ);
    float q = ((dx * dx) + (dy * dy)) + (dz * dz);
    // Measures from the centre line, as the segment's radius is not used. A point exactly at the
    // threshold is not near.
    near = q < ldf32(guest_data::SegmentNearDistanceSq) ? 1 : 0;
  }
  c.set_al(near);
  c.ret(4);
}

// (triangle, point, s, t): the closest point's edge parameters; ST0 = its squared distance.
GUEST_FUNCTION(0x251F30, Triangle_ClosestPoint) {
  uint32_t self = c.g_ecx;
  ShapeV4 p = shape_load(c.arg(0));
  uint32_t s_out = c.arg(1), t_out = c.arg(2);
  ShapeV4 b0 = shape_load(self + ShapeRecord::kCorner);
  ShapeV4 e0 = shape_load(self + ShapeRecord::kEdge0);
  ShapeV4 e1 = shape_load(self + ShapeRecord::kEdge1);
  ShapeV4 dv = {{b0.v[0] - p.v[0], b0.v[1] - p.v[1], b0.v[2] - p.v[2], b0.v[3] - p.v[3]}};
  // These are the coefficients of |dv + s E0 + t E1| squared, the quantity that s and t must make
  // smallest.
  float a = shape_dot3(e0, e0), b = shape_dot3(e0, e1), cc = shape_dot3(e1, e1);
  float d = shape_dot3(e0, dv), e = shape_dot3(e1, dv), f = shape_dot3(dv, dv);
  float det = a * cc - b * b;
  // The determinant is the squared length of E0 x E1, near 0 for parallel or zero edges. Such a
  // triangle gets s = t = 0 and a fixed distance instead of a division by almost nothing.
  if (!(det > ldf32(guest_data::Float_33A558))) {
    stf32(t_out, 0.0f);
    stf32(s_out, 0.0f);
    c.fpush(static_cast<double>(ldf32(guest_data::TriangleDegenerateDistance)));
    c.ret(12);
    return;
  }
  float one = ldf32(guest_data::FloatOne);
  float two = ldf32(guest_data::FloatTwo);
  float inv = one / det;
  float s = (b * e - cc * d) * inv;
  float t = (b * d - a * e) * inv;
  // s and t now name the closest point of the whole plane. The signs of s, t and 1 - s - t pick
  // the region; if all three are non-negative the values stand.
  if (s + t <= one) {
    if (s < 0.0f && t < 0.0f) {
      if (d < 0.0f) {
        t = 0.0f;
        s = -d / a;
        if (s > 1.0f) s = 1.0f;
      } else {
        s = 0.0f;
        if (e >= 0.0f) {
          t = 0.0f;
        } else {
          t = -e / cc;
          if (t > 1.0f) t = 1.0f;
        }
      }
    } else if (s < 0.0f) {
      s = 0.0f;
      t = shape_clamp01(-e / cc);
    } else if (t < 0.0f) {
      t = 0.0f;
      s = shape_clamp01(-d / a);
    }
  } else if (s < 0.0f) {
    // Beyond the corner at t = 1, the slope along the slanted edge decides whether the closest
    // point lies on that edge or on the s = 0 edge.
    if (((b - cc) + d) - e < 0.0f) {
      s = shape_clamp01((((cc + e) - b) - d) / ((a - two * b) + cc));
      t = one - s;
    } else {
      s = 0.0f;
      t = (cc + e <= 0.0f) ? 1.0f : shape_clamp01(-e / cc);
    }
  } else if (t < 0.0f) {
    // The mirror case beyond the corner at s = 1. For unit edges and the point (3, -1, 0), a = 1,
    // b = 0, d = -3 and e = 1 give -3, so t = 0; then a + d = -2 makes s = 1.
    if (((a - b) + d) - e > 0.0f) {
      t = shape_clamp01((((a - b) + d) - e) / ((cc + a) - two * b));
      s = one - t;
    } else {
      t = 0.0f;
      s = (a + d <= 0.0f) ? 1.0f : shape_clamp01(-d / a);
    }
  } else {
    // Only the slanted edge is left, where t = 1 - s. For unit edges and the point (2, 2, 0), d =
    // e = -2 gives s = 1 / 2.
    s = shape_clamp01((((cc + e) - b) - d) / ((a - two * b) + cc));
    t = one - s;
  }
  stf32(s_out, s);
  stf32(t_out, t);
  double ds = s, dt = t, dd = d, de = e;
  // The distance is f + s(2d + as + bt) + t(2e + bs + ct), with each step rounded to the current
  // x87 precision. Folding the steps together would change the result's bits.
  double inner_s = c.fprec(c.fprec(c.fprec(dd + dd) + c.fprec(static_cast<double>(a) * ds)) +
                           c.fprec(static_cast<double>(b) * dt));
  double inner_t = c.fprec(c.fprec(c.fprec(de + de) + c.fprec(static_cast<double>(b) * ds)) +
                           c.fprec(static_cast<double>(cc) * dt));
  double r = c.fprec(c.fprec(static_cast<double>(f) + c.fprec(ds * inner_s)) + c.fprec(dt * inner_t));
  // Rounding can leave a tiny negative value for a point on the triangle; the caller gets its
  // magnitude.
  c.fpush(std::fabs(r));
  c.ret(12);
}
