// The linear body's bounding sphere of its shape set, and its contact with a plane: pushed out
// by a fraction of the penetration depth, then friction on the tangential velocity and
// restitution on the normal velocity when it moves into the plane.
//
// Vector arithmetic is single precision in the order written; the sphere's scale factor, the
// square roots and the penetration depth are x87 values under the guest's precision control,
// stored as floats where the routine stores them.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_routines/contact.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/scene_base/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kShapeLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// The x87 square root of a single-precision square stored as a float; 0 for a negative or NaN.
float shapes_sqrt(GuestContext& c, float sq) {
  if (!(sq >= 0.0f)) return 0.0f;
  c.fpush(static_cast<double>(sq));
  x87_op_fsqrt(c);
  return static_cast<float>(c.fpop());
}

uint32_t shapes_source(GuestContext& c, uint32_t ret, uint32_t body) {
  c.vcall(ret, body, RigidBody::kSlotContactSource);
  return c.g_eax;
}

}  // namespace

// A sphere around the shape set: centre f x offset behind the reference point, radius the base
// radius plus that displacement's length, with f = H (U - U / (n + 1)). EAX = 0 without a shape
// set; otherwise it is left as the last slot-22 call answered it (no value callers may use).
GUEST_FUNCTION(0x23F230, LinearBody_GetBoundingSphere) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  if (shapes_source(c, site(1), self) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t src = shapes_source(c, site(2), self);
  uint32_t n = ld32(src + ContactSource::kOffsetCount);
  if (n == 0) {
    guest_copy(out + BodySphere::kCentre, src + ContactSource::kReference, Vec4::kSize);
    st32(out + BodySphere::kRadius, ld32(src + ContactSource::kBaseRadius));
    c.ret(8);
    return;
  }
  // n + 1 loaded as the unsigned count.
  double fc = x87_step::fild_unsigned(c, n + 1);
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  double f = c.fprec_div(unit, fc);
  f = c.fprec(unit - f);
  f = c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * f);
  src = shapes_source(c, site(3), self);
  float v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(src + ContactSource::kOffset + kShapeLanes[i])) * f));
  }
  float length = shapes_sqrt(c, (v[0] * v[0]) + ((v[1] * v[1]) + (v[2] * v[2])));
  src = shapes_source(c, site(4), self);
  stf32(out + BodySphere::kRadius, ldf32(src + ContactSource::kBaseRadius) + length);
  for (int i = 0; i < 4; ++i) {
    stf32(out + BodySphere::kCentre + kShapeLanes[i],
          ldf32(src + ContactSource::kReference + kShapeLanes[i]) - v[i]);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x23F470, LinearBody_ResolvePlaneContact) {
  uint32_t self = c.g_ecx;
  uint32_t plane = c.arg(0);
  uint32_t index = ld32(plane + PlaneContact::kShapeIndex);
  uint32_t src = shapes_source(c, site(1), self);
  if (index >= ld32(src + ContactSource::kShapeCount)) {
    c.ret(8);
    return;
  }
  src = shapes_source(c, site(2), self);
  GuestLocal shape(c, QueryShape::kSize + Vec4::kSize, 16);
  const uint32_t nearest = shape.addr() + QueryShape::kSize;
  guest_copy(shape.addr(), ld32(src + ContactSource::kShapes) + index * QueryShape::kSize,
             QueryShape::kSize);
  if (ld32(shape.addr() + QueryShape::kKind) > QueryShape::kKindRectangle) {
    shape.release();
    c.ret(8);
    return;
  }
  for (uint32_t lane : kShapeLanes) {
    stf32(shape.addr() + QueryShape::kBase + lane, ldf32(shape.addr() + QueryShape::kBase + lane) +
                                                       ldf32(self + RigidBody::kPosition + lane));
  }
  const uint32_t q = plane + PlaneContact::kPoint;
  c.icall_this(site(3), guest_addr::Shape_ClosestPointToPoint, shape.addr(), q, nearest);
  float nx = ldf32(plane + PlaneContact::kNormal + Vec4::kX),
        ny = ldf32(plane + PlaneContact::kNormal + Vec4::kY);
  float nz = ldf32(plane + PlaneContact::kNormal + Vec4::kZ),
        nw = ldf32(plane + PlaneContact::kNormal + Vec4::kW);
  float dx = ldf32(nearest + Vec4::kX) - ldf32(q + Vec4::kX);
  float dy = ldf32(nearest + Vec4::kY) - ldf32(q + Vec4::kY);
  float dz = ldf32(nearest + Vec4::kZ) - ldf32(q + Vec4::kZ);
  float dw = ldf32(nearest + Vec4::kW) - ldf32(q + Vec4::kW);
  float dist = nx * dx + (dw * nw + (dz * nz + dy * ny));
  float wx = dist * nx, wy = dist * ny, wz = dist * nz, ww = dist * nw;
  float side = nx * wx + (ww * nw + (wz * nz + wy * ny));
  float delta_sq = wz * wz + (wy * wy + wx * wx);
  float delta = shapes_sqrt(c, delta_sq);
  double depth;
  if (side < 0.0f) {
    c.icall_this(site(4), guest_addr::Shape_GetSize, shape.addr());
    double r = c.fpop();
    depth = c.fprec_add(static_cast<double>(delta), r);
  } else {
    c.icall_this(site(5), guest_addr::Shape_GetSize, shape.addr());
    float r1 = static_cast<float>(c.fpop());
    c.icall_this(site(6), guest_addr::Shape_GetSize, shape.addr());
    double rr = c.fprec_mul(static_cast<double>(r1), c.fpop());
    if (static_cast<double>(delta_sq) > rr) {
      shape.release();
      c.ret(8);
      return;
    }
    c.icall_this(site(7), guest_addr::Shape_GetSize, shape.addr());
    double r3 = c.fpop();
    depth = c.fprec_sub(r3, static_cast<double>(delta));
  }
  float e = static_cast<float>(depth);
  float push = e * ldf32(plane + PlaneContact::kPushFraction);
  const float n[4] = {nx, ny, nz, nw};
  for (int i = 0; i < 4; ++i) {
    uint32_t at = self + RigidBody::kPosition + kShapeLanes[i];
    stf32(at, (push * n[i]) + ldf32(at));
  }
  uint32_t vel = self + RigidBody::kVelocity;
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = ldf32(vel + kShapeLanes[i]);
  float vn = nx * v[0] + (v[1] * ny + (v[2] * nz + v[3] * nw));
  if (vn < 0.0f) {
    stf32(self + RigidBody::kImpact, ldf32(self + RigidBody::kImpact) - vn);
    float friction = ldf32(self + RigidBody::kFriction);
    float t[4];
    for (int i = 0; i < 4; ++i) {
      t[i] = vn * n[i];
      v[i] = v[i] - friction * (v[i] - t[i]);
      stf32(vel + kShapeLanes[i], v[i]);
    }
    float bounce = ldf32(guest_data::FloatOne) + ldf32(self + RigidBody::kRestitution);
    for (int i = 0; i < 4; ++i) stf32(vel + kShapeLanes[i], v[i] - t[i] * bounce);
  }
  shape.release();
  c.ret(8);
}
