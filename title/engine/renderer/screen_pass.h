// The screen-pass object (guest_data::ScreenPassObject): the textures, points and values of the
// screen effects, each texture a guest pointer to a graphics-library object, 0 until created.
#pragma once

#include <cstdint>

namespace ScreenPassObject {
inline constexpr uint32_t kBackBuffer = 0x18;  // the back buffer as last fetched, no reference
inline constexpr uint32_t kDepthTextureHeader = 0x40;  // GpuTextureHeader over the depth surface
inline constexpr uint32_t kDepthTexture = 0x54;        // its address once filled, 0 before
}  // namespace ScreenPassObject

// The depth-surface texture: the depth buffer read as a 640 x 480 linear texture of 4-byte texels.
namespace DepthTexture {
inline constexpr uint32_t kWidth = 640;
inline constexpr uint32_t kHeight = 480;
inline constexpr uint32_t kLevels = 1;
inline constexpr uint32_t kFormat = 0x3F;  // linear, 4 bytes per texel
inline constexpr uint32_t kPitch = 2560;
}  // namespace DepthTexture

