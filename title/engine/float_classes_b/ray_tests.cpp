// Where a ray meets a sphere (the points) or a capsule (the ray parameters), in single precision
// in the title's order of operations.
#include "title/engine/float_classes_b/ray_tests.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Finds where a line meets a sphere or a capsule by solving a quadratic for the line parameter t.
// The sphere routine writes whole points and the capsule routine writes t values; each leaves its
// count of 0, 1 or 2 in g_eax and pops no arguments. Negative t is kept, so hits behind the origin
// are reported too. The capsule routine works in a frame built on its axis: it settles
// near-parallel lines first, then tries the cylinder wall, and turns to the hemispheres only while
// fewer than two hits are known.
float ray_sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

struct Vec3f {
  float x, y, z, w;
};

Vec3f load_vec4(uint32_t v) {
  return {ldf32(v + Vec4::kX), ldf32(v + Vec4::kY), ldf32(v + Vec4::kZ), ldf32(v + Vec4::kW)};
}

// O + t D, four components, each t D.c + O.c.
void store_ray_point(uint32_t out, const Vec3f& o, const Vec3f& d, float t) {
  stf32(out + Vec4::kX, t * d.x + o.x);
  stf32(out + Vec4::kY, t * d.y + o.y);
  stf32(out + Vec4::kZ, t * d.z + o.z);
  stf32(out + Vec4::kW, t * d.w + o.w);
}

}  // namespace

GUEST_FUNCTION(0x213030, Ray_IntersectSphere) {
  uint32_t ray = c.arg(0);
  uint32_t sphere = c.arg(1);
  uint32_t out = c.arg(2);
  Vec3f o = load_vec4(ray + RaySphere::kRayOrigin);
  Vec3f dir = load_vec4(ray + RaySphere::kRayDirection);
  Vec3f centre = load_vec4(sphere + RaySphere::kCentre);
  float r = ldf32(sphere + RaySphere::kRadius);
  Vec3f d{o.x - centre.x, o.y - centre.y, o.z - centre.z, o.w - centre.w};
  // Half of the usual linear coefficient, so the roots are (-b -+ sqrt(disc)) / a with no factors
  // of 2 or 4. Origin x = -5, direction x = 1 and radius 1 give b = -5, q = 25, a = 1, disc = 25 -
  // 24 = 1 and t = 4 and 6. The w components stay out of these sums but are still carried into the
  // points.
  float b = dir.x * d.x + (dir.z * d.z + dir.y * d.y);
  float q = d.x * d.x + (d.y * d.y + d.z * d.z);
  float a = (dir.x * dir.x + dir.y * dir.y) + dir.z * dir.z;
  float disc = b * b - (q - r * r) * a;
  uint32_t count = 0;
  if (disc == 0.0f) {
    // A zero direction makes a, b and disc all 0, so it lands here and reports the origin itself
    // as one hit, wherever the origin lies.
    float t = a == 0.0f ? 0.0f : b / a;
    store_ray_point(out, o, dir, 0.0f - t);
    count = 1;
  } else if (disc > 0.0f) {
    float s = ray_sqrt(disc);
    float inv = a == 0.0f ? 0.0f : ldf32(guest_data::FloatOne) / a;
    store_ray_point(out, o, dir, inv * ((0.0f - b) - s));
    store_ray_point(out + Vec4::kSize, o, dir, inv * (s - b));
    count = 2;
  }
  c.g_eax = count;
  c.ret(0);
}

GUEST_FUNCTION(0x213500, Ray_IntersectCapsule) {
  uint32_t origin = c.arg(0);
  uint32_t direction = c.arg(1);
  uint32_t capsule = c.arg(2);
  uint32_t out = c.arg(3);
  float one = ldf32(guest_data::FloatOne);
  float min_length = ldf32(guest_data::NormaliseMinLength);
  Vec3f axis = load_vec4(capsule + Capsule::kAxis);
  float r = ldf32(capsule + Capsule::kRadius);
  float length = ray_sqrt(axis.x * axis.x + (axis.z * axis.z + (axis.y * axis.y + axis.w * axis.w)));
  Vec3f n = axis;
  // An axis no longer than the threshold is used as it is, which avoids dividing by a zero length.
  if (length > min_length) {
    float inv = one / length;
    n = {axis.x * inv, axis.y * inv, axis.z * inv, axis.w * inv};
  }
  Vec3f u;
  Vec3f v;
  {
    // The callee writes its vectors to guest memory, so they are copied into u and v before this
    // block ends and the locals go.
    GuestLocal nl(c, Vec4::kSize, 4);
    GuestLocal ul(c, Vec4::kSize, 4);
    GuestLocal vl(c, Vec4::kSize, 4);
    stf32(nl.addr() + Vec4::kX, n.x);
    stf32(nl.addr() + Vec4::kY, n.y);
    stf32(nl.addr() + Vec4::kZ, n.z);
    stf32(nl.addr() + Vec4::kW, n.w);
    c.icall_cdecl(site(1), guest_addr::Vec4_MakeOrthoBasis, ul.addr(), vl.addr(), nl.addr(), 1u);
    u = load_vec4(ul.addr());
    v = load_vec4(vl.addr());
  }
  Vec3f dir = load_vec4(direction);
  // The direction in the capsule's frame: du and dv across the axis, dw along it.
  float du = u.z * dir.z + (u.y * dir.y + u.x * dir.x);
  float dv = v.z * dir.z + (v.y * dir.y + v.x * dir.x);
  float dw = n.z * dir.z + (n.y * dir.y + n.x * dir.x);
  float sum = dw * dw + (du * du + dv * dv);
  float dn = sum < 0.0f ? 0.0f : ray_sqrt(sum);
  if (dn > min_length) {
    float inv = one / dn;
    du = du * inv;
    dv = dv * inv;
    dw = dw * inv;
  }
  // Later t values are distances along the unit direction; this turns them back into the caller's
  // parameter. With a direction of length 2, a hit at distance 4 is stored as 2.
  float scale = dn == 0.0f ? 0.0f : one / dn;
  Vec3f o = load_vec4(origin);
  Vec3f p = load_vec4(capsule + Capsule::kBase);
  Vec3f d{o.x - p.x, o.y - p.y, o.z - p.z, o.w - p.w};
  float hu = u.x * d.x + (u.z * d.z + u.y * d.y);
  float hv = v.x * d.x + (v.z * d.z + v.y * d.y);
  float h0 = n.x * d.x + (n.z * d.z + n.y * d.y);
  uint32_t k = 0;
  auto put = [&](float t) { stf32(out + 4 * k, scale * t); ++k; };
  // Near the axis direction du and dv almost vanish, and the wall quadratic would divide by their
  // tiny squared sum.
  if (std::fabs(dw) >= ldf32(guest_data::Float_33A55C) || dn < ldf32(guest_data::NormaliseMinLength_2F03A0)) {
    // Parallel to the axis: both hemisphere ends, ahead of the origin or not.
    float rr = (r * r - hu * hu) - hv * hv;
    float e = axis.x * dir.x + (dir.y * axis.y + dir.z * axis.z);
    if (e < 0.0f && rr >= 0.0f) {
      float s = ray_sqrt(rr);
      // The base end goes first in both branches, so the pair is not sorted by distance. From h0 =
      // 6 against an axis of length 4 with s = 1, this stores 7 and then 1.
      stf32(out, scale * (s + h0));
      stf32(out + 4, -(scale * (s + (length - h0))));
      k = 2;
    } else if (e > 0.0f && rr >= 0.0f) {
      float s = ray_sqrt(rr);
      stf32(out, -(scale * (s + h0)));
      stf32(out + 4, scale * (s + (length - h0)));
      k = 2;
    }
    c.g_eax = k;
    c.ret(0);
    return;
  }
  // The cylinder wall.
  float aq = du * du + dv * dv;
  float b = hu * du + hv * dv;
  float cq = (hu * hu + hv * hv) - r * r;
  float disc = b * b - aq * cq;
  // The capsule lies inside its infinite cylinder, so a line that misses the cylinder misses the
  // hemispheres as well.
  if (disc < 0.0f) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  auto on_wall = [&](float t) {
    float h = h0 + dw * t;
    return 0.0f <= h && h <= length;
  };
  if (disc > 0.0f) {
    float s = ray_sqrt(disc);
    float inv = aq == 0.0f ? 0.0f : one / aq;
    for (float t : {inv * ((0.0f - b) - s), inv * (s - b)}) {
      if (on_wall(t)) put(t);
    }
    // A line crosses a convex body at most twice, so two wall hits finish the job. A single one
    // stays in slot 0 and a hemisphere hit follows it, even if that hit is nearer.
    if (k == 2) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  } else if (disc == 0.0f) {
    float t = 0.0f - (aq == 0.0f ? 0.0f : b / aq);
    if (on_wall(t)) {
      put(t);
      c.g_eax = 1;
      c.ret(0);
      return;
    }
  }
  // The two hemispheres: at P (points with h <= 0) and at P + L N (points with h >= L).
  auto cap = [&](float bb, float cc, bool base) {
    // The direction has unit length here, so the leading coefficient is 1 and drops out. The h
    // test keeps only the outer half of each sphere.
    float dc = bb * bb - cc;
    auto test = [&](float t) {
      float h = h0 + dw * t;
      if (base ? h <= 0.0f : h >= length) put(t);
      return k == 2;
    };
    if (dc > 0.0f) {
      float s = ray_sqrt(dc);
      if (test((0.0f - bb) - s)) return true;
      return test(s - bb);
    }
    if (dc == 0.0f) return test(0.0f - bb);
    return false;
  };
  float b1 = b + dw * h0;
  float c1 = cq + h0 * h0;
  if (!cap(b1, c1, true)) {
    // Moves the sphere's centre from P to P + L N without new dot products. With h0 = 4.5, length
    // 4 and c1 = 44.25, c2 = 44.25 + 4 * (4 - 9) = 24.25.
    float b2 = b1 - dw * length;
    float c2 = c1 + length * (length - ldf32(guest_data::FloatTwo) * h0);
    cap(b2, c2, false);
  }
  c.g_eax = k;
  c.ret(0);
}
