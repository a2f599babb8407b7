// Small quaternion and vector helpers of the body code, in single precision and in the order
// the guest computes them.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"

struct DriverQuat {
  float x, y, z, w;
};

inline DriverQuat driver_quat_load(uint32_t addr) {
  return {ldf32(addr + Vec4::kX), ldf32(addr + Vec4::kY), ldf32(addr + Vec4::kZ), ldf32(addr + Vec4::kW)};
}

inline void driver_quat_store(uint32_t addr, const DriverQuat& q) {
  stf32(addr + Vec4::kX, q.x);
  stf32(addr + Vec4::kY, q.y);
  stf32(addr + Vec4::kZ, q.z);
  stf32(addr + Vec4::kW, q.w);
}

inline DriverQuat driver_quat_conj(const DriverQuat& q) { return {-q.x, -q.y, -q.z, q.w}; }

// The Hamilton product a x b, each component summed from a.w's term, then its own axis's term,
// then the two cross terms (the order of the scene sync and the swept proxy's own samples).
inline DriverQuat driver_quat_mul(const DriverQuat& a, const DriverQuat& b) {
  DriverQuat r;
  r.x = ((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y;
  r.y = ((a.w * b.y + a.y * b.w) + a.z * b.x) - a.x * b.z;
  r.z = ((a.w * b.z + a.z * b.w) + a.x * b.y) - a.y * b.x;
  r.w = ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z;
  return r;
}

// The same product with each component's terms summed in the order of a's components: w, x, y, z
// (the order of the rest tracking and the sweep against the scene). Single-precision sums do not
// commute, so the two orders differ in the last bit for about two products in five.
inline DriverQuat driver_quat_mul_by_index(const DriverQuat& a, const DriverQuat& b) {
  DriverQuat r;
  r.x = ((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y;
  r.y = ((a.w * b.y - a.x * b.z) + a.y * b.w) + a.z * b.x;
  r.z = ((a.w * b.z + a.x * b.y) - a.y * b.x) + a.z * b.w;
  r.w = ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z;
  return r;
}

// sqrt of a float sum through the x87 (FSQRT under the precision control); 0 for a NaN or
// negative sum.
inline float driver_length(GuestContext& c, float sq) {
  if (!(sq >= 0.0f)) return 0.0f;
  c.fpush(static_cast<double>(sq));
  x87_op_fsqrt(c);
  return static_cast<float>(c.fpop());
}

// v.v over the four lanes in the order x, y, z, w, kept on the x87 stack: each square and sum
// an x87 step, so the sum keeps 53 bits at 0x037F and may pass the float range at either word.
inline double driver_dot4_kept(const GuestContext& c, const float v[4]) {
  const double x = v[0], y = v[1], z = v[2], w = v[3];
  return c.fprec_add(
      c.fprec_add(c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(y, y)), c.fprec_mul(z, z)),
      c.fprec_mul(w, w));
}

// The x87 root of a kept sum, left on the stack; 0 for a NaN or negative sum.
inline double driver_root_kept(const GuestContext& c, double sq) {
  if (!(sq >= 0.0)) return 0.0;
  return c.fprec_sqrt(sq);
}
