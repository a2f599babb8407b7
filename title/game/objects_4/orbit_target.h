// The orbiting behaviour object's fields and the aimed-spawn record it fills.
#pragma once

#include <cstdint>

namespace OrbitObject {
inline constexpr uint32_t kRadius = 1188;       // f32: circle radius
inline constexpr uint32_t kHeightRange = 1228;  // f32: wandering height above home
inline constexpr uint32_t kShotReady = 0x2;     // BehaviourObject +1220, cleared after a shot
inline constexpr uint32_t kTurnTowardsChance = 2;  // of 10: the wandering angle step added
inline constexpr uint32_t kMuzzlePointId = 0x10000040;
inline constexpr uint32_t kQueryFlags = 0x10;
inline constexpr uint32_t kSelector = 0x11E8;
}  // namespace OrbitObject

// The argument record of SpawnConfiguredEntity as the orbiting object fills it.
namespace AimedSpawnRecord {
inline constexpr uint32_t kSceneObject = 0;
inline constexpr uint32_t kPosition = 4;    // Vec4
inline constexpr uint32_t kArcDistance = 20;  // f32
inline constexpr uint32_t kAimPoint = 24;   // Vec4
inline constexpr uint32_t kTypeA = 40;
inline constexpr uint32_t kSpawnA = 44;
inline constexpr uint32_t kTypeB = 48;
inline constexpr uint32_t kSpawnB = 52;
inline constexpr uint32_t kSpeed = 68;      // f32 flight speed
inline constexpr uint32_t kOwnerId = 76;
inline constexpr uint32_t kSize = 88;       // read up to +84; the words not filled are zero

inline constexpr uint32_t kType = 0x010000D0;
inline constexpr uint32_t kSpawnAValue = 0x04000067;
inline constexpr uint32_t kSpawnBValue = 0x0400016D;
}  // namespace AimedSpawnRecord
