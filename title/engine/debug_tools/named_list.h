// Named lists: ordered trees of named entries, each with a 32-bit value and an optional child
// list, whose entries come from a chunked pool of 24-byte blocks; and the growable array of
// 16-byte elements the list panels keep.
#pragma once

#include <cstdint>

// NamedList: vtable, root flag, the entry list {head, tail}, and the state of its menu panel.
namespace NamedList {
inline constexpr uint32_t kRootFlag = 4;       // u8: 1 when built by NamedList_ctor, 0 for a child
inline constexpr uint32_t kEntries = 8;        // List {head, tail} of NamedEntry
inline constexpr uint32_t kMenuOwner = 16;     // owner of the shown menu
inline constexpr uint32_t kPanel = 20;         // the ListPanel while shown, else 0
inline constexpr uint32_t kHasCloseButton = 24;  // u8
inline constexpr uint32_t kHasPinButton = 25;    // u8
inline constexpr uint32_t kPinned = 26;          // u8
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kDeleteSlot = 0;  // virtual slot 0: the deleting destructor
}  // namespace NamedList

// NamedEntry: a list node {previous, next, item = the entry}, then name, value and child.
namespace NamedEntry {
inline constexpr uint32_t kPrevious = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kItem = 8;
inline constexpr uint32_t kName = 12;   // RefString
inline constexpr uint32_t kValue = 16;
inline constexpr uint32_t kChild = 20;  // NamedList, 0 for a leaf
inline constexpr uint32_t kSize = 24;
}  // namespace NamedEntry

// EntryPool: an array of chunk records, each chunk B blocks of 24 bytes followed by B 16-bit
// block indices whose first f (the chunk's free count) are the free blocks, used as a stack.
namespace EntryPool {
inline constexpr uint32_t kCapacity = 0;     // chunk records the array holds
inline constexpr uint32_t kGrowth = 4;       // records added when it grows
inline constexpr uint32_t kChunkCount = 8;
inline constexpr uint32_t kChunks = 12;      // the chunk-record array
inline constexpr uint32_t kBlocksPerChunk = 16;
inline constexpr uint32_t kRecordFree = 0;   // chunk record: free count
inline constexpr uint32_t kRecordData = 4;   // chunk record: the chunk's data
inline constexpr uint32_t kRecordSize = 8;
inline constexpr uint32_t kIndexSize = 2;
inline constexpr uint32_t kBytesPerBlock = NamedEntry::kSize + kIndexSize;  // 26
}  // namespace EntryPool

// GrowArray16: capacity, growth step, count and data of 16-byte elements.
namespace GrowArray16 {
inline constexpr uint32_t kCapacity = 0;
inline constexpr uint32_t kGrowth = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kData = 12;
inline constexpr uint32_t kElementSize = 16;
}  // namespace GrowArray16
