// The renderer's frame counters that the graphics library's frame callback advances.
#pragma once

#include <cstdint>

namespace RendererFrameCounters {
inline constexpr uint32_t kFirst = 2424;   // u32
inline constexpr uint32_t kSecond = 2428;  // u32
}  // namespace RendererFrameCounters
