// Small readers of the title's data records: tagged-variant selectors, resource objects' box and
// entry table, and packed optional slots.
#pragma once

#include <cstdint>

// TagSelector: the requested tag and the flags (bit 0 go on untagged, bits 1..8 fallback tags
// 0..7, bit 12 selection off).
namespace TagSelector {
inline constexpr uint32_t kTag = 0x0;
inline constexpr uint32_t kFlags = 0x4;
inline constexpr uint32_t kOff = 0x1000;
inline constexpr uint32_t kTaggedBlock = 64;  // a data object's tagged block
}  // namespace TagSelector

// ResourceObj: the box and the table of 132-byte entries of a package's data object.
namespace ResourceObj {
inline constexpr uint32_t kBoxMin = 0x6C;   // three floats
inline constexpr uint32_t kBoxMax = 0x78;   // three floats
inline constexpr uint32_t kEntries = 0x8C;
inline constexpr uint32_t kEntrySize = 132;
}  // namespace ResourceObj

// PackedSlots: the header word {presence mask in bits 0..7, s24 offset of the values} of a record.
namespace PackedSlots {
inline constexpr uint32_t kHeader = 0x18;
inline constexpr uint32_t kMaskBits = 0xFF;
inline constexpr uint32_t kOffsetShift = 8;
}  // namespace PackedSlots
