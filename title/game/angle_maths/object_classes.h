// Sizes and own fields of the game-object classes whose factories and destructors live here.
#pragma once

#include "title/game/listeners/pair_array.h"
#include <cstdint>

// The area guard (1236 bytes) and area shooter (1228 bytes): a BehaviourObject with an owned
// object at +1224 that the destructor deletes.
namespace AreaObject {
inline constexpr uint32_t kOwned = 1224;    // deleted through its slot 0 with 1
inline constexpr uint32_t kGuardSize = 1236;
inline constexpr uint32_t kShooterSize = 1228;
inline constexpr uint32_t kDeleteFlags = 1;
}  // namespace AreaObject

// The keyed small object (296 bytes over SmallObject).
namespace SmallObject2F5630 {
inline constexpr uint32_t kSize = 296;
inline constexpr uint32_t kWord140 = 140;
inline constexpr uint32_t kWord144 = 144;
inline constexpr uint32_t kKey = 220;
inline constexpr uint32_t kWord224 = 224;
}  // namespace SmallObject2F5630

namespace GameObjectClasses32 {
inline constexpr uint32_t kSize2F58F0 = 1020;
inline constexpr uint32_t kSize2F5AD8 = 1040;
inline constexpr uint32_t kSize2F5CC0 = 1208;
inline constexpr uint32_t kParamBlock2F5CC0 = 1064;  // ObjectParamBlock member
inline constexpr uint32_t kSizeHandleTimed = 1180;
}  // namespace GameObjectClasses32

