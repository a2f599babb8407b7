// The renderer object (the one behind guest_data::RendererObject): the fields of the derived
// renderer class beyond the base part (RendererBase, title/engine/core/renderer_base.h).
#pragma once

#include <cstdint>

// Renderer: RendererBase, then the renderer's own fields. Their order is known and the object is
// 2436 bytes: the offsets follow from the order with no padding, the base part's fields and that
// size agreeing. refreshRate is a field whose place is not known from the image: it is this
// project's choice, the word after the screen offsets that the constructor clears.
namespace Renderer {
inline constexpr uint32_t kFrameCacheFlushed = 0x54;   // u32: 1 once the frame's cache flush ran
inline constexpr uint32_t kRefreshRate = 0x970;        // u32: 60 or 50 Hz, from the display set-up
inline constexpr uint32_t kVblanksSinceFrame = 0x978;  // u32: raised by the vertical-blank handler
inline constexpr uint32_t kVblankTotal = 0x97C;        // u32
inline constexpr uint32_t kLastTargetRate = 0x980;     // s32
inline constexpr uint32_t kSize = 0x984;
}  // namespace Renderer
