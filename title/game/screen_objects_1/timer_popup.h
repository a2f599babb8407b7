// TimerPopup: the single on-screen timer overlay of play.
#pragma once

#include <cstdint>

// TimerPopup (444 bytes): a ScreenItemB.
namespace TimerPopup {
inline constexpr uint32_t kTaskState = 88;       // s32, 4 = running
inline constexpr uint32_t kRequest = 92;         // u32
inline constexpr uint32_t kNodeFlags = 60;       // bit 0x40 hides it, bit 0x8 ends it
inline constexpr uint32_t kOpenValue = 348;
inline constexpr uint32_t kAssetRecord = 356;
inline constexpr uint32_t kElementSet = 364;
inline constexpr uint32_t kActionFlags = 384;
inline constexpr uint32_t kTimerText = 396;      // 10 characters
inline constexpr uint32_t kCountText = 406;      // 10 characters
inline constexpr uint32_t kHiddenByRequest = 416; // u8
inline constexpr uint32_t kCompanionPending = 417; // u8
inline constexpr uint32_t kMode = 432;           // u32, 0 or 1
inline constexpr uint32_t kFinished = 436;       // u8
inline constexpr uint32_t kModeTime = 440;       // float frames
inline constexpr uint32_t kSize = 444;

inline constexpr uint32_t kSet = 0x6100001F;
inline constexpr uint32_t kActions = 8;          // bit 3 only
inline constexpr int32_t kRunning = 4;
inline constexpr uint32_t kHidden = 0x40;
inline constexpr uint32_t kEnded = 0x8;
inline constexpr uint32_t kSlotHalt = 4;
inline constexpr uint32_t kSlotDestroy = 28;
inline constexpr uint32_t kAnnounceSound = 0x1AF005F5;
}  // namespace TimerPopup
