// ReactiveMoverObject: a game object with an alarm countdown, a movement direction and speed and
// a small behaviour state; it rolls off the edge of the zone disc and falls, and it releases an
// object and a sound when its alarm runs out.
#pragma once

#include <cstdint>

namespace ReactiveMoverObject {
inline constexpr uint32_t kElapsed = 1020;        // f32, GameClock seconds since the last update
inline constexpr uint32_t kLastClock = 1024;      // f32
inline constexpr uint32_t kDirection = 1028;      // Vec4
inline constexpr uint32_t kSpeed = 1044;          // f32
inline constexpr uint32_t kPrevPosition = 1048;   // Vec4, position at the end of the last update
inline constexpr uint32_t kRollAxis = 1064;       // x, y, z axis and the angle per update (w)
inline constexpr uint32_t kAlarm = 1080;          // CountdownTimer
inline constexpr uint32_t kBlinking = 1088;       // byte
inline constexpr uint32_t kBlinkBelow = 1092;     // f32
inline constexpr uint32_t kBlinkOn = 1096;        // byte
inline constexpr uint32_t kBlinkAt = 1100;        // f32
inline constexpr uint32_t kBlinkInterval = 1104;  // f32
inline constexpr uint32_t kZoneMode = 1108;       // byte, 1 = lies on the zone disc
inline constexpr uint32_t kRolling = 1109;        // byte, 1 = rolling off the disc's edge
inline constexpr uint32_t kScale = 1112;          // f32
inline constexpr uint32_t kSounds = 1116;         // SoundList {head, tail}
inline constexpr uint32_t kState = 1124;          // s32, 0..5
inline constexpr uint32_t kContactKind = 1128;    // s32
inline constexpr uint32_t kSize = 1132;

inline constexpr uint32_t kStateRest = 2;
inline constexpr uint32_t kStateMove = 3;
inline constexpr uint32_t kStateRelease = 4;
inline constexpr uint32_t kStateFinished = 5;
inline constexpr uint32_t kMessageRelease = 2;

inline constexpr uint32_t kMoveSound = 0x1AF005FB;
inline constexpr uint32_t kZoneKey = 0x010000E5;
inline constexpr uint32_t kZoneMemberKey = 0x41000158;
inline constexpr uint32_t kSetupFlags = 3;
inline constexpr uint32_t kBlinkStartBits = 0x40A00000;     // 5.0
inline constexpr uint32_t kBlinkIntervalBits = 0x3F000000;  // 0.5
inline constexpr uint32_t kRollAngleBits = 0x3D00ADFD;      // pi / 100
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kEulerOrder = 4;
}  // namespace ReactiveMoverObject

// The zone tuning record the zone control object fills from its package.
namespace ZoneTuning {
inline constexpr uint32_t kAlarmTime = 0;  // f32
}  // namespace ZoneTuning

// The zone control object's member node of the disc and the disc's game object.
namespace ZoneMemberNode {
inline constexpr uint32_t kGameObject = 188;
}  // namespace ZoneMemberNode

namespace ZoneDisc {
inline constexpr uint32_t kRadius = 1220;  // f32
}  // namespace ZoneDisc
