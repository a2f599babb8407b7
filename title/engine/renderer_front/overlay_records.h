// Records of the text overlay: the commands the overlay recording appends to its blocks and the
// playback reads back, and the caller's sprite record whose fields a sprite command carries.
#pragma once

#include <cstdint>

// An overlay command: its type word, then its fields.
namespace OverlayCommand {
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kFields = 4;
// SetTexture
inline constexpr uint32_t kTexture = 4;
inline constexpr uint32_t kTextureFlags = 8;  // byte: bit 0 filtered, bit 1 wrapped
// SetClip: s16 x, s16 y, u16 width, u16 height
inline constexpr uint32_t kClipX = 4;
inline constexpr uint32_t kClipY = 6;
inline constexpr uint32_t kClipWidth = 8;
inline constexpr uint32_t kClipHeight = 10;
// SetBlend
inline constexpr uint32_t kBlendMode = 4;
}  // namespace OverlayCommand

// OverlaySprite (the caller's record), also the fields of a sprite command after its type word.
namespace OverlaySprite {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;     // s16
inline constexpr uint32_t kY = 6;     // s16
inline constexpr uint32_t kSize = 8;  // u16 width, u16 height
inline constexpr uint32_t kWidth = 8;
inline constexpr uint32_t kHeight = 10;
inline constexpr uint32_t kUv = 12;  // leftU, topV, rightU, bottomV
inline constexpr uint32_t kLeftU = 12;
inline constexpr uint32_t kTopV = 16;
inline constexpr uint32_t kRightU = 20;
inline constexpr uint32_t kBottomV = 24;
inline constexpr uint32_t kAngle = 28;  // rotated only
inline constexpr uint32_t kTextureAngle = 32;
}  // namespace OverlaySprite

// A corner of a Quad command (four follow the type word): colour, s16 x, s16 y, u, v.
namespace OverlayCorner {
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kX = 4;
inline constexpr uint32_t kY = 6;
inline constexpr uint32_t kU = 8;
inline constexpr uint32_t kV = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace OverlayCorner
