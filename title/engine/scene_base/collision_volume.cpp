// Collision volumes expanded into spheres, segments, capsules, rectangles and oriented boxes: the
// quaternion becomes a matrix, and scaled unit vectors carried through it give the axes.
#include "title/engine/scene_base/collision_volume.h"

#include <array>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

using Vec = std::array<float, 4>;

// The vector with word `value` at position `axis` and 0 elsewhere, carried through the matrix at
// m by the graphics library's transform.
Vec volume_rotate(GuestContext& c, uint32_t ret, uint32_t m, int axis, uint32_t value) {
  Vec r;
  {
    GuestLocal v(c, 16);
    GuestLocal out(c, 16);
    guest_fill32(v.addr(), 0u, 4);
    st32(v + 4 * static_cast<uint32_t>(axis), value);
    c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m);
    r = GuestVec4{out.addr()}.load();
  }
  return r;
}

void volume_store(uint32_t at, const Vec& v) { GuestVec4{at}.store(v); }

}  // namespace

// (out); pops 4; EAX = out: centre and radius e0, copied.
GUEST_FUNCTION(0x1E4DC0, Volume_GetSphere) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  guest_copy(out + SphereRecord::kCentre, self + Volume::kPosition, 16);
  st32(out + SphereRecord::kRadius, ld32(self + Volume::kExtent0));
  c.g_eax = out;
  c.ret(4);
}

// (out); pops 4; EAX = out: start P - T, vector k T, radius e1, T the turned (0, e0, 0, 0).
GUEST_FUNCTION(0x1E4DF0, Volume_GetSegment) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  Vec t;
  {
    GuestLocal m(c, 64);
    c.icall_this(site(1), guest_addr::QuatToMatrix, m.addr(), self + Volume::kOrientation);
    t = volume_rotate(c, site(2), m.addr(), 1, ld32(self + Volume::kExtent0));
  }
  const float k = ldf32(guest_data::FloatTwo);
  Vec p = GuestVec4{self + Volume::kPosition}.load();
  Vec start, vec;
  for (int i = 0; i < 4; ++i) {
    start[i] = p[i] - t[i];
    vec[i] = t[i] * k;
  }
  volume_store(out + SegmentRecord::kStart, start);
  volume_store(out + SegmentRecord::kVector, vec);
  st32(out + SegmentRecord::kRadius, ld32(self + Volume::kExtent1));
  c.g_eax = out;
  c.ret(4);
}

// (out); pops 4: corner (P - A) - B, edges k A and k B, thickness e2, with A the turned
// (e0, 0, 0, 0) and B the turned (0, 0, e1, 0).
GUEST_FUNCTION(0x1E4F90, Volume_GetRectangle) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  Vec a, b;
  {
    GuestLocal m(c, 64);
    c.icall_this(site(1), guest_addr::QuatToMatrix, m.addr(), self + Volume::kOrientation);
    a = volume_rotate(c, site(2), m.addr(), 0, ld32(self + Volume::kExtent0));
    b = volume_rotate(c, site(3), m.addr(), 2, ld32(self + Volume::kExtent1));
  }
  const float k = ldf32(guest_data::FloatTwo);
  Vec p = GuestVec4{self + Volume::kPosition}.load();
  Vec corner, e0, e1;
  for (int i = 0; i < 4; ++i) {
    corner[i] = (p[i] - a[i]) - b[i];
    e0[i] = a[i] * k;
    e1[i] = b[i] * k;
  }
  volume_store(out + RectangleRecord::kCorner, corner);
  volume_store(out + RectangleRecord::kEdge0, e0);
  volume_store(out + RectangleRecord::kEdge1, e1);
  st32(out + RectangleRecord::kThickness, ld32(self + Volume::kExtent2));
  c.ret(4);
}

// (out); pops 4: centre P, the three unit axes turned (not scaled by the extents), the extents.
GUEST_FUNCTION(0x1E5270, Volume_GetOrientedBox) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  guest_copy(out + OrientedBoxRecord::kCentre, self + Volume::kPosition, 16);
  {
    GuestLocal m(c, 64);
    c.icall_this(site(1), guest_addr::QuatToMatrix, m.addr(), self + Volume::kOrientation);
    const uint32_t u = ld32(guest_data::FloatOne);
    for (int axis = 0; axis < 3; ++axis) {
      Vec v = volume_rotate(c, site(2 + static_cast<uint32_t>(axis)), m.addr(), axis, u);
      volume_store(out + OrientedBoxRecord::kAxis0 + 16 * static_cast<uint32_t>(axis), v);
    }
  }
  guest_copy(out + OrientedBoxRecord::kExtent0, self + Volume::kExtent0, 12);
  c.ret(4);
}

// (out); pops 4; EAX = out: centre P, half axis T the turned (0, e0, 0, 0), radius e1.
GUEST_FUNCTION(0x1E5450, Volume_GetCapsule) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  Vec t;
  {
    GuestLocal m(c, 64);
    c.icall_this(site(1), guest_addr::QuatToMatrix, m.addr(), self + Volume::kOrientation);
    t = volume_rotate(c, site(2), m.addr(), 1, ld32(self + Volume::kExtent0));
  }
  guest_copy(out + CapsuleRecord::kCentre, self + Volume::kPosition, 16);
  volume_store(out + CapsuleRecord::kHalfAxis, t);
  st32(out + CapsuleRecord::kRadius, ld32(self + Volume::kExtent1));
  c.g_eax = out;
  c.ret(4);
}
