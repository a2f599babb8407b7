// WanderingShooter: a placed game object that faces the active character, wanders over a point
// list, fires at the character and counts down its strikes, driven by the animation it plays.
#pragma once

#include <cstdint>

namespace WanderingShooter {
inline constexpr uint32_t kAnimTimer = 1020;   // f32 of the animation-phase block
inline constexpr uint32_t kAnimation = 1024;
inline constexpr uint32_t kPhase = 1028;      // f32
inline constexpr uint32_t kAnimEnded = 1032;  // byte
inline constexpr uint32_t kParamBlock = 1036;  // ObjectParamBlock member
inline constexpr uint32_t kRecovery = 1180;    // f32
inline constexpr uint32_t kHeading = 1184;     // f32
inline constexpr uint32_t kDistance = 1188;    // f32
inline constexpr uint32_t kLeftBehind = 1192;  // serial ID, 0 = none
inline constexpr uint32_t kPointList = 1196;   // typed ID, 0 = none
inline constexpr uint32_t kGoal = 1200;        // Vec4
inline constexpr uint32_t kFlags = 1216;
inline constexpr uint32_t kStrikes = 1220;     // s32
inline constexpr uint32_t kSize = 1224;
inline constexpr uint32_t kFinished = 0x1;
inline constexpr uint32_t kGoalReached = 0x2;
inline constexpr uint32_t kStruck = 0x4;
inline constexpr uint32_t kNoPointList = 0x0B000000;
inline constexpr uint32_t kRecoveryBits = 0x43700000;  // 240.0
inline constexpr uint32_t kRandomPhaseBits = 0xC47A0000;  // -1000.0
inline constexpr uint32_t kAnimIdle = 0x09000027;
inline constexpr uint32_t kAnimStruck = 0x09000028;
inline constexpr uint32_t kAnimFinish = 0x09000073;
inline constexpr uint32_t kAnimFlinch = 0x09000113;
inline constexpr uint32_t kAnimTurn = 0x09000085;
inline constexpr uint32_t kSlotInit41 = 41;
inline constexpr uint32_t kEventWord = 592;
inline constexpr uint32_t kMessageEvent = 12;   // of the message record
inline constexpr uint32_t kEventCycleEnd = 0x16000004;
}  // namespace WanderingShooter

// The launch record the shooter hands to SpawnConfiguredEntity.
namespace ShooterLaunchRecord {
inline constexpr uint32_t kScene = 0;
inline constexpr uint32_t kPoint = 4;     // Vec4
inline constexpr uint32_t kSpeed = 20;    // f32
inline constexpr uint32_t kTarget = 24;   // Vec4
inline constexpr uint32_t kModelA = 40;
inline constexpr uint32_t kItem = 44;
inline constexpr uint32_t kModelB = 48;
inline constexpr uint32_t kKind = 52;
inline constexpr uint32_t kExtraKey = 56;
inline constexpr uint32_t kExtraId = 60;
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kAnswerSize = 64;
inline constexpr uint32_t kSpeedBits = 0x43480000;  // 200.0
inline constexpr uint32_t kModelAId = 0x010000EB;
inline constexpr uint32_t kItemId = 0x0200009D;
inline constexpr uint32_t kModelBId = 0x01000040;
inline constexpr uint32_t kKindId = 0x04000098;
inline constexpr uint32_t kQueryKind = 0x1000001B;
inline constexpr uint32_t kQueryFlags = 0x10;
inline constexpr uint32_t kSpawnFlags = 0x28;
}  // namespace ShooterLaunchRecord

// The update's dispatch: the animation ranges, the case bodies (offsets from the update's entry)
// and the animation and event IDs it uses.
namespace WanderingShooterUpdate {
inline constexpr uint32_t kWaiting = 0x09000062;
inline constexpr uint32_t kHighFirst = 0x09000073;
inline constexpr uint32_t kHighLast = 0x0900013B;
inline constexpr uint32_t kLowFirst = 0x09000002;
inline constexpr uint32_t kLowLast = 0x0900002A;
inline constexpr uint32_t kBodyNear = 0x7A8;
inline constexpr uint32_t kBodyLook = 0x80A;
inline constexpr uint32_t kBodyAttack = 0x8E8;
inline constexpr uint32_t kBodyFinish = 0x95C;
inline constexpr uint32_t kBodyRephase = 0x9F9;
inline constexpr uint32_t kBodyNothing = 0xA0F;
inline constexpr uint32_t kBodyChoosePoint = 0x168;
inline constexpr uint32_t kBodyIdle = 0x25A;
inline constexpr uint32_t kBodyDecide = 0x2D6;
inline constexpr uint32_t kBodyEvents = 0x395;
inline constexpr uint32_t kBodyWalk = 0x52E;
inline constexpr uint32_t kBodyEventsOnly = 0x6B7;
inline constexpr uint32_t kAnimHome = 0x0900000D;
inline constexpr uint32_t kAnimTurnAway = 0x09000029;
inline constexpr uint32_t kAnimAlert = 0x0900002A;
inline constexpr uint32_t kAnimStep = 0x090000D3;
inline constexpr uint32_t kAnimFlinch = 0x09000113;
inline constexpr uint32_t kAnimAttack = 0x0900013B;
inline constexpr uint32_t kAnimWander = 0x09000002;
inline constexpr uint32_t kEventFire = 0x1600002E;
inline constexpr uint32_t kEventFireEnd = 0x1600002F;
inline constexpr uint32_t kEventKnock = 0x16000023;
inline constexpr uint32_t kEventLeave = 0x16000005;
inline constexpr uint32_t kBroadcastId = 0x020000BA;
inline constexpr uint32_t kFarBits = 0x461C4000;   // 10000.0
inline constexpr uint32_t kHalfBits = 0x3F000000;  // 0.5
inline constexpr uint32_t kKnockCode = 0x20;
inline constexpr uint32_t kSpawnKind = 0x0400006A;
inline constexpr uint32_t kSpawnKey = 28;          // word of the first attachment
inline constexpr uint32_t kLeftPackage = 0x01000040;
inline constexpr uint32_t kLeftKind = 0x040000B7;
inline constexpr uint32_t kBindPoint = 0x10000006;
inline constexpr uint32_t kPoolA = 15;
inline constexpr uint32_t kPoolB = 30;
inline constexpr uint32_t kSlotStep34 = 34;
inline constexpr uint32_t kDeltaFull = 4;
inline constexpr uint32_t kDeltaOne = 1;
}  // namespace WanderingShooterUpdate
