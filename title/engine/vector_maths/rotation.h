// Angles, quaternions, Euler angles and matrices: the case bodies of QuatFromEuler that the title's
// jump table (guest_data::QuatFromEuler_JumpTable, seven entries, entry order - 1 for orders 1 to
// 7) names.
#pragma once

#include <cstdint>

namespace QuatFromEulerCase {
inline constexpr uint32_t kAxisAngle = 0x200119;
inline constexpr uint32_t kXYZ = 0x200196;
inline constexpr uint32_t kXZY = 0x20026B;
inline constexpr uint32_t kYXZ = 0x200319;
inline constexpr uint32_t kYZX = 0x2003EE;
inline constexpr uint32_t kZXY = 0x2004C3;
inline constexpr uint32_t kZYX = 0x200598;
}  // namespace QuatFromEulerCase
