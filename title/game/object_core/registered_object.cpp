// The registered object: construction and destruction, its creators, the category flags that put
// it on the registry lists, the destroy path, the binding to its scene object, activation and
// suspension, and the attached record.
#include "title/game/object_core/registered_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/object_factory.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

uint32_t registry_link_of(uint32_t self, uint32_t category) {
  return self + RegisteredObject::kLinks + category * RegistryLink::kSize;
}

}  // namespace

// ---- Construction, destruction and creation ----

// EAX = this.
GUEST_FUNCTION(0x2D590, RegisteredObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EngineObject_Construct, self);
  st32(self, guest_data::RegisteredObject_vtable);
  for (uint32_t n = 0; n < RegisteredObject::kCategories; ++n) {
    uint32_t link = registry_link_of(self, n);
    st32(link + RegistryLink::kNext, 0);
    st32(link + RegistryLink::kPrevious, 0);
    st32(link + RegistryLink::kList, 0);
  }
  uint32_t member = self + RegisteredObject::kSceneMember;
  c.icall_this(site(2), guest_addr::RegisteredObjectScene_Construct, member);
  st32(member + RegisteredObjectSceneEx::kAttachedRecord, 0);
  st32(member, guest_data::RegisteredObjectSceneEx_vtable);
  st32(member + RegisteredObjectSceneEx::kOrder, RegisteredObjectSceneEx::kDefaultOrder);
  guest_fill32(self + RegisteredObject::kItemListA, 0u, 4);
  guest_fill32(self + RegisteredObject::kItemListB, 0u, 4);
  guest_fill32(self + RegisteredObject::kReferences, 0u, 4);
  st32(self + RegisteredObject::kAttachedRecord, 0);
  st32(self + RegisteredObject::kResourceNode, 0);
  st32(self + RegisteredObject::kTemplate, 0);
  st32(self + RegisteredObject::kActivity, 0);
  st32(self + RegisteredObject::kSavedGroupMask, 0);
  uint32_t serial = ld32(guest_data::RegisteredObjectSerialCounter) + 1;
  st32(guest_data::RegisteredObjectSerialCounter, serial);
  st32(self + RegisteredObject::kSerialId, serial);
  for (uint32_t n = 0; n < RegisteredObject::kCategories; ++n) {
    st32(registry_link_of(self, n) + RegistryLink::kOwner, self);
  }
  st32(self + RegisteredObject::kCategoryFlags, 0);
  st32(self + RegisteredObject::kStepCounter, 0);
  st32(self + RegisteredObject::kLifeState, RegisteredObject::kLifeConstructed);
  st32(self + RegisteredObject::kDistanceStep, RegisteredObject::kNeverMeasured);
  st32(self + RegisteredObject::kDistanceSq, RegisteredObject::kFarthestBits);
  c.g_eax = self;
  c.ret(0);
}

// ECX = a RegistryList of heap nodes: every node unlinked, cleared and freed.
GUEST_FUNCTION(0x2D150, RegistryList_FreeAll) {
  uint32_t list = c.g_ecx;
  for (uint32_t node = ld32(list + RegistryList::kHead); node != 0;
       node = ld32(list + RegistryList::kHead)) {
    registry_link_unlink(node);
    c.icall_cdecl(site(1), guest_addr::MemFree, node);
  }
  c.ret(0);
}

// The references still listed are freed without being released.
GUEST_FUNCTION(0x2D1B0, RegisteredObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::RegisteredObject_vtable);
  c.call_this(site(1), RegistryList_FreeAll, self + RegisteredObject::kReferences);
  c.icall_this(site(2), guest_addr::RegisteredObjectScene_Destruct,
               self + RegisteredObject::kSceneMember);
  st32(self, guest_data::RootObject_vtable);
  c.icall_this(site(3), guest_addr::EngineObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x2D2D0, RegisteredObject_DeletingDestructor) {
  deleting_dtor(c, site, RegisteredObject_Destruct);
}

// The destructor ends in the one the spawned objects' subsystem gives.
GUEST_FUNCTION(0x2D730, SpawnedObject_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::SpawnedObject_Destruct);
}

// Reached through function pointers of the title's data; EAX = the object, 0 when the
// allocation failed.
GUEST_FUNCTION(0x2D6C0, RegisteredObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RegisteredObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), RegisteredObject_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x2D790, PlainRegisteredObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RegisteredObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), RegisteredObject_Construct, block);
    st32(block, guest_data::PlainRegisteredObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}
GUEST_ENTRY(0x2D800, PlainRegisteredObject_Create_Entry2D800, PlainRegisteredObject_Create);

GUEST_FUNCTION(0x2C550, RootObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RootObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::EngineObject_Construct, block);
    st32(block, guest_data::RootObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// Continues in the EngineObject destructor.
GUEST_FUNCTION(0x2C520, RootObject_Destruct) {
  st32(c.g_ecx, guest_data::RootObject_vtable);
  c.ijump(guest_addr::EngineObject_Destruct);
}

GUEST_FUNCTION(0x2C530, RootObject_DeletingDestructor) {
  deleting_dtor(c, site, RootObject_Destruct);
}

// ---- Type descriptors and default virtual routines ----

GUEST_FUNCTION(0x2C510, RootObject_GetTypeDescriptor) {
  c.g_eax = guest_data::RootObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x2D2F0, RegisteredObject_GetTypeDescriptor) {
  c.g_eax = guest_data::RegisteredObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x2D220, RegisteredObject_GetTypeDescriptorB) {
  c.g_eax = guest_data::RegisteredObject_TypeDescriptorB;
  c.ret(0);
}

GUEST_FUNCTION(0x2D720, PlainRegisteredObject_GetTypeDescriptor) {
  c.g_eax = guest_data::PlainRegisteredObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x2D260, RegisteredObject_DefaultFalse) {
  c.g_eax = 0;
  c.ret(0);
}

// Four ignored arguments; EAX as it was.
GUEST_FUNCTION(0x2D250, RegisteredObject_DefaultNoOp4) { c.ret(16); }

// (ignored); EAX = the result of the object's own slot 14.
GUEST_FUNCTION(0x2D240, RegisteredObject_CallSlot14) {
  c.vcall(site(1), c.g_ecx, RegisteredObject::kSlot14);
  c.ret(4);
}

// A tail jump into slot 15 of the object's ResourceNode, the caller's arguments left in place.
GUEST_FUNCTION(0x2D230, RegisteredObject_ForwardToNodeSlot15) {
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  c.g_ecx = node;
  c.ijump(ld32(ld32(node) + 4 * ResourceNode::kSlotForward15));
}

// (flag); EAX = the result of slot 29 (flag set) or slot 30.
GUEST_FUNCTION(0x2D270, RegisteredObject_CallSlot29Or30) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) != 0) {
    c.vcall(site(1), self, RegisteredObject::kSlot29);
  } else {
    c.vcall(site(2), self, RegisteredObject::kSlot30);
  }
  c.ret(4);
}

// ---- Category flags and registry links ----

// (list, changed, flags, first, last): links or unlinks the links first..last whose bit changed;
// `list` is category first's list, the following categories' lists follow at 16-byte steps.
// EAX = changed with the handled bits cleared.
GUEST_FUNCTION(0x2C680, RegisteredObject_RelinkCategories) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  uint32_t changed = c.arg(1);
  uint32_t flags = c.arg(2);
  int32_t first = static_cast<int32_t>(c.arg(3));
  int32_t last = static_cast<int32_t>(c.arg(4));
  if (first <= last) {
    uint32_t link = self + RegisteredObject::kLinks + static_cast<uint32_t>(first) * RegistryLink::kSize;
    for (int32_t i = first;; ++i) {
      if (changed == 0) break;
      uint32_t bit = 1u << (static_cast<uint32_t>(i) & 31);
      if ((changed & bit) != 0) {
        if ((flags & bit) != 0) {
          registry_link_append(list, link);
        } else {
          registry_link_unlink(link);
        }
        changed &= ~bit;
      }
      list += RegistryList::kSize;
      link += RegistryLink::kSize;
      if (i + 1 > last) break;
    }
  }
  c.g_eax = changed;
  c.ret(20);
}

// (flags): the new category flag word; every category whose bit changed is relinked. Category 3
// moves only while the object's ResourceNode and its owning SmallObject exist.
GUEST_FUNCTION(0x2D380, RegisteredObject_SetFlags) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  uint32_t changed = ld32(self + RegisteredObject::kCategoryFlags) ^ flags;
  st32(self + RegisteredObject::kCategoryFlags, flags);
  if ((changed & RegisteredObject::kAssetManagerCategoryBits) != 0) {
    c.call_this(site(1), RegisteredObject_RelinkCategories, self,
                          guest_data::AssetManagerCategory0List, changed, flags, 0u,
                          RegisteredObject::kLastAssetManagerCategory);
    changed = c.g_eax;
  }
  if ((changed & RegisteredObject::kSmallObjectCategoryBit) != 0) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    uint32_t owner = node != 0 ? ld32(node + ResourceNode::kOwner) : 0;
    if (owner != 0) {
      c.call_this(site(2), RegisteredObject_RelinkCategories, self,
                  owner + SmallObjectLists::kObjectList, changed, flags,
                  RegisteredObject::kSmallObjectCategory, RegisteredObject::kSmallObjectCategory);
    }
  }
  c.ret(4);
}

// (n): sets flag bit n (mod 32).
GUEST_FUNCTION(0x2D3D0, RegisteredObject_SetFlagBit) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + RegisteredObject::kCategoryFlags) | (1u << (c.arg(0) & 31));
  c.call_this(site(1), RegisteredObject_SetFlags, self, flags);
  c.ret(4);
}

GUEST_FUNCTION(0x2D500, RegisteredObject_SetFlag4) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + RegisteredObject::kCategoryFlags) | RegisteredObject::kBehaviourCategoryBit;
  c.call_this(site(1), RegisteredObject_SetFlags, self, flags);
  c.ret(0);
}

// ---- Destroy path ----

// AL = 0. An object with a scene object is marked for the removal sweep and stays allocated;
// one without is deleted now.
GUEST_FUNCTION(0x2D510, RegisteredObject_Destroy) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, RegisteredObject::kSlotPreDestroy);
  uint32_t references = self + RegisteredObject::kReferences;
  for (uint32_t e = ld32(references + RegistryList::kHead); e != 0; e = ld32(e + RegistryLink::kNext)) {
    c.icall_this(site(2), guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager,
                 ld32(e + ReferenceEntry::kKey));
  }
  c.call_this(site(3), RegistryList_FreeAll, references);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) c.icall_this(site(4), guest_addr::ResourceNode_SaveState, node);
  st32(self + RegisteredObject::kLifeState, RegisteredObject::kLifeDestroyed);
  c.icall_this(site(5), guest_addr::AssetManager_RemoveObject, guest_data::AssetManager, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st8(scene + TreeNode::kFlags, ld8(scene + TreeNode::kFlags) | NodeFlags::kDelete);
  } else {
    c.vcall(site(6), self, RegisteredObject::kSlotDeletingDtor, 1u);
  }
  c.set_al(0);
  c.ret(0);
}

// Through the ResourceNode's release when the object has a node, else destroyed at once.
GUEST_FUNCTION(0x2D770, RegisteredObject_RequestDestroy) {
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  if (node == 0) {
    RegisteredObject_Destroy();
    return;
  }
  c.g_ecx = node;
  c.ijump(guest_addr::ResourceNode_BeginRelease);
}

GUEST_FUNCTION(0x2D750, RegisteredObject_UnloadOrDestroy) {
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  if (node == 0) {
    RegisteredObject_Destroy();
    return;
  }
  c.icall_this(site(1), guest_addr::ResourceNode_Unload, node, 0u);
  c.ret(0);
}

// ---- Scene object ----

// (sceneObject, ignored); EAX = sceneObject. The scene object is linked to the object, placed from
// the node's placement record and the object registered with the asset manager. A null scene
// object registers nothing.
GUEST_FUNCTION(0x2C5C0, RegisteredObject_BindSceneObject) {
  uint32_t self = c.g_ecx;
  uint32_t scene = c.arg(0);
  if (scene == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::SceneObject_SetLink324, scene, self);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    c.icall_this(site(2), guest_addr::ResourceNode_GetIndexedRecord, node);
    uint32_t rec = c.g_eax;
    uint32_t pos = scene + SceneNode::kPosition;
    st32(pos + Vec4::kX, ld32(rec + NodePlacementRecord::kPosition + Vec4::kX));
    st32(pos + Vec4::kY, ld32(rec + NodePlacementRecord::kPosition + Vec4::kY));
    st32(pos + Vec4::kZ, ld32(rec + NodePlacementRecord::kPosition + Vec4::kZ));
    stf32(pos + Vec4::kW, 0.0f);
    st8(scene + SceneNode::kWorldValid, 0);
    c.icall_this(site(3), guest_addr::ResourceNode_GetIndexedRecord, node);
    rec = c.g_eax;
    GuestLocal v(c, Vec4::kSize, 4);
    st32(v + Vec4::kX, ld32(rec + NodePlacementRecord::kRotation + Vec4::kX));
    st32(v + Vec4::kY, ld32(rec + NodePlacementRecord::kRotation + Vec4::kY));
    st32(v + Vec4::kZ, ld32(rec + NodePlacementRecord::kRotation + Vec4::kZ));
    stf32(v + Vec4::kW, 0.0f);
    c.icall_this(site(4), guest_addr::SceneObject_SetVector216, scene, v.addr());
  }
  c.icall_this(site(5), guest_addr::AssetManager_AddObject, guest_data::AssetManager, self);
  c.g_eax = scene;
  c.ret(8);
}

// (creator, ignored): the scene object made by the creator (or, without one, by the creator of the
// node's template; ECX = the node) is bound; EAX = it, 0 when none was made.
GUEST_FUNCTION(0x2D330, RegisteredObject_CreateSceneObject) {
  uint32_t self = c.g_ecx;
  uint32_t fn = c.arg(0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (fn == 0 && node != 0) fn = ld32(ld32(node + ResourceNode::kTemplate) + ObjectTemplate::kSceneCreator);
  uint32_t scene = 0;
  if (fn != 0) {
    c.g_ecx = node;
    c.icall(site(1), fn);
    scene = c.g_eax;
  }
  c.call_this(site(2), RegisteredObject_BindSceneObject, self, scene, 0u);
  c.ret(8);
}

// The shared tail: EAX = the creator, the second argument (0) pushed; EAX = 2.
GUEST_FUNCTION(0x2D486, RegisteredObject_SetupSceneObject_Entry2D486) {
  c.push(c.g_eax);
  c.call(site(1), RegisteredObject_CreateSceneObject);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2. With a node, the node's template's creator (nothing when the node has no template);
// without, the default creator of a RegisteredObjectSceneEx.
GUEST_FUNCTION(0x2D470, RegisteredObject_SetupSceneObject) {
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  uint32_t creator = guest_addr::RegisteredObjectSceneEx_Create2_Entry2D140;
  if (node != 0) {
    uint32_t tmpl = ld32(node + ResourceNode::kTemplate);
    if (tmpl == 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
    creator = ld32(tmpl + ObjectTemplate::kSceneCreator);
  }
  c.push(0);
  c.g_eax = creator;
  RegisteredObject_SetupSceneObject_Entry2D486();
}

// EAX = a new RegisteredObjectSceneEx, or 0.
GUEST_FUNCTION(0x2D0C0, RegisteredObjectSceneEx_Create2) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RegisteredObjectSceneEx::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObjectScene_Construct, block);
    st32(block, guest_data::RegisteredObjectSceneEx_vtable);
    st32(block + RegisteredObjectSceneEx::kOrder, RegisteredObjectSceneEx::kDefaultOrder);
    st32(block + RegisteredObjectSceneEx::kAttachedRecord, 0);
  }
  c.g_eax = block;
  c.ret(0);
}
GUEST_ENTRY(0x2D140, RegisteredObjectSceneEx_Create2_Entry2D140, RegisteredObjectSceneEx_Create2);

// ---- Activation and suspension ----

// Once: hidden, and out of every scene group until reactivated (the mask kept at +20).
GUEST_FUNCTION(0x2D430, RegisteredObject_Deactivate) {
  uint32_t self = c.g_ecx;
  uint32_t activity = ld32(self + RegisteredObject::kActivity);
  if ((activity & RegisteredObject::kDeactivated) == 0) {
    st32(self + RegisteredObject::kActivity, activity | RegisteredObject::kDeactivated);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    st8(scene + TreeNode::kFlags, ld8(scene + TreeNode::kFlags) & ~NodeFlags::kActive);
    st32(self + RegisteredObject::kSavedGroupMask, ld32(scene + SceneObject::kGroupMask));
    c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x2D3F0, RegisteredObject_Reactivate) {
  uint32_t self = c.g_ecx;
  uint32_t activity = ld32(self + RegisteredObject::kActivity);
  if ((activity & RegisteredObject::kDeactivated) != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    st16(scene + TreeNode::kFlags, ld16(scene + TreeNode::kFlags) | NodeFlags::kActive);
    st8(scene + SceneNode::kWorldValid, 0);
    st32(self + RegisteredObject::kActivity, activity & ~RegisteredObject::kDeactivated);
    c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 ld32(self + RegisteredObject::kSavedGroupMask));
  }
  c.ret(0);
}

GUEST_FUNCTION(0x2D290, RegisteredObject_Suspend) {
  uint32_t self = c.g_ecx;
  st32(self + RegisteredObject::kActivity,
       ld32(self + RegisteredObject::kActivity) | RegisteredObject::kSuspended);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) st8(scene + TreeNode::kFlags, ld8(scene + TreeNode::kFlags) & ~NodeFlags::kActive);
  c.ret(0);
}

GUEST_FUNCTION(0x2D2B0, RegisteredObject_Resume) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st8(scene + TreeNode::kFlags, ld8(scene + TreeNode::kFlags) | NodeFlags::kActive);
    st8(scene + SceneNode::kWorldValid, 0);
  }
  st32(self + RegisteredObject::kActivity,
       ld32(self + RegisteredObject::kActivity) &
           ~(RegisteredObject::kSuspended | RegisteredObject::kSuspendAcknowledged));
  c.ret(0);
}

// ---- Attached record ----

// (record): kept only while the object has a scene object, which gets it too.
GUEST_FUNCTION(0x2CA20, RegisteredObject_SetValue492) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st32(self + RegisteredObject::kAttachedRecord, record);
    c.icall_this(site(1), guest_addr::RegisteredObjectScene_SetAttachedRecord, scene, record);
  }
  c.ret(4);
}

// EAX = the scene object's attached record, or 0 without a scene object.
GUEST_FUNCTION(0x2CA40, RegisteredObject_GetAttachedRecord) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  c.g_eax = 0;
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObjectSceneEx_GetAttachedRecord, scene);
  }
  c.ret(0);
}
