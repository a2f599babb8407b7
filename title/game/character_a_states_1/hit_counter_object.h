// The hit-counter object: a game object that counts the plunge impacts character A deals it.
#pragma once

#include <cstdint>

// Fields of the hit-counter object (a game object; its own fields start at +1020).
namespace HitCounterObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kResourceNode = 16;
inline constexpr uint32_t kHits = 1020;       // u32, only the low byte counts
inline constexpr uint32_t kMember1024 = 1024;  // handed to virtual slot 83
inline constexpr uint32_t kSlotMember = 83;
}  // namespace HitCounterObject

// The resource-node fields the hit-counter object reads.
namespace HitCounterNode {
inline constexpr uint32_t kSpawnClass = 52;   // u32, class ID of the object spawned at the limit
inline constexpr uint32_t kSpawnType = 56;    // u32, its type ID
inline constexpr uint32_t kReach = 60;        // f32, horizontal radius of the hit cylinder
inline constexpr uint32_t kHalfHeight = 64;   // f32, half height of the cylinder
inline constexpr uint32_t kSecondModel = 68;  // u32, typed ID of the model shown from the limit on
inline constexpr uint32_t kRingCount = 72;    // i32, limited to 64
inline constexpr uint32_t kHitLimit = 76;     // i32, limited to 255
}  // namespace HitCounterNode
