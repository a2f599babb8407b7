// The box transform (the enclosing axis-aligned box after a matrix) and the box-segment test.
// Both compute in single precision in the order written; comparisons are strict, so a NaN never
// rejects.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint32_t kBoxAxes[3] = {Vec4::kX, Vec4::kY, Vec4::kZ};

// One slab of the segment test: the faces at minimum and maximum of `axis`, the crossing
// point's coordinates tested on `first` then `second`. Answers whether a face is hit.
bool segment_hits_slab(uint32_t box, uint32_t p, uint32_t d, uint32_t axis, uint32_t first,
                       uint32_t second, float end_t) {
  float inv = end_t / ldf32(d + axis);
  for (uint32_t corner : {Aabb::kMin, Aabb::kMax}) {
    float t = (ldf32(box + corner + axis) - ldf32(p + axis)) * inv;
    if (t < 0.0f || t > end_t) continue;
    float q1 = ldf32(p + first) + ldf32(d + first) * t;
    float q2 = ldf32(p + second) + ldf32(d + second) * t;
    if (ldf32(box + Aabb::kMin + first) > q1) continue;
    if (q1 > ldf32(box + Aabb::kMax + first)) continue;
    if (ldf32(box + Aabb::kMin + second) > q2) continue;
    if (q2 > ldf32(box + Aabb::kMax + second)) continue;
    return true;
  }
  return false;
}

// The tolerance test compares magnitudes on the x87: a NaN counts as not below the tolerance.
bool below_tolerance(float component, float tolerance) { return std::fabs(component) < tolerance; }

}  // namespace

// Per matrix element, the smaller and the larger of its products with the two corner
// components, summed onto the translation. Everything is read before the box is written.
GUEST_FUNCTION(0x23E2B0, Aabb_Transform) {
  uint32_t box = c.g_ecx;
  uint32_t m = c.arg(0);
  float lo[3];
  float hi[3];
  for (uint32_t col = 0; col < 3; ++col) {
    float sum_lo = ldf32(m + Matrix4::element(3, col));
    float sum_hi = sum_lo;
    for (uint32_t row = 0; row < 3; ++row) {
      float e = ldf32(m + Matrix4::element(row, col));
      float a = e * ldf32(box + Aabb::kMin + kBoxAxes[row]);
      float b = e * ldf32(box + Aabb::kMax + kBoxAxes[row]);
      sum_lo = sum_lo + (b >= a ? a : b);
      sum_hi = sum_hi + (a >= b ? a : b);
    }
    lo[col] = sum_lo;
    hi[col] = sum_hi;
  }
  for (uint32_t i = 0; i < 3; ++i) {
    stf32(box + Aabb::kMin + kBoxAxes[i], lo[i]);
    stf32(box + Aabb::kMax + kBoxAxes[i], hi[i]);
  }
  stf32(box + Aabb::kMin + Vec4::kW, 0.0f);
  stf32(box + Aabb::kMax + Vec4::kW, 0.0f);
  c.ret(4);
}

// Touches when the start lies in the closed box, or the segment P + t D, t in [0, T], crosses
// one of the six faces within the face's rectangle.
GUEST_FUNCTION(0x23DFE0, Aabb_IntersectsSegment) {
  uint32_t box = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t d = c.arg(1);
  float end_t = ldf32(guest_data::FloatOne);
  float tolerance = ldf32(guest_data::NormaliseMinLength);
  bool hit = true;
  for (uint32_t axis : kBoxAxes) {
    if (ldf32(box + Aabb::kMin + axis) - ldf32(p + axis) > 0.0f) {
      hit = false;
      break;
    }
  }
  if (hit) {
    for (uint32_t axis : kBoxAxes) {
      if (0.0f > ldf32(box + Aabb::kMax + axis) - ldf32(p + axis)) {
        hit = false;
        break;
      }
    }
  }
  if (!hit) {
    if (!below_tolerance(ldf32(d + Vec4::kX), tolerance))
      hit = segment_hits_slab(box, p, d, Vec4::kX, Vec4::kZ, Vec4::kY, end_t);
    if (!hit && !below_tolerance(ldf32(d + Vec4::kY), tolerance))
      hit = segment_hits_slab(box, p, d, Vec4::kY, Vec4::kZ, Vec4::kX, end_t);
    if (!hit && !below_tolerance(ldf32(d + Vec4::kZ), tolerance))
      hit = segment_hits_slab(box, p, d, Vec4::kZ, Vec4::kY, Vec4::kX, end_t);
  }
  c.set_al(hit ? 1 : 0);
  c.ret(8);
}
