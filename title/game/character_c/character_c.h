// Character C: the fields of the character object (the character base with character C's own
// fields from +4856), the camera fields its follow camera writes and the constants of its set-up.
#pragma once

#include <cstdint>

// Character C's fields by their byte offsets; 32-bit words unless marked.
namespace CharacterC {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kFloat564 = 564;          // f32
inline constexpr uint32_t kWord592 = 592;
inline constexpr uint32_t kParamBlock = 1020;       // the member whose address slot 83 takes
inline constexpr uint32_t kWord1336 = 1336;
inline constexpr uint32_t kControlScene = 1344;
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kControlFlags = 1356;
inline constexpr uint32_t kBehaviourFlags = 1360;   // 0x20 started at a point of the point list
inline constexpr uint32_t kPendingReturn = 1368;    // byte
inline constexpr uint32_t kQueuedFlags = 1636;
inline constexpr uint32_t kExtraMatrix = 1640;
inline constexpr uint32_t kEasedSpeed = 1712;       // f32
inline constexpr uint32_t kSpeedResponse = 1716;
inline constexpr uint32_t kSpeedTarget = 1720;
inline constexpr uint32_t kFloat1724 = 1724;
inline constexpr uint32_t kFloat1728 = 1728;
inline constexpr uint32_t kFloat1732 = 1732;
inline constexpr uint32_t kFloat1736 = 1736;
inline constexpr uint32_t kScratch1744 = 1744;      // +1744..+1772: eight per-state words
inline constexpr uint32_t kScratchWords = 8;
inline constexpr uint32_t kFrameStamp = 1808;
inline constexpr uint32_t kFloat1848 = 1848;
inline constexpr uint32_t kFloat1852 = 1852;
inline constexpr uint32_t kFloat1856 = 1856;
inline constexpr uint32_t kWord1908 = 1908;
inline constexpr uint32_t kIntegrationCountdown = 1912;
inline constexpr uint32_t kEventBits = 1960;
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kQueuedState = 2032;
inline constexpr uint32_t kAccumA = 2100;           // Vec4
inline constexpr uint32_t kMotionVector = 2132;     // Vec4
inline constexpr uint32_t kVector2148 = 2148;       // Vec4
inline constexpr uint32_t kStartPosition = 2164;    // Vec4
inline constexpr uint32_t kStartOrientation = 2180; // Vec4
inline constexpr uint32_t kVector2228 = 2228;       // Vec4
inline constexpr uint32_t kUpAxisA = 2244;          // Vec4
inline constexpr uint32_t kUpAxisB = 2260;
inline constexpr uint32_t kUpAxisC = 2276;
inline constexpr uint32_t kMomentum = 2292;         // Vec4
inline constexpr uint32_t kLookOffset = 2308;       // Vec4, eased towards kLookOffsetGoal
inline constexpr uint32_t kLookOffsetGoal = 2324;   // Vec4
inline constexpr uint32_t kOverlay = 3336;
inline constexpr uint32_t kWord4856 = 4856;
inline constexpr uint32_t kBonusFlags = 4860;
inline constexpr uint32_t kCameraOffsetGoal = 4864; // Vec4
inline constexpr uint32_t kBonusTimeLeft = 4880;
inline constexpr uint32_t kPointQuery = 4884;       // point-list query record
inline constexpr uint32_t kCameraOffset = 4916;     // Vec4, eased towards kCameraOffsetGoal
inline constexpr uint32_t kThirdVectorGoal = 4932;  // Vec4
inline constexpr uint32_t kStickIdleTimer = 4984;
inline constexpr uint32_t kWord4988 = 4988;
inline constexpr uint32_t kWord4992 = 4992;
inline constexpr uint32_t kWord4996 = 4996;
inline constexpr uint32_t kModelStage = 5000;
inline constexpr uint32_t kEnergy = 5004;
inline constexpr uint32_t kWord5008 = 5008;
inline constexpr uint32_t kLauncherCooldownA = 5012;
inline constexpr uint32_t kLauncherCooldownB = 5016;
inline constexpr uint32_t kLauncherCooldownC = 5020;
inline constexpr uint32_t kWord5024 = 5024;
inline constexpr uint32_t kSize = 5176;

inline constexpr uint32_t kKindC = 3;
inline constexpr uint32_t kSlotBehaviourDispatch = 123;
inline constexpr uint32_t kSlotInitParams = 83;
inline constexpr uint32_t kBehaviourPointStart = 0x20;
}  // namespace CharacterC

// What character C's set-up writes on its scene object, model item and motion record, and its
// constants.
namespace CharacterCSetup {
inline constexpr uint32_t kScenePosition = 200;     // Vec4
inline constexpr uint32_t kSceneOrientation = 216;  // Vec4
inline constexpr uint32_t kSceneScale = 232;        // Vec4
inline constexpr uint32_t kSceneTransformValid = 126;  // byte
inline constexpr uint32_t kSceneAnimation = 376;
inline constexpr uint32_t kSceneWord384 = 384;
inline constexpr uint32_t kSceneMotion = 328;
inline constexpr uint32_t kItemByte124 = 124;
inline constexpr uint32_t kItemOwnerMember = 132;
inline constexpr uint32_t kMotionByte8 = 8;
inline constexpr uint32_t kMotionFactor = 128;      // f32

inline constexpr uint32_t kModelKey = 0x01000012u;
inline constexpr uint32_t kItemType = 0x0300002Eu;
inline constexpr uint32_t kStartAnimation = 0x09000068u;
inline constexpr uint32_t kGroupMask = 37;
inline constexpr uint32_t kSlotShowItem = 6;
inline constexpr uint32_t kSlotMotionInit = 1;
inline constexpr uint32_t kStartStage = 50;
inline constexpr uint32_t kFullEnergy = 160;
inline constexpr uint8_t kPointStartBit = 0x01;     // of the start-flag byte
inline constexpr uint32_t kClearedDerivedBit = 1u << 13;
inline constexpr uint32_t kPointStartState = 102;
inline constexpr uint32_t kNoSegment = 0xFFFFFFFFu;
inline constexpr uint32_t kSetupFailed = 0xFFFFFFFFu;
}  // namespace CharacterCSetup

// The camera fields character C's routines read and write.
namespace CharacterCCamera {
inline constexpr uint32_t kVector596 = 596;   // Vec4
inline constexpr uint32_t kPosition = 644;    // Vec4
inline constexpr uint32_t kTarget = 660;      // Vec4
inline constexpr uint32_t kPreviousPosition = 676;  // Vec4
inline constexpr uint32_t kPreviousTarget = 692;    // Vec4
inline constexpr uint32_t kThirdVector = 708; // Vec4
inline constexpr uint32_t kType = 988;
inline constexpr uint32_t kFollowType = 15;
inline constexpr uint32_t kCreateMode = 2;
}  // namespace CharacterCCamera

// Fields of character C's aim point and launchers.
namespace CharacterCLaunch {
inline constexpr uint32_t kVariantByte = 4860;     // byte, bit 0: launcher A's second variant
inline constexpr uint32_t kCharacterPoint = 4948;  // Vec4
inline constexpr uint32_t kAimPoint = 4968;        // Vec4
inline constexpr uint32_t kCooldownA = 5012;       // f32
inline constexpr uint32_t kCooldownB = 5016;       // f32
inline constexpr uint32_t kCooldownC = 5020;       // f32
inline constexpr uint32_t kLaunchedFloat1056 = 1056;  // f32 of the launched object
inline constexpr uint32_t kSettingsAimPointOn = 128;  // byte of the settings block
inline constexpr uint32_t kProgressCounterC = 80;     // i16 of the game-progress record
inline constexpr uint32_t kProgressCounterB = 82;     // i16 of the game-progress record

inline constexpr uint32_t kKeyA = 0x410000E4u;
inline constexpr uint32_t kKeyAVariant = 0x41000196u;
inline constexpr uint32_t kKeyB = 0x410000DBu;
inline constexpr uint32_t kKeyC = 0x410000DAu;
inline constexpr uint32_t kAnySecondKey = 0x41000001u;
}  // namespace CharacterCLaunch

// Character C's model stages and the objects it collects.
namespace CharacterCStage {
inline constexpr uint32_t kSceneAttachHead = 316;
inline constexpr uint32_t kAttachNode = 4;         // the item lies this far before its list node
inline constexpr uint32_t kObjectScene = 4;        // a registered object's scene object
inline constexpr uint32_t kObjectNode = 16;        // a registered object's resource node
inline constexpr uint32_t kNodeValue = 52;         // recorded in the character's +5008
inline constexpr uint32_t kNodeScreenValue = 56;   // handed to the screen object
inline constexpr uint32_t kNodeRecordValue = 60;   // kept in the owner's record word 0
inline constexpr uint32_t kLastCollected = 5008;

inline constexpr uint32_t kEntryStage0 = 0x0D000007u;
inline constexpr uint32_t kEntryStage1 = 0x0D000006u;
inline constexpr uint32_t kEntryStage2 = 0x0D000005u;
inline constexpr uint32_t kEntryStage3 = 0x0D000004u;
inline constexpr uint32_t kStage0Bit = 0x4;        // of the progress-derived bits
inline constexpr uint32_t kCollectKey = 0x410000E3u;
inline constexpr uint32_t kAnyFirstKey = 0x42000001u;
inline constexpr uint32_t kEffectKey = 0x01000012u;
inline constexpr uint32_t kEffectType = 0x040000ECu;
}  // namespace CharacterCStage

// The pending hit and the input block of character C.
namespace CharacterCHit {
inline constexpr uint32_t kStrength = 1528;     // i32 strength of the pending hit
inline constexpr uint32_t kPending = 1536;      // non-zero while a hit waits
inline constexpr uint32_t kDirection = 1556;    // Vec4
inline constexpr uint32_t kTimer1828 = 1828;    // f32
inline constexpr uint32_t kKnockBack = 2292;    // Vec4
inline constexpr uint32_t kControlHitsHeld = 0x10;
inline constexpr uint32_t kControlInputBlocked = 0x80;
inline constexpr uint32_t kBehaviourBit9 = 0x200;
inline constexpr uint32_t kHitState = 34;
}  // namespace CharacterCHit

// The ring object: a placed game object whose own fields start at +1020, with ten child items on
// a circle.
namespace RingObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kNode = 16;             // resource node
inline constexpr uint32_t kHome = 1020;           // Vec4
inline constexpr uint32_t kRingState = 1036;
inline constexpr uint32_t kBodyHitsLeft = 1040;
inline constexpr uint32_t kNodeFlags = 1044;
inline constexpr uint32_t kChildCount = 1048;
inline constexpr uint32_t kRouteGapOffset = 1052;
inline constexpr uint32_t kFloat1060 = 1060;
inline constexpr uint32_t kRingAngleA = 1064;
inline constexpr uint32_t kRingAngleB = 1068;
inline constexpr uint32_t kRingAngleC = 1072;
inline constexpr uint32_t kPointQuery = 1092;
inline constexpr uint32_t kChildren = 1124;       // 10 child items
inline constexpr uint32_t kChildLimits = 1164;    // 10 words
inline constexpr uint32_t kChildPhases = 1204;    // 10 f32
inline constexpr uint32_t kCameraAxesRecord = 1244;
inline constexpr uint32_t kChildren10 = 10;

// Resource-node fields.
inline constexpr uint32_t kNodeFlagWord = 36;
inline constexpr uint32_t kNodeFloat52 = 52;
inline constexpr uint32_t kNodeLimit56 = 56;
inline constexpr uint32_t kNodeLimit60 = 60;
inline constexpr uint32_t kNodePhaseStep = 64;
inline constexpr uint32_t kNodePhaseSpread = 68;

// Item fields.
inline constexpr uint32_t kItemByte124 = 124;
inline constexpr uint32_t kItemTransformValid = 126;
inline constexpr uint32_t kItemPosition = 200;    // Vec4
inline constexpr uint32_t kItemScale = 232;       // Vec4

inline constexpr uint32_t kModelKey = 0x01000158u;
inline constexpr uint32_t kModelType = 0x03000008u;
inline constexpr uint32_t kChildType = 0x03000007u;
inline constexpr uint32_t kFlags = 63;
inline constexpr uint32_t kGroupMask = 5;
inline constexpr int32_t kMaxBodyHits = 255;
inline constexpr int32_t kMaxChildLimit = 100;
inline constexpr uint32_t kSlotShowItem = 6;
inline constexpr uint32_t kSlotInitParams = 83;
inline constexpr uint32_t kFailed = 0xFFFFFFFFu;
}  // namespace RingObject

// A placed game object whose model and orientation come from its resource node.
namespace NodePlacedObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kNode = 16;
inline constexpr uint32_t kWord1020 = 1020;
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeSpinRate = 60;     // f32
inline constexpr uint32_t kNodeOrientation = 132; // three f32
inline constexpr uint32_t kSceneOrientation = 216;  // Vec4
inline constexpr uint32_t kSceneTransformValid = 126;
inline constexpr uint32_t kSpinAxis0 = 1u << 15;
inline constexpr uint32_t kSpinAxis1 = 1u << 14;
inline constexpr uint32_t kSpinAxis2 = 1u << 13;
inline constexpr uint32_t kGroupMask = 0x81;
inline constexpr uint32_t kFailed = 0xFFFFFFFFu;
}  // namespace NodePlacedObject

// Character C's own parameter record at the end of the object and the camera owner's flag the
// deactivation clears.
namespace CharacterCObject {
inline constexpr uint32_t kParamRecord = 5048;      // 24 words of 0, then eight defaults
inline constexpr uint32_t kParamZeroWords = 24;
inline constexpr uint32_t kParamColourRed = 5144;
inline constexpr uint32_t kParamColourGreen = 5148;
inline constexpr uint32_t kParamColourBlue = 5152;
inline constexpr uint32_t kParam5156 = 5156;
inline constexpr uint32_t kParam5160 = 5160;
inline constexpr uint32_t kParam5164 = 5164;
inline constexpr uint32_t kParam5168 = 5168;
inline constexpr uint32_t kParam5172 = 5172;
inline constexpr uint32_t kOwnerFlags116 = 116;     // of the camera owner
inline constexpr uint32_t kOwnerFlagBit3 = 0x08;
inline constexpr uint32_t kEmitterKey = 1;
inline constexpr uint32_t kSlotRemoveEmitter = 2;
inline constexpr uint32_t kDone = 2;
}  // namespace CharacterCObject

// Character C's behaviour dispatcher: the state's byte in the index table picks one of seven
// targets, the dispatcher's own case blocks at these offsets from its entry.
namespace CharacterCDispatch {
inline constexpr uint32_t kRequestedState = 2036;
inline constexpr uint32_t kFirstTableState = 3;
inline constexpr uint32_t kTableStates = 101;      // states 3..103
inline constexpr uint32_t kCaseTransition = 0x56;
inline constexpr uint32_t kCaseFallAndSpawn = 0x6B;
inline constexpr uint32_t kCasePlainMove = 0x80;
inline constexpr uint32_t kCaseDriftRoll = 0x95;
inline constexpr uint32_t kCasePointStartArmed = 0xAA;
inline constexpr uint32_t kCaseArmed = 0xC0;
inline constexpr uint32_t kCaseDefault = 0xEA;
inline constexpr uint8_t kForcedStateBit = 0x04;   // of the game state's flag byte
inline constexpr uint32_t kForcedState = 2;
inline constexpr uint32_t kFlagArmedBlocked = 2;   // Character_TestFlags mask
}  // namespace CharacterCDispatch

// The move states of the dispatcher.
namespace CharacterCMove {
inline constexpr uint32_t kLinkedModelFloat = 1712;  // f32
inline constexpr uint32_t kDriftSpeed = 1772;        // f32
inline constexpr uint32_t kEventMarkA = 1776;
inline constexpr uint32_t kEventMarkB = 1780;
inline constexpr uint32_t kStepDisplacement = 2292;  // Vec4
inline constexpr uint32_t kSceneWord16 = 16;         // u16 of the scene object, bit 0 = active
inline constexpr uint32_t kMotionWord8 = 8;          // u16 of the model record
inline constexpr uint32_t kMotionWord124 = 124;
inline constexpr uint32_t kSettingsSceneActive = 87; // byte of the settings block
inline constexpr uint32_t kSettingsPathCamera = 128; // byte: the path-and-camera step runs
inline constexpr uint32_t kTransitionFlag = 0x1;     // of +1360
inline constexpr uint32_t kEventEnd = 0x1;
inline constexpr uint32_t kEventMarkABit = 0x4;
inline constexpr uint32_t kEventMarkBBit = 0x8;
inline constexpr int32_t kLimitReduced = 32;
inline constexpr int32_t kLimitFull = 64;
inline constexpr uint32_t kLimitHalvingBit = 0x4;    // of the progress-derived bits
inline constexpr uint32_t kTransitionEndState = 35;
inline constexpr uint32_t kTransitionAnimation = 0x09000028u;
inline constexpr uint32_t kArmedAnimation = 0x09000008u;
inline constexpr uint32_t kPlainAnimation = 0x09000002u;
inline constexpr uint32_t kEmptySound = 0x1AF006C6u;
inline constexpr uint32_t kAction0 = 0, kAction1 = 1, kAction3 = 3, kAction4 = 4;
}  // namespace CharacterCMove

// The fields character C's per-frame routine reads and writes.
namespace CharacterCFrame {
inline constexpr uint32_t kLastEventId = 588;
inline constexpr uint32_t kStickAngle = 1704;       // f32
inline constexpr uint32_t kStickMagnitude = 1708;   // f32
inline constexpr uint32_t kFrameRateFactor = 1816;  // f32
inline constexpr uint32_t kOwnerEaseTarget = 1844;  // f32
inline constexpr uint32_t kAnalogHoldFrames = 1900;
inline constexpr uint32_t kTrackVector = 2084;      // four words
inline constexpr uint32_t kAccumB = 2116;           // Vec4
inline constexpr uint32_t kPreviousRotation = 2180; // four words
inline constexpr uint32_t kSavedRotation = 2196;    // four words
inline constexpr uint32_t kBonusFlags = 4860;
inline constexpr uint32_t kBonusTimeLeft = 4880;    // f32
inline constexpr uint32_t kSceneRotation = 216;     // Vec4
inline constexpr uint32_t kSceneLocation = 340;     // u16
inline constexpr uint32_t kNodePosition = 200;      // Vec4 of the model node
inline constexpr uint32_t kNodeTransformFlags = 124;  // byte
inline constexpr uint32_t kNodeTransformValid = 126;  // byte
inline constexpr uint32_t kMotionFlags8 = 8;        // byte of the model record
inline constexpr uint32_t kMotionFlags9 = 9;        // byte of the model record
inline constexpr uint32_t kTrackRecord = 32;        // bytes of the tracking result
inline constexpr uint32_t kTrackRotation = 16;      // its second half
inline constexpr uint32_t kOwnerFloat248 = 248;     // f32 of the camera owner
inline constexpr uint32_t kOwnerFlags116 = 116;
inline constexpr uint32_t kCamera756 = 756;         // four f32 of the current camera
inline constexpr uint32_t kCamera760 = 760;
inline constexpr uint32_t kCamera764 = 764;
inline constexpr uint32_t kCamera768 = 768;
inline constexpr uint32_t kSlotStep136 = 136;
inline constexpr uint32_t kSlotStep135 = 135;
inline constexpr uint32_t kControlSet = 0x0D;
inline constexpr uint32_t kControlInputBlocked = 0x80;
inline constexpr uint32_t kControlBlockMask = 0x90;
inline constexpr uint8_t kNodeFlagsKept = 0xF3;
inline constexpr uint32_t kWord1720Value = 0x3E4CCCCDu;  // 0.2
inline constexpr uint32_t kTrackMode = 3;
inline constexpr uint32_t kAnglesMode = 4;
inline constexpr uint32_t kNoModel = 0xFFFFFFFFu;
}  // namespace CharacterCFrame

// Character C's default state: flown from the stick, with a launch on action 8.
namespace CharacterCDefault {
inline constexpr uint32_t kAngleX = 216;            // f32 of the scene object's rotation block
inline constexpr uint32_t kAngleY = 220;
inline constexpr uint32_t kAngleZ = 224;
inline constexpr uint32_t kLaunchedWord1024 = 1024; // of the launched object
inline constexpr uint32_t kControlBlockMask = 0x90;
inline constexpr uint32_t kTurnRateBits = 0x3E19999Au;      // 0.15
inline constexpr uint32_t kTurnLimitBits = 0x3DA0D97Cu;     // pi / 40
inline constexpr uint32_t kPitchClampBits = 0x3F96CBE4u;    // 3 pi / 8
inline constexpr uint32_t kSteerArgA = 0x3DCCCCCDu;         // 0.1
inline constexpr uint32_t kSteerArgB = 0x3D80ADFDu;         // pi / 50
inline constexpr uint32_t kSteerArgC = 0x3E567750u;         // pi / 15
inline constexpr uint32_t kLaunchKey = 0x41000049u;
inline constexpr uint32_t kAction0 = 0, kAction1 = 1, kAction8 = 8;
inline constexpr uint32_t kAnimation = 0x09000002u;
}  // namespace CharacterCDefault

// The path-steered movement step.
namespace CharacterCPathSteer {
inline constexpr uint32_t kSteerVelocity = 2308;   // Vec4
inline constexpr uint32_t kPathTarget = 2324;      // Vec4, then the path direction
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraPathFlag = 1u << 17;
inline constexpr uint32_t kSceneAngleX = 216;
inline constexpr uint32_t kSceneAngleY = 220;
inline constexpr uint32_t kSceneAngleZ = 224;
inline constexpr uint32_t kSceneAngleW = 228;
inline constexpr uint32_t kQuerySlotAlong = 0;
inline constexpr uint32_t kRotationOrder = 4;
inline constexpr uint32_t kThrottleAction = 8;
inline constexpr uint32_t kYawLimitBits = 0x3FA0D97Cu;    // 2 pi / 5
inline constexpr uint32_t kGainSlowBits = 0x3D4CCCCDu;    // 0.05
inline constexpr uint32_t kGainFastBits = 0x3E800000u;    // 0.25
inline constexpr uint32_t kGainBankBits = 0x3E19999Au;    // 0.15
inline constexpr uint32_t kRateLimitBits = 0x3D2B92A6u;   // pi / 75
}  // namespace CharacterCPathSteer

// The fall-and-spawn state.
namespace CharacterCFall {
inline constexpr uint32_t kCountdown = 1744;        // f32
inline constexpr uint32_t kAnchorMarkerId = 1792;
inline constexpr uint32_t kSmoothedPathDir = 4916;  // Vec4
inline constexpr uint32_t kPathDirCopy = 4864;      // Vec4
inline constexpr uint32_t kMotionSpeed = 124;       // f32 of the model record
inline constexpr uint32_t kMotionRise = 420;        // f32 of the model record
inline constexpr uint32_t kItemFlags = 16;          // u16, bit 0 = active
inline constexpr uint32_t kEntrySlotNotify = 60;
inline constexpr uint32_t kFirstAnimation = 0x0900005Fu;
inline constexpr uint32_t kSecondAnimation = 0x09000133u;
inline constexpr uint32_t kCountdownBits = 0x43700000u;   // 240.0
inline constexpr uint32_t kFallSpeedBits = 0xC0E66666u;   // -7.2
inline constexpr uint32_t kSpawnKey = 0x01000012u;
inline constexpr uint32_t kSpawnTypeA = 0x0400006Au;
inline constexpr uint32_t kSpawnTypeB = 0x0400020Du;
inline constexpr uint32_t kFlagEntered = 0x1;       // of +1360
inline constexpr uint32_t kFlagEnded = 0x2;
}  // namespace CharacterCFall

// The path speed and its gauge.
namespace CharacterCPathSpeed {
inline constexpr uint32_t kOwnerEaseTarget = 1844;
inline constexpr uint32_t kMode = 5028;             // 0 none, 1 action 8, 2 action 7
inline constexpr uint32_t kActionBoost = 8;
inline constexpr uint32_t kActionGlide = 7;
inline constexpr uint32_t kBoostSound = 0x1AF00098u;
inline constexpr uint32_t kBoostAnimation = 0x090001A8u;
inline constexpr uint32_t kBoostBlendStepBits = 0x3D4CCCCDu;  // 0.05
inline constexpr uint32_t kGlideBlendStepBits = 0x3C75C28Fu;  // 0.015
}  // namespace CharacterCPathSpeed

// The drift-and-roll state.
namespace CharacterCDrift {
inline constexpr uint32_t kCountdown = 1768;        // f32
inline constexpr uint32_t kEntryDirection = 2420;   // Vec4
inline constexpr uint32_t kMotionFlags10 = 10;      // u16 of the model record
inline constexpr uint32_t kMotionVector = 416;      // three f32 of the model record
inline constexpr uint32_t kRolledBit = 0x100;
inline constexpr uint32_t kRumbleStrength = 192;
inline constexpr uint32_t kRumbleDuration = 10;
inline constexpr uint32_t kSpawnKey = 0x01000012u;
inline constexpr uint32_t kSpawnType = 0x0400020Du;
inline constexpr uint32_t kMoveAnimation = 0x09000008u;
inline constexpr uint32_t kRollAnimation = 0x09000028u;
inline constexpr int32_t kCounterCost = 32;
inline constexpr uint32_t kNextStateHigh = 102;
inline constexpr uint32_t kNextStateLow = 35;
}  // namespace CharacterCDrift

// The satellite ring object (its set-up is the ring object's): fields after the game object.
namespace SatelliteRing {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kNode = 16;
inline constexpr uint32_t kBaseSnapshot = 1020;     // Vec4
inline constexpr uint32_t kState = 1036;            // 0 waiting, 1 leading, 2 withdrawing, 3 finished
inline constexpr uint32_t kBodyHitsLeft = 1040;
inline constexpr uint32_t kBodyShieldFlags = 1044;  // byte
inline constexpr uint32_t kSlotCount = 1048;
inline constexpr uint32_t kRouteGapOffset = 1052;   // f32
inline constexpr uint32_t kAngleA = 1064;           // f32
inline constexpr uint32_t kAngleB = 1068;
inline constexpr uint32_t kAngleC = 1072;
inline constexpr uint32_t kRouteQuery = 1092;
inline constexpr uint32_t kSlotItems = 1124;        // 10 words
inline constexpr uint32_t kSlotHits = 1164;         // 10 words
inline constexpr uint32_t kSlotTimers = 1204;       // 10 f32
inline constexpr uint32_t kCameraAxes = 1244;
inline constexpr uint32_t kImpactOther = 72;        // of the impact record
inline constexpr uint32_t kNodeFlags = 16;          // byte of a scene node, bit 0 = active
inline constexpr uint32_t kNodeTransformFlags = 124;
inline constexpr uint32_t kNodeTransformValid = 126;
inline constexpr uint32_t kNodePosition = 200;      // Vec4
inline constexpr uint32_t kNodeScale = 232;         // Vec4

inline constexpr uint32_t kWaiting = 0;
inline constexpr uint32_t kLeading = 1;
inline constexpr uint32_t kWithdrawing = 2;
inline constexpr uint32_t kFinished = 3;
inline constexpr uint32_t kDebrisKey = 0x01000040u;
inline constexpr uint32_t kDebrisType = 0x04000068u;
inline constexpr uint32_t kFinishKey = 0x01000012u;
inline constexpr uint32_t kFinishType = 0x0400003Du;
inline constexpr uint8_t kSatelliteTransformFlags = 19;
inline constexpr uint32_t kDone = 2;
inline constexpr uint32_t kGone = 0xFFFFFFFFu;
}  // namespace SatelliteRing

// The spawn slots of the satellite ring object and the plane-crossing marker.
namespace SatelliteRingSpawn {
inline constexpr uint32_t kNodeShortest = 64;      // f32 of the resource node
inline constexpr uint32_t kNodeSpread = 68;        // f32 of the resource node
inline constexpr uint32_t kSlotPointQuery = 12;    // the satellite's attachment-point query
inline constexpr uint32_t kPointId = 0x10000005u;
inline constexpr uint32_t kRecordSize = 48;        // TransformRecord
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kSpawnKey = 0x4100013Fu;
inline constexpr uint32_t kLaunchedWord1024 = 1024;
inline constexpr uint32_t kRingKey = 0x4100010Bu;
inline constexpr uint32_t kAnySecondKey = 0x42000001u;
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kCharacterDone = 2;
}  // namespace SatelliteRingSpawn
