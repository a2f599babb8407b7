// The character's animation requests, its animation-event receiver (event flags, queued states,
// the camera shake with rumble) and the model flag setters and tests.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

namespace {

inline constexpr uint32_t kAnimationClassTag = 0x09000004u;
inline constexpr uint32_t kFirstEventId = 0x16000001u;
inline constexpr uint32_t kEventIds = 72;  // 0x16000001..0x16000048
inline constexpr uint32_t kEventBodies = 16;
inline constexpr uint32_t kMaxRumble = 255;
inline constexpr uint8_t kModelFlag = 0x04;
inline constexpr uint8_t kModelLock = 0x80;
inline constexpr uint8_t kMirrorBit = 0x10;
inline constexpr uint32_t kMotionFacing = 0x02;
inline constexpr uint32_t kWord344Bit0 = 0x1;
inline constexpr uint32_t kWord344Bit3 = 0x8;
inline constexpr uint32_t kNotifyTakenAlongSlot = 122;
inline constexpr uint32_t kQueryBufferSize = 48;

uint32_t anim_scene(uint32_t self) { return ld32(self + CharacterObject::kSceneObject); }
uint32_t anim_model(uint32_t self) { return ld32(anim_scene(self) + CharacterScene::kModel); }

// The first attachment of the scene object (the object that plays its animations), 0 when the
// list is empty.
uint32_t anim_first_attachment(uint32_t scene) {
  uint32_t head = ld32(scene + CharacterScene::kAttachHead);
  return head == 0 ? 0 : head - CharacterScene::kAttachNode;
}

// Starts animId through the first attachment; on success the event fields start afresh. AL as
// the request answers.
void anim_request(GuestContext& c, GuestSite site, uint32_t self, uint32_t anim_id) {
  uint32_t scene = anim_scene(self);
  uint32_t attachment = anim_first_attachment(scene);
  // A scene object without an attachment has nothing to play the animation: the request fails
  // instead of calling through a pointer below the list head.
  if (attachment == 0) {
    c.set_al(0);
    return;
  }
  c.icall_this(site(1), guest_addr::ResourceObj_SelectEntry140, attachment,
               ld32(scene + CharacterScene::kAnimationId), anim_id, kAnimationClassTag);
  if (c.g_eax == 0) {
    c.set_al(0);
    return;
  }
  st32(scene + CharacterScene::kAnimationId, anim_id);
  st32(self + CharacterObject::kEventFlagsSeen, 0);
  st32(self + CharacterObject::kLastEventId, 0);
  st32(self + CharacterObject::kEventFlags, 0);
  c.set_al(1);
}

void anim_flag(uint32_t self, uint32_t f) {
  st32(self + CharacterObject::kEventFlags, ld32(self + CharacterObject::kEventFlags) | f);
}

void anim_queue_state(uint32_t self, uint32_t state) {
  st32(self + CharacterObject::kQueuedFlags, ld32(self + CharacterObject::kQueuedFlags) | 1);
  st32(self + CharacterObject::kQueuedState, state);
}

// The event bodies in the order of the title's jump table targets; kQueue1, kCount, kShake and
// kNone do more than set a flag.
enum AnimEventKind { kAnimFlag, kAnimQueue1, kAnimCount, kAnimQueue5, kAnimShake };
struct AnimEventBody {
  uint32_t entry;
  AnimEventKind kind;
  uint32_t flag;
};
const AnimEventBody kAnimEventBodies[kEventBodies] = {
    {guest_addr::Character_ApplyAnimationEvent_EntryC29E6, kAnimQueue1, 0x40},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A0D, kAnimCount, 0x01},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A2C, kAnimFlag, 0x2000},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A3C, kAnimFlag, 0x4000},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A4C, kAnimFlag, 0x02},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A5A, kAnimQueue5, 0x80},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A80, kAnimFlag, 0x100},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A8D, kAnimFlag, 0x200},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2A9A, kAnimShake, 0x20},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2AAE, kAnimFlag, 0x04},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2AB9, kAnimFlag, 0x08},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2AC4, kAnimFlag, 0x10},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2ACF, kAnimFlag, 0x800},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2ADC, kAnimFlag, 0x400},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2AE9, kAnimFlag, 0x1000},
    {guest_addr::Character_ApplyAnimationEvent_EntryC2AFA, kAnimFlag, 0},
};

inline constexpr uint32_t kQueuedDefault = 1;
inline constexpr uint32_t kQueuedFive = 5;

}  // namespace

// Jumps on to the game-object method with the same this and stack.
GUEST_FUNCTION(0x0C17F0, Character_JumpTo7AA20) {
  c.ijump(guest_addr::GameObject_InstallSceneRecord, 4);
}

// The camera's timed shake from the event's four values, and a controller rumble whose strength
// and duration come from two of them.
GUEST_FUNCTION(0x0C2910, ShakeCameraAndRumble) {
  uint32_t record = c.arg(0);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
  // Without a current camera there is nothing to shake; the rumble still runs.
  if (camera != 0) {
    uint32_t shake = record + CharacterAnimationEvent::kShake;
    c.icall_this(site(1), guest_addr::Camera_StartTimedEffect, camera, ld32(shake + Vec4::kX),
                 ld32(shake + Vec4::kY), ld32(shake + Vec4::kZ), ld32(shake + Vec4::kW));
  }
  c.fpush(x87_load_f32(record + CharacterAnimationEvent::kShakeStrength));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F61A4)));
  c.icall(site(2), guest_addr::Crt_ftol);
  uint32_t strength = static_cast<int32_t>(c.g_eax) < static_cast<int32_t>(kMaxRumble) ? c.g_eax : kMaxRumble;
  c.fpush(x87_load_f32(record + CharacterAnimationEvent::kShakeDuration));
  c.icall(site(3), guest_addr::Crt_ftol);
  uint32_t duration = c.g_eax;
  c.icall_this(site(4), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), strength & 0xFF, duration);
  c.ret(0);
}

// Records the event, turns it into flags (and a queued state, a counter step or a shake) and
// collects the flags; EAX = 0.
GUEST_FUNCTION(0x0C29B0, Character_ApplyAnimationEvent) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t id = ld32(record + CharacterAnimationEvent::kId);
  st32(self + CharacterObject::kLastEventId, id);
  st32(self + CharacterObject::kWord592, 0);
  uint32_t index = id - kFirstEventId;
  if (index < kEventIds) {
    uint32_t entry = ld8(guest_data::Character_ApplyAnimationEvent_CaseIndex + index);
    uint32_t target = ld32(guest_data::Character_ApplyAnimationEvent_JumpTable + 4 * entry);
    const AnimEventBody* body = nullptr;
    for (const AnimEventBody& b : kAnimEventBodies) {
      if (b.entry == target) body = &b;
    }
    if (body == nullptr) {
      c.ijump(target, 8);
      return;
    }
    switch (body->kind) {
      case kAnimQueue1:
        anim_queue_state(self, kQueuedDefault);
        break;
      case kAnimQueue5:
        anim_queue_state(self, kQueuedFive);
        break;
      case kAnimCount: {
        uint32_t n = ld32(self + CharacterObject::kEventCounter);
        if (n != 0) st32(self + CharacterObject::kEventCounter, n - 1);
        break;
      }
      case kAnimShake:
        c.call_cdecl(site(1), ShakeCameraAndRumble, record);
        break;
      case kAnimFlag:
        break;
    }
    anim_flag(self, body->flag);
  }
  st32(self + CharacterObject::kEventFlagsSeen,
       ld32(self + CharacterObject::kEventFlagsSeen) | ld32(self + CharacterObject::kEventFlags));
  c.g_eax = 0;
  c.ret(8);
}

// AL = 1 when the facing test is enabled and the rotated -Z axis meets the model's direction at a
// dot product below threshold.
GUEST_FUNCTION(0x0C2C70, Character_IsFacingModelVector) {
  uint32_t self = c.g_ecx;
  float threshold = c.arg_f32(0);
  uint32_t model = anim_model(self);
  if ((ld16(model + CharacterModel::kMotionFlags) & kMotionFacing) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  double dot;
  {
    GuestLocal axis(c, 16, 4);
    c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
    model = anim_model(self);
    uint32_t v = model + CharacterModel::kDirection;
    double zz = c.fprec(static_cast<double>(ldf32(axis + Vec4::kZ)) * ldf32(v + Vec4::kZ));
    double xx = c.fprec(static_cast<double>(ldf32(axis + Vec4::kX)) * ldf32(v + Vec4::kX));
    double yy = c.fprec(static_cast<double>(ldf32(axis + Vec4::kY)) * ldf32(v + Vec4::kY));
    dot = c.fprec(c.fprec(zz + xx) + yy);
  }
  c.set_al(dot < static_cast<double>(threshold) ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x0C2D20, Character_RequestAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t anim_id = c.arg(0);
  if (anim_id == ld32(anim_scene(self) + CharacterScene::kAnimationId)) {
    c.set_al(0);
  } else {
    anim_request(c, site, self, anim_id);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x0C2D90, Character_RestartAnimation) {
  anim_request(c, site, c.g_ecx, c.arg(0));
  c.ret(4);
}

// Applies animId whatever the model answers; only the collected event flags are cleared.
GUEST_FUNCTION(0x0C2E00, Character_ForceAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t anim_id = c.arg(0);
  uint32_t scene = anim_scene(self);
  uint32_t current = ld32(scene + CharacterScene::kAnimationId);
  if (anim_id == current && anim_id == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t from = anim_id == current ? anim_id : current;
  uint32_t attachment = anim_first_attachment(scene);
  // No attachment, no model call (see anim_request); the ID is still taken over.
  if (attachment != 0) {
    c.icall_this(site(1), guest_addr::ResourceObj_SelectEntry140, attachment, from, anim_id, kAnimationClassTag);
  }
  st32(scene + CharacterScene::kAnimationId, anim_id);
  st32(self + CharacterObject::kEventFlagsSeen, 0);
  c.g_eax = anim_id;
  c.ret(8);
}

// Copies the first 16 bytes of the attachment query's answer to out; AL = found.
GUEST_FUNCTION(0x0C2E90, Character_GetModelPointById) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t out = c.arg(2);
  bool found;
  {
    GuestLocal buffer(c, kQueryBufferSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, anim_scene(self), id, buffer.addr(),
                 flags, 0u);
    found = c.g_eax != 0;
    if (found) GuestVec4{out}.copy_from(GuestVec4{buffer.addr()});
  }
  c.set_al(found ? 1 : 0);
  c.ret(12);
}

GUEST_FUNCTION(0x0C3270, Character_TestModelFlags1Not8) {
  uint32_t w = ld32(anim_model(c.g_ecx) + CharacterModel::kWord344);
  c.set_al((w & kWord344Bit3) != 0 ? 0 : (w & kWord344Bit0));
  c.ret(4);
}

// Tells the other object it takes the character along, then locks the model flag; AL = 1.
GUEST_FUNCTION(0x0C3290, Character_SetModelLockAndNotify) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  if (other != 0) c.vcall(site(1), other, kNotifyTakenAlongSlot, self, 0u);
  uint32_t model = anim_model(self);
  st8(model + CharacterModel::kFlags, ld8(model + CharacterModel::kFlags) | kModelLock);
  st8(self + CharacterObject::kModelMirror, ld8(self + CharacterObject::kModelMirror) | kMirrorBit);
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x0C32C0, Character_ClearModelLock) {
  uint32_t self = c.g_ecx;
  st8(self + CharacterObject::kModelMirror, ld8(self + CharacterObject::kModelMirror) & ~kMirrorBit);
  uint32_t model = anim_model(self);
  st8(model + CharacterModel::kFlags, ld8(model + CharacterModel::kFlags) & ~kModelLock);
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x0C4DC0, Character_HasLink908Or912) {
  uint32_t self = c.g_ecx;
  bool linked = ld32(self + CharacterObject::kLink912) != 0 || ld32(self + CharacterObject::kLink908) != 0;
  c.set_al(linked ? 1 : 0);
  c.ret(0);
}

// The model flag: forced, it follows on and is mirrored in +949; otherwise it is set only while
// the character is linked on the side bit 0 of +948 selects. Nothing changes under the model lock.
GUEST_FUNCTION(0x0C4DE0, Character_SetModelFlag) {
  uint32_t self = c.g_ecx;
  bool on = (c.arg(0) & 0xFF) != 0;
  bool force = (c.arg(1) & 0xFF) != 0;
  uint32_t model = anim_model(self);
  uint8_t flags = ld8(model + CharacterModel::kFlags);
  if ((flags & kModelLock) == 0) {
    bool set = on;
    if (force) {
      uint8_t mirror = ld8(self + CharacterObject::kModelMirror) & ~kMirrorBit;
      st8(self + CharacterObject::kModelMirror, on ? (mirror | kMirrorBit) : mirror);
    } else {
      bool linked = ld32(self + CharacterObject::kLink912) != 0 || ld32(self + CharacterObject::kLink908) != 0;
      set = on && linked && (ld8(self + CharacterObject::kLinkSide) & 1) != 0;
    }
    flags = static_cast<uint8_t>(flags & ~kModelFlag);
    st8(model + CharacterModel::kFlags, set ? (flags | kModelFlag) : flags);
  }
  c.ret(8);
}
