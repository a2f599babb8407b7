// BitStream: the serialisation medium of the save data, a pool of 131,072 bits that saveable
// owners reserve ranges of, with a stack of cursors through which one serialise routine both saves
// and loads. BitGrid is a two-dimensional view of a pool range; BitArray a small heap-owned array.
#pragma once

#include <cstdint>

namespace BitStream {
inline constexpr uint32_t kData = 0;             // 16,384 bytes: bit p is bit p % 8 of byte p / 8
inline constexpr uint32_t kDataBytes = 0x4000;
inline constexpr uint32_t kAllocPosition = 0x4000;  // s32: the next free bit of the pool
inline constexpr uint32_t kTopIndex = 0x4004;       // s32: the top cursor record, -1 = none
inline constexpr uint32_t kCursors = 0x4008;        // BitStreamCursor[32]
inline constexpr uint32_t kMaxCursors = 32;
inline constexpr uint32_t kSize = 17032;

// Reserved ranges end below this bit.
inline constexpr int32_t kPoolLimit = 1u << 17;
}  // namespace BitStream

namespace BitStreamCursor {
inline constexpr uint32_t kStart = 0;     // s32
inline constexpr uint32_t kPosition = 4;  // s32, advanced by every transfer
inline constexpr uint32_t kEnd = 8;       // s32 start + length; never checked
inline constexpr uint32_t kMode = 12;     // s32, below
inline constexpr uint32_t kPresence = 16; // u32: bit 0 is the block's presence bit
inline constexpr uint32_t kSize = 20;

inline constexpr int32_t kModeNone = 0;     // after a pop
inline constexpr int32_t kModeRead = 1;     // stream to variables
inline constexpr int32_t kModeWrite = 2;    // variables to stream
inline constexpr int32_t kModeMeasure = 3;  // advance only
inline constexpr uint32_t kEmptyPosition = 0x7FFFFFFF;  // no range reserved / popped record
}  // namespace BitStreamCursor

namespace BitGrid {
inline constexpr uint32_t kPool = 0;     // the BitStream; set by the owner
inline constexpr uint32_t kBase = 4;     // s32 base bit position
inline constexpr uint32_t kColumns = 8;  // s32, the row stride in bits
inline constexpr uint32_t kRows = 12;    // s32
inline constexpr uint32_t kSize = 16;
}  // namespace BitGrid

namespace BitArray {
inline constexpr uint32_t kWidth = 0;   // s32 bits per entry
inline constexpr uint32_t kCount = 4;   // s32 entries
inline constexpr uint32_t kData = 8;    // block from MemAlloc, or 0
inline constexpr uint32_t kBytes = 12;  // s32 size of the block
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kAllocFlags = 1;
}  // namespace BitArray
