// Angles of an orientation from an up vector and a heading (or a forward vector), and clamping a
// vector to a cone around an axis.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

using Vec3 = std::array<float, 3>;

float angles_f(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

float angles_mul(GuestContext& c, float a, float b) { return angles_f(c, static_cast<double>(a) * b); }

// a*b - c*d, each product rounded as the x87 leaves it.
float angles_cross_term(GuestContext& c, float a, float b, float p, float q) {
  return angles_f(c, c.fprec(static_cast<double>(a) * b) - c.fprec(static_cast<double>(p) * q));
}

// x² + (y² + z²).
double angles_len_sq(GuestContext& c, const Vec3& v) {
  double x2 = c.fprec(static_cast<double>(v[0]) * v[0]);
  double y2 = c.fprec(static_cast<double>(v[1]) * v[1]);
  double z2 = c.fprec(static_cast<double>(v[2]) * v[2]);
  return c.fprec(x2 + c.fprec(y2 + z2));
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
  Vec3 u{ldf32(up + Vec4::kX), ldf32(up + Vec4::kY), ldf32(up + Vec4::kZ)};
  Vec3 f{ldf32(forward + Vec4::kX), ldf32(forward + Vec4::kY), ldf32(forward + Vec4::kZ)};
  float h = static_cast<float>(angles_atan2(c, f[0], f[2]));
  Vec3 s{angles_cross_term(c, f[2], u[1], u[2], f[1]), angles_cross_term(c, u[2], f[0], f[2], u[0]),
         angles_cross_term(c, u[0], f[1], u[1], f[0])};
  double k = angles_unit_scale(c, angles_len_sq(c, s));
  if (k != 0.0) {
    for (float& v : s) v = angles_f(c, v * k);
  }
  Vec3 g{angles_cross_term(c, u[2], s[1], u[1], s[2]), angles_cross_term(c, u[0], s[2], u[2], s[0]),
         angles_cross_term(c, u[1], s[0], u[0], s[1])};
  float gw = ldf32(guest_data::FloatZero);
  k = angles_unit_scale(c, angles_len_sq(c, g));
  if (k != 0.0) {
    for (float& v : g) v = angles_f(c, v * k);
    gw = angles_f(c, gw * k);
  }
  GuestVec4{forward}.store({g[0], g[1], g[2], gw});
  c.icall_cdecl(site(1), guest_addr::ClampedArcSin, s[1]);
  float z_angle = static_cast<float>(c.fpop());
  float x_angle = static_cast<float>(angles_atan2(c, -static_cast<double>(g[1]), u[1]));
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
  Vec3 n{ldf32(np + Vec4::kX), ldf32(np + Vec4::kY), ldf32(np + Vec4::kZ)};
  float d = angles_f(c, c.fprec(c.fprec(static_cast<double>(n[0]) * v[0]) + c.fprec(static_cast<double>(n[1]) * v[1])) +
                            c.fprec(static_cast<double>(v[2]) * n[2]));
  if (d < k0) {
    for (float& x : v) x = -x;
    vv.store(v);
    d = -d;
  }
  double l = c.fprec(c.fprec(c.fprec(static_cast<double>(v[0]) * v[0]) + c.fprec(static_cast<double>(v[1]) * v[1])) +
                     c.fprec(static_cast<double>(v[2]) * v[2]));
  if (l < k0) {
    c.ret(0);
    return;
  }
  float r = static_cast<float>(c.fprec_sqrt(l));
  if (r < k4) {
    c.ret(0);
    return;
  }
  c.fpush(half);
  x87_op_fcos(c);
  float cosine = static_cast<float>(c.fpop());
  if (d > c.fprec(static_cast<double>(r) * cosine)) {
    c.ret(0);
    return;
  }
  Vec3 w{angles_cross_term(c, n[1], v[2], n[2], v[1]), angles_cross_term(c, n[2], v[0], v[2], n[0]),
         angles_cross_term(c, n[0], v[1], n[1], v[0])};
  Vec3 p{angles_cross_term(c, n[2], w[1], n[1], w[2]), angles_cross_term(c, n[0], w[2], n[2], w[0]),
         angles_cross_term(c, n[1], w[0], n[0], w[1])};
  double lp = c.fprec(c.fprec(c.fprec(static_cast<double>(p[2]) * p[2]) + c.fprec(static_cast<double>(p[1]) * p[1])) +
                      c.fprec(static_cast<double>(p[0]) * p[0]));
  if (lp >= k0) {
    double rp = c.fprec_sqrt(lp);
    if (rp > k1) {
      double scale = c.fprec(k2 / rp);
      for (float& x : p) x = angles_f(c, x * scale);
    }
  }
  c.fpush(half);
  x87_op_fptan(c);
  c.fpop();  // the 1.0 FPTAN pushes
  float t = static_cast<float>(c.fpop());
  float s = angles_f(c, k2 / cosine);
  Vec3 q;
  for (int i = 0; i < 3; ++i) q[i] = angles_f(c, s * c.fprec(n[i] + c.fprec(static_cast<double>(t) * p[i])));
  double lq = c.fprec(c.fprec(c.fprec(static_cast<double>(q[2]) * q[2]) + c.fprec(static_cast<double>(q[1]) * q[1])) +
                      c.fprec(static_cast<double>(q[0]) * q[0]));
  float qw = static_cast<float>(k0);
  if (lq >= k0) {
    double rq = c.fprec_sqrt(lq);
    if (rq > k1) {
      double scale = c.fprec(k2 / rq);
      for (float& x : q) x = angles_f(c, x * scale);
      qw = angles_f(c, k0 * scale);
    }
  }
  vv.store({angles_mul(c, r, q[0]), angles_mul(c, r, q[1]), angles_mul(c, r, q[2]), angles_mul(c, r, qw)});
  c.ret(0);
}
