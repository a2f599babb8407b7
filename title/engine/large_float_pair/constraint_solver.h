// The two constraint routines that pull a pair of rigid bodies together: the point joint (kind
// 0) and the shape contact (kind 3). The body fields are the RigidBody layout of the physics
// code; what these routines add to it is here, with the two records and the small helpers both
// routines share.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/scene_base/rotation_matrix.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

// PointConstraint: the kind-0 record. Bodies and kind word as in ConstraintRecord.
namespace PointConstraint {
inline constexpr uint32_t kAnchorA = 0x0;           // Vec4, A's frame (x y z read, w copied)
inline constexpr uint32_t kAnchorB = 0x10;          // Vec4, B's frame; only for a turning B
inline constexpr uint32_t kCorrectionFactor = 0x28;  // scales the position corrections
inline constexpr uint32_t kKind = 0;
}  // namespace PointConstraint

// ContactConstraint: the kind-3 record, one shape of each body.
namespace ContactConstraint {
inline constexpr uint32_t kBodyA = 0x0;
inline constexpr uint32_t kBodyB = 0x4;
inline constexpr uint32_t kShapeIndexA = 0x8;  // into A's shape array; also the meter key
inline constexpr uint32_t kShapeIndexB = 0xC;
inline constexpr uint32_t kKind = 3;
}  // namespace ContactConstraint

// The body fields and slots the two routines use besides those of the RigidBody layout.
namespace RigidBodyResponse {
inline constexpr uint32_t kLinearDamping = 0xBC;
inline constexpr uint32_t kTangential = 0xC8;
inline constexpr uint32_t kAngularDamping = 0x140;
inline constexpr uint32_t kSlotGetType = 2;  // EAX = the class descriptor
}  // namespace RigidBodyResponse

namespace constraint_solver {

struct Lanes {
  float x, y, z, w;
};

inline Lanes load_lanes(uint32_t at) {
  return {ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)};
}

inline void store_lanes(uint32_t at, const Lanes& v) {
  stf32(at + Vec4::kX, v.x);
  stf32(at + Vec4::kY, v.y);
  stf32(at + Vec4::kZ, v.z);
  stf32(at + Vec4::kW, v.w);
}

// The conjugate of the quaternion at q: 0 - x, 0 - y, 0 - z (so a zero of either sign gives
// +0), w kept.
inline Lanes conjugate_of(uint32_t q) {
  Lanes o = load_lanes(q);
  return {0.0f - o.x, 0.0f - o.y, 0.0f - o.z, o.w};
}

// Whether a square sum takes the root: not below 0 and not a NaN.
inline bool has_root(float s) { return !(s < 0.0f) && !std::isnan(s); }

// The x87 square root of a single sum, stored as single precision.
inline float x87_root(GuestContext& c, float s) {
  return static_cast<float>(x87_step::fsqrt(c, static_cast<double>(s)));
}

// The order in which an angular term adds its four lane products.
enum class LaneSum { kWZYX, kXWZY };

// |((a x r) x a) scaled by the inverse inertia i, dotted with r|: the rotational response of a
// body along direction r at anchor a. A negative sum is negated by 0 - sum; -0 and NaN stay.
inline float angular_term(const Lanes& a, const Lanes& r, const Lanes& i, LaneSum order) {
  const float cx = a.y * r.z - a.z * r.y;
  const float cy = a.z * r.x - a.x * r.z;
  const float cz = a.x * r.y - a.y * r.x;
  const float tx = a.z * cy - a.y * cz;
  const float ty = a.x * cz - a.z * cx;
  const float tz = a.y * cx - a.x * cy;
  const float gx = i.x * tx, gy = i.y * ty, gz = i.z * tz, gw = i.w * 0.0f;
  float sum;
  if (order == LaneSum::kWZYX) {
    sum = ((gw * r.w + gz * r.z) + gy * r.y) + gx * r.x;
  } else {
    sum = ((gx * r.x + gw * r.w) + gz * r.z) + gy * r.y;
  }
  return sum < 0.0f ? 0.0f - sum : sum;
}

// A correction factor k / divisor. Two bodies that can neither move nor turn have a divisor of
// exactly 0: they get no correction, rather than infinite factors that turn every corrected
// field of both bodies into NaN.
inline float correction_factor(float k, float divisor) {
  if (divisor == 0.0f) return 0.0f;
  return k / divisor;
}

// The direction of d for the squared length s the caller summed in its own order: d scaled to
// unit length when its length is above the threshold, else d itself; the w lane is k x 0 when
// scaled (w_from_scale) or 0.
inline Lanes direction_of(GuestContext& c, const Lanes& d, float s, bool w_from_scale) {
  if (has_root(s)) {
    const float length = x87_root(c, s);
    if (length > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      const float k = ldf32(guest_data::FloatOne) / length;
      return {d.x * k, d.y * k, d.z * k, w_from_scale ? k * 0.0f : 0.0f};
    }
  }
  return {d.x, d.y, d.z, 0.0f};
}

// Fills the axis-angle record for the rotation step s whose squared length q the caller summed
// in its own order: the angle is the step's length (0 when q has no root), the axis the step
// scaled to unit length when that length is above the axis threshold, else the step itself.
inline void put_axis_angle(GuestContext& c, uint32_t record, const Lanes& s, float q) {
  const float angle = has_root(q) ? x87_root(c, q) : 0.0f;
  Lanes axis = s;
  if (has_root(q)) {
    const float length = x87_root(c, q);
    if (length > ldf32(guest_data::NormaliseMinLength)) {
      const float k = ldf32(guest_data::FloatOne) / length;
      axis = {s.x * k, s.y * k, s.z * k, 0.0f};
    }
  }
  stf32(record + AxisAngle::kAxis + Vec4::kX, axis.x);
  stf32(record + AxisAngle::kAxis + Vec4::kY, axis.y);
  stf32(record + AxisAngle::kAxis + Vec4::kZ, axis.z);
  stf32(record + AxisAngle::kAngle, angle);
}

}  // namespace constraint_solver
