// Point markers of the asset manager: positions that game code registers, kept on a list and
// mirrored into one packed array of points for the package side.
#pragma once

#include <cstdint>

// PointMarker: 40 bytes; its list link {next, previous, list, owner} lies at +0.
namespace PointMarker {
inline constexpr uint32_t kLink = 0;
inline constexpr uint32_t kPoint = 16;      // four words
inline constexpr uint32_t kLocation = 32;   // u16, 0xFFFF: no package holds the point
inline constexpr uint32_t kCountdown = 36;  // remaining updates, 0 = permanent
inline constexpr uint32_t kSize = 40;
inline constexpr uint16_t kNoLocation = 0xFFFF;
}  // namespace PointMarker

// PointArray: a growable array of 16-byte points.
namespace PointArray {
inline constexpr uint32_t kCapacity = 0;
inline constexpr uint32_t kStep = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kData = 12;
inline constexpr uint32_t kElementSize = 16;
}  // namespace PointArray

// Where the asset manager's point array lies: the first word of the block at AssetManager +48
// is a record whose +76 is the array.
namespace AssetManagerPoints {
inline constexpr uint32_t kBlock = 48;
inline constexpr uint32_t kArrayInRecord = 76;
}  // namespace AssetManagerPoints
