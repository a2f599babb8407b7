// ProjectileObject: a GameObject (1064 bytes) that flies a model on a ballistic arc to a target
// and reports its arrival to the object that launched it.
#pragma once

#include <cstdint>

namespace ProjectileObject {
inline constexpr uint32_t kTarget = 1020;      // four floats
inline constexpr uint32_t kVelocity = 1036;    // four floats, w 0
inline constexpr uint32_t kRemaining = 1052;
inline constexpr uint32_t kGravity = 1056;
inline constexpr uint32_t kLauncherId = 1060;
inline constexpr uint32_t kSize = 1064;
inline constexpr uint32_t kLifeWord = 944;     // GameObject: -1 asks for removal
}  // namespace ProjectileObject

// The launch record a caller builds.
namespace LaunchRecord {
inline constexpr uint32_t kStart = 0;
inline constexpr uint32_t kTarget = 16;
inline constexpr uint32_t kSpeed = 32;
inline constexpr uint32_t kGravity = 36;
inline constexpr uint32_t kLauncherId = 60;
inline constexpr uint32_t kModelType = 64;
inline constexpr uint32_t kModelVariant = 68;
}  // namespace LaunchRecord
