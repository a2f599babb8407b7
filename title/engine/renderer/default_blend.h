// The default blend state the renderer puts back after blended passes.
#pragma once

#include <cstdint>

#include "title/engine/renderer_front/render_state.h"  // RenderStateShadow

namespace DefaultBlend {
inline constexpr uint32_t kSourceAlpha = 0x302;
inline constexpr uint32_t kInverseSourceAlpha = 0x303;
inline constexpr uint32_t kAlphaOperation = 4;
inline constexpr uint32_t kColourOperation = 5;
}  // namespace DefaultBlend
