// Volume: a collision volume kept as a position, an orientation quaternion and three extents,
// and the explicit records it expands into for the geometric tests.
#pragma once

#include <cstdint>

namespace Volume {
inline constexpr uint32_t kPosition = 0;     // x, y, z, w
inline constexpr uint32_t kOrientation = 16;  // quaternion
inline constexpr uint32_t kExtent0 = 32;
inline constexpr uint32_t kExtent1 = 36;
inline constexpr uint32_t kExtent2 = 40;
}  // namespace Volume

// The records (every vector four floats).
namespace SphereRecord {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kRadius = 16;
}  // namespace SphereRecord

namespace SegmentRecord {
inline constexpr uint32_t kStart = 0;
inline constexpr uint32_t kVector = 16;
inline constexpr uint32_t kRadius = 32;
}  // namespace SegmentRecord

namespace CapsuleRecord {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kHalfAxis = 16;
inline constexpr uint32_t kRadius = 32;
}  // namespace CapsuleRecord

namespace RectangleRecord {
inline constexpr uint32_t kCorner = 0;
inline constexpr uint32_t kEdge0 = 16;
inline constexpr uint32_t kEdge1 = 32;
inline constexpr uint32_t kThickness = 48;
}  // namespace RectangleRecord

namespace OrientedBoxRecord {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kAxis0 = 16;   // +16, +32, +48
inline constexpr uint32_t kExtent0 = 64;  // +64, +68, +72
}  // namespace OrientedBoxRecord
