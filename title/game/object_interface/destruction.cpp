// GameObject destruction: the base-class destructor that undoes every registration and link the
// object interface makes on an object, and three routines that serve it (the model sub-entry
// release, the companion release and the companion test).
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The companion's release: shared by the destructor and GameObject_ReleaseCompanion. The calls are
// call sites first and first + 1.
void destruction_release_companion(GuestContext& c, GuestSite site, uint32_t first, uint32_t self) {
  uint32_t id = ld32(self + GameObject::kLinkedSerialId);
  if (id == 0) return;
  c.icall_this(site(first), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id,
               GameObjectRelease::kCompanionCategory);
  if (c.g_eax != 0) c.icall_this(site(first + 1), guest_addr::SequenceObject_ReleaseItem, c.g_eax);
  st32(self + GameObject::kLinkedSerialId, 0);
}

}  // namespace

// Removes the model sub-entry keyed {model package, 0x0D000017} from the first attachment and
// clears +1000 and +1012.
GUEST_FUNCTION(0x79290, GameObject_ReleaseModelSubEntry) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObjectApi::kModelSubEntry) == 0) {
    c.ret(0);
    return;
  }
  uint32_t item = object_interface_model_item(self);
  if (item != 0) {
    GuestLocal key(c, SubEntryKey::kSize);
    st32(key + SubEntryKey::kPackage, ld32(item + AnimatedModel::kPackageRef));
    st32(key + SubEntryKey::kId, GameObjectRelease::kSubEntryKeyId);
    c.icall_this(site(1), guest_addr::AnimatedModel_RemoveLinkedInstance, item, key.addr(), 0u);
  }
  st32(self + GameObjectApi::kModelSubEntry, 0);
  st32(self + GameObjectApi::kMarkerFadeLevel, 0);
  c.ret(0);
}

// The companion (serial ID +1016) hands back its held item; +1016 is cleared.
GUEST_FUNCTION(0x793C0, GameObject_ReleaseCompanion) {
  destruction_release_companion(c, site, 1, c.g_ecx);
  c.ret(0);
}

// AL = 1 when the companion still exists.
GUEST_FUNCTION(0x79400, GameObject_HasCompanion) {
  uint32_t self = c.g_ecx;
  uint8_t found = 0;
  uint32_t id = ld32(self + GameObject::kLinkedSerialId);
  if (id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id,
                 GameObjectRelease::kCompanionCategory);
    found = c.g_eax != 0 ? 1 : 0;
  }
  c.set_al(found);
  c.ret(0);
}

// The base-class destructor. The title links its exception frame here; no document gives the
// frame's handler, so it stays out.
GUEST_FUNCTION(0x79850, GameObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::GameObject_vtable);
  uint32_t entry = ld32(self + GameObject::kListenerEntry);
  if (entry != 0) {
    c.icall_this(site(1), guest_addr::List_Remove, guest_data::ListenerRegistry, entry);
    c.icall_cdecl(site(2), guest_addr::MemFree, entry);
    st32(self + GameObject::kListenerEntry, 0);
  }
  c.icall_this(site(3), guest_addr::ListNode_Unlink, self + GameObject::kGroupLink);
  c.icall_this(site(4), guest_addr::ListNode_Unlink, self + GameObject::kSecondLink);
  c.icall_this(site(5), guest_addr::ListNode_Unlink, self + GameObject::kThirdLink);
  c.icall_this(site(6), guest_addr::List_Contains, guest_data::FlaggedObjectList,
               self + GameObject::kFlaggedLink);
  if (c.al() != 0) {
    c.icall_this(site(7), guest_addr::List_Remove, guest_data::FlaggedObjectList,
                 self + GameObject::kFlaggedLink);
  }
  uint32_t holder = ld32(self + GameObject::kHolder);
  if (holder != 0) {
    st32(holder + GameObjectRelease::kHolderSlotBack, 0);
    st32(self + GameObject::kHolder, 0);
  }
  c.call_this(site(8), GameObject_ReleaseModelSubEntry, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t marker = ld32(self + GameObjectApi::kMarkerItem);
  if (marker != 0) {
    if (scene != 0) c.icall_this(site(9), guest_addr::SceneObject_Detach, scene, marker);
    st32(self + GameObjectApi::kMarkerItem, 0);
    st32(self + GameObjectApi::kMarkerFadeLevel, 0);
  }
  uint32_t owned = ld32(self + GameObject::kOwnedObject);
  if (owned != 0) {
    c.icall_this(site(10), guest_addr::RegisteredObject_Destroy, owned);
    st32(self + GameObject::kOwnedObject, 0);
  }
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(11), guest_addr::SceneObject_DestroyAttachment, scene,
                 ld32(self + GameObject::kSecondAttachment));
  }
  st32(self + GameObject::kSecondAttachment, 0);
  // The camera owner exists while the title runs; without one there is no effect set to clean,
  // and the step is left out rather than run on a null object.
  uint32_t camera_owner = ld32(guest_data::CameraOwnerPtr);
  if (camera_owner != 0) {
    c.icall_this(site(12), guest_addr::Object_EnsureSub216, camera_owner);
    c.icall_this(site(13), guest_addr::EffectSet_RemoveByOwner, c.g_eax,
                 ld32(self + RegisteredObject::kSceneObject));
  }
  c.icall_this(site(14), guest_addr::GameObject_DeleteScreenCounter, self);
  destruction_release_companion(c, site, 15, self);
  c.icall_this(site(17), guest_addr::KeyedArray16_FreeData, self + GameObject::kKeyedArray);
  c.icall_this(site(18), guest_addr::RegisteredObject_Destruct, self);
  c.ret(0);
}
