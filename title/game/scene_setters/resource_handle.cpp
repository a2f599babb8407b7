// Resource handles: assigning acquires the package, the first bind after it has loaded resolves
// the resource to an item key and acquires that item, release gives everything back. The two
// resource-table lookups of a loaded package sit beside them.
#include "title/game/scene_setters/resource_handle.h"

#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/game/scene_setters/asset_refs.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Entry i of the table at t (its entries at t + 4 + the offset word), or i x size when the table
// has no entries.
void package_table_find(GuestContext& c, uint32_t ret, uint32_t table, uint32_t size, uint32_t id) {
  c.icall_cdecl(ret, guest_addr::IdTable_Find, id, table, size);
  int32_t i = static_cast<int32_t>(c.g_eax);
  uint32_t result = 0;
  if (i >= 0) {
    uint32_t offset = ld32(table + IdTable::kEntries);
    result = static_cast<uint32_t>(i) * size;
    if (offset != 0) result += table + IdTable::kEntries + offset;
  }
  c.g_eax = result;
}

// Gives back the item (when one is held) and the package of a handle that is not empty.
void resource_handle_give_back(GuestContext& c, uint32_t ret_item, uint32_t ret_package,
                               uint32_t handle) {
  uint32_t key = ld32(handle + ResourceHandle::kPackageKey);
  if (key == ResourceHandle::kEmpty) return;
  int32_t item = lds32(handle + ResourceHandle::kItemKey);
  if (item > 0) {
    c.icall_this(ret_item, guest_addr::AssetRefManager_ReleaseItem, guest_data::AssetRefManager,
                 key, static_cast<uint32_t>(item));
  }
  c.icall_this(ret_package, guest_addr::AssetRefManager_ReleasePackage,
               guest_data::AssetRefManager, key);
}

}  // namespace

// this = loaded package data; (ID) -> the 16-byte entry of the ID in the table at +132, or 0.
GUEST_FUNCTION(0x1EDB0, PackageData_FindEntry132) {
  package_table_find(c, site(1), c.g_ecx + PackageResourceTables::kTable132,
                     PackageResourceTables::kEntry132Size, c.arg(0));
  c.ret(4);
}

// this = loaded package data; (ID) -> the 28-byte entry of the ID in the table at +196, or 0.
GUEST_FUNCTION(0x1EDF0, PackageData_FindEntry196) {
  package_table_find(c, site(1), c.g_ecx + PackageResourceTables::kTable196,
                     PackageResourceTables::kEntry196Size, c.arg(0));
  c.ret(4);
}

// (key, ID): a new pair gives back what the handle held and acquires the new package; the pair
// already held changes nothing.
GUEST_FUNCTION(0x1FA50, ResourceHandle_Assign) {
  uint32_t handle = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t id = c.arg(1);
  if (key != ld32(handle + ResourceHandle::kPackageKey) ||
      id != ld32(handle + ResourceHandle::kResourceId)) {
    resource_handle_give_back(c, site(1), site(2), handle);
    st32(handle + ResourceHandle::kPackageKey, key);
    st32(handle + ResourceHandle::kResourceId, id);
    st32(handle + ResourceHandle::kItemKey, 0xFFFFFFFFu);
    c.icall_this(site(3), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
                 key);
  }
  c.ret(8);
}

// -> 0 while empty or while the package is not loaded; after resolution the item's readiness, or
// 1 when the resource has no item (or could not be resolved yet).
GUEST_FUNCTION(0x1F530, ResourceHandle_Bind) {
  uint32_t handle = c.g_ecx;
  uint32_t key = ld32(handle + ResourceHandle::kPackageKey);
  if (key == ResourceHandle::kEmpty) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
  uint32_t f = c.g_eax;
  if (f != 0) {
    c.icall_this(site(2), guest_addr::AssetRefManager_FindPackageEntryByRecord,
                 guest_data::AssetRefManager, f);
    uint32_t e = c.g_eax;
    if (e == 0) title_precondition_stop("ResourceHandle_Bind: package not referenced", site.entry);
    if (ld32(f + PackageFile::kDataPackage) == 0) {
      st32(e + AssetRefEntry::kPollCount, ld32(e + AssetRefEntry::kPollCount) + 1);
    }
    if (lds32(e + AssetRefEntry::kPollCount) > AssetRefEntry::kPollReport) {
      c.icall_cdecl(site(3), guest_addr::PackageFile_StateName, f);
    }
    if (ld32(f + PackageFile::kDataPackage) == 0) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
  }
  if (lds32(handle + ResourceHandle::kItemKey) == -1) {
    c.icall_cdecl(site(4), guest_addr::SortedKeyTable_Find, key);
    f = c.g_eax;
    if (f != 0) {
      uint32_t data = ld32(f + PackageFile::kDataPackage);
      uint32_t id = ld32(handle + ResourceHandle::kResourceId);
      uint32_t cls = id & ResourceHandle::kClassMask;
      if (cls == ResourceHandle::kClassTable132) {
        c.call_this(site(5), PackageData_FindEntry132, data, id);
      } else if (cls == ResourceHandle::kClassTable196) {
        c.call_this(site(6), PackageData_FindEntry196, data, id);
      } else {
        title_precondition_stop("ResourceHandle_Bind: resource ID of another class", site.entry);
      }
      uint32_t r = c.g_eax;
      if (r != 0) {
        uint32_t item = ld16(r + PackageResourceTables::kEntryItemKey) &
                        PackageResourceTables::kItemKeyMask;
        st32(handle + ResourceHandle::kItemKey, item);
        if (static_cast<int32_t>(item) > 0) {
          c.icall_this(site(7), guest_addr::AssetRefManager_AcquireItem,
                       guest_data::AssetRefManager, key, item);
          c.icall_this(site(8), guest_addr::AssetRefManager_GetItem, guest_data::AssetRefManager,
                       key, item);
          c.ret(0);
          return;
        }
      }
    }
  } else if (lds32(handle + ResourceHandle::kItemKey) > 0) {
    c.icall_this(site(9), guest_addr::AssetRefManager_GetItem, guest_data::AssetRefManager, key,
                 ld32(handle + ResourceHandle::kItemKey));
    c.ret(0);
    return;
  }
  c.g_eax = 1;
  c.ret(0);
}

// Gives back what the handle holds and leaves it empty (all three words -1).
GUEST_FUNCTION(0x1F4F0, ResourceHandle_Release) {
  uint32_t handle = c.g_ecx;
  resource_handle_give_back(c, site(1), site(2), handle);
  st32(handle + ResourceHandle::kPackageKey, ResourceHandle::kEmpty);
  st32(handle + ResourceHandle::kResourceId, ResourceHandle::kEmpty);
  st32(handle + ResourceHandle::kItemKey, ResourceHandle::kEmpty);
  c.ret(0);
}
