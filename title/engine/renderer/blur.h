// The two blurs of the screen effects: resampling between a large and a small texture, and the
// tap blur that draws a texture once per entry of the title's tap table.
#pragma once

#include <cstdint>

// The renderer's screen size (RendererObject).
namespace RendererScreen {
inline constexpr uint32_t kWidth = 0xA;   // u16
inline constexpr uint32_t kHeight = 0xC;  // u16
}  // namespace RendererScreen

// One entry of the tap table: {x, y} floats.
namespace BlurTap {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kFirstFlags = 0x802;          // extent from the arguments, grey
inline constexpr uint32_t kAdditive = 0x10;             // later taps add to the target
inline constexpr uint32_t kParameterBits = 0x3D989375;  // 0.0745f
}  // namespace BlurTap

namespace BlurResample {
inline constexpr uint32_t kDepthOff = 0;
inline constexpr uint32_t kDepthUsual = 2;
}  // namespace BlurResample
