// The stage-0 texture sampling that the front end's display commands switch: the texture-stage
// states by number (shadow at RenderStateShadow + RenderStateShadow::kStageStates + 4 k, the
// library's word at Gfx_TextureStageStates + 4 k) and the values used.
#pragma once

#include <cstdint>

#include "title/engine/renderer_front/render_state.h"  // RenderStateShadow

namespace TextureStageState {
inline constexpr uint32_t kAddressU = 0;
inline constexpr uint32_t kAddressV = 1;
inline constexpr uint32_t kMagFilter = 3;
inline constexpr uint32_t kMinFilter = 4;
inline constexpr uint32_t kMipFilter = 5;

inline constexpr uint32_t kWrap = 1;
inline constexpr uint32_t kClamp = 3;
inline constexpr uint32_t kPoint = 1;
inline constexpr uint32_t kLinear = 2;

inline constexpr uint32_t kStage0Dirty = 0x1;  // bit of stage 0 in the library's dirty flags
}  // namespace TextureStageState
