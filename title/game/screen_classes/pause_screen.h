// The pause screen: the overlay that stops the game, adds one of two pause menus and shows the
// game-state screen group until it is released.
#pragma once

#include <cstdint>

// PauseScreen (352 bytes): a screen object with one flag word of its own.
namespace PauseScreen {
inline constexpr uint32_t kTaskFlags = 60;
inline constexpr uint32_t kTaskState = 88;
inline constexpr uint32_t kTaskReady = 92;
inline constexpr int32_t kStateIdle = 4;
inline constexpr uint32_t kChildList = 124;
inline constexpr uint32_t kSiblingLink = 140;
inline constexpr uint32_t kSurfaceHost = 292;
inline constexpr uint32_t kTint = 296;       // TintRamp
inline constexpr uint32_t kChildTint = 328;  // address of the tint a child screen follows
inline constexpr uint32_t kPauseFlags = 348;
inline constexpr uint32_t kSize = 352;

inline constexpr uint32_t kLeaveWithoutResume = 0x1;
inline constexpr uint32_t kClearDisplayHold = 0x2;
inline constexpr uint32_t kActiveTaskFlag = 0x4000;
inline constexpr uint32_t kDisplayHoldFlag = 0x20;  // on the game-state screen group's +60
inline constexpr uint32_t kDisplayPauseActive = 583;  // byte of the game-state screen group
inline constexpr uint32_t kCameraDrawTarget = 1360;   // of the camera owner
inline constexpr uint32_t kSmallObjectKind = 172;     // of the area object at the character
inline constexpr uint32_t kMenuChoice = 440;          // of the options menu screen
inline constexpr uint32_t kChildFlags = 16;
inline constexpr uint32_t kSlotClose = 4;
inline constexpr uint32_t kSlotDelete = 28;
inline constexpr uint32_t kSlotCommand = 39;
inline constexpr uint32_t kShowSound = 0x1AF00016u;
}  // namespace PauseScreen

// The menu's tint as the pause screen starts its fade (TintRamp layout).
namespace PauseMenuFade {
inline constexpr uint32_t kValue = 0;
inline constexpr uint32_t kRate = 4;
inline constexpr uint32_t kCounter = 8;
inline constexpr uint32_t kTargets = 16;  // four floats
}  // namespace PauseMenuFade

// One entry of the title's command table: a button mask and the command it gives.
namespace CommandEntry {
inline constexpr uint32_t kMask = 0;
inline constexpr uint32_t kCommand = 4;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kCount = 2;
}  // namespace CommandEntry
