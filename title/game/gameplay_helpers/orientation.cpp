// An orientation matrix from a forward direction and an up vector: row 2 the forward direction
// (normalised when long enough), row 0 the side up x forward, row 1 forward x side.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

GUEST_FUNCTION(0x1555F0, VectorRoutineB) {
  uint32_t out = c.arg(0);
  uint32_t forward = c.arg(1);
  uint32_t up = c.arg(2);
  double zero = ldf32(guest_data::FloatZero);
  double min_len = ldf32(guest_data::NormaliseMinLength);
  double unit = ldf32(guest_data::FloatOne);

  float nx = ldf32(forward + Vec4::kX), ny = ldf32(forward + Vec4::kY), nz = ldf32(forward + Vec4::kZ), nw = 0.0f;
  double q = c.fprec(c.fprec(static_cast<double>(nx) * nx) +
                     c.fprec(c.fprec(static_cast<double>(ny) * ny) + c.fprec(static_cast<double>(nz) * nz)));
  if (q >= zero) {
    double len = c.fprec_sqrt(q);
    if (len > min_len) {
      double r = c.fprec(unit / len);
      nx = static_cast<float>(c.fprec(nx * r));
      ny = static_cast<float>(c.fprec(ny * r));
      nz = static_cast<float>(c.fprec(nz * r));
      nw = static_cast<float>(c.fprec(zero * r));
    }
  }

  // The caller's up.w is cleared, but the value read before still counts in the length.
  // u and the side vector stay on the x87 stack; only n is a local copy of floats.
  double ux = ldf32(up + Vec4::kX), uy = ldf32(up + Vec4::kY), uz = ldf32(up + Vec4::kZ);
  double uw = ldf32(up + Vec4::kW);
  stf32(up + Vec4::kW, 0.0f);
  double q2 = c.fprec(c.fprec(ux * ux) + c.fprec(c.fprec(uy * uy) + c.fprec(c.fprec(uw * uw) + c.fprec(uz * uz))));
  if (q2 >= zero) {
    double len = c.fprec_sqrt(q2);
    if (len > min_len) {
      double r = c.fprec(unit / len);
      ux = c.fprec_mul(ux, r);
      uy = c.fprec_mul(uy, r);
      uz = c.fprec_mul(uz, r);
    }
  }

  auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
  double sx = c.fprec_sub(mul(nz, uy), mul(ny, uz));
  double sy = c.fprec_sub(mul(nx, uz), mul(nz, ux));
  double sz = c.fprec_sub(mul(ux, ny), mul(nx, uy));
  float tx = static_cast<float>(c.fprec_sub(mul(ny, sz), mul(nz, sy)));
  float ty = static_cast<float>(c.fprec_sub(mul(nz, sx), mul(nx, sz)));
  float tz = static_cast<float>(c.fprec_sub(mul(nx, sy), mul(sx, ny)));
  GuestMat4 m{out};
  m.row(0).store({static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz), 0.0f});
  m.row(1).store({tx, ty, tz, 0.0f});
  m.row(2).store({nx, ny, nz, nw});
  m.row(3).store({0.0f, 0.0f, 0.0f, 1.0f});
  c.ret(0);
}
