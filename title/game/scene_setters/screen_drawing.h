// SpriteQuad: a ScreenQuad with the sprite it is drawn with; and the renderer fields the screen
// layout reads.
#pragma once

#include <cstdint>

namespace SpriteQuad {
inline constexpr uint32_t kQuad = 0;       // ScreenQuad
inline constexpr uint32_t kSpriteId = 28;  // typed ID of the sprite
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kPackage = 36;   // package holding the sprite, 0 = none
inline constexpr uint32_t kSize = 40;
}  // namespace SpriteQuad

// The display size on the renderer object (guest_data::RendererObject points to it).
namespace RendererDisplay {
inline constexpr uint32_t kWidth = 10;   // u16
inline constexpr uint32_t kHeight = 12;  // u16
inline constexpr int32_t kPercent = 100;
}  // namespace RendererDisplay

// The edge flags of a rectangle frame.
namespace FrameEdges {
inline constexpr uint32_t kTop = 0x1;
inline constexpr uint32_t kBottom = 0x2;
inline constexpr uint32_t kLeft = 0x4;
inline constexpr uint32_t kRight = 0x8;
inline constexpr uint32_t kSidesTakeOver = 0x10;
}  // namespace FrameEdges
