// The diving forager: flies at its target, falls to the floor or for four seconds, then lands
// with its impact, a camera shake and, close enough, a take from the target.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kDiveVariant = 0x020000B4;
// Float constants that are copied or passed unchanged are held as bit patterns, so they move as
// plain words without a float conversion.
constexpr uint32_t kDiveDefaultSpeed = 0x3E4CCCCDu;  // 0.2
constexpr uint32_t kDiveFloorY = 0x3F19999Au;        // 0.6
constexpr uint32_t kDiveFlySound = 0x1AF00170;
constexpr uint32_t kDiveAttachKey = 0x0200005F;
constexpr uint32_t kDiveAttachType = 0x0100000D;
constexpr uint32_t kDiveShake = 0x41F00000u;         // 30.0
constexpr uint32_t kDiveRumble = 0x3E800000u;        // 0.25
constexpr uint32_t kDiveTake = 100;
constexpr float kDiveFallTime = 4.0f;
// State 0 is the resting state and has no constant, since no branch of the update matches it. Fly
// lasts one update and moves to fall, fall moves to land, and land returns to 0.
constexpr uint32_t kDiveStateFly = 1;
constexpr uint32_t kDiveStateFall = 2;
constexpr uint32_t kDiveStateLand = 3;

}  // namespace

// Out of the scene: the motion stopped and marked, group 0 left, the model hidden, the second
// attachment removed.
GUEST_FUNCTION(0x68FC0, DivingForager_Detach) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // This is the motion record that the set-up links to the scene object. It is used without a null
  // test, so the link must be made before the first call here.
  uint32_t motion = ld32(scene + SceneObject::kLinkB);
  c.vcall(site(1), motion, ForagerMotion::kSlotStop);
  st8(motion + ForagerMotion::kFlags, ld8(motion + ForagerMotion::kFlags) | ForagerMotion::kDetached);
  c.icall_this(site(2), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  uint32_t item = object_interface_model_item_of_scene(scene);
  // Bit 0 is cleared here and set again when a flight starts. An object without a model item skips
  // this step.
  if (item != 0) st8(item + FiveModeItem::kNodeFlags, ld8(item + FiveModeItem::kNodeFlags) & ~1u);
  // The jump hands over this function's own return address, so the attachment routine returns
  // straight to the caller and no c.ret follows.
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_RemoveAttachment);
}

// Answers the new object in EAX, or 0 when the allocation fails, in which case no constructor
// runs.
GUEST_FUNCTION(0x699D0, DivingForager_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::DivingForager_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, DivingForager::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    // State 0 marks the new block as needing clean-up if a constructor below unwinds. State -1
    // afterwards says there is nothing left to undo.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // The table is stored after the base constructor, so the object ends with this class's vtable
    // whatever the base left in that word.
    st32(self, guest_data::DivingForager_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + DivingForager::kParams);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// No c.ret is needed here, because the one inside the creator already completes the guest call.
GUEST_FUNCTION(0x69A50, DivingForager_CreateStub) { DivingForager_Create(); }

// EAX = 2, or -1 without a scene object, model, motion record or resource.
GUEST_FUNCTION(0x69450, DivingForager_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t fail = 0xFFFFFFFFu;
  if (scene == 0) {
    c.g_eax = fail;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kDiveVariant, 0u, 0u, 0u, 1u);
  if (c.g_eax == 0) {
    c.g_eax = fail;
    c.ret(0);
    return;
  }
  // The creator is called through a pointer held in guest data, so that word must be filled in
  // before any set-up runs.
  c.icall(site(2), ld32(guest_data::ReturningProjectile_MotionCreator));
  uint32_t motion = c.g_eax;
  if (motion == 0) {
    c.g_eax = fail;
    c.ret(0);
    return;
  }
  st8(motion + ForagerMotion::kFlags, ld8(motion + ForagerMotion::kFlags) | ForagerMotion::kCreated);
  c.icall_this(site(3), guest_addr::SceneObject_SetLink328, scene, motion);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec == 0) {
    c.g_eax = fail;
    c.ret(0);
    return;
  }
  // The impact words and the speed are copied into the object, so the update reads them from there
  // and not from the resource.
  st32(self + DivingForager::kImpactA, ld32(rec + DivingForagerResource::kImpactA));
  st32(self + DivingForager::kImpactB, ld32(rec + DivingForagerResource::kImpactB));
  st32(self + DivingForager::kSpeed, ld32(rec + DivingForagerResource::kSpeed));
  // The test is on the float value, so both 0.0 and -0.0 in the resource are replaced by 0.2.
  if (ldf32(rec + DivingForagerResource::kSpeed) == 0.0f) st32(self + DivingForager::kSpeed, kDiveDefaultSpeed);
  c.icall_this(site(4), guest_addr::Object_SetModelGroupMask, self, 1u);
  c.vcall(site(5), self, DivingForager::kSlotStart, 0u, 0u);
  c.vcall(site(6), self, DivingForager::kSlotParams, self + DivingForager::kParams);
  stf32(self + DivingForager::kTimer + CountdownTimer::kRemaining, 0.0f);
  // The forager starts hidden and stopped. This has to follow the linking of the motion above,
  // since the detach step reads the motion back from the scene object.
  c.call_this(site(7), DivingForager_Detach, self);
  // The flag is cleared near the end, so a set-up that failed earlier leaves it as it was.
  st8(self + DivingForager::kDisabled, 0);
  st32(self + GameObject::kBehaviourState, 0);
  st32(self + DivingForager::kTargetId, 0);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2, or -1 while disabled.
GUEST_FUNCTION(0x69020, DivingForager_Update) {
  uint32_t self = c.g_ecx;
  if (ld8(self + DivingForager::kDisabled) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // This is the address of the live position, not a copy. The snap to the floor writes through it,
  // and the landing later reads the snapped value.
  uint32_t own = scene + SceneObjectApi::kPosition;
  // The target is looked up by its ID on each enabled update and no pointer is kept, so a 0 answer
  // simply skips the steps that touch it.
  c.icall_cdecl(site(1), guest_addr::FindObjectByIdOfClass, ld32(self + DivingForager::kTargetId));
  uint32_t target = c.g_eax;
  c.icall_this(site(2), guest_addr::GameObject_ApplyCameraAxes, self, self + DivingForager::kParams);
  if (target != 0) {
    // The point is refreshed while the target is found. If the lookup fails, the last point stays
    // and a flight begun then aims at it.
    guest_copy(self + GameObject::kTargetPoint, ld32(target + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition,
               Vec4::kSize);
    c.icall_cdecl(site(3), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
    // The answer is a byte, so the upper bits of EAX are masked off before the test.
    if ((c.g_eax & 0xFF) == 0) {
      // Losing the owner test forces a landing from whatever state the object is in. Clearing the
      // local target as well makes that landing take nothing.
      target = 0;
      st32(self + GameObject::kBehaviourState, kDiveStateLand);
      st32(self + DivingForager::kTargetId, 0);
    }
  }
  // The state is read after the target test, so a forced landing is carried out in this same
  // update.
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  {
    // The enclosing block ends the lifetime of both guest locals before c.ret runs.
    GuestLocal p(c, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize);
    if (state == kDiveStateFly) {
      guest_copy(p.addr(), own, Vec4::kSize);
      uint32_t t = self + GameObject::kTargetPoint;
      // The direction to the target stays on the x87 stack until the velocity is stored.
      double d[3];
      for (uint32_t k = 0; k < 3; ++k) d[k] = c.fprec_sub(ldf32(t + 4 * k), ldf32(p + 4 * k));
      // Worked example: from (0, 5, 0) to (3, 5, 4) the difference is (3, 0, 4), s is 25 and the
      // length 5. Scaling by 1/5 gives (0.6, 0, 0.8), and a speed of 0.5 gives the velocity (0.3,
      // 0, 0.4).
      double s = c.fprec_add(c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[1], d[1])), c.fprec_mul(d[2], d[2]));
      if (s >= static_cast<double>(ldf32(guest_data::FloatZero))) {
        c.fpush(s);
        x87_op_fsqrt(c);
        double len = c.fpop();
        // A length at or below the minimum is not divided by. The small difference then stays as
        // it is and is still multiplied by the speed.
        if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
          double f = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
          for (double& x : d) x = c.fprec_mul(x, f);
        }
      }
      double speed = static_cast<double>(ldf32(self + DivingForager::kSpeed));
      for (uint32_t k = 0; k < 3; ++k) stf32(v + 4 * k, static_cast<float>(c.fprec_mul(d[k], speed)));
      // The product with zero is kept because it depends on the speed: a negative speed gives
      // -0.0, and an infinite or NaN speed gives NaN.
      stf32(v + Vec4::kW, static_cast<float>(c.fprec(0.0 * speed)));
      uint32_t motion = ld32(scene + SceneObject::kLinkB);
      c.icall_this(site(4), guest_addr::MotionRecord_SetFromVector, motion, v.addr());
      st8(motion + ForagerMotion::kFlags, ld8(motion + ForagerMotion::kFlags) & ~ForagerMotion::kDetached);
      if (scene != 0) c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
      uint32_t item = object_interface_model_item_of_scene(scene);
      if (item != 0) {
        // Undoes the hiding done by the detach step, just as the motion flag was cleared above.
        st8(item + FiveModeItem::kNodeFlags, ld8(item + FiveModeItem::kNodeFlags) | 1u);
        st8(item + SceneObjectApi::kWorldValid, 0);
      }
      stf32(self + DivingForager::kTimer + CountdownTimer::kRemaining, kDiveFallTime);
      // The clock is stored with the four seconds so that the countdown starts from this moment
      // and not from an older reading.
      st32(self + DivingForager::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      c.icall_cdecl(site(6), guest_addr::Sound_StartAtPoint, kDiveFlySound, p.addr());
      c.icall_this(site(7), guest_addr::GameObject_EnsureAttachment, self, 1u, 0u, kDiveAttachKey, kDiveAttachType);
      // The fall branch first runs on the next update, because the branches form one else-if
      // chain.
      st32(self + GameObject::kBehaviourState, kDiveStateFall);
    } else if (state == kDiveStateFall) {
      uint32_t y = own + Vec4::kY;
      // The floor is tested before the timer, so a forager at or below 0.6 lands without the timer
      // being asked.
      if (ldf32(y) <= ldf32(guest_data::FloatSixTenths)) {
        st32(y, kDiveFloorY);
        st8(scene + SceneObjectApi::kWorldValid, 0);
        st32(self + GameObject::kBehaviourState, kDiveStateLand);
      } else {
        c.icall_this(site(8), guest_addr::CountdownTimer_Update, self + DivingForager::kTimer);
        // A zero byte means time is left, and the falling slot runs. Otherwise the forager lands
        // at whatever height it has reached.
        if ((c.g_eax & 0xFF) == 0) {
          c.vcall(site(9), self, DivingForager::kSlotFalling);
        } else {
          st32(self + GameObject::kBehaviourState, kDiveStateLand);
        }
      }
    } else if (state == kDiveStateLand) {
      // The impact and the shake come before the detach step, while the forager is still in the
      // scene.
      c.icall_this(site(10), guest_addr::DivingForager_SpawnImpact, self);
      c.icall_cdecl(site(11), guest_addr::CameraShakeAndRumbleAt, ld32(own + Vec4::kX), ld32(own + Vec4::kY),
                    ld32(own + Vec4::kZ), ld32(own + Vec4::kW), kDiveShake, kDiveRumble, 1u);
      c.call_this(site(12), DivingForager_Detach, self);
      if (target != 0) {
        c.icall_cdecl(site(13), guest_addr::DistanceSquared3D, own,
                      ld32(target + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition);
        // The distance comes back on the x87 stack and has to be popped to keep that stack
        // balanced. It is squared, so a limit of 2.0 means about 1.41 units.
        double d2 = c.fpop();
        if (d2 < static_cast<double>(ldf32(guest_data::FloatTwo))) {
          c.icall_this(site(14), guest_addr::ReservableTarget_TakeAmount, target, kDiveTake);
          c.icall_this(site(15), guest_addr::ReservableTarget_ReleaseReservation, target);
        }
      }
      // The target ID is kept here, but with state 0 the branches above stay idle until the state
      // is changed.
      st32(self + GameObject::kBehaviourState, 0);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
