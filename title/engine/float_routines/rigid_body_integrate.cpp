// The rigid body's step: previous state kept, position and linear velocity advanced (impulse
// limited in size), the orientation advanced by a second-order step from the body-axis angular
// velocity and the torque, the angular velocity updated, and the orientation renormalised.
// Single precision in the order written; the two square roots are the x87's, stored as floats.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

struct IntegrateQuad {
  float x, y, z, w;
};

IntegrateQuad integrate_load(uint32_t at) {
  return {ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)};
}

void integrate_store(uint32_t at, const IntegrateQuad& v) {
  stf32(at + Vec4::kX, v.x);
  stf32(at + Vec4::kY, v.y);
  stf32(at + Vec4::kZ, v.z);
  stf32(at + Vec4::kW, v.w);
}

// The x87 square root of a single-precision square, 0 for a negative or NaN square.
float integrate_sqrt(GuestContext& c, float sq, bool& valid) {
  // A comparison with NaN is false, so this one test rejects negative and NaN squares alike; the
  // flag lets a caller tell that 0 from a true zero length.
  valid = sq >= 0.0f;
  if (!valid) return 0.0f;
  c.fpush(static_cast<double>(sq));
  x87_op_fsqrt(c);
  return static_cast<float>(c.fpop());
}

}  // namespace

// Inputs are read into locals before the first store, so the formulas see the state at the start
// of the step: position uses the old velocity, orientation the old angular velocity. Force, torque
// and both impulses are left in the record, so they act again on the next step unless they are
// reset in between.
GUEST_FUNCTION(0x240EC0, RigidBody_Integrate) {
  uint32_t self = c.g_ecx;
  float dt = c.arg_f32(0);
  const float h = ldf32(guest_data::FloatHalf);
  const float limit = ldf32(guest_data::BodyImpulseLimit);
  const float k2 = ldf32(guest_data::FloatQuarter);
  const float ka = ldf32(guest_data::Float_2F6B50);
  const float kb = ldf32(guest_data::FloatTwo);
  const float tiny = ldf32(guest_data::NormaliseMinLength_2F03A0);
  const float unit = ldf32(guest_data::FloatOne);
  const float m = ldf32(self + RigidBody::kInverseMass);
  const float d = ldf32(self + RigidBody::kVelocityFactor);
  const float e = ldf32(self + RigidBody::kAngularFactor);
  const IntegrateQuad p = integrate_load(self + RigidBody::kPosition);
  const IntegrateQuad v = integrate_load(self + RigidBody::kVelocity);
  const IntegrateQuad f = integrate_load(self + RigidBody::kForce);
  const IntegrateQuad j = integrate_load(self + RigidBody::kImpulse);
  const IntegrateQuad in = integrate_load(self + RigidBody::kInverseInertia);
  const IntegrateQuad q = integrate_load(self + RigidBody::kOrientation);
  const IntegrateQuad w = integrate_load(self + RigidBody::kAngularVelocity);
  const IntegrateQuad tau = integrate_load(self + RigidBody::kTorque);
  const IntegrateQuad lam = integrate_load(self + RigidBody::kAngularImpulse);

  // 1. Previous state.
  integrate_store(self + RigidBody::kPrevPosition, p);
  integrate_store(self + RigidBody::kPrevOrientation, q);

  // 2. Position.
  auto pos = [&](float pi, float vi, float fi) {
    // Adds p + v dt + h m f dt². With p 2, v -1.7, f -9.8, m 0.5, h 0.5 and dt 0.1 that is 1.83 -
    // 0.0245 = 1.8055. The impulse has no part in it and first moves the body through the next
    // step's velocity.
    return (dt * (dt * (m * (h * fi)))) + (pi + dt * vi);
  };
  integrate_store(self + RigidBody::kPosition,
                  {pos(p.x, v.x, f.x), pos(p.y, v.y, f.y), pos(p.z, v.z, f.z), pos(p.w, v.w, f.w)});

  // 3. Impulse limit.
  bool valid = false;
  float length = integrate_sqrt(c, j.z * j.z + (j.y * j.y + j.x * j.x), valid);
  IntegrateQuad jl = j;
  float k = m * length;
  // k is the speed change the impulse would cause. Impulse (3, 0, 4) with m 0.5 gives k = 2.5, so
  // a limit of 1 scales it by 0.4; w is scaled too but not measured. A k equal to the limit passes
  // unscaled, and a NaN impulse has length 0 and is not limited.
  if (k > limit) {
    float factor = limit / k;
    jl = {j.x * factor, j.y * factor, j.z * factor, j.w * factor};
  }

  // 4. Linear velocity.
  auto vel = [&](float vi, float fi, float ji) { return (m * ji) + ((dt * (m * fi)) + (d * vi)); };
  // The factor d is applied once per call whatever dt is, so even a zero step changes the
  // velocity.
  integrate_store(self + RigidBody::kVelocity, {vel(v.x, f.x, jl.x), vel(v.y, f.y, jl.y),
                                                vel(v.z, f.z, jl.z), vel(v.w, f.w, jl.w)});

  // 5. Orientation: first-order term D = q (w, 0) and second-order term P = q (alpha, s).
  const float ax = in.x * tau.x, ay = in.y * tau.y, az = in.z * tau.z;
  // Summed from the left in the order z, w, y, x; regrouping can change the last bit of the
  // result.
  const float s = (((ka * (w.z * w.z)) - kb * (w.w * w.w)) - kb * (w.y * w.y)) - kb * (w.x * w.x);
  // The products with zero are not idle: an infinite or NaN component of q makes its lane NaN
  // through them.
  const float zero = 0.0f;
  IntegrateQuad dq = {
      ((zero * q.x) + ((q.y * w.z) + (w.x * q.w))) - q.z * w.y,
      ((zero * q.y) + ((q.w * w.y) + (w.x * q.z))) - q.x * w.z,
      ((zero * q.z) + ((q.x * w.y) + (q.w * w.z))) - q.y * w.x,
      (((zero * q.w) - q.x * w.x) - q.y * w.y) - q.z * w.z,
  };
  IntegrateQuad pq = {
      ((q.x * s) + ((q.w * ax) + (q.y * az))) - q.z * ay,
      ((q.z * ax) + ((q.y * s) + (q.w * ay))) - q.x * az,
      ((q.x * ay) + ((q.z * s) + (q.w * az))) - q.y * ax,
      (((q.w * s) - ax * q.x) - q.y * ay) - q.z * az,
  };
  // The rate of q is half of q times w, so a second-order step weights D by dt/2 and P by dt²/4:
  // 0.05 and 0.0025 for dt 0.1.
  const float c1 = h * dt;
  const float c2 = k2 * (dt * dt);
  IntegrateQuad nq = {(c2 * pq.x) + ((c1 * dq.x) + q.x), (c2 * pq.y) + ((c1 * dq.y) + q.y),
                      (c2 * pq.z) + ((c1 * dq.z) + q.z), (c2 * pq.w) + ((c1 * dq.w) + q.w)};
  // Stored before the length is known, so this value stands when step 7 declines to scale.
  integrate_store(self + RigidBody::kOrientation, nq);

  // 6. Angular velocity.
  auto ang = [&](float wi, float ii, float ti, float li) {
    // Unlike the linear impulse, the angular one has no limit.
    return (ii * li) + ((ti * (dt * ii)) + (wi * e));
  };
  integrate_store(self + RigidBody::kAngularVelocity,
                  {ang(w.x, in.x, tau.x, lam.x), ang(w.y, in.y, tau.y, lam.y),
                   ang(w.z, in.z, tau.z, lam.z), ang(w.w, in.w, tau.w, lam.w)});

  // 7. Renormalise.
  float n = integrate_sqrt(c, nq.w * nq.w + (nq.z * nq.z + (nq.y * nq.y + nq.x * nq.x)), valid);
  // Guards the division: a zero, tiny or NaN length would otherwise spread infinities or NaNs
  // through the orientation.
  if (valid && n > tiny) {
    float g = unit / n;
    integrate_store(self + RigidBody::kOrientation, {nq.x * g, nq.y * g, nq.z * g, nq.w * g});
  }
  c.ret(4);
}
