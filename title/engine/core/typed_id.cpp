// Lookups in the self-relative tables of the title's data packages: entries found by ID, the
// parts of tagged blocks and the parts named by offset tables.
#include "title/engine/core/typed_id.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

namespace {

// Tables of more than this many keys are searched by halves, shorter ones from the start.
constexpr int32_t kLinearSearchMax = 3;

template <class KeyAt>
int32_t search_keys(int32_t n, uint32_t id, KeyAt key_at) {
  if (n > kLinearSearchMax) return title_binary_search(n, id, key_at);
  for (int32_t i = 0; i < n; ++i) {
    if (key_at(i) == id) return i;
  }
  return -1;
}

}  // namespace

// Entries whose first word is their key: EAX = the index of the entry whose key is id, or -1.
GUEST_FUNCTION(0x1CE240, IdTable_FindKeyed) {
  uint32_t id = c.arg(0);
  uint32_t table = c.arg(1);
  uint32_t entry_size = c.arg(2);
  uint32_t base = id_table_entry_base(table);
  int32_t n = lds16(table + IdTable::kKeyedCount);
  c.g_eax = static_cast<uint32_t>(search_keys(
      n, id, [&](int32_t i) { return ld32(base + static_cast<uint32_t>(i) * entry_size); }));
  c.ret(0);
}

// EAX = the index of the entry for id, or -1. A plain id is its own index (when below the count);
// a typed id is looked up by key, in the entries themselves or in the key array in front of them.
GUEST_FUNCTION(0x1CE6D0, IdTable_Find) {
  uint32_t id = c.arg(0);
  uint32_t table = c.arg(1);
  if (typed_id_is_plain(id)) {
    int32_t index = static_cast<int32_t>(id & TypedId::kIndexMask);
    c.g_eax = index < lds16(table + IdTable::kCount) ? static_cast<uint32_t>(index) : 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  int32_t keyed = lds16(table + IdTable::kKeyedCount);
  if (keyed > 0) {
    // Same arguments in the same places: on to the keyed search on the caller's frame.
    IdTable_FindKeyed();
    return;
  }
  int32_t k = -keyed;
  uint32_t keys = id_table_entry_base(table) - 4 * static_cast<uint32_t>(k);
  c.g_eax = static_cast<uint32_t>(
      search_keys(k, id, [&](int32_t i) { return ld32(keys + 4 * static_cast<uint32_t>(i)); }));
  c.ret(0);
}

// EAX = the guest address of the data of tag (its low byte), or 0 when the block lacks it.
GUEST_FUNCTION(0x1CE0B0, TaggedBlock_Find) {
  uint32_t block = c.g_ecx;
  uint8_t tag = static_cast<uint8_t>(c.arg(0));
  uint8_t mask = static_cast<uint8_t>(1u << (tag & 31));  // tags 8 and above give no bit
  c.g_eax = 0;
  if ((ld8(block) & mask) != 0) {
    int32_t list_offset = lds32(block) >> TaggedBlock::kTagBits;
    if (list_offset != 0) {
      // No end marker: the presence bit promises the entry.
      uint32_t entry = block + static_cast<uint32_t>(list_offset);
      while (ld8(entry) != tag) entry += TaggedBlock::kEntrySize;
      c.g_eax = entry + static_cast<uint32_t>(lds32(entry) >> TaggedBlock::kTagBits);
    }
  }
  c.ret(4);
}

// EAX = the part that slot index points at (slot address + its value), or 0 for an empty slot.
GUEST_FUNCTION(0x1CE110, OffsetTable_Get) {
  uint32_t slot = c.g_ecx + OffsetTable::kFirstSlot + 4 * c.arg(0);
  uint32_t offset = ld32(slot);
  c.g_eax = offset == 0 ? 0 : slot + offset;
  c.ret(4);
}
