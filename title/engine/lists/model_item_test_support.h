// Test support for the model item's switches: a model item with its record block and sequence
// in scratch memory, and case bodies of a routine for made-up jump tables.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/engine/lists/model_item.h"

namespace model_item_switches {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRecords = 0x501000;
constexpr uint32_t kSeq = 0x510000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kOutside = 0x100000;  // a table word that names no body of the routine
constexpr uint32_t rec(uint32_t i) { return kRecords + ModelRecord::kSize * i; }
constexpr uint32_t event_at(uint32_t off) { return kSeq + ModelSequence::kEvents + off; }
// The n-th case body of a routine in address order (bodies lie before its tables); a negative n
// is a word outside the routine.
constexpr uint32_t case_body(uint32_t routine, int n) {
  return n < 0 ? kOutside : routine + 0x10 * static_cast<uint32_t>(n + 1);
}

// The item with four free root records (index set, parent none), every event type enabled, and
// its sequence behind the package entry kEntry.
inline void put_item_with_four_records() {
  st32(kItem + ModelItem::kRecords, kRecords);
  st32(kItem + ModelItem::kEventMask, 0xFFFFFFFF);
  st8(kItem + ModelItem::kRecordCount, 4);
  st32(kEntry + SequenceTable::kEntryObject, kSeq);
  for (uint32_t i = 0; i < 4; ++i) {
    st8(rec(i) + ModelRecord::kIndex, static_cast<uint8_t>(i));
    st8(rec(i) + ModelRecord::kParent, ModelRecord::kNone);
  }
}

}  // namespace model_item_switches
