// The contact response of an oriented body to one single-body contact: the depth of its touching
// shape below the contact point, then the position correction, the impulse with restitution and
// friction, the orientation correction, and the impact report and damping. Each step is an x87
// step under the precision control. The routine's working values (the correction, the lever arm,
// the shares, the contact point's velocity, its normal speed, the velocity change and the turn)
// and every vector handed to a rotation are stored as floats; the differences, products, cross
// products, dot products and lengths between them stay on the x87 stack.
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

// A stored vector: four floats of the frame or of the body.
struct RV4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// A vector kept on the x87 stack: four components no store has rounded.
struct KeptV4 {
  double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
  KeptV4() = default;
  KeptV4(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
  KeptV4(const RV4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}  // an FLD widens a float exactly
};

RV4 rv_load(uint32_t a) { return {ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}; }
void rv_store(uint32_t a, const RV4& v) {
  stf32(a + Vec4::kX, v.x);
  stf32(a + Vec4::kY, v.y);
  stf32(a + Vec4::kZ, v.z);
  stf32(a + Vec4::kW, v.w);
}
// The store of a kept vector: each component rounded to a float.
RV4 rv_round(const KeptV4& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z),
          static_cast<float>(v.w)};
}

KeptV4 kept_add(const GuestContext& c, const KeptV4& a, const KeptV4& b) {
  return {c.fprec_add(a.x, b.x), c.fprec_add(a.y, b.y), c.fprec_add(a.z, b.z),
          c.fprec_add(a.w, b.w)};
}
KeptV4 kept_sub(const GuestContext& c, const KeptV4& a, const KeptV4& b) {
  return {c.fprec_sub(a.x, b.x), c.fprec_sub(a.y, b.y), c.fprec_sub(a.z, b.z),
          c.fprec_sub(a.w, b.w)};
}
KeptV4 kept_scale(const GuestContext& c, double k, const KeptV4& v) {
  return {c.fprec_mul(k, v.x), c.fprec_mul(k, v.y), c.fprec_mul(k, v.z), c.fprec_mul(k, v.w)};
}
KeptV4 kept_mul(const GuestContext& c, const KeptV4& a, const KeptV4& b) {
  return {c.fprec_mul(a.x, b.x), c.fprec_mul(a.y, b.y), c.fprec_mul(a.z, b.z),
          c.fprec_mul(a.w, b.w)};
}
// Four lanes, y, z and w summed before x.
double kept_dot4(const GuestContext& c, const KeptV4& a, const KeptV4& b) {
  return c.fprec_add(
      c.fprec_add(c.fprec_add(c.fprec_mul(a.y, b.y), c.fprec_mul(a.z, b.z)), c.fprec_mul(a.w, b.w)),
      c.fprec_mul(a.x, b.x));
}
KeptV4 kept_cross(const GuestContext& c, const KeptV4& a, const KeptV4& b) {
  return {c.fprec_sub(c.fprec_mul(a.y, b.z), c.fprec_mul(a.z, b.y)),
          c.fprec_sub(c.fprec_mul(a.z, b.x), c.fprec_mul(a.x, b.z)),
          c.fprec_sub(c.fprec_mul(a.x, b.y), c.fprec_mul(a.y, b.x)), 0.0};
}
// (x^2 + y^2) + z^2 and its root under the precision control.
double kept_length(const GuestContext& c, const KeptV4& v) {
  return c.fprec_sqrt(c.fprec_add(c.fprec_add(c.fprec_mul(v.x, v.x), c.fprec_mul(v.y, v.y)),
                                  c.fprec_mul(v.z, v.z)));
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
  // x, y, z scaled to unit length above the threshold, stored; w = 0. The length and its
  // reciprocal stay on the x87 stack.
  RV4 normalise(const RV4& v, float threshold) {
    double l = kept_length(c, v);
    RV4 r{v.x, v.y, v.z, 0.0f};
    if (l > threshold) {
      double k = c.fprec_div(ldf32(guest_data::FloatOne), l);
      r = {static_cast<float>(c.fprec_mul(v.x, k)), static_cast<float>(c.fprec_mul(v.y, k)),
           static_cast<float>(c.fprec_mul(v.z, k)), 0.0f};
    }
    return r;
  }
  // K / (|n . (I (.) ((rL x n) x rL))| + 1/m), stored: the cross products, the weighted vector and
  // the dot product stay on the x87 stack.
  float share(const RV4& n) {
    KeptV4 u = kept_cross(c, kept_cross(c, lever, n), lever);
    KeptV4 k = kept_mul(c, inertia, u);
    double g = std::fabs(kept_dot4(c, n, k));
    return static_cast<float>(
        c.fprec_div(ldf32(guest_data::FloatMinusOne), c.fprec_add(g, inv_mass)));
  }
};

// The depth of the touching shape below the contact point, or false when it does not reach. The
// sphere's offset, its projection on the normal and the projection's dot product stay on the x87
// stack; the squared length, which the radius calls outlive, is stored.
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
    KeptV4 d = kept_sub(c, x, p);
    double t = kept_dot4(c, d, n);
    KeptV4 pr = kept_scale(c, t, n);
    float s2 = static_cast<float>(c.fprec_add(
        c.fprec_add(c.fprec_mul(pr.x, pr.x), c.fprec_mul(pr.y, pr.y)), c.fprec_mul(pr.z, pr.z)));
    if (kept_dot4(c, pr, n) < 0.0) {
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
      RV4 j = rv_round(kept_scale(c, -depth, n));
      RV4 pos = rv_load(body + RigidBody::kPosition);
      st.lever = st.rotate(site(13), st.qc, rv_round(kept_sub(c, p, pos)));
      float s = 0.0f;
      if (rigid_lever) {
        s = static_cast<float>(c.fprec_div(ldf32(guest_data::FloatMinusOne), st.inv_mass));
      } else {
        RV4 nl = st.rotate(site(14), st.qc, st.normalise(j, small));
        s = st.share(nl);
      }
      rv_store(body + RigidBody::kPosition,
               rv_round(kept_add(c, pos, kept_scale(c, c.fprec_mul(s, st.inv_mass), j))));
      // Stage 2: the contact point's velocity.
      RV4 omega = rv_load(body + RigidBody::kAngularVelocity);
      RV4 vrot = st.rotate(site(15), body + RigidBody::kOrientation,
                           rv_round(kept_cross(c, RV4{omega.x, omega.y, omega.z, 0.0f}, st.lever)));
      RV4 v = rv_load(body + RigidBody::kVelocity);
      RV4 vp = rv_round(kept_add(c, v, vrot));
      RV4 sjl = st.rotate(site(16), st.qc, rv_round(kept_scale(c, s, j)));
      // Stage 3: the impulse while the point approaches.
      float vn = static_cast<float>(kept_dot4(c, vp, n));
      bool applied = false;
      if (vn < 0.0f) {
        KeptV4 vt = kept_sub(c, vp, kept_scale(c, vn, n));
        float e = ldf32(body + RigidBody::kRestitution);
        float f = ldf32(body + RigidBody::kFriction);
        RV4 dv = rv_round(kept_sub(c, vp,
                                   kept_add(c, kept_scale(c, -c.fprec_mul(vn, e), n),
                                            kept_scale(c, c.fprec_sub(one, f), vt))));
        applied = true;
        RV4 dl = st.rotate(site(17), st.qc, st.normalise(dv, small));
        float s2 = st.share(dl);
        rv_store(body + RigidBody::kVelocity,
                 rv_round(kept_add(c, v, kept_scale(c, c.fprec_mul(s2, st.inv_mass), dv))));
        RV4 lam = st.rotate(site(18), st.qc, rv_round(kept_scale(c, s2, dv)));
        KeptV4 dw = kept_mul(c, st.inertia, kept_cross(c, st.lever, lam));
        if (!rigid_lever) {
          float half = ldf32(guest_data::FloatHalf);
          dw = {c.fprec_mul(dw.x, half), c.fprec_mul(dw.y, half), c.fprec_mul(dw.z, half), dw.w};
        }
        uint32_t w = body + RigidBody::kAngularVelocity;
        stf32(w + Vec4::kX, static_cast<float>(c.fprec_add(ldf32(w + Vec4::kX), dw.x)));
        stf32(w + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(w + Vec4::kY), dw.y)));
        stf32(w + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(w + Vec4::kZ), dw.z)));
      }
      // Stage 4: the orientation correction.
      KeptV4 a = kept_cross(c, st.lever, sjl);
      RV4 theta = rv_round({c.fprec_mul(st.inertia.x, a.x), c.fprec_mul(st.inertia.y, a.y),
                            c.fprec_mul(st.inertia.z, a.z), c.fprec_mul(st.inertia.w, 0.0)});
      float angle = static_cast<float>(kept_length(c, theta));
      RV4 axis = st.normalise(theta, ldf32(guest_data::NormaliseMinLength));
      {
        GuestLocal axis_angle(c, 16, 16), dq(c, 16, 16);
        rv_store(axis_angle.addr(), {axis.x, axis.y, axis.z, angle});
        c.icall_this(site(19), guest_addr::QuatFromAxisAngleB, dq.addr(), axis_angle.addr());
        // q x dq: each component one x87 chain, all four formed before the first store.
        DriverQuat q = driver_quat_load(body + RigidBody::kOrientation);
        DriverQuat d = driver_quat_load(dq.addr());
        const auto mul = [&c](float l, float r) { return c.fprec_mul(l, r); };
        DriverQuat r;
        r.x = static_cast<float>(c.fprec_sub(
            c.fprec_add(c.fprec_add(mul(q.w, d.x), mul(q.y, d.z)), mul(q.x, d.w)), mul(q.z, d.y)));
        r.y = static_cast<float>(c.fprec_sub(
            c.fprec_add(c.fprec_add(mul(q.y, d.w), mul(q.w, d.y)), mul(q.z, d.x)), mul(q.x, d.z)));
        r.z = static_cast<float>(c.fprec_sub(
            c.fprec_add(c.fprec_add(mul(q.z, d.w), mul(q.w, d.z)), mul(q.x, d.y)), mul(q.y, d.x)));
        r.w = static_cast<float>(c.fprec_sub(
            c.fprec_sub(c.fprec_sub(mul(q.w, d.w), mul(q.x, d.x)), mul(q.y, d.y)), mul(q.z, d.z)));
        driver_quat_store(body + RigidBody::kOrientation, r);
      }
      // Stage 5: the impact; the damping amount and its complement stay on the x87 stack.
      if (applied) {
        stf32(body + RigidBody::kImpact,
              static_cast<float>(c.fprec_sub(ldf32(body + RigidBody::kImpact), vn)));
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
          double amount = c.fprec_mul(-vn, coef);
          if (amount > one) amount = one;
          rv_store(body + vec_off,
                   rv_round(kept_scale(c, c.fprec_sub(one, amount), rv_load(body + vec_off))));
        }
      }
    }
  done:;
  }
  c.ret(8);
}
