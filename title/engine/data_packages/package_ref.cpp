// PackageRef: a lazy {package, typed ID} reference into a loaded package's tables. The caching
// getters keep the entry until the package's generation changes; the lookups resolve every time.
#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Caching getter: 0 without package (and the cached word cleared), the cached entry while the
// generation matches, else the resolver's answer.
void package_ref_get(GuestContext& c, GuestSite site, GuestFn resolver) {
  uint32_t self = c.g_ecx;
  uint32_t package = ld32(self + PackageRef::kPackage);
  if (package == 0) {
    st32(self + PackageRef::kEntry, 0);
    c.g_eax = 0;
  } else {
    uint32_t generation = ld32(package + PackageFile::kGeneration);
    if (ld32(self + PackageRef::kGeneration) == generation) {
      c.g_eax = ld32(self + PackageRef::kEntry);
    } else {
      c.call_this(site(1), resolver, self, package, generation);
    }
  }
  c.ret(0);
}

// Resolver (package, generation): caches the entry of the reference's ID in the table; a miss is
// not cached (the generation stays, so the next get tries again).
void package_ref_resolve(GuestContext& c, GuestSite site, uint32_t table, uint32_t size) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t generation = c.arg(1);
  uint32_t dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  uint32_t entry = 0;
  if (dp != 0) {
    entry = package_table_entry(c, site(1), dp + table, ld32(self + PackageRef::kId), size);
  }
  st32(self + PackageRef::kEntry, entry);
  if (entry != 0) st32(self + PackageRef::kGeneration, generation);
  c.g_eax = entry;
  c.ret(8);
}

// Non-caching lookup through a finder called on the DataPackage with the reference's ID.
void package_ref_lookup(GuestContext& c, GuestSite site, uint32_t finder) {
  uint32_t self = c.g_ecx;
  uint32_t package = ld32(self + PackageRef::kPackage);
  uint32_t result = 0;
  if (package != 0) {
    uint32_t dp = ld32(package + PackageFile::kDataPackage);
    if (ld32(self + PackageRef::kGeneration) == ld32(package + PackageFile::kGeneration)) {
      result = ld32(self + PackageRef::kEntry);
    } else if (dp != 0) {
      c.icall_this(site(1), finder, dp, ld32(self + PackageRef::kId));
      result = c.g_eax;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

}  // namespace

// (source reference): takes its package and ID, unresolved; the cached word stays.
GUEST_FUNCTION(0x1C2020, PackageRef_Init) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  st32(self + PackageRef::kPackage, ld32(source + PackageRef::kPackage));
  st32(self + PackageRef::kId, ld32(source + PackageRef::kId));
  st32(self + PackageRef::kGeneration, PackageRef::kUnresolved);
  c.ret(4);
}

// (source reference): copies all four words.
GUEST_FUNCTION(0x1C2040, PackageRef_Assign) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  guest_copy(self, source, PackageRef::kSize);
  c.ret(4);
}

GUEST_FUNCTION(0x1C2060, PackageRef_SetPackage) {
  st32(c.g_ecx + PackageRef::kPackage, c.arg(0));
  st32(c.g_ecx + PackageRef::kGeneration, PackageRef::kUnresolved);
  c.ret(4);
}

GUEST_FUNCTION(0x1C2070, PackageRef_SetId) {
  st32(c.g_ecx + PackageRef::kId, c.arg(0));
  st32(c.g_ecx + PackageRef::kGeneration, PackageRef::kUnresolved);
  c.ret(4);
}

GUEST_FUNCTION(0x1C2320, PackageRef_Resolve100) {
  package_ref_resolve(c, site, DataPackage::kTable100, TableRow::kSize20);
}
GUEST_FUNCTION(0x1C2380, PackageRef_Get100) { package_ref_get(c, site, PackageRef_Resolve100); }
GUEST_FUNCTION(0x1C23A0, PackageRef_Lookup100) {
  package_ref_lookup(c, site, guest_addr::DataTable20_FindEntry);
}

// The entry from the table that the ID's class selects, without caching.
GUEST_FUNCTION(0x1C2EC0, PackageRef_GetByClass) {
  package_ref_lookup(c, site, guest_addr::DataPackage_FindEntryById);
}

GUEST_FUNCTION(0x1C2EF0, PackageRef_Resolve108) {
  package_ref_resolve(c, site, DataPackage::kTable108, TableRow::kSize32);
}
GUEST_FUNCTION(0x1C2F60, PackageRef_Get108) { package_ref_get(c, site, PackageRef_Resolve108); }
GUEST_FUNCTION(0x1C2F80, PackageRef_Lookup108) {
  package_ref_lookup(c, site, guest_addr::DataPackage_FindEntry32);
}

GUEST_FUNCTION(0x1C2FB0, PackageRef_Resolve116) {
  package_ref_resolve(c, site, DataPackage::kTable116, TableRow::kSize28);
}
GUEST_FUNCTION(0x1C3020, PackageRef_Get116) { package_ref_get(c, site, PackageRef_Resolve116); }
GUEST_FUNCTION(0x1C3040, PackageRef_Lookup116) {
  package_ref_lookup(c, site, guest_addr::DataPackage_FindEntry28);
}

GUEST_FUNCTION(0x1C3070, PackageRef_Resolve124) {
  package_ref_resolve(c, site, DataPackage::kTable124, TableRow::kSize16);
}
GUEST_FUNCTION(0x1C30E0, PackageRef_Get124) { package_ref_get(c, site, PackageRef_Resolve124); }
GUEST_FUNCTION(0x1C3100, PackageRef_Lookup124) {
  package_ref_lookup(c, site, guest_addr::PackageRoot_FindEntry);
}

GUEST_FUNCTION(0x1C3130, PackageRef_Resolve156) {
  package_ref_resolve(c, site, DataPackage::kTable156, TableRow::kSize16);
}
GUEST_FUNCTION(0x1C31A0, PackageRef_Get156) { package_ref_get(c, site, PackageRef_Resolve156); }

GUEST_FUNCTION(0x1C31C0, PackageRef_Resolve164) {
  package_ref_resolve(c, site, DataPackage::kTable164, TableRow::kSize16);
}
GUEST_FUNCTION(0x1C3230, PackageRef_Get164) { package_ref_get(c, site, PackageRef_Resolve164); }
