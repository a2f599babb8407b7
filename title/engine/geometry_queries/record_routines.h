// The small record routines that lie beside the distance queries: item offset tables and the
// sample histogram.
#pragma once

#include <cstdint>

// ItemOffsetTable: a count, then one self-relative offset per item (0: no item), each measured
// from its own slot.
namespace ItemOffsetTable {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kSlots = 0x4;  // u32[count]
}  // namespace ItemOffsetTable

// An item of an ItemOffsetTable: a word, then its payload.
namespace OffsetTableItem {
inline constexpr uint32_t kWord = 0x0;
inline constexpr uint32_t kPayload = 0x4;
}  // namespace OffsetTableItem

// SampleHistogram: integer samples sorted into buckets between fixed bounds, with the last 32.
namespace SampleHistogram {
inline constexpr uint32_t kBucketCount = 0x0;  // s16: bounds - 1
inline constexpr uint32_t kRingIndex = 0x2;    // s16
inline constexpr uint32_t kBounds = 0x4;       // s32[bucketCount + 1], allocated
inline constexpr uint32_t kCounts = 0x8;       // u32[bucketCount], allocated
inline constexpr uint32_t kTotal = 0xC;        // s32
inline constexpr uint32_t kRing = 0x10;        // s32[32]
inline constexpr uint32_t kSum = 0x90;         // s32
inline constexpr uint32_t kDisabled = 0x94;    // u8
inline constexpr uint32_t kSize = 152;
inline constexpr uint32_t kListEnd = 0x40000000;  // ends a list of bounds; not a bound itself
}  // namespace SampleHistogram
