#pragma once
// The rotation matrix of three scene angles that the placement routines of this group build.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"

// R(x, y, z) as a Matrix4 of rows (the form a row vector is multiplied by), the sines and cosines
// those of the x87 on the single-precision angles, every product rounded as the precision control
// says, each element stored as a float.
inline void build_entity_rotation(GuestContext& c, uint32_t m, float x, float y, float z) {
  auto x87_sin = [&c](float a) {
    c.fpush(a);
    x87_op_fsin(c);
    return c.fpop();
  };
  auto x87_cos = [&c](float a) {
    c.fpush(a);
    x87_op_fcos(c);
    return c.fpop();
  };
  double sx = x87_sin(x), cx = x87_cos(x);
  double sy = x87_sin(y), cy = x87_cos(y);
  double sz = x87_sin(z), cz = x87_cos(z);
  auto mul = [&c](double a, double b) { return c.fprec_mul(a, b); };
  auto put = [m](uint32_t row, uint32_t col, double v) {
    stf32(m + Matrix4::element(row, col), static_cast<float>(v));
  };
  double czsy = mul(cz, sy), szsy = mul(sz, sy);
  put(0, 0, mul(cy, cz));
  put(0, 1, c.fprec(mul(sz, cx) + mul(sx, czsy)));
  put(0, 2, c.fprec(mul(sx, sz) - mul(czsy, cx)));
  put(0, 3, 0.0);
  put(1, 0, -mul(cy, sz));
  put(1, 1, c.fprec(mul(cz, cx) - mul(sx, szsy)));
  put(1, 2, c.fprec(mul(sx, cz) + mul(cx, szsy)));
  put(1, 3, 0.0);
  put(2, 0, sy);
  put(2, 1, -mul(sx, cy));
  put(2, 2, mul(cy, cx));
  put(2, 3, 0.0);
  put(3, 0, 0.0);
  put(3, 1, 0.0);
  put(3, 2, 0.0);
  put(3, 3, 1.0);
}
