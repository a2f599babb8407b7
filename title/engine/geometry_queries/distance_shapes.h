// The primitives the distance queries measure, as they lie in guest memory. Triangles and
// rectangles share the Triangle record (corner, edge0, edge1) of title/common/layouts.h.
#pragma once

#include <cstdint>

// SegmentDesc: the points origin + r * direction for r from 0 to one.
namespace SegmentDesc {
inline constexpr uint32_t kOrigin = 0x0;      // Vec4
inline constexpr uint32_t kDirection = 0x10;  // Vec4
inline constexpr uint32_t kSize = 32;
}  // namespace SegmentDesc

// OrientedBoxDesc: a centre, three unit axes and the half-extents along them.
namespace OrientedBoxDesc {
inline constexpr uint32_t kOrigin = 0x0;  // Vec4
inline constexpr uint32_t kAxes = 0x10;   // three Vec4
inline constexpr uint32_t kAxisStride = 16;
inline constexpr uint32_t kExtents = 0x40;  // three floats
inline constexpr uint32_t kSize = 76;
}  // namespace OrientedBoxDesc
