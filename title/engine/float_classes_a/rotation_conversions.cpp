// Conversions of a rotation between its four forms: quaternion, 4x4 matrix (rows 0 to 2 the
// rotation, row 3 the translation), axis and angle, and Euler angles in a rotation order. Code all
// over the title feeds their results into stored transforms and compares them against image
// constants, so the order of every operation and the tie-breaks of every test are kept.
//
// Plain arithmetic is single precision. The sine, cosine and square roots go through the x87
// stack: sums and products there follow the precision control (fprec), FSIN and FCOS stand
// unrounded until a store rounds them to float.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/rotation_matrix.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kQuatSize = 16;
constexpr uint32_t kMatrixSize = 64;

// The x87 square root of a float, stored back as a float.
float x87_sqrt_float(GuestContext& c, float u) {
  return static_cast<float>(x87_step::fsqrt(c, static_cast<double>(u)));
}

}  // namespace

// this = the output Quat; (AxisAngle*). Pops 4. The unit quaternion of the rotation by angle w
// about the axis: (axis x sin h, cos h) with h = w / 2. All of the input is read before the first
// store, so the input and output may share storage.
GUEST_FUNCTION(0x207700, QuatFromAxisAngleB) {
  uint32_t q = c.g_ecx;
  GuestVec4 a{c.arg(0)};
  std::array<float, 4> in = a.load();
  double h =
      c.fprec(static_cast<double>(in[3]) * static_cast<double>(ldf32(guest_data::FloatHalf)));
  double s = x87_step::fsin(c, h);
  double co = x87_step::fcos(c, h);
  GuestVec4 out{q};
  // The fourth product (s x w) goes to the guest's local vector and is never used.
  for (uint32_t i = 0; i < 3; ++i)
    out.set(i, static_cast<float>(c.fprec_mul(s, static_cast<double>(in[i]))));
  out.set(3, static_cast<float>(co));
  c.ret(4);
}

// this = the output Quat; (Matrix4*). Pops 4; ECX still the output on return. The trace branch
// when m00 + m22 + m11 is positive, else the branch of the largest diagonal element (lowest index
// on ties), whose result always has w >= 0.
GUEST_FUNCTION(0x207780, MatrixToQuat) {
  uint32_t q = c.g_ecx;
  GuestMat4 m{c.arg(0)};
  std::array<float, 16> e = m.flat().load();
  auto at = [&e](uint32_t r, uint32_t col) { return e[4 * r + col]; };
  const float one = ldf32(guest_data::FloatOne);
  const float half = ldf32(guest_data::FloatHalf);
  float v[4];
  float r;
  float t = (at(0, 0) + at(2, 2)) + at(1, 1);
  if (t > 0.0f) {
    float u = one + t;
    float s = x87_sqrt_float(c, u);
    r = half / s;
    v[0] = at(1, 2) - at(2, 1);
    v[1] = at(2, 0) - at(0, 2);
    v[2] = at(0, 1) - at(1, 0);
    v[3] = u;
  } else {
    // Unordered compares take the "greater" side of the first two tests and 2 in the third.
    uint32_t i;
    if (!(at(1, 1) <= at(0, 0))) {
      i = at(1, 1) >= at(2, 2) ? 1 : 2;
    } else {
      i = !(at(2, 2) <= at(0, 0)) ? 2 : 0;
    }
    uint32_t j = (i + 1) % 3;
    uint32_t k = (i + 2) % 3;
    float u = ((at(i, i) - at(j, j)) - at(k, k)) + one;
    if (!(u >= 0.0f)) {
      r = 0.0f;
    } else {
      float s = x87_sqrt_float(c, u);
      r = s == 0.0f ? 0.0f : half / s;
    }
    v[i] = u;
    v[j] = at(i, j) + at(j, i);
    v[k] = at(i, k) + at(k, i);
    v[3] = at(j, k) - at(k, j);
    if (v[3] < 0.0f) r = 0.0f - r;
  }
  GuestVec4 out{q};
  for (uint32_t n = 0; n < 4; ++n) out.set(n, v[n] * r);
  c.g_ecx = q;
  c.ret(4);
}

// this = the source Quat; (output Quat*). Pops 4, EAX = the output. The conjugate over the squared
// norm; (0, 0, 0, 1) when the norm is not positive. Reads all before writing.
GUEST_FUNCTION(0x207A80, Quat_Inverse) {
  std::array<float, 4> p = GuestVec4{c.g_ecx}.load();
  uint32_t out = c.arg(0);
  const float one = ldf32(guest_data::FloatOne);
  float n = ((p[0] * p[0] + p[1] * p[1]) + p[2] * p[2]) + p[3] * p[3];
  std::array<float, 4> q;
  if (!(n > 0.0f)) {
    q = {0.0f, 0.0f, 0.0f, one};
  } else {
    float r = one / n;
    float neg = 0.0f - r;
    q = {p[0] * neg, p[1] * neg, p[2] * neg, p[3] * r};
  }
  GuestVec4{out}.store(q);
  c.g_eax = out;
  c.ret(4);
}

// this = the source Quat; (output AxisAngle*). Pops 4. The unit axis of the vector part and twice
// the arc cosine of w (clamped to [-1, 1]); axis +x, angle 0 when the vector part is too short.
// w is read after the angle word is first written, so the output must not be the source.
GUEST_FUNCTION(0x207B90, QuatToAxisAngle) {
  uint32_t p = c.g_ecx;
  uint32_t a = c.arg(0);
  const float one = ldf32(guest_data::FloatOne);
  float x = ldf32(p);
  float y = ldf32(p + Vec4::kY);
  float z = ldf32(p + Vec4::kZ);
  float n = (z * z + y * y) + x * x;
  if (!(ldf32(guest_data::AxisEps) < n)) {
    GuestVec4{a}.store({one, 0.0f, 0.0f, 0.0f});
    c.ret(4);
    return;
  }
  float g;
  if (n == 0.0f) {
    g = x87_sqrt_float(c, 0.0f);
  } else {
    float t = one / n;
    g = !(t >= 0.0f) ? 0.0f : x87_sqrt_float(c, t);
  }
  stf32(a + AxisAngle::kAxis, x * g);
  stf32(a + AxisAngle::kAxis + Vec4::kY, y * g);
  stf32(a + AxisAngle::kAxis + Vec4::kZ, z * g);
  stf32(a + AxisAngle::kAngle, 0.0f * g);
  float w = ldf32(p + Vec4::kW);
  float cosine;
  if (one <= w) {
    cosine = one;
  } else if (w <= ldf32(guest_data::FloatMinusOne)) {
    cosine = ldf32(guest_data::FloatMinusOne);
  } else {
    cosine = w;
  }
  c.fpush(static_cast<double>(cosine));
  c.icall(site(1), guest_addr::Crt_acos);
  float angle = static_cast<float>(c.fpop());
  stf32(a + AxisAngle::kAngle, ldf32(guest_data::FloatTwo) * angle);
  c.ret(4);
}

// this = the source Quat (not normalised); (output Matrix4*). Pops 4. The rotation matrix with a
// zero translation; MatrixToQuat is its inverse.
GUEST_FUNCTION(0x207D60, QuatToMatrixB) {
  std::array<float, 4> q = GuestVec4{c.g_ecx}.load();
  GuestMat4 m{c.arg(0)};
  const float one = ldf32(guest_data::FloatOne);
  const float two = ldf32(guest_data::FloatTwo);
  float x = q[0], y = q[1], z = q[2], w = q[3];
  float x2 = two * x;
  float y2 = two * y;
  float z2 = two * z;
  float xx = x2 * x;
  float xy = x2 * y;
  float xz = x2 * z;
  float yy = y2 * y;
  float yz = z2 * y;
  float zz = z2 * z;
  float xw = x2 * w;
  float yw = y2 * w;
  float zw = z2 * w;
  m.flat().store({one - (yy + zz), zw + xy, xz - yw, 0.0f,  //
                  xy - zw, one - (xx + zz), yz + xw, 0.0f,  //
                  xz + yw, yz - xw, one - (xx + yy), 0.0f,  //
                  0.0f, 0.0f, 0.0f, one});
  c.ret(4);
}

// this = the source Quat; (output angles*, order). Pops 8; EAX as RotationToEuler leaves it. The
// quaternion's matrix in a local, then the Euler angles of that matrix in the order.
GUEST_FUNCTION(0x207FE0, Transform_GetAngles) {
  uint32_t q = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t order = c.arg(1);
  {
    GuestLocal m(c, kMatrixSize);
    c.call_this(site(1), QuatToMatrixB, q, m.addr());
    c.icall_this(site(2), guest_addr::RotationToEuler, m.addr(), out, order);
  }
  c.ret(8);
}

// this = the output AxisAngle; (angles*, order). Pops 8. Euler angles to a local quaternion, then
// to axis and angle.
GUEST_FUNCTION(0x208010, AxisAngle_FromEuler) {
  uint32_t a = c.g_ecx;
  uint32_t angles = c.arg(0);
  uint32_t order = c.arg(1);
  {
    GuestLocal q(c, kQuatSize);
    c.icall_this(site(1), guest_addr::QuatFromEuler, q.addr(), angles, order);
    c.call_this(site(2), QuatToAxisAngle, q.addr(), a);
  }
  c.ret(8);
}

// this = the output AxisAngle; (Quat*). Pops 4.
GUEST_FUNCTION(0x208040, AxisAngle_FromQuat) {
  uint32_t a = c.g_ecx;
  uint32_t p = c.arg(0);
  c.call_this(site(1), QuatToAxisAngle, p, a);
  c.ret(4);
}

// this = the output AxisAngle; (Matrix4*). Pops 4. The matrix to a local quaternion (which
// MatrixToQuat leaves in ECX), then to axis and angle.
GUEST_FUNCTION(0x208050, AxisAngle_FromMatrix) {
  uint32_t a = c.g_ecx;
  uint32_t m = c.arg(0);
  {
    GuestLocal q(c, kQuatSize);
    c.call_this(site(1), MatrixToQuat, q.addr(), m);
    c.call_this(site(2), QuatToAxisAngle, c.g_ecx, a);
  }
  c.ret(4);
}
