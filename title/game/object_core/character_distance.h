// The record handed to the global RecordPool: a position, a target point and the parameters that
// PoolRecord_Init sets.
#pragma once

#include <cstdint>

namespace PoolRecord {
inline constexpr uint32_t kPosition = 0;     // Vec4, filled by the user
inline constexpr uint32_t kTarget = 16;      // Vec4, filled by the target-point refresh
inline constexpr uint32_t kFloat32 = 32;
inline constexpr uint32_t kFloat36 = 36;
inline constexpr uint32_t kFloat40 = 40;
inline constexpr uint32_t kFloat44 = 44;
inline constexpr uint32_t kAngle = 48;       // a yaw
inline constexpr uint32_t kAngleRange = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kHalf64 = 64;
inline constexpr uint32_t kFlags = 66;       // u16
inline constexpr uint32_t kSize = 68;

inline constexpr float kInitialFloat32 = 1.0f;
inline constexpr float kInitialFloat40 = 1.0f;
inline constexpr float kInitialFloat44 = 0.25f;
inline constexpr uint32_t kTwoPiBits = 0x40C90FDBu;
}  // namespace PoolRecord
