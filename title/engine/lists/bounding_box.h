// Axis-aligned bounding boxes in the two layouts the scene and query code use.
#pragma once

#include <cstdint>

// BoundingBox: minimum and maximum corners, four floats each (the w lanes are carried along).
namespace BoundingBox {
inline constexpr uint32_t kMin = 0x0;
inline constexpr uint32_t kMax = 0x10;
inline constexpr uint32_t kSize = 32;
}  // namespace BoundingBox

// PackedBox: minimum x, y, z then maximum x, y, z.
namespace PackedBox {
inline constexpr uint32_t kMin = 0x0;
inline constexpr uint32_t kMax = 0xC;
inline constexpr uint32_t kSize = 24;
}  // namespace PackedBox
