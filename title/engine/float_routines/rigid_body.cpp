// The body methods: the linear body's awake switch, driver-table look-up, accumulator reset
// (weight into the force, impulse decay), linear step and mass setter; the rigid body's
// accumulator reset, mass rescale (inertia scaled with it), awake switch with its wake sample,
// and the peak of a sleep monitor's ring for bodies and groups.
//
// Vector arithmetic is single precision in the order written; the impulse length is the x87's
// square root under the guest's precision control, stored as a float.
#include "title/engine/float_routines/rigid_body.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/frame_drivers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint32_t kBodyLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// k = inverse mass x |impulse| (x, y, z); a negative or NaN square gives length 0.
float body_impulse_k(GuestContext& c, uint32_t body) {
  uint32_t j = body + RigidBody::kImpulse;
  float jx = ldf32(j + Vec4::kX), jy = ldf32(j + Vec4::kY), jz = ldf32(j + Vec4::kZ);
  float sq = ((jx * jx) + (jy * jy)) + (jz * jz);
  float length = 0.0f;
  if (sq >= 0.0f) {
    c.fpush(static_cast<double>(sq));
    x87_op_fsqrt(c);
    length = static_cast<float>(c.fpop());
  }
  return ldf32(body + RigidBody::kInverseMass) * length;
}

// U / mass above the minimum mass, else the fallback (a NaN takes the fallback).
float body_inverse_mass(float mass) {
  if (mass > ldf32(guest_data::FloatZero)) return ldf32(guest_data::FloatOne) / mass;
  return ldf32(guest_data::BodyFallbackInverseMass);
}

// Hands a changed awake state to the owner (its slot 21) when the owner's differs.
void body_tell_owner(GuestContext& c, uint32_t ret, uint32_t body, uint32_t arg) {
  uint32_t owner = ld32(body + RigidBody::kOwner);
  if (owner != 0 && ld8(owner + RigidBody::kAwake) != static_cast<uint8_t>(arg)) {
    c.vcall(ret, owner, RigidBody::kSlotSetAwake, arg);
  }
}

// The largest sample of the ring (from 0.0, strictly greater replaces), or the sleeping peak.
void monitor_peak(GuestContext& c, uint32_t owner, uint32_t monitor) {
  if (ld8(owner + RigidBody::kAwake) == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
    return;
  }
  float peak = 0.0f;
  uint32_t ring = ld32(monitor + SleepMonitor::kRing);
  int32_t length = lds32(monitor + SleepMonitor::kLength);
  for (int32_t i = 0; i < length; ++i) {
    float s = ldf32(ring + 4 * static_cast<uint32_t>(i));
    if (s > peak) peak = s;
  }
  c.fpush(static_cast<double>(peak));
}

}  // namespace

GUEST_FUNCTION(0x23EA80, LinearBody_SetAwake) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  st8(self + RigidBody::kAwake, static_cast<uint8_t>(arg));
  c.g_eax = arg;
  body_tell_owner(c, site(1), self, arg);
  c.ret(4);
}

GUEST_FUNCTION(0x23EAA0, LinearBody_GetDriverTable) {
  uint32_t attached = ld32(c.g_ecx + RigidBody::kAttached);
  c.g_eax = attached == 0 ? 0u : ld32(attached + DriverHost::kDriverTable);
  c.ret(0);
}

// Weight into the force; the leftover impulse shrinks by the limit (cleared when not above it);
// the impact accumulator cleared.
GUEST_FUNCTION(0x23EAB0, LinearBody_ResetAccumulators) {
  uint32_t self = c.g_ecx;
  uint32_t force = self + RigidBody::kForce;
  float weight = ldf32(guest_data::BodyGravity) *
                 (ldf32(self + RigidBody::kMass) * ldf32(self + RigidBody::kGravityFactor));
  stf32(force + Vec4::kX, 0.0f);
  stf32(force + Vec4::kY, weight);
  stf32(force + Vec4::kZ, 0.0f);
  stf32(force + Vec4::kW, 0.0f);
  float k = body_impulse_k(c, self);
  float limit = ldf32(guest_data::BodyImpulseLimit);
  uint32_t j = self + RigidBody::kImpulse;
  if (k > limit) {
    float g = ldf32(guest_data::FloatOne) - limit / k;
    for (uint32_t lane : kBodyLanes) stf32(j + lane, ldf32(j + lane) * g);
  } else {
    guest_fill32(j, 0, 4);
  }
  stf32(self + RigidBody::kImpact, 0.0f);
  c.ret(0);
}

// Position from the entered velocity and the force; velocity from the force, the factor and the
// impulse limited to the largest step.
GUEST_FUNCTION(0x23EBF0, LinearBody_Step) {
  uint32_t self = c.g_ecx;
  float dt = c.arg_f32(0);
  float m = ldf32(self + RigidBody::kInverseMass);
  float d = ldf32(self + RigidBody::kVelocityFactor);
  float h = ldf32(guest_data::FloatHalf);
  uint32_t pos = self + RigidBody::kPosition;
  uint32_t vel = self + RigidBody::kVelocity;
  uint32_t force = self + RigidBody::kForce;
  uint32_t imp = self + RigidBody::kImpulse;
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = ldf32(vel + kBodyLanes[i]);
  guest_copy(self + RigidBody::kPrevPosition, pos, Vec4::kSize);
  for (int i = 0; i < 4; ++i) {
    uint32_t lane = kBodyLanes[i];
    float f = ldf32(force + lane);
    stf32(pos + lane, ((((f * h) * m) * dt) * dt) + ((v[i] * dt) + ldf32(pos + lane)));
  }
  float k = body_impulse_k(c, self);
  float limit = ldf32(guest_data::BodyImpulseLimit);
  float jl[4];
  for (int i = 0; i < 4; ++i) jl[i] = ldf32(imp + kBodyLanes[i]);
  if (k > limit) {
    float q = limit / k;
    for (float& x : jl) x = q * x;
  }
  for (int i = 0; i < 4; ++i) {
    uint32_t lane = kBodyLanes[i];
    float f = ldf32(force + lane);
    stf32(vel + lane, (m * jl[i]) + (((f * m) * dt) + (v[i] * d)));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x23F420, LinearBody_SetMass) {
  uint32_t self = c.g_ecx;
  float mass = c.arg_f32(0);
  float inverse = body_inverse_mass(mass);
  stf32(self + RigidBody::kMass, mass);
  stf32(self + RigidBody::kInverseMass, inverse);
  c.ret(4);
}

// Torque and angular impulse cleared, then the linear reset on the same body.
GUEST_FUNCTION(0x23FC90, RigidBody_ResetAccumulators) {
  guest_fill32(c.g_ecx + RigidBody::kTorque, 0, 8);
  LinearBody_ResetAccumulators();
}

// The mass setter with the inverse inertia scaled by old mass / new mass.
GUEST_FUNCTION(0x23FCE0, RigidBody_RescaleMass) {
  uint32_t self = c.g_ecx;
  float m = c.arg_f32(0);
  float inverse = body_inverse_mass(m);
  float old = ldf32(self + RigidBody::kMass);
  uint32_t inertia = self + RigidBody::kInverseInertia;
  stf32(inertia + Vec4::kX, (old * ldf32(inertia + Vec4::kX)) * inverse);
  stf32(inertia + Vec4::kY, ldf32(inertia + Vec4::kY) * (inverse * old));
  stf32(inertia + Vec4::kZ, (old * ldf32(inertia + Vec4::kZ)) * inverse);
  stf32(self + RigidBody::kMass, m);
  stf32(self + RigidBody::kInverseMass, inverse);
  c.ret(4);
}

// The linear switch, and on waking the wake sample in the slot after the monitor's index.
GUEST_FUNCTION(0x23FD70, RigidBody_SetAwake) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  uint8_t awake = static_cast<uint8_t>(arg);
  st8(self + RigidBody::kAwake, awake);
  if (awake != 0) {
    uint32_t monitor = self + RigidBody::kMonitor;
    uint32_t slot = ld32(monitor + SleepMonitor::kIndex) + 1;
    if (slot >= ld32(monitor + SleepMonitor::kLength)) slot = 0;
    st32(ld32(monitor + SleepMonitor::kRing) + 4 * slot, ld32(guest_data::FloatHundred));
  }
  body_tell_owner(c, site(1), self, arg);
  c.ret(4);
}

GUEST_FUNCTION(0x23FDC0, RigidBody_PeakActivity) {
  monitor_peak(c, c.g_ecx, c.g_ecx + RigidBody::kMonitor);
  c.ret(0);
}

GUEST_FUNCTION(0x23FE70, BodyGroup_PeakActivity) {
  monitor_peak(c, c.g_ecx, c.g_ecx + BodyGroup::kMonitor);
  c.ret(0);
}
