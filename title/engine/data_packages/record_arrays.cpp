// Growth of the engine's arrays of 64- and 60-byte records, and the record accessors of a loaded
// package's tables that the package viewer reads.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// (needed): grows the array (grown_array_capacity) and resizes its data.
void record_array_grow(GuestContext& c, GuestSite site, uint32_t record_size) {
  uint32_t self = c.g_ecx;
  int32_t capacity = grown_array_capacity(lds32(self + GrowArray::kCapacity),
                                          lds32(self + GrowArray::kGrowBy),
                                          static_cast<int32_t>(c.arg(0)));
  c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(self + GrowArray::kData),
                static_cast<uint32_t>(capacity) * record_size);
  st32(self + GrowArray::kData, c.g_eax);
  st32(self + GrowArray::kCapacity, static_cast<uint32_t>(capacity));
  c.ret(4);
}

// (id): the +12 word of the ID's record in the table at dp + table, or 0.
void find_data(GuestContext& c, GuestSite site, uint32_t table, uint32_t size) {
  uint32_t dp = c.g_ecx;
  uint32_t descriptor = dp + table;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, c.arg(0), descriptor, size);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t record = index < 0 ? 0
                              : id_table_entry_base(descriptor) + static_cast<uint32_t>(index) * size;
  c.g_eax = record == 0 ? 0 : ld32(record + TableRow::kObject);
  c.ret(4);
}

}  // namespace

GUEST_FUNCTION(0x1C48C0, Array64_Grow) { record_array_grow(c, site, GrowArray::kSize64); }
GUEST_FUNCTION(0x1C4900, Array60_Grow) { record_array_grow(c, site, GrowArray::kSize60); }

// Receiver a table descriptor; (index): the address of record index of its 20-byte records.
GUEST_FUNCTION(0x1C59F0, IdTable_Entry20) {
  c.g_eax = id_table_entry_base(c.g_ecx) + c.arg(0) * TableRow::kSize20;
  c.ret(4);
}

GUEST_FUNCTION(0x1C5A20, DataPackage_FindData196) {
  find_data(c, site, DataPackage::kTable196, TableRow::kSize28);
}
GUEST_FUNCTION(0x1C5A60, DataPackage_FindData156) {
  find_data(c, site, DataPackage::kTable156, TableRow::kSize16);
}
GUEST_FUNCTION(0x1C5AA0, DataPackage_FindData164) {
  find_data(c, site, DataPackage::kTable164, TableRow::kSize16);
}
