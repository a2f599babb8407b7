// The graphics library's own state words: one word per render state (by render-state number),
// the texture-stage states, and the dirty bits of the groups it applies before the next draw.
#pragma once

#include <cstdint>

namespace GfxRenderState {
inline constexpr uint32_t kFogEnable = 92;
inline constexpr uint32_t kFogColour = 138;
inline constexpr uint32_t kCount = 166;
}  // namespace GfxRenderState

// Bits of the library's dirty-flags word.
namespace GfxDirty {
inline constexpr uint32_t kFog = 0x2000;
}  // namespace GfxDirty

// NV2A methods the state stand-ins push.
namespace Nv2aState {
inline constexpr uint32_t kFogColour = 0x02A8;
}  // namespace Nv2aState
