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
inline constexpr uint32_t kAlphaTestEnable = 0x0300;
inline constexpr uint32_t kBlendEnable = 0x0304;
inline constexpr uint32_t kBlendSource = 0x0344;
inline constexpr uint32_t kBlendDestination = 0x0348;
inline constexpr uint32_t kFogColour = 0x02A8;
}  // namespace Nv2aState
