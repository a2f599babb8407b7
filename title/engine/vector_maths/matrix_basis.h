// The case entries of RotationToEuler that the title's jump table
// (guest_data::RotationToEuler_JumpTable, eight entries, modes 0 to 7) names, by the routine each
// calls.
#pragma once

#include <cstdint>

namespace RotationToEulerCase {
inline constexpr uint32_t kEulerXZY = 0x201081;   // Matrix_ToEulerXZY
inline constexpr uint32_t kEulerZXY = 0x20108E;   // Matrix_ToEulerZXY
inline constexpr uint32_t kEulerZYX = 0x20109B;   // Matrix_ToEulerZYX
inline constexpr uint32_t kEulerYZX = 0x2010A8;   // Matrix_ToEulerYZX
inline constexpr uint32_t kEulerYXZ = 0x2010B5;   // Matrix_ToEulerYXZ
inline constexpr uint32_t kQuat = 0x2010C2;       // MatrixToQuat
inline constexpr uint32_t kAxisAngle = 0x2010CF;  // AxisAngle_FromMatrix
inline constexpr uint32_t kEulerXYZ = 0x2010DC;   // Matrix_ToEulerXYZ, also every mode above 7
}  // namespace RotationToEulerCase
