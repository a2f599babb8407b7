// The rigid body's contact impulse along the contact normal, one side of a contact record filled
// from a body's shape set, and the kind-1 shape copy.
#include "title/engine/float_routines/contact.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Host-side copy of a guest Vec4. Values are loaded once and worked on here, so a later store to
// guest memory does not change what the arithmetic reads.
struct ContactVec {
  float x, y, z, w;
};

ContactVec contact_load(uint32_t at) {
  return {ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)};
}

void contact_store(uint32_t at, const ContactVec& v) {
  stf32(at + Vec4::kX, v.x);
  stf32(at + Vec4::kY, v.y);
  stf32(at + Vec4::kZ, v.z);
  stf32(at + Vec4::kW, v.w);
}

}  // namespace

// Wakes the body, and when its point at the contact approaches the other side along the normal,
// applies this side's share of the restitution impulse to both velocities.
GUEST_FUNCTION(0x241DC0, RigidBody_ApplyContactImpulse) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  // The wake comes before the approach test, so a body that turns out to be separating is woken as
  // well.
  c.vcall(site(1), self, RigidBody::kSlotSetAwake, 1u);

  uint32_t s = ld8(rec + ContactRecord::kSide);
  // k is the other side: 1 for side 0, and 0 for a nonzero side byte. The shape, closest point and
  // side velocity are read from k, while this body's own weight is read from s.
  uint32_t k = s == 0 ? 1u : 0u;
  uint32_t shape = ld32(rec + ContactRecord::kShapeArray + ContactRecord::kWordStride * k) +
                   QueryShape::kSize * ld8(rec + ContactRecord::kShapeIndex + k);
  // The size comes back on the x87 stack, so it has to be popped once to keep that stack balanced.
  c.icall_this(site(2), guest_addr::Shape_GetSize, shape);
  double rho = c.fpop();

  // The rotation takes guest addresses, so its operands need guest stack space. Both exits release
  // the two blocks in reverse order before c.ret.
  GuestLocal locals(c, 5 * Vec4::kSize, 16);
  const uint32_t omega_in = locals.addr();
  const uint32_t omega_world = omega_in + Vec4::kSize;
  const uint32_t conj = omega_world + Vec4::kSize;
  const uint32_t r_body = conj + Vec4::kSize;
  const uint32_t n_body = r_body + Vec4::kSize;
  // r and the normal are handed to the rotation from guest memory too.
  GuestLocal more(c, 2 * Vec4::kSize, 16);
  const uint32_t r_world = more.addr();
  const uint32_t normal = rec + ContactRecord::kNormal;

  const ContactVec n = contact_load(normal);
  const ContactVec pt =
      contact_load(rec + ContactRecord::kClosestPoint + ContactRecord::kVecStride * k);
  const ContactVec p = contact_load(self + RigidBody::kPosition);
  // rho x n_i on the x87, stored as floats.
  auto lever = [&](float ni, float pi, float bi) {
    // Rounding the product to float here keeps the additions that follow in single precision.
    float rn = static_cast<float>(c.fprec_mul(rho, static_cast<double>(ni)));
    return (rn + pi) - bi;
  };
  // Lever from the body's position to the other side's closest point, moved along the normal by
  // that shape's size. Size 0.25, n = (0, 1, 0), point (1, -0.5, 0) and a body at the origin give
  // r = (1, -0.25, 0).
  const ContactVec r = {lever(n.x, pt.x, p.x), lever(n.y, pt.y, p.y), lever(n.z, pt.z, p.z),
                        lever(n.w, pt.w, p.w)};
  contact_store(r_world, r);

  // Angular velocity is kept in body axes but linear velocity in world axes, so omega is turned by
  // the orientation before it is crossed with the world lever.
  guest_copy(omega_in, self + RigidBody::kAngularVelocity, Vec4::kSize);
  c.icall_this(site(3), guest_addr::QuatRotateVector, self + RigidBody::kOrientation, omega_world,
               omega_in);
  ContactVec om = contact_load(omega_world);
  om.w = 0.0f;
  const ContactVec v = contact_load(self + RigidBody::kVelocity);
  // v + omega x r, the velocity of the body at the end of the lever.
  const ContactVec u = {
      v.x + (om.y * r.z - om.z * r.y),
      (r.x * om.z - om.x * r.z) + v.y,
      (om.x * r.y - r.x * om.y) + v.z,
      0.0f + v.w,
  };
  const ContactVec sv =
      contact_load(rec + ContactRecord::kSideVelocity + ContactRecord::kVecStride * k);
  // Relative velocity along the normal, negative when approaching. The brackets fix the order of
  // the float additions; regrouping them can change the last bits.
  float vn =
      ((u.x - sv.x) * n.x) + (((u.y - sv.y) * n.y) + (((u.z - sv.z) * n.z) + ((u.w - sv.w) * n.w)));
  // The negated comparison makes a NaN leave here together with zero and positive speeds.
  if (!(vn < 0.0f)) {
    more.release();
    locals.release();
    c.ret(4);
    return;
  }

  const ContactVec q = contact_load(self + RigidBody::kOrientation);
  // For a unit quaternion the conjugate is the inverse rotation. It brings r and the normal into
  // body axes, where the inverse inertia is one factor per axis.
  contact_store(conj, {0.0f - q.x, 0.0f - q.y, 0.0f - q.z, q.w});
  c.icall_this(site(4), guest_addr::QuatRotateVector, conj, r_body, r_world);
  c.icall_this(site(5), guest_addr::QuatRotateVector, conj, n_body, normal);
  const ContactVec rb = contact_load(r_body);
  const ContactVec nb = contact_load(n_body);

  // c = r x n, then a = c x r. With r parallel to n both vanish, leaving kk equal to the inverse
  // mass.
  const float cx = rb.y * nb.z - rb.z * nb.y;
  const float cy = nb.x * rb.z - rb.x * nb.z;
  const float cz = rb.x * nb.y - nb.x * rb.y;
  const float ax = rb.z * cy - rb.y * cz;
  const float ay = rb.x * cz - cx * rb.z;
  const float az = cx * rb.y - rb.x * cy;
  const ContactVec in = contact_load(self + RigidBody::kInverseInertia);
  const float wx = in.x * ax, wy = in.y * ay, wz = in.z * az, ww = in.w * 0.0f;
  const float m = ldf32(self + RigidBody::kInverseMass);
  const float kk = m + ((nb.y * wy) + ((nb.z * wz) + ((nb.w * ww) + (nb.x * wx))));

  const float unit = ldf32(guest_data::FloatOne);
  const float eps = ldf32(self + RigidBody::kRestitution);
  // vn is negative here, so a positive kk gives a positive j: vn = -3, restitution 0.5 and kk =
  // 0.5 give 9.
  float j = (0.0f - vn * (unit + eps)) / kk;
  const float ws = ldf32(rec + ContactRecord::kWeight + ContactRecord::kWordStride * s);
  const float wk = ldf32(rec + ContactRecord::kWeight + ContactRecord::kWordStride * k);
  j = j / (ws + wk);
  // This side's part is ws / (ws + wk) of the impulse; weights 3 and 1 give it three quarters.
  const float js = ws * j;

  const float mj = m * js;
  contact_store(self + RigidBody::kVelocity,
                {(n.x * mj) + v.x, (n.y * mj) + v.y, (n.z * mj) + v.z, (n.w * mj) + v.w});
  // The spin change is inverse inertia x (r x impulse) in body axes, matching the stored angular
  // velocity, so nothing is rotated back. The w lane is written back unchanged.
  const ContactVec w = contact_load(self + RigidBody::kAngularVelocity);
  const float gx = js * nb.x, gy = js * nb.y, gz = js * nb.z;
  contact_store(self + RigidBody::kAngularVelocity,
                {(in.x * (rb.y * gz - rb.z * gy)) + w.x, (in.y * (gx * rb.z - rb.x * gz)) + w.y,
                 (in.z * (rb.x * gy - gx * rb.y)) + w.z, w.w});
  more.release();
  locals.release();
  c.ret(4);
}

// Side s's slots of the record from the shape set: array, count byte, reference point, radius.
GUEST_FUNCTION(0x240E50, ContactSource_StoreSide) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  // The side byte must be set before the call, because it selects each slot written below.
  auto side = [&] { return static_cast<uint32_t>(ld8(rec + ContactRecord::kSide)); };
  st32(rec + ContactRecord::kShapeArray + ContactRecord::kWordStride * side(),
       ld32(self + ContactSource::kShapes));
  // Only the low byte of the count is kept: 0x105 is stored as 5.
  st8(rec + ContactRecord::kShapeCount + side(),
      static_cast<uint8_t>(ld32(self + ContactSource::kShapeCount)));
  guest_copy(rec + ContactRecord::kSidePoint + ContactRecord::kVecStride * side(),
             self + ContactSource::kReference, Vec4::kSize);
  st32(rec + ContactRecord::kBaseRadius + ContactRecord::kWordStride * side(),
       ld32(self + ContactSource::kBaseRadius));
  c.g_eax = rec;
  c.ret(4);
}

// The 36-byte geometric part of a kind-1 shape, word for word; answers the destination.
GUEST_FUNCTION(0x2426B0, Kind1Shape_Assign) {
  uint32_t self = c.g_ecx;
  uint32_t src = c.arg(0);
  for (uint32_t part : {QueryShape::kBase, QueryShape::kSegment}) {
    // All four words of a part are read before the first is written, and integer moves keep NaN
    // bits intact. Assigning a shape to itself therefore changes nothing.
    uint32_t x = ld32(src + part + Vec4::kX), w = ld32(src + part + Vec4::kW);
    uint32_t z = ld32(src + part + Vec4::kZ), y = ld32(src + part + Vec4::kY);
    st32(self + part + Vec4::kX, x);
    st32(self + part + Vec4::kY, y);
    st32(self + part + Vec4::kZ, z);
    st32(self + part + Vec4::kW, w);
  }
  st32(self + QueryShape::kCapsuleRadius, ld32(src + QueryShape::kCapsuleRadius));
  c.g_eax = self;
  c.ret(4);
}
