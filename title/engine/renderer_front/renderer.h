// The renderer object (the one behind guest_data::RendererObject): the fields of the derived
// renderer class beyond the base part (RendererBase, title/engine/core/renderer_base.h).
#pragma once

#include <cstdint>

// Renderer: RendererBase, then the renderer's own fields. Their order is known and the object is
// 2436 bytes: the offsets follow from the order with no padding, the base part's fields, the
// places other parts of the engine read and that size agreeing. refreshRate is a field whose
// place is not known from the image: it is this project's choice, the first of the four words
// after the view-projection matrix that the constructor clears and nothing else reads.
namespace Renderer {
inline constexpr uint32_t kFrameCacheFlushed = 0x54;   // u32: 1 once the frame's cache flush ran
inline constexpr uint32_t kDevice = 0x9C;              // the graphics device, 0 when none
inline constexpr uint32_t kFontTexture = 0xA0;
inline constexpr uint32_t kWhiteTexture = 0xA4;        // the default texture (white)
inline constexpr uint32_t kBlackTexture = 0xA8;
inline constexpr uint32_t kGlyphU = 0xAC;              // 256 f32: cell corners per character code
inline constexpr uint32_t kGlyphV = 0x4AC;             // 256 f32
inline constexpr uint32_t kDeviceObjects = 0x8AC;      // list {head, tail}
inline constexpr uint32_t kBaseMatrix = 0x8B4;         // 4 x 4 f32, identity at construction
inline constexpr uint32_t kViewProjection = 0x8F4;     // 4 x 4 f32: ViewMatrix x ProjectionMatrix
inline constexpr uint32_t kRefreshRate = 0x934;        // u32: 60 or 50 Hz, from the display set-up
inline constexpr uint32_t kTargetRect = 0x954;         // {x, y, width, height} of the render target
inline constexpr uint32_t kTargetWidth = 0x95C;
inline constexpr uint32_t kTargetHeight = 0x960;
inline constexpr uint32_t kVblanksSinceFrame = 0x978;  // u32: raised by the vertical-blank handler
inline constexpr uint32_t kVblankTotal = 0x97C;        // u32
inline constexpr uint32_t kLastTargetRate = 0x980;     // s32
inline constexpr uint32_t kSize = 0x984;
}  // namespace Renderer
