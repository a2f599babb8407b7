// Fields and constants of the one-purpose behaviour methods of this range.
#pragma once

#include <cstdint>

namespace SmallMethodFields {
inline constexpr uint32_t kLifeTimer = 1028;    // CountdownTimer of the timed object
inline constexpr uint32_t kSoundList = 332;     // sound list {first, last}
inline constexpr uint32_t kAmount = 1032;       // f32 accumulated amount
inline constexpr uint32_t kFlagWord = 1100;     // bit 15 enables the notification byte
inline constexpr uint32_t kNotifyByte = 1104;
inline constexpr uint32_t kCompareA = 1100;     // f32
inline constexpr uint32_t kCompareB = 1188;     // f32
inline constexpr uint32_t kCompareState = 1176;
inline constexpr uint32_t kNotifyEnable = 0x8000;
inline constexpr uint32_t kCompareMessage = 99;
inline constexpr uint32_t kCompareActiveState = 4;
inline constexpr uint32_t kClearMessage = 2;
}  // namespace SmallMethodFields

// The active character and what the touch methods ask of it.
namespace TouchedCharacter {
inline constexpr uint32_t kKind = 1352;          // 1..8
inline constexpr uint32_t kUntouchable = 0x103;  // Character_TestFlags mask
inline constexpr uint32_t kExcludedKind = 6;
inline constexpr uint32_t kSlotTouch = 121;
inline constexpr uint32_t kSlotRelease = 127;
inline constexpr uint32_t kTouchKind = 32;       // first argument of slot 121
inline constexpr uint32_t kSlotObjectValue = 32; // the object's own value
inline constexpr uint32_t kSlotSetUpWithArgument = 13;
}  // namespace TouchedCharacter
