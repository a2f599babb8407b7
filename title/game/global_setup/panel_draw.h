// Task methods reached only through virtual slots: the front-end panel's draw routine, the idle
// timer's step and the asset wait.
#pragma once

#include <cstdint>

// IdleTimer: a task whose time stamp restarts whenever the front end or the game is idle.
namespace IdleTimer {
inline constexpr uint32_t kOptions = 120;     // byte, bit 0: never restart
inline constexpr uint32_t kStamp = 136;       // f32
inline constexpr uint32_t kLastChange = 140;  // frame count of the last change
inline constexpr uint32_t kPressMask = 0xFFFFF00Fu;
inline constexpr uint32_t kPorts = 4;
inline constexpr int32_t kRecentFrames = 3;
}  // namespace IdleTimer

// The asset wait's countdown.
namespace AssetWait {
inline constexpr uint32_t kCountdown = 136;
}  // namespace AssetWait

// The panel draw's text, effect and entry constants.
namespace ScreenPanelDraw {
inline constexpr uint32_t kFillColour = 0x80000000u;
inline constexpr uint32_t kTextId = 0x28000851u;
inline constexpr uint32_t kIconEntry = 0x0600001Du;
inline constexpr uint32_t kDrawEntrySlot = 39;  // (entry, 0, 0) on the target
inline constexpr uint32_t kLargeColourA = 0x10004000u;
inline constexpr uint32_t kLargeColourB = 0x80004000u;
inline constexpr uint32_t kSmallColourA = 0x70002000u;
inline constexpr uint32_t kSmallColourB = 0x80006000u;
}  // namespace ScreenPanelDraw
