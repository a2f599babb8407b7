// The records of the ray tests: a ray, a sphere and a capsule.
#pragma once

#include <cstdint>

namespace RaySphere {
inline constexpr uint32_t kRayOrigin = 0;      // Vec4
inline constexpr uint32_t kRayDirection = 16;  // Vec4
inline constexpr uint32_t kCentre = 0;         // in the sphere: Vec4
inline constexpr uint32_t kRadius = 16;        // in the sphere: float
}  // namespace RaySphere

namespace Capsule {
inline constexpr uint32_t kBase = 0;     // Vec4 P
inline constexpr uint32_t kAxis = 16;    // Vec4 A: the segment runs from P to P + A
inline constexpr uint32_t kRadius = 32;  // float
}  // namespace Capsule
