// PieceGroupNode: the ResourceNode-family record of a PointListPieceEntity's group (216 bytes).
#pragma once

#include <cstdint>

namespace PieceGroupNode {
inline constexpr uint32_t kPoint = 4;           // f32 x, y, z
inline constexpr uint32_t kModelQuery = 28;     // ModelQuery member (104 bytes)
inline constexpr uint32_t kFlags = 36;          // bit 2: use the margin
inline constexpr uint32_t kPointListId = 52;    // typed ID; also the piece type of a single piece
inline constexpr uint32_t kDataMargin = 60;     // f32
inline constexpr uint32_t kDataFlags = 92;      // bit 1: radius from +96
inline constexpr uint32_t kDataRadius = 96;     // f32
inline constexpr uint32_t kWord144 = 144;
inline constexpr uint32_t kWord152 = 152;
inline constexpr uint32_t kHalf156 = 156;       // u16
inline constexpr uint32_t kRadius = 200;        // f32
inline constexpr uint32_t kMargin = 204;        // f32 in use
inline constexpr uint32_t kListId = 208;        // typed ID in use
inline constexpr uint32_t kIdle = 212;          // byte
inline constexpr uint32_t kSize = 216;

inline constexpr uint32_t kUseMargin = 0x04;
inline constexpr uint32_t kRadiusFromData = 0x02;
inline constexpr uint32_t kDefaultRadiusBits = 0x42700000u;  // 60.0
}  // namespace PieceGroupNode
