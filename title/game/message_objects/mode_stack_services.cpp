// The mode-stack object's small services: the extra packages of the package set object, the
// event record it keeps, the launcher, the release of what a mode made, its saved words and the
// notifications of its listeners.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace M = ModeStackObject;

// The package set object: the small object keyed 0x010000ED whose class derives from the
// package set's descriptor, or 0.
uint32_t mode_stack_find_package_set(GuestContext& c, uint32_t find_ret, uint32_t desc_ret) {
  c.icall_this(find_ret, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, ModeStackSetup::kPackageSetKey, 0u);
  uint32_t set = c.g_eax;
  if (set == 0) return 0;
  c.vcall(desc_ret, set, 0);
  return class_chain_contains(c.g_eax, guest_data::TypeDescriptor2FFE2C) ? set : 0;
}

inline constexpr uint32_t kLaunchKey41 = 0x41000175;
inline constexpr uint32_t kLaunchKey42 = 0x41000001;
inline constexpr uint32_t kLaunchRecordWords = 12;
}  // namespace

GUEST_FUNCTION(0xB7F90, ModeStackObject_AcquireExtraPackages) {
  uint32_t self = c.g_ecx;
  if (ld8(self + M::kExtraPackages) != 0) return c.ret(0);
  st8(self + M::kExtraPackages, 1);
  uint32_t set = mode_stack_find_package_set(c, site(1), site(2));
  if (set != 0) c.icall_this(site(3), guest_addr::PackageSet_Acquire, set);
  c.ret(0);
}

GUEST_FUNCTION(0xB7F40, ModeStackObject_ReleaseExtraPackages) {
  uint32_t self = c.g_ecx;
  if (ld8(self + M::kExtraPackages) != 1) return c.ret(0);
  st8(self + M::kExtraPackages, 0);
  uint32_t set = mode_stack_find_package_set(c, site(1), site(2));
  if (set != 0) c.icall_this(site(3), guest_addr::PackageSet_Release, set);
  c.ret(0);
}

// AL = whether the package set has all its packages loaded, 0 without one.
GUEST_FUNCTION(0xB7FE0, ModeStackObject_AreExtraPackagesLoaded) {
  uint32_t set = mode_stack_find_package_set(c, site(1), site(2));
  if (set == 0) {
    c.set_al(0);
    return c.ret(0);
  }
  c.icall_this(site(3), guest_addr::PackageSet_AreLoaded, set);
  c.ret(0);
}

// The record's event noted, then on into the base's handler, which pops and answers.
GUEST_FUNCTION(0xB7DF0, ModeStackObject_OnEventRecord) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, ld32(c.arg(0) + MessageRecord::kId));
  st32(self + EventObjectBase::kEventAux, 0);
  c.ijump(guest_addr::EventObjectBase_OnMessage, 8);
}

// EAX = 0 when the factory makes nothing, else what the new object's velocity setter answers.
GUEST_FUNCTION(0xB7E10, ModeStackObject_LaunchObject) {
  uint32_t position = c.arg(0);
  uint32_t orientation = c.arg(1);
  uint32_t vector = c.arg(2);
  uint32_t made = 0;
  {
    GuestLocal record(c, kLaunchRecordWords * 4);
    guest_fill32(record.addr(), 0, kLaunchRecordWords);
    static constexpr uint32_t kWords[kLaunchRecordWords] = {
        2,          0x441C4000u /* 625.0 */, 0x44610000u /* 900.0 */, 0x3E800000u /* 0.25 */,
        0x3DA3D70Au, 0x3DCCCCCDu, 0x40800000u /* 4.0 */, 0x3F490FDBu,
        0x40E00000u /* 7.0 */, 0x010000EDu, 0x0400024Eu, 0x02000220u};
    for (uint32_t i = 0; i < kLaunchRecordWords; ++i) st32(record + 4 * i, kWords[i]);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kLaunchKey41, kLaunchKey42, position,
                 orientation, record.addr());
    made = c.g_eax;
  }
  if (made == 0) {
    c.g_eax = 0;
    return c.ret(12);
  }
  c.icall_this(site(2), guest_addr::LaunchedObject_Launch, made, vector);
  c.ret(12);
}

// The two linked objects destroyed, the action sounds stopped, the marker released.
GUEST_FUNCTION(0xB8460, ModeStackObject_ReleaseLinkedObjects) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  for (uint32_t field : {M::kLinkedA, M::kLinkedB}) {
    ++n;
    uint32_t linked = ld32(self + field);
    if (linked == 0) continue;
    c.icall_this(site(n), guest_addr::RegisteredObject_RequestDestroy, linked);
    st32(self + field, 0);
  }
  c.icall_this(site(3), guest_addr::SoundList_IsAnyActive, self + M::kActionSounds);
  if (c.al() != 0) c.icall_this(site(4), guest_addr::Sound_StopList, self + M::kActionSounds);
  uint32_t marker = ld32(self + M::kMarkerId);
  if (marker != 0xFFFFFFFFu) {
    c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, marker, 0u);
    uint32_t found = c.g_eax;
    if (found != 0) st32(found + GameObject::kFlags, ld32(found + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
    st32(self + M::kMarkerId, 0xFFFFFFFFu);
  }
  c.ret(0);
}

// The finished bit of +952 and the two low bits of the cycle counter, for objects with a node.
GUEST_FUNCTION(0xB8020, ModeStackObject_Serialize) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) == 0) return c.ret(0);
  c.icall(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, M::kSavedFlag, self + GameObject::kWord952);
  c.icall(site(3), guest_addr::GetBitStream);
  c.icall_this(site(4), guest_addr::BitStream_SerializeBits, c.g_eax, 3u, self + EventObjectBase::kCounter);
  c.ret(0);
}

GUEST_FUNCTION(0xB94D0, ModeStackObject_NotifyListeners) {
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, c.g_ecx,
               ModeStackScore::kAllSlotsMessage, 0u);
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0xB94F0, ModeStackObject_NotifyListenersAndKey) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
               ModeStackScore::kAllSlotsMessage, 0u);
  c.icall_this(site(2), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
               ld32(self + GameObject::kListenerEntry), ModeStackScore::kKey1, ModeStackScore::kKey2, 6u);
  c.g_eax = 0;
  c.ret(0);
}
