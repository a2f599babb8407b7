// The engine's texture creation: a two-dimensional texture from the graphics library, with the
// bytes of its top level added to the renderer's running count.
#pragma once

#include <cstdint>

// The renderer object (guest_data::RendererObject points to it), as far as texture creation uses
// it.
namespace RendererObject {
inline constexpr uint32_t kRenderTargetFormat = 96;  // library format of render targets
inline constexpr uint32_t kTextureBytes = 2420;  // u32, running total of texture bytes
}  // namespace RendererObject

// The format-number table (guest_data::TextureFormatTable, ended by kEnd) and its bytes-per-texel
// table beside it (guest_data::TextureBytesPerPixel), both title data.
namespace TextureFormatTable {
inline constexpr uint32_t kEnd = 0xFFFFFFFF;
}  // namespace TextureFormatTable

namespace TextureCreation {
inline constexpr uint32_t kDepth = 1;
inline constexpr uint32_t kPlainTextureKind = 3;  // neither a cube (4) nor a volume (5)
inline constexpr uint32_t kOutOfMemory = 0x8007000E;
}  // namespace TextureCreation
