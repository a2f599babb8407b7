// The angular limit between two rigid bodies: the relative rotation's vector part is clamped to
// a box, and the excess rotation is taken out of both orientations by shares that follow their
// inverse inertias, with an exchange of world angular velocity between them. Single precision
// in the order written; square roots rounded back to single precision.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Also carries plain vectors, such as angular velocities, in the same four lanes.
struct LimitQuat {
  float x, y, z, w;
};

LimitQuat limit_load(uint32_t at) {
  return {ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)};
}

void limit_store(uint32_t at, const LimitQuat& q) {
  stf32(at + Vec4::kX, q.x);
  stf32(at + Vec4::kY, q.y);
  stf32(at + Vec4::kZ, q.z);
  stf32(at + Vec4::kW, q.w);
}

// The square root of a single-precision value, 0 when it is negative or a NaN.
float limit_sqrt(float sq) {
  if (!(sq >= 0.0f)) return 0.0f;
  return static_cast<float>(std::sqrt(static_cast<double>(sq)));
}

// q (x) p with the lanes as the corrections of the two orientations evaluate them.
LimitQuat limit_apply(const LimitQuat& o, const LimitQuat& p) {
  // The correction p multiplies on the right, so it turns the body about its own axes; an identity
  // p returns o unchanged.
  return {((p.x * o.w + p.z * o.y) + p.w * o.x) - p.y * o.z,
          ((p.y * o.w + p.w * o.y) + p.x * o.z) - p.z * o.x,
          ((p.z * o.w + p.w * o.z) + p.y * o.x) - p.x * o.y,
          ((p.w * o.w - p.x * o.x) - p.y * o.y) - p.z * o.z};
}

// A value exactly on a bound counts as inside. With lower 0.5 above upper 0.1, a 0 goes to 0.5 and
// then to 0.1, so inverted bounds report a change for any number; a NaN passes through unchanged.
bool limit_clamp(float& v, float lower, float upper) {
  bool changed = false;
  if (v < lower) {
    v = lower;
    changed = true;
  }
  if (v > upper) {
    v = upper;
    changed = true;
  }
  return changed;
}

// One figure for how easily a body turns: (0, 3, 4) gives 5, and all zeros give 0, a body that
// takes no share.
float limit_inertia_length(uint32_t body) {
  LimitQuat i = limit_load(body + RigidBody::kInverseInertia);
  return limit_sqrt((i.x * i.x + i.y * i.y) + i.z * i.z);
}

}  // namespace

GUEST_FUNCTION(0x23FF20, Constraint_SolveAngularLimit) {
  uint32_t self = c.g_ecx;
  uint32_t body_a = ld32(self + ConstraintRecord::kBodyA);
  uint32_t body_b = ld32(self + ConstraintRecord::kBodyB);
  if (ld8(body_a + RigidBody::kAwake) == 0 && ld8(body_b + RigidBody::kAwake) == 0) {
    c.ret(0);
    return;
  }
  const float unit = ldf32(guest_data::FloatOne);
  // These copies keep the starting orientations, which are still needed after the bodies have been
  // overwritten.
  const LimitQuat a = limit_load(body_a + RigidBody::kOrientation);
  const LimitQuat b = limit_load(body_b + RigidBody::kOrientation);
  // The vector part of conjugate(a) * b, B's rotation as seen from A. For unit quaternions it is
  // the axis times the sine of half the angle, and the bounds are in that measure.
  const float rx = ((a.w * b.x - a.x * b.w) - a.y * b.z) + a.z * b.y;
  const float ry = ((a.w * b.y - a.z * b.x) - a.y * b.w) + a.x * b.z;
  const float rz = ((a.w * b.z - a.x * b.y) - a.z * b.w) + a.y * b.x;

  float cx = rx, cy = ry, cz = rz;
  bool violated = limit_clamp(cx, ldf32(self + ConstraintRecord::kLower + Vec4::kX),
                              ldf32(self + ConstraintRecord::kUpper + Vec4::kX));
  // The |= does not short-circuit, so every axis is clamped even after an earlier one was out of
  // bounds.
  violated |= limit_clamp(cy, ldf32(self + ConstraintRecord::kLower + Vec4::kY),
                          ldf32(self + ConstraintRecord::kUpper + Vec4::kY));
  violated |= limit_clamp(cz, ldf32(self + ConstraintRecord::kLower + Vec4::kZ),
                          ldf32(self + ConstraintRecord::kUpper + Vec4::kZ));
  if (!violated) {
    c.ret(0);
    return;
  }
  // The w of both rotations from the length of the vector part (not its square).
  const float cw = limit_sqrt(unit - limit_sqrt((cy * cy + cz * cz) + cx * cx));
  // For r.z = 0.2 clamped to 0.1, rw is sqrt(0.8), about 0.894, and cw is sqrt(0.9), about 0.949.
  // A length above 1 gives w = 0.
  const float rw = limit_sqrt(unit - limit_sqrt((rx * rx + ry * ry) + rz * rz));
  // conjugate(clamped) * actual, the rotation beyond the limit. The rebuilt w values leave it off
  // unit length; in the example above z is about 0.100 and w about 0.869.
  LimitQuat d = {
      ((-cx * rw - cy * rz) + cw * rx) + cz * ry,
      ((cw * ry - cy * rw) - cz * rx) + cx * rz,
      ((-cz * rw - cx * ry) + cw * rz) + cy * rx,
      ((cw * rw + cx * rx) + cy * ry) + cz * rz,
  };
  if (ld8(body_a + RigidBody::kAwake) == 0 || ld8(body_b + RigidBody::kAwake) == 0) {
    // A larger excess lowers d.w, so a pair with one sleeper is left alone until the excess is big
    // enough. The test uses d before it is normalised, and a NaN also returns here.
    if (!(d.w < ldf32(guest_data::Float_30E270))) {
      c.ret(0);
      return;
    }
    c.vcall(site(1), body_a, RigidBody::kSlotSetAwake, 1u);
    c.vcall(site(2), body_b, RigidBody::kSlotSetAwake, 1u);
  }
  const float ia = limit_inertia_length(body_a);
  const float ib = limit_inertia_length(body_b);
  const float strength = ldf32(self + ConstraintRecord::kStrength);
  // Two bodies that cannot turn have no shares (0 / 0): nothing to correct, rather than NaN
  // orientations.
  if (ia + ib == 0.0f) {
    c.ret(0);
    return;
  }
  // The shares add up to strength, and the body that turns more easily takes more: lengths 1 and 3
  // with strength 0.5 give 0.125 and 0.375.
  const float share_a = (ia * strength) / (ia + ib);
  const float share_b = (ib * strength) / (ia + ib);
  float dl2 = ((d.w * d.w + d.z * d.z) + d.y * d.y) + d.x * d.x;
  if (dl2 >= 0.0f) {
    float length = limit_sqrt(dl2);
    if (length > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      float g = unit / length;
      d = {d.x * g, d.y * g, d.z * g, d.w * g};
    }
  }

  GuestLocal scratch(c, 12 * Vec4::kSize, 16);
  const uint32_t identity = scratch.addr();
  const uint32_t excess = identity + Vec4::kSize;
  const uint32_t qa = excess + Vec4::kSize;
  const uint32_t qb = qa + Vec4::kSize;
  const uint32_t pa = qb + Vec4::kSize;
  const uint32_t pb = pa + Vec4::kSize;
  const uint32_t h = pb + Vec4::kSize;
  const uint32_t conj_a = h + Vec4::kSize;
  const uint32_t conj_b = conj_a + Vec4::kSize;
  const uint32_t ha = conj_b + Vec4::kSize;
  const uint32_t hb = ha + Vec4::kSize;
  limit_store(identity, {0.0f, 0.0f, 0.0f, unit});
  limit_store(excess, d);
  // Going from the identity towards the excess by share_a yields that fraction of the rotation. A
  // turns with the excess and B, through the conjugate below, against it, closing the gap from
  // both sides.
  c.icall_this(site(3), guest_addr::QuatSlerp, identity, qa, excess, share_a);
  limit_store(body_a + RigidBody::kOrientation, limit_apply(a, limit_load(qa)));
  limit_store(excess, {-d.x, -d.y, -d.z, d.w});
  c.icall_this(site(4), guest_addr::QuatSlerp, identity, qb, excess, share_b);
  limit_store(body_b + RigidBody::kOrientation, limit_apply(b, limit_load(qb)));

  // The bodies already hold their corrected orientations here, so moving these calls above the
  // stores would change the world velocities.
  c.icall_this(site(5), guest_addr::QuatRotateVector, body_a + RigidBody::kOrientation, pa,
               body_a + RigidBody::kAngularVelocity);
  c.icall_this(site(6), guest_addr::QuatRotateVector, body_b + RigidBody::kOrientation, pb,
               body_b + RigidBody::kAngularVelocity);
  const float k = ldf32(guest_data::FloatMinusOne);
  const LimitQuat wa = limit_load(pa), wb = limit_load(pb);
  // With k = -1 this is B's world velocity minus A's. If A spins at 2 and B at 0 about a shared
  // axis, h is -2; shares of 0.125 and 0.375 bring them to 1.75 and 0.75.
  limit_store(h, {k * (wa.x - wb.x), k * (wa.y - wb.y), k * (wa.z - wb.z), 0.0f});
  // Conjugates turn h from world space into each body's frame, where the angular velocities are
  // stored.
  limit_store(conj_a, {-a.x, -a.y, -a.z, a.w});
  limit_store(conj_b, {-b.x, -b.y, -b.z, b.w});
  c.icall_this(site(7), guest_addr::QuatRotateVector, conj_a, ha, h);
  c.icall_this(site(8), guest_addr::QuatRotateVector, conj_b, hb, h);
  const LimitQuat oa = limit_load(body_a + RigidBody::kAngularVelocity);
  const LimitQuat ob = limit_load(body_b + RigidBody::kAngularVelocity);
  const LimitQuat va = limit_load(ha), vb = limit_load(hb);
  limit_store(body_a + RigidBody::kAngularVelocity, {oa.x + share_a * va.x, oa.y + share_a * va.y,
                                                     oa.z + share_a * va.z, oa.w + share_a * va.w});
  // Subtracted where A's is added, so the two spins move towards each other.
  limit_store(body_b + RigidBody::kAngularVelocity, {ob.x - share_b * vb.x, ob.y - share_b * vb.y,
                                                     ob.z - share_b * vb.z, ob.w - share_b * vb.w});
  scratch.release();
  c.ret(0);
}
