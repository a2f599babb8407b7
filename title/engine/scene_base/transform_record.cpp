// Transform records carried through a matrix: the position transformed as a point, the matrix's
// rotation put in front of the record's rotation, and the scale multiplied by the matrix's largest
// axis length.
#include "title/engine/scene_base/transform_record.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

struct Quat {
  float x, y, z, w;
};

Quat quat_at(uint32_t a) {
  GuestVec4 v{a};
  return {v.get(0), v.get(1), v.get(2), v.get(3)};
}

void quat_store(uint32_t a, const Quat& q) {
  GuestVec4 v{a};
  v.set(0, q.x);
  v.set(1, q.y);
  v.set(2, q.z);
  v.set(3, q.w);
}

// The matrix's rotation as a quaternion into q_out, and its scale factor: the identity path
// through MatrixToQuat when the three axis lengths are the unit within the epsilon, else the
// Euler round trip of the basis divided by its lengths, with the largest length as the factor.
float transform_matrix_rotation(GuestContext& c, GuestSite site, uint32_t m, uint32_t q_out) {
  const float one = ldf32(guest_data::FloatOne);
  const double eps = static_cast<double>(ldf32(guest_data::FloatThousandth));
  GuestLocal lengths(c, 12);
  c.icall_this(site(1), guest_addr::Matrix_GetAxisLengths, m, lengths + 0, lengths + 4,
               lengths + 8);
  const float lx = ldf32(lengths.addr());
  const float ly = ldf32(lengths + Vec4::kY);
  const float lz = ldf32(lengths + Vec4::kZ);
  bool unit = true;
  for (float l : {lx, ly, lz}) {
    double d = std::fabs(c.fprec(static_cast<double>(l) - static_cast<double>(one)));
    if (!(d < eps)) {
      unit = false;
      break;
    }
  }
  if (unit) {
    c.icall_this(site(2), guest_addr::MatrixToQuat, q_out, m);
    return ldf32(guest_data::FloatOne);
  }
  {
    GuestLocal s(c, 64);
    GuestLocal s_inv(c, 64);
    GuestLocal n(c, 64);
    GuestLocal angles(c, 16);
    c.icall_this(site(3), guest_addr::Matrix_SetScale, s.addr(), ld32(lengths.addr()),
                 ld32(lengths + Vec4::kY), ld32(lengths + Vec4::kZ));
    c.icall_this(site(4), guest_addr::Matrix4_Inverse3x3, s.addr(), s_inv.addr());
    c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply, n.addr(), s_inv.addr(), m);
    c.icall_this(site(6), guest_addr::RotationToEuler, n.addr(), angles.addr(),
                 kTransformRecordEulerMode);
    c.icall_this(site(7), guest_addr::QuatFromEuler, q_out, angles.addr(),
                 kTransformRecordEulerMode);
  }
  if (ly > lx) return ly >= lz ? ly : lz;
  return lz > lx ? lz : lx;
}

}  // namespace

// (matrix); pops 4: the record's position, rotation and scale carried through the matrix in
// place; +12 ends 0.
GUEST_FUNCTION(0x1E5520, TransformRecord_ApplyMatrix) {
  uint32_t rec = c.g_ecx;
  uint32_t m = c.arg(0);
  float f;
  Quat q;
  {
    GuestLocal v(c, 16);
    GuestLocal q_local(c, 16);
    st32(rec + TransformRecord::kPosition + Vec4::kW, ld32(guest_data::FloatOne));
    c.icall_std(site(8), guest_addr::Xgx_VectorTransform, v.addr(), rec + TransformRecord::kPosition, m);
    guest_copy(rec + TransformRecord::kPosition, v.addr(), 16);
    st32(rec + TransformRecord::kPosition + Vec4::kW, 0);
    f = transform_matrix_rotation(c, site, m, q_local.addr());
    q = quat_at(q_local.addr());
  }
  const Quat p = quat_at(rec + TransformRecord::kRotation);
  Quat r;
  r.x = (q.w * p.x + (p.w * q.x + p.z * q.y)) - p.y * q.z;
  r.y = (q.z * p.x + (p.w * q.y + p.y * q.w)) - q.x * p.z;
  r.z = (p.y * q.x + (p.w * q.z + q.w * p.z)) - q.y * p.x;
  r.w = ((p.w * q.w - q.x * p.x) - p.y * q.y) - q.z * p.z;
  quat_store(rec + TransformRecord::kRotation, r);
  for (uint32_t k = 0; k < 3; ++k) {
    uint32_t s = rec + TransformRecord::kScale + 4 * k;
    stf32(s, ldf32(s) * f);
  }
  c.ret(4);
}

// (pose, origin, matrix); pops 12: the record filled from the pose taken relative to the origin
// and carried through the matrix.
GUEST_FUNCTION(0x1E5830, TransformRecord_SetRelative) {
  uint32_t rec = c.g_ecx;
  uint32_t pose = c.arg(0);
  uint32_t origin = c.arg(1);
  uint32_t m = c.arg(2);
  const float one = ldf32(guest_data::FloatOne);
  float f;
  {
    GuestLocal d(c, 16);
    GuestLocal v(c, 16);
    GuestVec4 o{origin};
    stf32(d + Vec4::kX, ldf32(pose + PoseRecord::kPosition + Vec4::kX) - o.get(0));
    stf32(d + Vec4::kY, ldf32(pose + PoseRecord::kPosition + Vec4::kY) - o.get(1));
    stf32(d + Vec4::kZ, ldf32(pose + PoseRecord::kPosition + Vec4::kZ) - o.get(2));
    stf32(d + Vec4::kW, one - o.get(3));
    c.icall_std(site(8), guest_addr::Xgx_VectorTransform, v.addr(), d.addr(), m);
    guest_copy(rec + TransformRecord::kPosition, v.addr(), 16);
    f = transform_matrix_rotation(c, site, m, rec + TransformRecord::kRotation);
  }
  const Quat q = quat_at(rec + TransformRecord::kRotation);
  const Quat p = quat_at(pose + PoseRecord::kRotation);
  Quat r;
  r.x = ((q.x * p.w + p.x * q.w) + q.y * p.z) - q.z * p.y;
  r.y = (q.z * p.x + (q.y * p.w + p.y * q.w)) - p.z * q.x;
  r.z = (q.z * p.w + (q.w * p.z + p.y * q.x)) - p.x * q.y;
  r.w = ((q.w * p.w - q.x * p.x) - p.y * q.y) - q.z * p.z;
  quat_store(rec + TransformRecord::kRotation, r);
  st16(rec + TransformRecord::kWord44, ld16(pose + PoseRecord::kWord4));
  st8(rec + TransformRecord::kByte47, ld8(pose + PoseRecord::kByte6));
  for (uint32_t k = 0; k < 3; ++k) {
    stf32(rec + TransformRecord::kScale + 4 * k, ldf32(pose + PoseRecord::kScale + 4 * k) * f);
  }
  c.ret(12);
}
