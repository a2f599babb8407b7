// FallingPieceObject: one model flying under gravity and quadratic drag until it drops below the
// release height.
#pragma once

#include <cstdint>

namespace FallingPieceObject {
inline constexpr uint32_t kVelocity = 1020;  // Vec4, units per second
inline constexpr uint32_t kSize = 1036;
inline constexpr uint32_t kVariant = 0x0400024D;
inline constexpr uint32_t kModelType = 0x010000E5;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kNotifyKey1 = 0x41000158;
inline constexpr uint32_t kNotifyKey2 = 0x42000001;
inline constexpr uint32_t kNotifyMessage = 0;
}  // namespace FallingPieceObject
