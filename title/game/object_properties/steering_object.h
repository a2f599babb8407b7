// SteeringObject: a game object that steers its scene object towards a target point; the base of
// the steering watcher and the swarm member.
#pragma once

#include <cstdint>

namespace SteeringObject {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kRangeRecord = 1020;  // owned AssetRefB, or 0
inline constexpr uint32_t kSpeed = 1168;        // f32, bound to model entry 0
inline constexpr uint32_t kFollowUp = 1196;     // u16 code of the follow-up state
inline constexpr uint32_t kSize = 1200;

inline constexpr uint32_t kStateFollowUp = 0;
inline constexpr uint32_t kState1 = 1;
inline constexpr uint32_t kState2 = 2;
inline constexpr uint32_t kState4 = 4;
inline constexpr uint32_t kStateExit = 6;

inline constexpr uint32_t kAnimFollowUp = 0x09000159;
inline constexpr uint32_t kAnimState1 = 0x09000002;
inline constexpr uint32_t kAnimState2 = 0x09000003;
inline constexpr uint32_t kAnimState4 = 0x09000027;
inline constexpr uint32_t kAnimExit = 0x09000054;

inline constexpr uint32_t kEventAnimationDone = 0x16000004;
inline constexpr uint32_t kExitSpawnType = 0x0400006A;

inline constexpr uint32_t kSlotSignalValue = 32;
inline constexpr uint32_t kSlotFollowUp1 = 121;
inline constexpr uint32_t kSlotFollowUp4 = 122;
inline constexpr uint32_t kSlotCharacterSignal = 121;  // of the active character
}  // namespace SteeringObject
