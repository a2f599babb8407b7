// The rolling body's answer to its contacts: the tentative move undone, the samples merged into one
// weighted normal, and, unless the body separates, a bounce or push-out of the velocity, rolling
// and friction at the contact point and the requested spin brake; then the move by the velocity and
// the accumulated displacements.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_classes_b/rolling_body.h"
#include "title/engine/float_classes_b/rolling_body_quat.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Resolves a rolling body's contacts in guest memory, working on four-float copies that are
// loaded, changed and stored back. The resolver expects the velocity to be already added to the
// position: it takes it off, corrects velocity and spin, and adds the new velocity at the end. In
// between it hands the slip, lever and normal at the contact point to the rolling routine, which
// changes spin and velocity in the body itself. Copies made before that call or a virtual call may
// therefore be stale, which is why fields are loaded again afterwards.
struct V4 {
  float v[4];
  float& operator[](uint32_t i) { return v[i]; }
  float operator[](uint32_t i) const { return v[i]; }
};

V4 load(uint32_t a) { return {{ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}}; }
void store(uint32_t a, const V4& x) {
  for (uint32_t i = 0; i < 4; ++i) stf32(a + 4 * i, x[i]);
}
// Takes the guest address of a constant and reads it anew on each call.
float k(uint32_t constant) { return ldf32(constant); }

// Each component times 1 / length when the length is above the threshold; otherwise unchanged.
V4 normalised(V4 x, uint32_t threshold) {
  float s = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3];
  // Written as a negated comparison so that a NaN sum also leaves the vector unchanged.
  if (!(s >= 0.0f)) return x;
  float l = static_cast<float>(std::sqrt(static_cast<double>(s)));
  if (!(l > k(threshold))) return x;
  float f = k(guest_data::FloatOne) / l;
  for (uint32_t i = 0; i < 4; ++i) x[i] = x[i] * f;
  return x;
}

float dot4(const V4& a, const V4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

void add_to(uint32_t a, const V4& x) {
  V4 y = load(a);
  for (uint32_t i = 0; i < 4; ++i) y[i] = y[i] + x[i];
  store(a, y);
}

}  // namespace

// Rolls the spin about the axis lever x sliding, applies friction along the sliding direction and
// takes part of the twist about the lever out of the spin.
GUEST_FUNCTION(0x21B590, RollingBody_RollOnContact) {
  uint32_t self = c.g_ecx;
  V4 a = load(c.arg(0));
  V4 b = load(c.arg(1));
  V4 n = load(c.arg(2));
  uint32_t p = self + RollingBody::kParams;
  float s = ldf32(p + RollingBodyParams::kRollDamping);
  float h = ldf32(p + RollingBodyParams::kFriction);
  // The cross product lever x sliding: the axis about which the slip turns the ball.
  float mx = b[1] * a[2] - b[2] * a[1];
  float my = b[2] * a[0] - b[0] * a[2];
  float mz = b[0] * a[1] - b[1] * a[0];
  // The scaled axis with w = 1 is a small rotation once normalised; a larger slip tilts it further
  // from the identity.
  V4 r = normalised({{s * mx, s * my, s * mz, k(guest_data::FloatOne)}}, guest_data::NormaliseMinLength_2F03A0);
  V4 q = load(self + RollingBody::kSpin);
  V4 t;
  // Quaternion product r * q, with the new turn on the left of the old spin; swapping the operands
  // would flip the sign of the cross terms.
  t[0] = r[3] * q[0] + r[0] * q[3] + r[1] * q[2] - r[2] * q[1];
  t[1] = r[3] * q[1] + r[1] * q[3] + r[2] * q[0] - r[0] * q[2];
  t[2] = r[3] * q[2] + r[2] * q[3] + r[0] * q[1] - r[1] * q[0];
  t[3] = r[3] * q[3] - r[0] * q[0] - r[1] * q[1] - r[2] * q[2];
  store(self + RollingBody::kSpin, t);
  // Friction fades with the slope: full when the normal is vertical, none against an upright wall.
  float grip = std::fabs(n[1]);
  V4 f;
  // The sliding vector passed in is the negated slip, so adding it slows the body. With h = 0.5
  // and grip 1, half the slip is taken off.
  for (uint32_t i = 0; i < 4; ++i) f[i] = a[i] * h * grip;
  add_to(self + RollingBody::kVelocity, f);
  V4 u = normalised(b, guest_data::NormaliseMinLength);
  // Measures how much of the spin's vector part lies along the lever, which is spinning on the
  // spot rather than rolling.
  float e = u[0] * t[0] + u[1] * t[1] + u[2] * t[2];
  float twist = k(guest_data::Float_2FABC0) * e;
  for (uint32_t i = 0; i < 3; ++i) t[i] = t[i] - b[i] * twist;
  store(self + RollingBody::kSpin, t);
  c.ret(12);
}

GUEST_FUNCTION(0x21C130, RollingBody_ResolveContacts) {
  uint32_t self = c.g_ecx;
  uint32_t contacts = c.arg(0);
  uint32_t count = ld32(contacts + ContactSet::kCount);
  uint32_t position = self + RollingBody::kPosition;
  uint32_t velocity = self + RollingBody::kVelocity;
  uint32_t displacement = self + RollingBody::kDisplacement;
  // Without contacts the velocity part of the move stands and only the displacement is added. The
  // second and third accumulators are not cleared on this path.
  if (count == 0) {
    st8(self + RollingBody::kInContact, 0);
    add_to(position, load(displacement));
    guest_fill32(displacement, 0, 4);
    c.ret(4);
    return;
  }
  {
    V4 p = load(position);
    V4 v = load(velocity);
    for (uint32_t i = 0; i < 4; ++i) p[i] = p[i] - v[i];
    store(position, p);
  }
  uint32_t samples = ld32(contacts + ContactSet::kSamples);
  V4 sum{{0, 0, 0, 0}};
  float max_weight = 0.0f;
  uint32_t max_index = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t sample = samples + ContactSample::kSize * i;
    if ((ld8(sample + ContactSample::kFlags) & ContactSample::kIgnored) != 0) continue;
    V4 bp = load(sample + ContactSample::kBodyPoint);
    V4 sp = load(sample + ContactSample::kSurfacePoint);
    V4 d;
    for (uint32_t j = 0; j < 4; ++j) d[j] = bp[j] - sp[j];
    d = normalised(d, guest_data::NormaliseMinLength);
    float w = ldf32(sample + ContactSample::kWeight);
    // The strict test keeps the first of equal weights. If no sample counts, the index stays 0 and
    // sample 0 goes to the contact slot.
    if (w > max_weight) {
      max_weight = w;
      max_index = i;
    }
    // Deeper contacts weigh more: depth 3 pointing up and depth 1 pointing sideways sum to (1, 3,
    // 0), which leans mostly up.
    for (uint32_t j = 0; j < 4; ++j) sum[j] = sum[j] + w * d[j];
  }
  // Called before flags, displacement and velocity are read, so whatever the slot changes in them
  // takes effect below.
  c.vcall(site(1), self, RollingBody::kSlotContact, samples + ContactSample::kSize * max_index);
  uint8_t flags = ld8(self + RollingBody::kFlags);
  if ((flags & RollingBody::kFlagScaleDisplacement) != 0) {
    V4 d = load(displacement);
    for (uint32_t i = 0; i < 4; ++i) d[i] = d[i] * k(guest_data::Float_2F0A98);
    store(displacement, d);
  }
  V4 vel = load(velocity);
  float test = sum[1];
  // The response is skipped only if the body moves away from the merged normal, is not falling,
  // and the normal does not point down.
  if (dot4(sum, vel) < 0.0f || vel[1] < 0.0f || sum[1] < 0.0f) {
    st8(self + RollingBody::kInContact, 1);
    st8(self + RollingBody::kSteeringEnabled, 0);
    V4 n = normalised(sum, guest_data::NormaliseMinLength);
    // A nearly upright normal is snapped to straight up, so small tilts do not push the body
    // sideways.
    if (n[1] > k(guest_data::Float_33AB68)) {
      n[0] = 0.0f;
      n[1] = k(guest_data::FloatOne);
      n[2] = 0.0f;
    }
    float radius = ldf32(self + RollingBody::kParams + RollingBodyParams::kRadius);
    V4 t;
    // The lever from the centre to the contact point, one radius against the normal.
    for (uint32_t i = 0; i < 4; ++i) t[i] = radius * -n[i];
    V4 spin = load(self + RollingBody::kSpin);
    float two = k(guest_data::FloatTwo);
    // For a small turn, twice the quaternion's vector part approximates the rotation per step; its
    // cross product with the lever is the surface speed at the contact.
    float wx = two * spin[0], wy = two * spin[1], wz = two * spin[2];
    V4 cv{{wy * t[2] - wz * t[1], wz * t[0] - wx * t[2], wx * t[1] - wy * t[0], 0.0f}};
    V4 v;
    for (uint32_t i = 0; i < 4; ++i) v[i] = vel[i] + cv[i];
    float nv = dot4(n, v);
    V4 vt;
    for (uint32_t i = 0; i < 4; ++i) vt[i] = v[i] - n[i] * nv;
    float pn = dot4(n, vel);
    float bounce = ldf32(self + RollingBody::kParams + RollingBodyParams::kRestitution);
    if (vel[1] > k(guest_data::Float_318B88) || k(guest_data::Float_319060) > bounce) {
      float g = -pn;
      // Pushes out by at least the depth. With pn = -0.2 and depth 0.5 the normal speed becomes
      // 0.3; with depth 0.1 it becomes 0.
      if (-pn < max_weight) g = max_weight;
      for (uint32_t i = 0; i < 4; ++i) vel[i] = vel[i] + n[i] * g;
    } else {
      // The stored factor is restitution + 1. With 1.5 and pn = -2, 3 is added along the normal
      // and the body leaves at speed 1.
      for (uint32_t i = 0; i < 4; ++i) vel[i] = vel[i] - n[i] * (bounce * pn);
    }
    // Must be stored before the rolling call, which adds friction to the field and not to this
    // copy.
    store(velocity, vel);
    {
      GuestLocal sliding(c, Vec4::kSize, 4);
      GuestLocal lever(c, Vec4::kSize, 4);
      GuestLocal normal(c, Vec4::kSize, 4);
      store(sliding.addr(), {{-vt[0], -vt[1], -vt[2], -vt[3]}});
      store(lever.addr(), t);
      store(normal.addr(), n);
      c.call_this(site(2), RollingBody_RollOnContact, self, sliding.addr(), lever.addr(), normal.addr());
    }
    store(self + RollingBody::kContactNormal, n);
    if (ld8(self + RollingBody::kBrakePending) != 0) {
      uint32_t q = self + RollingBody::kSpin;
      float brake = ldf32(self + RollingBody::kSpinBrake);
      float one = k(guest_data::FloatOne);
      float w = ldf32(q + Vec4::kW);
      if (n[1] < k(guest_data::Float_315094)) {
        float f = brake - k(guest_data::Float_2FCE58);
        // The factor is held at one or more, so a weak brake on a steep contact cannot shrink w
        // and speed the spin up.
        w = w * (f >= one ? f : one);
      } else {
        // A larger w against the same vector part means a smaller turn: (0.6, 0, 0, 0.8) with
        // brake 3 gets w = 2.4, and the ratio falls from 0.75 to 0.25.
        w = w * brake;
      }
      stf32(q + Vec4::kW, w);
      // From this strength on the spin is replaced by the identity, a dead stop.
      if (brake >= k(guest_data::FloatTwenty)) store(q, {{0.0f, 0.0f, 0.0f, one}});
      normalise_rolling_quat(q);
      // Each request brakes once, and it stays pending until a contact gets this far.
      st8(self + RollingBody::kBrakePending, 0);
    }
    if (n[1] > k(guest_data::FloatThreeTenths)) c.vcall(site(3), self, RollingBody::kSlotGround);
    test = n[1];
  }
  uint32_t accel_y = self + RollingBody::kAcceleration + Vec4::kY;
  float step = k(guest_data::FloatHundredth);
  // An upward normal lowers the vertical acceleration by one step; a zero or downward one raises
  // it.
  stf32(accel_y, test > 0.0f ? ldf32(accel_y) - step : ldf32(accel_y) + step);
  V4 p = load(position);
  V4 v = load(velocity);
  for (uint32_t i = 0; i < 4; ++i) p[i] = p[i] + v[i];
  // With the hold flag set the displacements are left out of the move, yet they are still cleared
  // below and do not carry over.
  if ((ld8(self + RollingBody::kFlags) & RollingBody::kFlagHoldDisplacement) == 0) {
    V4 d = load(displacement);
    V4 third = load(self + RollingBody::kThirdAccumulator);
    for (uint32_t i = 0; i < 4; ++i) p[i] = p[i] + d[i];
    for (uint32_t i = 0; i < 4; ++i) p[i] = p[i] + third[i];
  }
  store(position, p);
  guest_fill32(displacement, 0, 4);
  guest_fill32(self + RollingBody::kSecondAccumulator, 0, 4);
  guest_fill32(self + RollingBody::kThirdAccumulator, 0, 4);
  c.ret(4);
}
