// The wandering behaviour objects and their neighbours: layouts over the GameObject and
// BehaviourObject bases (title/game/object_core/).
#pragma once

#include <cstdint>

// WanderingBehaviourObject: the BehaviourObject the wandering classes build on (1228 bytes).
namespace WanderingBehaviourObject {
inline constexpr uint32_t kWanderFlags = 1224;  // bit 1: yaw follows the movement; bit 2: turning
inline constexpr uint32_t kSize = 1228;

inline constexpr uint32_t kWandering = 0x400;   // BehaviourObject flag bit of this family
inline constexpr uint32_t kYawFollowsMovement = 0x2;
inline constexpr uint32_t kTurning = 0x4;
}  // namespace WanderingBehaviourObject

// PointWanderer (and its variant): roams between the points of a point-list asset (1252 bytes).
namespace PointWanderer {
inline constexpr uint32_t kAreaRef = 1228;      // owned area reference, or 0
inline constexpr uint32_t kPointList = 1232;    // owned point-list reference, or 0
inline constexpr uint32_t kPointIndex = 1236;   // s32
inline constexpr uint32_t kNearRangeSq = 1240;  // f32
inline constexpr uint32_t kFarRangeSq = 1244;   // f32
inline constexpr uint32_t kModelParam = 1248;   // f32
inline constexpr uint32_t kSize = 1252;
}  // namespace PointWanderer

// PathWanderer: a PointWanderer walking a path with an owned PathFollower (1264 bytes).
namespace PathWanderer {
inline constexpr uint32_t kFollower = 1252;     // owned PathFollower, or 0
inline constexpr uint32_t kEndYaw = 1256;       // f32 radians
inline constexpr uint32_t kWord1260 = 1260;
inline constexpr uint32_t kSize = 1264;
}  // namespace PathWanderer

// TwinPointBehaviourObject: two flank points beside the placement and a reaction range.
namespace TwinPointBehaviourObject {
inline constexpr uint32_t kPointA = 1228;       // Vec4
inline constexpr uint32_t kPointB = 1244;       // Vec4
inline constexpr uint32_t kRange = 1260;        // f32
inline constexpr uint32_t kSize = 1264;
}  // namespace TwinPointBehaviourObject

// The 16-byte placement record of a TwinPointBehaviourObject.
namespace TwinPlacement {
inline constexpr uint32_t kAngle = 0;
inline constexpr uint32_t kDistance = 4;
inline constexpr uint32_t kRange = 8;
inline constexpr uint32_t kFlags = 12;
}  // namespace TwinPlacement

// PlainBehaviourObject: a BehaviourObject with no defaults of its own.
namespace PlainBehaviourObject {
inline constexpr uint32_t kSize = 1232;
}  // namespace PlainBehaviourObject

// LinkSetObject: a GameObject linked to up to ten others, each told when this one dies.
namespace LinkSetObject {
inline constexpr uint32_t kLinks = 1020;        // 10 pointers
inline constexpr uint32_t kLinkCount = 10;
inline constexpr uint32_t kSize = 1104;
// Byte of a linked object set to 1 when the link set is destroyed.
inline constexpr uint32_t kLinkedDeadByte = 1033;
}  // namespace LinkSetObject

// OwnerObject: a GameObject owning one object through a pointer.
namespace OwnerObject {
inline constexpr uint32_t kOwned = 1020;
inline constexpr uint32_t kSize = 1036;
}  // namespace OwnerObject

// SinkingBehaviourObject: a BehaviourObject walking inside an area that falls and sinks when it
// leaves it (1280 bytes).
namespace SinkingBehaviourObject {
inline constexpr uint32_t kAreaRef = 1224;       // owned area reference, or 0
inline constexpr uint32_t kTimerA = 1228;        // CountdownTimer
inline constexpr uint32_t kTimerB = 1236;        // CountdownTimer: the effect timer
inline constexpr uint32_t kEffectRegion = 1244;  // 24-byte region record: point, radius, extent
inline constexpr uint32_t kEffectPoint = 1244;   // Vec4
inline constexpr uint32_t kEffectRadius = 1260;  // f32
inline constexpr uint32_t kEffectExtent = 1264;  // f32
inline constexpr uint32_t kEffectExtentBits = 0x3E4CCCCD;  // 0.2
inline constexpr uint32_t kSurfaceHeight = 1268; // f32
inline constexpr uint32_t kSinkSpeed = 1272;     // f32
inline constexpr uint32_t kProgressFlag = 1276;  // ProgressFlagId, 0 = none
inline constexpr uint32_t kSize = 1280;

inline constexpr uint32_t kSinking = 0x10;       // GameObject +952
inline constexpr uint32_t kFalling = 0x20;       // GameObject +952
}  // namespace SinkingBehaviourObject

// The sinking object's parameters in its ResourceNode and the values of its set-up.
namespace SinkingParams {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kRange = 52;           // f32
inline constexpr uint32_t kAreaId = 56;          // typed ID of the area record
inline constexpr uint32_t kProgressFlag = 60;    // ProgressFlagId
inline constexpr uint32_t kLinkedArg = 84;
inline constexpr uint32_t kTypeId = 0x010000A0;
inline constexpr uint32_t kNoProgressFlag = 0x44000000;
inline constexpr uint32_t kAttachItemId = 0x0200005F;
inline constexpr uint32_t kAttachTypeId = 0x0100000D;
inline constexpr uint32_t kSetupFlags = 0x3004;  // BehaviourObject +1220
inline constexpr uint32_t kHitTimersOff = 0x2;   // BehaviourObject +1220: hits enter state 14
inline constexpr uint32_t kHitEffectId = 0x1900000A;
inline constexpr uint32_t kFarState = 17;
}  // namespace SinkingParams

// BehaviourObject's home yaw (f32).
namespace BehaviourHomeYaw {
inline constexpr uint32_t kOffset = 1192;
}  // namespace BehaviourHomeYaw

// The byte +1032 of a game object that IsByte1032Clear answers from.
namespace GameObjectByte1032 {
inline constexpr uint32_t kByte = 1032;
}  // namespace GameObjectByte1032

// BehaviourObject's distance of the target point from home (f32), read by SetTargetBehindHome.
namespace BehaviourTargetDistance {
inline constexpr uint32_t kOffset = 1188;
}  // namespace BehaviourTargetDistance

// Set-up values of the two point-wanderer models and the model IDs they attach.
namespace PointWandererModels {
inline constexpr uint32_t kVariantId = 0x03000002;
inline constexpr uint32_t kTypeId = 0x010000B5;
inline constexpr uint32_t kVariantTypeId = 0x010000CE;
inline constexpr uint32_t kParamBits = 0x41C80000;        // 25.0
inline constexpr uint32_t kNearBits = 0x408D1EB7;         // 4.41
inline constexpr uint32_t kFarBits = 0x41800000;          // 16.0
inline constexpr uint32_t kModelParamBits = 0x40000000;   // 2.0
inline constexpr uint32_t kVariantNearBits = 0x412E3D70;  // 10.89
inline constexpr uint32_t kVariantFarBits = 0x41FAE147;   // 31.36
inline constexpr uint32_t kVariantModelParamBits = 0x40400000;  // 3.0
inline constexpr uint32_t kPlacedReacts = 0x1;            // GameObject +952 bit 0
}  // namespace PointWandererModels

// The behaviour-state protocol of the wandering objects.
namespace WanderStates {
inline constexpr uint32_t kStateEvent = 0x16000004;   // GameObject +588: the state event
inline constexpr uint32_t kPauseAnimation = 0x090000AE;
inline constexpr uint32_t kWalkAnimation = 0x09000003;
inline constexpr uint32_t kPause = 6;
inline constexpr uint32_t kWalkBack = 7;
inline constexpr uint32_t kWalk = 8;
inline constexpr uint32_t kIdle = 11;
inline constexpr uint32_t kReact = 12;
inline constexpr uint32_t kPickAtRandom = 0x2;        // GameObject +952
inline constexpr uint32_t kCharacterNear = 0x1;       // BehaviourObject +1220
inline constexpr uint32_t kSlotShouldReact = 123;     // (1): AL
inline constexpr uint32_t kSlotEventDefault = 131;    // the class's ordinary event handling
inline constexpr uint32_t kSlotListPoint = 1;         // of the point-list reference: (out, index)
inline constexpr uint32_t kEventResultClearsFollow = 0x4;
inline constexpr uint32_t kReactChancePercent = 50;
}  // namespace WanderStates

// BehaviourObject's best squared distance to the target point so far (f32).
namespace BehaviourBestDistance {
inline constexpr uint32_t kOffset = 1196;
}  // namespace BehaviourBestDistance

// The path wanderer's parameters in its ResourceNode and the values of its set-up.
namespace PathWandererParams {
inline constexpr uint32_t kFlags = 36;        // ORed into GameObject +952
inline constexpr uint32_t kPathId = 64;       // typed ID of the point-list asset
inline constexpr uint32_t kLinkedArg = 84;    // argument of the linked object
inline constexpr uint32_t kRefusedA = 1u << 17;  // with kRefusedB: the set-up refuses
inline constexpr uint32_t kRefusedB = 0x80;
inline constexpr uint32_t kOnPath = 1u << 18;  // GameObject +952: standing on its path
inline constexpr uint32_t kNoLinkedObject = 0x40;  // BehaviourObject +1220: follow all three axes
inline constexpr uint32_t kSetupFlags = 0x6004;    // BehaviourObject +1220
inline constexpr uint32_t kParamBits = 0x40B00000;  // 5.5
inline constexpr uint32_t kLinkedNone = 1;    // GameObject_CreateLinkedObject: nothing needed
inline constexpr uint32_t kCharacterBusy = 0x103;   // Character_TestFlags mask
inline constexpr float kEaseDivisor = 5.0f;
}  // namespace PathWandererParams

// The hit record the game hands to a hit slot (read only).
namespace HitPushRecord {
inline constexpr uint32_t kPushX = 24;   // f32
inline constexpr uint32_t kPushZ = 32;   // f32
inline constexpr uint32_t kFlags = 64;
inline constexpr uint32_t kWeakPush = 1u << 19;  // bit 19
}  // namespace HitPushRecord

// Animations, states and flags of the behaviour reactions.
namespace BehaviourReactions {
inline constexpr uint32_t kAnimState18 = 0x09000025;
inline constexpr uint32_t kAnimState20 = 0x09000134;
inline constexpr uint32_t kAnimState22 = 0x09000002;
inline constexpr uint32_t kAnimFaceHit = 0x09000028;
inline constexpr uint32_t kHitTaken = 1u << 17;       // GameObject +952
inline constexpr uint32_t kNotifiesListeners = 0x40; // GameObject +952
inline constexpr uint32_t kSavedBit = 0x20;          // GameObject +952: the bit kept in save data
inline constexpr uint32_t kFlaggedBit = 0x1;         // GameObject +980
inline constexpr uint32_t kIdleFlags1 = 0x66;
inline constexpr uint32_t kIdleFlags2 = 0x8CC;
}  // namespace BehaviourReactions
