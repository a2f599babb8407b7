// Body methods: the proxy refresh and its sphere as a shape record, the rest tracking of the
// extended oriented body, the world's destructor, and the bounding sphere of a body group found
// by stepping its centre towards the farthest member sample.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/body_maths.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/engine/scene_base/collision_volume.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"

namespace {

constexpr uint32_t kMethodLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// The ItemPool fields of the query sphere.
constexpr uint32_t kQueryCentre = 0x18;
constexpr uint32_t kQueryRadius = 0x28;

// The body's proxy through its slot 22 (0 = none).
uint32_t body_proxy(GuestContext& c, uint32_t ret, uint32_t body) {
  c.vcall(ret, body, WorldBody::kSlotGetProxy);
  return c.g_eax;
}

void world_list_free(GuestContext& c, uint32_t ret, uint32_t list) {
  uint32_t entries = ld32(list + PtrArray::kEntries);
  if (entries != 0) c.icall_cdecl(ret, guest_addr::MemFree, entries);
  st32(list + PtrArray::kEntries, 0);
  st32(list + PtrArray::kCapacity, 0);
  st32(list + PtrArray::kCount, 0);
}

// g / |g| when g.g (four lanes) is at least `floor` and |g| beats the minimum length; the sum and
// the root stay on the x87 stack, the quotients are stored.
void normalise_offset(GuestContext& c, float g[4], float floor) {
  double sq = driver_dot4_kept(c, g);
  if (sq < floor) return;
  double len = driver_root_kept(c, sq);
  if (len > ldf32(guest_data::NormaliseMinLength)) {
    for (int i = 0; i < 4; ++i) g[i] = static_cast<float>(c.fprec_div(g[i], len));
  }
}

}  // namespace

// (group, centre, outOffset): ST0 = the farthest reach of the members' swept samples.
GUEST_FUNCTION(0x24C580, BodyGroup_EnclosingRadius) {
  uint32_t group = c.g_ecx;
  uint32_t centre = c.arg(0), out = c.arg(1);
  float reach = 0.0f;
  {
    GuestLocal radius(c, 4, 4);
    stf32(radius.addr(), 0.0f);
    for (int32_t i = 0; i < lds32(group + BodyGroupFields::kMembers + PtrArray::kCount); ++i) {
      uint32_t member =
          ld32(ld32(group + BodyGroupFields::kMembers + PtrArray::kEntries) + 4 * static_cast<uint32_t>(i));
      if (body_proxy(c, site(1), member) == 0) continue;
      uint32_t proxy = body_proxy(c, site(2), member);
      c.icall_this(site(3), guest_addr::SweptProxy_FarthestSample, proxy, centre, radius.addr(), out);
    }
    reach = ldf32(radius.addr());
  }
  c.fpush(static_cast<double>(reach));
  c.ret(8);
}

// (group, query record, n): the bounding sphere's centre and radius into the record.
GUEST_FUNCTION(0x24C5F0, BodyGroup_FitBoundingSphere) {
  uint32_t group = c.g_ecx;
  uint32_t q = c.arg(0);
  uint32_t n = c.arg(1);
  if (ld32(group + BodyGroupFields::kMembers + PtrArray::kCount) == 0) {
    c.ret(8);
    return;
  }
  uint32_t centre = q + kQueryCentre;
  {
    GuestLocal g(c, 16, 16);
    uint32_t first = ld32(ld32(group + BodyGroupFields::kMembers + PtrArray::kEntries));
    if (body_proxy(c, site(1), first) != 0) {
      uint32_t proxy = body_proxy(c, site(2), first);
      guest_copy(centre, proxy + SweptProxy::kCentre, 16);
    } else {
      guest_fill32(centre, 0, 4);
    }
    guest_fill32(g.addr(), 0, 4);
    c.call_this(site(3), BodyGroup_EnclosingRadius, group, centre, g.addr());
    stf32(q + kQueryRadius, static_cast<float>(c.fpop()));
    float gv[4];
    for (int i = 0; i < 4; ++i) gv[i] = ldf32(g + kMethodLanes[i]);
    // The squared length and the length stay on the x87 stack; the step, which lives across the
    // calls below, and the offset are stored. The root is skipped only for a sum below zero: an
    // unordered sum takes it too, and gives an unordered length and step.
    double sq = driver_dot4_kept(c, gv);
    double len = 0.0;
    if (!(sq < 0.0)) {
      c.fpush(sq);
      x87_op_fsqrt(c);
      len = c.fpop();
    }
    float step = static_cast<float>(c.fprec_mul(ldf32(guest_data::FloatHalf), len));
    if (sq >= 0.0 && len > ldf32(guest_data::NormaliseMinLength)) {
      for (int i = 0; i < 4; ++i) gv[i] = static_cast<float>(c.fprec_div(gv[i], len));
    }
    float best[4];
    for (int i = 0; i < 4; ++i) best[i] = ldf32(centre + kMethodLanes[i]);
    for (uint32_t k = 0; k < n; ++k) {
      for (int i = 0; i < 4; ++i) {
        stf32(centre + kMethodLanes[i],
              static_cast<float>(
                  c.fprec_add(ldf32(centre + kMethodLanes[i]), c.fprec_mul(step, gv[i]))));
      }
      for (int i = 0; i < 4; ++i) stf32(g + kMethodLanes[i], gv[i]);
      c.call_this(site(4), BodyGroup_EnclosingRadius, group, centre, g.addr());
      float v = static_cast<float>(c.fpop());
      if (v < ldf32(q + kQueryRadius)) {
        stf32(q + kQueryRadius, v);
        for (int i = 0; i < 4; ++i) best[i] = ldf32(centre + kMethodLanes[i]);
      }
      for (int i = 0; i < 4; ++i) gv[i] = ldf32(g + kMethodLanes[i]);
      normalise_offset(c, gv, ldf32(guest_data::FloatZero));
      step = step * ldf32(guest_data::FloatHalf);
    }
    for (int i = 0; i < 4; ++i) stf32(centre + kMethodLanes[i], best[i]);
  }
  c.ret(8);
}

// (body, step): sums the step's motion; at each sample time rings the sample and rests the body
// (slot 21 with 0) when the largest recent sample is below the threshold.
GUEST_FUNCTION(0x24C950, OrientedBodyExt_TrackRest) {
  uint32_t body = c.g_ecx;
  float step = c.arg_f32(0);
  uint32_t monitor = body + RigidBody::kMonitor;
  // The step's motion, the axis's length and unit vector, the turn and the sample's chain stay on
  // the x87 stack; the sums, the countdown and the sample are stored.
  double d[4], axis[3], angle = 0.0;
  uint32_t proxy = ld32(body + RigidBodyExtra::kProxy);
  if (proxy != 0) {
    c.icall_this(site(1), guest_addr::SweptProxy_Update, proxy);
    c.fpop();
    for (int i = 0; i < 4; ++i) d[i] = ldf32(proxy + SweptProxy::kDisplacement + kMethodLanes[i]);
    for (int i = 0; i < 3; ++i) axis[i] = ldf32(proxy + SweptProxy::kRotation + kMethodLanes[i]);
    angle = ldf32(proxy + SweptProxy::kRotation + Vec4::kW);
  } else {
    for (int i = 0; i < 4; ++i) {
      d[i] = c.fprec(static_cast<double>(ldf32(body + RigidBody::kPosition + kMethodLanes[i])) -
                     ldf32(body + RigidBody::kPrevPosition + kMethodLanes[i]));
    }
    GuestLocal r(c, 16, 16);
    GuestLocal out(c, 16, 16);
    driver_quat_store(r.addr(),
                      driver_quat_mul_by_index(
                          c, driver_quat_conj(driver_quat_load(body + RigidBody::kPrevOrientation)),
                          driver_quat_load(body + RigidBody::kOrientation)));
    c.icall_this(site(2), guest_addr::AxisAngle_FromQuat, out.addr(), r.addr());
    for (int i = 0; i < 3; ++i) axis[i] = ldf32(out + kMethodLanes[i]);
    angle = ldf32(out + Vec4::kW);
  }
  for (int i = 0; i < 4; ++i) {
    uint32_t a = body + OrientedBodyExt::kMotionSum + kMethodLanes[i];
    stf32(a, static_cast<float>(c.fprec_add(ldf32(a), d[i])));
  }
  double l2 = c.fprec_add(c.fprec_add(c.fprec_mul(axis[0], axis[0]), c.fprec_mul(axis[1], axis[1])),
                          c.fprec_mul(axis[2], axis[2]));
  if (l2 >= 0.0) {
    double l = driver_root_kept(c, l2);
    if (l > ldf32(guest_data::NormaliseMinLength)) {
      for (double& a : axis) a = c.fprec_div(a, l);
    }
  }
  double turn[4] = {c.fprec_mul(angle, axis[0]), c.fprec_mul(angle, axis[1]),
                    c.fprec_mul(angle, axis[2]), c.fprec_mul(angle, 0.0)};
  for (int i = 0; i < 4; ++i) {
    uint32_t a = body + OrientedBodyExt::kRotationSum + kMethodLanes[i];
    stf32(a, static_cast<float>(c.fprec_add(ldf32(a), turn[i])));
  }
  float left = ldf32(monitor + SleepMonitor::kCountdown) - step;
  stf32(monitor + SleepMonitor::kCountdown, left);
  if (!(left < 0.0f)) {
    c.ret(4);
    return;
  }
  uint32_t rs = body + OrientedBodyExt::kRotationSum;
  uint32_t ms = body + OrientedBodyExt::kMotionSum;
  const double rx = ldf32(rs + Vec4::kX), ry = ldf32(rs + Vec4::kY), rz = ldf32(rs + Vec4::kZ);
  double big_r = driver_root_kept(
      c, c.fprec_add(c.fprec_add(c.fprec_mul(rx, rx), c.fprec_mul(ry, ry)), c.fprec_mul(rz, rz)));
  const double mx = ldf32(ms + Vec4::kX), my = ldf32(ms + Vec4::kY), mz = ldf32(ms + Vec4::kZ);
  double motion =
      c.fprec_add(c.fprec_add(c.fprec_mul(my, my), c.fprec_mul(mx, mx)), c.fprec_mul(mz, mz));
  float sample = static_cast<float>(
      c.fprec_div(c.fprec_add(motion, c.fprec_mul(ldf32(guest_data::FloatThreeTenths), big_r)),
                  ldf32(monitor + SleepMonitor::kPeriod)));
  uint32_t index = ld32(monitor + SleepMonitor::kIndex);
  stf32(ld32(monitor + SleepMonitor::kRing) + 4 * index, sample);
  index += 1;
  st32(monitor + SleepMonitor::kIndex, index);
  guest_fill32(ms, 0, OrientedBodyExt::kSumWords);
  if (index >= ld32(monitor + SleepMonitor::kLength)) st32(monitor + SleepMonitor::kIndex, 0);
  stf32(monitor + SleepMonitor::kCountdown, ldf32(monitor + SleepMonitor::kPeriod));
  c.icall_this(site(3), guest_addr::RigidBody_PeakActivity, body);
  float peak = static_cast<float>(c.fpop());
  if (peak < ldf32(monitor + SleepMonitor::kThreshold)) {
    c.vcall(site(4), body, OrientedBodyExt::kSlotSetActive, 0u);
  }
  c.ret(4);
}

// (sphere out of) the proxy: centre and radius into a kind-0 shape record; AL = 1, or 0 without
// a proxy.
GUEST_FUNCTION(0x24CE80, RigidBody_GetBoundingSphere) {
  uint32_t proxy = ld32(c.g_ecx + RigidBodyExtra::kProxy);
  uint32_t out = c.arg(0);
  if (proxy == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  guest_copy(out + SphereRecord::kCentre, proxy + SweptProxy::kCentre, 16);
  st32(out + SphereRecord::kRadius, ld32(proxy + SweptProxy::kRadius));
  st32(out + ShapeRecord::kKind, ShapeRecord::kKindSphere);
  c.set_al(1);
  c.ret(4);
}

// (world): the three lists' arrays freed and the lists emptied (their steps kept).
GUEST_FUNCTION(0x24CED0, DynamicsWorld_dtor) {
  uint32_t world = c.g_ecx;
  world_list_free(c, site(1), world + DynamicsWorld::kRecords);
  world_list_free(c, site(2), world + DynamicsWorld::kStepRecords);
  world_list_free(c, site(3), world + DynamicsWorld::kBodies);
  c.ret(0);
}

// (body, step): the proxy refreshed when there is one; the step is not read.
GUEST_FUNCTION(0x24CF50, RigidBody_UpdateProxy) {
  uint32_t proxy = ld32(c.g_ecx + RigidBodyExtra::kProxy);
  if (proxy != 0) {
    c.icall_this(site(1), guest_addr::SweptProxy_Update, proxy);
    c.fpop();
  }
  c.ret(4);
}
