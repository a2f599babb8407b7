// Test support: loaded data packages, their tables and part objects built in guest memory.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"

// A FakeTitleHeapTest (the real IdTable_Find answers the lookups) with helpers that lay out a
// DataPackage block: keyed tables, the part table with its part objects, part data headers.
class DataPackageFixture : public FakeTitleHeapTest {
 protected:
  // A keyed table at dp + descriptor with one entry of `size` bytes per key (keys ascending), its
  // entries at `entries`; every other entry word is left as it is.
  static void put_table(uint32_t dp, uint32_t descriptor, uint32_t entries, uint32_t size,
                        std::initializer_list<uint32_t> keys) {
    uint32_t d = dp + descriptor;
    st16(d + IdTable::kCount, static_cast<uint16_t>(keys.size()));
    st16(d + IdTable::kKeyedCount, static_cast<uint16_t>(keys.size()));
    st32(d + IdTable::kEntries, entries - (d + IdTable::kEntries));
    uint32_t i = 0;
    for (uint32_t k : keys) st32(entries + size * i++, k);
  }
  static uint32_t entry_at(uint32_t entries, uint32_t size, uint32_t i) {
    return entries + size * i;
  }

  // The part table: `count` rows at `rows`, row i keyed 0x05000000 + i, part 0's data at `own`
  // bytes from the package start.
  static void put_part_table(uint32_t dp, uint32_t rows, uint32_t count, uint32_t own = 0x400) {
    uint32_t d = dp + DataPackage::kPartTable;
    st16(d + IdTable::kCount, static_cast<uint16_t>(count));
    st16(d + IdTable::kKeyedCount, static_cast<uint16_t>(count));
    st32(d + IdTable::kEntries, rows - (d + IdTable::kEntries));
    for (uint32_t i = 0; i < count; ++i) {
      st32(rows + PackagePartEntry::kSize * i + PackagePartEntry::kKey, kPartKey + i);
      st32(rows + PackagePartEntry::kSize * i + PackagePartEntry::kPart, 0);
    }
    st32(rows + PackagePartEntry::kStart, own);
  }
  static uint32_t part_row(uint32_t rows, uint32_t i) { return rows + PackagePartEntry::kSize * i; }

  // A part object at `object` in `state` with block `block`, held by row i.
  static void put_part(uint32_t rows, uint32_t i, uint32_t object, uint32_t state,
                       uint32_t block = 0) {
    st32(part_row(rows, i) + PackagePartEntry::kPart, object);
    st32(object + PackageObject::kState, state);
    st32(object + PackageObject::kBlock, block);
  }

  // A u16 list {count, items...} at `at`, referenced by the header field of `data`.
  static void put_list(uint32_t data, uint32_t field, uint32_t at,
                       std::initializer_list<uint16_t> items) {
    st32(data + field, at - (data + field));
    st16(at + PartDataHeader::kListCount, static_cast<uint16_t>(items.size()));
    uint32_t k = 0;
    for (uint16_t p : items) st16(at + PartDataHeader::kListItems + 2 * k++, p);
  }

  static constexpr uint32_t kPartKey = 0x05000000;  // key of part-table row 0
};
