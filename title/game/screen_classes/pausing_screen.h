// A screen on the screen-object base that stops the game while it is shown and lets the player
// leave through a game-state transition.
#pragma once

#include <cstdint>

namespace PausingScreen {
inline constexpr uint32_t kTaskFlags = 60;
inline constexpr uint32_t kDrawFlag = 0x04;
inline constexpr uint32_t kCameraDrawTarget = 1360;  // of the camera owner
inline constexpr uint32_t kTargetWord = 112;         // of that draw target
inline constexpr uint32_t kTargetPaused = 0x8000;
inline constexpr uint32_t kLeaveButton = 0x1000;
inline constexpr uint32_t kLeaveTarget = 0x1000037u;  // key of the small object to enter
inline constexpr uint32_t kSlotClose = 4;
}  // namespace PausingScreen
