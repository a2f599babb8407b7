// The light pool: light records in chunks, their assignment to the leaves of the world's plane
// tree, the list for the current leaf, and the pick of at most four for a box.
#pragma once

#include <cstdint>

namespace LightPool {
inline constexpr uint32_t kChunks = 0x4;        // 8 chunk pointers
inline constexpr uint32_t kRecordCount = 0x24;  // records handed out so far
inline constexpr uint32_t kLeafRows = 0x28;     // 256 rows of a 128-bit record mask
inline constexpr uint32_t kHighestRow = 0x1028;
inline constexpr uint32_t kCurrentLeaf = 0x102C;
inline constexpr uint32_t kLeafList = 0x1030;  // record numbers (bytes)
inline constexpr uint32_t kLeafListLength = 0x10B0;
inline constexpr uint32_t kChunkCount = 8;
inline constexpr uint32_t kRecordsPerChunk = 16;
inline constexpr uint32_t kMaxRecords = 128;
inline constexpr uint32_t kChunkBytes = 1088;
inline constexpr uint32_t kRowSize = 16;
inline constexpr uint32_t kRowWords = 4;
inline constexpr uint32_t kLeafRowCount = 256;
inline constexpr uint32_t kNoLeaf = 0xFFFF;
inline constexpr uint32_t kSphereLeafRoom = 256;  // leaf numbers the sphere query may write
inline constexpr uint32_t kMaxPicked = 4;
}  // namespace LightPool

// LightRecord (68 bytes).
namespace LightRecord {
inline constexpr uint32_t kPoint = 0x0;
inline constexpr uint32_t kPosition = 0x10;
inline constexpr uint32_t kColour = 0x20;  // four floats
inline constexpr uint32_t kPacked = 0x30;  // packed colour
inline constexpr uint32_t kParam = 0x34;
inline constexpr uint32_t kRange = 0x38;
inline constexpr uint32_t kHasPosition = 0x3C;
inline constexpr uint32_t kChanged = 0x40;
inline constexpr uint32_t kInUse = 0x41;
inline constexpr uint32_t kPointMode = 0x42;
inline constexpr uint32_t kSize = 68;
}  // namespace LightRecord

// The world object the assignment takes: its plane tree, self-relative from +4.
namespace LightWorld {
inline constexpr uint32_t kPlaneTree = 0x4;
}  // namespace LightWorld
