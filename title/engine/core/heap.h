// Layouts and globals of the title's memory manager: heap records, block headers, the five
// size-class free lists, tracking records and their pools, and the manager's globals. The files
// of the manager (heap.cpp, memory.cpp, heap_tracking.cpp, heap_relocation.cpp) and any other
// title code that looks at heap memory use these names.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/engine/core/package_fixup.h"
#include "title/engine/core/renderer_base.h"

// --- Globals
// --------------------------------------------------------------------------------------

// Heap slots 0 to 3: each a pointer to a Heap record, or 0. The title fills slots 0 and 1; every
// search still visits all four.
inline constexpr uint32_t kHeapTable = 0x4705A4;
inline constexpr uint32_t kHeapSlotCount = 4;
inline constexpr uint32_t kHeapSlot1 = kHeapTable + 4;  // the heap that the recovery compacts
// Region bases of heaps 0 and 1 (written by the start-up set-up, read by nothing here).
inline constexpr uint32_t kHeapRegionBase0 = 0x4705B4;
inline constexpr uint32_t kHeapRegionBase1 = 0x4705B8;
// The default heap: MemAlloc, MemRealloc of a null pointer, the tracking pools' record blocks.
inline constexpr uint32_t kHeapDefault = 0x4705BC;
// Byte: an allocation failed after every fallback; the next maintenance call recovers.
inline constexpr uint32_t kHeapExhausted = 0x4705C0;
// Byte: the recovery after exhaustion is enabled.
inline constexpr uint32_t kHeapRecoveryEnabled = 0x4705C1;
// Recovery callbacks, each a guest function called cdecl with the maintenance context, or 0.
inline constexpr uint32_t kHeapRecoverBefore = 0x4705C4;
inline constexpr uint32_t kHeapRecoverAfter = 0x4705C8;

// Title-image tables, read at run time. The alignment of class c is the word at
// kHeapAlignTable + 4c (class 0 means 16 to the allocator); the debug page prints the word at
// kHeapClassValueTable + 4 x (class bits).
inline constexpr uint32_t kHeapAlignTable = 0x34EE90;
inline constexpr uint32_t kHeapClassValueTable = 0x34EEAC;

// The title's two static heap records, their names and the words holding their region sizes.
inline constexpr uint32_t kHeapRecord0 = 0x34EEC8;
inline constexpr uint32_t kHeapRecord1 = 0x34EF48;
inline constexpr uint32_t kHeapName0 = 0x33B4F0;
inline constexpr uint32_t kHeapName1 = 0x33B4E0;
inline constexpr uint32_t kHeapRegionSize0 = 0x347E98;
inline constexpr uint32_t kHeapRegionSize1 = 0x347E9C;

// The recovery first calls the renderer object's (kRendererObject) virtual slots 15 and 13, in
// this order; after a compaction moved blocks the package manager (kPackageManagerInstance)
// re-resolves its references.
inline constexpr uint32_t kHeapRecoveryRendererSlot1 = 15;
inline constexpr uint32_t kHeapRecoveryRendererSlot2 = 13;

// Where the title executes the cache write-back-and-invalidate after a recovery.
inline constexpr uint32_t kHeapWbinvdAddress = 0x1D9C89;

// --- Heap record (0x80 bytes) -------------------------------------------------------------------

inline constexpr uint32_t kHeapBase = 0x00;   // region base as given to Heap_Init
inline constexpr uint32_t kHeapFirst = 0x04;  // first block header (base rounded up to 16)
inline constexpr uint32_t kHeapEnd = 0x08;    // end area: the first of the five tail sentinels
// List head of size class b at kHeapLists + kHeapListStride x b: {previous (0), next}.
inline constexpr uint32_t kHeapLists = 0x0C;
inline constexpr uint32_t kHeapListStride = 8;
// Tracking record pools of kinds 0, 1 and 2 at kHeapPools + kTrackPoolSize x kind.
inline constexpr uint32_t kHeapPools = 0x34;
inline constexpr uint32_t kHeapSlotIndex = 0x64;  // slot index in the heap table
inline constexpr uint32_t kHeapSize = 0x68;       // region size in bytes
inline constexpr uint32_t kHeapName = 0x6C;       // pointer to the heap's name
inline constexpr uint32_t kHeapStats = 0x70;      // four words printed by the debug page
inline constexpr uint32_t kHeapRecordSize = 0x80;

// Heap_Init: the region is filled with this word; 0x71 bytes of a region cover the rounding of
// its base, the first header and the five sentinels.
inline constexpr uint32_t kHeapFillWord = 0x51515151;
inline constexpr uint32_t kHeapInitOverhead = 0x71;

// --- Block header (16 bytes in front of every payload) ------------------------------------------

inline constexpr uint32_t kBlockOwner = 0x00;     // allocated: owner slot (free: list previous)
inline constexpr uint32_t kBlockUser = 0x04;      // allocated: user word / record (free: next)
inline constexpr uint32_t kBlockSizeWord = 0x08;  // payload size in bits 4-31, flags in bits 0-3
inline constexpr uint32_t kBlockPrevSize = 0x0C;  // previous block's payload, allocation flags
inline constexpr uint32_t kBlockListPrev = 0x00;
inline constexpr uint32_t kBlockListNext = 0x04;
inline constexpr uint32_t kBlockHeaderSize = 16;

// Flags of the size word.
inline constexpr uint32_t kBlockFree = 0x1;
inline constexpr uint32_t kBlockMovable = 0x2;
inline constexpr uint32_t kBlockTracked = 0x4;
inline constexpr uint32_t kBlockNeverFreed = 0x8;
inline constexpr uint32_t kBlockFlagMask = 0xF;
inline constexpr uint32_t kBlockSizeMask = ~kBlockFlagMask;
// Size word of the tail sentinels: payload 0, never freed.
inline constexpr uint32_t kBlockSentinelSizeWord = kBlockNeverFreed;

// Size classes and their lists.
inline constexpr uint32_t kHeapSizeClassCount = 5;

// Allocation flags (bits 0-3 are remembered in the previous-size word).
inline constexpr uint32_t kAllocClassMask = 0x07;
inline constexpr uint32_t kAllocHigh = 0x08;
inline constexpr uint32_t kAllocLowest = 0x10;
inline constexpr uint32_t kAllocNoFallback = 0x40;
inline constexpr uint32_t kAllocRememberedMask = 0x0F;

// --- Tracking records (16 bytes)
// ------------------------------------------------------------------

inline constexpr uint32_t kTrackCount = 0x00;      // signed 16-bit remaining maintenance passes
inline constexpr uint32_t kTrackOptions = 0x02;    // bit 0: free the block when the count runs out
inline constexpr uint32_t kTrackKind = 0x03;       // signed 8-bit kind 0, 1 or 2
inline constexpr uint32_t kTrackBlock = 0x04;      // header of the tracked block, 0 once released
inline constexpr uint32_t kTrackSavedUser = 0x08;  // the block's user word while tracked
inline constexpr uint32_t kTrackSpare = 0x0C;
inline constexpr uint32_t kTrackRecordSize = 16;
inline constexpr uint32_t kTrackOptionAutoFree = 0x01;

// Kinds: 0 = lifetime ran out, reclaimed first; 1 = negative lifetime, reclaimable early;
// 2 = non-negative lifetime, never reclaimed early.
inline constexpr uint32_t kTrackKindExpired = 0;
inline constexpr uint32_t kTrackKindReclaimable = 1;
inline constexpr uint32_t kTrackKindKept = 2;

// A pool of records (a growable array of 8-byte chunk entries).
inline constexpr uint32_t kTrackPoolCapacity = 0x00;  // signed: entries the chunk array holds
inline constexpr uint32_t kTrackPoolGrowth = 0x04;    // signed: growth step of the chunk array
inline constexpr uint32_t kTrackPoolCount = 0x08;     // signed: number of chunks
inline constexpr uint32_t kTrackPoolChunks = 0x0C;    // chunk array (a default-heap block)
inline constexpr uint32_t kTrackPoolSize = 16;
// Chunk entry: records in use, and the records block (MemAlloc of 0x800: 128 records).
inline constexpr uint32_t kTrackChunkUsed = 0x00;
inline constexpr uint32_t kTrackChunkRecords = 0x04;
inline constexpr uint32_t kTrackChunkEntrySize = 8;
inline constexpr uint32_t kTrackChunkBytes = 0x800;
inline constexpr uint32_t kTrackRecordsPerChunk = 128;

// --- Small layout helpers
// --------------------------------------------------------------------------

inline uint32_t heap_list_head(uint32_t heap, uint32_t size_class) {
  return heap + kHeapLists + kHeapListStride * size_class;
}
inline uint32_t heap_sentinel(uint32_t heap, uint32_t size_class) {
  return ld32(heap + kHeapEnd) + kBlockHeaderSize * size_class;
}
inline uint32_t heap_pool(uint32_t heap, uint32_t kind) {
  return heap + kHeapPools + kTrackPoolSize * kind;
}

inline uint32_t block_payload(uint32_t h) { return ld32(h + kBlockSizeWord) & kBlockSizeMask; }
inline uint32_t block_flags(uint32_t h) { return ld32(h + kBlockSizeWord) & kBlockFlagMask; }
inline bool block_is_free(uint32_t h) { return (ld32(h + kBlockSizeWord) & kBlockFree) != 0; }
// The physically following and preceding blocks.
inline uint32_t block_next(uint32_t h) { return h + kBlockHeaderSize + block_payload(h); }
inline uint32_t block_prev(uint32_t h) {
  return h - kBlockHeaderSize - (ld32(h + kBlockPrevSize) & kBlockSizeMask);
}
// Sets a block's payload (size word) or its previous-size, keeping the low four bits.
inline void block_set_payload(uint32_t h, uint32_t payload) {
  st32(h + kBlockSizeWord, (ld32(h + kBlockSizeWord) & kBlockFlagMask) | payload);
}
inline void block_set_prev_size(uint32_t h, uint32_t payload) {
  st32(h + kBlockPrevSize, (ld32(h + kBlockPrevSize) & kBlockFlagMask) | payload);
}
// Unlinks a free block from its list; the list head and the sentinel guarantee both neighbours.
inline void block_unlink(uint32_t h) {
  uint32_t prev = ld32(h + kBlockListPrev);
  uint32_t next = ld32(h + kBlockListNext);
  st32(prev + kBlockListNext, next);
  st32(next + kBlockListPrev, prev);
}

// The size class of a byte count (signed comparisons): 4 up to 32, 3 up to 128, 2 up to 256,
// 1 up to 512, else 0.
inline uint32_t heap_size_class(uint32_t bytes) {
  int32_t n = static_cast<int32_t>(bytes);
  if (n <= 32) return 4;
  if (n <= 128) return 3;
  if (n <= 256) return 2;
  if (n <= 512) return 1;
  return 0;
}
