// SteeringObject: a game object that steers its scene object towards a target point; the base of
// the steering watcher and the swarm member.
#pragma once

#include <cstdint>

namespace SteeringObject {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kRangeRecord = 1020;  // owned AssetRefB, or 0
inline constexpr uint32_t kParams = 1024;       // ObjectParamBlock member
inline constexpr uint32_t kSpeed = 1168;        // f32, bound to model entry 0
inline constexpr uint32_t kTargetSpeed = 1172;  // f32, approached by the speed factor
inline constexpr uint32_t kMargin = 1188;       // f32 vertical margin of the clamp
inline constexpr uint32_t kClosest = 1192;      // f32 smallest squared distance, FLT_MAX = none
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
inline constexpr uint32_t kSlotPoseRecord = 75;
inline constexpr uint32_t kSlotForwardSpeed = 123;
inline constexpr uint32_t kSlotSignalled = 124;
}  // namespace SteeringObject

// SteeringWatcher (over SteeringObject): wanders on a circle round its home point and watches the
// active character.
namespace SteeringWatcher {
inline constexpr uint32_t kPoseWord = 788;      // u16 copied into the pose record
inline constexpr uint32_t kPoseByte = 790;      // byte copied into the pose record
inline constexpr uint32_t kPoseVector = 792;    // 3 f32, scaled by the display factor
inline constexpr uint32_t kPosePoint = 804;     // 3 f32
inline constexpr uint32_t kPoseFlags = 848;     // byte: bit 0 no state step, bit 2 transform
inline constexpr uint32_t kTimer = 936;         // CountdownTimer: cooldown, then hold time
inline constexpr uint32_t kTargetSpeed = 1172;  // f32
inline constexpr uint32_t kHeading = 1176;      // f32 wander heading
inline constexpr uint32_t kWanderRadius = 1184; // f32
inline constexpr uint32_t kClosest = 1192;      // f32 smallest squared distance, FLT_MAX = none
inline constexpr uint32_t kTriggerRadius = 1200;
inline constexpr uint32_t kHoldTime = 1204;
inline constexpr uint32_t kCooldownTime = 1208;
inline constexpr uint32_t kPhase = 1198;        // u16 display phase: 0 none, 1 rising, 2 holding, 3 falling
inline constexpr uint32_t kDisplayFactor = 1212;
inline constexpr uint32_t kSize = 1216;

inline constexpr uint32_t kStateApproach = 3;
inline constexpr uint32_t kStateNextTarget = 5;
inline constexpr uint32_t kModelId = 0x03000002;
inline constexpr uint32_t kSlotBindParams = 83;
inline constexpr uint32_t kSlotStateStep = 74;
}  // namespace SteeringWatcher

// The 48-byte pose record the steering family fills for the vertical margin.
namespace SteeringPose {
inline constexpr uint32_t kPoint = 0;      // Vec4
inline constexpr uint32_t kRotation = 16;  // quaternion
inline constexpr uint32_t kVector = 32;    // 3 f32
inline constexpr uint32_t kWord = 44;      // u16
inline constexpr uint32_t kByte = 47;
inline constexpr uint32_t kSize = 48;
}  // namespace SteeringPose
