// The disc activity lights: four small squares of a debug overlay, one per kind of disc operation
// of the sound worker, each lit when its operation is current and fading over eight frames.
#pragma once

#include <cstdint>

// DiscLights (the global of that name, set up by the title image).
namespace DiscLights {
inline constexpr uint32_t kEnabled = 0x0;       // byte, non-zero draws
inline constexpr uint32_t kPositionMode = 0x1;  // byte, 0..7
inline constexpr uint32_t kAlpha = 0x2;         // byte, alpha of every square
inline constexpr uint32_t kSizeSetting = 0x3;   // byte, s = 0..7
inline constexpr uint32_t kCounters = 0x4;      // 4 bytes, fade counter of each light
inline constexpr uint32_t kColours = 0x8;       // 4 x {3 f32}: colour bytes 0, 1, 2 of each light
inline constexpr uint32_t kColourSize = 12;
inline constexpr uint32_t kLightCount = 4;
inline constexpr uint32_t kColourChannels = 3;

// Sizes in pixels from s: frame 4s + 6, square 4s + 4, step 4s + 10 between lights; a row of
// four steps; 4 pixels from the edges.
inline constexpr int32_t kSizeScale = 4;
inline constexpr int32_t kFrameExtra = 6;
inline constexpr int32_t kSquareExtra = 4;
inline constexpr int32_t kStepExtra = 10;
inline constexpr int32_t kMargin = 4;
inline constexpr uint32_t kFrameColour = 0x808080;  // grey, alpha from the setting
inline constexpr uint32_t kAlphaShift = 24;

// The range of the two settings registered as numbers.
inline constexpr uint32_t kPositionModeLast = 7;
inline constexpr uint32_t kSizeSettingLast = 7;
inline constexpr uint32_t kAlphaLast = 255;
inline constexpr uint32_t kSettingNumber = 1;  // the settings table's type of a number setting
}  // namespace DiscLights

// What the lights use of the renderer object: its screen size and three virtual slots.
namespace DiscLightsRenderer {
inline constexpr uint32_t kScreenWidth = 0x20;   // s32
inline constexpr uint32_t kScreenHeight = 0x24;  // s32
inline constexpr uint32_t kSlotBeginQuads = 38;  // (0)
inline constexpr uint32_t kSlotQuadState = 39;   // (0, 0, 0)
inline constexpr uint32_t kSlotDrawQuad = 43;    // (rectangle record)
}  // namespace DiscLightsRenderer

// The 28-byte rectangle record the renderer draws.
namespace DiscLightRect {
inline constexpr uint32_t kColour = 0x0;  // u32, A8R8G8B8
inline constexpr uint32_t kX = 0x4;       // u16
inline constexpr uint32_t kY = 0x6;       // u16
inline constexpr uint32_t kWidth = 0x8;   // u16
inline constexpr uint32_t kHeight = 0xA;  // u16
inline constexpr uint32_t kLeft = 0xC;    // f32 texture coordinates
inline constexpr uint32_t kTop = 0x10;
inline constexpr uint32_t kRight = 0x14;
inline constexpr uint32_t kBottom = 0x18;
inline constexpr uint32_t kSize = 28;
}  // namespace DiscLightRect
