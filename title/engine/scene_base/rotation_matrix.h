// Rotation matrices from quaternions, axis-angle records and angle triples, by rotation mode.
#pragma once

#include <cstdint>

// The case entries of BuildRotationMatrix's jump table (guest_data::BuildRotationMatrix_JumpTable,
// modes 1 to 7), the places inside the routine that the table's words lead to.
namespace BuildRotationMatrixCase {
inline constexpr uint32_t kAxisAngle = 0x1E41F9;
inline constexpr uint32_t kZYX = 0x1E4209;
inline constexpr uint32_t kYZX = 0x1E42FB;
inline constexpr uint32_t kZXY = 0x1E440F;
inline constexpr uint32_t kXZY = 0x1E452F;
inline constexpr uint32_t kYXZ = 0x1E4655;
inline constexpr uint32_t kXYZ = 0x1E478E;
inline constexpr uint32_t kCount = 7;  // modes 1 to 7 go through the table
}  // namespace BuildRotationMatrixCase

// The axis-angle record: axis x, y, z and the angle in radians.
namespace AxisAngle {
inline constexpr uint32_t kAxis = 0;
inline constexpr uint32_t kAngle = 12;
}  // namespace AxisAngle
