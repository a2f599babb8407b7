// The animated family's reactions: to a contact, to an action aimed at it and to the event of
// the frame, with the counter +1436, the animation mirror and the set-up of its animated model.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

constexpr uint32_t kAnimFinished = 0x09000028u;   // the counter ran out
constexpr uint32_t kAnimTriggered = 0x09000073u;  // the object was triggered
constexpr uint32_t kAnimCounted = 0x09000186u;
constexpr uint32_t kAnimIdleMirror = 0x09000004u;
constexpr uint32_t kContactKinds = 0x8FF;
constexpr uint32_t kGuardedKinds = 0x11;
constexpr uint32_t kGuardBit = 0x8000;            // bit 15 of +952
constexpr uint32_t kReactTriggered = 0x08;
constexpr uint32_t kNotifyListeners = 0x04;       // bit 2 of +952
constexpr uint16_t kSpawnBlock = 0x8008;          // bits 3 and 15 of +608
constexpr uint16_t kSecondStepBlock = 0x8000;
constexpr uint16_t kTransformBits = 0x3000;       // bits 12 and 13 of +1276
constexpr uint32_t kEffectType = 0x01000040u;
constexpr uint32_t kEffectModel = 0x04000068u;
constexpr uint32_t kModelSlots = 3;
constexpr uint8_t kSlotByte = 6;
constexpr uint32_t kSlotHalf = 1;
constexpr float kModelRate = 60.0f;

bool reactions_quiet(uint32_t self) {
  uint32_t anim = ld32(self + AnimObj::kCurrentAnimation);
  return anim == kAnimFinished || anim == kAnimTriggered;
}

}  // namespace

// (contact): EAX = 0 for a contact of the kinds 0x8FF (slot 79 for a guarded kind, else
// slot 153 with 2.0), 2 for any other (slot 153 with 0.5); no reaction during the two final
// animations.
GUEST_FUNCTION(0x83670, GameObjectP_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t k = ld32(c.arg(0) + HitRecord::kMask);
  if ((k & kContactKinds) != 0) {
    if ((ld32(self + AnimObj::kObjectBits) & kGuardBit) != 0 && (k & kGuardedKinds) != 0) {
      c.vcall(site(1), self, AnimObj::kSlotContact79);
    } else if (!reactions_quiet(self)) {
      c.vcall(site(2), self, AnimObj::kSlotHit, 2.0f, 0u, 0u);
    }
    c.g_eax = 0;
  } else {
    if (!reactions_quiet(self)) c.vcall(site(3), self, AnimObj::kSlotHit, 0.5f, 0u, 0u);
    c.g_eax = 2;
  }
  c.ret(4);
}

// (unused): the mirror takes 0x09000186 and the counter goes down by one step.
GUEST_FUNCTION(0x83510, GameObjectP_Decrement1436) {
  uint32_t self = c.g_ecx;
  st32(self + AnimObj::kCurrentAnimation, kAnimCounted);
  stf32(self + AnimObj::kCounter, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AnimObj::kCounter)) -
                                                             ldf32(guest_data::FloatOne))));
  c.ret(4);
}

// EAX = 0x09000004, written into the mirror when it holds another ID (no animation is asked for).
GUEST_FUNCTION(0x83400, GameObjectP_ResetAnimMirror) {
  uint32_t self = c.g_ecx;
  if (ld32(self + AnimObj::kCurrentAnimation) != kAnimIdleMirror)
    st32(self + AnimObj::kCurrentAnimation, kAnimIdleMirror);
  c.g_eax = kAnimIdleMirror;
  c.ret(0);
}

// Attaches the object's own model with three slots and a random rate; EAX = the item or 0.
GUEST_FUNCTION(0x83710, GameObjectP_AttachAnimatedModel) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ld32(self + AnimObj::kModelVariant),
               ld32(self + AnimObj::kModelType), 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.ret(0);
    return;
  }
  for (uint32_t i = 0; i < kModelSlots; ++i)
    c.icall_this(site(2 + static_cast<int>(i)), guest_addr::AnimatedModel_SetChannelPruning, item, i,
                 static_cast<uint32_t>(kSlotByte), kSlotHalf);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, kModelRate);
  c.icall_this(site(6), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r = c.fpop();
  double rate = c.fprec(c.fprec_mul(static_cast<double>(ldf32(guest_data::RandomRateSpan)), r) +
                        static_cast<double>(ldf32(guest_data::Float_30E270)));
  stf32(item + ModelItemPackage::kRate, static_cast<float>(rate));
  c.g_eax = item;
  c.ret(0);
}

// (value, arming flag, kind): the reaction to an action: kinds 0x88, 0x44 and 0x22 go to their
// slots; otherwise a run-out counter finishes the object, else it reacts and is triggered.
GUEST_FUNCTION(0x84B10, GameObjectP_ActionStep) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  uint8_t arm = static_cast<uint8_t>(c.arg(1));
  uint32_t kind = c.arg(2);
  st8(self + AnimObj::kActionByte, 1);
  st32(self + AnimObj::kEventId, 0);
  if ((ld32(self + AnimObj::kSpentBits) & kReactTriggered) != 0) {
    c.ret(12);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_NotifyCameraOwner, self, AnimObj::kCameraNotice);
  st8(self + AnimObj::kState1347, static_cast<uint8_t>(ld8(self + AnimObj::kState1347) & 0x70));
  st16(self + AnimObj::kState1348, static_cast<uint16_t>(ld16(self + AnimObj::kState1348) & ~0x10));
  uint8_t k = static_cast<uint8_t>(kind);
  if ((k & 0x88) != 0) {
    c.vcall(site(2), self, AnimObj::kSlotAction56, kind);
    c.ret(12);
    return;
  }
  if ((k & 0x44) != 0) {
    c.vcall(site(3), self, AnimObj::kSlotAction52);
    c.ret(12);
    return;
  }
  if ((k & 0x22) != 0) {
    c.vcall(site(4), self, AnimObj::kSlotAction57, kind);
    c.ret(12);
    return;
  }
  if (static_cast<double>(ldf32(self + AnimObj::kCounter)) <= static_cast<double>(ldf32(guest_data::FloatZero))) {
    stf32(self + AnimObj::kRandomValue, value);
    c.icall_this(site(5), guest_addr::GameObject_RestartAnimation, self, kAnimFinished);
    c.icall_this(site(6), guest_addr::Object_GetFirstModelAttachment, self);
    if (c.g_eax != 0) c.icall_this(site(7), guest_addr::AnimatedModel_TracksCall5, c.g_eax, 0.0f);
    if (arm != 0) st16(self + AnimObj::kState1348, static_cast<uint16_t>(ld16(self + AnimObj::kState1348) | 0x01));
  } else {
    if ((k & 0x11) != 0) {
      stf32(self + AnimObj::kRandomValue, 1.0f);
      c.vcall(site(8), self, AnimObj::kSlotAccepts, kind);
      if (c.al() != 0) c.vcall(site(9), self, AnimObj::kSlotAccept70, 0.5f);
      uint32_t pos = ld32(self + AnimObj::kSceneObject) + SceneObjectApi::kPosition;
      uint32_t o = guest_data::DefaultOrientation;
      c.icall_cdecl(site(10), guest_addr::CreateTypedObject, kEffectType, kEffectModel, ld32(pos + Vec4::kX),
                    ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(o + Vec4::kX),
                    ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
    } else {
      stf32(self + AnimObj::kRandomValue, 0.0f);
    }
    c.vcall(site(11), self, AnimObj::kSlot154);
    c.icall_this(site(12), guest_addr::GameObject_RequestAnimation, self, kAnimTriggered);
    st32(self + AnimObj::kSpentBits, ld32(self + AnimObj::kSpentBits) | kReactTriggered);
  }
  c.icall_this(site(13), guest_addr::GameObject_SetModelEntryValue, self, self + AnimObj::kRandomValue, 0u);
  c.ret(12);
}

// The reaction to the event of the frame; EAX = 1 after the finishing event, else 0.
GUEST_FUNCTION(0x84CF0, GameObjectP_HandleEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + AnimObj::kEventId);
  uint16_t busy = ld16(self + AnimObj::kBusyFlags);
  if (event == AnimObj::kEventSpawnA && (busy & kSpawnBlock) == 0) c.vcall(site(1), self, AnimObj::kSlotFinish);
  event = ld32(self + AnimObj::kEventId);
  if (event == AnimObj::kEventSpawnB) {
    c.icall_cdecl(site(2), guest_addr::SpawnTypedObjectAtObject, AnimObj::kExpiryEffect,
                  ld32(self + AnimObj::kSceneObject), 0u);
    if ((ld16(self + AnimObj::kBusyFlags) & kSecondStepBlock) == 0) c.vcall(site(3), self, AnimObj::kSlotFinish);
  }
  event = ld32(self + AnimObj::kEventId);
  if (event == AnimObj::kEventTransform && (ld16(self + AnimObj::kVariant) & kTransformBits) == kTransformBits)
    c.vcall(site(4), self, AnimObj::kSlotTransform);
  event = ld32(self + AnimObj::kEventId);
  bool finish = false;
  if (event == AnimObj::kEventFinish) {
    uint32_t flag = ld32(self + AnimObj::kProgressFlag);
    if (flag != AnimObj::kNoId) c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
    finish = true;
  } else if (event == AnimObj::kEventStep) {
    if (ld8(self + AnimObj::kActionByte) != 0) {
      st32(self + AnimObj::kEventId, 0);
      st8(self + AnimObj::kActionByte, 0);
      c.g_eax = 0;
      c.ret(0);
      return;
    }
    if ((ld32(self + AnimObj::kSpentBits) & kReactTriggered) != 0) {
      finish = true;
    } else {
      c.vcall(site(6), self, AnimObj::kSlotResume, 10.0f);
    }
  }
  if (!finish) {
    st8(self + AnimObj::kActionByte, 0);
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  if ((ld32(self + AnimObj::kObjectBits) & kNotifyListeners) != 0)
    c.icall_this(site(7), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  st32(self + AnimObj::kState, AnimObj::kNoId);
  c.g_eax = 1;
  c.ret(0);
}
