// FrameSpriteSet: the fourteen sprite IDs of a framed panel (records of the front-end graphics
// package), by the part of the panel each one draws.
#pragma once

#include <cstdint>

namespace FrameSpriteSet {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kTopLeft = 4;       // its image size is the corner size
inline constexpr uint32_t kTop = 8;
inline constexpr uint32_t kTopRight = 12;
inline constexpr uint32_t kRight = 16;
inline constexpr uint32_t kBottomRight = 20;
inline constexpr uint32_t kBottom = 24;
inline constexpr uint32_t kBottomLeft = 28;
inline constexpr uint32_t kLeft = 32;
inline constexpr uint32_t kTopSegment = 36;
inline constexpr uint32_t kTopLeftMode1 = 40;
inline constexpr uint32_t kOrnamentMode2 = 44;
inline constexpr uint32_t kTopRightMode2 = 48;
inline constexpr uint32_t kOrnamentMode1 = 52;  // its width is the ornament width of modes 1, 2
inline constexpr uint32_t kSize = 56;
inline constexpr uint32_t kPackageKey = 0x01000028;
}  // namespace FrameSpriteSet

// The sprite record and its image object, as the panel reads them.
namespace SpriteRecord {
inline constexpr uint32_t kImage = 16;  // image object, 0 = none
}  // namespace SpriteRecord

namespace SpriteImage {
inline constexpr uint32_t kWidth = 16;   // u16
inline constexpr uint32_t kHeight = 18;  // u16
}  // namespace SpriteImage
