// References into the item tables of loaded packages: made on the title heap, bound to a
// package entry by typed ID, and read item by item.
#include "title/game/gameplay_helpers/package_entry_ref.h"

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace {

// The bind on a package already found: nothing changes without a package or its loaded data;
// otherwise the lookup's answer (0 too) becomes the bound table.
void package_entry_ref_bind(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t package, uint32_t id) {
  if (package == 0) {
    c.g_eax = 0;
    return;
  }
  uint32_t root = ld32(package + PackageFile::kDataPackage);
  if (root == 0) {
    c.g_eax = 0;
    return;
  }
  c.icall_this(site(n), guest_addr::DataTable172_FindObject, root, id);
  st32(self + PackageEntryRef::kTable, c.g_eax);
}

// The bounds check both reads share; false when the reference is unbound or the index is past
// the count (unsigned: a negative index is huge).
bool package_entry_ref_in_range(uint32_t table, uint32_t index) {
  return table != 0 && index < ld32(table + PackageItemTable::kCount);
}

}  // namespace

GUEST_FUNCTION(0x154890, PackageEntryRef_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PackageEntryRef::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    st32(block + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(block + PackageEntryRef::kTable, 0);
    st32(block + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
  }
  c.g_eax = block;
  c.ret(0);
}

// The item's body; the table routine pops the index and returns to our caller.
GUEST_FUNCTION(0x1548C0, PackageEntryRef_GetItem) {
  uint32_t table = ld32(c.g_ecx + PackageEntryRef::kTable);
  if (!package_entry_ref_in_range(table, c.arg(0))) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.g_ecx = table;
  c.ijump(guest_addr::ItemOffsetTable_GetPayload, 4);
}

GUEST_FUNCTION(0x1548E0, PackageEntryRef_GetItemWord) {
  uint32_t table = ld32(c.g_ecx + PackageEntryRef::kTable);
  if (!package_entry_ref_in_range(table, c.arg(0))) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.g_ecx = table;
  c.ijump(guest_addr::ItemOffsetTable_GetWord, 4);
}

GUEST_FUNCTION(0x154900, PackageEntryRef_Bind) {
  package_entry_ref_bind(c, site, 1, c.g_ecx, c.arg(0), c.arg(1));
  c.ret(8);
}

GUEST_FUNCTION(0x154930, PackageEntryRef_BindByKey) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, c.arg(0));
  package_entry_ref_bind(c, site, 2, self, c.g_eax, id);
  c.ret(8);
}
