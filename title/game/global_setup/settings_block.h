// The title's global block of option flags and tuning values, and the tiny callback entries that
// the compiler's clean-up code of the whole title names.
#pragma once

#include <cstdint>

// SettingsBlock (328 bytes, one global instance reached through SettingsBlockPointer). The title
// names none of its fields; they are named here by offset and width. Byte flags hold 0 or 1.
namespace SettingsBlock {
inline constexpr uint32_t kWords0 = 0;  // 15 x u32, +0..+56
inline constexpr uint32_t kWords0Count = 15;
inline constexpr uint32_t kByte60 = 60;
inline constexpr uint32_t kWord64 = 64;
inline constexpr uint32_t kBytes68 = 68;  // 13 bytes, +68..+80
inline constexpr uint32_t kBytes68Count = 13;
inline constexpr uint32_t kFloat92 = 92;
inline constexpr uint32_t kWord124 = 124;
inline constexpr uint32_t kFloat136 = 136;  // written by the camera defaults routine
inline constexpr uint32_t kFloat140 = 140;
inline constexpr uint32_t kFloat144 = 144;
inline constexpr uint32_t kWord152 = 152;
inline constexpr uint32_t kWord156 = 156;  // cleared as a word, then its first byte set
inline constexpr uint32_t kWord160 = 160;
inline constexpr uint32_t kHalf164 = 164;
inline constexpr uint32_t kSavedRecord168 = 168;  // 80 bytes that character code saves here
inline constexpr uint32_t kWord264 = 264;
inline constexpr uint32_t kWord268 = 268;
inline constexpr uint32_t kWord292 = 292;
inline constexpr uint32_t kWord296 = 296;
inline constexpr uint32_t kColour316 = 316;  // the bytes 0x50, 0x50, 0x40, 0x40
inline constexpr uint32_t kFloat320 = 320;
inline constexpr uint32_t kFloat324 = 324;
inline constexpr uint32_t kSize = 328;
}  // namespace SettingsBlock

// OwnedPtr: an 8-byte array element whose first word owns an object (deleted through its
// virtual slot 0 with the flags 1).
namespace OwnedPtr {
inline constexpr uint32_t kObject = 0;
inline constexpr uint32_t kSize = 8;
}  // namespace OwnedPtr
