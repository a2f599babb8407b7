// The asset manager's game side: its construction, the object registry (category lists 0 to 2,
// registration, removal and the finders by serial ID, class and key pair), the SmallObject at a
// point, and the node sections of package resources.
#include "title/game/object_core/object_registry.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace {

uint32_t category_list(uint32_t manager, uint32_t category) {
  return manager + AssetManagerFields::kCategoryLists + category * RegistryList::kSize;
}

// The link the walk of a finder starts at: the one after `after`'s link of the category, or the
// head of the category's list.
uint32_t finder_start(uint32_t manager, uint32_t after, uint32_t category) {
  if (after != 0) {
    return ld32(after + RegisteredObject::kLinks + category * RegistryLink::kSize + RegistryLink::kNext);
  }
  return ld32(category_list(manager, category) + RegistryList::kHead);
}

bool registry_keys_match(uint32_t pair, uint32_t key41, uint32_t key42) {
  uint32_t k41 = ld32(pair + ObjectKeyPair::kKey41);
  uint32_t k42 = ld32(pair + ObjectKeyPair::kKey42);
  if (k41 == key41 && (key42 == ObjectKeyPair::kAnyKey42 || k42 == key42)) return true;
  // The second rule compares the first key asked for with the stored second key, as the title
  // does.
  return k42 == key42 && (key41 == ObjectKeyPair::kAnyKey41 || key41 == k42);
}

}  // namespace

// (a, b); EAX = this.
GUEST_FUNCTION(0x2C210, AssetManager_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.icall_this(site(1), guest_addr::AssetManager_BaseCtor, self, a, b);
  guest_fill32(self + AssetManagerFields::kPointMarkers, 0u, 4);
  st32(self, guest_data::GameAssetManager_vtable);
  guest_fill32(self + AssetManagerFields::kCategoryLists, 0u, 4 * AssetManagerFields::kCategoryListCount);
  st32(self + AssetManagerFields::kItemMode, 0);
  st32(self + AssetManagerFields::kWord168, 0);
  st32(self + AssetManagerFields::kItemModeStamp, AssetManagerFields::kNoStamp);
  c.g_eax = self;
  c.ret(8);
}

// Continues in the package-manager destructor; registered objects are not touched.
GUEST_FUNCTION(0x2BA00, AssetManager_Destruct) {
  st32(c.g_ecx, guest_data::GameAssetManagerDtor_vtable);
  c.ijump(guest_addr::AssetManager_BaseDtor);
}

GUEST_FUNCTION(0x2BA70, AssetManager_DeletingDestructor) {
  deleting_dtor(c, site, AssetManager_Destruct);
}

// (object): link 0 at the tail of list 0 whatever the flags, then flag bit 3, then the scene
// object into the package manager's scene list by its order word.
GUEST_FUNCTION(0x2BA90, AssetManager_AddObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  registry_link_append(category_list(self, 0), object + RegisteredObject::kLinks);
  c.icall_this(site(1), guest_addr::RegisteredObject_SetFlagBit, object,
               RegisteredObject::kSmallObjectCategory);
  uint32_t scene = ld32(object + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(2), guest_addr::AssetManager_AddSceneObject, self, scene, 0u,
                 ld32(scene + RegisteredObjectSceneEx::kOrder));
  }
  c.ret(4);
}

// (object): every flagged category left, then link 0 off its list (a link on no list is left
// as it is).
GUEST_FUNCTION(0x2BAF0, AssetManager_RemoveObject) {
  uint32_t object = c.arg(0);
  c.icall_this(site(1), guest_addr::RegisteredObject_SetFlags, object, 0u);
  uint32_t link = object + RegisteredObject::kLinks;
  if (ld32(link + RegistryLink::kList) != 0) registry_link_unlink(link);
  c.ret(4);
}

// Each destroy takes the head object off list 0.
GUEST_FUNCTION(0x2BA10, AssetManager_DestroyAllObjects) {
  uint32_t list = category_list(c.g_ecx, 0);
  for (uint32_t head = ld32(list + RegistryList::kHead); head != 0;
       head = ld32(list + RegistryList::kHead)) {
    c.icall_this(site(1), guest_addr::RegisteredObject_Destroy, ld32(head + RegistryLink::kOwner));
  }
  c.ret(0);
}

// (id, category); EAX = the first object of the category with that serial ID, or 0.
GUEST_FUNCTION(0x2BC10, AssetManager_FindObjectById) {
  uint32_t id = c.arg(0);
  uint32_t found = 0;
  for (uint32_t link = ld32(category_list(c.g_ecx, c.arg(1)) + RegistryList::kHead); link != 0;
       link = ld32(link + RegistryLink::kNext)) {
    uint32_t owner = ld32(link + RegistryLink::kOwner);
    if (ld32(owner + RegisteredObject::kSerialId) == id) {
      found = owner;
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// (typeDescriptor, after, category); EAX = the first object behind `after` (or from the head)
// whose class descends from typeDescriptor, or 0.
GUEST_FUNCTION(0x2BC40, AssetManager_FindObjectOfClass) {
  uint32_t want = c.arg(0);
  uint32_t found = 0;
  for (uint32_t link = finder_start(c.g_ecx, c.arg(1), c.arg(2)); link != 0;
       link = ld32(link + RegistryLink::kNext)) {
    uint32_t owner = ld32(link + RegistryLink::kOwner);
    c.vcall(site(1), owner, 0);
    if (class_chain_contains(c.g_eax, want)) {
      found = owner;
      break;
    }
  }
  c.g_eax = found;
  c.ret(12);
}

// (key41, key42, after, category); EAX = the first object behind `after` (or from the head)
// whose key pair matches, or 0; objects without a key pair are passed over.
GUEST_FUNCTION(0x2BCA0, AssetManager_FindObjectByKeys) {
  uint32_t key41 = c.arg(0);
  uint32_t key42 = c.arg(1);
  uint32_t found = 0;
  for (uint32_t link = finder_start(c.g_ecx, c.arg(2), c.arg(3)); link != 0;
       link = ld32(link + RegistryLink::kNext)) {
    uint32_t owner = ld32(link + RegistryLink::kOwner);
    uint32_t pair = ld32(owner + RegisteredObject::kTemplate);
    if (pair != 0 && registry_keys_match(pair, key41, key42)) {
      found = owner;
      break;
    }
  }
  c.g_eax = found;
  c.ret(16);
}

// (point); EAX = the SmallObject registered for the package that holds the point, or 0.
GUEST_FUNCTION(0x2BD10, AssetManager_SmallObjectAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  c.icall_this(site(1), guest_addr::AssetManager_PackageAtPoint, self, point);
  uint32_t package = c.g_eax;
  uint32_t found = 0;
  if (package != 0) {
    c.icall_this(site(2), guest_addr::FindSmallObjectIndexByPackage, guest_data::SmallObjectRegistry,
                 package);
    int32_t index = static_cast<int32_t>(c.g_eax);
    if (index >= 0) found = ld32(guest_data::SmallObjectRegistry + 4 * static_cast<uint32_t>(index));
  }
  c.g_eax = found;
  c.ret(4);
}

// EAX = the number of node entries of the package's data, 0 without a node section.
GUEST_FUNCTION(0x2B8D0, PackageResource_NodeEntryCount) {
  c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, c.g_ecx);
  uint32_t section = guest_self_relative(c.g_eax + PackageNodeSection::kSectionInData);
  c.g_eax = section != 0 ? ld32(section + PackageNodeSection::kCount) : 0;
  c.ret(0);
}

// (callback): the c-call callback on each entry's node record (0 for an entry without one), in
// table order; EAX = 0.
GUEST_FUNCTION(0x2B8F0, PackageResource_ForEachNodeEntry) {
  uint32_t callback = c.arg(0);
  c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, c.g_ecx);
  uint32_t section = guest_self_relative(c.g_eax + PackageNodeSection::kSectionInData);
  if (section != 0) {
    int32_t count = lds32(section + PackageNodeSection::kCount);
    uint32_t table = guest_self_relative(section + PackageNodeSection::kEntries);
    for (int32_t i = 0; i < count; ++i) {
      uint32_t entry = table + static_cast<uint32_t>(i) * PackageNodeSection::kEntrySize;
      c.icall_cdecl(site(2), callback, guest_self_relative(entry + PackageNodeSection::kEntryTarget));
    }
  }
  c.g_eax = 0;
  c.ret(4);
}
