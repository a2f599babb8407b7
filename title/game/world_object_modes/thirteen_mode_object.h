// ThirteenModeObject: the companion object that accompanies the active character through thirteen
// modes (3,192 bytes over the GameObject base), and the values its routines share.
#pragma once

#include <cstdint>

namespace ThirteenModeObject {
inline constexpr uint32_t kSize = 3192;
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kItemEvent = 588;         // last item-event ID, cleared every frame
inline constexpr uint32_t kSecondAttachment = 596;
inline constexpr uint32_t kFlagByte = 952;          // bit 0x04: the taken mark
inline constexpr uint32_t kBehaviourState = 956;
inline constexpr uint32_t kParamBlock = 1020;       // ObjectParamBlock member
inline constexpr uint32_t kStateBlock = 1164;       // ObjectStateBlock member
inline constexpr uint32_t kMode = 1188;             // 0..12
inline constexpr uint32_t kStepCounter = 1196;
inline constexpr uint32_t kSpotBits = 1200;         // bits 0..2 spot index, bits 4..6 a second slot
inline constexpr uint32_t kCounter = 1204;
inline constexpr uint32_t kStep = 1208;             // step within the current mode
inline constexpr uint32_t kWord1212 = 1212;
inline constexpr uint32_t kAccessory = 1216;        // model item of the accessory, or 0
inline constexpr uint32_t kSkinLevel = 1220;        // 0..3
inline constexpr uint32_t kPendingEvent = 1224;     // bit 0x08000000 pending, low bits the code
inline constexpr uint32_t kSearchFlags = 1228;
inline constexpr uint32_t kFlags = 1232;            // bit 0: hidden
inline constexpr uint32_t kPartnerSerial = 1236;
inline constexpr uint32_t kEmitter = 1240;
inline constexpr uint32_t kIntensity = 1244;        // f32
inline constexpr uint32_t kIntensityTarget = 1248;  // f32, cleared after every use
inline constexpr uint32_t kSearchRange = 1252;      // f32
inline constexpr uint32_t kMode11Countdown = 1256;  // f32
inline constexpr uint32_t kMode11Limit = 1260;      // f32
inline constexpr uint32_t kPointQuery = 1264;       // InterfaceMemberA member, a point-list query
inline constexpr uint32_t kHomingSlots = 1296;      // four HomingSlot records
inline constexpr uint32_t kSearchState = 1408;
inline constexpr uint32_t kSearchCandidates = 1412;  // four {serial ID, point index}
inline constexpr uint32_t kSearchChosenSerial = 1444;
inline constexpr uint32_t kSearchChosenIndex = 1448;
inline constexpr uint32_t kTargetSerial = 1452;
inline constexpr uint32_t kWaypoints = 1456;        // 100 Vec4
inline constexpr uint32_t kWaypointCount = 3056;
inline constexpr uint32_t kPointListId = 3060;
inline constexpr uint32_t kReach = 3076;            // f32
inline constexpr uint32_t kCharacterPosition = 3080;  // Vec4, the previous frame's copy
inline constexpr uint32_t kChaseReference = 3096;   // Vec4 handed to the close-and-ahead test
inline constexpr uint32_t kSavedPosition = 3112;    // Vec4
inline constexpr uint32_t kTargetPoint = 3128;      // Vec4
inline constexpr uint32_t kAimPoint = 3144;         // Vec4

inline constexpr uint32_t kWaypointSize = 16;
inline constexpr int32_t kMaxWaypoints = 100;

inline constexpr uint32_t kModes = 13;
inline constexpr int32_t kModeFollow = 3;
inline constexpr int32_t kModeLeaveView = 7;
inline constexpr uint32_t kArgEnter = 1;
inline constexpr uint32_t kArgStep = 0;

inline constexpr uint8_t kTakenMark = 0x04;
inline constexpr uint32_t kMarkedState = 28;
inline constexpr uint32_t kHidden = 1;

// The mode dispatcher's jump stubs: stub k, a tail jump to the handler of mode k.
inline constexpr uint32_t kFirstStubOffset = 0x12;
inline constexpr uint32_t kStubSize = 5;
}  // namespace ThirteenModeObject

// Typed IDs the object works with.
namespace CompanionIds {
inline constexpr uint32_t kBaseAnimation = 0x09000002;
inline constexpr uint32_t kSwitchMessage = 0x09000004;
inline constexpr uint32_t kIdleEvent = 0x16000004;
inline constexpr uint32_t kModelRecord = 0x01000012;
inline constexpr uint32_t kAccessoryPoint = 0x10000012;
inline constexpr uint32_t kEmitterPointA = 0x10000013;
inline constexpr uint32_t kEmitterPointB = 0x10000014;
inline constexpr uint32_t kNearAccessory = 0x040000B5;
inline constexpr uint32_t kEmitterKind = 0x19000004;
}  // namespace CompanionIds

// The fields of the current camera that the companion reads.
namespace CompanionCamera {
inline constexpr uint32_t kAngle = 564;    // f32 horizontal angle
inline constexpr uint32_t kPointA = 644;   // Vec4, the apex of the view cone
inline constexpr uint32_t kPointB = 660;   // Vec4, the view runs from A towards B
inline constexpr uint32_t kType = 988;
}  // namespace CompanionCamera

// The pending event word (+1224) of the companion.
namespace CompanionEvent {
inline constexpr uint32_t kPending = 0x08000000;
inline constexpr uint32_t kCodeApproach = 1;   // enter mode 8
inline constexpr uint32_t kCodeRelease = 8;    // mode 8 hands over to mode 4
inline constexpr uint32_t kHandOver = 0x20;    // mode 11's signal to the character
}  // namespace CompanionEvent

// SummonedObject: the small object that screen code calls up beside the active character
// (1,332 bytes over the GameObject base).
namespace SummonedObject {
inline constexpr uint32_t kSize = 1332;
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kItemEvent = 588;       // item-event ID of the present frame
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kState = 1188;          // 3 after the set-up, 7 leaving
inline constexpr uint32_t kWord1216 = 1216;
inline constexpr uint32_t kEffectSerial = 1220;   // serial ID of the bound effect object
inline constexpr uint32_t kSwayPhase = 1232;      // f32
inline constexpr uint32_t kClearLength = 1236;    // f32
inline constexpr uint32_t kHeadingOffset = 1240;  // f32
inline constexpr uint32_t kRadius = 1244;         // f32
inline constexpr uint32_t kLifetime = 1248;       // f32

inline constexpr uint32_t kStateIdle = 3;
inline constexpr uint32_t kStateLeaving = 7;
inline constexpr uint32_t kKey = 0x4100017A;
inline constexpr uint32_t kAnyKey41 = 0x41000001;
inline constexpr uint32_t kAnyKey42 = 0x42000001;
inline constexpr uint32_t kRecord = 0x0100015E;
inline constexpr uint32_t kLeaveAnimation = 0x09000070;
inline constexpr uint32_t kSlotSetParams = 83;
}  // namespace SummonedObject

// Scene-object words the companion's set-ups write beyond the common ones.
namespace CompanionScene {
inline constexpr uint32_t kOrderValue = 384;  // position key in the scene-object list
inline constexpr uint32_t kOrderValueAtSetup = 3;
}  // namespace CompanionScene

// HomingSlot: one of the four records that drive the homing objects of mode 12 (28 bytes).
namespace HomingSlot {
inline constexpr uint32_t kObjectId = 0;
inline constexpr uint32_t kVelocity = 4;   // Vec4
inline constexpr uint32_t kActive = 20;
inline constexpr uint32_t kTimer = 24;     // f32
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kCount = 4;
}  // namespace HomingSlot
