// The bodies' scene sync (the simulated pose written into the owner scene object, or into the
// display object in the owner's frame) and the swept sphere of a body's proxy, found by stepping
// its centre towards the farthest sample.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/body_maths.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kSyncLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
constexpr uint32_t kRotationModeQuaternion = 0;

// The body's pose into its scene objects; `orientation` is the body's quaternion or 0.
void sync_scene_object(GuestContext& c, GuestSite site, uint32_t body, uint32_t orientation) {
  uint32_t owner = ld32(body + WorldBody::kSceneObject);
  if (owner == 0) return;
  uint32_t display = ld32(body + RigidBodyExtra::kDisplay);
  if (display == 0) {
    guest_copy(owner + SceneNode::kPosition, body + RigidBody::kPosition, 16);
    st8(owner + SceneNode::kWorldValid, 0);
    if (orientation != 0) {
      guest_copy(owner + SceneNode::kRotation, orientation, 16);
      st8(owner + SceneNode::kWorldValid, 0);
    }
    return;
  }
  DriverQuat conj = driver_quat_conj(driver_quat_load(owner + SceneNode::kRotation));
  GuestLocal m(c, 64, 16), inv(c, 64, 16), v(c, 16, 16), local(c, 16, 16);
  c.icall_this(site(1), guest_addr::BuildRotationMatrix, m.addr(), owner + SceneNode::kRotation,
               kRotationModeQuaternion);
  stf32(m + Matrix4::kTranslation + Vec4::kX, ldf32(owner + SceneNode::kPosition + Vec4::kX));
  stf32(m + Matrix4::kTranslation + Vec4::kY, ldf32(owner + SceneNode::kPosition + Vec4::kY));
  stf32(m + Matrix4::kTranslation + Vec4::kZ, ldf32(owner + SceneNode::kPosition + Vec4::kZ));
  stf32(m + Matrix4::kTranslation + Vec4::kW, ldf32(guest_data::FloatOne));
  c.icall_this(site(2), guest_addr::Matrix4_InverseRigid, m.addr(), inv.addr());
  guest_copy(v.addr(), body + RigidBody::kPosition, 12);
  stf32(v + Vec4::kW, ldf32(guest_data::FloatOne));
  c.icall_std(site(3), guest_addr::Xgx_VectorTransform, local.addr(), v.addr(), inv.addr());
  DriverQuat rot =
      orientation != 0 ? driver_quat_mul(c, conj, driver_quat_load(orientation)) : conj;
  driver_quat_store(display + SceneNode::kRotation, rot);
  st8(display + SceneNode::kWorldValid, 0);
  guest_copy(display + SceneNode::kPosition, local.addr(), 12);
  st32(display + SceneNode::kPosition + Vec4::kW, 0);
  st8(display + SceneNode::kWorldValid, 0);
}

// dir = v / |v| when v.v reaches the floor and |v| beats the minimum length; the sum and the root
// stay on the x87 stack, the direction is stored.
bool sync_direction(GuestContext& c, const float v[4], float floor, float dir[4]) {
  double sq = driver_dot4_kept(c, v);
  if (!(sq >= floor)) return false;
  c.fpush(sq);
  x87_op_fsqrt(c);
  double len = c.fpop();
  if (!(len > ldf32(guest_data::NormaliseMinLength))) return false;
  for (int i = 0; i < 4; ++i) dir[i] = static_cast<float>(c.fprec_div(v[i], len));
  return true;
}

}  // namespace

GUEST_FUNCTION(0x24A2C0, RigidBody_SyncSceneObject) {
  sync_scene_object(c, site, c.g_ecx, 0);
  c.ret(0);
}

// (body, query record, n): the sphere about everything the proxy sweeps this step.
GUEST_FUNCTION(0x24A4E0, RigidBody_FitSweptSphere) {
  uint32_t body = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t n = c.arg(1);
  c.vcall(site(1), body, WorldBody::kSlotGetProxy);
  if (c.g_eax == 0) {
    c.ret(8);
    return;
  }
  c.vcall(site(2), body, WorldBody::kSlotGetProxy);
  uint32_t proxy = c.g_eax;
  uint32_t centre = rec + ContactQuery::kCentre;
  guest_copy(centre, proxy + SweptProxy::kCentre, 16);
  if (ld32(proxy + SweptProxy::kSubSteps) == 0) {
    st32(rec + ContactQuery::kRadius, ld32(proxy + SweptProxy::kRadius));
    c.ret(8);
    return;
  }
  stf32(rec + ContactQuery::kRadius, 0.0f);
  {
    GuestLocal offset(c, 16, 16), reach(c, 4, 4);
    guest_fill32(offset.addr(), 0, 4);
    c.icall_this(site(3), guest_addr::SweptProxy_FarthestSample, proxy, centre, rec + ContactQuery::kRadius,
                 offset.addr());
    float v[4], dir[4];
    for (int i = 0; i < 4; ++i) v[i] = dir[i] = ldf32(offset + kSyncLanes[i]);
    // The length stays on the x87 stack for the step, which lives across the calls below and is
    // stored; each move of the centre is one chain before its store.
    double len = driver_root_kept(c, driver_dot4_kept(c, v));
    float step = static_cast<float>(c.fprec_mul(ldf32(guest_data::FloatHalf), len));
    sync_direction(c, v, 0.0f, dir);
    float best[4];
    for (int i = 0; i < 4; ++i) best[i] = ldf32(centre + kSyncLanes[i]);
    for (uint32_t k = 0; k < n; ++k) {
      for (int i = 0; i < 4; ++i) {
        stf32(centre + kSyncLanes[i], static_cast<float>(c.fprec_add(ldf32(centre + kSyncLanes[i]),
                                                                     c.fprec_mul(step, dir[i]))));
      }
      stf32(reach.addr(), 0.0f);
      c.icall_this(site(4), guest_addr::SweptProxy_FarthestSample, proxy, centre, reach.addr(), offset.addr());
      float r = ldf32(reach.addr());
      if (r < ldf32(rec + ContactQuery::kRadius)) {
        stf32(rec + ContactQuery::kRadius, r);
        for (int i = 0; i < 4; ++i) best[i] = ldf32(centre + kSyncLanes[i]);
      }
      for (int i = 0; i < 4; ++i) v[i] = ldf32(offset + kSyncLanes[i]);
      sync_direction(c, v, ldf32(guest_data::FloatZero), dir);
      step = step * ldf32(guest_data::FloatHalf);
    }
    for (int i = 0; i < 4; ++i) stf32(centre + kSyncLanes[i], best[i]);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x24A850, OrientedBody_SyncSceneObject) {
  sync_scene_object(c, site, c.g_ecx, c.g_ecx + RigidBody::kOrientation);
  c.ret(0);
}
