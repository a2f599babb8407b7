// The binding that ties an asset record to the descriptor entry of its package.
#pragma once

#include <cstdint>

namespace AssetBinding {
inline constexpr uint32_t kEntry = 0x4;      // bound descriptor entry, or 0
inline constexpr uint32_t kEntryWord = 0x8;  // copy of the entry's word +12
inline constexpr uint32_t kWord = 0xC;
inline constexpr uint32_t kByte16 = 0x10;
inline constexpr uint32_t kByte17 = 0x11;
inline constexpr uint32_t kState = 0x12;  // byte of state bits
inline constexpr uint32_t kByte19 = 0x13;
inline constexpr uint32_t kFloats = 0x14;  // four floats
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kBoundWord = 0xC;  // the entry's word the binding copies
inline constexpr uint8_t kStateKept = 0xE0;  // bits 5 to 7 survive construction
inline constexpr uint8_t kStateInitial = 0x08;
inline constexpr uint8_t kStateFlag1 = 0x02;
inline constexpr uint8_t kStateFlag2 = 0x04;
inline constexpr uint32_t kSlotBound = 7;  // told whether the bound word changed
}  // namespace AssetBinding
