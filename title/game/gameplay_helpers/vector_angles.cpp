// Angles of an orientation from an up vector and a heading (or a forward vector), and clamping a
// vector to a cone around an axis.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The axes and vectors below stay on the x87 stack until the routines store them.
using Kept3 = std::array<double, 3>;

// a*b - c*d, each product rounded as the x87 leaves it.
double angles_cross_term(const GuestContext& c, double a, double b, double p, double q) {
  return c.fprec_sub(c.fprec_mul(a, b), c.fprec_mul(p, q));
}

// x² + (y² + z²).
double angles_len_sq(const GuestContext& c, const Kept3& v) {
  double x2 = c.fprec_mul(v[0], v[0]);
  double y2 = c.fprec_mul(v[1], v[1]);
  double z2 = c.fprec_mul(v[2], v[2]);
  return c.fprec_add(x2, c.fprec_add(y2, z2));
}

// The scale K2 / r when the squared length is not below K0 and its root exceeds K1; 0 otherwise.
double angles_unit_scale(GuestContext& c, double l) {
  if (!(l >= static_cast<double>(ldf32(guest_data::FloatZero)))) return 0.0;
  double r = c.fprec_sqrt(l);
  if (!(r > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return 0.0;
  return c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / r);
}

double angles_atan2(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

}  // namespace

GUEST_FUNCTION(0x156470, UpAndForwardToAngles) {
  uint32_t out = c.arg(0), up = c.arg(1), forward = c.arg(2);
  Kept3 u{ldf32(up + Vec4::kX), ldf32(up + Vec4::kY), ldf32(up + Vec4::kZ)};
  Kept3 f{ldf32(forward + Vec4::kX), ldf32(forward + Vec4::kY), ldf32(forward + Vec4::kZ)};
  // h lives across the arc sine's call: the frame's float.
  float h = static_cast<float>(angles_atan2(c, f[0], f[2]));
  // The side axis s stays on the x87 stack until its y is passed; g is stored over f.
  Kept3 s{angles_cross_term(c, f[2], u[1], u[2], f[1]), angles_cross_term(c, u[2], f[0], f[2], u[0]),
          angles_cross_term(c, u[0], f[1], u[1], f[0])};
  double k = angles_unit_scale(c, angles_len_sq(c, s));
  if (k != 0.0) {
    for (double& v : s) v = c.fprec_mul(v, k);
  }
  Kept3 g{angles_cross_term(c, u[2], s[1], u[1], s[2]), angles_cross_term(c, u[0], s[2], u[2], s[0]),
          angles_cross_term(c, u[1], s[0], u[0], s[1])};
  double gw = ldf32(guest_data::FloatZero);
  k = angles_unit_scale(c, angles_len_sq(c, g));
  if (k != 0.0) {
    for (double& v : g) v = c.fprec_mul(v, k);
    gw = c.fprec_mul(gw, k);
  }
  GuestVec4{forward}.store({static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2]),
                            static_cast<float>(gw)});
  c.icall_cdecl(site(1), guest_addr::ClampedArcSin, static_cast<float>(s[1]));
  float z_angle = static_cast<float>(c.fpop());
  float x_angle = static_cast<float>(angles_atan2(c, -static_cast<double>(ldf32(forward + Vec4::kY)), u[1]));
  stf32(out + Vec4::kY, h);
  stf32(out + Vec4::kW, 0.0f);
  stf32(out + Vec4::kX, x_angle);
  stf32(out + Vec4::kZ, z_angle);
  c.g_eax = out;
  c.ret(0);
}

GUEST_FUNCTION(0x1566D0, UpAndHeadingToAngles) {
  uint32_t out = c.arg(0), up = c.arg(1);
  double heading = c.arg_f32(2);
  c.fpush(heading);
  x87_op_fsin(c);
  float sine = static_cast<float>(c.fpop());
  c.fpush(heading);
  x87_op_fcos(c);
  float cosine = static_cast<float>(c.fpop());
  {
    GuestLocal f(c, 16, 4);
    GuestVec4{f.addr()}.store({sine, 0.0f, cosine, 0.0f});
    c.call_cdecl(site(1), UpAndForwardToAngles, out, up, f.addr());
  }
  c.g_eax = out;
  c.ret(0);
}

GUEST_FUNCTION(0x156720, ClampVectorToCone) {
  uint32_t vp = c.arg(0), np = c.arg(1);
  double half = c.arg_f32(2);
  double k0 = ldf32(guest_data::FloatZero);
  double k1 = ldf32(guest_data::NormaliseMinLength_2F03A0);
  double k2 = ldf32(guest_data::FloatOne);
  double k4 = ldf32(guest_data::FloatTenThousandth);
  GuestVec4 vv{vp};
  std::array<float, 4> v = vv.load();
  Kept3 n{ldf32(np + Vec4::kX), ldf32(np + Vec4::kY), ldf32(np + Vec4::kZ)};
  // The intermediates are single precision. d, the length, the two cross products, s and q stay on
  // the x87 stack, where the game's control word rounds them to 24 bits; FCOS and FPTAN are not
  // rounded by the precision control, so the cosine and the tangent are stored as floats.
  double d = c.fprec_add(c.fprec_add(c.fprec_mul(n[0], v[0]), c.fprec_mul(n[1], v[1])), c.fprec_mul(v[2], n[2]));
  if (d < k0) {
    for (float& x : v) x = -x;
    vv.store(v);
    d = -d;
  }
  double l = c.fprec_add(c.fprec_add(c.fprec_mul(v[0], v[0]), c.fprec_mul(v[1], v[1])), c.fprec_mul(v[2], v[2]));
  if (l < k0) {
    c.ret(0);
    return;
  }
  double r = c.fprec_sqrt(l);
  if (r < k4) {
    c.ret(0);
    return;
  }
  float cosine = static_cast<float>(x87_step::fcos(c, half));
  if (d > c.fprec_mul(r, cosine)) {
    c.ret(0);
    return;
  }
  Kept3 w{angles_cross_term(c, n[1], v[2], n[2], v[1]), angles_cross_term(c, n[2], v[0], v[2], n[0]),
          angles_cross_term(c, n[0], v[1], n[1], v[0])};
  Kept3 p{angles_cross_term(c, n[2], w[1], n[1], w[2]), angles_cross_term(c, n[0], w[2], n[2], w[0]),
          angles_cross_term(c, n[1], w[0], n[0], w[1])};
  double lp = c.fprec_add(c.fprec_add(c.fprec_mul(p[2], p[2]), c.fprec_mul(p[1], p[1])), c.fprec_mul(p[0], p[0]));
  if (lp >= k0) {
    double rp = c.fprec_sqrt(lp);
    if (rp > k1) {
      double scale = c.fprec_div(k2, rp);
      for (double& x : p) x = c.fprec_mul(x, scale);
    }
  }
  c.fpush(half);
  x87_op_fptan(c);
  c.fpop();  // the 1.0 FPTAN pushes
  float t = static_cast<float>(c.fpop());
  double s = c.fprec_div(k2, cosine);
  Kept3 q{};
  for (size_t i = 0; i < 3; ++i) q[i] = c.fprec_mul(s, c.fprec_add(n[i], c.fprec_mul(t, p[i])));
  double lq = c.fprec_add(c.fprec_add(c.fprec_mul(q[2], q[2]), c.fprec_mul(q[1], q[1])), c.fprec_mul(q[0], q[0]));
  double qw = k0;
  if (lq >= k0) {
    double rq = c.fprec_sqrt(lq);
    if (rq > k1) {
      double scale = c.fprec_div(k2, rq);
      for (double& x : q) x = c.fprec_mul(x, scale);
      qw = c.fprec_mul(k0, scale);
    }
  }
  vv.store({static_cast<float>(c.fprec_mul(r, q[0])), static_cast<float>(c.fprec_mul(r, q[1])),
            static_cast<float>(c.fprec_mul(r, q[2])), static_cast<float>(c.fprec_mul(r, qw))});
  c.ret(0);
}
