// The pool of a package's 80-byte asset records: chunks of 64 records that never move, with
// occupancy bitmaps built when the pool is first allocated from.
#pragma once

#include <cstdint>

namespace AssetRecordPool {
inline constexpr uint32_t kChunkCount = 0x0;
inline constexpr uint32_t kHighWater = 0x4;   // one past the highest index handed out
inline constexpr uint32_t kChunks = 0x8;      // heap block of chunk pointers
inline constexpr uint32_t kBitmaps = 0xC;     // heap block of 16-byte bitmaps; 0 = unsealed
inline constexpr uint32_t kLastCount = 0x10;  // records in the last chunk
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kRecordsPerChunk = 64;
inline constexpr uint32_t kChunkShift = 6;
inline constexpr uint32_t kRecordMask = 63;
inline constexpr uint32_t kChunkBytes = kRecordSize * kRecordsPerChunk;
inline constexpr uint32_t kBitmapSize = 16;  // four words; bits 0 .. 63 are used
inline constexpr uint32_t kBitmapWords = 4;
inline constexpr uint32_t kSlotDestroy = 0;  // a record's slot 0 with 0 destroys it in place
}  // namespace AssetRecordPool
