// Screen-space drawing records: the clipped sprite rectangle and the four-corner quad.
#pragma once

#include <cstdint>

// Frame rectangle: four s32, left x, top y, width, height (ViewRect of the common layouts).

// ScreenSpriteRect: the visible part of a sprite in pixels and its texture window; +0 is not
// touched by the clip.
namespace ScreenSpriteRect {
inline constexpr uint32_t kX = 4;         // s16
inline constexpr uint32_t kY = 6;         // s16
inline constexpr uint32_t kWidth = 8;     // s16
inline constexpr uint32_t kHeight = 10;   // s16
inline constexpr uint32_t kULeft = 12;    // f32
inline constexpr uint32_t kVTop = 16;     // f32
inline constexpr uint32_t kURight = 20;   // f32
inline constexpr uint32_t kVBottom = 24;  // f32
}  // namespace ScreenSpriteRect

// ScreenQuad (64 bytes): four 16-byte corners {colour, x s16, y s16, u f32, v f32}.
namespace CornerQuad {
inline constexpr uint32_t kCornerSize = 16;
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;  // s16
inline constexpr uint32_t kY = 6;  // s16
inline constexpr uint32_t kU = 8;
inline constexpr uint32_t kV = 12;
inline constexpr uint32_t kSize = 64;
}  // namespace CornerQuad
