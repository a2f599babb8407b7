// What the script commands read of the player's character and of path assets.
#pragma once

#include <cstdint>

namespace ScriptCharacter {
inline constexpr uint32_t kKind = 1352;    // 1..8
inline constexpr uint32_t kState = 2028;   // behaviour state
inline constexpr uint32_t kSlot120 = 120;
inline constexpr uint32_t kSlot126 = 126;
inline constexpr uint32_t kSlot127 = 127;
inline constexpr uint32_t kSlotPlaceAt = 139;
inline constexpr uint32_t kSlotCondition140 = 140;
}  // namespace ScriptCharacter

// A path asset record: a count and a self-relative array of 40-byte elements starting with
// three floats x, y, z.
namespace PathAssetRecord {
inline constexpr uint32_t kCount = 72;      // s32
inline constexpr uint32_t kElements = 76;   // self-relative offset, 0 = none
inline constexpr uint32_t kElementSize = 40;
}  // namespace PathAssetRecord
