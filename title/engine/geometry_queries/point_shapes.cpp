// The squared distance from a point to a rectangle and to a triangle, each given as a corner and
// two edges, with the edge parameters of the closest point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The closest point's parameters along edge0 and edge1, and the squared distance.
struct ShapePoint {
  float s;
  float t;
  float q;
};

// The quadratic of a point against a triangle over (s, t).
struct TriangleTerms {
  float a00, a01, a11, b0, b1, c, det;
  float one, k;
};

ShapePoint tri_corner0(const TriangleTerms& t) { return {0.0f, 0.0f, t.c}; }
ShapePoint tri_corner1(const TriangleTerms& t) {
  return {t.one, 0.0f, (t.k * t.b0 + t.c) + t.a00};
}
ShapePoint tri_corner2(const TriangleTerms& t) {
  return {0.0f, t.one, (t.k * t.b1 + t.c) + t.a11};
}
ShapePoint tri_edge0(const TriangleTerms& t) {
  float s = 0.0f - (t.b0 / t.a00);
  return {s, 0.0f, t.b0 * s + t.c};
}
ShapePoint tri_edge1(const TriangleTerms& t) {
  float u = 0.0f - (t.b1 / t.a11);
  return {0.0f, u, t.b1 * u + t.c};
}
// The quadratic at (s, u), in the title's grouping.
ShapePoint tri_at(const TriangleTerms& t, float s, float u) {
  float q = t.c + (((t.k * t.b1 + (u * t.a11 + t.a01 * s)) * u) +
                   (((s * t.a00 + t.a01 * u) + t.k * t.b0) * s));
  return {s, u, q};
}

// S + T <= det: the minimiser lies on the origin's side of the far edge.
ShapePoint tri_inside(const TriangleTerms& t, float sn, float tn) {
  if (sn < 0.0f) {
    if (tn < 0.0f) {
      if (t.b0 < 0.0f) return t.a00 <= 0.0f - t.b0 ? tri_corner1(t) : tri_edge0(t);
      if (!(t.b1 >= 0.0f)) return t.a11 <= 0.0f - t.b1 ? tri_corner2(t) : tri_edge1(t);
      return tri_corner0(t);
    }
    if (!(t.b1 >= 0.0f)) return (0.0f - t.b1) >= t.a11 ? tri_corner2(t) : tri_edge1(t);
    return tri_corner0(t);
  }
  if (tn < 0.0f) {
    if (!(t.b0 >= 0.0f)) return t.a00 <= 0.0f - t.b0 ? tri_corner1(t) : tri_edge0(t);
    return tri_corner0(t);
  }
  // Interior; a det equal to 0 gives invDet 0 (a NaN det is not equal).
  float inv_det = t.det == 0.0f ? 0.0f : t.one / t.det;
  return tri_at(t, sn * inv_det, tn * inv_det);
}

// S + T > det (or NaN): the far edge and the two regions beside it.
ShapePoint tri_outside(const TriangleTerms& t, float sn, float tn) {
  float den = (t.a00 - t.k * t.a01) + t.a11;
  if (sn < 0.0f) {
    float near = t.a01 + t.b0;
    float far = t.a11 + t.b1;
    if (near < far) {
      float num = far - near;
      if (den <= num) return tri_corner1(t);
      float s = num / den;
      return tri_at(t, s, t.one - s);
    }
    if (0.0f >= far) return tri_corner2(t);
    if (0.0f <= t.b1) return tri_corner0(t);
    return tri_edge1(t);
  }
  if (tn < 0.0f) {
    float near = t.a01 + t.b1;
    float far = t.a00 + t.b0;
    if (near < far) {
      float num = far - near;
      if (den <= num) return tri_corner2(t);
      float u = num / den;
      return tri_at(t, t.one - u, u);
    }
    if (far <= 0.0f) return tri_corner1(t);
    if (0.0f <= t.b0) return tri_corner0(t);
    return tri_edge0(t);
  }
  float num = ((t.b1 + t.a11) - t.a01) - t.b0;
  if (0.0f >= num) return tri_corner2(t);
  if (den <= num) return tri_corner1(t);
  float s = num / den;
  return tri_at(t, s, t.one - s);
}

}  // namespace

// cdecl (point, rectangle, outS, outT): ST0 = |squared distance| from the point to the rectangle
// corner + s edge0 + t edge1, s and t clamped to [0, 1] each on its own (exact for perpendicular
// edges; no edge0.edge1 term is formed). outS, outT are skipped when 0. Scratch: the first
// argument slot ends holding -b1, the second the squared distance.
GUEST_FUNCTION(0x21FAF0, PointRectangle_SqrDistance) {
  uint32_t point = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t out_s = c.arg(2);
  uint32_t out_t = c.arg(3);
  float one = ldf32(guest_data::FloatOne);
  float k = ldf32(guest_data::FloatTwo);
  GuestVec4 p{point}, o{rect + Triangle::kCorner};
  GuestVec4 e0{rect + Triangle::kEdge0}, e1{rect + Triangle::kEdge1};
  float d[4];
  for (int i = 0; i < 4; ++i) d[i] = o.get(i) - p.get(i);
  float x0 = e0.get(0), y0 = e0.get(1), z0 = e0.get(2);
  float x1 = e1.get(0), y1 = e1.get(1), z1 = e1.get(2);
  float a00 = (x0 * x0 + y0 * y0) + z0 * z0;
  float b0 = x0 * d[0] + (d[2] * z0 + y0 * d[1]);
  float a11 = (x1 * x1 + y1 * y1) + z1 * z1;
  float b1 = x1 * d[0] + (z1 * d[2] + y1 * d[1]);
  float q = d[0] * d[0] + (d[2] * d[2] + d[1] * d[1]);
  float m0 = 0.0f - b0;
  float m1 = 0.0f - b1;
  stf32(c.arg_addr(0), m1);

  float s;
  if (m0 < 0.0f) {
    s = 0.0f;
  } else if (m0 <= a00) {
    s = m0 / a00;
    q = s * b0 + q;
  } else {
    s = one;
    q = (k * b0 + q) + a00;
  }
  float t;
  if (m1 < 0.0f) {
    t = 0.0f;
  } else if (m1 <= a11) {
    t = m1 / a11;
    q = b1 * t + q;
  } else {
    t = one;
    q = (b1 * k + q) + a11;
  }

  stf32(c.arg_addr(1), q);
  if (out_s != 0) stf32(out_s, s);
  if (out_t != 0) stf32(out_t, t);
  c.fpush(std::fabs(static_cast<double>(ldf32(c.arg_addr(1)))));
  c.ret(0);
}

// cdecl (point, triangle, outS, outT): ST0 = |squared distance| from the point to the triangle
// corner + s edge0 + t edge1 (s, t >= 0, s + t <= 1), with the closest point's s and t (each
// skipped when 0). det is formed on the x87 stack, everything else in single precision. Scratch:
// the first argument slot ends holding c, the second the squared distance.
GUEST_FUNCTION(0x21FD30, PointTriangle_SqrDistance) {
  uint32_t point = c.arg(0);
  uint32_t tri = c.arg(1);
  uint32_t out_s = c.arg(2);
  uint32_t out_t = c.arg(3);
  GuestVec4 p{point}, o{tri + Triangle::kCorner};
  GuestVec4 e0{tri + Triangle::kEdge0}, e1{tri + Triangle::kEdge1};
  float d[4];
  for (int i = 0; i < 4; ++i) d[i] = o.get(i) - p.get(i);
  float x0 = e0.get(0), y0 = e0.get(1), z0 = e0.get(2);
  float x1 = e1.get(0), y1 = e1.get(1), z1 = e1.get(2);

  TriangleTerms t{};
  t.one = ldf32(guest_data::FloatOne);
  t.k = ldf32(guest_data::FloatTwo);
  t.a00 = (x0 * x0 + y0 * y0) + z0 * z0;
  t.a01 = (y0 * y1 + z0 * z1) + x0 * x1;
  t.a11 = (x1 * x1 + y1 * y1) + z1 * z1;
  t.b0 = d[0] * x0 + (d[2] * z0 + d[1] * y0);
  t.b1 = (d[1] * y1 + d[2] * z1) + d[0] * x1;
  t.c = d[0] * d[0] + (d[1] * d[1] + d[2] * d[2]);
  stf32(c.arg_addr(0), t.c);
  // det on the x87 stack: |a00 a11 - a01 a01|, stored as a float.
  double a = static_cast<double>(t.a01);
  double det = c.fprec(c.fprec(static_cast<double>(t.a00) * static_cast<double>(t.a11)) -
                       c.fprec(a * a));
  t.det = static_cast<float>(std::fabs(det));
  float sn = t.a01 * t.b1 - t.b0 * t.a11;
  float tn = t.a01 * t.b0 - t.b1 * t.a00;

  ShapePoint r = (sn + tn <= t.det) ? tri_inside(t, sn, tn) : tri_outside(t, sn, tn);

  stf32(c.arg_addr(1), r.q);
  if (out_s != 0) stf32(out_s, r.s);
  if (out_t != 0) stf32(out_t, r.t);
  c.fpush(std::fabs(static_cast<double>(ldf32(c.arg_addr(1)))));
  c.ret(0);
}
