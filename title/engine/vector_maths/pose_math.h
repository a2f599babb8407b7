// The matrix and vector steps the pose modifiers share: each is a call of the engine's or the
// graphics extension library's routine by guest address, on records in guest memory.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace pose_math {

// The record of a model's bone by its ID, or 0.
inline uint32_t find_bone(GuestContext& c, uint32_t ret, uint32_t model, uint32_t id) {
  c.icall_this(ret, guest_addr::Object_FindRecord72, model, id, 0u);
  return c.g_eax;
}

inline void put_vec4(uint32_t v, float x, float y, float z, float w) {
  GuestVec4{v}.store({x, y, z, w});
}

// out = the rotation matrix of the quaternion at q.
inline void quat_to_matrix(GuestContext& c, uint32_t ret, uint32_t out, uint32_t q) {
  c.icall_this(ret, guest_addr::QuatToMatrix, out, q);
}

// out = the inverse of m, through the routine's own output (tmp), copied from where EAX points.
inline void inverse(GuestContext& c, uint32_t ret, uint32_t m, uint32_t tmp, uint32_t out) {
  c.icall_this(ret, guest_addr::Matrix4_Inverse, m, tmp);
  matrix4_copy(out, c.g_eax);
}

// out = v x m.
inline void transform(GuestContext& c, uint32_t ret, uint32_t out, uint32_t v, uint32_t m) {
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out, v, m);
}

// out = a x b (out may be a or b).
inline void multiply(GuestContext& c, uint32_t ret, uint32_t out, uint32_t a, uint32_t b) {
  c.icall_std(ret, guest_addr::Xgx_MatrixMultiply, out, a, b);
}

// out = the rotation matrix for the axis and angle in the Vec4 at axis_angle.
inline void axis_angle(GuestContext& c, uint32_t ret, uint32_t out, uint32_t axis_angle) {
  c.icall_this(ret, guest_addr::Matrix4_FromAxisAngle, out, axis_angle);
}

// The quaternion at q = the rotation of the matrix m.
inline void matrix_to_quat(GuestContext& c, uint32_t ret, uint32_t q, uint32_t m) {
  c.icall_this(ret, guest_addr::MatrixToQuat, q, m);
}

// The arc cosine of the runtime library on the x87 stack, stored as a float.
inline float acos_f(GuestContext& c, uint32_t ret, float x) {
  c.fpush(static_cast<double>(x));
  c.icall(ret, guest_addr::Crt_acos);
  return static_cast<float>(c.fpop());
}

// The arc cosine of x held to [-1.0, 1.0] (the title's constants).
inline float clamped_acos(GuestContext& c, uint32_t ret, float x) {
  float one = ldf32(guest_data::FloatOne);
  float floor = ldf32(guest_data::FloatMinusOne);
  float v = x >= one ? one : (x <= floor ? floor : x);
  return acos_f(c, ret, v);
}

}  // namespace pose_math
