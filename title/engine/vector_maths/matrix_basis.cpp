// Rotation records from a matrix (the inverse of the rotation-matrix builder), the lengths of a
// matrix's basis rows and the look-at bases built from a direction or from two points.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/matrix_basis.h"

// ---------------------------------------------------------------------------------------------
// Rotation record from a matrix
// ---------------------------------------------------------------------------------------------

// this = source Matrix4; (output record, mode: low byte); pops 8. Modes 0 to 7 go through the
// title image's jump table; every other mode gives the ZYX angles. EAX as the routine leaves it.
GUEST_FUNCTION(0x201070, RotationToEuler) {
  uint32_t source = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t mode = c.arg(1) & 0xFFu;
  c.g_eax = mode;
  uint32_t entry = 0x2010DC;  // mode above 7: the ZYX call of the table's last case
  if (mode <= 7) entry = ld32(kRotationToEulerTable + 4 * mode);
  switch (entry) {
    case 0x201081:
      c.icall_this(0x201086, kRecordEulerYZX, source, out);
      break;
    case 0x20108E:
      c.icall_this(0x201093, kRecordEulerYXZ, source, out);
      break;
    case 0x20109B:
      c.icall_this(0x2010A0, kRecordEulerXYZ, source, out);
      break;
    case 0x2010A8:
      c.icall_this(0x2010AD, kRecordEulerXZY, source, out);
      break;
    case 0x2010B5:
      c.icall_this(0x2010BA, kRecordEulerZXY, source, out);
      break;
    case 0x2010C2:
      c.icall_this(0x2010C7, kRecordMatrixToQuat, out, source);
      break;
    case 0x2010CF:
      c.icall_this(0x2010D4, kRecordAxisAngle, out, source);
      break;
    case 0x2010DC:
      c.icall_this(0x2010E1, kRecordEulerZYX, source, out);
      break;
    default:
      c.ijump(entry);  // not one of the function's case entries: the indirect path decides
      return;
  }
  c.ret(8);
}

// ---------------------------------------------------------------------------------------------
// Axis lengths and look-at bases
// ---------------------------------------------------------------------------------------------

namespace {

// FSQRT of a single, rounded under the precision control, stored as a single.
float x87_sqrt_single(const GuestContext& c, float q) {
  return static_cast<float>(c.fprec(std::sqrt(static_cast<double>(q))));
}

// Scales v to unit length when its squared length q is at least the bound and its length is
// above the title's epsilon; otherwise v stays as it is.
void normalise(const GuestContext& c, float v[4], float q, float bound) {
  if (!(q >= bound)) return;  // below the bound, or unordered
  float n = x87_sqrt_single(c, q);
  float eps = ldf32(kBasisEpsilon);
  if (!(eps < n)) return;
  float r = ldf32(kBasisOne) / n;
  v[0] = r * v[0];
  v[1] = r * v[1];
  v[2] = r * v[2];
  v[3] = r * v[3];
}

void load4(uint32_t a, float v[4]) {
  for (uint32_t i = 0; i < 4; ++i) v[i] = ldf32(a + 4 * i);
}

}  // namespace

// this = Matrix4; (float* x, float* y, float* z); pops 12. Each row's length is stored before the
// next row is read; a negative or NaN squared length gives +0.
GUEST_FUNCTION(0x201110, Matrix_GetAxisLengths) {
  uint32_t m = c.g_ecx;
  for (uint32_t r = 0; r < 3; ++r) {
    uint32_t row = m + 16 * r;
    float e0 = ldf32(row);
    float e1 = ldf32(row + 4);
    float e2 = ldf32(row + 8);
    float s = (e0 * e0 + e1 * e1) + e2 * e2;
    float len = 0.0f;
    if (s >= 0.0f) len = x87_sqrt_single(c, s);
    stf32(c.arg(static_cast<int>(r)), len);
  }
  c.ret(12);
}

// this = destination Matrix4; (direction, up, fallback up); pops 12. Row 2 along the direction,
// row 0 = up x direction, row 1 = direction x row 0; elements 3, 7, 11 and row 3 untouched.
GUEST_FUNCTION(0x201210, Matrix_BasisFromDirection) {
  uint32_t dst = c.g_ecx;
  float d[4];
  float up[4];
  float alt[4];
  load4(c.arg(0), d);
  load4(c.arg(1), up);
  load4(c.arg(2), alt);

  normalise(c, d, d[0] * d[0] + (d[1] * d[1] + (d[2] * d[2] + d[3] * d[3])), 0.0f);

  // |up . d| on the x87.
  auto mul = [&](float a, float b) { return c.fprec(static_cast<double>(a) * b); };
  double dot = c.fprec(mul(up[0], d[0]) +
                       c.fprec(mul(up[1], d[1]) + c.fprec(mul(up[2], d[2]) + mul(up[3], d[3]))));
  const float* u = up;
  if (static_cast<double>(ldf32(kBasisParallel)) < std::fabs(dot)) u = alt;

  float right[4] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2], u[0] * d[1] - d[0] * u[1],
                    0.0f};
  normalise(
      c, right,
      (right[1] * right[1] + (right[2] * right[2] + right[3] * right[3])) + right[0] * right[0],
      ldf32(kBasisZeroBound));

  float second[4] = {right[2] * d[1] - right[1] * d[2], right[0] * d[2] - right[2] * d[0],
                     right[1] * d[0] - right[0] * d[1], 0.0f};
  normalise(c, second,
            (second[3] * second[3] + (second[1] * second[1] + second[2] * second[2])) +
                second[0] * second[0],
            ldf32(kBasisZeroBound));

  stf32(dst + 8, right[2]);
  stf32(dst + 0, right[0]);
  stf32(dst + 4, right[1]);
  stf32(dst + 16, second[0]);
  stf32(dst + 20, second[1]);
  stf32(dst + 24, second[2]);
  stf32(dst + 32, d[0]);
  stf32(dst + 36, d[1]);
  stf32(dst + 40, d[2]);
  c.ret(12);
}

// this = destination Matrix4; (position, target, up, fallback up); pops 16. The basis along
// target - position, then row 3 = the position.
GUEST_FUNCTION(0x2015F0, Matrix_BasisFromPoints) {
  uint32_t dst = c.g_ecx;
  uint32_t pos = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t up = c.arg(2);
  uint32_t alt = c.arg(3);
  {
    GuestLocal dir(c, 16);
    for (uint32_t i = 0; i < 4; ++i) stf32(dir + 4 * i, ldf32(target + 4 * i) - ldf32(pos + 4 * i));
    c.call_this(0x2015F1, Matrix_BasisFromDirection, dst, dir.addr(), up, alt);
  }
  for (uint32_t i = 0; i < 4; ++i) st32(dst + 48 + 4 * i, ld32(pos + 4 * i));
  c.ret(16);
}
