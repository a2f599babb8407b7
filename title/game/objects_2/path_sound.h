// PathSoundObject: a HandleTimedObject whose handle is a path follower; it plays one sound when the
// follower starts running forwards and another when it starts running backwards.
#pragma once

#include <cstdint>

namespace PathSoundObject {
inline constexpr uint32_t kModeByte = 561;      // byte: bit 4 announces the running state
inline constexpr uint32_t kFollower = 1176;     // PathFollower, or 0
inline constexpr uint32_t kSounds = 1180;       // SoundList {head, tail}
inline constexpr uint32_t kSoundsTail = 1184;
inline constexpr uint32_t kLatch = 1188;        // 1 after the forwards sound, 0 after the backwards one
inline constexpr uint32_t kSize = 1192;
inline constexpr uint8_t kAnnounce = 0x10;
inline constexpr uint32_t kForwardSound = 0x1AF006AA;
inline constexpr uint32_t kBackwardSound = 0x1AF006AB;
inline constexpr uint32_t kSlotAfterUpdate = 124;
}  // namespace PathSoundObject

// The fields of a PathFollower that the path classes read and flip.
namespace PathFollowerState {
inline constexpr uint32_t kPoint = 8;        // Vec4, the current point
inline constexpr uint32_t kDistance = 40;    // f32, distance covered
inline constexpr uint32_t kFlags = 56;       // u16: bit 2 running backwards
inline constexpr uint32_t kState = 59;       // byte: 1 forwards, 0xFF backwards
inline constexpr uint8_t kForwards = 1;
inline constexpr uint8_t kBackwards = 0xFF;
inline constexpr uint16_t kBackwardsFlag = 0x4;
}  // namespace PathFollowerState
