// Fields of the growing-and-fading object and of the expanding ring.
#pragma once

#include <cstdint>

namespace FadingObjectFields {
inline constexpr uint32_t kVelocity = 1020;  // Vec4
inline constexpr uint32_t kGrowth = 1036;    // f32
inline constexpr uint32_t kOpacity = 1040;   // f32
inline constexpr uint32_t kModelKey = 0x0100008E;
inline constexpr uint32_t kModelVariant = 0x04000298;
}  // namespace FadingObjectFields

namespace ExpandingRingFields {
inline constexpr uint32_t kHitDone = 956;
inline constexpr uint32_t kBrightness = 1164;  // f32
inline constexpr uint32_t kScale = 1168;       // Vec4: x, y, z (the band measure), w
inline constexpr uint32_t kWord1184 = 1184;
inline constexpr uint32_t kModelKey = 1188;
inline constexpr uint32_t kModelVariant = 1192;
inline constexpr uint32_t kLimit = 1196;       // f32
inline constexpr uint32_t kRingKey = 0x0100008E;
inline constexpr uint32_t kRingVariant = 0x020000DB;
inline constexpr float kRingLimit = 10.0f;
inline constexpr float kTint = 1.2f;           // the ring's three colour components
inline constexpr float kHitForce = 10.0f;
inline constexpr uint32_t kSlotActivate = 37;
inline constexpr uint32_t kSlotObjectValue = 32;
inline constexpr uint32_t kSlotHit = 122;
inline constexpr uint32_t kUntouchable = 0x103;
inline constexpr uint32_t kHitKind = 32;
}  // namespace ExpandingRingFields

// The scene object's flag byte bits the two classes set, and its four-float tint block.
namespace SceneTint {
inline constexpr uint32_t kBlock = 76;  // Vec4: three colour components and brightness
inline constexpr uint32_t kFlags = 100;
inline constexpr uint8_t kFlagBit1 = 0x02;
inline constexpr uint8_t kFlagBit2 = 0x04;
}  // namespace SceneTint
