// Bounding boxes: growing one by another, boxes to spheres and back, overlap, containment and a
// segment test. Single-precision arithmetic except where the x87 stack carries the result; a
// comparison with a NaN operand never makes a bound test fail.
#include "title/engine/lists/bounding_box.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The bound tests: true only when a > b with both ordered.
bool box_above(float a, float b) { return a > b; }

// Centre (min + max) x H into out, four lanes; the extents max - min, three lanes.
void box_centre_and_extent(uint32_t box, uint32_t out, float half, float d[3]) {
  for (uint32_t n = 0; n < 4; ++n) {
    float lo = ldf32(box + BoundingBox::kMin + 4 * n);
    float hi = ldf32(box + BoundingBox::kMax + 4 * n);
    stf32(out + 4 * n, (lo + hi) * half);
  }
  for (uint32_t n = 0; n < 3; ++n)
    d[n] = ldf32(box + BoundingBox::kMax + 4 * n) - ldf32(box + BoundingBox::kMin + 4 * n);
}

// Whether the segment's point at parameter t on the face of axis a lies within the box on the
// two other axes.
bool box_face_hit(uint32_t box, uint32_t origin, uint32_t delta, uint32_t a, float t) {
  for (uint32_t b = 0; b < 3; ++b) {
    if (b == a) continue;
    float v = ldf32(origin + 4 * b) + t * ldf32(delta + 4 * b);
    if (box_above(ldf32(box + PackedBox::kMin + 4 * b), v)) return false;
    if (box_above(v, ldf32(box + PackedBox::kMax + 4 * b))) return false;
  }
  return true;
}

}  // namespace

// AL = 0 when the point lies further than margin outside a face, tested min x, y, z then max.
GUEST_FUNCTION(0x1F5420, PackedBox_ContainsPoint) {
  uint32_t box = c.g_ecx;
  uint32_t p = c.arg(0);
  float m = c.arg_f32(1);
  float neg = 0.0f - m;
  bool inside = true;
  for (uint32_t n = 0; n < 3 && inside; ++n)
    if (box_above(ldf32(box + PackedBox::kMin + 4 * n) - ldf32(p + 4 * n), m)) inside = false;
  for (uint32_t n = 0; n < 3 && inside; ++n)
    if (box_above(neg, ldf32(box + PackedBox::kMax + 4 * n) - ldf32(p + 4 * n))) inside = false;
  c.set_al(inside ? 1 : 0);
  c.ret(8);
}

// min = centre - r, max = centre + r on x, y, z; both w lanes = the centre's w.
GUEST_FUNCTION(0x1F54A0, BoundingBox_FromSphere) {
  uint32_t box = c.g_ecx;
  uint32_t centre = c.arg(0);
  float r = c.arg_f32(1);
  for (uint32_t n = 0; n < 3; ++n) {
    float v = ldf32(centre + 4 * n);
    stf32(box + BoundingBox::kMin + 4 * n, v - r);
    stf32(box + BoundingBox::kMax + 4 * n, v + r);
  }
  float w = ldf32(centre + Vec4::kW);
  stf32(box + BoundingBox::kMin + Vec4::kW, w);
  stf32(box + BoundingBox::kMax + Vec4::kW, w);
  c.ret(8);
}

// out = the centre; ST0 = sqrt((dy·dy + dz·dz) + dx·dx) x H, or 0 x H when the sum is negative
// or NaN.
GUEST_FUNCTION(0x1F5600, BoundingBox_ToSphere) {
  float half = ldf32(guest_data::FloatHalf);
  float d[3];
  box_centre_and_extent(c.g_ecx, c.arg(0), half, d);
  float s = (d[1] * d[1] + d[2] * d[2]) + d[0] * d[0];
  if (!(s >= 0.0f)) {
    c.fpush(0.0);
  } else {
    c.fpush(static_cast<double>(s));
    x87_op_fsqrt(c);
  }
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(half));
  c.ret(4);
}

// out = the centre; ST0 = (dx·dx + (dy·dy + dz·dz)) x H on the x87 stack, no square root.
GUEST_FUNCTION(0x1F57C0, BoundingBox_CentreAndDiagonalSq) {
  float half = ldf32(guest_data::FloatHalf);
  float d[3];
  box_centre_and_extent(c.g_ecx, c.arg(0), half, d);
  double dx = static_cast<double>(d[0]);
  double dy = static_cast<double>(d[1]);
  double dz = static_cast<double>(d[2]);
  double yz = c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz));
  c.fpush(c.fprec(c.fprec(dx * dx) + yz));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(half));
  c.ret(4);
}

// The x, y, z lanes of both corners; the w lanes are dropped.
GUEST_FUNCTION(0x1F5940, PackedBox_FromBoundingBox) {
  uint32_t self = c.g_ecx;
  uint32_t box = c.arg(0);
  for (uint32_t n = 0; n < 3; ++n) {
    st32(self + PackedBox::kMin + 4 * n, ld32(box + BoundingBox::kMin + 4 * n));
    st32(self + PackedBox::kMax + 4 * n, ld32(box + BoundingBox::kMax + 4 * n));
  }
  c.ret(4);
}

// AL = 0 when the boxes are apart on an axis; boxes that touch overlap.
GUEST_FUNCTION(0x1F5980, PackedBox_OverlapsBoundingBox) {
  uint32_t a = c.g_ecx;
  uint32_t b = c.arg(0);
  bool overlap = true;
  for (uint32_t n = 0; n < 3 && overlap; ++n)
    if (box_above(ldf32(b + BoundingBox::kMin + 4 * n), ldf32(a + PackedBox::kMax + 4 * n)))
      overlap = false;
  for (uint32_t n = 0; n < 3 && overlap; ++n)
    if (box_above(ldf32(a + PackedBox::kMin + 4 * n), ldf32(b + BoundingBox::kMax + 4 * n)))
      overlap = false;
  c.set_al(overlap ? 1 : 0);
  c.ret(4);
}

// AL = 1 when the origin is in the box, or when the segment origin + t·delta (t from 0 to A)
// crosses a face; axes whose delta is below E in magnitude are skipped.
GUEST_FUNCTION(0x1F59D0, PackedBox_IntersectsSegment) {
  uint32_t box = c.g_ecx;
  uint32_t origin = c.arg(0);
  uint32_t delta = c.arg(1);
  bool inside = true;
  for (uint32_t n = 0; n < 3 && inside; ++n)
    if (box_above(ldf32(box + PackedBox::kMin + 4 * n) - ldf32(origin + 4 * n), 0.0f))
      inside = false;
  for (uint32_t n = 0; n < 3 && inside; ++n)
    if (box_above(0.0f, ldf32(box + PackedBox::kMax + 4 * n) - ldf32(origin + 4 * n)))
      inside = false;
  if (inside) {
    c.set_al(1);
    c.ret(8);
    return;
  }
  float one = ldf32(guest_data::FloatOne);
  double threshold = static_cast<double>(ldf32(guest_data::NormaliseMinLength));
  bool hit = false;
  for (uint32_t a = 0; a < 3 && !hit; ++a) {
    float da = ldf32(delta + 4 * a);
    if (std::fabs(static_cast<double>(da)) < threshold) continue;
    float q = one / da;
    float oa = ldf32(origin + 4 * a);
    for (uint32_t face : {PackedBox::kMin, PackedBox::kMax}) {
      float t = (ldf32(box + face + 4 * a) - oa) * q;
      if (box_above(0.0f, t) || box_above(t, one)) continue;
      if (box_face_hit(box, origin, delta, a, t)) {
        hit = true;
        break;
      }
    }
  }
  c.set_al(hit ? 1 : 0);
  c.ret(8);
}

// Grows the box by other, lane by lane: a minimum lane takes other's when it is strictly smaller
// or unordered, a maximum lane when strictly larger or unordered. All choices before any write.
GUEST_FUNCTION(0x1F5C90, BoundingBox_Union) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  float out[8];
  for (uint32_t n = 0; n < 4; ++n) {
    float mine = ldf32(self + BoundingBox::kMin + 4 * n);
    float theirs = ldf32(other + BoundingBox::kMin + 4 * n);
    out[n] = (theirs >= mine) ? mine : theirs;
    mine = ldf32(self + BoundingBox::kMax + 4 * n);
    theirs = ldf32(other + BoundingBox::kMax + 4 * n);
    out[4 + n] = (theirs <= mine) ? mine : theirs;
  }
  for (uint32_t n = 0; n < 8; ++n) stf32(self + 4 * n, out[n]);
  c.ret(4);
}
