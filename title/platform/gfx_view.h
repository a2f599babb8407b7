// NV2A methods of the graphics library's view routines: the depth clip range and the vertex
// program constants that the screen view loads.
#pragma once

#include <cstdint>

namespace Nv2aView {
inline constexpr uint32_t kClipMin = 0x0394;   // f32: the near end of the depth clip range
inline constexpr uint32_t kClipMax = 0x0398;   // f32: the far end
inline constexpr uint32_t kConstantWords = 4;  // one vertex program constant
}  // namespace Nv2aView
