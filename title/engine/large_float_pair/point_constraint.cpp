// The point joint (kind 0): an anchor fixed on body A is pulled onto body B's position, or onto
// an anchor fixed on B when B is a turning body, with zero target separation. Each call moves
// both positions, corrects both linear velocities, turns the bodies and corrects their angular
// velocities, writing straight into the bodies. Single precision in the order written; square
// roots on the x87, stored as single precision.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/large_float_pair/constraint_solver.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_float_pair.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

using constraint_solver::Lanes;
using constraint_solver::LaneSum;

// Return addresses of the routine's calls.
constexpr uint32_t kRetClassQuery = 0x242999;
// Each of these is handed as the first argument to icall_this or vcall and becomes the return
// address the callee sees. The arithmetic doesn't depend on them, but every call site needs its
// own value, which is why path 1 and path 2 keep separate sets for the same step.
constexpr uint32_t kRetWakeA = 0x242BBA;
constexpr uint32_t kRetWakeB = 0x242BC4;
constexpr uint32_t kRetWorldAnchor = 0x2429E9;
constexpr uint32_t kRetLocalDirection = 0x242CAA;
constexpr uint32_t kRetLocalImpulse = 0x243160;
constexpr uint32_t kRetAnchorSpin = 0x24327B;
constexpr uint32_t kRetLocalVelocityDir = 0x24348C;
constexpr uint32_t kRetTurn = 0x245CF1;
constexpr uint32_t kRetLocalVelocityImpulse = 0x245F3E;
// Those of the joint with a turning body B.
constexpr uint32_t kRetWorldAnchorA2 = 0x243A75;
constexpr uint32_t kRetWorldAnchorB2 = 0x243B20;
constexpr uint32_t kRetWakeA2 = 0x243D14;
constexpr uint32_t kRetWakeB2 = 0x243D1D;
constexpr uint32_t kRetLocalDirectionA2 = 0x243E0F;
constexpr uint32_t kRetLocalDirectionB2 = 0x243E73;
constexpr uint32_t kRetLocalImpulseA2 = 0x2444EC;
constexpr uint32_t kRetLocalImpulseB2 = 0x2445DD;
constexpr uint32_t kRetAnchorSpinA2 = 0x2446F8;
constexpr uint32_t kRetAnchorSpinB2 = 0x244866;
constexpr uint32_t kRetLocalVelocityDirA2 = 0x244A53;
constexpr uint32_t kRetLocalVelocityDirB2 = 0x244AB4;
constexpr uint32_t kRetTurnA2 = 0x2452D4;
constexpr uint32_t kRetTurnB2 = 0x245523;
constexpr uint32_t kRetVelocityImpulseA2 = 0x245936;
constexpr uint32_t kRetVelocityImpulseB2 = 0x245B22;

// The routine's own frame: vectors whose addresses the calls take.
struct JointFrame {
  // in and out are shared by all rotations, so a result has to be loaded before the next one runs.
  // axis_angle is reused for both bodies too, while turn_a and turn_b are separate because path 2
  // builds both turns before it applies either. The inverses stay live across many calls.
  uint32_t in, out, inverse_a, inverse_b, axis_angle, turn_a, turn_b;
  explicit JointFrame(uint32_t base)
      : in(base),
        out(base + Vec4::kSize),
        inverse_a(base + 2 * Vec4::kSize),
        inverse_b(base + 3 * Vec4::kSize),
        axis_angle(base + 4 * Vec4::kSize),
        turn_a(base + 5 * Vec4::kSize),
        turn_b(base + 6 * Vec4::kSize) {}
  // Has to cover all the vectors laid out by the constructor, since the entry point reserves
  // exactly this much guest stack.
  static constexpr uint32_t kSize = 7 * Vec4::kSize;
};

// out = the vector `in` rotated by the quaternion at q.
Lanes joint_rotate(GuestContext& c, uint32_t ret, const JointFrame& f, uint32_t q, const Lanes& v) {
  // The callee works on guest addresses, so v is copied into the frame first. The result comes
  // back by value, which lets callers chain rotations although each one overwrites f.out.
  constraint_solver::store_lanes(f.in, v);
  c.icall_this(ret, guest_addr::QuatRotateVector, q, f.out, f.in);
  return constraint_solver::load_lanes(f.out);
}

// Drops the record's fourth word, so the anchor acts as a pure direction in the cross products.
// The world anchors are instead rotated from all four words of the record.
Lanes joint_anchor(uint32_t self, uint32_t at) {
  Lanes a = constraint_solver::load_lanes(self + at);
  return {a.x, a.y, a.z, 0.0f};
}

// The entry point has already turned away pairs in which both bodies sleep, so this separates a
// fully awake pair from one with a single sleeper.
bool joint_both_awake(uint32_t a, uint32_t b) {
  return ld8(a + RigidBody::kAwake) != 0 && ld8(b + RigidBody::kAwake) != 0;
}

// The spin of anchor a about its body's origin, omega x a, as both paths write it.
Lanes joint_spin(const Lanes& w, const Lanes& a) {
  // Both inputs are in the body's own frame, so the result has to be rotated by the orientation
  // before it is added to a world velocity. Example: w = (0, 0, 1) and a = (1, 0, 0) give (0, 1,
  // 0).
  return {w.y * a.z - w.z * a.y, w.z * a.x - w.x * a.z, w.x * a.y - w.y * a.x, 0.0f};
}

// Path 1: B has no rotation state; A's anchor is pulled onto B's position.
void joint_to_point(GuestContext& c, uint32_t self, uint32_t body_a, uint32_t body_b,
                    const JointFrame& f) {
  using namespace constraint_solver;
  const Lanes a = joint_anchor(self, PointConstraint::kAnchorA);
  // World anchor of A: the record's four words rotated by A's orientation.
  GuestVec4{f.in}.copy_from(GuestVec4{self + PointConstraint::kAnchorA});
  c.icall_this(kRetWorldAnchor, guest_addr::QuatRotateVector, body_a + RigidBody::kOrientation,
               f.out, f.in);
  // Loaded at once, because the next rotation reuses f.out.
  const Lanes r = load_lanes(f.out);
  const Lanes pos_a = load_lanes(body_a + RigidBody::kPosition);
  const Lanes world_a = {r.x + pos_a.x, r.y + pos_a.y, r.z + pos_a.z, r.w + pos_a.w};
  const Lanes pos_b = load_lanes(body_b + RigidBody::kPosition);
  // Points from B's position to A's world anchor, so it is the error to remove: A has to move
  // against d and B along it. The fourth lane is carried through the position updates but left out
  // of the squared lengths.
  const Lanes d = {world_a.x - pos_b.x, world_a.y - pos_b.y, world_a.z - pos_b.z,
                   world_a.w - pos_b.w};
  // Taken before the orientation is changed and kept for the whole path: the direction, impulse
  // and velocity rotations below all read this copy.
  store_lanes(f.inverse_a, conjugate_of(body_a + RigidBody::kOrientation));

  // With one body asleep, a small error is left alone so that the joint does not keep waking a
  // resting pair. A fully awake pair is corrected whatever the size of the error.
  if (!joint_both_awake(body_a, body_b)) {
    const float l2 = (d.y * d.y + d.z * d.z) + d.x * d.x;
    // The threshold is compared with a squared length, so a value of 0.01 stands for a distance of
    // 0.1. Written as a negated "greater", the test also leaves on an equal or NaN length, before
    // anything in the bodies has been written.
    if (!(l2 > ldf32(guest_data::FloatHundredth))) return;
    c.vcall(kRetWakeA, body_a, RigidBody::kSlotSetAwake, 1u);
    c.vcall(kRetWakeB, body_b, RigidBody::kSlotSetAwake, 1u);
  }

  // Position pass.
  const Lanes n = direction_of(c, d, (d.z * d.z + d.y * d.y) + d.x * d.x, true);
  // The anchor and the inverse inertia are in A's frame, so the world direction is brought there
  // before the angular term is formed.
  const Lanes local_dir = joint_rotate(c, kRetLocalDirection, f, f.inverse_a, n);
  const float term_a =
      angular_term(a, local_dir, load_lanes(body_a + RigidBody::kInverseInertia), LaneSum::kWZYX);
  // Minus one over the summed resistance of the pair: inverse masses 1 and 3 without an angular
  // term give -1/4. B contributes only its mass here, as it does not turn on this path.
  const float f1 = correction_factor(
      ldf32(guest_data::FloatMinusOne),
      (ldf32(body_b + RigidBody::kInverseMass) + term_a) + ldf32(body_a + RigidBody::kInverseMass));
  const float factor = ldf32(self + PointConstraint::kCorrectionFactor);
  // The negative f1 makes this a step against d. The correction factor scales how much of the
  // position error is taken out in one call; it is not applied to the velocities.
  const float step_a = (f1 * ldf32(body_a + RigidBody::kInverseMass)) * factor;
  Lanes p = load_lanes(body_a + RigidBody::kPosition);
  store_lanes(body_a + RigidBody::kPosition, {step_a * d.x + p.x, step_a * d.y + p.y,
                                              step_a * d.z + p.z, step_a * d.w + p.w});
  const float mass_a = ldf32(body_a + RigidBody::kMass);
  // B's share comes from the masses alone, without A's angular term. Masses 1 and 0.25 give 1 /
  // 1.25 = 0.8, the same as the inverse-mass share 4 / (1 + 4). It is positive, so B moves along
  // d, and it is used again for B's velocity.
  const float share_b = correction_factor(mass_a, ldf32(body_b + RigidBody::kMass) + mass_a);
  const float step_b = share_b * factor;
  p = load_lanes(body_b + RigidBody::kPosition);
  store_lanes(body_b + RigidBody::kPosition, {step_b * d.x + p.x, step_b * d.y + p.y,
                                              step_b * d.z + p.z, step_b * d.w + p.w});
  // Built from the full error d, not from the unit direction, and not yet scaled by the correction
  // factor; that happens when the turn is formed further down.
  const Lanes impulse_local = joint_rotate(c, kRetLocalImpulse, f, f.inverse_a,
                                           {d.x * f1, d.y * f1, d.z * f1, d.w * f1});

  // Relative velocity of A's anchor against B.
  const Lanes w = load_lanes(body_a + RigidBody::kAngularVelocity);
  // The same cross product as joint_spin, in A's frame; the next rotation takes it to world space.
  const Lanes spin = {a.z * w.y - w.z * a.y, w.z * a.x - w.x * a.z, w.x * a.y - a.x * w.y, 0.0f};
  const Lanes turned = joint_rotate(c, kRetAnchorSpin, f, body_a + RigidBody::kOrientation, spin);
  const Lanes va = load_lanes(body_a + RigidBody::kVelocity);
  const Lanes anchor_v = {va.x + turned.x, va.y + turned.y, va.z + turned.z, va.w + turned.w};
  const Lanes vb = load_lanes(body_b + RigidBody::kVelocity);
  // Both linear velocities are still those from entry, since the position pass writes only
  // positions. u is what the velocity pass has to cancel.
  const Lanes u = {anchor_v.x - vb.x, anchor_v.y - vb.y, anchor_v.z - vb.z, anchor_v.w - vb.w};
  const Lanes m = direction_of(c, u, (u.x * u.x + u.z * u.z) + u.y * u.y, true);

  // Velocity pass.
  const Lanes inertia = load_lanes(body_a + RigidBody::kInverseInertia);
  const Lanes local_m = joint_rotate(c, kRetLocalVelocityDir, f, f.inverse_a, m);
  const float vterm_a = angular_term(a, local_m, inertia, LaneSum::kXWZY);
  // Formed anew because the angular term depends on the direction, and u generally points
  // elsewhere than d.
  const float f2 = correction_factor(ldf32(guest_data::FloatMinusOne),
                                     (ldf32(body_b + RigidBody::kInverseMass) + vterm_a) +
                                         ldf32(body_a + RigidBody::kInverseMass));
  // No correction factor here, so the velocity error is met in full. With inverse masses 1 and 4
  // and no angular term f2 is -1/5: A changes by -0.2 u and B, through share_b, by +0.8 u, which
  // leaves no relative velocity.
  const float vs_a = f2 * ldf32(body_a + RigidBody::kInverseMass);
  Lanes v = load_lanes(body_a + RigidBody::kVelocity);
  store_lanes(body_a + RigidBody::kVelocity,
              {vs_a * u.x + v.x, vs_a * u.y + v.y, vs_a * u.z + v.z, vs_a * u.w + v.w});
  v = load_lanes(body_b + RigidBody::kVelocity);
  store_lanes(body_b + RigidBody::kVelocity, {v.x + share_b * u.x, v.y + share_b * u.y,
                                              v.z + share_b * u.z, v.w + share_b * u.w});

  // A turns by the angular share of the position impulse.
  const Lanes& q = impulse_local;
  // The rotation vector in A's frame: inverse inertia times anchor x impulse, scaled by the
  // correction factor. Example: a = (1, 0, 0), q = (0, 0, -0.25), inverse inertia 1 and factor 0.5
  // give (0, 0.125, 0).
  const Lanes s = {(inertia.x * factor) * (a.y * q.z - a.z * q.y),
                   (inertia.y * factor) * (a.z * q.x - a.x * q.z),
                   (inertia.z * factor) * (a.x * q.y - a.y * q.x), 0.0f};
  // Splits the vector into a unit axis and its length as the angle in the fourth lane; the contact
  // test shows (0, 1/16, 0) becoming (0, 1, 0, 1/16).
  put_axis_angle(c, f.axis_angle, s, (s.y * s.y + s.z * s.z) + s.x * s.x);
  c.icall_this(kRetTurn, guest_addr::QuatFromAxisAngleB, f.turn_a, f.axis_angle);
  const Lanes o = load_lanes(body_a + RigidBody::kOrientation);
  const Lanes t = load_lanes(f.turn_a);
  // The quaternion product o x t with the turn on the right, because the turn was worked out in
  // A's own frame; swapping the factors would apply it about world axes. The result is stored
  // without being renormalised here.
  store_lanes(body_a + RigidBody::kOrientation,
              {((t.x * o.w + o.x * t.w) + o.y * t.z) - o.z * t.y,
               ((t.x * o.z + o.w * t.y) + o.y * t.w) - o.x * t.z,
               ((o.x * t.y + o.w * t.z) + o.z * t.w) - o.y * t.x,
               ((o.w * t.w - o.x * t.x) - o.y * t.y) - o.z * t.z});

  // A's angular velocity, through the inverse of the entry orientation.
  const Lanes r_local = joint_rotate(c, kRetLocalVelocityImpulse, f, f.inverse_a,
                                     {u.x * f2, u.y * f2, u.z * f2, u.w * f2});
  const uint32_t omega = body_a + RigidBody::kAngularVelocity;
  // Adds inverse inertia times anchor x impulse, lane by lane. Only x, y and z are written, so the
  // fourth word of the angular velocity keeps its value.
  stf32(omega + Vec4::kX, inertia.x * (a.y * r_local.z - a.z * r_local.y) + ldf32(omega + Vec4::kX));
  stf32(omega + Vec4::kY, ldf32(omega + Vec4::kY) + inertia.y * (a.z * r_local.x - a.x * r_local.z));
  stf32(omega + Vec4::kZ, inertia.z * (a.x * r_local.y - a.y * r_local.x) + ldf32(omega + Vec4::kZ));
  // Set only when the path runs to its end; the early way out for a small error leaves EAX as the
  // calls before it did.
  c.g_eax = body_a;
}

// Path 2: B turns too; the two anchors are pulled together.
void joint_two_anchors(GuestContext& c, uint32_t self, uint32_t body_a, uint32_t body_b,
                       const JointFrame& f) {
  using namespace constraint_solver;
  // World anchors of A and B.
  GuestVec4{f.in}.copy_from(GuestVec4{self + PointConstraint::kAnchorA});
  c.icall_this(kRetWorldAnchorA2, guest_addr::QuatRotateVector, body_a + RigidBody::kOrientation,
               f.out, f.in);
  // Has to be read before B's anchor is rotated, which writes to the same f.out.
  const Lanes r1 = load_lanes(f.out);
  const Lanes pos_a = load_lanes(body_a + RigidBody::kPosition);
  const Lanes world_a = {r1.x + pos_a.x, r1.y + pos_a.y, r1.z + pos_a.z, r1.w + pos_a.w};
  GuestVec4{f.in}.copy_from(GuestVec4{self + PointConstraint::kAnchorB});
  c.icall_this(kRetWorldAnchorB2, guest_addr::QuatRotateVector, body_b + RigidBody::kOrientation,
               f.out, f.in);
  const Lanes r2 = load_lanes(f.out);
  const Lanes pos_b = load_lanes(body_b + RigidBody::kPosition);
  const Lanes world_b = {r2.x + pos_b.x, r2.y + pos_b.y, r2.z + pos_b.z, r2.w + pos_b.w};
  store_lanes(f.inverse_a, conjugate_of(body_a + RigidBody::kOrientation));
  store_lanes(f.inverse_b, conjugate_of(body_b + RigidBody::kOrientation));
  // Runs from B's world anchor to A's. As in path 1, A is moved against it and B along it.
  const Lanes d = {world_a.x - world_b.x, world_a.y - world_b.y, world_a.z - world_b.z,
                   world_a.w - world_b.w};

  if (!joint_both_awake(body_a, body_b)) {
    const float l2 = (d.y * d.y + d.z * d.z) + d.x * d.x;
    // Leaving here is also fine for the registers: the entry point pops EBX, EBP and EDI after
    // this function returns.
    if (!(l2 > ldf32(guest_data::FloatHundredth))) return;
    c.vcall(kRetWakeA2, body_a, RigidBody::kSlotSetAwake, 1u);
    c.vcall(kRetWakeB2, body_b, RigidBody::kSlotSetAwake, 1u);
  }

  const Lanes a = joint_anchor(self, PointConstraint::kAnchorA);
  const Lanes b = joint_anchor(self, PointConstraint::kAnchorB);
  const float factor = ldf32(self + PointConstraint::kCorrectionFactor);

  // Position pass.
  const Lanes n = direction_of(c, d, (d.z * d.z + d.y * d.y) + d.x * d.x, true);
  // One world direction is taken into both frames, since each anchor and inverse inertia is in its
  // own body's frame.
  const Lanes dir_a = joint_rotate(c, kRetLocalDirectionA2, f, f.inverse_a, n);
  const Lanes dir_b = joint_rotate(c, kRetLocalDirectionB2, f, f.inverse_b, n);
  const float term_a =
      angular_term(a, dir_a, load_lanes(body_a + RigidBody::kInverseInertia), LaneSum::kWZYX);
  const float term_b =
      angular_term(b, dir_b, load_lanes(body_b + RigidBody::kInverseInertia), LaneSum::kXWZY);
  // Here both bodies resist by mass and by turning, so four terms are summed. Inverse masses 2 and
  // 1 with an angular term of 1 for A and none for B give -1/4. The grouping fixes the
  // single-precision rounding.
  const float f1 = correction_factor(
      ldf32(guest_data::FloatMinusOne),
      ((ldf32(body_a + RigidBody::kInverseMass) + ldf32(body_b + RigidBody::kInverseMass)) +
       term_b) +
          term_a);
  const float mu_a = (ldf32(body_a + RigidBody::kInverseMass) * f1) * factor;
  Lanes p = load_lanes(body_a + RigidBody::kPosition);
  store_lanes(body_a + RigidBody::kPosition,
              {p.x + mu_a * d.x, p.y + mu_a * d.y, p.z + mu_a * d.z, p.w + mu_a * d.w});
  // Uses the same negative f1 as A, so subtracting moves B along d. With inverse masses 1 and 3,
  // no angular terms and factor 0.5, f1 is -1/4: A moves by -d/8 and B by +3d/8, and the gap
  // shrinks to d/2.
  const float mu_b = (ldf32(body_b + RigidBody::kInverseMass) * f1) * factor;
  p = load_lanes(body_b + RigidBody::kPosition);
  store_lanes(body_b + RigidBody::kPosition,
              {p.x - mu_b * d.x, p.y - mu_b * d.y, p.z - mu_b * d.z, p.w - mu_b * d.w});
  const Lanes impulse_a = joint_rotate(c, kRetLocalImpulseA2, f, f.inverse_a,
                                       {d.x * f1, d.y * f1, d.z * f1, d.w * f1});
  // B receives the opposite impulse. The sign is put in here, so B's turn below uses the same
  // formula as A's without a minus.
  const float h = 0.0f - f1;
  const Lanes impulse_b =
      joint_rotate(c, kRetLocalImpulseB2, f, f.inverse_b, {d.x * h, d.y * h, d.z * h, d.w * h});

  // Velocity pass.
  const Lanes spun_a = joint_rotate(c, kRetAnchorSpinA2, f, body_a + RigidBody::kOrientation,
                                    joint_spin(load_lanes(body_a + RigidBody::kAngularVelocity), a));
  const Lanes va = load_lanes(body_a + RigidBody::kVelocity);
  const Lanes anchor_va = {va.x + spun_a.x, va.y + spun_a.y, va.z + spun_a.z, va.w + spun_a.w};
  // B's anchor also moves through B's spin, so its velocity needs the rotated spin added, which
  // path 1 leaves out for B.
  const Lanes spun_b = joint_rotate(c, kRetAnchorSpinB2, f, body_b + RigidBody::kOrientation,
                                    joint_spin(load_lanes(body_b + RigidBody::kAngularVelocity), b));
  const Lanes vb = load_lanes(body_b + RigidBody::kVelocity);
  const Lanes anchor_vb = {vb.x + spun_b.x, vb.y + spun_b.y, vb.z + spun_b.z, vb.w + spun_b.w};
  const Lanes u = {anchor_va.x - anchor_vb.x, anchor_va.y - anchor_vb.y,
                   anchor_va.z - anchor_vb.z, anchor_va.w - anchor_vb.w};
  const Lanes m = direction_of(c, u, (u.z * u.z + u.y * u.y) + u.x * u.x, true);
  const Lanes vdir_a = joint_rotate(c, kRetLocalVelocityDirA2, f, f.inverse_a, m);
  const Lanes vdir_b = joint_rotate(c, kRetLocalVelocityDirB2, f, f.inverse_b, m);
  const Lanes inertia_a = load_lanes(body_a + RigidBody::kInverseInertia);
  const Lanes inertia_b = load_lanes(body_b + RigidBody::kInverseInertia);
  const float vterm_a = angular_term(a, vdir_a, inertia_a, LaneSum::kWZYX);
  const float vterm_b = angular_term(b, vdir_b, inertia_b, LaneSum::kXWZY);
  const float f2 = correction_factor(
      ldf32(guest_data::FloatMinusOne),
      ((ldf32(body_a + RigidBody::kInverseMass) + ldf32(body_b + RigidBody::kInverseMass)) +
       vterm_b) +
          vterm_a);
  // As in path 1, the correction factor is left out of the velocity change.
  const float nu_a = ldf32(body_a + RigidBody::kInverseMass) * f2;
  Lanes v = load_lanes(body_a + RigidBody::kVelocity);
  store_lanes(body_a + RigidBody::kVelocity,
              {v.x + nu_a * u.x, v.y + nu_a * u.y, v.z + nu_a * u.z, v.w + nu_a * u.w});
  const float nu_b = ldf32(body_b + RigidBody::kInverseMass) * f2;
  v = load_lanes(body_b + RigidBody::kVelocity);
  store_lanes(body_b + RigidBody::kVelocity,
              {v.x - nu_b * u.x, v.y - nu_b * u.y, v.z - nu_b * u.z, v.w - nu_b * u.w});

  // Both bodies turn by the angular share of the position impulse.
  const Lanes ia = inertia_a, ib = inertia_b;
  const Lanes& pa = impulse_a;
  const Lanes& pb = impulse_b;
  const Lanes sa = {(a.y * pa.z - a.z * pa.y) * (ia.x * factor),
                    (a.z * pa.x - a.x * pa.z) * (ia.y * factor),
                    (a.x * pa.y - a.y * pa.x) * (ia.z * factor), 0.0f};
  put_axis_angle(c, f.axis_angle, sa, (sa.x * sa.x + sa.y * sa.y) + sa.z * sa.z);
  c.icall_this(kRetTurnA2, guest_addr::QuatFromAxisAngleB, f.turn_a, f.axis_angle);
  // impulse_b already carries the opposite sign and is in B's frame, so the cross product keeps
  // A's form.
  const Lanes sb = {(b.y * pb.z - b.z * pb.y) * (ib.x * factor),
                    (b.z * pb.x - b.x * pb.z) * (ib.y * factor),
                    (b.x * pb.y - b.y * pb.x) * (ib.z * factor), 0.0f};
  // Overwriting axis_angle is allowed at this point because A's turn has already been built from
  // it into turn_a.
  put_axis_angle(c, f.axis_angle, sb, (sb.x * sb.x + sb.y * sb.y) + sb.z * sb.z);
  c.icall_this(kRetTurnB2, guest_addr::QuatFromAxisAngleB, f.turn_b, f.axis_angle);
  Lanes q = load_lanes(body_a + RigidBody::kOrientation);
  Lanes t = load_lanes(f.turn_a);
  store_lanes(body_a + RigidBody::kOrientation,
              {((q.y * t.z + q.x * t.w) + q.w * t.x) - q.z * t.y,
               ((q.w * t.y + q.y * t.w) + q.z * t.x) - q.x * t.z,
               ((q.w * t.z + q.z * t.w) + q.x * t.y) - q.y * t.x,
               ((q.w * t.w - q.x * t.x) - q.y * t.y) - q.z * t.z});
  q = load_lanes(body_b + RigidBody::kOrientation);
  t = load_lanes(f.turn_b);
  // Again orientation times turn, with the turn on the right. The x lane adds its products in
  // another order than A's does, which can change the last bit of the result.
  store_lanes(body_b + RigidBody::kOrientation,
              {((q.y * t.z + q.w * t.x) + q.x * t.w) - q.z * t.y,
               ((q.w * t.y + q.y * t.w) + q.z * t.x) - q.x * t.z,
               ((q.w * t.z + q.z * t.w) + q.x * t.y) - q.y * t.x,
               ((q.w * t.w - q.x * t.x) - q.y * t.y) - q.z * t.z});

  // Angular velocities, through the inverses of the new orientations.
  store_lanes(f.inverse_a, conjugate_of(body_a + RigidBody::kOrientation));
  store_lanes(f.inverse_b, conjugate_of(body_b + RigidBody::kOrientation));
  // One world impulse serves both bodies; unlike the position impulses, it is not negated for B.
  const Lanes impulse = {u.x * f2, u.y * f2, u.z * f2, u.w * f2};
  const Lanes ra = joint_rotate(c, kRetVelocityImpulseA2, f, f.inverse_a, impulse);
  uint32_t omega = body_a + RigidBody::kAngularVelocity;
  Lanes iw = load_lanes(body_a + RigidBody::kInverseInertia);
  stf32(omega + Vec4::kX, ldf32(omega + Vec4::kX) + iw.x * (a.y * ra.z - a.z * ra.y));
  stf32(omega + Vec4::kY, ldf32(omega + Vec4::kY) + iw.y * (a.z * ra.x - a.x * ra.z));
  stf32(omega + Vec4::kZ, ldf32(omega + Vec4::kZ) + iw.z * (a.x * ra.y - a.y * ra.x));
  const Lanes rb = joint_rotate(c, kRetVelocityImpulseB2, f, f.inverse_b, impulse);
  omega = body_b + RigidBody::kAngularVelocity;
  iw = load_lanes(body_b + RigidBody::kInverseInertia);
  // Subtracted, because rb comes from the impulse as it acts on A; adding it would spin B the
  // wrong way.
  stf32(omega + Vec4::kX, ldf32(omega + Vec4::kX) - iw.x * (b.y * rb.z - b.z * rb.y));
  stf32(omega + Vec4::kY, ldf32(omega + Vec4::kY) - iw.y * (b.z * rb.x - b.x * rb.z));
  stf32(omega + Vec4::kZ, ldf32(omega + Vec4::kZ) - iw.z * (b.x * rb.y - b.y * rb.x));
}

}  // namespace

// ECX = the record; no stack argument. ESI (and on the turning-body path EBX, EBP and EDI) are
// saved on the guest stack and restored on every way out.
GUEST_FUNCTION(0x242970, Constraint_SolveKind0) {
  // Read before anything else, since the calls below pass their own object in ECX.
  const uint32_t self = c.g_ecx;
  c.push(c.g_esi);
  const uint32_t body_a = ld32(self + ConstraintRecord::kBodyA);
  const uint32_t body_b = ld32(self + ConstraintRecord::kBodyB);
  {
    // The inner block ends the frame's lifetime before ESI is popped, so the stack pointer is back
    // at the saved word by then.
    GuestLocal frame(c, JointFrame::kSize, 16);
    const JointFrame f(frame.addr());
    // A pair in which both bodies sleep is skipped altogether, even the type query.
    if (ld8(body_a + RigidBody::kAwake) != 0 || ld8(body_b + RigidBody::kAwake) != 0) {
      c.vcall(kRetClassQuery, body_b, RigidBodyResponse::kSlotGetType);
      // A failed query (EAX = 0) ends the walk at once: B is taken for a body without turns.
      if (class_chain_contains(c.g_eax, guest_data::OrientedBody_TypeDescriptor)) {
        // Only path 2 saves these three. They are popped in reverse order, after its own calls are
        // done.
        const uint32_t ebx = c.g_ebx, ebp = c.g_ebp, edi = c.g_edi;
        c.push(ebx);
        c.push(ebp);
        c.push(edi);
        joint_two_anchors(c, self, body_a, body_b, f);
        c.g_edi = c.pop();
        c.g_ebp = c.pop();
        c.g_ebx = c.pop();
      } else {
        joint_to_point(c, self, body_a, body_b, f);
      }
    }
  }
  c.g_esi = c.pop();
  c.ret(0);
}
