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

inline constexpr uint32_t kStates = 6;
inline constexpr uint32_t kStateGrow = 1;
inline constexpr uint32_t kContactTarget = 2;
inline constexpr uint32_t kItemType = 0x04000250;
inline constexpr uint32_t kItemFlag = 124;  // byte of the new model item
inline constexpr uint8_t kItemFlagValue = 2;
inline constexpr uint32_t kSmallScaleBits = 0x3C23D70A;  // 0.01
inline constexpr uint32_t kAppearSpawn = 0x0400026E;
inline constexpr uint32_t kTrailSpawn = 0x04000246;
inline constexpr uint32_t kReleaseSpawn = 0x04000245;
inline constexpr uint32_t kReleaseSound = 0x1AF005FA;
inline constexpr uint32_t kBlinkSound = 0x1AF005F8;
inline constexpr uint32_t kBlinkFloorBits = 0x3D4CCCCD;  // 0.05
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kQueryFlags = 2;
inline constexpr uint32_t kContactFlags = 2;
inline constexpr uint32_t kRumbleMax = 255;
inline constexpr uint32_t kRumbleTime = 15;
inline constexpr uint32_t kCharacterBusy = 3;
inline constexpr uint32_t kCharacterImmune = 259;
inline constexpr uint32_t kProgressLimit = 64;
inline constexpr uint32_t kSlotMessage = 39;
inline constexpr uint32_t kSlotAfterUpdate = 82;
inline constexpr uint32_t kSlotPushValue = 32;
inline constexpr uint32_t kSlotCharacterPush = 122;
inline constexpr uint32_t kPushCode = 32;
inline constexpr uint32_t kPushStrengthBits = 0x41200000;  // 10.0
inline constexpr uint32_t kSphereRadiusBits = 0x40F00000;  // 7.5
inline constexpr uint32_t kSphereFlags = 0x10000;
inline constexpr uint32_t kContactMover = 1;
inline constexpr uint32_t kSlotOtherTouch = 81;
inline constexpr uint32_t kVolumesQuery = 0x10000005;
inline constexpr uint32_t kContactHitSize = 72;  // the hit record the shape-pair test fills
}  // namespace ReactiveMoverObject

// The zone tuning record the zone control object fills from its package.
namespace ZoneTuning {
inline constexpr uint32_t kAlarmTime = 0;       // f32
inline constexpr uint32_t kDrag = 4;            // f32
inline constexpr uint32_t kStopSpeed = 8;       // f32
inline constexpr uint32_t kCharacterReach = 60; // f32
inline constexpr uint32_t kTargetReach = 64;    // f32
inline constexpr uint32_t kMoverInner = 68;     // f32
inline constexpr uint32_t kMoverOuter = 72;     // f32
inline constexpr uint32_t kMoverAlarm = 76;     // f32
inline constexpr uint32_t kCharacterRadius = 16;   // f32
inline constexpr uint32_t kCharacterAlarm = 20;    // f32
inline constexpr uint32_t kTargetRadius = 32;      // f32
inline constexpr uint32_t kTargetAlarm = 36;       // f32
inline constexpr uint32_t kMoverRadius = 44;       // f32
inline constexpr uint32_t kMoverNearAlarm = 48;    // f32
inline constexpr uint32_t kKnockBack = 12;         // f32, multiplier of the hit's knock-back
}  // namespace ZoneTuning

// The zone control object's member node of the disc and the disc's game object.
namespace ZoneMemberNode {
inline constexpr uint32_t kGameObject = 188;
}  // namespace ZoneMemberNode

namespace ZoneDisc {
inline constexpr uint32_t kRadius = 1220;  // f32
}  // namespace ZoneDisc

// The flagged objects the release hits with a sphere: a use count and its limit, and a level.
namespace ReleaseFlaggedObject {
inline constexpr uint32_t kCount = 92;    // s32
inline constexpr uint32_t kLimit = 484;   // s32, negative = unlimited
inline constexpr uint32_t kLevel = 488;   // f32
}  // namespace ReleaseFlaggedObject

// The zone control small object: the cached key array of its package object.
namespace ZoneControlSmallObject {
inline constexpr uint32_t kKeyArray = 296;  // KeyedArray16 of the package object's +96, 0 until used
inline constexpr uint32_t kSize = 300;
inline constexpr uint32_t kEntryKey = 0x060000E6;
inline constexpr uint32_t kEntryOwner = 0x060000E7;
inline constexpr uint32_t kTuningEntry = 0x1400002B;
inline constexpr uint32_t kTuningBlock = 80;   // bytes, three blocks
inline constexpr uint32_t kTuningBlocks = 3;
inline constexpr uint32_t kSlotPlaceCharacter = 143;
inline constexpr uint32_t kModeLoadNodes = 1;
inline constexpr uint32_t kModeAlsoListA = 2;
inline constexpr uint32_t kModeAlsoListA3 = 3;
inline constexpr uint32_t kLoadFlagsMask = 7;
inline constexpr uint32_t kLoadKey1 = 0x41000007;
inline constexpr uint32_t kEntryMode0 = 0x4A000022;
inline constexpr uint32_t kEntryMode1 = 0x4A000023;
inline constexpr uint32_t kEntryMode3 = 0x4A000028;
inline constexpr uint32_t kEntryOther = 0x4A000024;
}  // namespace ZoneControlSmallObject
