// The matrix and vector steps the pose modifiers share: each is a call of the engine's or the
// graphics extension library's routine by guest address, on records in guest memory.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/model_animation.h"
#include "title/engine/vector_maths/pose_modifiers.h"

namespace pose_math {

// The record of a model's bone by its ID (Object_FindRecord72), or 0.
inline uint32_t find_bone(GuestContext& c, uint32_t ret, uint32_t model, uint32_t id) {
  c.icall_this(ret, kObjectFindRecord72, model, id, 0u);  // Object_FindRecord72
  return c.g_eax;
}

inline void copy64(uint32_t dst, uint32_t src) {
  for (uint32_t k = 0; k < 64; k += 4) st32(dst + k, ld32(src + k));
}

inline void put_vec4(uint32_t v, float x, float y, float z, float w) {
  stf32(v, x);
  stf32(v + 4, y);
  stf32(v + 8, z);
  stf32(v + 12, w);
}

// out = the rotation matrix of the quaternion at q.
inline void quat_to_matrix(GuestContext& c, uint32_t ret, uint32_t out, uint32_t q) {
  c.icall_this(ret, kQuatToMatrix, out, q);  // QuatToMatrix
}

// out = the inverse of m, through the routine's own output (tmp), copied from where EAX points.
inline void inverse(GuestContext& c, uint32_t ret, uint32_t m, uint32_t tmp, uint32_t out) {
  c.icall_this(ret, kMatrix4Inverse, m, tmp);  // Matrix4_Inverse
  copy64(out, c.g_eax);
}

// out = v x m.
inline void transform(GuestContext& c, uint32_t ret, uint32_t out, uint32_t v, uint32_t m) {
  c.icall_std(ret, kXgxVectorTransform, out, v, m);
}

// out = a x b (out may be a or b).
inline void multiply(GuestContext& c, uint32_t ret, uint32_t out, uint32_t a, uint32_t b) {
  c.icall_std(ret, kXgxMatrixMultiply, out, a, b);
}

// out = the rotation matrix for the axis and angle in the Vec4 at axis_angle.
inline void axis_angle(GuestContext& c, uint32_t ret, uint32_t out, uint32_t axis_angle) {
  c.icall_this(ret, kQuatFromAxisAngle, out, axis_angle);  // QuatFromAxisAngle
}

// The quaternion at q = the rotation of the matrix m.
inline void matrix_to_quat(GuestContext& c, uint32_t ret, uint32_t q, uint32_t m) {
  c.icall_this(ret, kMatrixToQuatFn, q, m);  // MatrixToQuat
}

// The arc cosine of the runtime library on the x87 stack, stored as a float.
inline float acos_f(GuestContext& c, uint32_t ret, float x) {
  c.fpush(static_cast<double>(x));
  c.icall(ret, kCrtAcos);  // arc cosine
  return static_cast<float>(c.fpop());
}

// The arc cosine of x held to [float 0x2F0A04, 1.0].
inline float clamped_acos(GuestContext& c, uint32_t ret, float x) {
  float one = ldf32(kPmOne);
  float floor = ldf32(kPmMinusOne);
  float v = x >= one ? one : (x <= floor ? floor : x);
  return acos_f(c, ret, v);
}

// A 32-bit count as the x87 loads it unsigned: signed, plus 2^32 when negative.
inline double unsigned_to_x87(const GuestContext& c, uint32_t n) {
  double d = static_cast<double>(static_cast<int32_t>(n));
  if (static_cast<int32_t>(n) < 0) d = c.fprec(d + static_cast<double>(ldf32(kPmTwoToThe32)));
  return d;
}

}  // namespace pose_math
