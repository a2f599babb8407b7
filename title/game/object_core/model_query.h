// ModelQuery: the unpacked form of a placement record (104 bytes): the optional words the record
// packs behind its presence mask, laid out at fixed offsets.
#pragma once

#include <cstdint>

namespace ModelQuery {
inline constexpr uint32_t kPresence = 4;
inline constexpr uint32_t kFlags = 8;
inline constexpr uint32_t kTypeKey = 12;      // presence bit 25, taken only with bit 24
inline constexpr uint32_t kTypedId = 16;      // presence bit 24
inline constexpr uint32_t kWord26 = 20;       // presence bit 26
inline constexpr uint32_t kWords = 24;        // sixteen words, presence bits 0 to 15
inline constexpr uint32_t kChildren = 88;     // eight s16 child indices, presence bits 16 to 23
inline constexpr uint32_t kSize = 104;

inline constexpr uint32_t kWordCount = 16;
inline constexpr uint32_t kChildCount = 8;
inline constexpr uint32_t kFirstChildBit = 16;
inline constexpr uint32_t kTypedIdBit = 24;
inline constexpr uint32_t kTypeKeyBit = 25;
inline constexpr uint32_t kWord26Bit = 26;
inline constexpr uint16_t kNoChild = 0xFFFF;

inline constexpr uint32_t kSlotReaderFirst = 1;
inline constexpr uint32_t kSlotReaderSecond = 2;
}  // namespace ModelQuery

// The placement record as the query reads it: flags, presence mask, packed words from +48.
namespace PackedPlacement {
inline constexpr uint32_t kFlags = 4;
inline constexpr uint32_t kPresence = 8;
inline constexpr uint32_t kPacked = 48;
}  // namespace PackedPlacement
