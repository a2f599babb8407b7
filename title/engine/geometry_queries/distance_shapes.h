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

// SegmentShapeFrame: the working values of the segment-rectangle and segment-triangle queries on
// the guest stack, where the sub-queries write their parameters through pointers.
namespace SegmentShapeFrame {
inline constexpr uint32_t kBest = 0x0;       // float: the nearest squared distance so far
inline constexpr uint32_t kR = 0x4;          // float: the best pair's parameters
inline constexpr uint32_t kS = 0x8;
inline constexpr uint32_t kT = 0xC;
inline constexpr uint32_t kR2 = 0x10;        // float: a candidate's parameters
inline constexpr uint32_t kS2 = 0x14;
inline constexpr uint32_t kT2 = 0x18;
inline constexpr uint32_t kCandidate = 0x1C; // float: a candidate's squared distance
inline constexpr uint32_t kEdge = 0x20;      // SegmentDesc: one edge of the shape
inline constexpr uint32_t kPoint = 0x40;     // Vec4: the segment's origin or end point
inline constexpr uint32_t kSize = 0x50;
}  // namespace SegmentShapeFrame

// PrimitivePairFrame: the working values of the triangle-rectangle and rectangle-rectangle
// queries: one segment record reused for every edge and the three parameters a sub-query returns.
namespace PrimitivePairFrame {
inline constexpr uint32_t kSegment = 0x0;  // SegmentDesc
inline constexpr uint32_t kTau = 0x20;     // float: the parameter on the segment
inline constexpr uint32_t kP = 0x24;       // float: the parameters on the other primitive
inline constexpr uint32_t kQ = 0x28;
inline constexpr uint32_t kSize = 0x2C;
}  // namespace PrimitivePairFrame
