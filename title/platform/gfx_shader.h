// NV2A methods of the graphics library's pixel-shader routines, and the library's state words
// they keep.
#pragma once

#include <cstdint>

namespace Nv2aCombiner {
inline constexpr uint32_t kFactor0 = 0x0A60;  // 8 methods: constant colour 0 of each stage
inline constexpr uint32_t kFactor1 = 0x0A80;  // 8 methods: constant colour 1 of each stage
inline constexpr uint32_t kStages = 8;
inline constexpr uint32_t kConstants = 16;  // c0 to c7 are factor 0, c8 to c15 factor 1
}  // namespace Nv2aCombiner

namespace GfxControl {
inline constexpr uint32_t kRenderState = 160;  // the control-word switch's render-state word
}  // namespace GfxControl
