// The rotation matrix the movers build from a rotation block's three angles (a, b, c):
// RotZ(c) x RotY(b) x RotX(a) for row vectors, with the word z in the last column and the
// translation row and 1.0 in the last element. Sines and cosines are the x87's; each product is
// formed under the precision control and each element stored as a float.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"

inline void mover_rotation_matrix(GuestContext& c, uint32_t m, float a, float b, float cc, uint32_t z_bits) {
  double sa = x87_step::fsin(c, a), ca = x87_step::fcos(c, a);
  double sb = x87_step::fsin(c, b), cb = x87_step::fcos(c, b);
  double sc = x87_step::fsin(c, cc), kc = x87_step::fcos(c, cc);
  auto mul = [&](double x, double y) { return c.fprec_mul(x, y); };
  auto put = [&](uint32_t row, uint32_t col, double v) { stf32(m + Matrix4::element(row, col), static_cast<float>(v)); };
  put(0, 0, mul(cb, kc));
  put(0, 1, c.fprec(mul(mul(sb, kc), sa) + mul(ca, sc)));
  put(0, 2, c.fprec(mul(sa, sc) - mul(mul(ca, sb), kc)));
  put(1, 0, -mul(sc, cb));
  put(1, 1, c.fprec(mul(ca, kc) - mul(mul(sa, sb), sc)));
  put(1, 2, c.fprec(mul(mul(ca, sb), sc) + mul(sa, kc)));
  put(2, 0, sb);
  put(2, 1, -mul(sa, cb));
  put(2, 2, mul(ca, cb));
  st32(m + Matrix4::element(0, 3), z_bits);
  st32(m + Matrix4::element(1, 3), z_bits);
  st32(m + Matrix4::element(2, 3), z_bits);
  st32(m + Matrix4::element(3, 0), z_bits);
  st32(m + Matrix4::element(3, 1), z_bits);
  st32(m + Matrix4::element(3, 2), z_bits);
  st32(m + Matrix4::element(3, 3), 0x3F800000u);
}
