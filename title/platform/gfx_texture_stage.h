// The graphics library's texture header as the stage binder reads it, and the NV2A methods of a
// texture stage.
#pragma once

#include <cstdint>

// The 20-byte texture header: the three words of GfxBufferHeader, then the format and size words.
// The common word counts in bits 19 to 22 how many stages the texture is bound to.
namespace GfxTextureHeader {
inline constexpr uint32_t kFormat = 12;    // NV2A texture format word (format number in bits 8-15)
inline constexpr uint32_t kSizeWord = 16;  // linear textures only; 0 for swizzled ones
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kBindCountUnit = 1u << 19;
inline constexpr uint32_t kBindCountMask = 0x00780000;
}  // namespace GfxTextureHeader

// The size word of a linear texture: width - 1, height - 1 and pitch / 64 - 1.
namespace GfxTextureSizeWord {
inline constexpr uint32_t kWidthMask = 0xFFF;
inline constexpr uint32_t kHeightShift = 12;
inline constexpr uint32_t kHeightMask = 0xFFF;
inline constexpr uint32_t kPitchShift = 24;
inline constexpr uint32_t kPitchUnit = 64;
}  // namespace GfxTextureSizeWord

// NV2A methods of texture stage s at kStage + s * kStageStride.
namespace Nv2aTexture {
inline constexpr uint32_t kStage = 0x1B00;
inline constexpr uint32_t kStageStride = 0x40;
inline constexpr uint32_t kStages = 4;
inline constexpr uint32_t kOffset = 0x00;     // physical address of the texels
inline constexpr uint32_t kFormat = 0x04;     // the header's format word
inline constexpr uint32_t kControl0 = 0x0C;   // enable and level-of-detail clamp
inline constexpr uint32_t kControl1 = 0x10;   // pitch << 16, linear textures
inline constexpr uint32_t kImageRect = 0x1C;  // width << 16 | height, linear textures
inline constexpr uint32_t kPalette = 0x20;    // physical address of the colour table | length
inline constexpr uint32_t kBorderColour = 0x24;
inline constexpr uint32_t kControl0Enable = 0x40000000;
inline constexpr int kMaxLodShift = 14;  // the largest level, 4.8 fixed point from bit 6
inline constexpr int kPitchShift = 16;
inline constexpr int kWidthShift = 16;
inline constexpr int kFormatLevelsShift = 16;  // level count in bits 16-19 of the format word
inline constexpr uint32_t kFormatLevelsMask = 0xF;
}  // namespace Nv2aTexture
