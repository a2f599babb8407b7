// The swept proxy of a moving body: the step's displacement, rotation, sub-step count and centre;
// the reach of its intermediate poses from a centre; the release of its owned blocks.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/frame_drivers.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/body_maths.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kProxyLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// |d.xyz| of a stored displacement, the squares, their sum and the root kept on the x87 stack.
double proxy_length(const GuestContext& c, const float d[4]) {
  const double x = d[0], y = d[1], z = d[2];
  return driver_root_kept(
      c, c.fprec_add(c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(y, y)), c.fprec_mul(z, z)));
}

// d = position - previous position (four lanes) into the proxy; returns |d.xyz|, kept.
double proxy_displacement(GuestContext& c, uint32_t proxy, uint32_t body) {
  float d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = ldf32(body + RigidBody::kPosition + kProxyLanes[i]) -
           ldf32(body + RigidBody::kPrevPosition + kProxyLanes[i]);
    stf32(proxy + SweptProxy::kDisplacement + kProxyLanes[i], d[i]);
  }
  return proxy_length(c, d);
}

// Sub-steps = trunc(distance / (factor x unit)) through the runtime's conversion.
void proxy_sub_steps(GuestContext& c, uint32_t ret, uint32_t proxy, double distance, float factor) {
  double unit = c.fprec(static_cast<double>(factor) * static_cast<double>(ldf32(proxy + SweptProxy::kStepUnit)));
  c.fpush(c.fprec_div(distance, unit));
  c.icall(ret, guest_addr::Crt_ftol);
  st32(proxy + SweptProxy::kSubSteps, c.g_eax);
}

// The pose matrix of orientation q (a guest address) at (x, y, z) into m.
void proxy_pose_matrix(GuestContext& c, uint32_t ret, uint32_t m, uint32_t q, float x, float y, float z) {
  c.icall_this(ret, guest_addr::QuatToMatrix, m, q);
  stf32(m + Matrix4::kTranslation + Vec4::kX, x);
  stf32(m + Matrix4::kTranslation + Vec4::kY, y);
  stf32(m + Matrix4::kTranslation + Vec4::kZ, z);
  stf32(m + Matrix4::kTranslation + Vec4::kW, ldf32(guest_data::FloatOne));
}

// The proxy's offset as a point (w = 1) transformed by m into out.
void proxy_offset_through(GuestContext& c, uint32_t ret, uint32_t proxy, uint32_t m, uint32_t out) {
  GuestLocal v(c, 16, 16);
  stf32(v + Vec4::kX, ldf32(proxy + SweptProxy::kOffset + Vec4::kX));
  stf32(v + Vec4::kY, ldf32(proxy + SweptProxy::kOffset + Vec4::kY));
  stf32(v + Vec4::kZ, ldf32(proxy + SweptProxy::kOffset + Vec4::kZ));
  stf32(v + Vec4::kW, ldf32(guest_data::FloatOne));
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out, v.addr(), m);
}

// Keeps v when |v| + radius beats *reach. The squared length, the length and the candidate stay
// on the x87 stack until the candidate is compared and stored.
void proxy_measure(GuestContext& c, uint32_t proxy, const float v[4], uint32_t reach, uint32_t out_offset) {
  double cand =
      c.fprec_add(driver_root_kept(c, driver_dot4_kept(c, v)), ldf32(proxy + SweptProxy::kRadius));
  if (cand > ldf32(reach)) {
    stf32(reach, static_cast<float>(cand));
    for (int i = 0; i < 4; ++i) stf32(out_offset + kProxyLanes[i], v[i]);
  }
}

}  // namespace

// (proxy): frees the shape block, the depth block and the impact table with its two blocks.
GUEST_FUNCTION(0x2494E0, SweptProxy_ReleaseMembers) {
  uint32_t proxy = c.g_ecx;
  uint32_t shapes = ld32(proxy + SweptProxy::kShapes);
  if (shapes != 0) c.icall_cdecl(site(1), guest_addr::MemFree, shapes);
  uint32_t depths = ld32(proxy + SweptProxy::kDepths);
  if (depths != 0) c.icall_cdecl(site(2), guest_addr::MemFree, depths);
  uint32_t table = ld32(proxy + SweptProxy::kImpactTable);
  if (table != 0) {
    uint32_t key_map = ld32(table + FrameDriverTable::kKeyMap);
    if (key_map != 0) c.icall_cdecl(site(3), guest_addr::MemFree, key_map);
    c.icall_cdecl(site(4), guest_addr::MemFree, ld32(table + FrameDriverTable::kDrivers));
    c.icall_cdecl(site(5), guest_addr::MemFree, table);
  }
  c.ret(0);
}

// (proxy): the step's displacement, rotation (oriented owner), sub-step count and centre;
// ST0 = the length of the displacement.
GUEST_FUNCTION(0x249530, SweptProxy_Update) {
  uint32_t proxy = c.g_ecx;
  uint32_t oriented = ld32(proxy + SweptProxy::kOriented);
  if (oriented == 0) {
    uint32_t body = ld32(proxy + SweptProxy::kBody);
    double len = proxy_displacement(c, proxy, body);
    proxy_sub_steps(c, site(1), proxy, len, ldf32(guest_data::Float_2F3018));
    for (uint32_t lane : kProxyLanes) {
      stf32(proxy + SweptProxy::kCentre + lane,
            ldf32(body + RigidBody::kPosition + lane) + ldf32(proxy + SweptProxy::kOffset + lane));
    }
    c.fpush(len);
    c.ret(0);
    return;
  }
  uint32_t body = oriented;
  double len = 0.0;
  {
    GuestLocal m(c, 64, 16);
    GuestLocal r(c, 16, 16);
    proxy_displacement(c, proxy, body);
    DriverQuat q = driver_quat_load(body + RigidBody::kOrientation);
    DriverQuat p = driver_quat_load(body + RigidBody::kPrevOrientation);
    driver_quat_store(r.addr(), driver_quat_mul(c, driver_quat_conj(p), q));
    c.icall_this(site(2), guest_addr::AxisAngle_FromQuat, proxy + SweptProxy::kRotation, r.addr());
    float a = std::fabs(ldf32(proxy + SweptProxy::kRotation + Vec4::kW));
    float d[4];
    for (int i = 0; i < 4; ++i) d[i] = ldf32(proxy + SweptProxy::kDisplacement + kProxyLanes[i]);
    len = proxy_length(c, d);
    double lever = c.fprec(static_cast<double>(ldf32(proxy + SweptProxy::kRotationLever)) * static_cast<double>(a));
    proxy_sub_steps(c, site(3), proxy, c.fprec_add(lever, len),
                    ldf32(guest_data::FloatThreeQuarters));
    proxy_pose_matrix(c, site(4), m.addr(), body + RigidBody::kOrientation,
                      ldf32(body + RigidBody::kPosition + Vec4::kX), ldf32(body + RigidBody::kPosition + Vec4::kY),
                      ldf32(body + RigidBody::kPosition + Vec4::kZ));
    proxy_offset_through(c, site(5), proxy, m.addr(), proxy + SweptProxy::kCentre);
    st32(proxy + SweptProxy::kCentre + Vec4::kW, 0);
  }
  c.fpush(len);
  c.ret(0);
}

// (proxy, centre, reach, outOffset): the farthest of the step's intermediate poses from the
// centre, by its distance plus the proxy radius, raises *reach and sets *outOffset.
GUEST_FUNCTION(0x249A00, SweptProxy_FarthestSample) {
  uint32_t proxy = c.g_ecx;
  uint32_t centre = c.arg(0);
  uint32_t reach = c.arg(1);
  uint32_t out_offset = c.arg(2);
  if (ld32(proxy + SweptProxy::kSubSteps) == 0) {
    c.ret(12);
    return;
  }
  uint32_t oriented = ld32(proxy + SweptProxy::kOriented);
  uint32_t body = oriented != 0 ? oriented : ld32(proxy + SweptProxy::kBody);
  // Sample k: s = 1 - k / (N + 1); P = position - s x d.
  auto sample_point = [&](uint32_t k, double* s_out, float p[4]) {
    uint32_t n = ld32(proxy + SweptProxy::kSubSteps);
    double t =
        c.fprec_div(static_cast<double>(k), static_cast<double>(static_cast<uint64_t>(n) + 1u));
    double s = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) - t);
    for (int i = 0; i < 4; ++i) {
      double sd = c.fprec(s * static_cast<double>(ldf32(proxy + SweptProxy::kDisplacement + kProxyLanes[i])));
      p[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(body + RigidBody::kPosition + kProxyLanes[i])) - sd));
    }
    *s_out = s;
  };
  if (oriented == 0) {
    double s = 0.0;
    float p[4];
    sample_point(1, &s, p);
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = p[i] - ldf32(centre + kProxyLanes[i]);
    proxy_measure(c, proxy, v, reach, out_offset);
    c.ret(12);
    return;
  }
  {
    GuestLocal m(c, 64, 16);
    GuestLocal h(c, 16, 16);
    GuestLocal axis_angle(c, 16, 16);
    GuestLocal qk(c, 16, 16);
    GuestLocal w(c, 16, 16);
    for (uint32_t k = 1; k <= ld32(proxy + SweptProxy::kSubSteps); ++k) {
      double s = 0.0;
      float p[4];
      sample_point(k, &s, p);
      stf32(axis_angle + Vec4::kX, ldf32(proxy + SweptProxy::kRotation + Vec4::kX));
      stf32(axis_angle + Vec4::kY, ldf32(proxy + SweptProxy::kRotation + Vec4::kY));
      stf32(axis_angle + Vec4::kZ, ldf32(proxy + SweptProxy::kRotation + Vec4::kZ));
      stf32(axis_angle + Vec4::kW,
            static_cast<float>(c.fprec(-s * static_cast<double>(ldf32(proxy + SweptProxy::kRotation + Vec4::kW)))));
      c.icall_this(site(6), guest_addr::QuatFromAxisAngleB, h.addr(), axis_angle.addr());
      driver_quat_store(qk.addr(),
                        driver_quat_mul(c, driver_quat_load(body + RigidBody::kOrientation),
                                        driver_quat_load(h.addr())));
      proxy_pose_matrix(c, site(7), m.addr(), qk.addr(), p[0], p[1], p[2]);
      proxy_offset_through(c, site(8), proxy, m.addr(), w.addr());
      float v[4];
      v[0] = ldf32(w + Vec4::kX) - ldf32(centre + Vec4::kX);
      v[1] = ldf32(w + Vec4::kY) - ldf32(centre + Vec4::kY);
      v[2] = ldf32(w + Vec4::kZ) - ldf32(centre + Vec4::kZ);
      v[3] = -ldf32(centre + Vec4::kW);
      proxy_measure(c, proxy, v, reach, out_offset);
    }
  }
  c.ret(12);
}
