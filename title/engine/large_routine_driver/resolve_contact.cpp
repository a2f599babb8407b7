// The contact response of an oriented body to one single-body contact: the depth of its touching
// shape below the contact point, then the position correction, the impulse with restitution and
// friction, the orientation correction, and the impact report and damping. Single precision in
// the order of the formulas; square roots on the x87 under its precision control.
#include <cmath>
#include <utility>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/body_maths.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

struct RV4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

RV4 rv_load(uint32_t a) { return {ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}; }
void rv_store(uint32_t a, const RV4& v) {
  stf32(a + Vec4::kX, v.x);
  stf32(a + Vec4::kY, v.y);
  stf32(a + Vec4::kZ, v.z);
  stf32(a + Vec4::kW, v.w);
}
RV4 rv_add(const RV4& a, const RV4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
RV4 rv_sub(const RV4& a, const RV4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
RV4 rv_scale(float k, const RV4& v) { return {k * v.x, k * v.y, k * v.z, k * v.w}; }
RV4 rv_mul(const RV4& a, const RV4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
// Four lanes, y, z and w summed before x.
float rv_dot4(const RV4& a, const RV4& b) { return ((a.y * b.y + a.z * b.z) + a.w * b.w) + a.x * b.x; }
RV4 rv_cross(const RV4& a, const RV4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// The contact response's state for the stages after the depth.
struct ContactStage {
  GuestContext& c;
  GuestSite site;
  uint32_t body;
  uint32_t qc;  // guest copy of the conjugate orientation
  uint32_t vin;
  uint32_t vout;
  float inv_mass;
  RV4 inertia;
  RV4 lever;  // rL

  // QuatRotateVector with the quaternion at q.
  RV4 rotate(uint32_t ret, uint32_t q, const RV4& v) {
    rv_store(vin, v);
    c.icall_this(ret, guest_addr::QuatRotateVector, q, vout, vin);
    return rv_load(vout);
  }
  float root(float sq) {
    c.fpush(static_cast<double>(sq));
    x87_op_fsqrt(c);
    return static_cast<float>(c.fpop());
  }
  // x, y, z scaled to unit length above the threshold; w = 0.
  RV4 normalise(const RV4& v, float threshold) {
    float l = root((v.x * v.x + v.y * v.y) + v.z * v.z);
    RV4 r{v.x, v.y, v.z, 0.0f};
    if (l > threshold) {
      float k = ldf32(guest_data::FloatOne) / l;
      r = {v.x * k, v.y * k, v.z * k, 0.0f};
    }
    return r;
  }
  // K / (|n . (I (.) ((rL x n) x rL))| + 1/m).
  float share(const RV4& n) {
    RV4 u = rv_cross(rv_cross(lever, n), lever);
    RV4 k = rv_mul(inertia, u);
    float g = std::fabs(rv_dot4(n, k));
    return ldf32(guest_data::FloatMinusOne) / (g + inv_mass);
  }
};

// The depth of the touching shape below the contact point, or false when it does not reach.
bool contact_depth(GuestContext& c, GuestSite site, uint32_t shape, uint32_t record, float* depth) {
  RV4 p = rv_load(record + BodyContactRecord::kPoint);
  RV4 n = rv_load(record + BodyContactRecord::kNormal);
  uint32_t kind = ld32(shape + ShapeRecord::kKind);
  if (kind == ShapeRecord::kKindSphere) {
    RV4 x;
    {
      GuestLocal centre(c, 16, 16);
      c.icall_this(site(5), guest_addr::Shape_GetOrigin, shape, centre.addr());
      x = rv_load(centre.addr());
    }
    RV4 d = rv_sub(x, p);
    float t = rv_dot4(d, n);
    RV4 pr = rv_scale(t, n);
    float s2 = (pr.x * pr.x + pr.y * pr.y) + pr.z * pr.z;
    if (rv_dot4(pr, n) < 0.0f) {
      c.fpush(static_cast<double>(s2));
      x87_op_fsqrt(c);
      double root = c.fpop();
      c.icall_this(site(6), guest_addr::Shape_GetSize, shape);
      *depth = static_cast<float>(c.fprec_add(root, c.fpop()));
      return true;
    }
    c.icall_this(site(7), guest_addr::Shape_GetSize, shape);
    double r1 = c.fpop();
    c.icall_this(site(8), guest_addr::Shape_GetSize, shape);
    double r2 = c.fprec_mul(r1, c.fpop());
    if (static_cast<double>(s2) > r2) return false;
    c.icall_this(site(9), guest_addr::Shape_GetSize, shape);
    double r = c.fpop();
    c.fpush(static_cast<double>(s2));
    x87_op_fsqrt(c);
    *depth = static_cast<float>(c.fprec_sub(r, c.fpop()));
    return true;
  }
  if (kind == ShapeRecord::kKindSegment) {
    GuestLocal capsule(c, 36, 16);
    GuestLocal out(c, 8, 4);
    c.icall_this(site(10), guest_addr::Kind1Shape_Assign, capsule.addr(), shape);
    c.icall_cdecl(site(11), guest_addr::Ray_IntersectCapsule, record + BodyContactRecord::kPoint,
                  record + BodyContactRecord::kNormal, capsule.addr(), out.addr());
    uint32_t count = c.g_eax;
    if (count == 0) return false;
    float tmin = ldf32(out.addr());
    if (count == 2 && ldf32(out.addr() + WordPair::kSecond) < tmin) tmin = ldf32(out.addr() + WordPair::kSecond);
    *depth = -tmin;
    return !(*depth < 0.0f);
  }
  return false;
}

}  // namespace

// (body, record, dt): slot 26 of an oriented body: pushes the body out of one contact and
// answers it with an impulse; dt is not read.
GUEST_FUNCTION(0x24AC00, OrientedBody_ResolveContact) {
  uint32_t body = c.g_ecx;
  uint32_t record = c.arg(0);
  {
    GuestLocal qc(c, 16, 16), m(c, 64, 16), shape(c, 64, 16), vin(c, 16, 16), vout(c, 16, 16);
    DriverQuat q0 = driver_quat_load(body + RigidBody::kOrientation);
    driver_quat_store(qc.addr(), driver_quat_conj(q0));
    c.vcall(site(1), body, WorldBody::kSlotGetProxy);
    if (c.g_eax == 0 || ld8(body + WorldBody::kActive) == 0) goto done;
    c.icall_this(site(2), guest_addr::QuatToMatrix, m.addr(), body + RigidBody::kOrientation);
    stf32(m + Matrix4::kTranslation + Vec4::kX, ldf32(body + RigidBody::kPosition + Vec4::kX));
    stf32(m + Matrix4::kTranslation + Vec4::kY, ldf32(body + RigidBody::kPosition + Vec4::kY));
    stf32(m + Matrix4::kTranslation + Vec4::kZ, ldf32(body + RigidBody::kPosition + Vec4::kZ));
    stf32(m + Matrix4::kTranslation + Vec4::kW, ldf32(guest_data::FloatOne));
    {
      uint32_t index = ld32(record + ConstraintRecord::kBodyB);
      c.vcall(site(3), body, WorldBody::kSlotGetProxy);
      if (index >= ld32(c.g_eax + SweptProxy::kShapeCount)) goto done;
      c.vcall(site(4), body, WorldBody::kSlotGetProxy);
      guest_copy(shape.addr(), ld32(c.g_eax + SweptProxy::kShapes) + ShapeRecord::kSize * index, ShapeRecord::kSize);
      c.icall_this(site(12), guest_addr::Shape_DispatchByKind, shape.addr(), m.addr());
      float depth = 0.0f;
      if (!contact_depth(c, site, shape.addr(), record, &depth)) goto done;

      ContactStage st{c, site, body, qc.addr(), vin.addr(), vout.addr(), ldf32(body + RigidBody::kInverseMass),
                      rv_load(body + RigidBody::kInverseInertia), {}};
      bool rigid_lever = (ld8(body + RigidBodyExtra::kBodyFlags) & 1) != 0;
      float small = ldf32(guest_data::NormaliseMinLength_2F03A0);
      float one = ldf32(guest_data::FloatOne);
      RV4 p = rv_load(record + BodyContactRecord::kPoint);
      RV4 n = rv_load(record + BodyContactRecord::kNormal);
      // Stage 1: position correction.
      RV4 j = rv_scale(-depth, n);
      RV4 pos = rv_load(body + RigidBody::kPosition);
      st.lever = st.rotate(site(13), st.qc, rv_sub(p, pos));
      float s = 0.0f;
      if (rigid_lever) {
        s = ldf32(guest_data::FloatMinusOne) / st.inv_mass;
      } else {
        RV4 nl = st.rotate(site(14), st.qc, st.normalise(j, small));
        s = st.share(nl);
      }
      rv_store(body + RigidBody::kPosition, rv_add(pos, rv_scale(s * st.inv_mass, j)));
      // Stage 2: the contact point's velocity.
      RV4 omega = rv_load(body + RigidBody::kAngularVelocity);
      RV4 vrot = st.rotate(site(15), body + RigidBody::kOrientation,
                           rv_cross({omega.x, omega.y, omega.z, 0.0f}, st.lever));
      RV4 v = rv_load(body + RigidBody::kVelocity);
      RV4 vp = rv_add(v, vrot);
      RV4 sjl = st.rotate(site(16), st.qc, rv_scale(s, j));
      // Stage 3: the impulse while the point approaches.
      float vn = rv_dot4(vp, n);
      bool applied = false;
      if (vn < 0.0f) {
        RV4 vnv = rv_scale(vn, n);
        RV4 vt = rv_sub(vp, vnv);
        float e = ldf32(body + RigidBody::kRestitution);
        float f = ldf32(body + RigidBody::kFriction);
        RV4 dv = rv_sub(vp, rv_add(rv_scale(-(vn * e), n), rv_scale(one - f, vt)));
        applied = true;
        RV4 dl = st.rotate(site(17), st.qc, st.normalise(dv, small));
        float s2 = st.share(dl);
        rv_store(body + RigidBody::kVelocity, rv_add(v, rv_scale(s2 * st.inv_mass, dv)));
        RV4 lam = st.rotate(site(18), st.qc, rv_scale(s2, dv));
        RV4 dw = rv_mul(st.inertia, rv_cross(st.lever, lam));
        if (!rigid_lever) {
          float half = ldf32(guest_data::FloatHalf);
          dw = {dw.x * half, dw.y * half, dw.z * half, dw.w};
        }
        uint32_t w = body + RigidBody::kAngularVelocity;
        stf32(w + Vec4::kX, ldf32(w + Vec4::kX) + dw.x);
        stf32(w + Vec4::kY, ldf32(w + Vec4::kY) + dw.y);
        stf32(w + Vec4::kZ, ldf32(w + Vec4::kZ) + dw.z);
      }
      // Stage 4: the orientation correction.
      RV4 a = rv_cross(st.lever, sjl);
      RV4 theta = {st.inertia.x * a.x, st.inertia.y * a.y, st.inertia.z * a.z, st.inertia.w * 0.0f};
      float angle = st.root((theta.x * theta.x + theta.y * theta.y) + theta.z * theta.z);
      RV4 axis = st.normalise(theta, ldf32(guest_data::NormaliseMinLength));
      {
        GuestLocal axis_angle(c, 16, 16), dq(c, 16, 16);
        rv_store(axis_angle.addr(), {axis.x, axis.y, axis.z, angle});
        c.icall_this(site(19), guest_addr::QuatFromAxisAngleB, dq.addr(), axis_angle.addr());
        DriverQuat q = driver_quat_load(body + RigidBody::kOrientation);
        DriverQuat d = driver_quat_load(dq.addr());
        DriverQuat r;
        r.x = ((q.w * d.x + q.y * d.z) + q.x * d.w) - q.z * d.y;
        r.y = ((q.y * d.w + q.w * d.y) + q.z * d.x) - q.x * d.z;
        r.z = ((q.z * d.w + q.w * d.z) + q.x * d.y) - q.y * d.x;
        r.w = ((q.w * d.w - q.x * d.x) - q.y * d.y) - q.z * d.z;
        driver_quat_store(body + RigidBody::kOrientation, r);
      }
      // Stage 5: the impact.
      if (applied) {
        stf32(body + RigidBody::kImpact, ldf32(body + RigidBody::kImpact) - vn);
        uint32_t proxy = ld32(body + RigidBodyExtra::kProxy);
        if (proxy != 0) {
          uint32_t table = ld32(proxy + SweptProxy::kImpactTable);
          if (table != 0) {
            c.icall_this(site(20), guest_addr::FrameDriverTable_Advance, table,
                         ld32(record + ConstraintRecord::kBodyB), -vn);
          }
        }
        for (auto [coef_off, vec_off] : {std::pair<uint32_t, uint32_t>{RigidBodyExtra::kImpactDamping, RigidBody::kVelocity},
                                         {OrientedBodyFields::kAngularDamping, RigidBody::kAngularVelocity}}) {
          float coef = ldf32(body + coef_off);
          if (!(coef > small)) continue;
          float amount = -vn * coef;
          if (amount > one) amount = one;
          rv_store(body + vec_off, rv_scale(one - amount, rv_load(body + vec_off)));
        }
      }
    }
  done:;
  }
  c.ret(8);
}
