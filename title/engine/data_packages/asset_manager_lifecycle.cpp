// The asset manager's engine base: construction, removal of packages and view items, the reset
// of the packages' cells, the base destructor and the shutdown hook.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"

namespace {

// Address of element i in a list of 4-byte pointers. The package slots are 16 bytes each and go
// through slot_record instead.
uint32_t list_at(uint32_t array, uint32_t i) { return ld32(array + WordList::kData) + 4 * i; }

// Takes element i out of a pointer list: the later elements move down one place.
void list_remove_at(uint32_t array, uint32_t i) {
  uint32_t count = ld32(array + WordList::kCount);
  // With 5 elements and i = 1, 12 bytes move: elements 2 to 4 land on 1 to 3. Source and target
  // overlap, with the target lower. Removing the last element copies nothing. The index must be
  // below the count, which drops by one without a test.
  if (i + 1 < count) guest_copy(list_at(array, i), list_at(array, i + 1), 4 * (count - i - 1));
  st32(array + WordList::kCount, count - 1);
}

// The step is left alone, so the emptied list can grow again from capacity 0.
void free_list_storage(GuestContext& c, uint32_t ret, uint32_t array) {
  c.icall_cdecl(ret, guest_addr::MemFree, ld32(array + WordList::kData));
  st32(array + WordList::kData, 0);
  st32(array + WordList::kCapacity, 0);
  st32(array + WordList::kCount, 0);
}

// The view items' cell lists are rebuilt at their next set-up.
void forget_view_cells(uint32_t self) {
  uint32_t items = self + AssetManager::kViewItems;
  for (uint32_t i = 0; i < ld32(items + WordList::kCount); ++i) {
    uint32_t item = ld32(list_at(items, i));
    // Only the counts are cleared; the storage and capacity remain for the next set-up. The
    // entries refer to cell states of packages, so they must not be used once a package is gone.
    st32(item + ViewItem::kCells0 + WordList::kCount, 0);
    st32(item + ViewItem::kCells1 + WordList::kCount, 0);
  }
}

uint32_t slot_record(uint32_t self, uint32_t s) {
  return ld32(self + AssetManager::kSlots + WordList::kData) + s * PackageSlot::kSize;
}

// Calls virtual slot 0, the deleting destructor, with flag 1 so that the memory is released as
// well. The object must not be 0; callers test that first.
void delete_object(GuestContext& c, uint32_t ret, uint32_t object) { c.vcall(ret, object, 0, 1u); }

// A block of `count` empty list heads, or 0 when it cannot be had.
uint32_t new_list_heads(GuestContext& c, uint32_t ret, uint32_t count) {
  c.icall_cdecl(ret, guest_addr::MemAlloc, count * List::kSize, 0u);
  uint32_t heads = c.g_eax;
  if (heads != 0) guest_fill32(heads, 0, count * (List::kSize / 4));
  return heads;
}

}  // namespace

GUEST_FUNCTION(0x1D6960, AssetManager_BaseCtor) {
  uint32_t self = c.g_ecx;
  // Both arguments are taken as bytes; they size the two blocks of list heads at the end.
  uint32_t a = c.arg(0) & 0xFF;
  uint32_t b = c.arg(1) & 0xFF;
  st32(self, guest_data::AssetManager_vtable);
  auto init_list = [&](uint32_t array, int32_t step) {
    st32(array + WordList::kCapacity, 0);
    st32(array + WordList::kCount, 0);
    st32(array + WordList::kData, 0);
    st32(array + WordList::kStep, static_cast<uint32_t>(step));
  };
  init_list(self + AssetManager::kSlots, AssetManagerAlloc::kInitialSlotGrowBy);
  init_list(self + AssetManager::kPackages, AssetManagerAlloc::kInitialPackageGrowBy);
  init_list(self + AssetManager::kViewItems, AssetManager::kViewItemGrowBy);
  init_list(self + AssetManager::kViewItems2, AssetManager::kViewItemGrowBy);
  st32(self + AssetManager::kVisibleCells + List::kHead, 0);
  st32(self + AssetManager::kVisibleCells + List::kTail, 0);
  st16(self + AssetManager::kRenderParams + RenderParams::kFlags, 0);
  render_params_put_defaults(self + AssetManager::kRenderParams);
  st32(self + AssetManager::kWord144, 0);
  st32(self + AssetManager::kWord148, 0xFFFFFFFFu);
  st32(guest_data::ActiveAssetManager, self);
  // The larger steps have to be in place before the first slot is added: the growth below then
  // goes straight to 64 slots instead of 16.
  st32(self + AssetManager::kPackages + WordList::kStep, AssetManager::kPackageGrowBy);
  st32(self + AssetManager::kSlots + WordList::kStep, AssetManager::kSlotGrowBy);
  // Slot 0 is reserved and zeroed, so registered sections are numbered from 1. That leaves slot
  // byte 0 of an asset ID free to mean every package. Its key of 0 cannot match a section key,
  // which has 0x85000000 set.
  c.icall_this(site(1), guest_addr::PackageSlotArray_Extend, self + AssetManager::kSlots, 1u);
  guest_fill32(c.g_eax, 0, PackageSlot::kSize / 4);
  st8(self + AssetManager::kResetPending, 1);
  st32(self + AssetManager::kObjectLists, 0);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, AssetManagerAlloc::kLightingSize, 0u);
  uint32_t lighting = c.g_eax;
  // When the allocation gives 0 the constructor is skipped and 0 is stored; the destructor tests
  // for that.
  if (lighting != 0) {
    c.icall_this(site(3), guest_addr::LightPool_Construct, lighting);  // LightingObject_ctor
    lighting = c.g_eax;
  }
  st32(self + AssetManager::kLighting, lighting);
  // The head counts are kept as bytes, so b can be at most 254 and a at most 250 before the sum
  // wraps. With a = 3 there are 8 group heads. The blocks below are sized from the stored bytes,
  // which keeps size and count in step.
  st8(self + AssetManager::kObjectHeadCount, (b + AssetManagerAlloc::kObjectHeadsExtra) & 0xFF);
  st8(self + AssetManager::kGroupHeadCount, (a + AssetManagerAlloc::kGroupHeadsExtra) & 0xFF);
  st32(self + AssetManager::kObjectHeads,
       new_list_heads(c, site(4), ld8(self + AssetManager::kObjectHeadCount)));
  st32(self + AssetManager::kGroupHeads,
       new_list_heads(c, site(5), ld8(self + AssetManager::kGroupHeadCount)));
  c.g_eax = self;
  c.ret(8);
}

GUEST_FUNCTION(0x1D63E0, AssetManager_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::AssetManager_BaseDtor);
}

// Takes a package out of the load-order list, deletes it through its slot and makes the view items
// forget their cells. The slot itself stays, with its file and key, to be found again by
// AssetManager_RegisterSectionSlot.
GUEST_FUNCTION(0x1D4510, AssetManager_RemovePackage) {
  uint32_t self = c.g_ecx;
  uint32_t file = c.arg(0);
  uint32_t id = c.arg(1);
  // Without a file or its data package no key can be formed, so nothing is changed. This path
  // still has to drop both arguments (8 bytes) from the guest stack.
  if (file == 0 || ld32(file + PackageFile::kDataPackage) == 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::DataPackage_FindTypedIndex,
               ld32(file + PackageFile::kDataPackage),
               id);  // DataPackage_IndexedKey
  // The packages and the slots are both matched on this key, not on the ID that was passed in.
  uint32_t key = c.g_eax;
  uint32_t packages = self + AssetManager::kPackages;
  for (uint32_t i = 0; i < ld32(packages + WordList::kCount); ++i) {
    uint32_t p = ld32(list_at(packages, i));
    if (ld32(p + Package::kFile) == file && ld32(p + Package::kId) == key) {
      // The pointer leaves the list before the object is deleted below, so the list does not hold
      // a deleted package while its destructor runs.
      list_remove_at(packages, i);
      break;
    }
  }
  for (uint32_t s = 0; s < ld32(self + AssetManager::kSlots + WordList::kCount); ++s) {
    uint32_t slot = slot_record(self, s);
    if (ld32(slot + PackageSlot::kFile) != file || ld32(slot + PackageSlot::kKey) != key) continue;
    if (ld32(slot + PackageSlot::kPackage) != 0) {
      delete_object(c, site(2), ld32(slot + PackageSlot::kPackage));
      st32(slot + PackageSlot::kPackage, 0);
    }
    // At most one slot carries a given file and key, since registering appends only when no slot
    // matches.
    break;
  }
  if (ld32(packages + WordList::kCount) == 0) free_list_storage(c, site(3), packages);
  // Done even when no package or slot matched.
  forget_view_cells(self);
  c.ret(8);
}

// Deletes each listed package through the slot that holds it, then frees the package list. The
// slot array keeps its entries and numbers, with the package words cleared.
GUEST_FUNCTION(0x1D4630, AssetManager_UnloadAll) {
  uint32_t self = c.g_ecx;
  uint32_t packages = self + AssetManager::kPackages;
  for (uint32_t i = 0; i < ld32(packages + WordList::kCount); ++i) {
    uint32_t p = ld32(list_at(packages, i));
    for (uint32_t s = 0; s < ld32(self + AssetManager::kSlots + WordList::kCount); ++s) {
      uint32_t slot = slot_record(self, s);
      if (ld32(slot + PackageSlot::kPackage) != p) continue;
      delete_object(c, site(1), p);
      st32(slot + PackageSlot::kPackage, 0);
      // Stops at the first slot holding the package, so it is deleted once.
      break;
    }
  }
  // A second call finds count 0 and data 0 and frees nothing. This matters because both the
  // shutdown hook and the base destructor call this function.
  if (ld32(packages + WordList::kData) != 0) {
    c.icall_cdecl(site(2), guest_addr::MemFree, ld32(packages + WordList::kData));
  }
  st32(packages + WordList::kData, 0);
  st32(packages + WordList::kCapacity, 0);
  st32(packages + WordList::kCount, 0);
  forget_view_cells(self);
  c.ret(0);
}

GUEST_FUNCTION(0x1D47E0, AssetManager_ResetPackages) {
  uint32_t self = c.g_ecx;
  // The list of visible-cell roots is emptied before the cell sets it was built from are reset.
  st32(self + AssetManager::kVisibleCells + List::kHead, 0);
  st32(self + AssetManager::kVisibleCells + List::kTail, 0);
  uint32_t packages = self + AssetManager::kPackages;
  for (uint32_t i = 0; i < ld32(packages + WordList::kCount); ++i) {
    c.icall_this(site(1), guest_addr::CellSet_Reset,
                 ld32(list_at(packages, i)) + Package::kCellSet);
  }
  // Clears the flag that the constructor sets to 1.
  st8(self + AssetManager::kResetPending, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1D4830, AssetManager_BaseDtor) {
  uint32_t self = c.g_ecx;
  // Puts the base class's table back, so virtual calls made during the rest of the destruction no
  // longer reach the derived class.
  st32(self, guest_data::AssetManager_vtable);
  for (uint32_t heads : {AssetManager::kObjectHeads, AssetManager::kGroupHeads}) {
    if (ld32(self + heads) != 0) {
      c.icall_cdecl(site(heads == AssetManager::kObjectHeads ? 1 : 2), guest_addr::MemFree,
                    ld32(self + heads));
      st32(self + heads, 0);
    }
  }
  // Has to run before the arrays are freed at the end: it walks the packages, the slots and the
  // view items.
  c.call_this(site(3), AssetManager_UnloadAll, self);
  uint32_t lists = ld32(self + AssetManager::kObjectLists);
  if (lists != 0) {
    // This destructor is called directly and the memory is freed separately, while the lighting
    // object below gets both from its deleting destructor.
    c.icall_this(site(4), guest_addr::DynamicsWorld_dtor, lists);  // ObjectLists_Release
    c.icall_cdecl(site(5), guest_addr::MemFree, lists);
    st32(self + AssetManager::kObjectLists, 0);
  }
  uint32_t lighting = ld32(self + AssetManager::kLighting);
  if (lighting != 0) {
    delete_object(c, site(6), lighting);
    st32(self + AssetManager::kLighting, 0);
  }
  // Call sites 7 to 10 follow the order of the list below. Only the arrays are freed here; the
  // view items they point to are destroyed one at a time by AssetManager_RemoveViewItem.
  uint32_t n = 7;
  for (uint32_t array : {AssetManager::kViewItems2, AssetManager::kViewItems,
                         AssetManager::kPackages, AssetManager::kSlots}) {
    c.icall_cdecl(site(n++), guest_addr::MemFree, ld32(self + array + WordList::kData));
  }
  c.ret(0);
}

// Works on the active manager from the global, not on an argument, and does nothing when there is
// none. Scene objects go first, then the packages; the manager itself is not deleted.
GUEST_FUNCTION(0x1D48E0, AssetManager_ShutdownHook) {
  uint32_t manager = ld32(guest_data::ActiveAssetManager);
  if (manager != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_DestroyAllSceneObjects, manager);
    c.call_this(site(2), AssetManager_UnloadAll, manager);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1D4900, AssetManager_RemoveViewItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t n = 1;
  // The item leaves both lists before it is destroyed. The second list holds only some of the
  // items, so a negative index there is normal and just skips the removal.
  for (uint32_t list : {AssetManager::kViewItems, AssetManager::kViewItems2}) {
    c.icall_cdecl(site(n++), guest_addr::PtrArray_IndexOf, self + list, item);  // GrowArray_IndexOf
    int32_t i = static_cast<int32_t>(c.g_eax);
    if (i >= 0) list_remove_at(self + list, static_cast<uint32_t>(i));
  }
  // An item of 0 is still searched for, but nothing is destroyed. ViewItem_dtor releases only what
  // the item holds, so its own memory is freed here.
  if (item != 0) {
    c.call_this(site(3), ViewItem_dtor, item);
    c.icall_cdecl(site(4), guest_addr::MemFree, item);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1D43E0, ViewItem_dtor) {
  uint32_t self = c.g_ecx;
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  // The listener is taken off the sound queue only while a queue exists; with no queue there is
  // nothing to remove it from.
  if (ld32(self + ViewItem::kListener) != 0 && queue != 0) {
    c.icall_this(site(1), guest_addr::SoundQueue_RemoveListener, queue,
                 ld32(self + ViewItem::kListener));  // SoundQueue_RemoveHandle
  }
  uint32_t owned = ld32(self + ViewItem::kOwned);
  if (owned != 0) {
    delete_object(c, site(2), owned);
    st32(self + ViewItem::kOwned, 0);
  }
  // Call sites 3 to 6, from the shapes back to the first cell list. Only the arrays' storage is
  // freed, not the cell states that the cell lists refer to.
  uint32_t n = 3;
  for (uint32_t array :
       {ViewItem::kShapes, ViewItem::kPoints, ViewItem::kCells1, ViewItem::kCells0}) {
    c.icall_cdecl(site(n++), guest_addr::MemFree, ld32(self + array + WordList::kData));
  }
  c.ret(0);
}
