// Lookups by ID in the 32-byte and 28-byte entry tables of a package's loaded-data root: the
// entry's address or the object word it holds.
#include "title/game/progress_flags/package_lookups.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// The entry the ID selects, or 0. A descriptor without an entry array answers 0 as well.
uint32_t package_find_entry(GuestContext& c, uint32_t ret, uint32_t root, uint32_t table, uint32_t size, uint32_t id) {
  uint32_t descriptor = root + table;
  c.icall_cdecl(ret, guest_addr::IdTable_Find, id, descriptor, size);
  if (static_cast<int32_t>(c.g_eax) < 0) return 0;
  uint32_t base = guest_self_relative(descriptor + PackageRootTables::kDescriptorOffset);
  if (base == 0) return 0;
  return base + c.g_eax * size;
}

uint32_t package_entry_object(uint32_t entry) {
  return entry == 0 ? 0 : ld32(entry + PackageRootTables::kEntryObject);
}

}  // namespace

GUEST_FUNCTION(0x0C9740, DataPackage_FindEntry32) {
  c.g_eax = package_find_entry(c, site(1), c.g_ecx, PackageRootTables::kTable32, PackageRootTables::kEntrySize32, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x0C9780, DataPackage_FindObject32) {
  c.g_eax = package_entry_object(
      package_find_entry(c, site(1), c.g_ecx, PackageRootTables::kTable32, PackageRootTables::kEntrySize32, c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x0C97C0, DataPackage_FindEntry28) {
  c.g_eax = package_find_entry(c, site(1), c.g_ecx, PackageRootTables::kTable28, PackageRootTables::kEntrySize28, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x0C9800, DataPackage_FindObject28) {
  c.g_eax = package_entry_object(
      package_find_entry(c, site(1), c.g_ecx, PackageRootTables::kTable28, PackageRootTables::kEntrySize28, c.arg(0)));
  c.ret(4);
}
