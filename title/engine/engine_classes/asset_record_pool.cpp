// The asset record pool: initialise with the package's records, seal (bitmaps, last chunk made
// full) on first need, allocate the lowest free record (growing by a chunk), free, find a
// record's index, destroy.
#include "title/engine/engine_classes/asset_record_pool.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"

namespace {

// Reads the pointer array through the pool on each call, so it stays right after Allocate has
// replaced the array. Here c is a chunk index, not the guest context.
uint32_t pool_chunk(uint32_t pool, uint32_t c) {
  return ld32(ld32(pool + AssetRecordPool::kChunks) + 4 * c);
}

// Bitmaps lie side by side in one block, so this is meaningful only while kBitmaps is non-zero.
uint32_t pool_bitmap(uint32_t pool, uint32_t c) {
  return ld32(pool + AssetRecordPool::kBitmaps) + c * AssetRecordPool::kBitmapSize;
}

// Index 70 gives chunk 1 and record 6, which is 480 bytes into that chunk.
uint32_t pool_record(uint32_t pool, uint32_t index) {
  return pool_chunk(pool, index >> AssetRecordPool::kChunkShift) +
         (index & AssetRecordPool::kRecordMask) * AssetRecordPool::kRecordSize;
}

// Covers from up to but not including to, which lets Seal construct just the tail of a chunk whose
// first records were copied.
void pool_construct(GuestContext& c, uint32_t ret, uint32_t chunk, uint32_t from, uint32_t to) {
  for (uint32_t k = from; k < to; ++k) {
    c.icall_this(ret, guest_addr::PackageTexture_ctor, chunk + k * AssetRecordPool::kRecordSize);
  }
}

// The record destroyed in place and constructed again: a free record always holds a fresh one.
void pool_renew(GuestContext& c, const GuestSite& site, uint32_t record) {
  // The call goes through the record's own table, so the record must already be constructed. Sites
  // 8 and 9 are the numbers Allocate leaves out of its own sequence.
  c.vcall(site(8), record, AssetRecordPool::kSlotDestroy, 0u);
  c.icall_this(site(9), guest_addr::PackageTexture_ctor, record);
}

void pool_set_bit(uint32_t bitmap, uint32_t k, bool on) {
  // Bit 37 is bit 5 of the second word.
  uint32_t word = bitmap + 4 * (k >> 5);
  uint32_t bit = 1u << (k & 31u);
  st32(word, on ? (ld32(word) | bit) : (ld32(word) & ~bit));
}

}  // namespace

// Free records are destroyed as well, because every slot within the counts holds a constructed
// record. The work runs from the inside out: records, their chunk, then the pointer array from
// which the chunk addresses are read.
GUEST_FUNCTION(0x235A10, AssetRecordPool_Destroy) {
  uint32_t self = c.g_ecx;
  uint32_t chunks = ld32(self + AssetRecordPool::kChunks);
  if (chunks != 0) {
    uint32_t n = ld32(self + AssetRecordPool::kChunkCount);
    for (uint32_t ci = 0; ci < n; ++ci) {
      uint32_t m = ci + 1 == n ? ld32(self + AssetRecordPool::kLastCount)
                               : AssetRecordPool::kRecordsPerChunk;
      uint32_t chunk = pool_chunk(self, ci);
      for (uint32_t k = 0; k < m; ++k) {
        c.vcall(site(1), chunk + k * AssetRecordPool::kRecordSize, AssetRecordPool::kSlotDestroy,
                0u);
      }
      c.icall_cdecl(site(2), guest_addr::MemFree, chunk);
    }
    c.icall_cdecl(site(3), guest_addr::MemFree, chunks);
    // Clearing the pointer, like kBitmaps below, makes a second call find nothing to release.
    st32(self + AssetRecordPool::kChunks, 0);
  }
  // Tested separately because a pool that was never allocated from has chunks but no bitmaps.
  if (ld32(self + AssetRecordPool::kBitmaps) != 0) {
    c.icall_cdecl(site(4), guest_addr::MemFree, ld32(self + AssetRecordPool::kBitmaps));
    st32(self + AssetRecordPool::kBitmaps, 0);
  }
  st32(self + AssetRecordPool::kChunkCount, 0);
  st32(self + AssetRecordPool::kHighWater, 0);
  c.ret(0);
}

// The package's records in chunks of 64, the last one exactly as long as it needs. When a chunk
// cannot be had, the counts are cut back to the chunks that exist (all full), so that destroying
// the pool touches only those.
GUEST_FUNCTION(0x235F10, AssetRecordPool_Init) {
  uint32_t self = c.g_ecx;
  uint32_t count = c.arg(0);
  if (count == 0) {
    c.call_this(site(1), AssetRecordPool_Destroy, self);
    c.set_al(1);
    c.ret(4);
    return;
  }
  // Rounds up: 64 records give 127 / 64 = 1 chunk, 65 give 128 / 64 = 2, the last holding 65 - 64
  // = 1 record.
  uint32_t n = (count + 63) / AssetRecordPool::kRecordsPerChunk;
  st32(self + AssetRecordPool::kHighWater, count);
  st32(self + AssetRecordPool::kLastCount, count - AssetRecordPool::kRecordsPerChunk * (n - 1));
  st32(self + AssetRecordPool::kChunkCount, n);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, 4 * n, 0u);
  st32(self + AssetRecordPool::kChunks, c.g_eax);
  if (c.g_eax == 0) {
    // With no array there are no chunks to count, and Destroy skips the whole chunk part.
    st32(self + AssetRecordPool::kChunkCount, 0);
    c.set_al(0);
    c.ret(4);
    return;
  }
  for (uint32_t ci = 0; ci < n; ++ci) {
    uint32_t m =
        ci + 1 == n ? ld32(self + AssetRecordPool::kLastCount) : AssetRecordPool::kRecordsPerChunk;
    c.icall_cdecl(site(3), guest_addr::MemAlloc, m * AssetRecordPool::kRecordSize, 0u);
    uint32_t chunk = c.g_eax;
    st32(ld32(self + AssetRecordPool::kChunks) + 4 * ci, chunk);
    if (chunk == 0) {
      // If chunk 1 of 4 fails, the count becomes 1 and the last chunk is the full chunk 0. If
      // chunk 0 fails, the count is 0 and Destroy still frees the array.
      st32(self + AssetRecordPool::kChunkCount, ci);
      st32(self + AssetRecordPool::kLastCount, AssetRecordPool::kRecordsPerChunk);
      c.set_al(0);
      c.ret(4);
      return;
    }
    pool_construct(c, site(4), chunk, 0, m);
  }
  c.set_al(1);
  c.ret(4);
}

// Bitmaps for every chunk (initial records in use) and the last chunk made full. When the full
// chunk cannot be had the bitmaps are given back, so the pool stays unsealed and never hands
// out a record past the short chunk's end.
GUEST_FUNCTION(0x235AA0, AssetRecordPool_Seal) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(self + AssetRecordPool::kChunkCount);
  // An empty pool also succeeds, with kBitmaps still 0; Allocate then finds no chunk to search and
  // grows from nothing.
  if (ld32(self + AssetRecordPool::kBitmaps) != 0 || n == 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, n * AssetRecordPool::kBitmapSize, 0u);
  uint32_t bitmaps = c.g_eax;
  if (bitmaps == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  st32(self + AssetRecordPool::kBitmaps, bitmaps);
  // Chunks before the last are full, so all their bits are set. Writing ci + 1 < n avoids
  // subtracting from an unsigned count.
  for (uint32_t ci = 0; ci + 1 < n; ++ci)
    guest_fill32(pool_bitmap(self, ci), 0xFFFFFFFFu, AssetRecordPool::kBitmapWords);
  uint32_t last = ld32(self + AssetRecordPool::kLastCount);
  uint32_t last_bitmap = pool_bitmap(self, n - 1);
  // Cleared first because the loop below only sets bits: with 65 initial records the last bitmap
  // starts as just bit 0.
  guest_fill32(last_bitmap, 0, AssetRecordPool::kBitmapWords);
  for (uint32_t k = 0; k < last; ++k) pool_set_bit(last_bitmap, k, true);
  if (last != AssetRecordPool::kRecordsPerChunk) {
    c.icall_cdecl(site(2), guest_addr::MemAlloc, AssetRecordPool::kChunkBytes, 0u);
    uint32_t full = c.g_eax;
    if (full == 0) {
      c.icall_cdecl(site(5), guest_addr::MemFree, bitmaps);
      // Must be zeroed with the free, since a non-zero pointer is what marks the pool as sealed.
      st32(self + AssetRecordPool::kBitmaps, 0);
      c.set_al(0);
      c.ret(0);
      return;
    }
    uint32_t old = pool_chunk(self, n - 1);
    // The records move as raw bytes, and the old block is freed without destroying them, so each
    // record still has one owner. Addresses into the short chunk are stale from here on, while
    // indices stay valid.
    guest_copy(full, old, last * AssetRecordPool::kRecordSize);
    pool_construct(c, site(3), full, last, AssetRecordPool::kRecordsPerChunk);
    c.icall_cdecl(site(4), guest_addr::MemFree, old);
    st32(ld32(self + AssetRecordPool::kChunks) + 4 * (n - 1), full);
    // From now on each chunk has 64 constructed records, which the search in Allocate and the loop
    // in Destroy rely on.
    st32(self + AssetRecordPool::kLastCount, AssetRecordPool::kRecordsPerChunk);
  }
  c.set_al(1);
  c.ret(0);
}

// The lowest free record of the first chunk with one, or of a new chunk; renewed in place.
GUEST_FUNCTION(0x235BF0, AssetRecordPool_Allocate) {
  uint32_t self = c.g_ecx;
  if (ld32(self + AssetRecordPool::kBitmaps) == 0) {
    c.call_this(site(1), AssetRecordPool_Seal, self);
    if (c.al() == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
  }
  uint32_t n = ld32(self + AssetRecordPool::kChunkCount);
  // n is no valid chunk index, so it stands for "none found" and also ends the outer loop once a
  // slot is found.
  uint32_t slot_chunk = n;
  uint32_t slot_k = 0;
  for (uint32_t ci = 0; ci < n && slot_chunk == n; ++ci) {
    uint32_t bitmap = pool_bitmap(self, ci);
    for (uint32_t k = 0; k < AssetRecordPool::kRecordsPerChunk; ++k) {
      if (!((ld32(bitmap + 4 * (k >> 5)) >> (k & 31u)) & 1u)) {
        slot_chunk = ci;
        slot_k = k;
        break;
      }
    }
  }
  if (slot_chunk == n) {
    // Growing takes three blocks (pointer array, chunk, bitmaps) before any pool field is touched,
    // so a failure only has to give back the blocks already taken.
    c.icall_cdecl(site(2), guest_addr::MemAlloc, 4 * n + 4, 0u);
    uint32_t p = c.g_eax;
    if (p == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    c.icall_cdecl(site(3), guest_addr::MemAlloc, AssetRecordPool::kChunkBytes, 0u);
    uint32_t chunk = c.g_eax;
    st32(p + 4 * n, chunk);
    if (chunk == 0) {
      c.icall_cdecl(site(4), guest_addr::MemFree, p);
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    c.icall_cdecl(site(5), guest_addr::MemAlloc, (n + 1) * AssetRecordPool::kBitmapSize, 0u);
    uint32_t b = c.g_eax;
    if (b == 0) {
      c.icall_cdecl(site(6), guest_addr::MemFree, p);
      c.icall_cdecl(site(7), guest_addr::MemFree, chunk);
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    uint32_t old_chunks = ld32(self + AssetRecordPool::kChunks);
    if (old_chunks != 0) {
      // Copies n pointers only; entry n already holds the new chunk.
      guest_copy(p, old_chunks, 4 * n);
      c.icall_cdecl(site(10), guest_addr::MemFree, old_chunks);
    }
    st32(self + AssetRecordPool::kChunks, p);
    uint32_t old_bitmaps = ld32(self + AssetRecordPool::kBitmaps);
    if (old_bitmaps != 0) {
      guest_copy(b, old_bitmaps, n * AssetRecordPool::kBitmapSize);
      c.icall_cdecl(site(11), guest_addr::MemFree, old_bitmaps);
    }
    st32(self + AssetRecordPool::kBitmaps, b);
    pool_construct(c, site(12), chunk, 0, AssetRecordPool::kRecordsPerChunk);
    // The new bitmap is cleared explicitly, as the copy above filled only the first n.
    guest_fill32(pool_bitmap(self, n), 0, AssetRecordPool::kBitmapWords);
    st32(self + AssetRecordPool::kChunkCount, n + 1);
    // Matters when the pool was empty; a sealed pool with chunks already has 64 here.
    st32(self + AssetRecordPool::kLastCount, AssetRecordPool::kRecordsPerChunk);
    slot_chunk = n;
    slot_k = 0;
  }
  // Chunk 1, slot 1 becomes index 65. The helpers below read the pool's fields again, so they see
  // the new blocks after growth.
  uint32_t index = AssetRecordPool::kRecordsPerChunk * slot_chunk + slot_k;
  pool_renew(c, site, pool_record(self, index));
  pool_set_bit(pool_bitmap(self, slot_chunk), slot_k, true);
  // Only ever raised here, and Free leaves it alone, so reusing a low slot does not change it.
  if (ld32(self + AssetRecordPool::kHighWater) < index + 1)
    st32(self + AssetRecordPool::kHighWater, index + 1);
  c.g_eax = index;
  c.ret(0);
}

// The index must lie in an existing chunk of a sealed pool, since the record and bitmap addresses
// are computed from it directly. The slot gets a fresh record before its bit is cleared, and no
// memory is given back.
GUEST_FUNCTION(0x235DF0, AssetRecordPool_Free) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  pool_renew(c, site, pool_record(self, index));
  pool_set_bit(pool_bitmap(self, index >> AssetRecordPool::kChunkShift),
               index & AssetRecordPool::kRecordMask, false);
  c.set_al(1);
  c.ret(4);
}

// Chunks are separate heap blocks, so each span is tested in turn. An address inside a record
// yields that record's index, since the division rounds down: 479 bytes into chunk 0 gives 5. An
// address outside every span gives 0xFFFFFFFF.
GUEST_FUNCTION(0x235E60, AssetRecordPool_IndexOf) {
  uint32_t self = c.g_ecx;
  uint32_t address = c.arg(0);
  uint32_t n = ld32(self + AssetRecordPool::kChunkCount);
  c.g_eax = 0xFFFFFFFFu;
  for (uint32_t ci = 0; ci < n; ++ci) {
    uint32_t chunk = pool_chunk(self, ci);
    // Uses the full 64-record span for the last chunk too, even before Seal has lengthened it.
    if (chunk <= address && address < chunk + AssetRecordPool::kChunkBytes) {
      c.g_eax =
          AssetRecordPool::kRecordsPerChunk * ci + (address - chunk) / AssetRecordPool::kRecordSize;
      break;
    }
  }
  c.ret(4);
}
