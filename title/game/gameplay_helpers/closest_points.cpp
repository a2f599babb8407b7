// Closest points on segments: the point of segment a-b nearest p (with or without its
// parameter), and the parameter of p's projection on the line through a and b.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

using Vec = std::array<double, 4>;

Vec closest_load(uint32_t addr) {
  return {ldf32(addr + Vec4::kX), ldf32(addr + Vec4::kY), ldf32(addr + Vec4::kZ), ldf32(addr + Vec4::kW)};
}

// The differences stay on the x87 stack: the steps use them at x87 precision.
Vec closest_sub(GuestContext& c, const Vec& a, const Vec& b) {
  Vec r;
  for (int i = 0; i < 4; ++i) r[i] = c.fprec_sub(a[i], b[i]);
  return r;
}

double closest_dot3(GuestContext& c, const Vec& a, const Vec& b) {
  return c.fprec(c.fprec(c.fprec_mul(a[0], b[0]) + c.fprec_mul(a[1], b[1])) +
                 c.fprec_mul(a[2], b[2]));
}

double closest_dot4(GuestContext& c, const Vec& a, const Vec& b) {
  return c.fprec(closest_dot3(c, a, b) + c.fprec_mul(a[3], b[3]));
}

// The segment's direction: ab with w = k0, scaled to unit length when longer than the bound.
// len is the segment's length, or -1 when the squared length is below k0 (or unordered).
struct SegmentDirection {
  Vec u;
  double squared;
  double len;
};

SegmentDirection closest_direction(GuestContext& c, const Vec& ab) {
  double k0 = ldf32(guest_data::FloatZero);
  SegmentDirection d{{ab[0], ab[1], ab[2], k0}, closest_dot3(c, ab, ab), -1.0};
  if (d.squared >= k0) {
    d.len = c.fprec_sqrt(d.squared);
    if (d.len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double r = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), d.len);
      for (int i = 0; i < 4; ++i) d.u[i] = c.fprec_mul(d.u[i], r);
    }
  }
  return d;
}

// Shared body of the two nearest-point routines; t_out 0 for the one without the parameter.
void closest_point_on_segment(GuestContext& c, uint32_t out, uint32_t a_addr, uint32_t b_addr, uint32_t p_addr,
                              uint32_t t_out) {
  if (t_out != 0) stf32(t_out, 0.0f);
  Vec a = closest_load(a_addr);
  Vec ab = closest_sub(c, closest_load(b_addr), a);
  Vec ap = closest_sub(c, closest_load(p_addr), a);
  double t0 = closest_dot3(c, ap, ab);
  if (t0 < static_cast<double>(ldf32(guest_data::FloatZero))) {
    guest_copy(out, a_addr, 16);
    c.g_eax = out;
    return;
  }
  SegmentDirection d = closest_direction(c, ab);
  double s = closest_dot3(c, ap, d.u);
  if (d.squared < c.fprec(s * s)) {
    if (t_out != 0) stf32(t_out, 1.0f);
    guest_copy(out, b_addr, 16);
    c.g_eax = out;
    return;
  }
  if (t_out != 0 && d.len > static_cast<double>(ldf32(guest_data::ClothStickMotionSq))) {
    stf32(t_out, static_cast<float>(c.fprec_div(s, d.len)));
  }
  for (uint32_t i = 0; i < 4; ++i)
    stf32(out + 4 * i, static_cast<float>(c.fprec_add(a[i], c.fprec_mul(d.u[i], s))));
  c.g_eax = out;
}

}  // namespace

GUEST_FUNCTION(0x155D30, VectorRoutineC) {
  closest_point_on_segment(c, c.arg(0), c.arg(1), c.arg(2), c.arg(3), 0);
  c.ret(0);
}

GUEST_FUNCTION(0x155FE0, LargeVectorRoutineB) {
  closest_point_on_segment(c, c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4));
  c.ret(0);
}

GUEST_FUNCTION(0x156AE0, Segment_PointParameter) {
  Vec a = closest_load(c.arg(0));
  Vec ab = closest_sub(c, closest_load(c.arg(1)), a);
  SegmentDirection d = closest_direction(c, ab);
  Vec ap = closest_sub(c, closest_load(c.arg(2)), a);
  c.fpush(c.fprec(closest_dot4(c, d.u, ap) / closest_dot4(c, ab, d.u)));
  c.ret(0);
}
