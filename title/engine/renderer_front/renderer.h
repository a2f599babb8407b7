// The renderer object (the one behind guest_data::RendererObject): the fields of the derived
// renderer class beyond the base part (RendererBase, title/engine/core/renderer_base.h).
#pragma once

#include <cstdint>

// Renderer: RendererBase, then the renderer's own fields. Their order is known and the object is
// 2436 bytes: the offsets follow from the order with no padding, the base part's fields, the
// places other parts of the engine read and that size agreeing.
namespace Renderer {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kConfig = 0x4;  // DisplayConfig, 24 bytes
inline constexpr uint32_t kConfigSize = 24;
inline constexpr uint32_t kFrameCacheFlushed = 0x54;  // u32: 1 once the frame's cache flush ran
// presentParams: the library's 17 presentation words.
inline constexpr uint32_t kPresentParams = 0x58;
inline constexpr uint32_t kPresentWords = 17;
inline constexpr uint32_t kBackBufferWidth = 0x58;
inline constexpr uint32_t kBackBufferHeight = 0x5C;
inline constexpr uint32_t kBackBufferFormat = 0x60;
inline constexpr uint32_t kBackBufferCount = 0x64;
inline constexpr uint32_t kMultiSampleType = 0x68;
inline constexpr uint32_t kSwapEffect = 0x6C;
inline constexpr uint32_t kEnableAutoDepthStencil = 0x78;
inline constexpr uint32_t kAutoDepthStencilFormat = 0x7C;
inline constexpr uint32_t kPresentFlags = 0x80;
inline constexpr uint32_t kRefreshRate = 0x84;  // u32: 60 or 50 Hz, from the display set-up
inline constexpr uint32_t kPresentationInterval = 0x88;
inline constexpr uint32_t kDevice = 0x9C;  // the graphics device, 0 when none
inline constexpr uint32_t kFontTexture = 0xA0;
inline constexpr uint32_t kWhiteTexture = 0xA4;  // the default texture (white)
inline constexpr uint32_t kBlackTexture = 0xA8;
inline constexpr uint32_t kGlyphU = 0xAC;            // 256 f32: cell corners per character code
inline constexpr uint32_t kGlyphV = 0x4AC;           // 256 f32
inline constexpr uint32_t kDeviceObjects = 0x8AC;    // list {head, tail}
inline constexpr uint32_t kBaseMatrix = 0x8B4;       // 4 x 4 f32, identity at construction
inline constexpr uint32_t kViewProjection = 0x8F4;   // 4 x 4 f32: ViewMatrix x ProjectionMatrix
inline constexpr uint32_t kClearedFloats = 0x934;    // 4 f32, 0 at construction
inline constexpr uint32_t kReferenceDirection = 0x944;  // 4 f32, world space (the record draw)
inline constexpr uint32_t kGammaRampActive = 0x964;  // byte
inline constexpr uint32_t kScreenOffsetX = 0x968;    // f32
inline constexpr uint32_t kScreenOffsetY = 0x96C;    // f32
inline constexpr uint32_t kSpareWord = 0x970;        // 0 at construction
inline constexpr uint32_t kTextureMemory = 0x974;    // u32: bytes of textures and frame buffers
inline constexpr uint32_t kTargetRect = 0x954;       // {x, y, width, height} of the render target
inline constexpr uint32_t kTargetWidth = 0x95C;
inline constexpr uint32_t kTargetHeight = 0x960;
inline constexpr uint32_t kVblanksSinceFrame = 0x978;  // u32: raised by the vertical-blank handler
inline constexpr uint32_t kVblankTotal = 0x97C;        // u32
inline constexpr uint32_t kLastTargetRate = 0x980;     // s32
inline constexpr uint32_t kSize = 0x984;

// DisplayConfig: the caller's configuration, copied to kConfig.
inline constexpr uint32_t kConfigBackBufferWidth = 0;   // u16
inline constexpr uint32_t kConfigBackBufferHeight = 2;  // u16
inline constexpr uint32_t kConfigScreenWidth = 6;       // u16
inline constexpr uint32_t kConfigScreenHeight = 8;      // u16
inline constexpr uint32_t kConfigColourBits = 10;       // u16
inline constexpr uint32_t kConfigDepthBits = 12;        // u16
inline constexpr uint32_t kConfigVblankSync = 20;       // byte

// Virtual slot of a registered device object that releases its device resources, and the place
// of its list node in it (its second word).
inline constexpr uint32_t kSlotReleaseDeviceResources = 1;
inline constexpr uint32_t kDeviceObjectNode = 4;
}  // namespace Renderer
