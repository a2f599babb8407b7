// The faces of a resource section: an inline quad, or a polygon of any number of corners.
#pragma once

#include <cstdint>

// SectionFace: 68 bytes.
namespace SectionFace {
inline constexpr uint32_t kPolygon = 0x10;   // s32 self-relative offset of the FacePolygon, 0 = none
inline constexpr uint32_t kCorners = 0x14;   // four inline corners of three floats
inline constexpr uint32_t kCornerSize = 12;
inline constexpr uint32_t kInlineCorners = 4;
inline constexpr uint32_t kSize = 68;
}  // namespace SectionFace

// FacePolygon: a count and 32-byte corner slots of four floats.
namespace FacePolygon {
inline constexpr uint32_t kCount = 0x8;      // s32
inline constexpr uint32_t kCorners = 0x10;
inline constexpr uint32_t kCornerSize = 32;
}  // namespace FacePolygon
