// Point-in-box and box-overlap tests of the engine's axis-aligned box. Both compute in single
// precision and compare strictly, so a NaN never rejects.
#include "title/engine/engine_classes/aabb.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_engine_classes.h"

namespace {

constexpr uint32_t kAabbAxes[3] = {Vec4::kX, Vec4::kY, Vec4::kZ};

}  // namespace

// Inside when no corner-minus-point difference lies beyond the margin. AL is the answer; the
// rest of EAX keeps the point pointer.
GUEST_FUNCTION(0x23DF10, Aabb_ContainsPoint) {
  uint32_t box = c.g_ecx;
  uint32_t point = c.arg(0);
  float margin = c.arg_f32(1);
  bool inside = true;
  for (uint32_t axis : kAabbAxes) {
    if (ldf32(box + Aabb::kMin + axis) - ldf32(point + axis) > margin) {
      inside = false;
      break;
    }
  }
  if (inside) {
    float neg = 0.0f - margin;
    for (uint32_t axis : kAabbAxes) {
      if (neg > ldf32(box + Aabb::kMax + axis) - ldf32(point + axis)) {
        inside = false;
        break;
      }
    }
  }
  c.g_eax = point;
  c.set_al(inside ? 1 : 0);
  c.ret(8);
}

// Disjoint when B starts beyond A's end on an axis, or A starts beyond B's end.
GUEST_FUNCTION(0x23DF90, Aabb_Overlaps) {
  uint32_t a = c.g_ecx;
  uint32_t b = c.arg(0);
  bool overlap = true;
  for (uint32_t axis : kAabbAxes) {
    if (ldf32(b + Aabb::kMin + axis) > ldf32(a + Aabb::kMax + axis)) {
      overlap = false;
      break;
    }
  }
  if (overlap) {
    for (uint32_t axis : kAabbAxes) {
      if (ldf32(a + Aabb::kMin + axis) > ldf32(b + Aabb::kMax + axis)) {
        overlap = false;
        break;
      }
    }
  }
  c.g_eax = b;
  c.set_al(overlap ? 1 : 0);
  c.ret(4);
}
