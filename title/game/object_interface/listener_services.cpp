// Listener entry, point emitter update and a counter forwarder: small routines that tie a game
// object to the listener registry, to an emitter of the camera owner's effect set, and to its
// screen counter.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

constexpr uint32_t kSlotEntryRefresh = 32;
constexpr uint32_t kPointId = 0x10000041;
constexpr uint32_t kPointQueryFlags = 16;
constexpr uint8_t kPointEmits = 0x10;  // of the record's byte +46
constexpr uint32_t kEmitterId = 0x1900000A;
constexpr uint32_t kEmitterParam = 17;
constexpr uint32_t kEmitterMode = 2;
// The record whose word +24 points to the object that holds the value at its +4.
constexpr uint32_t kRecordValueObject = 24;
constexpr uint32_t kValueObjectWord = 4;

}  // namespace

// (value24, mask): EAX = the object's listener entry, made and filled when there is none; an
// existing entry is refreshed through slot 32 and its words are kept.
GUEST_FUNCTION(0x78B30, GameObject_EnsureListenerEntry) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kListenerEntry) != 0) {
    c.vcall(site(1), self, kSlotEntryRefresh);
    c.g_eax = ld32(self + GameObject::kListenerEntry);
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::ListenerRegistry_Add, guest_data::ListenerRegistry, self, 0u);
  uint32_t entry = c.g_eax;
  st32(entry + ListenerEntryWords::kValue24, c.arg(0));
  st32(entry + ListenerEntryWords::kSlotMask, c.arg(1));
  c.g_eax = entry;
  c.ret(8);
}

// (emitterId): the object's emitter 0x1900000A follows the emit flag of model point 0x10000041.
GUEST_FUNCTION(0x78FB0, GameObject_UpdatePoint41) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestLocal record(c, AttachPointRecord::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kPointId, record.addr(),
                 kPointQueryFlags, 0u);
    if (c.g_eax != 0) {
      if ((ld8(record + AttachPointRecord::kByte46) & kPointEmits) != 0) {
        c.icall_this(site(2), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
        c.icall_this(site(3), guest_addr::EffectSet_FindEmitter, c.g_eax, id, scene);
        if (c.g_eax == 0) {
          c.icall_this(site(4), guest_addr::GameObject_AddEffectEmitter, self, kEmitterId,
                       kEmitterParam, kEmitterMode);
        }
      } else {
        c.icall_this(site(5), guest_addr::GameObject_NotifyCameraOwner, self, kEmitterId);
      }
    }
  }
  c.ret(4);
}

// (value, record): the screen counter shows the value, or with a record the word +4 of the
// object its +24 points to; EAX = what the counter call returns.
GUEST_FUNCTION(0x78B70, GameObject_ForwardCounterValue) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t record = c.arg(1);
  if (record != 0) value = ld32(ld32(record + kRecordValueObject) + kValueObjectWord);
  c.icall_this(site(1), guest_addr::GameObject_ShowScreenCounterValue, self, value);
  c.ret(8);
}
