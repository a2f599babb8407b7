// The shape contact (kind 3): one collision shape of each body, put into world space; when the
// two overlap the bodies are pushed apart along the contact normal, an approaching pair gets a
// velocity impulse with restitution and tangential factors, both bodies turn, and the impact is
// reported to the shapes' meters before both bodies' velocities are damped. Single precision in
// the order written; square roots and the reach on the x87.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/contact.h"
#include "title/engine/float_routines/frame_drivers.h"
#include "title/engine/large_float_pair/constraint_solver.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_float_pair.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

using constraint_solver::Lanes;
using constraint_solver::LaneSum;

// Return addresses of the routine's calls that have their own.
constexpr uint32_t kRetLeverA = 0x246763;
constexpr uint32_t kRetLeverB = 0x2467C5;
constexpr uint32_t kRetSpinA = 0x2468F3;
constexpr uint32_t kRetSpinB = 0x246A73;
constexpr uint32_t kRetCorrectionDirA = 0x246C35;
constexpr uint32_t kRetCorrectionDirB = 0x246C8D;
constexpr uint32_t kRetPositionImpulseA = 0x247346;
constexpr uint32_t kRetPositionImpulseB = 0x247446;
constexpr uint32_t kRetImpulseDirA = 0x2478AC;
constexpr uint32_t kRetImpulseDirB = 0x247901;
constexpr uint32_t kRetTurnA = 0x24819A;
constexpr uint32_t kRetTurnB = 0x248403;
constexpr uint32_t kRetVelocityImpulseA = 0x2487F9;
constexpr uint32_t kRetVelocityImpulseB = 0x248A04;
constexpr uint32_t kRetMeterTableA = 0x248BA7;
constexpr uint32_t kRetAddImpactA = 0x248BAE;
constexpr uint32_t kRetMeterTableB = 0x248BDE;
constexpr uint32_t kRetAddImpactB = 0x248BE5;

// The routine's own frame: the records and vectors whose addresses the calls take.
struct ContactFrame {
  // Both turns share axis_angle, and each contact_rotate call reuses in and out, so a result left
  // in out has to be read before the next rotation.
  uint32_t in, out, inverse_a, inverse_b, axis_angle, turn_a, turn_b, core_a, core_b;
  uint32_t transform_a, transform_b, shape_a, shape_b;
  explicit ContactFrame(uint32_t base)
      : in(base),
        out(base + Vec4::kSize),
        inverse_a(base + 2 * Vec4::kSize),
        inverse_b(base + 3 * Vec4::kSize),
        axis_angle(base + 4 * Vec4::kSize),
        turn_a(base + 5 * Vec4::kSize),
        turn_b(base + 6 * Vec4::kSize),
        core_a(base + 7 * Vec4::kSize),
        core_b(base + 8 * Vec4::kSize),
        transform_a(base + 9 * Vec4::kSize),
        transform_b(transform_a + Matrix4::kSize),
        shape_a(transform_b + Matrix4::kSize),
        shape_b(shape_a + QueryShape::kSize) {}
  // Has to equal the end of shape_b as the constructor lays it out: nine vectors, two matrices,
  // two shapes. A record added to one and not to the other would run past the reserved guest
  // stack.
  static constexpr uint32_t kSize = 9 * Vec4::kSize + 2 * Matrix4::kSize + 2 * QueryShape::kSize;
};

// What one phase hands to the next.
struct ContactState {
  // contact_solve fills normal; the position pass fills the rest, and contact_velocity_impulse may
  // then replace velocity_change and impulse_scale. The local anchors and impulses are in each
  // body's own frame, while normal and both velocities are in world space.
  Lanes normal, relative_velocity, local_anchor_a, local_anchor_b, impulse_a, impulse_b;
  Lanes velocity_change;
  float impulse_scale, normal_speed;
};

// Rotates v by the quaternion at guest address q, passing both vectors through the frame because
// the guest routine takes addresses. With a stored inverse it goes from world to body space, with
// a body's orientation from body to world. The result is returned by value, so the next call may
// overwrite f.out.
Lanes contact_rotate(GuestContext& c, uint32_t ret, const ContactFrame& f, uint32_t q,
                     const Lanes& v) {
  constraint_solver::store_lanes(f.in, v);
  c.icall_this(ret, guest_addr::QuatRotateVector, q, f.out, f.in);
  return constraint_solver::load_lanes(f.out);
}

// Reads the record anew at each use, so a phase that asks again after a guest call works on the
// body the record names at that moment.
uint32_t contact_body_a(uint32_t self) { return ld32(self + ContactConstraint::kBodyA); }
uint32_t contact_body_b(uint32_t self) { return ld32(self + ContactConstraint::kBodyB); }

// A body's world transform: its orientation's matrix with the position as the fourth row.
void contact_transform(GuestContext& c, uint32_t ret, uint32_t body, uint32_t matrix) {
  // The matrix has to be built before the translation is stored, so that the position stands
  // whatever the call writes to the fourth row.
  c.icall_this(ret, guest_addr::QuatToMatrix, matrix, body + RigidBody::kOrientation);
  const Lanes p = constraint_solver::load_lanes(body + RigidBody::kPosition);
  constraint_solver::store_lanes(matrix + Matrix4::kTranslation,
                                 {p.x, p.y, p.z, ldf32(guest_data::FloatOne)});
}

// A world-space copy of the body's shape `index`, transformed by `matrix`.
void contact_world_shape(GuestContext& c, uint32_t set_ret, uint32_t move_ret, uint32_t body,
                         uint32_t index, uint32_t matrix, uint32_t shape) {
  // The answer is not tested for 0 here; contact_solve has already asked both bodies and left if
  // either had none.
  c.vcall(set_ret, body, RigidBody::kSlotContactSource);
  const uint32_t shapes = ld32(c.g_eax + ContactSource::kShapes);
  // The transform works on this copy, so the body's own shape stays in body space for the next
  // contact.
  guest_copy(shape, shapes + index * QueryShape::kSize, QueryShape::kSize);
  c.icall_this(move_ret, guest_addr::Shape_DispatchByKind, shape, matrix);
}

// The position pass: lever arms, anchor velocities, the push along the correction and the
// normal speed. `correction` is the normal times 0 - penetration; lever arms run from the
// bodies' positions to the contact point.
void contact_position_pass(GuestContext& c, uint32_t self, const ContactFrame& f,
                           const Lanes& lever_a, const Lanes& lever_b, const Lanes& correction,
                           ContactState& st) {
  using namespace constraint_solver;
  // Anchors go into body space because the angular velocity and inverse inertia they are combined
  // with are held there.
  st.local_anchor_a = contact_rotate(c, kRetLeverA, f, f.inverse_a, lever_a);
  st.local_anchor_b = contact_rotate(c, kRetLeverB, f, f.inverse_b, lever_b);
  const Lanes& a = st.local_anchor_a;
  const Lanes& b = st.local_anchor_b;

  uint32_t body_a = contact_body_a(self);
  Lanes w = load_lanes(body_a + RigidBody::kAngularVelocity);
  // The velocity that spin gives the anchor is w x a, taken in body space and then rotated out to
  // the world. With w = (0, 0, 2) and a = (1, 0, 0) the cross product is (0, 2, 0).
  Lanes v = contact_rotate(c, kRetSpinA, f, body_a + RigidBody::kOrientation,
                           {w.y * a.z - w.z * a.y, w.z * a.x - w.x * a.z, w.x * a.y - w.y * a.x,
                            0.0f});
  Lanes lin = load_lanes(body_a + RigidBody::kVelocity);
  const Lanes anchor_va = {lin.x + v.x, lin.y + v.y, lin.z + v.z, lin.w + v.w};
  uint32_t body_b = contact_body_b(self);
  w = load_lanes(body_b + RigidBody::kAngularVelocity);
  v = contact_rotate(c, kRetSpinB, f, body_b + RigidBody::kOrientation,
                     {w.y * b.z - w.z * b.y, w.z * b.x - w.x * b.z, w.x * b.y - w.y * b.x, 0.0f});
  lin = load_lanes(body_b + RigidBody::kVelocity);
  const Lanes anchor_vb = {lin.x + v.x, lin.y + v.y, lin.z + v.z, lin.w + v.w};
  // A's anchor velocity minus B's. The normal points from B to A, so a negative component along it
  // means the two are closing.
  const Lanes u = {anchor_va.x - anchor_vb.x, anchor_va.y - anchor_vb.y,
                   anchor_va.z - anchor_vb.z, anchor_va.w - anchor_vb.w};
  st.relative_velocity = u;

  const Lanes& cv = correction;
  // If the correction is zero, direction_of hands it back unscaled, both angular terms come out 0
  // and the positions stay put.
  const Lanes m = direction_of(c, cv, (cv.x * cv.x + cv.z * cv.z) + cv.y * cv.y, false);
  const Lanes dir_a = contact_rotate(c, kRetCorrectionDirA, f, f.inverse_a, m);
  const Lanes dir_b = contact_rotate(c, kRetCorrectionDirB, f, f.inverse_b, m);
  body_a = contact_body_a(self);
  body_b = contact_body_b(self);
  const float term_a =
      angular_term(a, dir_a, load_lanes(body_a + RigidBody::kInverseInertia), LaneSum::kXWZY);
  const float term_b =
      angular_term(b, dir_b, load_lanes(body_b + RigidBody::kInverseInertia), LaneSum::kXWZY);
  // Minus one over the pair's combined response to a push. For two bodies of inverse mass 1 whose
  // lever arms lie along the normal, the angular terms are 0 and this is -1 / 2 = -0.5.
  const float f1 = correction_factor(
      ldf32(guest_data::FloatMinusOne),
      ((ldf32(body_b + RigidBody::kInverseMass) + ldf32(body_a + RigidBody::kInverseMass)) +
       term_b) +
          term_a);
  st.impulse_scale = f1;
  // The half means one pass takes out part of the overlap. With f1 = -0.5, inverse masses of 1 and
  // a penetration of 0.2, s_a is -0.25 and the correction is -0.2 n, so A moves by +0.05 n and B
  // by -0.05 n, closing 0.1 of the 0.2. A body with inverse mass 0 stays where it is.
  const float s_a = (ldf32(body_a + RigidBody::kInverseMass) * f1) * ldf32(guest_data::FloatHalf);
  Lanes p = load_lanes(body_a + RigidBody::kPosition);
  store_lanes(body_a + RigidBody::kPosition,
              {p.x + s_a * cv.x, p.y + s_a * cv.y, p.z + s_a * cv.z, p.w + s_a * cv.w});
  const float s_b = (ldf32(body_b + RigidBody::kInverseMass) * f1) * ldf32(guest_data::FloatHalf);
  p = load_lanes(body_b + RigidBody::kPosition);
  store_lanes(body_b + RigidBody::kPosition,
              {p.x - s_b * cv.x, p.y - s_b * cv.y, p.z - s_b * cv.z, p.w - s_b * cv.w});
  // Kept at full strength: the half is applied later, when contact_orientation turns this impulse
  // into a rotation step.
  st.impulse_a = contact_rotate(c, kRetPositionImpulseA, f, f.inverse_a,
                                {cv.x * f1, cv.y * f1, cv.z * f1, cv.w * f1});
  // B takes the opposite impulse. Its sign is already reversed here, so contact_orientation can
  // treat both bodies alike.
  const float h = 0.0f - f1;
  st.impulse_b = contact_rotate(c, kRetPositionImpulseB, f, f.inverse_b,
                                {cv.x * h, cv.y * h, cv.z * h, cv.w * h});

  // A NaN normal speed skips contact_velocity_impulse but does not stop contact_response, which
  // then reads this zero as the velocity change.
  st.velocity_change = {0.0f, 0.0f, 0.0f, 0.0f};
  const Lanes& n = st.normal;
  // Measured before any velocity is altered; the later phases use this same value for restitution,
  // impact and damping. Below 0 the pair approaches, above 0 it separates.
  st.normal_speed = ((u.x * n.x + u.y * n.y) + u.z * n.z) + u.w * n.w;
}

// The velocity impulse of an approaching (or resting) pair.
void contact_velocity_impulse(GuestContext& c, uint32_t self, const ContactFrame& f,
                              ContactState& st) {
  using namespace constraint_solver;
  uint32_t body_a = contact_body_a(self);
  uint32_t body_b = contact_body_b(self);
  const float one = ldf32(guest_data::FloatOne);
  const float tan_a = ldf32(body_a + RigidBodyResponse::kTangential);
  const float tan_b = ldf32(body_b + RigidBodyResponse::kTangential);
  // The smaller of the two tangential values decides how much sliding is kept: 0.2 and 0.5 give g
  // = 0.8.
  const float g = (tan_a < tan_b) ? one - tan_a : one - tan_b;
  const float res_a = ldf32(body_a + RigidBody::kRestitution);
  const float res_b = ldf32(body_b + RigidBody::kRestitution);
  // The larger restitution of the two bodies wins, so one bouncy body is enough for a rebound.
  const float e = (res_b < res_a) ? res_a : res_b;
  const Lanes& n = st.normal;
  const Lanes& u = st.relative_velocity;
  const float v = st.normal_speed;
  // Splits the relative velocity into its part along the normal and the remaining slide, since the
  // two are treated by different factors.
  const Lanes normal_part = {n.x * v, n.y * v, n.z * v, n.w * v};
  const Lanes tangent = {u.x - normal_part.x, u.y - normal_part.y, u.z - normal_part.z,
                         u.w - normal_part.w};
  // The wanted normal speed after the impact, reversed and scaled by restitution: v = -4 with e =
  // 0.5 gives r = 2.
  const float r = 0.0f - v * e;
  const Lanes target = {g * tangent.x + n.x * r, g * tangent.y + n.y * r, g * tangent.z + n.z * r,
                        g * tangent.w + n.w * r};
  // Actual minus wanted relative velocity. For v = -4 and r = 2 its normal part is -6.
  const Lanes d = {u.x - target.x, u.y - target.y, u.z - target.z, u.w - target.w};
  // The squares are summed in another order than in the position pass, as are A's lane products
  // below. Float addition is not associative, so making the orders uniform can change the last
  // bits of the result.
  const Lanes m = direction_of(c, d, (d.z * d.z + d.y * d.y) + d.x * d.x, true);
  const Lanes dir_a = contact_rotate(c, kRetImpulseDirA, f, f.inverse_a, m);
  const Lanes dir_b = contact_rotate(c, kRetImpulseDirB, f, f.inverse_b, m);
  body_a = contact_body_a(self);
  body_b = contact_body_b(self);
  const float term_a = angular_term(st.local_anchor_a, dir_a,
                                    load_lanes(body_a + RigidBody::kInverseInertia), LaneSum::kWZYX);
  const float term_b = angular_term(st.local_anchor_b, dir_b,
                                    load_lanes(body_b + RigidBody::kInverseInertia), LaneSum::kXWZY);
  // With inverse masses of 1 and no angular terms k is -0.5. A normal difference of -6 then
  // changes A's velocity by +3 and B's by -3, which takes the relative speed from -4 to the wanted
  // 2.
  const float k = correction_factor(
      ldf32(guest_data::FloatMinusOne),
      ((ldf32(body_a + RigidBody::kInverseMass) + ldf32(body_b + RigidBody::kInverseMass)) +
       term_b) +
          term_a);
  // Replaces the factor of the position pass. contact_response multiplies scale and change
  // together, so the two must be set as a pair.
  st.impulse_scale = k;
  st.velocity_change = d;
  const float w_a = ldf32(body_a + RigidBody::kInverseMass) * k;
  Lanes vel = load_lanes(body_a + RigidBody::kVelocity);
  store_lanes(body_a + RigidBody::kVelocity,
              {vel.x + w_a * d.x, vel.y + w_a * d.y, vel.z + w_a * d.z, vel.w + w_a * d.w});
  const float w_b = ldf32(body_b + RigidBody::kInverseMass) * k;
  vel = load_lanes(body_b + RigidBody::kVelocity);
  store_lanes(body_b + RigidBody::kVelocity,
              {vel.x - w_b * d.x, vel.y - w_b * d.y, vel.z - w_b * d.z, vel.w - w_b * d.w});
}

// The turn of a body by the angular share of the position impulse: the rotation step.
Lanes contact_turn_step(const Lanes& r, const Lanes& p, const Lanes& inertia, float k3) {
  // The cross product r x p scaled per axis by inverse inertia and k3, as a rotation vector in
  // body space. With r = (1, 0, 0), p = (0, 2, 0), inertia 1 and k3 = 0.5 it is (0, 0, 1), a turn
  // of one radian about z.
  return {(r.y * p.z - r.z * p.y) * (inertia.x * k3), (r.z * p.x - r.x * p.z) * (inertia.y * k3),
          (r.x * p.y - r.y * p.x) * (inertia.z * k3), 0.0f};
}

// Turns both bodies by their share of the position correction. It runs for separating pairs too,
// because overlap is corrected whatever the speed.
void contact_orientation(GuestContext& c, uint32_t self, const ContactFrame& f,
                         const ContactState& st) {
  using namespace constraint_solver;
  uint32_t body_a = contact_body_a(self);
  const Lanes sa = contact_turn_step(st.local_anchor_a, st.impulse_a,
                                     load_lanes(body_a + RigidBody::kInverseInertia),
                                     ldf32(guest_data::FloatHalf));
  put_axis_angle(c, f.axis_angle, sa, (sa.y * sa.y + sa.z * sa.z) + sa.x * sa.x);
  // A's turn has to be built before B's step is written, as the two use the same axis-angle
  // record.
  c.icall_this(kRetTurnA, guest_addr::QuatFromAxisAngleB, f.turn_a, f.axis_angle);
  uint32_t body_b = contact_body_b(self);
  const Lanes sb = contact_turn_step(st.local_anchor_b, st.impulse_b,
                                     load_lanes(body_b + RigidBody::kInverseInertia),
                                     ldf32(guest_data::FloatHalf));
  put_axis_angle(c, f.axis_angle, sb, (sb.y * sb.y + sb.z * sb.z) + sb.x * sb.x);
  c.icall_this(kRetTurnB, guest_addr::QuatFromAxisAngleB, f.turn_b, f.axis_angle);

  body_a = contact_body_a(self);
  Lanes q = load_lanes(body_a + RigidBody::kOrientation);
  Lanes t = load_lanes(f.turn_a);
  // The quaternion product q * t, with the turn on the right because the step was computed in the
  // body's own frame. Swapping the factors would apply it about world axes.
  store_lanes(body_a + RigidBody::kOrientation,
              {((q.y * t.z + q.x * t.w) + q.w * t.x) - q.z * t.y,
               ((q.w * t.y + q.y * t.w) + q.z * t.x) - q.x * t.z,
               ((q.w * t.z + q.z * t.w) + q.x * t.y) - q.y * t.x,
               ((q.w * t.w - q.x * t.x) - q.y * t.y) - q.z * t.z});
  body_b = contact_body_b(self);
  q = load_lanes(body_b + RigidBody::kOrientation);
  t = load_lanes(f.turn_b);
  // The same product q * t as for A, with some terms added in another order, which matters for
  // rounding.
  store_lanes(body_b + RigidBody::kOrientation,
              {((q.w * t.x + q.x * t.w) + q.y * t.z) - q.z * t.y,
               ((q.z * t.x + q.y * t.w) + q.w * t.y) - q.x * t.z,
               ((q.x * t.y + q.w * t.z) + q.z * t.w) - q.y * t.x,
               ((q.w * t.w - q.x * t.x) - q.y * t.y) - q.z * t.z});
}

// The damping factor of a product t: one - min(0 - t, one).
float contact_damping(float t, float one) {
  // Expects t at or below 0, which keeps the factor between 0 and 1: t = -0.3 gives 0.7, and t =
  // -2 is capped and gives 0, a full stop. A positive t would give a factor above 1 and speed the
  // body up.
  float u = 0.0f - t;
  if (u > one) u = one;
  return one - u;
}

void contact_scale4(uint32_t at, float k) {
  const Lanes v = constraint_solver::load_lanes(at);
  constraint_solver::store_lanes(at, {v.x * k, v.y * k, v.z * k, v.w * k});
}

// Reports the impact to the meter of the body's shape, when the body has a meter table.
void contact_report(GuestContext& c, uint32_t body, uint32_t index, float impact,
                    uint32_t table_ret, uint32_t add_ret) {
  // Both links are checked first, so the table lookup below is made only for a body that has a
  // host with a table.
  const uint32_t host = ld32(body + RigidBody::kAttached);
  if (host == 0 || ld32(host + DriverHost::kDriverTable) == 0) return;
  // These two are arguments of the second call, pushed before the first one. The table lookup must
  // therefore leave them on the stack. The float is passed as its raw bits, and the index, pushed
  // last, is the first argument.
  c.push(std::bit_cast<uint32_t>(impact));
  c.push(index);
  c.g_ecx = body;
  c.icall(table_ret, guest_addr::LinearBody_GetDriverTable);
  c.g_ecx = c.g_eax;
  c.icall(add_ret, guest_addr::FrameDriverTable_Advance);
}

// The angular impulse, the impact report and the damping, unless the pair separates fast.
void contact_response(GuestContext& c, uint32_t self, const ContactFrame& f,
                      const ContactState& st) {
  using namespace constraint_solver;
  const float v = st.normal_speed;
  if (v > ldf32(guest_data::FloatZero)) return;
  const float s = st.impulse_scale;
  const Lanes& d = st.velocity_change;
  // The linear impulse in world space, from whichever scale and change the state holds last.
  const Lanes j = {s * d.x, s * d.y, s * d.z, s * d.w};

  // The stored inverse still describes the orientation from before contact_orientation turned the
  // body. That is the frame the local anchor was computed in, so the two can be crossed.
  Lanes r = contact_rotate(c, kRetVelocityImpulseA, f, f.inverse_a, j);
  uint32_t body = contact_body_a(self);
  Lanes p = st.local_anchor_a;
  Lanes i = load_lanes(body + RigidBody::kInverseInertia);
  uint32_t omega = body + RigidBody::kAngularVelocity;
  // Adds inverse inertia times (anchor x impulse) to the body-space spin; the w lane is left
  // alone.
  stf32(omega + Vec4::kX, ldf32(omega + Vec4::kX) + i.x * (p.y * r.z - p.z * r.y));
  stf32(omega + Vec4::kY, ldf32(omega + Vec4::kY) + i.y * (p.z * r.x - p.x * r.z));
  stf32(omega + Vec4::kZ, ldf32(omega + Vec4::kZ) + i.z * (p.x * r.y - p.y * r.x));
  r = contact_rotate(c, kRetVelocityImpulseB, f, f.inverse_b, j);
  body = contact_body_b(self);
  p = st.local_anchor_b;
  i = load_lanes(body + RigidBody::kInverseInertia);
  omega = body + RigidBody::kAngularVelocity;
  // B is handed the same impulse j, not a negated one, so the reversal is made by subtracting.
  stf32(omega + Vec4::kX, ldf32(omega + Vec4::kX) - i.x * (p.y * r.z - p.z * r.y));
  stf32(omega + Vec4::kY, ldf32(omega + Vec4::kY) - i.y * (p.z * r.x - p.x * r.z));
  stf32(omega + Vec4::kZ, ldf32(omega + Vec4::kZ) - i.z * (p.x * r.y - p.y * r.x));

  uint32_t body_a = contact_body_a(self);
  // v is not positive here, so the subtraction makes the stored impact grow: v = -4 adds 4.
  stf32(body_a + RigidBody::kImpact, ldf32(body_a + RigidBody::kImpact) - v);
  uint32_t body_b = contact_body_b(self);
  stf32(body_b + RigidBody::kImpact, ldf32(body_b + RigidBody::kImpact) - v);
  const float impact = 0.0f - v;
  contact_report(c, contact_body_a(self), ld32(self + ContactConstraint::kShapeIndexA), impact,
                 kRetMeterTableA, kRetAddImpactA);
  contact_report(c, contact_body_b(self), ld32(self + ContactConstraint::kShapeIndexB), impact,
                 kRetMeterTableB, kRetAddImpactB);

  const float one = ldf32(guest_data::FloatOne);
  const float eps = ldf32(guest_data::NormaliseMinLength_2F03A0);
  body_a = contact_body_a(self);
  body_b = contact_body_b(self);
  // How heavy B is relative to A, capped at one. With A of mass 4 and B of mass 1 it is 0.25, so
  // the light body damps the heavy one little. An inverse mass of 0 gives k = 0 and a damping
  // factor of 1.
  float k = ldf32(body_a + RigidBody::kInverseMass) * ldf32(body_b + RigidBody::kMass);
  if (k > one) k = one;
  float coefficient = ldf32(body_a + RigidBodyResponse::kLinearDamping);
  if (coefficient > eps) {
    // With k = 0.25, v = -4 and a coefficient of 0.1 the product is -0.1 and the velocity keeps
    // 0.9 of its size. Harder impacts damp more, and a coefficient at or below eps skips the step.
    contact_scale4(body_a + RigidBody::kVelocity, contact_damping((k * v) * coefficient, one));
  }
  coefficient = ldf32(body_a + RigidBodyResponse::kAngularDamping);
  if (coefficient > eps) {
    contact_scale4(body_a + RigidBody::kAngularVelocity,
                   contact_damping((k * v) * coefficient, one));
  }
  // The ratio the other way round for B. In the example of masses 4 and 1 it is 4, capped to 1, so
  // the same impact and coefficient leave B with 0.6.
  k = ldf32(body_a + RigidBody::kMass) * ldf32(body_b + RigidBody::kInverseMass);
  if (k > one) k = one;
  coefficient = ldf32(body_b + RigidBodyResponse::kLinearDamping);
  if (coefficient > eps) {
    // The factors are grouped differently from A's, which can round differently; keep the
    // grouping.
    contact_scale4(body_b + RigidBody::kVelocity, contact_damping((coefficient * k) * v, one));
  }
  coefficient = ldf32(body_b + RigidBodyResponse::kAngularDamping);
  if (coefficient > eps) {
    contact_scale4(body_b + RigidBody::kAngularVelocity,
                   contact_damping((k * coefficient) * v, one));
  }
}

// The shapes in world space, the overlap test, the contact geometry and the phases after it.
void contact_solve(GuestContext& c, uint32_t self, const GuestSite& site, const ContactFrame& f) {
  using namespace constraint_solver;
  // A body that answers 0 has no shapes to collide, and leaving here means neither body has been
  // touched.
  c.vcall(site(1), contact_body_b(self), RigidBody::kSlotContactSource);
  if (c.g_eax == 0) return;
  c.vcall(site(2), contact_body_a(self), RigidBody::kSlotContactSource);
  if (c.g_eax == 0) return;

  const uint32_t body_a = contact_body_a(self);
  const uint32_t body_b = contact_body_b(self);
  // Taken once, before anything turns, and used by each later phase. Recomputing them after
  // contact_orientation would put the impulses in another frame than the anchors.
  store_lanes(f.inverse_a, conjugate_of(body_a + RigidBody::kOrientation));
  store_lanes(f.inverse_b, conjugate_of(body_b + RigidBody::kOrientation));
  contact_transform(c, site(3), body_a, f.transform_a);
  contact_transform(c, site(4), contact_body_b(self), f.transform_b);
  contact_world_shape(c, site(5), site(6), contact_body_a(self),
                      ld32(self + ContactConstraint::kShapeIndexA), f.transform_a, f.shape_a);
  contact_world_shape(c, site(7), site(8), contact_body_b(self),
                      ld32(self + ContactConstraint::kShapeIndexB), f.transform_b, f.shape_b);

  // Overlap: the squared core distance against the squared reach, on the x87.
  c.icall_this(site(9), guest_addr::ShapePair_Query, f.shape_a, f.shape_b, f.core_a, f.core_b);
  // The query returns its distance on the x87 stack, so it must be popped before the next call
  // pushes a size.
  const float distance_sq = static_cast<float>(c.fpop());
  c.icall_this(site(10), guest_addr::Shape_GetSize, f.shape_b);
  const float size_b = static_cast<float>(c.fpop());
  c.icall_this(site(11), guest_addr::Shape_GetSize, f.shape_a);
  // B's size has been rounded to single precision while A's comes straight from the x87 stack. The
  // squared reach below likewise multiplies the unrounded sum by its rounded copy.
  const double reach = c.fprec_add(c.fpop(), static_cast<double>(size_b));
  const float reach_radius = static_cast<float>(reach);
  const double reach_sq = c.fprec(reach * static_cast<double>(reach_radius));
  // Compares squares, so a miss costs no root. Exact contact goes on with penetration 0. Sizes 1
  // and 0.5 give a reach of 1.5 and a square of 2.25; a squared distance of 1.44 passes, with
  // distance 1.2 and penetration 0.3.
  if (static_cast<double>(distance_sq) > reach_sq) return;
  const float distance = has_root(distance_sq) ? x87_root(c, distance_sq) : 0.0f;
  const float penetration = reach_radius - distance;

  // Contact geometry.
  const Lanes pa = load_lanes(f.core_a);
  const Lanes pb = load_lanes(f.core_b);
  const Lanes d = {pa.x - pb.x, pa.y - pb.y, pa.z - pb.z, pa.w - pb.w};
  ContactState st{};
  // Points from B's core to A's. Cores closer than the threshold give back their raw difference,
  // so coinciding cores yield a zero normal and no push.
  st.normal = direction_of(c, d, (d.x * d.x + d.z * d.z) + d.y * d.y, true);
  const Lanes& n = st.normal;
  c.icall_this(site(12), guest_addr::Shape_GetSize, f.shape_b);
  const double radius_b = c.fpop();
  const double t = c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) *
                           static_cast<double>(penetration));
  // Places the contact point in the middle of the overlap. With sizes 1 and 0.5 and penetration
  // 0.3 it lies 0.5 - 0.15 = 0.35 from B's core, and so 1.2 - 0.35 = 0.85 from A's.
  const double offset = c.fprec_sub(radius_b, t);
  const Lanes point = {pb.x + static_cast<float>(c.fprec(static_cast<double>(n.x) * offset)),
                       pb.y + static_cast<float>(c.fprec(static_cast<double>(n.y) * offset)),
                       pb.z + static_cast<float>(c.fprec(static_cast<double>(n.z) * offset)),
                       pb.w + static_cast<float>(c.fprec(static_cast<double>(n.w) * offset))};
  const float back = 0.0f - penetration;
  const Lanes correction = {n.x * back, n.y * back, n.z * back, n.w * back};
  // The lever arms use the positions before the position pass moves the bodies.
  Lanes p = load_lanes(contact_body_a(self) + RigidBody::kPosition);
  const Lanes lever_a = {point.x - p.x, point.y - p.y, point.z - p.z, point.w - p.w};
  p = load_lanes(contact_body_b(self) + RigidBody::kPosition);
  const Lanes lever_b = {point.x - p.x, point.y - p.y, point.z - p.z, point.w - p.w};

  // Has to come first: it fills the anchors, relative velocity and normal speed that the following
  // phases read.
  contact_position_pass(c, self, f, lever_a, lever_b, correction, st);
  // A speed of exactly 0 counts as approaching, so a resting pair gets the impulse too; NaN is
  // kept out by the second test.
  if (!(st.normal_speed > 0.0f) && !std::isnan(st.normal_speed)) {
    contact_velocity_impulse(c, self, f, st);
  }
  contact_orientation(c, self, f, st);
  contact_response(c, self, f, st);
}

}  // namespace

// ECX = the record; one stack argument the routine passes over (RET 4). EBX, ESI and EDI are
// saved on the guest stack and restored.
GUEST_FUNCTION(0x246090, Constraint_SolveContact) {
  // Read before the first guest call, since the calls load ECX with their own objects.
  const uint32_t self = c.g_ecx;
  const uint32_t ebx = c.g_ebx, esi = c.g_esi, edi = c.g_edi;
  c.push(ebx);
  c.push(esi);
  c.push(edi);
  {
    // The inner scope gives the frame back before the pops below; were it still reserved, they
    // would read frame data instead of the saved registers.
    GuestLocal frame(c, ContactFrame::kSize, 16);
    contact_solve(c, self, site, ContactFrame(frame.addr()));
  }
  c.g_edi = c.pop();
  c.g_esi = c.pop();
  c.g_ebx = c.pop();
  c.ret(4);
}
