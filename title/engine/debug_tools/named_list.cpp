#include "title/engine/debug_tools/named_list.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"

namespace {

uint32_t entry_pool_record(uint32_t pool, uint32_t i) {
  return ld32(pool + EntryPool::kChunks) + i * EntryPool::kRecordSize;
}

// The chunk's index array lies behind its B blocks.
uint32_t entry_pool_indices(uint32_t data, uint32_t blocks) {
  return data + blocks * NamedEntry::kSize;
}

// A list as NamedList_ctor leaves it: root flag 1, no entries, no panel.
void named_list_init(uint32_t list) {
  st32(list, guest_data::NamedList_vtable);
  st8(list + NamedList::kRootFlag, 1);
  st32(list + NamedList::kEntries + List::kHead, 0);
  st32(list + NamedList::kEntries + List::kTail, 0);
  st32(list + NamedList::kMenuOwner, 0);
  st32(list + NamedList::kPanel, 0);
  st8(list + NamedList::kHasCloseButton, 0);
  st8(list + NamedList::kHasPinButton, 0);
  st8(list + NamedList::kPinned, 0);
}

}  // namespace

GUEST_FUNCTION(0x1E1640, NamedList_ctor) {
  named_list_init(c.g_ecx);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

// this = the pool. The last chunk with a free block gives its top free index; without one a new
// chunk of B blocks is added, which hands out its blocks from the highest index down. A chunk
// that cannot be allocated is not added and EAX = 0: the title would write the chunk's free
// indices over guest address 0 and hand out blocks there.
GUEST_FUNCTION(0x1E1B20, EntryPool_Alloc) {
  uint32_t pool = c.g_ecx;
  uint32_t blocks = ld32(pool + EntryPool::kBlocksPerChunk);
  uint32_t count = ld32(pool + EntryPool::kChunkCount);
  for (int32_t i = static_cast<int32_t>(count) - 1; i >= 0; --i) {
    uint32_t rec = entry_pool_record(pool, static_cast<uint32_t>(i));
    uint32_t free = ld32(rec + EntryPool::kRecordFree);
    if (free == 0) continue;
    free -= 1;
    st32(rec + EntryPool::kRecordFree, free);
    uint32_t data = ld32(rec + EntryPool::kRecordData);
    uint32_t k = ld16(entry_pool_indices(data, blocks) + free * EntryPool::kIndexSize);
    c.g_eax = data + k * NamedEntry::kSize;
    c.ret(0);
    return;
  }
  uint32_t capacity = ld32(pool + EntryPool::kCapacity);
  if (count + 1 > capacity) {
    uint32_t growth = ld32(pool + EntryPool::kGrowth);
    do {
      capacity += growth;
    } while (capacity < count + 1 && growth != 0);
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(pool + EntryPool::kChunks),
                  capacity * EntryPool::kRecordSize);
    st32(pool + EntryPool::kChunks, c.g_eax);
    st32(pool + EntryPool::kCapacity, capacity);
  }
  c.icall_cdecl(site(2), guest_addr::MemAlloc, blocks * EntryPool::kBytesPerBlock, 0u);
  uint32_t data = c.g_eax;
  if (data == 0) {
    c.ret(0);
    return;
  }
  st32(pool + EntryPool::kChunkCount, count + 1);
  uint32_t indices = entry_pool_indices(data, blocks);
  for (uint32_t k = 0; k + 1 < blocks; ++k) {
    st16(indices + k * EntryPool::kIndexSize, static_cast<uint16_t>(k));
  }
  uint32_t rec = entry_pool_record(pool, count);
  st32(rec + EntryPool::kRecordFree, blocks - 1);
  st32(rec + EntryPool::kRecordData, data);
  c.g_eax = data + (blocks - 1) * NamedEntry::kSize;
  c.ret(0);
}

// this = the pool (block): the block's index goes back on its chunk's stack; a chunk that
// becomes wholly free is freed and the records after it move down. A block that no chunk holds
// is left alone: the title would walk past the last record.
GUEST_FUNCTION(0x1E1930, EntryPool_Free) {
  uint32_t pool = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t blocks = ld32(pool + EntryPool::kBlocksPerChunk);
  uint32_t count = ld32(pool + EntryPool::kChunkCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t rec = entry_pool_record(pool, i);
    uint32_t data = ld32(rec + EntryPool::kRecordData);
    if (block < data || block >= data + blocks * NamedEntry::kSize) continue;
    uint32_t k = (block - data) / NamedEntry::kSize;
    uint32_t free = ld32(rec + EntryPool::kRecordFree);
    st16(entry_pool_indices(data, blocks) + free * EntryPool::kIndexSize, static_cast<uint16_t>(k));
    free += 1;
    st32(rec + EntryPool::kRecordFree, free);
    if (free == blocks) {
      c.icall_cdecl(site(1), guest_addr::MemFree, data);
      guest_copy(rec, rec + EntryPool::kRecordSize, (count - i - 1) * EntryPool::kRecordSize);
      st32(pool + EntryPool::kChunkCount, count - 1);
    }
    break;
  }
  c.ret(4);
}

// this = the pool: frees every chunk's data and the chunk-record array.
GUEST_FUNCTION(0x1E1AE0, EntryPool_Destroy) {
  uint32_t pool = c.g_ecx;
  uint32_t count = ld32(pool + EntryPool::kChunkCount);
  for (uint32_t i = 0; i < count; ++i) {
    c.icall_cdecl(site(1), guest_addr::MemFree,
                  ld32(entry_pool_record(pool, i) + EntryPool::kRecordData));
  }
  c.icall_cdecl(site(2), guest_addr::MemFree, ld32(pool + EntryPool::kChunks));
  c.ret(0);
}

// this = the array (index, source): grows the storage by whole steps to hold the index, copies
// the 16 bytes in and raises the count past the index.
GUEST_FUNCTION(0x1E1A00, GrowArray16_SetAt) {
  uint32_t array = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t source = c.arg(1);
  uint32_t capacity = ld32(array + GrowArray16::kCapacity);
  if (static_cast<int32_t>(index) > static_cast<int32_t>(capacity - 1)) {
    uint32_t growth = ld32(array + GrowArray16::kGrowth);
    capacity += growth;
    if (static_cast<int32_t>(index + 1) > 0) {
      while (static_cast<int32_t>(capacity) < static_cast<int32_t>(index + 1) && growth != 0) {
        capacity += growth;
      }
    }
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(array + GrowArray16::kData),
                  capacity * GrowArray16::kElementSize);
    st32(array + GrowArray16::kData, c.g_eax);
    st32(array + GrowArray16::kCapacity, capacity);
  }
  guest_copy(ld32(array + GrowArray16::kData) + index * GrowArray16::kElementSize, source,
             GrowArray16::kElementSize);
  if (static_cast<int32_t>(index) > static_cast<int32_t>(ld32(array + GrowArray16::kCount) - 1)) {
    st32(array + GrowArray16::kCount, index + 1);
  }
  c.ret(8);
}

namespace {

// A new entry from the global pool with the name assigned and the value set (steps shared by
// both add routines, whose call sites are first .. first + 1).
uint32_t named_list_new_entry(GuestContext& c, GuestSite site, int first, uint32_t name,
                              uint32_t value) {
  c.call_this(site(first), EntryPool_Alloc, guest_data::NamedListNodePool);
  uint32_t e = c.g_eax;
  st32(e + NamedEntry::kName, 0);
  c.icall_this(site(first + 1), guest_addr::RefString_Assign, e + NamedEntry::kName, name);
  st32(e + NamedEntry::kValue, value);
  return e;
}

// Deletes the entry's child (virtual slot 0 with 1), releases its name and returns its block to
// the global pool (call sites first .. first + 2).
void named_list_free_entry(GuestContext& c, GuestSite site, int first, uint32_t e) {
  uint32_t child = ld32(e + NamedEntry::kChild);
  if (child != 0) c.vcall(site(first), child, NamedList::kDeleteSlot, 1u);
  c.icall_this(site(first + 1), guest_addr::RefString_Release, e + NamedEntry::kName);
  c.call_this(site(first + 2), EntryPool_Free, guest_data::NamedListNodePool, e);
}

}  // namespace

// (name, value): appends an entry with a new empty child list; EAX = the child, 0 when it could
// not be allocated.
GUEST_FUNCTION(0x1E1D40, NamedList_Add) {
  uint32_t self = c.g_ecx;
  uint32_t name = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t e = named_list_new_entry(c, site, 1, name, value);
  c.icall_cdecl(site(3), guest_addr::MemAlloc, NamedList::kSize, 0u);
  uint32_t child = c.g_eax;
  if (child != 0) named_list_init(child);
  st32(e + NamedEntry::kChild, child);
  if (child != 0) st8(child + NamedList::kRootFlag, 0);
  c.icall_this(site(4), guest_addr::List_PushBackItem, self + NamedList::kEntries, e, e);
  c.g_eax = ld32(e + NamedEntry::kChild);
  c.ret(8);
}

// (name, value): appends a leaf entry; EAX as List_PushBackItem leaves it.
GUEST_FUNCTION(0x1E1DC0, NamedList_AddExisting) {
  uint32_t self = c.g_ecx;
  uint32_t e = named_list_new_entry(c, site, 1, c.arg(0), c.arg(1));
  st32(e + NamedEntry::kChild, 0);
  c.icall_this(site(3), guest_addr::List_PushBackItem, self + NamedList::kEntries, e, e);
  c.ret(8);
}

// (n): unlinks the n-th entry, counting only entries with an item; the entry is not freed.
// AL = 1 when one was unlinked.
GUEST_FUNCTION(0x1E1670, NamedList_RemoveNth) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t count = 0;
  for (uint32_t e = ld32(self + NamedList::kEntries + List::kHead); e != 0;
       e = ld32(e + NamedEntry::kNext)) {
    if (ld32(e + NamedEntry::kItem) == 0) continue;
    if (count == n) {
      c.icall_this(site(1), guest_addr::List_Remove, self + NamedList::kEntries, e);
      c.set_al(1);
      c.ret(4);
      return;
    }
    ++count;
  }
  c.set_al(0);
  c.ret(4);
}

// (value, recursive): removes and frees the first entry with the value, searching each entry's
// subtree before the entries after it when recursive is set. AL = 1 when one was found.
GUEST_FUNCTION(0x1E1C50, NamedList_RemoveByValue) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t recursive = c.arg(1) & 0xFF;
  for (uint32_t e = ld32(self + NamedList::kEntries + List::kHead); e != 0;
       e = ld32(e + NamedEntry::kNext)) {
    if (ld32(e + NamedEntry::kItem) == 0) continue;
    if (ld32(e + NamedEntry::kValue) == value) {
      c.icall_this(site(1), guest_addr::List_Remove, self + NamedList::kEntries, e);
      named_list_free_entry(c, site, 2, e);
      c.set_al(1);
      c.ret(8);
      return;
    }
    uint32_t child = ld32(e + NamedEntry::kChild);
    if (recursive != 0 && child != 0) {
      c.call_this(site(5), NamedList_RemoveByValue, child, value, recursive);
      if (c.al() != 0) {
        c.set_al(1);
        c.ret(8);
        return;
      }
    }
  }
  c.set_al(0);
  c.ret(8);
}

// Removes and frees every entry from the head on; AL = 1.
GUEST_FUNCTION(0x1E1CE0, NamedList_Clear) {
  uint32_t self = c.g_ecx;
  while (ld32(self + NamedList::kEntries + List::kHead) != 0) {
    c.icall_this(site(1), guest_addr::List_PopFront, self + NamedList::kEntries);
    named_list_free_entry(c, site, 2, c.g_eax);
  }
  c.set_al(1);
  c.ret(0);
}

// Frees every entry (the list links are left as they were), then deletes the panel.
GUEST_FUNCTION(0x1E1BF0, NamedList_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::NamedList_vtable);
  uint32_t e = ld32(self + NamedList::kEntries + List::kHead);
  while (e != 0) {
    uint32_t next = ld32(e + NamedEntry::kNext);
    named_list_free_entry(c, site, 1, e);
    e = next;
  }
  uint32_t panel = ld32(self + NamedList::kPanel);
  if (panel != 0) {
    c.vcall(site(4), panel, NamedList::kDeleteSlot, 1u);
    st32(self + NamedList::kPanel, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1E1D20, NamedList_DeletingDtor) { deleting_dtor(c, site, NamedList_dtor); }
