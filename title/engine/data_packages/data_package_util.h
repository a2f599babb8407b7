// Steps that the data-package routines share: a table entry by ID, the part table's rows and
// objects, the package records and the companion data.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/symbols/engine_core.h"

// The package manager object (0 before it exists).
inline uint32_t package_manager() { return ld32(guest_data::PackageManager); }

// Deletes a package object through its virtual slot 1 with 1 (free).
inline void delete_package_object(GuestContext& c, uint32_t ret, uint32_t object) {
  c.vcall(ret, object, PackageObject::kDeleteSlot, 1u);
}

// The entry of id in the table described at descriptor (entries of size bytes): base + index x
// size, or 0 when the ID is absent (IdTable_Find, called with the return address ret).
inline uint32_t package_table_entry(GuestContext& c, uint32_t ret, uint32_t descriptor,
                                    uint32_t id, uint32_t size) {
  c.icall_cdecl(ret, guest_addr::IdTable_Find, id, descriptor, size);
  int32_t index = static_cast<int32_t>(c.g_eax);
  if (index < 0) return 0;
  return id_table_entry_base(descriptor) + static_cast<uint32_t>(index) * size;
}

// The part index of an ID: an ID above 0xFFFFFF is looked up in the part table (-1 when absent),
// a smaller value is the index itself.
inline uint32_t package_part_index(GuestContext& c, uint32_t ret, uint32_t dp, uint32_t id) {
  if (id < TypedId::kFirstTyped) return id;
  c.icall_cdecl(ret, guest_addr::IdTable_Find, id, dp + DataPackage::kPartTable,
                PackagePartEntry::kSize);
  return c.g_eax;
}

inline uint32_t package_part_count(uint32_t dp) {
  return static_cast<uint32_t>(static_cast<int32_t>(lds16(dp + DataPackage::kPartTable +
                                                          IdTable::kCount)));
}

// An index is valid below the part table's count, compared unsigned (-1 is invalid).
inline bool package_part_valid(uint32_t dp, uint32_t index) {
  return index < package_part_count(dp);
}

inline uint32_t package_part_row(uint32_t dp, uint32_t index) {
  return id_table_entry_base(dp + DataPackage::kPartTable) + index * PackagePartEntry::kSize;
}

inline uint32_t package_part_object(uint32_t dp, uint32_t index) {
  return ld32(package_part_row(dp, index) + PackagePartEntry::kPart);
}

// PackageRecord i of the package's record array.
inline uint32_t package_record(uint32_t dp, uint32_t i) {
  uint32_t array = ld32(dp + DataPackage::kRecordArray);
  uint32_t chunk = ld32(ld32(array + PackageRecordArray::kChunks) +
                        4 * (i >> PackageRecordArray::kChunkShift));
  return chunk + (i & PackageRecordArray::kChunkMask) * PackageRecord::kSize;
}

// The companion part's block while the companion exists and is loaded, else 0.
inline uint32_t companion_data(uint32_t dp) {
  uint32_t companion = ld32(dp + DataPackage::kCompanion);
  if (companion == 0 || ld32(companion + PackageObject::kState) != PackageObject::kLoaded) return 0;
  return ld32(companion + PackageObject::kBlock);
}

// A u16 list of a part's data (PartDataHeader kPrerequisites or kLinked): the list's address, or 0
// when the offset word is 0.
inline uint32_t part_data_list(uint32_t data, uint32_t field) {
  return guest_self_relative(data + field);
}

// The new capacity of a growing {capacity, growBy, count, data} array: capacity + step, and while
// below needed (when needed is positive) another step. A step that is not positive would never
// reach needed: the capacity then stops at needed.
inline int32_t grown_array_capacity(int32_t capacity, int32_t step, int32_t needed) {
  capacity += step;
  if (needed > 0) {
    while (capacity < needed) {
      if (step <= 0) return needed;
      capacity += step;
    }
  }
  return capacity;
}
