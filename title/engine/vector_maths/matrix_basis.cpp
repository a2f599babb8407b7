// Rotation records from a matrix (the inverse of the rotation-matrix builder), the lengths of a
// matrix's basis rows and the look-at bases built from a direction or from two points.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/vector_maths/matrix_basis.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

// ---------------------------------------------------------------------------------------------
// Rotation record from a matrix
// ---------------------------------------------------------------------------------------------

// this = source Matrix4; (output record, mode: low byte); pops 8. Modes 0 to 7 go through the
// title image's jump table; every other mode goes to Matrix_ToEulerXYZ, as mode 2 does. EAX as
// the routine leaves it.
GUEST_FUNCTION(0x201070, RotationToEuler) {
  uint32_t source = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t mode = c.arg(1) & 0xFFu;
  c.g_eax = mode;
  uint32_t entry =
      RotationToEulerCase::kEulerXYZ;  // mode above 7: the call of the table's last case
  if (mode <= 7) entry = ld32(guest_data::RotationToEuler_JumpTable + 4 * mode);
  switch (entry) {
    case RotationToEulerCase::kEulerXZY:
      c.icall_this(site(1), guest_addr::Matrix_ToEulerXZY, source, out);
      break;
    case RotationToEulerCase::kEulerZXY:
      c.icall_this(site(2), guest_addr::Matrix_ToEulerZXY, source, out);
      break;
    case RotationToEulerCase::kEulerZYX:
      c.icall_this(site(3), guest_addr::Matrix_ToEulerZYX, source, out);
      break;
    case RotationToEulerCase::kEulerYZX:
      c.icall_this(site(4), guest_addr::Matrix_ToEulerYZX, source, out);
      break;
    case RotationToEulerCase::kEulerYXZ:
      c.icall_this(site(5), guest_addr::Matrix_ToEulerYXZ, source, out);
      break;
    case RotationToEulerCase::kQuat:
      c.icall_this(site(6), guest_addr::MatrixToQuat, out, source);
      break;
    case RotationToEulerCase::kAxisAngle:
      c.icall_this(site(7), guest_addr::AxisAngle_FromMatrix, out, source);
      break;
    case RotationToEulerCase::kEulerXYZ:
      c.icall_this(site(8), guest_addr::Matrix_ToEulerXYZ, source, out);
      break;
    default:
      c.ijump(entry, 8);  // not one of the function's case entries: the indirect path decides
      return;
  }
  c.ret(8);
}

// ---------------------------------------------------------------------------------------------
// Axis lengths and look-at bases
// ---------------------------------------------------------------------------------------------

namespace {

// FSQRT of a single, rounded under the precision control, stored as a single.
float fsqrt_single(GuestContext& c, float q) {
  return static_cast<float>(x87_step::fsqrt(c, static_cast<double>(q)));
}

// Scales v to unit length when its squared length q is at least the bound and its length is
// above the title's epsilon; otherwise v stays as it is.
void normalise_basis_row(GuestContext& c, float v[4], float q, float bound) {
  if (!(q >= bound)) return;  // below the bound, or unordered
  float n = fsqrt_single(c, q);
  float eps = ldf32(guest_data::NormaliseMinLength);
  if (!(eps < n)) return;
  float r = ldf32(guest_data::FloatOne) / n;
  v[0] = r * v[0];
  v[1] = r * v[1];
  v[2] = r * v[2];
  v[3] = r * v[3];
}

void load_basis_vec(uint32_t a, float v[4]) {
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
    float e1 = ldf32(row + Vec4::kY);
    float e2 = ldf32(row + Vec4::kZ);
    float s = (e0 * e0 + e1 * e1) + e2 * e2;
    float len = 0.0f;
    if (s >= 0.0f) len = fsqrt_single(c, s);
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
  load_basis_vec(c.arg(0), d);
  load_basis_vec(c.arg(1), up);
  load_basis_vec(c.arg(2), alt);

  normalise_basis_row(c, d, d[0] * d[0] + (d[1] * d[1] + (d[2] * d[2] + d[3] * d[3])), 0.0f);

  // |up . d| on the x87.
  double dot = c.fprec(c.fprec_mul(up[0], d[0]) +
                       c.fprec(c.fprec_mul(up[1], d[1]) +
                               c.fprec(c.fprec_mul(up[2], d[2]) + c.fprec_mul(up[3], d[3]))));
  const float* u = up;
  if (static_cast<double>(ldf32(guest_data::Float_31D7D4)) < std::fabs(dot)) u = alt;

  float right[4] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2], u[0] * d[1] - d[0] * u[1],
                    0.0f};
  normalise_basis_row(
      c, right,
      (right[1] * right[1] + (right[2] * right[2] + right[3] * right[3])) + right[0] * right[0],
      ldf32(guest_data::FloatZero));

  float second[4] = {right[2] * d[1] - right[1] * d[2], right[0] * d[2] - right[2] * d[0],
                     right[1] * d[0] - right[0] * d[1], 0.0f};
  normalise_basis_row(c, second,
                      (second[3] * second[3] + (second[1] * second[1] + second[2] * second[2])) +
                          second[0] * second[0],
                      ldf32(guest_data::FloatZero));

  stf32(dst + Vec4::kZ, right[2]);
  stf32(dst, right[0]);
  stf32(dst + Vec4::kY, right[1]);
  stf32(dst + Matrix4::element(1, 0), second[0]);
  stf32(dst + Matrix4::element(1, 1), second[1]);
  stf32(dst + Matrix4::element(1, 2), second[2]);
  stf32(dst + Matrix4::element(2, 0), d[0]);
  stf32(dst + Matrix4::element(2, 1), d[1]);
  stf32(dst + Matrix4::element(2, 2), d[2]);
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
    c.call_this(site(1), Matrix_BasisFromDirection, dst, dir.addr(), up, alt);
  }
  for (uint32_t i = 0; i < 4; ++i) st32(dst + Matrix4::kTranslation + 4 * i, ld32(pos + 4 * i));
  c.ret(16);
}
