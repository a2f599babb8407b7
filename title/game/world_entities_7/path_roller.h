// PathRollerObject: an entity that rolls back and forth along a path with a speed profile.
#pragma once

#include <cstdint>

namespace PathRollerObj {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kNode = 16;
inline constexpr uint32_t kState = 956;    // bit 3: travelling backwards
inline constexpr uint32_t kSounds = 1020;  // sound owner list {head, tail}
inline constexpr uint32_t kPathId = 1028;
inline constexpr uint32_t kFollower = 1032;  // PathFollower, or 0
inline constexpr uint32_t kFlags = 1036;
inline constexpr uint32_t kStep = 1040;          // f32
inline constexpr uint32_t kCruise = 1044;        // f32
inline constexpr uint32_t kRadius = 1048;        // f32
inline constexpr uint32_t kRoll = 1052;          // f32 radians per frame
inline constexpr uint32_t kAccel = 1056;         // f32
inline constexpr uint32_t kLength = 1060;        // f32
inline constexpr uint32_t kRampTime = 1064;      // f32
inline constexpr uint32_t kRampDistance = 1068;  // f32
inline constexpr uint32_t kSize = 1072;
inline constexpr uint32_t kStateBackwards = 0x8;
inline constexpr uint32_t kFlagStrikeFixed = 0x8;
inline constexpr uint32_t kFlagConstant = 0x10;
inline constexpr uint32_t kFlagSoundA = 1u << 29;
inline constexpr uint32_t kFlagSoundB = 1u << 30;
inline constexpr uint32_t kFlagNoFollower = 1u << 31;
}  // namespace PathRollerObj
