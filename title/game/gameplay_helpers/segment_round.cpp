// A segment against round shapes: the line parameters where it crosses a sphere (in four
// components), and the crossing with a circle of the ground plane nearest to the segment's start.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_2.h"

namespace {

// Rounds after each product and each sum, from component 0 upwards. Another order of adding could
// change the last bits of the result.
double dot4(GuestContext& c, const double a[4], const double b[4]) {
  double s = c.fprec_mul(a[0], b[0]);
  for (int i = 1; i < 4; ++i) s = c.fprec(s + c.fprec_mul(a[i], b[i]));
  return s;
}

// Both ends included, in either order; an unordered comparison fails.
bool between_ends(double v, double a, double b) { return (a <= v && v <= b) || (b <= v && v <= a); }

}  // namespace

// Solves |start + t * delta - centre| = radius as a quadratic in t. The fourth argument is the
// segment's vector, not its end point. On success al is 1 and out gets both roots, the larger
// first; on failure al is 0 and out is untouched.
GUEST_FUNCTION(0x154F00, SegmentSphere_Intersect) {
  uint32_t centre = c.arg(0);
  double radius = c.arg_f32(1);
  uint32_t start = c.arg(2);
  uint32_t delta_addr = c.arg(3);
  uint32_t out = c.arg(4);
  double l[4], d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    l[i] = c.fprec(static_cast<double>(ldf32(start + 4 * i)) - ldf32(centre + 4 * i));
    d[i] = ldf32(delta_addr + 4 * i);
  }
  double a = dot4(c, d, d);
  double dl = dot4(c, d, l);
  double b = c.fprec(dl + dl);
  double cc = c.fprec(dot4(c, l, l) - c.fprec(radius * radius));
  double k7 = ldf32(guest_data::FloatFour);
  // With radius 1, start 3 units before the centre and a delta of 4 straight at it: a = 16, b =
  // -24, cc = 8, so disc = 576 - 512 = 64 and the roots are 1 and 0.5.
  double disc = c.fprec(c.fprec(b * b) - c.fprec(k7 * c.fprec(a * cc)));
  // Written as a negated test so that a NaN discriminant also counts as a miss.
  if (!(disc >= static_cast<double>(ldf32(guest_data::FloatZero)))) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  double s = c.fprec_sqrt(disc);
  double a2 = c.fprec(a + a);
  // This root is narrowed to a float before the range test, while t2 keeps its working precision
  // until it is stored.
  float t1 = static_cast<float>(c.fprec(c.fprec(s - b) / a2));
  double t2 = c.fprec(c.fprec(-b - s) / a2);
  double lo = ldf32(guest_data::FloatThousandth);
  double hi = ldf32(guest_data::FloatOne);
  // Fails when both roots lie on the same side of the range. A segment wholly inside the sphere
  // passes, with roots such as 1.5 and -0.5, so a stored root may lie outside the segment.
  if ((t1 < lo && t2 < lo) || (t1 > hi && t2 > hi)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  stf32(out + WordPair::kFirst, t1);
  stf32(out + WordPair::kSecond, static_cast<float>(t2));
  c.set_al(1);
  c.ret(0);
}

// Works on x and z alone and takes the segment's end point, not its vector. The out vector is
// written just before a return with al 1, with y and w set to 0.
GUEST_FUNCTION(0x1552A0, LargeVectorRoutineA) {
  uint32_t start = c.arg(0);
  uint32_t end = c.arg(1);
  uint32_t centre = c.arg(2);
  double radius = c.arg_f32(3);
  uint32_t out = c.arg(4);
  double sx = ldf32(start + Vec4::kX), sz = ldf32(start + Vec4::kZ);
  double ex = ldf32(end + Vec4::kX), ez = ldf32(end + Vec4::kZ);
  double cx = ldf32(centre + Vec4::kX), cz = ldf32(centre + Vec4::kZ);
  double dx = c.fprec(ex - sx);
  double dz = c.fprec(ez - sz);
  double b = c.fprec(c.fprec(dx * c.fprec(sx - cx)) + c.fprec(dz * c.fprec(sz - cz)));
  b = c.fprec(b + b);
  // Squared distance from centre to start, expanded as the sum of squares minus twice the cross
  // products; the radius squared comes off last.
  double cc = c.fprec(c.fprec(c.fprec(c.fprec(cz * cz) + c.fprec(sz * sz)) + c.fprec(cx * cx)) + c.fprec(sx * sx));
  double cross = c.fprec(c.fprec(cx * sx) + c.fprec(cz * sz));
  cc = c.fprec(c.fprec(cc - c.fprec(cross + cross)) - c.fprec(radius * radius));
  double a = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
  double a2 = c.fprec(a + a);
  double disc = c.fprec(c.fprec(b * b) - c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) * c.fprec(cc * a)));
  double zero = ldf32(guest_data::FloatZero);
  auto store_point = [&](double x, double z) {
    stf32(out + Vec4::kW, 0.0f);
    stf32(out + Vec4::kY, 0.0f);
    stf32(out + Vec4::kX, static_cast<float>(x));
    stf32(out + Vec4::kZ, static_cast<float>(z));
  };
  // Start and end share x and z here, even if their heights differ. Then b and disc are 0 as well,
  // so without this exit the tangent case would divide by zero.
  if (a2 == zero) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  if (disc == zero) {
    // Tangent: the touching point, whether or not it lies on the segment.
    double t = -c.fprec(b / a2);
    store_point(c.fprec(sx + c.fprec(t * dx)), c.fprec(sz + c.fprec(t * dz)));
    c.set_al(1);
    c.ret(0);
    return;
  }
  if (!(disc >= zero)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  double s = c.fprec_sqrt(disc);
  double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / a2);
  double t1 = c.fprec(k * c.fprec(s - b));
  double t2 = c.fprec(k * c.fprec(-b - s));
  // The points are narrowed to floats before the tests below, so what is tested is exactly what
  // gets stored.
  float p1x = static_cast<float>(c.fprec(sx + c.fprec(t1 * dx)));
  float p1z = static_cast<float>(c.fprec(sz + c.fprec(t1 * dz)));
  float p2x = static_cast<float>(c.fprec(sx + c.fprec(t2 * dx)));
  float p2z = static_cast<float>(c.fprec(sz + c.fprec(t2 * dz)));
  // Both axes must pass. On an axis where the segment does not move, the point equals the start's
  // coordinate, so a range of one value still accepts it.
  bool on1 = between_ends(p1x, sx, ex) && between_ends(p1z, sz, ez);
  bool on2 = between_ends(p2x, sx, ex) && between_ends(p2z, sz, ez);
  if (!on1 && !on2) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // One crossing on the segment, as when one end lies inside the circle, needs no distance
  // comparison.
  if (on1 != on2) {
    if (on1) store_point(p1x, p1z);
    else store_point(p2x, p2z);
    c.set_al(1);
    c.ret(0);
    return;
  }
  double d1, d2;
  {
    // The distance routine takes guest addresses, so both points are written to guest stack space
    // that lasts until the block closes.
    GuestLocal v1(c, 16, 4);
    GuestLocal v2(c, 16, 4);
    GuestVec4{v1.addr()}.store({p1x, 0.0f, p1z, 0.0f});
    GuestVec4{v2.addr()}.store({p2x, 0.0f, p2z, 0.0f});
    c.icall_cdecl(site(1), guest_addr::DistanceXZ, start, v2.addr());
    d2 = c.fpop();
    c.icall_cdecl(site(2), guest_addr::DistanceXZ, start, v1.addr());
    d1 = c.fpop();
  }
  // A tie goes to the second point. As a2 is positive, t2 is the smaller root, and so that point
  // normally lies nearer the start.
  if (d1 < d2) store_point(p1x, p1z);
  else store_point(p2x, p2z);
  c.set_al(1);
  c.ret(0);
}
