// PromptTask: a front-end task that formats a text, has the camera owner show it on the overlay
// and waits for a pad button and a short countdown before it clears its running bit.
#pragma once

#include <cstdint>

namespace PromptTask {
inline constexpr uint32_t kCameraOwner = 120;
inline constexpr uint32_t kEnded = 124;    // set once by the end method
inline constexpr uint32_t kCleared = 128;  // times the running bit was cleared (0 or 1)
inline constexpr uint32_t kData = 132;     // formatted into the text
inline constexpr uint32_t kCountdown = 136;
inline constexpr uint32_t kState = 140;     // 1, 2 or 3
inline constexpr uint32_t kPadCheck = 144;  // non-zero enables the pad check of state 2
inline constexpr uint32_t kSize = 148;

inline constexpr int32_t kStateShowing = 1;
inline constexpr int32_t kStateWaiting = 2;
inline constexpr int32_t kStateClosing = 3;
inline constexpr uint32_t kPressMask = 0xFFFFF00Fu;  // held-button bits that count as a press
inline constexpr uint32_t kPorts = 4;

// The camera owner's slots the prompt calls.
inline constexpr uint32_t kOwnerShowTextSlot = 49;  // (text, 0, 0, 640, 480)
inline constexpr uint32_t kOwnerStepSlot = 45;
inline constexpr uint32_t kOwnerPressSlot = 47;
inline constexpr uint32_t kOwnerDoneByte = 142;  // the camera owner's completion byte
inline constexpr uint32_t kOverlayWidth = 640;
inline constexpr uint32_t kOverlayHeight = 480;
}  // namespace PromptTask
