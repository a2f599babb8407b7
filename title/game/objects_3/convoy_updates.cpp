// The convoy spawner's and the launcher's updates. The convoy spawner's update: a traveller every
// four seconds on the spawner's path, linked into its chain, and every traveller's position offered
// to the extenders in its resource slots.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

namespace Convoy = PathConvoy;

constexpr uint32_t kExtenderSlots = 8;
constexpr uint32_t kStopped = 1u << 3;  // of the launcher's state word
constexpr uint32_t kLaunchKey41 = 0x41000120u;
constexpr uint32_t kBurstType = 0x0400006Au;
constexpr uint32_t kFlightAnimation = 0x09000002u;
constexpr uint32_t kLaunchedLifetime = 1028;  // launched object's CountdownTimer
constexpr uint32_t kCurrentAnimation = 964;   // GameObject
constexpr uint32_t kSceneRotation = 216;      // Vec4
constexpr uint32_t kLaunchAnimation = 0x09000004u;
constexpr uint32_t kFlightStarted = 968;            // GameObject word set when the flight starts
constexpr uint32_t kFlightValueBits = 0x41200000u;  // 10.0
constexpr uint8_t kRotationMode = 4;
constexpr float kForwardStep = -0.17f;

// A copy of the object's scene position; an object without a scene object gives the origin.
void copy_scene_position(uint32_t obj, uint32_t to) {
  uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestVec4{to}.copy_from(GuestVec4{scene + Convoy::kScenePosition});
  } else {
    guest_fill32(to, 0, 4);
  }
}

}  // namespace

GUEST_FUNCTION(0x58AF0, TimerIdObjectA_Update) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal p(c, Vec4::kSize), q(c, Vec4::kSize);
    copy_scene_position(self, p.addr());
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + Convoy::kTimer);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory,
                   Convoy::kSpawnKey41, Convoy::kSpawnKey42, p.addr(), 0u, 0u);
      uint32_t obj = c.g_eax;
      if (obj != 0) {
        c.icall_this(site(3), guest_addr::GameObject_StartPathFollower, obj,
                     ld32(self + Convoy::kPathId), 0u);
        c.icall_this(site(4), guest_addr::ListNode_InsertAfterIfUnlinked, self + Convoy::kChainNode,
                     obj + Convoy::kChainNode);
      }
      st32(self + Convoy::kTimer + CountdownTimer::kRemaining, Convoy::kTimerBits);
      st32(self + Convoy::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    c.icall_std(site(5), guest_addr::ListNode_NextPayload, self + Convoy::kChainNode);
    uint32_t traveller = c.g_eax;
    while (traveller != 0) {
      // A traveller without a scene object has no position to offer.
      bool placed = ld32(traveller + RegisteredObject::kSceneObject) != 0;
      for (uint32_t slot = 0; placed && slot < kExtenderSlots; ++slot) {
        c.icall_this(site(6), guest_addr::RegisteredObject_GetResourceData, self, slot, 0u);
        uint32_t extender = c.g_eax;
        if (extender == 0) continue;
        copy_scene_position(traveller, q.addr());
        c.icall_this(site(7), guest_addr::ExtenderObject_Approach, extender, q.addr(),
                     ld32(traveller + RegisteredObject::kSerialId));
      }
      c.icall_std(site(8), guest_addr::ListNode_NextPayload, traveller + Convoy::kChainNode);
      traveller = c.g_eax;
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// The launcher: every four seconds an object with the launcher's lifetime, linked into its
// chain; a launched object in flight that comes near the target in resource slot 0 switches its
// model. Once stopped, the launcher bursts and destroys every linked object and answers -1.
GUEST_FUNCTION(0x58D20, TimerIdObjectB_Update) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal p(c, Vec4::kSize), r(c, Vec4::kSize);
    copy_scene_position(self, p.addr());
    if ((ld32(self + GameObject::kBehaviourState) & kStopped) != 0) {
      c.icall_std(site(1), guest_addr::ListNode_NextPayload, self + Convoy::kChainNode);
      uint32_t launched = c.g_eax;
      while (launched != 0) {
        uint32_t scene = ld32(launched + RegisteredObject::kSceneObject);
        if (scene != 0)
          c.icall_cdecl(site(2), guest_addr::SpawnTypedObjectAtObject, kBurstType, scene, 0u);
        c.icall_std(site(3), guest_addr::ListNode_NextPayload, launched + Convoy::kChainNode);
        uint32_t next = c.g_eax;
        c.icall_this(site(4), guest_addr::RegisteredObject_Destroy, launched);
        launched = next;
      }
      c.g_eax = 0xFFFFFFFFu;
    } else {
      c.icall_this(site(5), guest_addr::CountdownTimer_Update, self + Convoy::kTimer);
      if (c.al() != 0) {
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        if (scene != 0) {
          GuestVec4{r.addr()}.copy_from(GuestVec4{scene + kSceneRotation});
        } else {
          guest_fill32(r.addr(), 0, 4);
        }
        c.icall_this(site(6), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory,
                     kLaunchKey41, Convoy::kSpawnKey42, p.addr(), r.addr(),
                     ld32(self + RegisteredObject::kResourceNode));
        uint32_t obj = c.g_eax;
        if (obj != 0) {
          c.icall_this(site(7), guest_addr::ListNode_InsertAfterIfUnlinked,
                       self + Convoy::kChainNode, obj + Convoy::kChainNode);
          st32(obj + kLaunchedLifetime + CountdownTimer::kRemaining,
               ld32(self + SavedFlags::kSeconds));
          st32(obj + kLaunchedLifetime + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        }
        st32(self + Convoy::kTimer + CountdownTimer::kRemaining, Convoy::kTimerBits);
        st32(self + Convoy::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
      c.icall_std(site(8), guest_addr::ListNode_NextPayload, self + Convoy::kChainNode);
      uint32_t launched = c.g_eax;
      while (launched != 0) {
        if (ld32(launched + kCurrentAnimation) == kFlightAnimation) {
          c.icall_this(site(9), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
          uint32_t target = c.g_eax;
          uint32_t ts = target != 0 ? ld32(target + RegisteredObject::kSceneObject) : 0;
          uint32_t ls = ld32(launched + RegisteredObject::kSceneObject);
          // Objects without a scene object have no position to compare.
          if (ts != 0 && ls != 0) {
            float dx = ldf32(ts + Convoy::kScenePosition + Vec4::kX) -
                       ldf32(ls + Convoy::kScenePosition + Vec4::kX);
            float dz = ldf32(ts + Convoy::kScenePosition + Vec4::kZ) -
                       ldf32(ls + Convoy::kScenePosition + Vec4::kZ);
            double d2 = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
            if (d2 < ldf32(guest_data::FloatTwo)) {
              c.icall_this(site(10), guest_addr::ParamBlockObject_SwitchModel, launched);
            }
          }
        }
        c.icall_std(site(11), guest_addr::ListNode_NextPayload, launched + Convoy::kChainNode);
        launched = c.g_eax;
      }
      c.g_eax = 2;
    }
  }
  c.ret(0);
}

// The launched object: its lifetime, the camera axes, the flight animation once the launch
// animation is current, and 0.17 units along its forward axis every update. Answers its result
// word (-1 from the update after the lifetime ran out).
GUEST_FUNCTION(0x58C10, ParamBlockObject_Update) {
  namespace PB = ParamBlockObject3024E8;
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + PB::kTimer);
  if (c.al() != 0) st32(self + PB::kLifeWord, 0xFFFFFFFFu);
  c.icall_this(site(2), guest_addr::GameObject_ApplyCameraAxes, self, self + PB::kParamBlock);
  if (ld32(self + kCurrentAnimation) == kLaunchAnimation) {
    c.icall_this(site(3), guest_addr::GameObject_RestartAnimation, self, kFlightAnimation);
    st32(self + PB::kValue, kFlightValueBits);
    st32(self + kFlightStarted, 1);
    c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + PB::kValue, 0u);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Without a scene object there is nothing to move.
  if (scene != 0) {
    GuestLocal matrix(c, Matrix4::kSize), ahead(c, Vec4::kSize), moved(c, Vec4::kSize);
    c.icall_this(site(5), guest_addr::BuildRotationMatrix, matrix.addr(), scene + kSceneRotation,
                 kRotationMode);
    st32(ahead.addr() + Vec4::kX, 0);
    st32(ahead.addr() + Vec4::kY, 0);
    stf32(ahead.addr() + Vec4::kZ, kForwardStep);
    st32(ahead.addr() + Vec4::kW, 0);
    c.icall_std(site(6), guest_addr::Xgx_VectorTransform, moved.addr(), ahead.addr(),
                matrix.addr());
    c.icall_this(site(7), guest_addr::SceneObject_Translate, scene, moved.addr());
  }
  c.g_eax = ld32(self + PB::kLifeWord);
  c.ret(0);
}
