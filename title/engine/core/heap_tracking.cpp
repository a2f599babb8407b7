// Tracked blocks: cache data whose lifetime is counted in maintenance passes. Each tracked block
// carries a 16-byte record in one of its heap's three record pools (kind 2 counts down and is
// never reclaimed early, kind 1 may be reclaimed early, kind 0 has run out and is reclaimed
// first). The periodic maintenance ages the records and sorts the free lists; an allocation that
// finds nothing reclaims tracked blocks; a maintenance call after exhaustion runs the recovery,
// which frees every tracked block, tells the title and compacts heap 1.
#include <algorithm>
#include <mutex>
#include <vector>

#include "runtime/core/guest.h"
#include "title/engine/core/heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// Pools at work. The records blocks and chunk arrays come from the default heap, and an
// allocation that finds no room there reclaims tracked blocks of that heap, which walks and
// changes its kind-0 and kind-1 pools. Reached from inside a pool's own growth (a chunk counted
// but not yet filled in, an array being reallocated) or from inside the aging pass over that
// pool, the walk would read a chunk that does not exist yet, or free records and arrays still in
// use. So a pool is marked while it grows or is aged, and the reclaim leaves a marked pool alone
// (it neither walks it nor purges it); the other pools of every heap stay reclaimable. Where that
// leaves nothing to free the allocation may fail, which sets the exhausted flag as any failed
// allocation does.
class BusyPools {
 public:
  void mark(uint32_t pool) {
    std::lock_guard<std::mutex> lock(mutex_);
    pools_.push_back(pool);
  }
  void unmark(uint32_t pool) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(pools_.begin(), pools_.end(), pool);
    if (it != pools_.end()) pools_.erase(it);
  }
  bool busy(uint32_t pool) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(pools_.begin(), pools_.end(), pool) != pools_.end();
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> pools_;  // one entry per piece of work in progress (they nest)
};

BusyPools& busy_pools() {
  static BusyPools pools;
  return pools;
}

class PoolWork {
 public:
  explicit PoolWork(uint32_t pool) : pool_(pool) { busy_pools().mark(pool_); }
  ~PoolWork() { busy_pools().unmark(pool_); }
  PoolWork(const PoolWork&) = delete;
  PoolWork& operator=(const PoolWork&) = delete;

 private:
  uint32_t pool_;
};

uint32_t chunk_entry(uint32_t pool, uint32_t index) {
  return ld32(pool + TrackRecordPool::kChunks) + TrackRecordPool::kChunkEntrySize * index;
}

// The tracked block stops being tracked: its user word comes back from the record.
void untrack(uint32_t h, uint32_t rec) {
  st32(h + HeapBlockHeader::kUser, ld32(rec + TrackRecord::kSavedUser));
  st32(h + HeapBlockHeader::kSizeWord,
       ld32(h + HeapBlockHeader::kSizeWord) & ~HeapBlockHeader::kTracked);
}

void heap_free(GuestContext& c, uint32_t ret, uint32_t heap, uint32_t h) {
  c.icall_this(ret, guest_addr::Heap_Free, heap, h);
}

// KeyedPairArray_Reserve of the pool's chunk array to at least `minimum` entries. Two faults of
// that growth are kept away from the pool: a growth step of 0 or below would never reach the
// minimum (the reserve loops for good), so such a step becomes 1 first; and a failed reallocation
// would leave the array address 0 with the old array lost, so the old array and capacity are put
// back and false is answered.
bool reserve_chunks(GuestContext& c, uint32_t ret, uint32_t pool, uint32_t minimum) {
  if (lds32(pool + TrackRecordPool::kGrowth) <= 0) st32(pool + TrackRecordPool::kGrowth, 1);
  uint32_t old_array = ld32(pool + TrackRecordPool::kChunks);
  uint32_t old_capacity = ld32(pool + TrackRecordPool::kCapacity);
  c.icall_this(ret, guest_addr::Array8_Grow, pool, minimum);  // KeyedPairArray_Reserve
  if (ld32(pool + TrackRecordPool::kChunks) == 0) {
    st32(pool + TrackRecordPool::kChunks, old_array);
    st32(pool + TrackRecordPool::kCapacity, old_capacity);
    return false;
  }
  return true;
}

// Heap_AllocTracked and Heap_AllocTrackedAutoFree: `site` is the call sites of the one running.
void alloc_tracked(GuestContext& c, GuestSite site, uint8_t options) {
  uint32_t heap = c.g_ecx;
  uint32_t size = c.arg(0);
  int32_t lifetime = static_cast<int16_t>(c.arg(1));
  uint32_t slot = c.arg(2);
  uint32_t flags = c.arg(3);

  c.icall_this(site(1), guest_addr::Heap_AllocBlock, heap, size, flags);
  uint32_t h = c.g_eax;
  if (h == 0) {
    c.ret(16);
    return;
  }
  st32(h + HeapBlockHeader::kSizeWord,
       ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kSizeMask);
  st32(h + HeapBlockHeader::kOwner, slot);
  st32(h + HeapBlockHeader::kUser, 0);
  if (slot != 0) st32(slot, h + HeapBlockHeader::kSize);

  uint32_t kind = lifetime >= 0 ? TrackRecord::kKindKept : TrackRecord::kKindReclaimable;
  uint32_t count =
      lifetime < 0 ? 0u - static_cast<uint32_t>(lifetime) : static_cast<uint32_t>(lifetime);
  c.call_this(site(2), Heap_AttachRecord, heap, h, kind, count, static_cast<uint32_t>(options));
  if (c.g_eax == 0) {
    // No record could be had (its records block could not be allocated, where the title stopped
    // the thread for good): the allocation fails as a whole; freeing clears the owner slot.
    heap_free(c, site(3), heap, h);
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  c.g_eax = h + HeapBlockHeader::kSize;
  c.ret(16);
}

}  // namespace

// this = heap; (size, lifetime: signed low half, owner slot or 0, flags): a tracked allocation
// whose block stays (demoted to kind 0) when its lifetime runs out. User pointer or 0.
GUEST_FUNCTION(0x1D9410, Heap_AllocTracked) { alloc_tracked(c, site, 0); }
GUEST_ENTRY(0x1D9480, Heap_AllocTracked_Entry1D9480, Heap_AllocTracked);

// The same, but the block is freed when its lifetime runs out.
GUEST_FUNCTION(0x1D9490, Heap_AllocTrackedAutoFree) {
  alloc_tracked(c, site, TrackRecord::kOptionAutoFree);
}
GUEST_ENTRY(0x1D9500, Heap_AllocTrackedAutoFree_Entry1D9500, Heap_AllocTrackedAutoFree);

// this = heap; (block header, kind, count: low 16 bits, options: low 8 bits): gives the block a
// record of the kind (reusing its record when it has one of that kind) and answers the record.
// Answers 0, with the block untracked, when no record could be had.
GUEST_FUNCTION(0x1D8B90, Heap_AttachRecord) {
  uint32_t heap = c.g_ecx;
  uint32_t h = c.arg(0);
  uint32_t kind = c.arg(1);
  uint16_t count = static_cast<uint16_t>(c.arg(2));
  uint8_t options = static_cast<uint8_t>(c.arg(3));

  uint32_t rec = 0;
  if (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked) {
    uint32_t old = ld32(h + HeapBlockHeader::kUser);
    if (lds8(old + TrackRecord::kKind) == static_cast<int32_t>(kind)) {
      rec = old;
    } else {
      untrack(h, old);
      st32(old + TrackRecord::kBlock, 0);
      st16(old + TrackRecord::kCount, 0);
    }
  }
  if (rec == 0) {
    c.call_this(site(1), TrackPool_NewRecord, heap_pool(heap, kind));
    rec = c.g_eax;
    if (rec == 0) {
      c.ret(16);
      return;
    }
    st8(rec + TrackRecord::kKind, static_cast<uint8_t>(kind));
    st32(rec + TrackRecord::kSavedUser, ld32(h + HeapBlockHeader::kUser));
    st32(h + HeapBlockHeader::kSizeWord,
         ld32(h + HeapBlockHeader::kSizeWord) | HeapBlockHeader::kTracked);
    st32(h + HeapBlockHeader::kUser, rec);
  }
  st32(rec + TrackRecord::kBlock, h);
  st8(rec + TrackRecord::kOptions, options);
  st16(rec + TrackRecord::kCount, count);
  c.g_eax = rec;
  c.ret(16);
}

// this = pool: a record from the last chunk, or from a new chunk of 128 records. Where the title
// stopped the thread for good when the new chunk's records block could not be allocated, this
// answers 0 and leaves the pool as it was.
GUEST_FUNCTION(0x1D8AA0, TrackPool_NewRecord) {
  uint32_t pool = c.g_ecx;
  int32_t count = lds32(pool + TrackRecordPool::kCount);
  if (count != 0) {
    uint32_t entry = chunk_entry(pool, static_cast<uint32_t>(count - 1));
    int32_t used = lds32(entry + TrackRecordPool::kChunkUsed);
    if (used < static_cast<int32_t>(TrackRecordPool::kRecordsPerChunk)) {
      st32(entry + TrackRecordPool::kChunkUsed, static_cast<uint32_t>(used + 1));
      c.g_eax = ld32(entry + TrackRecordPool::kChunkRecords) +
                TrackRecord::kSize * static_cast<uint32_t>(used);
      c.ret(0);
      return;
    }
  }
  PoolWork work(pool);
  if (count + 1 > lds32(pool + TrackRecordPool::kCapacity) &&
      !reserve_chunks(c, site(1), pool, static_cast<uint32_t>(count + 1))) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  st32(pool + TrackRecordPool::kCount, static_cast<uint32_t>(count + 1));
  c.icall_cdecl(site(2), guest_addr::MemAlloc, TrackRecordPool::kChunkBytes, 0u);  // MemAlloc
  uint32_t block = c.g_eax;
  if (block == 0) {
    st32(pool + TrackRecordPool::kCount, ld32(pool + TrackRecordPool::kCount) - 1);
    c.ret(0);
    return;
  }
  uint32_t entry = chunk_entry(pool, ld32(pool + TrackRecordPool::kCount) - 1);
  st32(entry + TrackRecordPool::kChunkRecords, block);
  st32(entry + TrackRecordPool::kChunkUsed, 1);
  c.g_eax = block;
  c.ret(0);
}

// this = pool; (record): removes the record; the pool's last record moves into its place (its
// block follows it); an emptied last chunk is freed.
GUEST_FUNCTION(0x1D8B10, TrackPool_FreeRecord) {
  uint32_t pool = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t count = ld32(pool + TrackRecordPool::kCount);
  uint32_t entry = chunk_entry(pool, count - 1);
  uint32_t used = ld32(entry + TrackRecordPool::kChunkUsed);
  uint32_t last = ld32(entry + TrackRecordPool::kChunkRecords) + TrackRecord::kSize * (used - 1);
  if (rec != last) {
    for (uint32_t i = 0; i < TrackRecord::kSize; i += 4) st32(rec + i, ld32(last + i));
    uint32_t h = ld32(rec + TrackRecord::kBlock);
    if (h != 0) st32(h + HeapBlockHeader::kUser, rec);
  }
  used -= 1;
  st32(entry + TrackRecordPool::kChunkUsed, used);
  if (used == 0) {
    heap_free(c, site(1), ld32(guest_data::HeapDefault),
              ld32(entry + TrackRecordPool::kChunkRecords) - HeapBlockHeader::kSize);
    c.call_this(site(2), TrackPool_SetChunkCount, pool, count - 1, 0xFFFFFFFFu);
  }
  c.ret(4);
}

// this = pool; (count, growth step or -1): sets the number of chunks, growing or shrinking the
// chunk array as needed.
GUEST_FUNCTION(0x1D89E0, TrackPool_SetChunkCount) {
  uint32_t pool = c.g_ecx;
  int32_t n = lds32(c.arg_addr(0));
  uint32_t growth = c.arg(1);
  if (growth != 0xFFFFFFFFu) st32(pool + TrackRecordPool::kGrowth, growth);
  if (n == 0) {
    uint32_t array = ld32(pool + TrackRecordPool::kChunks);
    if (array != 0) c.icall_cdecl(site(1), guest_addr::MemFree, array);  // MemFree
    st32(pool + TrackRecordPool::kChunks, 0);
    st32(pool + TrackRecordPool::kCapacity, 0);
    st32(pool + TrackRecordPool::kCount, 0);
  } else if (n < lds32(pool + TrackRecordPool::kCapacity)) {
    st32(pool + TrackRecordPool::kCount, static_cast<uint32_t>(n));
  } else if (n > lds32(pool + TrackRecordPool::kCount)) {
    PoolWork work(pool);
    if (reserve_chunks(c, site(2), pool, static_cast<uint32_t>(n))) {
      st32(pool + TrackRecordPool::kCount, static_cast<uint32_t>(n));
    }
  } else {
    c.icall_cdecl(site(3), guest_addr::MemRealloc, ld32(pool + TrackRecordPool::kChunks),
                  TrackRecordPool::kChunkEntrySize * static_cast<uint32_t>(n));  // MemRealloc
    st32(pool + TrackRecordPool::kChunks, c.g_eax);
    st32(pool + TrackRecordPool::kCapacity, static_cast<uint32_t>(n));
    st32(pool + TrackRecordPool::kCount, static_cast<uint32_t>(n));
  }
  c.ret(8);
}

// this = pool; (heap that owns the tracked blocks): frees every tracked block of the pool (last
// record first), every records block and the chunk array.
GUEST_FUNCTION(0x1D8810, TrackPool_Destroy) {
  uint32_t pool = c.g_ecx;
  uint32_t heap = c.arg(0);
  for (int32_t i = lds32(pool + TrackRecordPool::kCount) - 1; i >= 0; --i) {
    uint32_t entry = chunk_entry(pool, static_cast<uint32_t>(i));
    for (int32_t j = lds32(entry + TrackRecordPool::kChunkUsed) - 1; j >= 0; --j) {
      uint32_t rec = ld32(entry + TrackRecordPool::kChunkRecords) +
                     TrackRecord::kSize * static_cast<uint32_t>(j);
      uint32_t h = ld32(rec + TrackRecord::kBlock);
      if (h != 0) {
        untrack(h, rec);
        heap_free(c, site(1), heap, h);
      }
    }
    heap_free(c, site(2), ld32(guest_data::HeapDefault),
              ld32(entry + TrackRecordPool::kChunkRecords) - HeapBlockHeader::kSize);
  }
  uint32_t array = ld32(pool + TrackRecordPool::kChunks);
  if (array != 0) c.icall_cdecl(site(3), guest_addr::MemFree, array);  // MemFree
  st32(pool + TrackRecordPool::kChunks, 0);
  st32(pool + TrackRecordPool::kCapacity, 0);
  st32(pool + TrackRecordPool::kCount, 0);
  c.ret(4);
}

// this = heap: one maintenance pass over the kind-1 and kind-2 records (last first). A count that
// runs out frees the block (options bit 0) or demotes it to kind 0; released records go.
GUEST_FUNCTION(0x1D8C00, Heap_AgeRecords) {
  uint32_t heap = c.g_ecx;
  for (uint32_t kind : {TrackRecord::kKindReclaimable, TrackRecord::kKindKept}) {
    uint32_t pool = heap_pool(heap, kind);
    PoolWork work(pool);
    for (int32_t i = lds32(pool + TrackRecordPool::kCount) - 1; i >= 0; --i) {
      for (int32_t j =
               lds32(chunk_entry(pool, static_cast<uint32_t>(i)) + TrackRecordPool::kChunkUsed) - 1;
           j >= 0; --j) {
        uint32_t rec =
            ld32(chunk_entry(pool, static_cast<uint32_t>(i)) + TrackRecordPool::kChunkRecords) +
            TrackRecord::kSize * static_cast<uint32_t>(j);
        int32_t left = lds16(rec + TrackRecord::kCount) - 1;
        if (left > 0) {
          st16(rec + TrackRecord::kCount, static_cast<uint16_t>(left));
          continue;
        }
        uint32_t h = ld32(rec + TrackRecord::kBlock);
        if (h == 0) {
          c.call_this(site(1), TrackPool_FreeRecord, pool, rec);
        } else if (ld8(rec + TrackRecord::kOptions) & TrackRecord::kOptionAutoFree) {
          untrack(h, rec);
          c.call_this(site(2), TrackPool_FreeRecord, pool, rec);
          heap_free(c, site(3), heap, h);
        } else {
          // Demoted: the record is released and a kind-0 record takes over the block.
          st16(rec + TrackRecord::kCount, 0);
          c.call_this(site(4), Heap_AttachRecord, heap, h, TrackRecord::kKindExpired, 0u,
                      static_cast<uint32_t>(ld8(rec + TrackRecord::kOptions)));
        }
      }
    }
  }
  c.ret(0);
}

namespace {

// Heap_Reclaim's first step: frees the first kind-0 or kind-1 tracked block (last record first)
// whose payload holds need bytes, passing over a pool at work. False when none does.
bool reclaim_one(GuestContext& c, uint32_t heap, uint32_t need) {
  for (uint32_t kind : {TrackRecord::kKindExpired, TrackRecord::kKindReclaimable}) {
    uint32_t pool = heap_pool(heap, kind);
    if (busy_pools().busy(pool)) continue;
    for (int32_t i = lds32(pool + TrackRecordPool::kCount) - 1; i >= 0; --i) {
      uint32_t entry = chunk_entry(pool, static_cast<uint32_t>(i));
      for (int32_t j = lds32(entry + TrackRecordPool::kChunkUsed) - 1; j >= 0; --j) {
        uint32_t rec = ld32(entry + TrackRecordPool::kChunkRecords) +
                       TrackRecord::kSize * static_cast<uint32_t>(j);
        uint32_t h = ld32(rec + TrackRecord::kBlock);
        if (h != 0 && block_payload(h) >= need) {
          untrack(h, rec);
          c.call_this(guest_addr::Heap_Reclaim + 1, TrackPool_FreeRecord, pool, rec);
          heap_free(c, guest_addr::Heap_Reclaim + 2, heap, h);
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

// this = heap; (need): frees the first kind-0 or kind-1 tracked block (last record first) whose
// payload holds need bytes, or else every kind-0 block; answers Heap_FindFirstFit(need). Kind-2
// blocks are never touched, nor is a pool that is growing or being aged (see PoolWork).
GUEST_FUNCTION(0x1D8F30, Heap_Reclaim) {
  uint32_t heap = c.g_ecx;
  uint32_t need = c.arg(0);
  uint32_t expired = heap_pool(heap, TrackRecord::kKindExpired);
  if (!reclaim_one(c, heap, need) && !busy_pools().busy(expired)) {
    c.call_this(site(3), TrackPool_Destroy, expired, heap);
  }
  c.icall_this(site(4), guest_addr::Heap_FindFirstFit, heap, need);
  c.ret(4);
}

// cdecl (context, passes): `passes` maintenance passes over every heap (aging, then a sorting pass
// of the free lists), then the recovery when an allocation failed and the recovery is enabled.
GUEST_FUNCTION(0x1D9C30, Heap_Maintain) {
  uint32_t context = c.arg(0);
  int32_t passes = lds32(c.arg_addr(1));
  for (int32_t k = 0; k < passes; ++k) {
    for (uint32_t slot = 0; slot < Heap::kSlotCount; ++slot) {
      uint32_t heap = ld32(guest_data::HeapTable + 4 * slot);
      if (heap == 0) continue;
      c.call_this(site(1), Heap_AgeRecords, heap);
      c.icall_this(site(2), guest_addr::Heap_SortFreeLists, heap);
    }
  }
  if (ld8(guest_data::HeapExhausted) != 0 && ld8(guest_data::HeapRecoveryEnabled) != 0) {
    c.call_cdecl(site(3), Heap_RecoverMemory, context);
    unimpl_trap("wbinvd", guest_addr::Heap_Maintain + Heap::kWbinvdOffset);
  }
  c.ret(0);
}

// cdecl (context): the recovery after exhaustion. The renderer object's virtual slots 15 and 13
// run, every tracked block of every heap is freed, the title's callbacks run around the
// compaction of heap 1 (the package manager re-resolves after a compaction that moved blocks),
// and the exhausted flag is cleared.
GUEST_FUNCTION(0x1D9B90, Heap_RecoverMemory) {
  uint32_t context = c.arg(0);
  c.vcall(site(1), ld32(guest_data::RendererObject), Heap::kRecoveryRendererSlot1);
  c.vcall(site(2), ld32(guest_data::RendererObject), Heap::kRecoveryRendererSlot2);
  for (uint32_t slot = 0; slot < Heap::kSlotCount; ++slot) {
    uint32_t heap = ld32(guest_data::HeapTable + 4 * slot);
    if (heap == 0) continue;
    for (uint32_t kind :
         {TrackRecord::kKindExpired, TrackRecord::kKindReclaimable, TrackRecord::kKindKept}) {
      c.call_this(site(3) + kind, TrackPool_Destroy, heap_pool(heap, kind), heap);
    }
  }
  uint32_t before = ld32(guest_data::HeapRecoveryBefore);
  if (before != 0) c.icall_cdecl(site(6), before, context);
  c.icall_this(site(7), guest_addr::Heap_Compact, ld32(guest_data::HeapTableSlot1));
  if (c.al() != 0) {
    c.icall_this(site(8), guest_addr::PackageManager_Purge, ld32(guest_data::PackageManager),
                 1u);  // package re-resolution
    uint32_t after = ld32(guest_data::HeapRecoveryAfter);
    if (after != 0) c.icall_cdecl(site(9), after, context);
  }
  st8(guest_data::HeapExhausted, 0);
  c.ret(0);
}

// cdecl (on: low byte).
GUEST_FUNCTION(0x1D8510, Heap_SetRecoveryEnabled) {
  st8(guest_data::HeapRecoveryEnabled, static_cast<uint8_t>(c.arg(0)));
  c.ret(0);
}

// No arguments: the next maintenance call recovers (when enabled).
GUEST_FUNCTION(0x1D8520, Heap_MarkExhausted) {
  st8(guest_data::HeapExhausted, 1);
  c.ret(0);
}

// cdecl (before, after): the recovery callbacks.
GUEST_FUNCTION(0x1D8530, Heap_SetRecoveryCallbacks) {
  st32(guest_data::HeapRecoveryBefore, c.arg(0));
  st32(guest_data::HeapRecoveryAfter, c.arg(1));
  c.ret(0);
}

// this = heap: frees every tracked block and the three pools (at exit).
GUEST_FUNCTION(0x1D8A60, Heap_Destroy) {
  uint32_t heap = c.g_ecx;
  for (uint32_t kind :
       {TrackRecord::kKindExpired, TrackRecord::kKindReclaimable, TrackRecord::kKindKept}) {
    c.call_this(site(1) + kind, TrackPool_Destroy, heap_pool(heap, kind), heap);
  }
  uint32_t at = site(4);
  for (uint32_t kind :
       {TrackRecord::kKindKept, TrackRecord::kKindReclaimable, TrackRecord::kKindExpired}) {
    c.icall_cdecl(at++, guest_addr::MemFree,
                  ld32(heap_pool(heap, kind) + TrackRecordPool::kChunks));  // MemFree
  }
  c.ret(0);
}
