// NV2A methods of the graphics library's view routines: the depth clip range, the vertex
// program constants that the screen view loads, and the window clip of the scissor rectangles.
#pragma once

#include <cstdint>

namespace Nv2aView {
inline constexpr uint32_t kClipMin = 0x0394;   // f32: the near end of the depth clip range
inline constexpr uint32_t kClipMax = 0x0398;   // f32: the far end
inline constexpr uint32_t kConstantWords = 4;  // one vertex program constant
// The window clip: its mode (bit 0: draw outside the rectangles instead of inside them), then
// eight rectangles as min | max << 16 per axis, both ends inclusive, 12 bits each.
inline constexpr uint32_t kWindowClipType = 0x02B4;
inline constexpr uint32_t kWindowClipHorizontal = 0x02C0;  // 8 methods, one per rectangle
inline constexpr uint32_t kWindowClipVertical = 0x02E0;    // 8 methods
inline constexpr uint32_t kWindowClipRects = 8;
inline constexpr uint32_t kWindowClipExclusive = 0x1;
inline constexpr uint32_t kWindowClipMask = 0xFFF;
inline constexpr int kWindowClipMaxShift = 16;
}  // namespace Nv2aView
