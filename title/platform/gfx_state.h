// The graphics library's own state words: one word per render state (by render-state number),
// the texture-stage states, and the dirty bits of the groups it applies before the next draw.
#pragma once

#include <cstdint>

namespace GfxRenderState {
inline constexpr uint32_t kAlphaTestEnable = 60;
inline constexpr uint32_t kBlendEnable = 59;
inline constexpr uint32_t kBlendSource = 62;
inline constexpr uint32_t kBlendDestination = 63;
inline constexpr uint32_t kFogEnable = 92;
inline constexpr uint32_t kDeferred103 = 103;
inline constexpr uint32_t kFogColour = 138;
inline constexpr uint32_t kCount = 166;
}  // namespace GfxRenderState

// The texture-stage states: 4 stages of 32 words.
namespace GfxStageState {
inline constexpr uint32_t kColourOperation = 12;
inline constexpr uint32_t kAlphaOperation = 16;
inline constexpr uint32_t kWordsPerStage = 32;
}  // namespace GfxStageState

// Bits of the library's dirty-flags word.
namespace GfxDirty {
inline constexpr uint32_t kCombiners = 0x800;
inline constexpr uint32_t kDeferred103 = 0x3000;
inline constexpr uint32_t kFog = 0x2000;
}  // namespace GfxDirty

// NV2A methods the state stand-ins push.
namespace Nv2aState {
inline constexpr uint32_t kZStencilClearValue = 0x1D8C;
inline constexpr uint32_t kColourClearValue = 0x1D90;
inline constexpr uint32_t kClearSurface = 0x1D94;  // the clear flags: 0x01 depth, 0x02 stencil,
                                                   // 0x10 to 0x80 red, green, blue, alpha
inline constexpr uint32_t kClearRectHorizontal = 0x1D98;    // x2 << 16 | x1, inclusive
inline constexpr uint32_t kClearRectVertical = 0x1D9C;      // y2 << 16 | y1
inline constexpr uint32_t kClearWholeSurface = 0x0FFF0000;  // 0 to 4095: the surface clips it
inline constexpr uint32_t kAlphaTestEnable = 0x0300;
inline constexpr uint32_t kBlendEnable = 0x0304;
inline constexpr uint32_t kBlendSource = 0x0344;
inline constexpr uint32_t kBlendDestination = 0x0348;
inline constexpr uint32_t kFogColour = 0x02A8;
}  // namespace Nv2aState

// A rectangle of the clear: {x1, y1, x2, y2}, the second corner exclusive.
namespace GfxClearRect {
inline constexpr uint32_t kX1 = 0;
inline constexpr uint32_t kY1 = 4;
inline constexpr uint32_t kX2 = 8;
inline constexpr uint32_t kY2 = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace GfxClearRect
