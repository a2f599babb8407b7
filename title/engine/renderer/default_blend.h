// The default blend state the renderer puts back after blended passes.
#pragma once

#include <cstdint>

// Where the state shadow keeps its words: the render states by number from +16, then the
// texture-stage states, 32 words per stage.
namespace RenderStateShadowWords {
inline constexpr uint32_t kRenderStates = 16;
inline constexpr uint32_t kStageStates = 680;
}  // namespace RenderStateShadowWords

namespace DefaultBlend {
inline constexpr uint32_t kSourceAlpha = 0x302;
inline constexpr uint32_t kInverseSourceAlpha = 0x303;
inline constexpr uint32_t kAlphaOperation = 4;
inline constexpr uint32_t kColourOperation = 5;
}  // namespace DefaultBlend
