// TransformRecord: a placement of 48 bytes (position, rotation quaternion, scale) that attachment
// queries and model code report, and the pose record it is made from.
#pragma once

#include <cstdint>

namespace TransformRecord {
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kPosition = 0;   // x, y, z and a fourth word
inline constexpr uint32_t kRotation = 16;  // quaternion x, y, z, w
inline constexpr uint32_t kScale = 32;     // x, y, z
inline constexpr uint32_t kWord44 = 44;    // u16 from the pose
inline constexpr uint32_t kByte47 = 47;    // byte from the pose
}  // namespace TransformRecord

// The source of TransformRecord_SetRelative.
namespace PoseRecord {
inline constexpr uint32_t kWord4 = 4;      // u16
inline constexpr uint32_t kByte6 = 6;
inline constexpr uint32_t kScale = 8;      // x, y, z
inline constexpr uint32_t kPosition = 20;  // x, y, z
inline constexpr uint32_t kRotation = 32;  // quaternion x, y, z, w
}  // namespace PoseRecord

// The rotation mode both functions convert through when the matrix is scaled.
inline constexpr uint32_t kTransformRecordEulerMode = 2;
