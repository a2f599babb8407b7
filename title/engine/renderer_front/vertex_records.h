// Small records the renderer front end draws from: the screen-space line vertex and a colour
// given as four bytes.
#pragma once

#include <cstdint>

// LineVertex: a position {x, y, z} and a packed colour word, as the line and flat drawing
// programs read it.
namespace LineVertex {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kColour = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace LineVertex

// A colour of four bytes {red, green, blue, alpha}.
namespace ByteColour {
inline constexpr uint32_t kRed = 0;
inline constexpr uint32_t kGreen = 1;
inline constexpr uint32_t kBlue = 2;
inline constexpr uint32_t kAlpha = 3;
inline constexpr uint32_t kSize = 4;
}  // namespace ByteColour
