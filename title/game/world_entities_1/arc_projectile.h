// Entity322558: the arc projectile that an arc thrower launches (1108 bytes over the GameObject
// base), with the three-point arc path it follows.
#pragma once

#include <cstdint>

namespace Entity322558 {
inline constexpr uint32_t kPath = 1084;   // owned PathRecordD, 0 until the arc is built
inline constexpr uint32_t kSize = 1108;
inline constexpr uint32_t kArcPoints = 3;
inline constexpr uint32_t kPathRecordSize = 64;
}  // namespace Entity322558
