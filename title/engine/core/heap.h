// Layouts and constants of the title's memory manager: heap records, block headers, the five
// size-class free lists, tracking records and their pools. The files of the manager (heap.cpp,
// memory.cpp, heap_tracking.cpp, heap_relocation.cpp) and any other title code that looks at heap
// memory use these names. The manager's globals are guest_data symbols: HeapTable (slots 0 to 3,
// each a pointer to a Heap record or 0; the title fills slots 0 and 1 and every search still
// visits all four), HeapTableSlot1 (the heap the recovery compacts), HeapRegionBase0/1 (written by
// the start-up set-up, read by nothing here), HeapDefault (MemAlloc, MemRealloc of a null pointer,
// the tracking pools' record blocks), HeapExhausted (byte: an allocation failed after every
// fallback; the next maintenance call recovers), HeapRecoveryEnabled (byte), HeapRecoveryBefore /
// HeapRecoveryAfter (guest functions called cdecl with the maintenance context, or 0), the title
// image's tables HeapAlignTable (the alignment of class c is the word at +4c; class 0 means 16 to
// the allocator) and HeapClassValueTable (the debug page prints the word at +4 x class bits), the
// two static heap records HeapSlot0 and HeapSlot1, their names TextHeapName0/1 and the words
// holding their region sizes HeapRegionSize0/1.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"

// --- Heap record (0x80 bytes) -------------------------------------------------------------------
namespace Heap {
inline constexpr uint32_t kBase = 0x00;   // region base as given to Heap_Init
inline constexpr uint32_t kFirst = 0x04;  // first block header (base rounded up to 16)
inline constexpr uint32_t kEnd = 0x08;    // end area: the first of the five tail sentinels
// List head of size class b at kLists + kListStride x b: {previous (0), next}.
inline constexpr uint32_t kLists = 0x0C;
inline constexpr uint32_t kListStride = 8;
// Tracking record pools of kinds 0, 1 and 2 at kPools + TrackRecordPool::kSize x kind.
inline constexpr uint32_t kPools = 0x34;
inline constexpr uint32_t kSlotIndex = 0x64;   // slot index in the heap table
inline constexpr uint32_t kRegionSize = 0x68;  // region size in bytes
inline constexpr uint32_t kName = 0x6C;        // pointer to the heap's name
inline constexpr uint32_t kStats = 0x70;       // four words printed by the debug page
inline constexpr uint32_t kSize = 0x80;

// Slots of the heap table (HeapTable).
inline constexpr uint32_t kSlotCount = 4;

// Heap_Init: the region is filled with this word; 0x71 bytes of a region cover the rounding of
// its base, the first header and the five sentinels.
inline constexpr uint32_t kFillWord = 0x51515151;
inline constexpr uint32_t kInitOverhead = 0x71;

// Size classes and their lists.
inline constexpr uint32_t kSizeClassCount = 5;

// Allocation flags (bits 0-3 are remembered in the previous-size word).
inline constexpr uint32_t kAllocClassMask = 0x07;
inline constexpr uint32_t kAllocHigh = 0x08;
inline constexpr uint32_t kAllocLowest = 0x10;
inline constexpr uint32_t kAllocNoFallback = 0x40;
inline constexpr uint32_t kAllocRememberedMask = 0x0F;

// The recovery first calls the renderer object's (RendererObject) virtual slots 15 and 13, in
// this order; after a compaction moved blocks the package manager (PackageManager) re-resolves
// its references.
inline constexpr uint32_t kRecoveryRendererSlot1 = 15;
inline constexpr uint32_t kRecoveryRendererSlot2 = 13;

// Where Heap_Maintain executes the cache write-back-and-invalidate after a recovery: its own
// address + this.
inline constexpr uint32_t kWbinvdOffset = 0x59;
}  // namespace Heap

// --- Block header (16 bytes in front of every payload) ------------------------------------------
namespace HeapBlockHeader {
inline constexpr uint32_t kOwner = 0x00;     // allocated: owner slot (free: list previous)
inline constexpr uint32_t kUser = 0x04;      // allocated: user word / record (free: next)
inline constexpr uint32_t kSizeWord = 0x08;  // payload size in bits 4-31, flags in bits 0-3
inline constexpr uint32_t kPrevSize = 0x0C;  // previous block's payload, allocation flags
inline constexpr uint32_t kListPrev = 0x00;
inline constexpr uint32_t kListNext = 0x04;
inline constexpr uint32_t kSize = 16;

// Flags of the size word.
inline constexpr uint32_t kFree = 0x1;
inline constexpr uint32_t kMovable = 0x2;
inline constexpr uint32_t kTracked = 0x4;
inline constexpr uint32_t kNeverFreed = 0x8;
inline constexpr uint32_t kFlagMask = 0xF;
inline constexpr uint32_t kSizeMask = ~kFlagMask;
// Size word of the tail sentinels: payload 0, never freed.
inline constexpr uint32_t kSentinelSizeWord = kNeverFreed;
}  // namespace HeapBlockHeader

// --- Tracking records (16 bytes) ----------------------------------------------------------------
namespace TrackRecord {
inline constexpr uint32_t kCount = 0x00;      // signed 16-bit remaining maintenance passes
inline constexpr uint32_t kOptions = 0x02;    // bit 0: free the block when the count runs out
inline constexpr uint32_t kKind = 0x03;       // signed 8-bit kind 0, 1 or 2
inline constexpr uint32_t kBlock = 0x04;      // header of the tracked block, 0 once released
inline constexpr uint32_t kSavedUser = 0x08;  // the block's user word while tracked
inline constexpr uint32_t kSpare = 0x0C;
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kOptionAutoFree = 0x01;

// Kinds: 0 = lifetime ran out, reclaimed first; 1 = negative lifetime, reclaimable early;
// 2 = non-negative lifetime, never reclaimed early.
inline constexpr uint32_t kKindExpired = 0;
inline constexpr uint32_t kKindReclaimable = 1;
inline constexpr uint32_t kKindKept = 2;
}  // namespace TrackRecord

// A pool of records (a growable array of 8-byte chunk entries).
namespace TrackRecordPool {
inline constexpr uint32_t kCapacity = 0x00;  // signed: entries the chunk array holds
inline constexpr uint32_t kGrowth = 0x04;    // signed: growth step of the chunk array
inline constexpr uint32_t kCount = 0x08;     // signed: number of chunks
inline constexpr uint32_t kChunks = 0x0C;    // chunk array (a default-heap block)
inline constexpr uint32_t kSize = 16;
// Chunk entry: records in use, and the records block (MemAlloc of 0x800: 128 records).
inline constexpr uint32_t kChunkUsed = 0x00;
inline constexpr uint32_t kChunkRecords = 0x04;
inline constexpr uint32_t kChunkEntrySize = 8;
inline constexpr uint32_t kChunkBytes = 0x800;
inline constexpr uint32_t kRecordsPerChunk = 128;
}  // namespace TrackRecordPool

// --- Small layout helpers
// --------------------------------------------------------------------------

inline uint32_t heap_list_head(uint32_t heap, uint32_t size_class) {
  return heap + Heap::kLists + Heap::kListStride * size_class;
}
inline uint32_t heap_sentinel(uint32_t heap, uint32_t size_class) {
  return ld32(heap + Heap::kEnd) + HeapBlockHeader::kSize * size_class;
}
inline uint32_t heap_pool(uint32_t heap, uint32_t kind) {
  return heap + Heap::kPools + TrackRecordPool::kSize * kind;
}

inline uint32_t block_payload(uint32_t h) {
  return ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kSizeMask;
}
inline uint32_t block_flags(uint32_t h) {
  return ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kFlagMask;
}
inline bool block_is_free(uint32_t h) {
  return (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kFree) != 0;
}
// The physically following and preceding blocks.
inline uint32_t block_next(uint32_t h) { return h + HeapBlockHeader::kSize + block_payload(h); }
inline uint32_t block_prev(uint32_t h) {
  return h - HeapBlockHeader::kSize -
         (ld32(h + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask);
}
// Sets a block's payload (size word) or its previous-size, keeping the low four bits.
inline void block_set_payload(uint32_t h, uint32_t payload) {
  st32(h + HeapBlockHeader::kSizeWord,
       (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kFlagMask) | payload);
}
inline void block_set_prev_size(uint32_t h, uint32_t payload) {
  st32(h + HeapBlockHeader::kPrevSize,
       (ld32(h + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kFlagMask) | payload);
}
// Unlinks a free block from its list; the list head and the sentinel guarantee both neighbours.
inline void block_unlink(uint32_t h) {
  uint32_t prev = ld32(h + HeapBlockHeader::kListPrev);
  uint32_t next = ld32(h + HeapBlockHeader::kListNext);
  st32(prev + HeapBlockHeader::kListNext, next);
  st32(next + HeapBlockHeader::kListPrev, prev);
}

// A fresh block of Heap_AllocBlock handed out as a plain allocation: no owner slot, no user word,
// no size-word flags. Answers the user pointer, or 0 for no block.
inline uint32_t heap_plain_allocation(uint32_t h) {
  if (h == 0) return 0;
  st32(h + HeapBlockHeader::kOwner, 0);
  st32(h + HeapBlockHeader::kUser, 0);
  st32(h + HeapBlockHeader::kSizeWord,
       ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kSizeMask);
  return h + HeapBlockHeader::kSize;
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
