// NodeTable: the table of a SmallObject's ResourceNodes (at SmallObject +240).
#pragma once

#include <cstdint>

namespace NodeTable {
inline constexpr uint32_t kBitArray = 0;    // 16-byte bit array, one bit per node
inline constexpr uint32_t kBitArrayCount = 4;  // its entry count, 0 before it is set up
inline constexpr uint32_t kSaveSlot = 16;   // the save offset word of the owner's SmallObjectRecord
inline constexpr uint32_t kOwner = 20;      // SmallObject
inline constexpr uint32_t kCount = 24;
inline constexpr uint32_t kNodes = 28;      // array of node pointers
inline constexpr uint32_t kArena = 32;
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kBitsPerNode = 1;
inline constexpr uint32_t kSlotBeforeDestroy = 10;  // node slot run before a node is destroyed

inline constexpr uint32_t kKind3 = 0x41000003u;
inline constexpr uint32_t kAnyWord = 0xFFFFFFFFu;
inline constexpr uint32_t kNotFound = 0xFFFFFFFFu;
}  // namespace NodeTable

// The 100-byte record the SmallObject registry keeps per index: the BitStream offset reserved for
// the nodes' save data (0x7FFFFFFF none) and its size.
namespace SmallObjectRecord {
inline constexpr uint32_t kSaveOffset = 92;
inline constexpr uint32_t kSaveSize = 96;
inline constexpr uint32_t kSize = 100;
}  // namespace SmallObjectRecord

// The save slot as NodeTable::kSaveSlot points at it: offset, then size.
namespace NodeSaveSlot {
inline constexpr uint32_t kOffset = 0;
inline constexpr uint32_t kSize = 4;
}  // namespace NodeSaveSlot
