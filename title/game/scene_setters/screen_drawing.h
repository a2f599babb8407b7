// SpriteQuad: a ScreenQuad with the sprite it is drawn with; and the renderer fields the screen
// layout reads.
#pragma once

#include <cstdint>

namespace SpriteQuad {
inline constexpr uint32_t kQuad = 0;     // ScreenQuad: colour, position, size, texture corners
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;        // s16
inline constexpr uint32_t kY = 6;        // s16
inline constexpr uint32_t kWidth = 8;    // u16
inline constexpr uint32_t kHeight = 10;  // u16
inline constexpr uint32_t kU0 = 12;
inline constexpr uint32_t kV0 = 16;
inline constexpr uint32_t kU1 = 20;
inline constexpr uint32_t kV1 = 24;
inline constexpr uint32_t kImage = 28;      // typed ID of the sprite
inline constexpr uint32_t kPackageId = 32;
inline constexpr uint32_t kPackage = 36;    // package holding the sprite, 0 = none
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kDefaultColour = 0x80808080u;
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
