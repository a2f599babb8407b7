// The sample memory pool: a first-fit allocator in whole KB over one block, with a fixed table of
// 20 entries that are not kept in address order.
#include "title/engine/sound/output/sample_memory.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_sound.h"

namespace {

uint32_t sample_entry(uint32_t pool, uint32_t k) {
  return pool + SampleMemoryPool::kEntries + k * SampleMemoryPool::kEntryStride;
}
uint32_t sample_state(uint32_t e) { return ld32(e + SampleMemoryPool::kEntryState); }

}  // namespace

// (base, bytes): one free entry over the whole block. EAX = this.
GUEST_FUNCTION(0x2604E0, SampleMemoryPool_Init) {
  uint32_t pool = c.g_ecx;
  uint32_t base = c.arg(0);
  uint32_t bytes = c.arg(1);
  st32(pool + SampleMemoryPool::kTotal, bytes);
  uint32_t e0 = sample_entry(pool, 0);
  st32(e0 + SampleMemoryPool::kEntryOffset, 0);
  st32(e0 + SampleMemoryPool::kEntrySizeKb, bytes >> SampleMemoryPool::kUnitShift);
  st32(e0 + SampleMemoryPool::kEntryState, SampleMemoryPool::kFree);
  for (uint32_t k = 1; k < SampleMemoryPool::kEntryCount; ++k)
    st32(sample_entry(pool, k) + SampleMemoryPool::kEntryState, SampleMemoryPool::kUnused);
  st32(pool + SampleMemoryPool::kBase, base);
  c.g_eax = pool;
  c.ret(8);
}

// (bytes): the first free entry that is large enough, split when larger. When no unused entry is
// left for the remainder, the whole entry is handed out (it comes back whole when freed).
// EAX = the address, 0 when nothing fits.
GUEST_FUNCTION(0x260520, SampleMemoryPool_Alloc) {
  uint32_t pool = c.g_ecx;
  int32_t kb = static_cast<int32_t>(c.arg(0) + (SampleMemoryPool::kUnit - 1)) /
               static_cast<int32_t>(SampleMemoryPool::kUnit);
  uint32_t result = 0;
  for (uint32_t k = 0; k < SampleMemoryPool::kEntryCount; ++k) {
    uint32_t e = sample_entry(pool, k);
    int32_t size = lds32(e + SampleMemoryPool::kEntrySizeKb);
    if (sample_state(e) != SampleMemoryPool::kFree || size < kb) continue;
    uint32_t offset = ld32(e + SampleMemoryPool::kEntryOffset);
    if (size != kb) {
      for (uint32_t j = 0; j < SampleMemoryPool::kEntryCount; ++j) {
        uint32_t r = sample_entry(pool, j);
        if (sample_state(r) != SampleMemoryPool::kUnused) continue;
        st32(r + SampleMemoryPool::kEntryOffset, offset + static_cast<uint32_t>(kb));
        st32(r + SampleMemoryPool::kEntrySizeKb, static_cast<uint32_t>(size - kb));
        st32(r + SampleMemoryPool::kEntryState, SampleMemoryPool::kFree);
        st32(e + SampleMemoryPool::kEntrySizeKb, static_cast<uint32_t>(kb));
        break;
      }
    }
    st32(e + SampleMemoryPool::kEntryState, SampleMemoryPool::kInUse);
    result = ld32(pool + SampleMemoryPool::kBase) + offset * SampleMemoryPool::kUnit;
    break;
  }
  c.g_eax = result;
  c.ret(4);
}

// (address): the entry in use at that offset becomes free and the free entries merge.
GUEST_FUNCTION(0x260620, SampleMemoryPool_Free) {
  uint32_t pool = c.g_ecx;
  int32_t kb = static_cast<int32_t>(c.arg(0) - ld32(pool + SampleMemoryPool::kBase)) /
               static_cast<int32_t>(SampleMemoryPool::kUnit);
  for (uint32_t k = 0; k < SampleMemoryPool::kEntryCount; ++k) {
    uint32_t e = sample_entry(pool, k);
    if (sample_state(e) != SampleMemoryPool::kInUse ||
        lds32(e + SampleMemoryPool::kEntryOffset) != kb)
      continue;
    st32(e + SampleMemoryPool::kEntryState, SampleMemoryPool::kFree);
    c.call_this(site(1), SampleMemoryPool_Merge, pool);
    break;
  }
  c.ret(4);
}

// One double pass: a free entry absorbs every free entry that starts where it ends.
GUEST_FUNCTION(0x2605C0, SampleMemoryPool_Merge) {
  uint32_t pool = c.g_ecx;
  for (uint32_t i = 0; i < SampleMemoryPool::kEntryCount; ++i) {
    uint32_t a = sample_entry(pool, i);
    if (sample_state(a) != SampleMemoryPool::kFree) continue;
    for (uint32_t j = 0; j < SampleMemoryPool::kEntryCount; ++j) {
      uint32_t b = sample_entry(pool, j);
      if (sample_state(b) != SampleMemoryPool::kFree) continue;
      if (ld32(a + SampleMemoryPool::kEntryOffset) + ld32(a + SampleMemoryPool::kEntrySizeKb) !=
          ld32(b + SampleMemoryPool::kEntryOffset))
        continue;
      st32(a + SampleMemoryPool::kEntrySizeKb,
           ld32(a + SampleMemoryPool::kEntrySizeKb) + ld32(b + SampleMemoryPool::kEntrySizeKb));
      st32(b + SampleMemoryPool::kEntryState, SampleMemoryPool::kUnused);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x260670, SampleMemoryPool_UsedBytes) {
  uint32_t pool = c.g_ecx;
  uint32_t used = 0;
  for (uint32_t k = 0; k < SampleMemoryPool::kEntryCount; ++k) {
    uint32_t e = sample_entry(pool, k);
    if (sample_state(e) == SampleMemoryPool::kInUse)
      used += ld32(e + SampleMemoryPool::kEntrySizeKb) * SampleMemoryPool::kUnit;
  }
  c.g_eax = used;
  c.ret(0);
}
