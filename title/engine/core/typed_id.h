// The title's 32-bit IDs and the self-relative tables of its data packages: ID tables, tagged
// blocks and offset tables.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"

// TypedId (u32). A value is a plain index (bits 0 to 23) when bits 24 to 31 are 0 or when bit 31
// is set; any other value is a typed ID of class bits 24 to 30, compared with table keys as a
// whole unsigned number. Bits 16 to 23 of a typed ID name the data-package slot of the asset
// manager's lookups (0 = every loaded package).
namespace TypedId {
inline constexpr uint32_t kPlainFlag = 0x80000000;
inline constexpr uint32_t kClassMask = 0x7F000000;
inline constexpr uint32_t kIndexMask = 0x00FFFFFF;
inline constexpr uint32_t kFirstTyped = 0x01000000;
}  // namespace TypedId

inline bool typed_id_is_plain(uint32_t id) {
  return id < TypedId::kFirstTyped || (id & TypedId::kPlainFlag) != 0;
}

// IdTable descriptor (8 bytes, inside a package or another record).
namespace IdTable {
inline constexpr uint32_t kCount = 0x0;       // s16, number of entries
inline constexpr uint32_t kKeyedCount = 0x2;  // s16, > 0 keyed entries, <= 0 -(key count)
inline constexpr uint32_t kEntries = 0x4;     // s32, offset from this field to the entries
inline constexpr uint32_t kSize = 8;
}  // namespace IdTable

// Guest address of a table's first entry: the offset field's address plus its value, 0 when the
// field holds 0. A key array of k keys ends where the entries begin.
inline uint32_t id_table_entry_base(uint32_t table) {
  uint32_t offset = ld32(table + IdTable::kEntries);
  return offset == 0 ? 0 : table + IdTable::kEntries + offset;
}

// Tagged block: the first word holds the presence mask of tags 0 to 7 in bits 0 to 7 and, in
// bits 8 to 31 (signed), the offset from the block to its tag list (0 = none). Each 4-byte list
// entry holds its tag in bits 0 to 7 and, in bits 8 to 31 (signed), the offset from the entry to
// the tag's data.
namespace TaggedBlock {
inline constexpr uint32_t kTagBits = 8;
inline constexpr uint32_t kEntrySize = 4;
}  // namespace TaggedBlock

// Offset table: slot i at record + 12 + 4i holds the offset from the slot to a part of the
// record, 0 = absent.
namespace OffsetTable {
inline constexpr uint32_t kFirstSlot = 12;
}  // namespace OffsetTable

// The title's binary search over n keys in ascending unsigned order (the ID tables and the class
// registry share it): the index of a key equal to id, or -1. With duplicates any matching index
// may come back. key_at(i) reads key i.
template <class KeyAt>
int32_t title_binary_search(int32_t n, uint32_t id, KeyAt key_at) {
  int32_t low = 0;
  int32_t high = n - 1;
  int32_t mid = n / 2;
  for (;;) {
    uint32_t key = key_at(mid);
    if (key == id) return mid;
    if (mid == low) return -1;
    if (key > id) {
      high = mid;
      mid = (low + high) / 2;
    } else {
      low = mid;
      mid = static_cast<int32_t>(static_cast<uint32_t>(mid) + 1u + static_cast<uint32_t>(high)) / 2;
    }
  }
}
