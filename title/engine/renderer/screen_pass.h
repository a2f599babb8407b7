// The screen-pass object (guest_data::ScreenPassObject): the textures, points and values of the
// screen effects, each texture a guest pointer to a graphics-library object, 0 until created.
#pragma once

#include <cstdint>

namespace ScreenPassObject {
inline constexpr uint32_t kBackBuffer = 0x18;  // the back buffer as last fetched, no reference
inline constexpr uint32_t kCaptureTexture = 0x1C;   // 256 x 256, black when made
inline constexpr uint32_t kScratchTexture = 0x20;   // 128 x 128, black when made
inline constexpr uint32_t kNoiseTexture = 0x24;     // 256 x 256 bytes of noise
inline constexpr uint32_t kScaledTextures = 0x64;   // 256, 128 and 64 square, black when made
inline constexpr uint32_t kFeedbackTexture = 0x8C;  // 256 x 256, black when made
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


// The screen-pass textures made on first use.
namespace ScreenPassTexture {
inline constexpr uint32_t kBlack = 0xFF000000;  // opaque black texel
inline constexpr uint32_t kSwizzledArgb = 6;
inline constexpr uint32_t kLinearArgb = 0x12;
inline constexpr uint32_t kLuminance = 0;
inline constexpr uint32_t kLockNoWait = 0xA0;  // lock flags: write at once, the GPU not waited on
inline constexpr uint32_t kNoiseSize = 256;
inline constexpr uint32_t kNoiseModulus = 255;  // noise bytes are 0 to 254
inline constexpr uint32_t kFullSize = 256;
inline constexpr uint32_t kScaledCount = 3;
}  // namespace ScreenPassTexture

// The lock record the library fills: {pitch, texel address}.
namespace TextureLock {
inline constexpr uint32_t kPitch = 0;
inline constexpr uint32_t kTexels = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace TextureLock

// The screen capture pass: the whole back buffer drawn into a texture's top level.
namespace ScreenCapture {
inline constexpr uint32_t kBackBufferWidth = 640;
inline constexpr uint32_t kBackBufferHeight = 480;
inline constexpr uint32_t kSubmitTextureExtent = 0x2;  // RenderSubmit flag: extent from arguments
inline constexpr uint32_t kGrey = 0x808080FF;          // bytes FF 80 80 80 in address order
inline constexpr uint32_t kBlur = 0x1;                 // flags bit 0
inline constexpr uint32_t kScratchSize = 128;
inline constexpr float kBlurSize = 256.0f;
inline constexpr uint32_t kBlurRepetitions = 3;
}  // namespace ScreenCapture

// The level description the library fills (28 bytes), as far as read here.
namespace TextureLevelDesc {
inline constexpr uint32_t kWidth = 0x14;
inline constexpr uint32_t kHeight = 0x18;
inline constexpr uint32_t kSize = 28;
}  // namespace TextureLevelDesc
