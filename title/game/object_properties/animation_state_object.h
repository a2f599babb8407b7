// AnimationStateObject: a game object whose behaviour follows its current animation.
#pragma once

#include <cstdint>

namespace AnimationStateObject {
// Fields of the animated game-object base.
inline constexpr uint32_t kRecordWord = 1192;
inline constexpr uint32_t kIdB = 1196;          // typed ID of class 0x0B, 0 = none
inline constexpr uint32_t kIdBParam = 1200;
inline constexpr uint32_t kFlags1343 = 1343;    // byte
inline constexpr uint32_t kFlags1347 = 1347;    // byte
inline constexpr uint32_t kFlags1348 = 1348;    // byte
inline constexpr uint32_t kValue1356 = 1356;    // f32
inline constexpr uint32_t kValue1364 = 1364;
inline constexpr uint32_t kValue1368 = 1368;
inline constexpr uint32_t kStrikeRange = 1376;
inline constexpr uint32_t kValue1384 = 1384;
inline constexpr uint32_t kValue1400 = 1400;
inline constexpr uint32_t kValue1404 = 1404;
inline constexpr uint32_t kWord1440 = 1440;
inline constexpr uint32_t kPhase = 1452;        // f32, model entry 0 points at it
inline constexpr uint32_t kTimerRate = 1492;    // f32
inline constexpr uint32_t kTimerStart = 1496;   // game clock at set-up
// Own fields.
inline constexpr uint32_t kCharacterDistance = 1504;  // f32
inline constexpr uint32_t kFinishedToWait = 1508;
inline constexpr uint32_t kAnimationFinished = 1512;  // byte
inline constexpr uint32_t kBehaviour = 1516;
inline constexpr uint32_t kCooldown = 1520;     // f32
inline constexpr uint32_t kScaleIn = 1524;      // f32
inline constexpr uint32_t kSize = 1528;

inline constexpr uint32_t kHasIdB = 1u << 0;
inline constexpr uint32_t kBit1 = 1u << 1;
inline constexpr uint32_t kBit2 = 1u << 2;
inline constexpr uint32_t kHitAccepted = 1u << 28;
inline constexpr uint32_t kStartInPose = 1u << 30;
inline constexpr uint32_t kHiddenUntilShown = 1u << 31;
inline constexpr uint32_t kFromRecordBehaviour = 0x60000009u;

inline constexpr uint32_t kIdleAnimation = 0x09000002;
inline constexpr uint32_t kPoseAnimation = 0x09000011;
inline constexpr uint32_t kEndAnimation = 0x09000073;
}  // namespace AnimationStateObject

// The ModelSet words the set-up reads.
namespace AnimationStateModelSet {
inline constexpr uint32_t kIdB = 52;
inline constexpr uint32_t kBehaviour = 56;
inline constexpr uint32_t kQueryFlags = 60;
}  // namespace AnimationStateModelSet

// The placement record of SetUpFromRecord.
namespace AnimationStateRecord {
inline constexpr uint32_t kQueryFlags = 12;
inline constexpr uint32_t kIdB = 20;
inline constexpr uint32_t kRecordWord = 24;
inline constexpr uint32_t kIdBParam = 28;
}  // namespace AnimationStateRecord

// The record the animation-state object hands to SpawnConfiguredEntity when it fires.
namespace ConfiguredSpawnRecord {
inline constexpr uint32_t kOwner = 0;       // the owner's scene object
inline constexpr uint32_t kLaunch = 4;      // Vec4 launch point
inline constexpr uint32_t kSpeed = 20;      // f32
inline constexpr uint32_t kTarget = 24;     // Vec4 target point
inline constexpr uint32_t kModelA = 40;
inline constexpr uint32_t kModelB = 44;
inline constexpr uint32_t kIdA = 48;
inline constexpr uint32_t kIdB = 52;
inline constexpr uint32_t kExtraKey = 56;   // package key of one more attachment, 0 = none
inline constexpr uint32_t kExtraArg = 60;
inline constexpr uint32_t kSize = 64;
}  // namespace ConfiguredSpawnRecord
