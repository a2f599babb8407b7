// The shop's item records and the offer mask that the game progress keeps.
#pragma once

#include <cstdint>

// ShopItemRecord (32 bytes) of the shop's item table.
namespace ShopItemRecord {
inline constexpr uint32_t kAvailability = 24;  // required ProgressDerivedBits in bits 0..28
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kRequiredMask = 0x1FFFFFFF;
}  // namespace ShopItemRecord

namespace ShopOffer {
inline constexpr uint32_t kPackageKey = 0x01000050;
inline constexpr uint32_t kEntry = 0x14000020;
inline constexpr uint32_t kItem = 0;
inline constexpr uint32_t kStoredMask = 8604;  // of GameProgress
}  // namespace ShopOffer

// A resource object's table of 20-byte entries.
namespace ResourceEntryTable {
inline constexpr uint32_t kIds = 140;      // IdTable
inline constexpr uint32_t kEntries = 144;  // self-relative offset of the entry array, 0 = none
inline constexpr uint32_t kEntrySize = 20;
}  // namespace ResourceEntryTable
