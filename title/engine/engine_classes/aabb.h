// The engine's axis-aligned box: a minimum and a maximum corner, four floats each.
#pragma once

#include <cstdint>

#include "title/common/layouts.h"

// Aabb: minimum corner at +0, maximum corner at +16 (Vec4 each; the w words ride along unread).
namespace Aabb {
inline constexpr uint32_t kMin = 0x0;
inline constexpr uint32_t kMax = 0x10;
inline constexpr uint32_t kSize = 32;
}  // namespace Aabb
