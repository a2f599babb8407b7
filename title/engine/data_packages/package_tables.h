// The fourteen fix-up tables of a DataPackage in their two groups, and the full fix-up that
// loading, reactivation and the maintenance pass share.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

// One fix-up table: its descriptor offset, entry size, the fix-up kind of group A and its bit in
// the PackageTableMask.
struct PackageFixupTable {
  uint32_t table;
  uint32_t size;
  uint32_t kind;
  uint32_t mask;
};

namespace PackageTables {
inline constexpr uint32_t kGroupSize = 7;
// Group A in the order of the full fix-up.
inline constexpr PackageFixupTable kGroupA[kGroupSize] = {
    {DataPackage::kTable92, 16, 1, 0x1000},  {DataPackage::kTable108, 32, 2, 0x0010},
    {DataPackage::kTable100, 20, 1, 0x0001}, {DataPackage::kTable116, 28, 1, 0x0020},
    {DataPackage::kTable132, 16, 1, 0x0002}, {DataPackage::kTable124, 16, 1, 0x0008},
    {DataPackage::kTable156, 16, 1, 0x0040}};
// Group B in the order of the full fix-up.
inline constexpr PackageFixupTable kGroupB[kGroupSize] = {
    {DataPackage::kTable196, 28, 0, 0x0004}, {DataPackage::kTable164, 16, 0, 0x0800},
    {DataPackage::kTable140, 20, 0, 0x0080}, {DataPackage::kTable148, 20, 0, 0x0100},
    {DataPackage::kTable180, 16, 0, 0x0400}, {DataPackage::kTable172, 20, 0, 0x0200},
    {DataPackage::kTable188, 16, 0, 0x2000}};
// The undo orders: group B, then group A (the same for one part and for the package's own rows).
inline constexpr PackageFixupTable kUndoB[kGroupSize] = {
    {DataPackage::kTable188, 16, 0, 0x2000}, {DataPackage::kTable172, 20, 0, 0x0200},
    {DataPackage::kTable180, 16, 0, 0x0400}, {DataPackage::kTable148, 20, 0, 0x0100},
    {DataPackage::kTable140, 20, 0, 0x0080}, {DataPackage::kTable164, 16, 0, 0x0800},
    {DataPackage::kTable196, 28, 0, 0x0004}};
inline constexpr PackageFixupTable kUndoA[kGroupSize] = {
    {DataPackage::kTable156, 16, 1, 0x0040}, {DataPackage::kTable124, 16, 1, 0x0008},
    {DataPackage::kTable132, 16, 1, 0x0002}, {DataPackage::kTable116, 28, 1, 0x0020},
    {DataPackage::kTable100, 20, 1, 0x0001}, {DataPackage::kTable108, 32, 2, 0x0010},
    {DataPackage::kTable92, 16, 1, 0x1000}};
// Call sites a full fix-up takes: fourteen tables and the binding of the records.
inline constexpr uint32_t kFullFixupSites = 2 * kGroupSize + 1;
}  // namespace PackageTables

// Fixes up all fourteen tables of dp (group A, then group B) and binds its records; the calls
// take the caller's call sites first .. first + 14.
inline void fix_up_all_tables(GuestContext& c, GuestSite site, uint32_t first, uint32_t dp) {
  uint32_t n = first;
  for (const PackageFixupTable& t : PackageTables::kGroupA) {
    c.icall_cdecl(site(n++), guest_addr::PackageTable_Construct, dp, dp + t.table, t.size,
                  t.kind);  // TableA_FixUp
  }
  for (const PackageFixupTable& t : PackageTables::kGroupB) {
    c.icall_cdecl(site(n++), guest_addr::PackageTable_Relocate, dp, dp + t.table,
                  t.size);  // TableB_FixUp
  }
  c.icall_this(site(n), guest_addr::DataPackage_BindRecords, dp);
}
