// Small quaternion and vector helpers of the body code, in the order the guest computes them.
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

// The Hamilton product a x b as the x87 forms it: each component one chain of products and sums
// under the precision control, rounded to a float only as it is stored. Each component is summed
// from a.w's term, then its own axis's term, then the two cross terms (the order of the scene sync
// and the swept proxy's own samples).
inline DriverQuat driver_quat_mul(const GuestContext& c, const DriverQuat& a, const DriverQuat& b) {
  const auto m = [&c](float l, float r) { return c.fprec_mul(l, r); };
  const auto add = [&c](double l, double r) { return c.fprec_add(l, r); };
  const auto sub = [&c](double l, double r) { return c.fprec_sub(l, r); };
  DriverQuat r;
  r.x = static_cast<float>(sub(add(add(m(a.w, b.x), m(a.x, b.w)), m(a.y, b.z)), m(a.z, b.y)));
  r.y = static_cast<float>(sub(add(add(m(a.w, b.y), m(a.y, b.w)), m(a.z, b.x)), m(a.x, b.z)));
  r.z = static_cast<float>(sub(add(add(m(a.w, b.z), m(a.z, b.w)), m(a.x, b.y)), m(a.y, b.x)));
  r.w = static_cast<float>(sub(sub(sub(m(a.w, b.w), m(a.x, b.x)), m(a.y, b.y)), m(a.z, b.z)));
  return r;
}

// The same product with each component's terms summed in the order of a's components: w, x, y, z
// (the order of the rest tracking and the sweep against the scene). The sums do not commute under
// rounding, so the two orders differ in the last bit for some products.
inline DriverQuat driver_quat_mul_by_index(const GuestContext& c, const DriverQuat& a,
                                           const DriverQuat& b) {
  const auto m = [&c](float l, float r) { return c.fprec_mul(l, r); };
  const auto add = [&c](double l, double r) { return c.fprec_add(l, r); };
  const auto sub = [&c](double l, double r) { return c.fprec_sub(l, r); };
  DriverQuat r;
  r.x = static_cast<float>(sub(add(add(m(a.w, b.x), m(a.x, b.w)), m(a.y, b.z)), m(a.z, b.y)));
  r.y = static_cast<float>(add(add(sub(m(a.w, b.y), m(a.x, b.z)), m(a.y, b.w)), m(a.z, b.x)));
  r.z = static_cast<float>(add(sub(add(m(a.w, b.z), m(a.x, b.y)), m(a.y, b.x)), m(a.z, b.w)));
  r.w = static_cast<float>(sub(sub(sub(m(a.w, b.w), m(a.x, b.x)), m(a.y, b.y)), m(a.z, b.z)));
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
