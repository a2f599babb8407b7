// PathPatrolObject: a behaviour object (over the cooldown object) that walks from point to point of
// a point-list asset, idles, turns to face its target and chases and attacks the active character.
#pragma once

#include <cstdint>

namespace PathPatrolObject {
inline constexpr uint32_t kFlagWord = 952;     // bit 0 no linked object, bit 1 chase in area, ...
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kStateParam9 = 968;  // idle cycles left
inline constexpr uint32_t kBestDistance = 1196; // f32
inline constexpr uint32_t kCooldown = 1224;    // CountdownTimer of the cooldown object
inline constexpr uint32_t kArea = 1232;        // owned AssetRefB
inline constexpr uint32_t kPoints = 1236;      // owned AssetRef on the point list
inline constexpr uint32_t kPointIndex = 1240;
inline constexpr uint32_t kSteering = 1244;    // bit 0 pitch, bit 1 yaw, bit 2 bank
inline constexpr uint32_t kSize = 1248;

inline constexpr uint32_t kNoLinkedObject = 0x1;
inline constexpr uint32_t kChaseInArea = 0x2;
inline constexpr uint32_t kRandomOrder = 0x4;
inline constexpr uint32_t kLongSecondRange = 0x10;
inline constexpr uint32_t kHasPath = 0x4000;
inline constexpr uint32_t kSteerPitch = 0x1;
inline constexpr uint32_t kSteerYaw = 0x2;
inline constexpr uint32_t kSteerBank = 0x4;
inline constexpr uint32_t kSteerAll = 7;
inline constexpr uint32_t kStateTransition = 6;
inline constexpr uint32_t kStateWalk = 7;
inline constexpr uint32_t kStateChase = 8;
inline constexpr uint32_t kAnimTransition = 0x090000AE;
inline constexpr uint32_t kAnimWalk = 0x09000003;
inline constexpr uint32_t kTwoBits = 0x40000000;
inline constexpr uint32_t kSlotDelete = 0;

inline constexpr uint32_t kCameraAxes = 1020;  // the record GameObject_ApplyCameraAxes fills
inline constexpr uint32_t kHitByte = 608;      // byte: bit 3 runs slot 71 in the spawn state
inline constexpr uint8_t kHitSpawnHook = 0x08;
inline constexpr uint32_t kChasing = 0x1;      // BehaviourObject flags
inline constexpr uint32_t kNextAttack14 = 0x2;
inline constexpr uint32_t kNoSignal = 0x800;
inline constexpr uint32_t kSignalState = 12;
inline constexpr uint32_t kStates = 17;
inline constexpr uint32_t kBadFlags = 0x8080;  // both set: no set-up
inline constexpr uint32_t kQueryClear = 0x22;
inline constexpr uint32_t kQueryFlags = 0x8FF;
inline constexpr uint32_t kLinkedWordBit = 0x20;
inline constexpr uint8_t kLinkedByteBit = 0x20;
inline constexpr uint32_t kLinkedFlags = 8;    // byte of the linked object
inline constexpr uint32_t kFarthestBits = 0x7F7FFFFF;
inline constexpr uint32_t kEventCycleEnd = 0x16000004;
inline constexpr uint32_t kEventSpawnCue = 0x16000023;
inline constexpr uint32_t kAttackSignal = 0x20;
inline constexpr uint32_t kCooldownBits = 0x40000000;  // 2.0
inline constexpr uint32_t kBroadcastId = 0x020000BA;

// Model and attachment IDs of the set-up.
inline constexpr uint32_t kModelId = 0x03000002;
inline constexpr uint32_t kModelItemId = 0x010000AC;
inline constexpr uint32_t kAttachParam = 0x0200005F;
inline constexpr uint32_t kAttachType = 0x0100000D;

// Virtual slots of the object.
inline constexpr uint32_t kSlotStep43 = 43;
inline constexpr uint32_t kSlotRange1 = 122;
inline constexpr uint32_t kSlotRange2 = 123;
inline constexpr uint32_t kSlotChaseStep = 34;
inline constexpr uint32_t kSlotWalkLinked = 77;
inline constexpr uint32_t kSlotIdle = 40;
inline constexpr uint32_t kSlotAttack = 124;
inline constexpr uint32_t kSlotSpawnHook = 71;
inline constexpr uint32_t kSlotAttackWord = 32;
inline constexpr uint32_t kSlotCharacterSignal = 121;
inline constexpr uint32_t kSlotPoint = 1;

// The case bodies of the update, as offsets from its entry.
inline constexpr uint32_t kBodyTimed = 0x33;
inline constexpr uint32_t kBodyHit = 0x67;
inline constexpr uint32_t kBodyRecover = 0x70;
inline constexpr uint32_t kBodyTransition = 0x8C;
inline constexpr uint32_t kBodyWait = 0xFB;
inline constexpr uint32_t kBodyIdle = 0x173;
inline constexpr uint32_t kBodyWalk = 0x204;
inline constexpr uint32_t kBodyLook = 0x308;
inline constexpr uint32_t kBodyChase = 0x3AE;
inline constexpr uint32_t kBodyAttack = 0x404;
inline constexpr uint32_t kBodyAfterAttack = 0x489;
inline constexpr uint32_t kBodyNothing = 0x4A3;
inline constexpr uint32_t kBodyStunned = 0x4E7;
inline constexpr uint32_t kBodySpawn = 0x4FC;
}  // namespace PathPatrolObject

// The placement record of the path patrol.
namespace PathPatrolRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kAreaId = 52;
inline constexpr uint32_t kAreaWord = 56;
inline constexpr uint32_t kPathId = 60;
inline constexpr uint32_t kRange1 = 64;      // f32
inline constexpr uint32_t kRange2 = 68;      // f32
inline constexpr uint32_t kLinkedArg = 84;
}  // namespace PathPatrolRecord

// The area record's and the steering query's fields.
namespace PathPatrolSteer {
inline constexpr uint32_t kAreaSteers = 8;   // byte of the area record
inline constexpr uint32_t kQueryTarget = 32; // Vec4 of the query record
inline constexpr uint32_t kQuerySize = 64;
inline constexpr uint32_t kPitch = 0;        // of the rotation block
inline constexpr uint32_t kYaw = 4;
inline constexpr uint32_t kBank = 8;
inline constexpr uint32_t kFourth = 12;
inline constexpr uint32_t kCorrected = 1;
inline constexpr uint32_t kPitchReached = 2;
inline constexpr uint32_t kYawReached = 4;
inline constexpr uint32_t kBankLimitBits = 0x3F490FDB;  // 0.7853982
inline constexpr uint32_t kMoveMode = 2;
inline constexpr uint32_t kMoveValueBits = 0x40400000;  // 3.0
inline constexpr uint32_t kTurnDivisorBits = 0x41A00000;  // 20.0
inline constexpr uint32_t kBankDivisorBits = 0x42480000;  // 50.0
}  // namespace PathPatrolSteer

// The point list the patrol walks: an AssetRef whose item's record holds the point count.
namespace PathPatrolPoints {
inline constexpr uint32_t kItemRecord = 8;
inline constexpr uint32_t kCount = 72;
inline constexpr uint32_t kPointSize = 16;
}  // namespace PathPatrolPoints
