// The squared distance between two segments and the parameters of their closest points: the
// building block of the segment-rectangle and segment-triangle queries.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/geometry_queries/distance_shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The closest pair found: r on the first segment, s on the second, q the squared distance.
struct SegmentPair {
  float r;
  float s;
  float q;
};

// The quadratic's coefficients over (r, s), with the unit value and the linear-term factor.
struct SegmentTerms {
  float a00, a01, a11, b0, b1, c, det;
  float one, k;
};

// Results that several branches share, each in the grouping the title computes it.
SegmentPair seg_near_corner(const SegmentTerms& t) { return {0.0f, 0.0f, t.c}; }
SegmentPair seg_first_end(const SegmentTerms& t) {
  return {t.one, 0.0f, t.a00 + (t.c + t.k * t.b0)};
}
SegmentPair seg_second_end(const SegmentTerms& t) {
  return {0.0f, t.one, t.a11 + (t.c + t.k * t.b1)};
}
SegmentPair seg_along_first(const SegmentTerms& t) {
  float r = 0.0f - (t.b0 / t.a00);
  return {r, 0.0f, t.c + t.b0 * r};
}
SegmentPair seg_along_second(const SegmentTerms& t) {
  float s = 0.0f - (t.b1 / t.a11);
  return {0.0f, s, t.c + t.b1 * s};
}

// Both segments at their far ends, or r free with s at the far end: the rows built on tA.
SegmentPair seg_far_by_ta(const SegmentTerms& t, float ta) {
  if (t.a00 <= 0.0f - ta) return {t.one, t.one, t.a00 + (t.a11 + (t.c + t.k * (t.b1 + ta)))};
  float r = 0.0f - (ta / t.a00);
  return {r, t.one, t.a11 + (t.c + (t.k * t.b1 + r * ta))};
}

// The first segment at its far end, s free or at the far end: the rows built on tB.
SegmentPair seg_far_by_tb(const SegmentTerms& t, float tb) {
  if (t.a11 <= 0.0f - tb) return {t.one, t.one, t.a00 + (t.a11 + (t.c + t.k * (t.b0 + tb)))};
  float s = 0.0f - (tb / t.a11);
  return {t.one, s, t.a00 + (t.c + (t.k * t.b0 + s * tb))};
}

// Parallel (or degenerate) segments: det below the tolerance.
SegmentPair seg_parallel(const SegmentTerms& t) {
  if (0.0f < t.a01) {
    if (0.0f <= t.b0) return seg_near_corner(t);
    if ((0.0f - t.b0) <= t.a00) return seg_along_first(t);
    float tp = t.a00 + t.b0;
    if (t.a01 <= 0.0f - tp)
      return {t.one, t.one, t.a00 + (t.a11 + (t.c + t.k * (t.a01 + (t.b0 + t.b1))))};
    float s = 0.0f - (tp / t.a01);
    return {t.one, s, t.a00 + (t.c + (t.k * t.b0 + s * (t.a11 * s + t.k * (t.a01 + t.b1))))};
  }
  if (t.a00 <= 0.0f - t.b0) return seg_first_end(t);
  if (0.0f >= t.b0) return seg_along_first(t);
  if ((0.0f - t.a01) <= t.b0) return seg_second_end(t);
  float s = 0.0f - (t.b0 / t.a01);
  return {0.0f, s, t.c + s * (t.k * t.b1 + t.a11 * s)};
}

// Classes G6, G7 and G8 end here: r = 0, s on the second segment.
SegmentPair seg_first_origin(const SegmentTerms& t) {
  if (0.0f <= t.b1) return seg_near_corner(t);
  if (t.a11 <= 0.0f - t.b1) return seg_second_end(t);
  return seg_along_second(t);
}

// Class G3 (and G4 when it goes on as G3): r = U.
SegmentPair seg_first_far(const SegmentTerms& t, float tb) {
  if (!(tb >= 0.0f)) return seg_far_by_tb(t, tb);
  return seg_first_end(t);
}

// General position: classify the unconstrained minimiser (S0, S1) against the square [0, det]^2.
SegmentPair seg_general(const SegmentTerms& t) {
  float s0 = t.a01 * t.b1 - t.a11 * t.b0;
  float s1 = t.a01 * t.b0 - t.a00 * t.b1;
  float ta = t.a01 + t.b0;
  float tb = t.a01 + t.b1;
  // 0: inside [0, det], 1: above det (or NaN against det), 2: below 0 (or NaN).
  int r_side = !(0.0f <= s0) ? 2 : (s0 <= t.det ? 0 : 1);
  int s_side = !(0.0f <= s1) ? 2 : (s1 <= t.det ? 0 : 1);
  if (r_side == 0) {
    if (s_side == 0) {
      float inv_det = t.one / t.det;
      float r = s0 * inv_det;
      float s = s1 * inv_det;
      float q = t.c + (r * (t.k * t.b0 + (t.a00 * r + t.a01 * s)) +
                       s * (t.k * t.b1 + (t.a01 * r + t.a11 * s)));
      return {r, s, q};
    }
    if (s_side == 1) {  // G1
      if (!(ta >= 0.0f)) return seg_far_by_ta(t, ta);
      return seg_second_end(t);
    }
    // G2
    if (0.0f <= t.b0) return seg_near_corner(t);
    if ((0.0f - t.b0) >= t.a00) return seg_first_end(t);
    return seg_along_first(t);
  }
  if (r_side == 1) {
    if (s_side == 0) return seg_first_far(t, tb);  // G3
    if (s_side == 1) {                              // G4
      if ((0.0f - ta) <= t.a00) {
        if (0.0f <= ta) return seg_second_end(t);
        float r = 0.0f - (ta / t.a00);
        return {r, t.one, t.a11 + (t.c + (t.k * t.b1 + r * ta))};
      }
      return seg_first_far(t, tb);
    }
    // G5
    if ((0.0f - t.b0) < t.a00) {
      if (0.0f <= t.b0) return seg_near_corner(t);
      return seg_along_first(t);
    }
    return seg_first_far(t, tb);
  }
  if (s_side == 1) {  // G7
    if (ta < 0.0f) return seg_far_by_ta(t, ta);
  } else if (s_side == 2) {  // G8
    if (t.b0 < 0.0f) {
      if (t.a00 <= 0.0f - t.b0) return seg_first_end(t);
      return seg_along_first(t);
    }
  }
  return seg_first_origin(t);  // G6
}

}  // namespace

// cdecl (first, second, outR, outS): ST0 = |squared distance| between the two segments; outR and
// outS (each skipped when 0) receive the parameters of the closest pair. a01 and det are formed
// on the x87 stack, everything else in single precision. The two first argument slots serve as
// scratch: the squared distance goes through the first, a01 through the second.
GUEST_FUNCTION(0x21EDC0, SegmentSegment_SqrDistance) {
  uint32_t first = c.arg(0);
  uint32_t second = c.arg(1);
  uint32_t out_r = c.arg(2);
  uint32_t out_s = c.arg(3);
  GuestVec4 o0{first + SegmentDesc::kOrigin}, e0{first + SegmentDesc::kDirection};
  GuestVec4 o1{second + SegmentDesc::kOrigin}, e1{second + SegmentDesc::kDirection};
  float d[4];
  for (int i = 0; i < 4; ++i) d[i] = o0.get(i) - o1.get(i);
  float x0 = e0.get(0), y0 = e0.get(1), z0 = e0.get(2);
  float x1 = e1.get(0), y1 = e1.get(1), z1 = e1.get(2);

  SegmentTerms t{};
  t.one = ldf32(guest_data::FloatOne);
  t.k = ldf32(guest_data::FloatTwo);
  t.a00 = z0 * z0 + (y0 * y0 + x0 * x0);
  t.a11 = z1 * z1 + (y1 * y1 + x1 * x1);
  // a01 on the x87 stack: -((z0 z1 + y0 y1) + x0 x1), stored as a float.
  double dot = c.fprec(static_cast<double>(z0) * static_cast<double>(z1));
  dot = c.fprec(dot + c.fprec(static_cast<double>(y0) * static_cast<double>(y1)));
  dot = c.fprec(dot + c.fprec(static_cast<double>(x0) * static_cast<double>(x1)));
  t.a01 = static_cast<float>(-dot);
  stf32(c.arg_addr(1), t.a01);
  t.b0 = d[0] * x0 + (d[1] * y0 + d[2] * z0);
  t.b1 = 0.0f - (d[0] * x1 + (d[1] * y1 + d[2] * z1));
  t.c = d[0] * d[0] + (d[1] * d[1] + d[2] * d[2]);
  // det on the x87 stack: |a00 a11 - a01 a01|, stored as a float.
  double a = static_cast<double>(t.a01);
  double det = c.fprec(c.fprec(static_cast<double>(t.a00) * static_cast<double>(t.a11)) -
                       c.fprec(a * a));
  t.det = static_cast<float>(std::fabs(det));

  // Parallel unless det >= tolerance (a NaN on either side is parallel).
  float tolerance = ldf32(guest_data::SegmentParallelTolerance);
  SegmentPair p = (t.det >= tolerance) ? seg_general(t) : seg_parallel(t);

  stf32(c.arg_addr(0), p.q);
  if (out_r != 0) stf32(out_r, p.r);
  if (out_s != 0) stf32(out_s, p.s);
  c.fpush(std::fabs(static_cast<double>(ldf32(c.arg_addr(0)))));
  c.ret(0);
}
