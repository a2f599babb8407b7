// The projectile's flight: the cross-shaped trail of its emitter pair, the homing steering and
// velocity, and the homing and aimed set-ups and updates.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/projectile.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

namespace Proj = Projectile;
namespace Motion = ProjectileMotionRecord;

// First argument to MotionRecord_SetSegmentVolume in the homing set-up. The segment's far point
// there carries the homing speed on z, while the aimed set-up uses the fixed kAimedSpanZ.
constexpr float kHomingSpan = 0.9f;
constexpr float kAimedSpan = 0.5f;
constexpr float kAimedSpanZ = 2.0f;

// Rounds to single precision at the last moment, so a caller can keep its four components wide
// through the whole sum. The destination must have room for four consecutive floats.
void projectile_store_vec(uint32_t a, const double (&v)[4]) {
  for (uint32_t k = 0; k < 4; ++k) stf32(a + 4 * k, static_cast<float>(v[k]));
}

// The motion record the title's creator routine makes: no stack arguments, EAX = the record.
uint32_t projectile_new_motion(GuestContext& c, uint32_t ret) {
  // The creator's address is read from guest memory at each call, so it must be in place before a
  // set-up runs. A zero result is passed on, and both set-ups test for it.
  c.icall(ret, ld32(guest_data::ReturningProjectile_MotionCreator));
  return c.g_eax;
}

// Steps that end a flight or the wait: the life timer and the removal.
bool projectile_timer_done(uint32_t self) {
  // The negated compare makes a NaN timer count as done, as does exactly zero. Written as t <= 0,
  // a NaN would keep the projectile flying.
  float t = ldf32(self + Proj::kLifeTimer);
  return !(t > ldf32(guest_data::FloatZero));
}

// The stopped projectile's wait: EAX = -1 once over, else 2.
uint32_t projectile_wait(GuestContext& c, uint32_t self) {
  // The difference is rounded to a float first, so the test sees the value that is stored. With a
  // step of 0.5, a timer of 0.6 becomes 0.1 and gives 2, then becomes -0.4 and gives -1.
  float t = static_cast<float>(c.fprec_sub(ldf32(self + Proj::kLifeTimer), ldf32(guest_data::BaseOverFrameRate)));
  stf32(self + Proj::kLifeTimer, t);
  return t < ldf32(guest_data::FloatTenThousandth) ? 0xFFFFFFFFu : 2u;
}

// Shared by both updates, which pass in their own call sites because the site numbers belong to
// the calling function. The roll grows by a fixed amount per call, with no frame-rate factor.
void projectile_spin_and_trail(GuestContext& c, uint32_t ret_get, uint32_t ret_trail, uint32_t self, uint32_t scene,
                               uint32_t m) {
  stf32(scene + SceneNode::kRotation + Vec4::kZ,
        static_cast<float>(c.fprec_add(ldf32(scene + SceneNode::kRotation + Vec4::kZ), ldf32(guest_data::Float_310404))));
  // The rotation was changed in place, so the world-valid flag has to be cleared. The other
  // rotation writes in these functions do the same.
  st8(scene + SceneNode::kWorldValid, 0);
  GuestLocal v(c, Vec4::kSize);
  // This call fills v, and the trail then adds v to the scene position as its centre offset, so
  // the two calls can't be swapped.
  c.icall_this(ret_get, guest_addr::MotionRecord_GetVector232, m, v.addr());
  c.icall_this(ret_trail, guest_addr::Projectile_UpdateTrail, self, Proj::kTrailHalfWidth, v.addr());
}

}  // namespace

// Takes the half-width as float bits and the address of an offset vector, or 0 for none. One
// emitter gets the two ends of a level ribbon across the heading, the other the two ends of an
// upright one, which together form the cross.
GUEST_FUNCTION(0x8C7A0, Projectile_UpdateTrail) {
  uint32_t self = c.g_ecx;
  double w = std::bit_cast<float>(c.arg(0));
  uint32_t offset = c.arg(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The two lookups are independent and zero means no such emitter. Either ribbon can therefore be
  // missing while the other is still updated.
  c.icall_cdecl(site(1), guest_addr::FindEmitterByOwnerAndKey, scene, EmitterPair19::kFirstKey);
  uint32_t e1 = c.g_eax;
  c.icall_cdecl(site(2), guest_addr::FindEmitterByOwnerAndKey, scene, EmitterPair19::kSecondKey);
  uint32_t e2 = c.g_eax;
  // The ribbon centre stays on the x87 stack until the four points are stored.
  double p[4];
  for (uint32_t k = 0; k < 4; ++k) p[k] = ldf32(scene + SceneNode::kPosition + 4 * k);
  // The offset's w is added as well, so it must be 0 for the centre to keep the position's w.
  // MotionRecord_GetVector232 supplies the offset in the flight updates.
  if (offset != 0) {
    for (uint32_t k = 0; k < 4; ++k) p[k] = c.fprec_add(p[k], ldf32(offset + 4 * k));
  }
  // Yaw alone turns the cross. Pitch and the roll added each update leave the ribbon ends where
  // they are.
  double a = ldf32(scene + SceneNode::kRotation + Vec4::kY);
  double s = x87_step::fsin(c, a), co = x87_step::fcos(c, a);
  double zero = ldf32(guest_data::FloatZero);
  // Turns (x, z) about the y axis and adds the centre; y is added unturned and w copied. For x =
  // -0.5, z = 0 and a quarter turn, xr is about 0 and zr is 0.5, so a centre z of 3 gives 3.5.
  auto point = [&](double x, double y, double z, double (&out)[4]) {
    double xr = c.fprec_add(c.fprec_mul(z, s), c.fprec_mul(x, co));
    double zr = c.fprec_sub(c.fprec_mul(z, co), c.fprec_mul(x, s));
    out[0] = c.fprec_add(p[0], xr);
    out[1] = c.fprec_add(p[1], y);
    out[2] = c.fprec_add(p[2], zr);
    out[3] = p[3];
  };
  double h0[4], h1[4], u0[4], u1[4];
  // The negative side goes to point 0 and the positive side to point 1 for both ribbons. Keeping
  // that order from update to update stops a ribbon's edges from changing places.
  point(-w, 0.0, zero, h0);
  point(w, 0.0, zero, h1);
  point(zero, -w, zero, u0);
  point(zero, w, zero, u1);
  GuestLocal ph0(c, Vec4::kSize), ph1(c, Vec4::kSize), pu0(c, Vec4::kSize), pu1(c, Vec4::kSize);
  projectile_store_vec(ph0.addr(), h0);
  projectile_store_vec(ph1.addr(), h1);
  projectile_store_vec(pu0.addr(), u0);
  projectile_store_vec(pu1.addr(), u1);
  if (e1 != 0) {
    c.icall_this(site(3), guest_addr::PointGrid_SetPoint, e1, ph0.addr(), 0u);
    c.icall_this(site(4), guest_addr::PointGrid_SetPoint, e1, ph1.addr(), 1u);
  }
  if (e2 != 0) {
    c.icall_this(site(5), guest_addr::PointGrid_SetPoint, e2, pu0.addr(), 0u);
    c.icall_this(site(6), guest_addr::PointGrid_SetPoint, e2, pu1.addr(), 1u);
  }
  // Given back in the reverse order of their making and before c.ret. In the other functions a
  // block around the locals has the same effect.
  pu1.release();
  pu0.release();
  ph1.release();
  ph0.release();
  c.ret(8);
}

// Copies the position of the object named by the target ID, or of the active character when the ID
// is 0, into the projectile. EAX is the address of that copy on success. On the early return the
// old point and pointer stay as they were.
GUEST_FUNCTION(0x8CB40, Projectile_RefreshTargetPosition) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(self + Proj::kTargetId);
  uint32_t source = 0;
  if (id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
    uint32_t o = c.g_eax;
    // A missing object returns 0, but an object without a scene object returns its own non-zero
    // address. The homing update finishes the flight on zero, so the second case would let it fly
    // on towards the old point.
    if (o == 0 || ld32(o + RegisteredObject::kSceneObject) == 0) {
      c.g_eax = o;
      c.ret(0);
      return;
    }
    source = ld32(o + RegisteredObject::kSceneObject);
  } else {
    source = ld32(guest_data::ActiveCharacterSceneObject);
  }
  // The pointer is set to the projectile's own copy, not to the source, so the target point holds
  // still until the next refresh even if the source moves or goes away.
  GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{source + SceneNode::kPosition});
  st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
  c.g_eax = self + GameObject::kTargetPoint;
  c.ret(0);
}

// AL = 1 when the pitch and yaw were stepped towards the target, 0 when the target is outside
// the cone, set and farther than the unit distance.
GUEST_FUNCTION(0x8CBD0, Projectile_SteerTowardsTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float r[4];
  // The rotation is read before the guest calls, and the results are built from this copy. Its z
  // and w are written back unchanged.
  for (uint32_t k = 0; k < 4; ++k) r[k] = ldf32(scene + SceneNode::kRotation + 4 * k);
  uint32_t target = self + GameObject::kTargetPoint;
  c.icall_this(site(1), guest_addr::GameObject_ElevationToPoint, self, target);
  float e = static_cast<float>(c.fpop());
  // Current angle first, wanted angle second: the difference is added to the current angle below,
  // so swapping them would turn the projectile away. The result is kept wide, although the angle
  // passed in was rounded to a float.
  c.icall_cdecl(site(2), guest_addr::AngleDifference, r[0], e);
  double dp = c.fpop();
  c.icall_this(site(3), guest_addr::GameObject_YawFromPoint, self, target);
  float y = static_cast<float>(c.fpop());
  c.icall_cdecl(site(4), guest_addr::AngleDifference, r[1], y);
  double dy = c.fpop();
  double cone = ldf32(self + Proj::kCone);
  // Both differences must lie within the cone, its edge included. Because the compares are
  // negated, a NaN difference also counts as inside.
  bool turn = !(std::fabs(dp) > cone) && !(std::fabs(dy) > cone);
  // With no target pointer set the cone is not enforced. The angles above still come from the
  // point stored in the object.
  if (!turn && ld32(self + GameObject::kTargetPointer) == 0) turn = true;
  if (!turn) {
    c.icall_this(site(5), guest_addr::GameObject_DistanceTo, self, target);
    // The distance is asked for only when the cone test failed and a target is set. Exactly the
    // unit distance still turns, while 1.5 does not.
    turn = !(c.fpop() > ldf32(guest_data::FloatOne));
  }
  if (!turn) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  double limit = ldf32(self + Proj::kMaxTurn);
  double sp = dp <= limit ? dp : limit;
  double sy = dy <= limit ? dy : limit;
  stf32(scene + SceneNode::kRotation + Vec4::kX, static_cast<float>(c.fprec_add(r[0], sp)));
  stf32(scene + SceneNode::kRotation + Vec4::kY, static_cast<float>(c.fprec_add(r[1], sy)));
  stf32(scene + SceneNode::kRotation + Vec4::kZ, r[2]);
  stf32(scene + SceneNode::kRotation + Vec4::kW, r[3]);
  st8(scene + SceneNode::kWorldValid, 0);
  c.g_eax = 1;
  c.ret(0);
}

// Takes the motion record and the speed as float bits, and pops 8. It reads the rotation as it
// stands, so a steering step has to come before it to affect the same update.
GUEST_FUNCTION(0x8CD00, Projectile_SetVelocityFromHeading) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  float speed = std::bit_cast<float>(c.arg(1));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal mat(c, Matrix4::kSize), v(c, Vec4::kSize), o(c, Vec4::kSize);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, mat.addr(), scene + SceneNode::kRotation,
                 Proj::kRotationMode);
    // Forward is negative z: with no rotation a speed of 2.5 gives (0, 0, -2.5). The zero w keeps
    // any translation in the matrix out of a direction.
    GuestVec4{v.addr()}.store({{0.0f, 0.0f, -speed, 0.0f}});
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, o.addr(), v.addr(), mat.addr());
    c.icall_this(site(3), guest_addr::MotionRecord_SetFromVector, m, o.addr());
  }
  c.ret(8);
}

// EAX = 2 started, 1 without model IDs, -1 on failure.
GUEST_FUNCTION(0x8CDA0, Projectile_SetupHoming) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kModelTypeId) == Proj::kNoModel ||
      ld32(self + GameObject::kModelVariantId) == Proj::kNoModel) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  // The object's own model type is used here, before it is overwritten below, so this call has to
  // come first.
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ld32(self + GameObject::kModelVariantId),
               ld32(self + GameObject::kModelTypeId), 0u, 0u, 1u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // EAX still holds the attach result, since reading the scene pointer makes no guest call. A new
  // guest call in between would lose it.
  if (c.g_eax == 0 || scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Replaced before the motion record is made, so the new type stays in the object even when the
  // creator then returns zero.
  st32(self + GameObject::kModelTypeId, Proj::kHomingModelType);
  uint32_t m = projectile_new_motion(c, site(2));
  if (m == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  {
    GuestLocal a(c, Vec4::kSize), b(c, Vec4::kSize);
    guest_fill32(a.addr(), 0, 4);
    // The segment runs from the zero vector to (0, 0, speed). The update adds the same speed to
    // the flown distance, so the segment is as long as one update's travel.
    GuestVec4{b.addr()}.store({{0.0f, 0.0f, ldf32(self + Proj::kHomingSpeed), 0.0f}});
    // The update finds the record again through this link and asks for removal when it is zero.
    c.icall_this(site(3), guest_addr::SceneObject_SetLink328, scene, m);
    c.vcall(site(4), m, Motion::kSlotStart);
    c.icall_this(site(5), guest_addr::MotionRecord_SetSegmentVolume, m, kHomingSpan, a.addr(), b.addr());
    // The speed is read with ld32 because the slot takes the float's bits as an argument; a
    // numeric conversion would turn 1.5 into 1.
    c.vcall(site(6), self, Proj::kSlotSetVelocity, m, ld32(self + Proj::kHomingSpeed));
    c.icall_this(site(7), guest_addr::Record_SetVector76, m, ld32(scene + SceneNode::kPosition + Vec4::kX),
                 ld32(scene + SceneNode::kPosition + Vec4::kY), ld32(scene + SceneNode::kPosition + Vec4::kZ),
                 ld32(scene + SceneNode::kPosition + Vec4::kW));
  }
  // Or-ed in so the record's other flag bits survive.
  st8(m + Motion::kFlags, ld8(m + Motion::kFlags) | Motion::kFlagActive);
  c.icall_this(site(8), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, Proj::kGroupMask);
  c.icall_this(site(9), guest_addr::GameObject_SpawnEmitterPair19, self);
  stf32(self + Proj::kLifeTimer, Proj::kLaunchTimer);
  stf32(self + Proj::kFlown, 0.0f);
  st32(self + GameObject::kBehaviourState, Proj::kStateFlying);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2 to keep the object, -1 to remove it.
GUEST_FUNCTION(0x8CF10, Projectile_UpdateHoming) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The scene pointer itself is not tested, so the update relies on a set-up that found one. A
  // missing record ends the object at once, whatever its state.
  uint32_t m = ld32(scene + SceneObject::kLinkB);
  if (m == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  if (state == Proj::kStateStopped) {
    c.g_eax = projectile_wait(c, self);
    c.ret(0);
    return;
  }
  // A state that is neither flying nor stopped keeps the object and changes nothing.
  if (state != Proj::kStateFlying) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // Finishing is the default, and only the innermost path can clear it. Any failed test below
  // therefore falls through to Projectile_Finish.
  bool finish = true;
  // Steering comes first so the velocity follows the new heading. Both calls are made even on the
  // update that ends the flight.
  c.vcall(site(1), self, Proj::kSlotSteer);
  c.vcall(site(2), self, Proj::kSlotSetVelocity, m, ld32(self + Proj::kHomingSpeed));
  if (!(ldf32(m + Motion::kContact) > ldf32(guest_data::FloatTenThousandth)) && !projectile_timer_done(self)) {
    double rate = c.fprec_mul(ldf32(guest_data::Float_2F0A98), ldf32(guest_data::BaseOverFrameRate));
    stf32(self + Proj::kLifeTimer, static_cast<float>(c.fprec_sub(ldf32(self + Proj::kLifeTimer), rate)));
    // The flown distance grows by the whole speed at each update, while the timer above falls by
    // an amount scaled with the frame rate.
    float flown = static_cast<float>(c.fprec_add(ldf32(self + Proj::kFlown), ldf32(self + Proj::kHomingSpeed)));
    stf32(self + Proj::kFlown, flown);
    double drop = ldf32(self + Proj::kDropDistance);
    // The range is twice the drop distance, its end included. With a drop distance of 4 and a
    // speed of 1.5, 6.5 becomes 8 and goes on, while 7 becomes 8.5 and ends.
    if (!(flown > c.fprec_add(drop, drop))) {
      projectile_spin_and_trail(c, site(3), site(4), self, scene, m);
      if (ldf32(self + Proj::kFlown) > ldf32(self + Proj::kDropDistance)) {
        // Moves the vertical speed a fixed share of the way to its limit. With a share of 0.5 and
        // a limit of -4, a speed of 0 becomes -2.
        double vs = ldf32(m + Motion::kVerticalSpeed);
        double step = c.fprec_mul(ldf32(guest_data::Float_2F3888), c.fprec_sub(ldf32(guest_data::Float_30C754), vs));
        stf32(m + Motion::kVerticalSpeed, static_cast<float>(c.fprec_add(vs, step)));
      }
      // Refreshed after this update's steering, so the new point is first used by the next one.
      // The trail has already been moved when a zero here ends the flight.
      c.vcall(site(5), self, Proj::kSlotRefreshTarget);
      finish = c.g_eax == 0;
    }
  }
  if (finish) {
    // EAX is left as Projectile_Finish returns it, so that routine decides whether the object is
    // kept.
    c.icall_this(site(6), guest_addr::Projectile_Finish, self);
  } else {
    c.g_eax = 2;
  }
  c.ret(0);
}

// EAX = 2 launched, -1 on failure; pops 4.
GUEST_FUNCTION(0x8D0A0, Projectile_SetupAimed) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  // The model IDs come from the launch record and are not checked for kNoModel, unlike in the
  // homing set-up.
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ld32(rec + ProjectileLaunchRecord::kModelVariant),
               ld32(rec + ProjectileLaunchRecord::kModelType), 0u, 0u, 1u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (c.g_eax == 0 || scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  st32(self + GameObject::kModelTypeId, Proj::kAimedModelType);
  uint32_t m = projectile_new_motion(c, site(2));
  if (m == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  {
    GuestLocal a(c, Vec4::kSize), b(c, Vec4::kSize), t(c, Vec4::kSize), vl(c, Vec4::kSize);
    guest_fill32(a.addr(), 0, 4);
    GuestVec4{b.addr()}.store({{0.0f, 0.0f, kAimedSpanZ, 0.0f}});
    // The field holds the address of a position, not an object ID. When it is zero, the active
    // character's scene object is asked to fill in the aim point.
    uint32_t target = ld32(rec + ProjectileLaunchRecord::kTarget);
    if (target == 0) {
      c.icall_cdecl(site(3), guest_addr::InvokeLinked324Slot75, t.addr(), ld32(guest_data::ActiveCharacterSceneObject));
    } else {
      GuestVec4{t.addr()}.copy_from(GuestVec4{target});
    }
    float d[4];
    for (uint32_t k = 0; k < 4; ++k) {
      d[k] = static_cast<float>(c.fprec_sub(ldf32(t.addr() + 4 * k), ldf32(scene + SceneNode::kPosition + 4 * k)));
    }
    st8(scene + SceneNode::kRotationMode, Proj::kRotationMode);
    st8(scene + SceneNode::kWorldValid, 0);
    double zero = ldf32(guest_data::FloatZero);
    // Only x, y and z enter the sum; w is set to zero afterwards. The sum, root and reciprocal
    // stay wide, and the components are rounded once when stored.
    double q = c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_add(c.fprec_mul(d[2], d[2]), c.fprec_mul(d[1], d[1])));
    d[3] = static_cast<float>(zero);
    if (q >= zero) {
      double len = c.fprec_sqrt(q);
      // A shorter offset is left unscaled, which avoids dividing by zero. A target at the launch
      // point thus gives a zero velocity.
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double f = c.fprec_div(ldf32(guest_data::FloatOne), len);
        for (int k = 0; k < 3; ++k) d[k] = static_cast<float>(c.fprec_mul(d[k], f));
        d[3] = static_cast<float>(c.fprec_mul(zero, f));
      }
    }
    // Both signs are turned because forward is negative z. A direction of (0, 0, -1) gives yaw 0,
    // and (1, 0, 0) gives minus half pi.
    stf32(scene + SceneNode::kRotation + Vec4::kY, static_cast<float>(x87_step::fpatan(c, -d[0], -d[2])));
    st8(scene + SceneNode::kWorldValid, 0);
    double pitch;
    // Rounding can leave a normalised y just beyond 1, where the arcsine is undefined, so such
    // values take the half-pi constants directly.
    if (d[1] < ldf32(guest_data::FloatMinusOne)) {
      pitch = ldf32(guest_data::FloatMinusHalfPi);
    } else if (d[1] > ldf32(guest_data::FloatOne)) {
      pitch = ldf32(guest_data::FloatHalfPi);
    } else {
      c.fpush(d[1]);
      c.icall(site(4), guest_addr::Crt_asin);
      pitch = c.fpop();
    }
    stf32(scene + SceneNode::kRotation + Vec4::kX, static_cast<float>(pitch));
    st8(scene + SceneNode::kWorldValid, 0);
    double speed = ldf32(self + Proj::kSpeed);
    for (uint32_t k = 0; k < 4; ++k) stf32(vl.addr() + 4 * k, static_cast<float>(c.fprec_mul(d[k], speed)));
    c.icall_this(site(5), guest_addr::SceneObject_SetLink328, scene, m);
    c.vcall(site(6), m, Motion::kSlotStart);
    c.icall_this(site(7), guest_addr::MotionRecord_SetSegmentVolume, m, kAimedSpan, a.addr(), b.addr());
    c.icall_this(site(8), guest_addr::MotionRecord_SetFromVector, m, vl.addr());
  }
  // The falling part of the aimed update measures its pitch from this point, so it must be set
  // before the first update.
  GuestVec4{m + Motion::kStart}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  st8(m + Motion::kFlags, ld8(m + Motion::kFlags) | Motion::kFlagActive);
  c.icall_this(site(9), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, Proj::kGroupMask);
  c.icall_this(site(10), guest_addr::GameObject_SpawnEmitterPair19, self);
  stf32(self + Proj::kFlown, 0.0f);
  st32(self + GameObject::kBehaviourState, Proj::kStateFlying);
  stf32(self + Proj::kLifeTimer, Proj::kLaunchTimer);
  // Copied as raw bits; the update compares it with the flown distance to decide when the fall
  // begins.
  st32(self + Proj::kDropDistance, ld32(rec + ProjectileLaunchRecord::kDropDistance));
  c.g_eax = 2;
  c.ret(4);
}

// EAX = 2 to keep the object, -1 to remove it.
GUEST_FUNCTION(0x8D460, Projectile_UpdateAimed) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t m = ld32(scene + SceneObject::kLinkB);
  if (m == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  if (state == Proj::kStateStopped) {
    c.g_eax = projectile_wait(c, self);
    c.ret(0);
    return;
  }
  if (state != Proj::kStateFlying) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  bool finish = true;
  // The aimed flight neither steers nor sets its velocity again; it relies on the velocity given
  // at launch.
  if (!(ldf32(m + Motion::kContact) > ldf32(guest_data::FloatTenThousandth)) && !projectile_timer_done(self)) {
    double rate = c.fprec_mul(ldf32(guest_data::Float_2F0A98), ldf32(guest_data::BaseOverFrameRate));
    stf32(self + Proj::kLifeTimer, static_cast<float>(c.fprec_sub(ldf32(self + Proj::kLifeTimer), rate)));
    float flown = static_cast<float>(c.fprec_add(ldf32(self + Proj::kFlown), ldf32(self + Proj::kSpeed)));
    stf32(self + Proj::kFlown, flown);
    // The range is the fixed constant, not twice the drop distance. At a speed of 2, 98 becomes
    // 100 and goes on, and the next update ends the flight.
    if (!(flown > ldf32(guest_data::FloatHundred))) {
      finish = false;
      projectile_spin_and_trail(c, site(1), site(2), self, scene, m);
      if (ldf32(self + Proj::kFlown) > ldf32(self + Proj::kDropDistance)) {
        double vs = ldf32(m + Motion::kVerticalSpeed);
        // The reciprocal is formed first and then multiplied, which can round differently from one
        // division. With a fall speed of -10, a divisor of 4 and a current speed of 0, the step is
        // -2.5.
        double f = c.fprec_div(ldf32(guest_data::FloatOne), ldf32(self + Proj::kFallDivisor));
        double step = c.fprec_mul(c.fprec_sub(ldf32(self + Proj::kFallSpeed), vs), f);
        stf32(m + Motion::kVerticalSpeed, static_cast<float>(c.fprec_add(vs, step)));
        // The offset from the launch point stays on the x87 stack into the arctangent.
        double d[4];
        for (uint32_t k = 0; k < 4; ++k) {
          d[k] = c.fprec_sub(ldf32(scene + SceneNode::kPosition + 4 * k), ldf32(m + Motion::kStart + 4 * k));
        }
        double zero = ldf32(guest_data::FloatZero);
        double h2 = c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[2], d[2]));
        double h = h2 >= zero ? c.fprec_sqrt(h2) : zero;
        // Pitch follows the straight line from the launch point, not the current velocity. A drop
        // of 3 over a level distance of 4 gives atan2(-3, 4), about -0.64.
        stf32(scene + SceneNode::kRotation + Vec4::kX, static_cast<float>(x87_step::fpatan(c, d[1], h)));
        st8(scene + SceneNode::kWorldValid, 0);
      }
      // Set after the guest calls above, which may leave other values in EAX. When finishing, the
      // result of Projectile_Finish stands instead.
      c.g_eax = 2;
    }
  }
  if (finish) c.icall_this(site(3), guest_addr::Projectile_Finish, self);
  c.ret(0);
}
