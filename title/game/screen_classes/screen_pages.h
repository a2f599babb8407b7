// Page classes on the screen group, bare screen classes and small screen overrides.
#pragma once

#include <cstdint>

namespace ScreenPages {
inline constexpr uint32_t kTaskFlags = 60;
inline constexpr uint32_t kDestroyOnDetach = 0x08;
inline constexpr uint32_t kCameraDrawTarget = 1360;  // of the camera owner
inline constexpr uint32_t kTargetWord = 112;         // of that draw target
inline constexpr uint32_t kTargetPaused = 0x8000;
inline constexpr uint32_t kTextBoxX = 988;           // of a draw target
inline constexpr uint32_t kTextBoxY = 992;
inline constexpr uint32_t kTextBoxMargin = 50;
inline constexpr uint32_t kModelMatrix = 360;        // Matrix4
inline constexpr uint32_t kStylePackage = 0x01000028u;
inline constexpr uint32_t kStyleFont = 0x07000001u;
inline constexpr uint32_t kStyleColour = 0x80808080u;
inline constexpr uint32_t kBareSize = 348;
}  // namespace ScreenPages
