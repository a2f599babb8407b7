// One frame of control input turned into the rolling body's steering acceleration (capped when
// the body already moves fast along the input), its steering spin over the last contact surface
// (capped when the spin already turns past its limit) and an optional spin brake.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_classes_b/rolling_body.h"
#include "title/engine/float_classes_b/rolling_body_quat.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

GUEST_FUNCTION(0x21BAB0, RollingBody_SetSteering) {
  uint32_t self = c.g_ecx;
  uint32_t input = c.arg(0);
  float brake = c.arg_f32(1);
  float zero = ldf32(guest_data::FloatZero);
  // Only a brake above zero is stored and flagged. Zero or a negative value leaves an earlier
  // brake and its pending byte as they were.
  if (brake > zero) {
    stf32(self + RollingBody::kSpinBrake, brake);
    st8(self + RollingBody::kBrakePending, 1);
  }
  uint32_t p = self + RollingBody::kParams;
  float k = ldf32(p + RollingBodyParams::kSteeringScale);
  float r = ldf32(p + RollingBodyParams::kSteeringSpin);
  float limit = ldf32(p + RollingBodyParams::kSpeedLimit);
  float v[4];
  float vel[4];
  for (uint32_t i = 0; i < 4; ++i) {
    v[i] = ldf32(input + 4 * i);
    vel[i] = ldf32(self + RollingBody::kVelocity + 4 * i);
  }
  float d = v[0] * vel[0] + v[1] * vel[1] + v[2] * vel[2] + v[3] * vel[3];
  if (d < limit) {
    for (uint32_t i = 0; i < 4; ++i) stf32(self + RollingBody::kSteeringAccel + 4 * i, k * v[i]);
  } else {
    float e = d - limit;
    // e is how far d lies past the limit. With k = 3, limit 2, v = (1, 0, 0, 0) and velocity (3,
    // 1, 0, 0), d is 3 and e is 1, giving (3 - 9, 0 - 3, 0, 0) = (-6, -3, 0, 0). At d = limit, e
    // is 0, so both branches agree there.
    for (uint32_t i = 0; i < 4; ++i) stf32(self + RollingBody::kSteeringAccel + 4 * i, k * v[i] - k * (vel[i] * e));
  }
  float ax, ay, az, phi;
  {
    GuestLocal axis(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::QuatToAxisAngle, self + RollingBody::kSpin, axis.addr());
    ax = ldf32(axis.addr() + Vec4::kX);
    ay = ldf32(axis.addr() + Vec4::kY);
    az = ldf32(axis.addr() + Vec4::kZ);
    phi = ldf32(axis.addr() + Vec4::kW);
  }
  float u[4] = {r * v[0], r * v[1], r * v[2], r * v[3]};
  uint32_t normal = self + RollingBody::kContactNormal;
  float nx = ldf32(normal + Vec4::kX), ny = ldf32(normal + Vec4::kY), nz = ldf32(normal + Vec4::kZ);
  // Cross product of the contact normal and the scaled input, so the spin axis lies in the
  // surface, square to the input. Normal (0, 1, 0) and u = (2, 0, 0) give (0, 0, -2).
  float cx = ny * u[2] - nz * u[1];
  float cy = nz * u[0] - nx * u[2];
  float cz = nx * u[1] - ny * u[0];
  float spin_limit = ldf32(p + RollingBodyParams::kSpinLimit);
  if (phi > spin_limit || phi < -spin_limit) {
    float e = ax * cx + ay * cy + az * cz;
    // Only a positive share along the current axis is taken out; an opposing one stays, so
    // steering can still slow the spin. Axis (0, 0, -1) with c = (0, 0, -2) gives e = 2 and leaves
    // cz = 0.
    if (e > 0.0f) {
      cx -= ax * e;
      cy -= ay * e;
      cz -= az * e;
    }
  }
  {
    GuestLocal angles(c, Vec4::kSize, 4);
    stf32(angles.addr() + Vec4::kX, cx);
    stf32(angles.addr() + Vec4::kY, cy);
    stf32(angles.addr() + Vec4::kZ, cz);
    stf32(angles.addr() + Vec4::kW, 0.0f);
    c.icall_this(site(2), guest_addr::QuatFromEuler, self + RollingBody::kSteeringSpin, angles.addr(),
                 static_cast<uint32_t>(RollingBody::kIdentityOrder));
  }
  // Normalised in place, because RollingBody_Step multiplies this quaternion into the spin on each
  // sub-step.
  normalise_rolling_quat(self + RollingBody::kSteeringSpin, zero);
  c.ret(8);
}
