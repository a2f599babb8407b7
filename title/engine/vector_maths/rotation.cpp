// The engine's angle, quaternion, Euler and matrix routines: signed angle differences and angle
// interpolation folded into one turn, quaternions from rotation records (axis and angle or Euler
// angles in six orders), quaternion interpolation and vector rotation, scaling matrices, and the
// six matrix-to-Euler routines.
//
// x87 steps go through the precision control (fprec). FSIN, FCOS and FPATAN ignore the precision
// control on the processor, so their results stand as they are until a store rounds them.
#include "title/engine/vector_maths/rotation.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

float as_float(double x) { return static_cast<float>(x); }

// ---------------------------------------------------------------------------------------------
// Angle difference
// ---------------------------------------------------------------------------------------------

// Folds v into [0, 2 pi): values already there stay; others (NaN too) become the remainder by
// the double 2 pi, plus one turn when it is negative.
float wrap_turn(GuestContext& c, float v, uint32_t ret) {
  float zero = ldf32(guest_data::FloatZero);
  float turn = ldf32(guest_data::FloatTwoPi);
  if (zero <= v && v < turn) return v;
  c.fpush(static_cast<double>(v));
  c.fpush(ldf64(guest_data::DoubleTwoPi));
  c.icall(ret, guest_addr::Crt_fmod);
  float r = as_float(c.fpop());
  if (r < zero) r = r + turn;
  return r;
}

// The tails of AngleDifference, with ESP at its local: ST0 adjusted by a turn or not, then POP ECX
// and RET.
enum class DiffTail { kAddTurn, kNone, kSubTurn };

void angle_difference_tail(GuestContext& c, DiffTail tail) {
  if (tail == DiffTail::kAddTurn) {
    c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::FloatTwoPi)));
  } else if (tail == DiffTail::kSubTurn) {
    c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(ldf32(guest_data::FloatTwoPi)));
  }
  c.g_ecx = c.pop();
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Angle interpolation. No frame: `from` at ESP + 4, `to` at ESP + 8, `t` at ESP + 12. XMM6
// holds the difference and XMM7 the (moved) `from`, then the folded result.
// ---------------------------------------------------------------------------------------------

constexpr uint32_t kLerpFrom = 4;
constexpr uint32_t kLerpTo = 8;
constexpr uint32_t kLerpT = 12;

// XMM7 into the `from` slot, that float onto the x87 stack, RET.
void angle_lerp_return_xmm7(GuestContext& c) {
  stf32(c.g_esp + kLerpFrom, c.g_xmm[7].f32[0]);
  c.fpush(static_cast<double>(ldf32(c.g_esp + kLerpFrom)));
  c.ret(0);
}

// From the interpolation on: r = from + (to - from) x t on the x87 stack, folded into one turn.
void angle_lerp_interpolate(GuestContext& c) {
  uint32_t from_slot = c.g_esp + kLerpFrom;
  uint32_t to_slot = c.g_esp + kLerpTo;
  double half = static_cast<double>(ldf32(guest_data::FloatPi));
  c.fpush(static_cast<double>(ldf32(to_slot)));
  c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(ldf32(from_slot)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(c.g_esp + kLerpT)));
  c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(from_slot)));
  double r = c.fpop();
  stf32(from_slot, as_float(r));
  if (std::fabs(r) < half) {
    c.fpush(static_cast<double>(ldf32(from_slot)));
    c.ret(0);
    return;
  }
  float rf = ldf32(from_slot);
  c.fpush(static_cast<double>(rf));
  c.fpush(ldf64(guest_data::DoubleTwoPi));
  c.icall(guest_addr::AngleLerp + 1, guest_addr::Crt_fmod);  // AngleLerp's call site
  stf32(to_slot, as_float(c.fpop()));
  float m = ldf32(to_slot);
  float turn = ldf32(guest_data::FloatTwoPi);
  c.g_xmm[7].f32[0] = m;
  if (std::fabs(m) < ldf32(guest_data::FloatPi)) {
    angle_lerp_return_xmm7(c);
    return;
  }
  // An unordered compare takes the "below" branch: a NaN r adds the turn.
  if (!(rf >= ldf32(guest_data::FloatZero))) {
    c.g_xmm[7].f32[0] = m + turn;
  } else {
    c.g_xmm[7].f32[0] = m - turn;
  }
  angle_lerp_return_xmm7(c);
}

// The whole routine from the difference on, with `to` as given (the stack slot or XMM6).
void angle_lerp_from_delta(GuestContext& c, float to) {
  uint32_t from_slot = c.g_esp + kLerpFrom;
  float from = ldf32(from_slot);
  float delta = to - from;
  c.g_xmm[6].f32[0] = delta;
  c.g_xmm[7].f32[0] = from;
  if (ldf32(guest_data::FloatMinusPi) > delta) {
    c.g_xmm[7].f32[0] = from - ldf32(guest_data::FloatTwoPi);
    stf32(from_slot, c.g_xmm[7].f32[0]);
  } else if (delta > ldf32(guest_data::FloatPi)) {
    c.g_xmm[7].f32[0] = from + ldf32(guest_data::FloatTwoPi);
    stf32(from_slot, c.g_xmm[7].f32[0]);
  }
  angle_lerp_interpolate(c);
}

// ---------------------------------------------------------------------------------------------
// Quaternion from a rotation record
// ---------------------------------------------------------------------------------------------

void quat_from_axis_angle(GuestContext& c, uint32_t out, uint32_t rec) {
  float r0 = ldf32(rec);
  float r1 = ldf32(rec + Vec4::kY);
  float r2 = ldf32(rec + Vec4::kZ);
  float r3 = ldf32(rec + Vec4::kW);
  double h = c.fprec(static_cast<double>(r3) * static_cast<double>(ldf32(guest_data::FloatHalf)));
  double s = x87_step::fsin(c, h);
  float x = as_float(c.fprec_mul(s, static_cast<double>(r0)));
  float y = as_float(c.fprec_mul(s, static_cast<double>(r1)));
  float z = as_float(c.fprec_mul(s, static_cast<double>(r2)));
  float w = as_float(x87_step::fcos(c, h));
  stf32(out, x);
  stf32(out + Vec4::kY, y);
  stf32(out + Vec4::kZ, z);
  stf32(out + Vec4::kW, w);
}

// Signs of the second product of x, y, z and w (true = added).
struct EulerSigns {
  bool x, y, z, w;
};

// (f1 x f0) x f2 in single precision.
float euler_triple(float f0, float f1, float f2) { return (f1 * f0) * f2; }

float euler_combine(float first, float second, bool add) {
  return add ? first + second : first - second;
}

void quat_from_euler_body(GuestContext& c, uint32_t out, uint32_t rec, EulerSigns sg) {
  float half = ldf32(guest_data::FloatHalf);
  float s[3];
  float co[3];
  for (uint32_t i = 0; i < 3; ++i) {
    double h = c.fprec(static_cast<double>(ldf32(rec + 4 * i)) * static_cast<double>(half));
    s[i] = as_float(x87_step::fsin(c, h));
    co[i] = as_float(x87_step::fcos(c, h));
  }
  float x = euler_combine(euler_triple(s[0], co[1], co[2]), euler_triple(co[0], s[1], s[2]), sg.x);
  float y = euler_combine(euler_triple(co[0], s[1], co[2]), euler_triple(s[0], co[1], s[2]), sg.y);
  float z = euler_combine(euler_triple(co[0], co[1], s[2]), euler_triple(s[0], s[1], co[2]), sg.z);
  float w = euler_combine(euler_triple(co[0], co[1], co[2]), euler_triple(s[0], s[1], s[2]), sg.w);
  stf32(out, x);
  stf32(out + Vec4::kY, y);
  stf32(out + Vec4::kZ, z);
  stf32(out + Vec4::kW, w);
}

// ---------------------------------------------------------------------------------------------
// Matrix to Euler angles
// ---------------------------------------------------------------------------------------------

// FPATAN of (x, y), stored as a float.
float fpatan_float(GuestContext& c, double y, double x) {
  return as_float(x87_step::fpatan(c, y, x));
}

// The arcsine of the general branch through the runtime routine, behind a clamp to [-1, 1].
float clamped_asin(GuestContext& c, float v, uint32_t ret) {
  if (v < ldf32(guest_data::FloatMinusOne)) return ldf32(guest_data::FloatMinusHalfPi);
  if (v > ldf32(guest_data::FloatOne)) return ldf32(guest_data::FloatHalfPi);
  c.fpush(static_cast<double>(v));
  c.icall(ret, guest_addr::Crt_asin);
  return as_float(c.fpop());
}

enum class EulerBranch { kGimbalHigh, kGeneral, kGimbalLow };

// k >= 1.0 or NaN: the first gimbal branch; -1.0 < k: general; else the second gimbal branch.
EulerBranch euler_branch(float k) {
  if (!(k < ldf32(guest_data::FloatOne))) return EulerBranch::kGimbalHigh;
  if (ldf32(guest_data::FloatMinusOne) < k) return EulerBranch::kGeneral;
  return EulerBranch::kGimbalLow;
}

// m[r][c] of the matrix at this.
struct Rot3 {
  float m[3][3];
};

Rot3 load_rot3(uint32_t mat) {
  Rot3 r;
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) r.m[i][j] = ldf32(mat + 4 * (4 * i + j));
  }
  return r;
}

double as_double(float v) { return static_cast<double>(v); }

// Output (a0, a1, a2, 0.0), EAX = out, pops 4.
void euler_finish(GuestContext& c, uint32_t out, float a0, float a1, float a2) {
  stf32(out, a0);
  stf32(out + Vec4::kY, a1);
  stf32(out + Vec4::kZ, a2);
  stf32(out + Vec4::kW, 0.0f);
  c.g_eax = out;
  c.ret(4);
}

}  // namespace

// (from, to): ST0 = the signed angle that turns `from` into `to`, folded into [-pi, pi]. Caller
// pops. ECX returns holding the wrapped `to`; the `to` slot is written.
GUEST_FUNCTION(0x1FFF40, AngleDifference) {
  c.push(c.g_ecx);  // the local
  uint32_t local = c.g_esp;
  uint32_t from_slot = c.g_esp + 8;
  uint32_t to_slot = c.g_esp + 12;
  stf32(local, wrap_turn(c, ldf32(to_slot), site(1)));
  stf32(to_slot, wrap_turn(c, ldf32(from_slot), site(2)));
  c.fpush(static_cast<double>(ldf32(local)));
  c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(ldf32(to_slot)));
  stf32(to_slot, as_float(c.st(0)));
  if (std::fabs(c.st(0)) < static_cast<double>(ldf32(guest_data::FloatPi))) {
    angle_difference_tail(c, DiffTail::kNone);
  } else if (ldf32(to_slot) < ldf32(guest_data::FloatZero)) {
    angle_difference_tail(c, DiffTail::kAddTurn);
  } else {
    angle_difference_tail(c, DiffTail::kSubTurn);
  }
}

// Interior entries of AngleDifference (ESP at its local).
GUEST_FUNCTION(0x20000B, AngleDifference_Entry20000B) { angle_difference_tail(c, DiffTail::kAddTurn); }
GUEST_FUNCTION(0x200011, AngleDifference_Entry200011) { angle_difference_tail(c, DiffTail::kNone); }
GUEST_FUNCTION(0x200013, AngleDifference_Entry200013) { angle_difference_tail(c, DiffTail::kSubTurn); }

// (from, to, t): ST0 = `from` moved the fraction t towards `to` the shorter way round, folded
// into [-pi, pi], always a float value. Caller pops. The `from` slot receives the result.
GUEST_FUNCTION(0x200020, AngleLerp) { angle_lerp_from_delta(c, ldf32(c.g_esp + kLerpTo)); }

// Interior entries of AngleLerp (no frame; XMM6 and XMM7 as the routine keeps them there).
GUEST_FUNCTION(0x200026, AngleLerp_Entry200026) { angle_lerp_from_delta(c, c.g_xmm[6].f32[0]); }

GUEST_FUNCTION(0x200045, AngleLerp_Entry200045) {
  stf32(c.g_esp + kLerpFrom, c.g_xmm[7].f32[0]);
  angle_lerp_interpolate(c);
}

GUEST_FUNCTION(0x200047, AngleLerp_Entry200047) {
  if (c.g_xmm[6].f32[0] > ldf32(guest_data::FloatPi)) {
    c.g_xmm[7].f32[0] = c.g_xmm[7].f32[0] + ldf32(guest_data::FloatTwoPi);
    stf32(c.g_esp + kLerpFrom, c.g_xmm[7].f32[0]);
  }
  angle_lerp_interpolate(c);
}

GUEST_FUNCTION(0x2000E0, AngleLerp_Entry2000E0) { angle_lerp_return_xmm7(c); }

GUEST_FUNCTION(0x2000EB, AngleLerp_Entry2000EB) {
  c.g_xmm[7].f32[0] = c.g_xmm[7].f32[0] + ldf32(guest_data::FloatTwoPi);
  angle_lerp_return_xmm7(c);
}

GUEST_FUNCTION(0x2000F3, AngleLerp_Entry2000F3) { angle_lerp_return_xmm7(c); }

// this = the output Quat; (rotation record*, order). Pops 8. The low byte of the order picks a
// body through the title's jump table; orders outside 1..7 copy the record.
GUEST_FUNCTION(0x200100, QuatFromEuler) {
  uint32_t out = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t k = static_cast<uint32_t>(ld8(c.arg_addr(1))) - 1u;
  if (k > 6) {
    uint32_t w0 = ld32(rec);
    uint32_t w1 = ld32(rec + Vec4::kY);
    uint32_t w2 = ld32(rec + Vec4::kZ);
    uint32_t w3 = ld32(rec + Vec4::kW);
    st32(out, w0);
    st32(out + Vec4::kY, w1);
    st32(out + Vec4::kZ, w2);
    st32(out + Vec4::kW, w3);
    c.ret(8);
    return;
  }
  uint32_t body = ld32(guest_data::QuatFromEuler_JumpTable + 4 * k);
  switch (body) {
    case QuatFromEulerCase::kAxisAngle:
      quat_from_axis_angle(c, out, rec);
      break;
    case QuatFromEulerCase::kXYZ:
      quat_from_euler_body(c, out, rec, {true, false, true, false});
      break;
    case QuatFromEulerCase::kXZY:
      quat_from_euler_body(c, out, rec, {false, false, true, true});
      break;
    case QuatFromEulerCase::kYXZ:
      quat_from_euler_body(c, out, rec, {true, false, false, true});
      break;
    case QuatFromEulerCase::kYZX:
      quat_from_euler_body(c, out, rec, {true, true, false, false});
      break;
    case QuatFromEulerCase::kZXY:
      quat_from_euler_body(c, out, rec, {false, true, true, false});
      break;
    case QuatFromEulerCase::kZYX:
      quat_from_euler_body(c, out, rec, {false, true, false, true});
      break;
    default: {
      // Any other table entry: the generic indirect jump, on this routine's entry stack.
      GuestFn fn = icall_resolve(body);
      if (fn != nullptr) {
        fn();
        return;
      }
      // Nothing answers for it: reported, EAX = 0, and the routine returns. It drops its 8
      // argument bytes with the return address, as every return of this routine does, so that
      // the caller's stack stays balanced.
      icall_report_unresolved(body);
      c.g_eax = 0;
      c.ret(8);
      return;
    }
  }
  c.ret(8);
}

// this = q1; (out, q2, t). Pops 12, EAX = out. Great-arc interpolation towards q2, or towards -q2
// when that is nearer; q1 unchanged when the arc is too short or the dot product NaN.
GUEST_FUNCTION(0x2006C0, QuatSlerp) {
  uint32_t q1 = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t q2 = c.arg(1);
  float t = c.arg_f32(2);
  float a[4];
  float b[4];
  for (uint32_t i = 0; i < 4; ++i) {
    a[i] = ldf32(q1 + 4 * i);
    b[i] = ldf32(q2 + 4 * i);
  }
  float dot = ((a[2] * b[2] + a[1] * b[1]) + a[0] * b[0]) + a[3] * b[3];
  bool flip = false;
  if (dot < 0.0f) {
    dot = 0.0f - dot;
    flip = true;
  }
  double u =
      c.fprec(as_double(ldf32(guest_data::FloatOne)) - c.fprec(as_double(dot) * as_double(dot)));
  u = std::fabs(u);
  bool interpolate = false;
  float w1 = 0.0f;
  float w2 = 0.0f;
  if (!std::isnan(u)) {
    float s = as_float(x87_step::fsqrt(c, u));
    if (!(ldf32(guest_data::Float_33A558) > s)) {
      interpolate = true;
      float theta = fpatan_float(c, as_double(s), as_double(dot));
      float inv = (s != 0.0f || std::isnan(s)) ? 1.0f / s : 0.0f;
      double an = c.fprec(as_double(theta) * as_double(t));
      w1 = as_float(c.fprec_mul(x87_step::fsin(c, c.fprec(as_double(theta) - an)), as_double(inv)));
      w2 = as_float(c.fprec_mul(x87_step::fsin(c, an), as_double(inv)));
      if (flip) w2 = 0.0f - w2;
    }
  }
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = interpolate ? a[i] * w1 + b[i] * w2 : a[i];
  if (interpolate) {
    for (uint32_t i = 0; i < 4; ++i) stf32(out + 4 * i, r[i]);
  } else {
    for (uint32_t i = 0; i < 4; ++i) st32(out + 4 * i, ld32(q1 + 4 * i));
  }
  c.g_eax = out;
  c.ret(12);
}

// this = q; (out, v). Pops 8, EAX = out. out = v rotated by the unit quaternion q, w = 0.
GUEST_FUNCTION(0x200960, QuatRotateVector) {
  uint32_t q = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t v = c.arg(1);
  float qx = ldf32(q);
  float qy = ldf32(q + Vec4::kY);
  float qz = ldf32(q + Vec4::kZ);
  float qw = ldf32(q + Vec4::kW);
  float vx = ldf32(v);
  float vy = ldf32(v + Vec4::kY);
  float vz = ldf32(v + Vec4::kZ);
  float two = ldf32(guest_data::FloatTwo);
  float bx = two * vx;
  float by = two * vy;
  float bz = two * vz;
  float ux = qy * bz - qz * by;
  float uy = qz * bx - qx * bz;
  float uz = qx * by - qy * bx;
  float ox = vx + (qw * ux + (qy * uz - qz * uy));
  float oy = vy + (qw * uy + (qz * ux - qx * uz));
  float oz = vz + (qw * uz + (qx * uy - qy * ux));
  stf32(out, ox);
  stf32(out + Vec4::kY, oy);
  stf32(out + Vec4::kZ, oz);
  stf32(out + Vec4::kW, 0.0f);
  c.g_eax = out;
  c.ret(8);
}

// this = m; (out). Pops 4. The quaternion of m's rotation, by MatrixToQuat.
GUEST_FUNCTION(0x200A80, Matrix_GetQuat) {
  uint32_t m = c.g_ecx;
  uint32_t out = c.arg(0);
  c.icall_this(site(1), guest_addr::MatrixToQuat, out, m);
  c.ret(4);
}

// this = m; (sx, sy, sz). Pops 12, EAX = m. m = diag(sx, sy, sz, 1).
GUEST_FUNCTION(0x200A90, Matrix_SetScale) {
  uint32_t m = c.g_ecx;
  uint32_t sx = c.arg(0);
  uint32_t sy = c.arg(1);
  uint32_t sz = c.arg(2);
  for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, 0.0f);
  st32(m, sx);
  st32(m + Matrix4::element(1, 1), sy);
  st32(m + Matrix4::element(2, 2), sz);
  st32(m + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
  c.g_eax = m;
  c.ret(12);
}

// The six matrix-to-Euler routines: this = the Matrix4, (out Vec4*), pops 4, EAX = out. Each
// returns (a0, a1, a2, 0) with M = (R_P R_Q R_S)^T for its product order P.Q.S.

GUEST_FUNCTION(0x200B10, Matrix_ToEulerXYZ) {
  Rot3 r = load_rot3(c.g_ecx);
  uint32_t out = c.arg(0);
  float a0, a1, a2;
  switch (euler_branch(r.m[2][0])) {
    case EulerBranch::kGeneral:
      a0 = fpatan_float(c, -as_double(r.m[2][1]), as_double(r.m[2][2]));
      a1 = clamped_asin(c, r.m[2][0], site(1));
      a2 = fpatan_float(c, -as_double(r.m[1][0]), as_double(r.m[0][0]));
      break;
    case EulerBranch::kGimbalHigh:
      a0 = fpatan_float(c, as_double(r.m[0][1]), as_double(r.m[1][1]));
      a1 = ldf32(guest_data::FloatHalfPi);
      a2 = 0.0f;
      break;
    default:
      a0 = as_float(-x87_step::fpatan(c, as_double(r.m[0][1]), as_double(r.m[1][1])));
      a1 = ldf32(guest_data::FloatMinusHalfPi);
      a2 = 0.0f;
      break;
  }
  euler_finish(c, out, a0, a1, a2);
}

GUEST_FUNCTION(0x200BF0, Matrix_ToEulerXZY) {
  Rot3 r = load_rot3(c.g_ecx);
  uint32_t out = c.arg(0);
  float a0, a1, a2;
  switch (euler_branch(r.m[1][0])) {
    case EulerBranch::kGeneral:
      a0 = fpatan_float(c, as_double(r.m[1][2]), as_double(r.m[1][1]));
      a1 = fpatan_float(c, as_double(r.m[2][0]), as_double(r.m[0][0]));
      a2 = clamped_asin(c, 0.0f - r.m[1][0], site(1));
      break;
    case EulerBranch::kGimbalHigh:
      a0 = fpatan_float(c, -as_double(r.m[0][2]), as_double(r.m[2][2]));
      a1 = 0.0f;
      a2 = ldf32(guest_data::FloatMinusHalfPi);
      break;
    default:
      a0 = fpatan_float(c, as_double(r.m[0][2]), as_double(r.m[2][2]));
      a1 = 0.0f;
      a2 = ldf32(guest_data::FloatHalfPi);
      break;
  }
  euler_finish(c, out, a0, a1, a2);
}

GUEST_FUNCTION(0x200CF0, Matrix_ToEulerYXZ) {
  Rot3 r = load_rot3(c.g_ecx);
  uint32_t out = c.arg(0);
  float a0, a1, a2;
  switch (euler_branch(r.m[2][1])) {
    case EulerBranch::kGeneral:
      a0 = clamped_asin(c, 0.0f - r.m[2][1], site(1));
      a1 = fpatan_float(c, as_double(r.m[2][0]), as_double(r.m[2][2]));
      a2 = fpatan_float(c, as_double(r.m[0][1]), as_double(r.m[1][1]));
      break;
    case EulerBranch::kGimbalHigh:
      a0 = ldf32(guest_data::FloatMinusHalfPi);
      a1 = fpatan_float(c, -as_double(r.m[1][0]), as_double(r.m[0][0]));
      a2 = 0.0f;
      break;
    default:
      a0 = ldf32(guest_data::FloatHalfPi);
      a1 = fpatan_float(c, as_double(r.m[1][0]), as_double(r.m[0][0]));
      a2 = 0.0f;
      break;
  }
  euler_finish(c, out, a0, a1, a2);
}

GUEST_FUNCTION(0x200DD0, Matrix_ToEulerYZX) {
  Rot3 r = load_rot3(c.g_ecx);
  uint32_t out = c.arg(0);
  float a0, a1, a2;
  switch (euler_branch(r.m[0][1])) {
    case EulerBranch::kGeneral:
      a0 = fpatan_float(c, -as_double(r.m[2][1]), as_double(r.m[1][1]));
      a1 = fpatan_float(c, -as_double(r.m[0][2]), as_double(r.m[0][0]));
      a2 = clamped_asin(c, r.m[0][1], site(1));
      break;
    case EulerBranch::kGimbalHigh:
      a0 = 0.0f;
      a1 = fpatan_float(c, as_double(r.m[1][2]), as_double(r.m[2][2]));
      a2 = ldf32(guest_data::FloatHalfPi);
      break;
    default:
      a0 = 0.0f;
      a1 = as_float(-x87_step::fpatan(c, as_double(r.m[1][2]), as_double(r.m[2][2])));
      a2 = ldf32(guest_data::FloatMinusHalfPi);
      break;
  }
  euler_finish(c, out, a0, a1, a2);
}

GUEST_FUNCTION(0x200EB0, Matrix_ToEulerZXY) {
  Rot3 r = load_rot3(c.g_ecx);
  uint32_t out = c.arg(0);
  float a0, a1, a2;
  switch (euler_branch(r.m[1][2])) {
    case EulerBranch::kGeneral:
      a0 = clamped_asin(c, r.m[1][2], site(1));
      a1 = fpatan_float(c, -as_double(r.m[0][2]), as_double(r.m[2][2]));
      a2 = fpatan_float(c, -as_double(r.m[1][0]), as_double(r.m[1][1]));
      break;
    case EulerBranch::kGimbalHigh:
      a0 = ldf32(guest_data::FloatHalfPi);
      a1 = 0.0f;
      a2 = fpatan_float(c, as_double(r.m[2][0]), as_double(r.m[0][0]));
      break;
    default:
      a0 = ldf32(guest_data::FloatMinusHalfPi);
      a1 = 0.0f;
      a2 = as_float(-x87_step::fpatan(c, as_double(r.m[2][0]), as_double(r.m[0][0])));
      break;
  }
  euler_finish(c, out, a0, a1, a2);
}

GUEST_FUNCTION(0x200F90, Matrix_ToEulerZYX) {
  Rot3 r = load_rot3(c.g_ecx);
  uint32_t out = c.arg(0);
  float a0, a1, a2;
  switch (euler_branch(r.m[0][2])) {
    case EulerBranch::kGeneral:
      a0 = fpatan_float(c, as_double(r.m[1][2]), as_double(r.m[2][2]));
      a1 = clamped_asin(c, 0.0f - r.m[0][2], site(1));
      a2 = fpatan_float(c, as_double(r.m[0][1]), as_double(r.m[0][0]));
      break;
    case EulerBranch::kGimbalHigh:
      a0 = 0.0f;
      a1 = ldf32(guest_data::FloatMinusHalfPi);
      a2 = fpatan_float(c, -as_double(r.m[1][0]), -as_double(r.m[2][0]));
      break;
    default:
      a0 = 0.0f;
      a1 = ldf32(guest_data::FloatHalfPi);
      a2 = as_float(-x87_step::fpatan(c, as_double(r.m[1][0]), as_double(r.m[2][0])));
      break;
  }
  euler_finish(c, out, a0, a1, a2);
}
