// Layouts of the placed game-object classes of the third group: the character offset, the
// countdown display, the child sequencer, the tipping platform and the slot rotator.
#pragma once

#include <cstdint>

// The fields a character's offset position reads: its scene object's position and the
// character's own reference point.
namespace CharacterOffset {
inline constexpr uint32_t kSceneObject = 4;       // RegisteredObject scene-object pointer
inline constexpr uint32_t kScenePosition = 200;   // Vec4 of the scene object
inline constexpr uint32_t kReferencePoint = 2164; // Vec4 of the character
}  // namespace CharacterOffset

// The words of a placed object's ResourceNode that the classes here read as their parameters.
namespace PlacedParamWords {
inline constexpr uint32_t kPlacementFlags = 36;  // copied into GameObject +952
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kWord64 = 64;
inline constexpr uint32_t kWord68 = 68;
}  // namespace PlacedParamWords

// The scene-object fields the placed classes here move.
namespace PlacedScene {
inline constexpr uint32_t kTransformValid = 126;  // byte, cleared after a change
inline constexpr uint32_t kTilt = 216;            // f32, first value of the orientation block
inline constexpr uint32_t kModelRecord = 328;
}  // namespace PlacedScene

// Virtual slots of the placed classes.
namespace PlacedSlots {
inline constexpr uint32_t kSetupDone = 37;  // called with (0, 0) at the end of a set-up
}  // namespace PlacedSlots

// The game-state screen's countdown fields.
namespace CountdownScreen {
inline constexpr uint32_t kRemainingTime = 568;  // f32
inline constexpr uint32_t kSecondFlag = 582;     // byte
inline constexpr uint32_t kCountdownShown = 586; // byte
inline constexpr uint32_t kSelectCountdown = 5;  // ScreenGroup_SelectElement selector
}  // namespace CountdownScreen

// CountdownDisplayObject: a GameObject that arms and watches the screen's countdown.
namespace CountdownDisplayObject {
inline constexpr uint32_t kDuration = 1020;        // f32 seconds
inline constexpr uint32_t kPendingMessage = 1024;
inline constexpr uint32_t kRunning = 1028;         // byte
inline constexpr uint32_t kSize = 1032;
inline constexpr uint32_t kDefaultDurationBits = 0x42700000u;  // 60.0
inline constexpr uint32_t kMessageStart = 8;
inline constexpr uint32_t kMessageSecondFlag = 16;
inline constexpr uint32_t kNotifyStarted = 1;
inline constexpr uint32_t kNotifyFinished = 2;
}  // namespace CountdownDisplayObject

// ChildSequencerObject: a GameObject that triggers its slot children one after another.
namespace ChildSequencerObject {
inline constexpr uint32_t kState = 1020;      // 0 running, 1 closing, 2 closed
inline constexpr uint32_t kChildCount = 1024;
inline constexpr uint32_t kNextSlot = 1028;
inline constexpr uint32_t kTimer = 1032;      // CountdownTimer
inline constexpr uint32_t kPeriod = 1040;     // f32 seconds
inline constexpr uint32_t kSize = 1044;
inline constexpr uint32_t kDefaultPeriodBits = 0x3DAE147Bu;  // 0.085
inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kStateRunning = 0;
inline constexpr uint32_t kStateClosing = 1;
inline constexpr uint32_t kStateClosed = 2;
inline constexpr uint32_t kFinished = 8;          // the finished value of GameObject +956
inline constexpr uint8_t kFinishedBit = 0x08;     // tested in the low byte of +956
inline constexpr uint32_t kBlockingFlags = 259;   // character flag bits 0x001, 0x002, 0x100
inline constexpr uint32_t kMessageTrigger = 1;
inline constexpr uint32_t kMessageFinished = 8;
inline constexpr uint32_t kMessageClose = 1024;
inline constexpr uint32_t kClosingSlot = 7;
}  // namespace ChildSequencerObject

// TippingPlatformObject: a TimedObject that tilts under load.
namespace TippingPlatformObject {
inline constexpr uint32_t kTipState = 1176;   // u16 0..3
inline constexpr uint32_t kHoldTime = 1180;   // f32
inline constexpr uint32_t kRestTime = 1184;   // f32
inline constexpr uint32_t kLoadThreshold = 1188;
inline constexpr uint32_t kTipStep = 1192;
inline constexpr uint32_t kReturnStep = 1196;
inline constexpr uint32_t kSoundLatches = 1200;  // u16
inline constexpr uint32_t kTimer = 1204;         // CountdownTimer
inline constexpr uint32_t kSize = 1212;
inline constexpr uint32_t kDefaultHoldBits = 0x3F266666u;    // 0.65
inline constexpr uint32_t kDefaultRestBits = 0x40000000u;    // 2.0
inline constexpr uint32_t kDefaultThresholdBits = 0x3F800000u;  // 1.0
inline constexpr uint32_t kDefaultTipStepBits = 0x3E4CCCCDu;    // 0.2
inline constexpr uint32_t kDefaultReturnStepBits = 0x3C23D70Au; // 0.01
inline constexpr uint16_t kLoadSoundPlayed = 0x1;
inline constexpr uint16_t kLevelSoundPlayed = 0x2;
inline constexpr uint32_t kSoundLoad = 0x1AF0054Au;
inline constexpr uint32_t kSoundTip = 0x1AF0054Bu;
inline constexpr uint32_t kSoundLevel = 0x1AF0054Cu;
inline constexpr uint32_t kStates = 4;
}  // namespace TippingPlatformObject

// SlotRotatorObject: a GameObject that turns the objects of its slots through lists of angles.
namespace SlotRotatorObject {
inline constexpr uint32_t kTurnStep = 1020;     // f32 radians per update
inline constexpr uint32_t kAngles = 1024;       // f32 per slot
inline constexpr uint32_t kTurnTime = 1056;     // f32 seconds
inline constexpr uint32_t kHoldTime = 1060;     // f32 seconds
inline constexpr uint32_t kAngleParam = 1064;   // f32 radians
inline constexpr uint32_t kTimers = 1068;       // CountdownTimer per slot
inline constexpr uint32_t kPhases = 1132;       // u16 per slot
inline constexpr uint32_t kTargetIndex = 1148;  // u16 per slot
inline constexpr uint32_t kSize = 1164;
inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kDrivenSlots = 5;
inline constexpr uint32_t kDefaultTimeBits = 0x40800000u;   // 4.0
inline constexpr uint32_t kQuarterTurnBits = 0x3FC90FDBu;   // 1.5707964
inline constexpr uint32_t kHalfTurnBits = 0x40490FDBu;      // 3.1415927
inline constexpr uint32_t kThreeQuarterTurnBits = 0x4096CBE4u;  // 4.712389
inline constexpr uint32_t kSecondStartHoldBits = 0x40000000u;   // 2.0
inline constexpr uint16_t kPhaseTurning = 1;
inline constexpr uint16_t kPhaseHolding = 2;
inline constexpr uint32_t kAngleKey = 0x48000003u;
}  // namespace SlotRotatorObject

// The slot wave: every slot's object bobs with a sine of the game clock.
namespace SlotWaves {
inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kHalfTurnBits = 0x40490FDBu;  // 3.1415927
inline constexpr float kAmplitude = 2.0f;
inline constexpr float kBase = 2.0f;
inline constexpr uint32_t kSlotTypeDescriptor = 0;
}  // namespace SlotWaves

// An object owned at +1164, deleted through its virtual slot 0 with 1.
namespace OwnedObject1164 {
inline constexpr uint32_t kOwned = 1164;
inline constexpr uint32_t kSlotDelete = 0;
}  // namespace OwnedObject1164

// KeyedSmallObject (vtable 0x2FF5A0): a SmallObject keyed by a package and two parameter words.
namespace KeyedSmallObject2FF5A0 {
inline constexpr uint32_t kParamA = 140;
inline constexpr uint32_t kParamB = 144;
inline constexpr uint32_t kKey = 220;
inline constexpr uint32_t kKey2 = 224;
inline constexpr uint32_t kSize = 296;
}  // namespace KeyedSmallObject2FF5A0

// StateWordObject: a GameObject with one state word.
namespace StateWordObject {
inline constexpr uint32_t kState = 1020;   // 1 started, 2 triggered, 3 a further state
inline constexpr uint32_t kFlag1180 = 1180;  // blocking flag of the flag methods
inline constexpr uint32_t kSize = 1024;
inline constexpr uint32_t kStarted = 1;
inline constexpr uint32_t kTriggered = 2;
inline constexpr uint32_t kFurther = 3;
inline constexpr uint32_t kHitFlags = 64;       // byte of a hit record
inline constexpr uint8_t kHitTriggers = 0x08;
inline constexpr uint32_t kBlockingMessage = 2;
}  // namespace StateWordObject

// PackageSet: a SmallObject that holds one reference on each of five packages.
namespace PackageSet {
inline constexpr uint32_t kHeld = 296;        // byte
inline constexpr uint32_t kResetFlag = 0x10;  // ORed into the SmallObject flag word
inline constexpr uint32_t kKeys[5] = {0x0100012Du, 0x01000086u, 0x01000034u, 0x010000DBu, 0x010000A4u};
}  // namespace PackageSet

// The character's virtual slot that places it at a node: two four-float points by value.
namespace NodePlacement {
inline constexpr uint32_t kSlotPlaceCharacter = 143;
inline constexpr uint32_t kStateNotLoaded = 1;
inline constexpr uint32_t kStateReleased = 4;
inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
}  // namespace NodePlacement

// The model record fields the variant model set-up writes.
namespace VariantModelRecord {
inline constexpr uint32_t kVariantId = 0x0200016Fu;
inline constexpr uint32_t kMode = 224;         // u16
inline constexpr uint32_t kModeValue = 16;
inline constexpr uint32_t kWeight = 228;       // f32
inline constexpr uint32_t kWeightBits = 0x3F000000u;  // 0.5
}  // namespace VariantModelRecord

// The display defaults of the point-chain objects.
namespace DisplayDefaults {
inline constexpr uint32_t kColourA = 1276;
inline constexpr uint32_t kColourB = 1280;
inline constexpr uint32_t kPackage = 1292;
inline constexpr uint32_t kTypedId = 1296;
inline constexpr uint32_t kWord1328 = 1328;
inline constexpr uint32_t kWord1332 = 1332;
inline constexpr uint32_t kWord1336 = 1336;
inline constexpr uint32_t kWord1340 = 1340;
inline constexpr uint32_t kByte1344 = 1344;
inline constexpr uint32_t kColourABits = 0xFF00FF00u;
inline constexpr uint32_t kColourBBits = 0x50007F00u;
inline constexpr uint32_t kPackageId = 0x010000EDu;
inline constexpr uint32_t kTypedIdValue = 0x060000CDu;
}  // namespace DisplayDefaults

// The motion parameters loaded from a resource node, and the turn axis built from them.
namespace MotionParams {
inline constexpr uint32_t kFlags = 1024;
inline constexpr uint32_t kRangeA = 1028;    // squared
inline constexpr uint32_t kRangeB = 1032;    // squared
inline constexpr uint32_t kWord1036 = 1036;
inline constexpr uint32_t kWord1040 = 1040;  // also the fourth component of the turn axis
inline constexpr uint32_t kWord1044 = 1044;
inline constexpr uint32_t kRangeC = 1048;    // squared
inline constexpr uint32_t kAngle = 1052;     // scaled by the title's degree factor
inline constexpr uint32_t kWord1056 = 1056;
inline constexpr uint32_t kWord1064 = 1064;
inline constexpr uint32_t kTurnAxis = 1092;  // Vec4
inline constexpr uint32_t kResWord72 = 72;
inline constexpr uint32_t kResWord76 = 76;
inline constexpr uint32_t kResWord80 = 80;
inline constexpr uint32_t kResWord84 = 84;
}  // namespace MotionParams

// A 56-byte record copied word by word.
namespace Record56 {
inline constexpr uint32_t kWords = 14;
inline constexpr uint32_t kFirstFloatWord = 7;  // words 7..9 pass through the x87 stack
inline constexpr uint32_t kLastFloatWord = 9;
}  // namespace Record56

// CompanionSpawnerObject: a homing projectile (the fields its update uses).
namespace CompanionSpawnerObject {
inline constexpr uint32_t kState = 1020;        // 0 flight, 1 armed, 2 finished
inline constexpr uint32_t kSpawnTypeId = 1032;
inline constexpr uint32_t kSpawnModelId = 1036;
inline constexpr uint32_t kTarget = 1048;       // Vec4
inline constexpr uint32_t kMaxTurn = 1068;      // f32
inline constexpr uint32_t kArmDistance = 1072;  // f32
inline constexpr uint32_t kHitRadiusSq = 1076;  // f32
inline constexpr uint32_t kSpeed = 1080;        // f32
inline constexpr uint32_t kStateFlight = 0;
inline constexpr uint32_t kStateArmed = 1;
inline constexpr uint32_t kStateFinished = 2;
inline constexpr uint32_t kTrackBlockingFlags = 0x103;
inline constexpr uint32_t kRotationOrder = 4;
inline constexpr uint32_t kSlotStrikeWord = 32;
inline constexpr uint32_t kSlotAfterFlight = 77;
inline constexpr uint32_t kAfterFlightArg = 4;
inline constexpr uint32_t kSlotStrike = 122;    // of the character, fourteen words
inline constexpr uint32_t kStrikeKind = 0x20;
inline constexpr uint32_t kStrikeForceBits = 0x41200000u;  // 10.0
inline constexpr uint32_t kSoundDetonate = 0x1AF005A1u;
inline constexpr uint32_t kScaleOneBits = 0x3F800000u;
inline constexpr uint32_t kContactFlags = 10;   // u16 of the scene object's model record
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kScenePosition = 200;  // Vec4 of the scene object
inline constexpr uint32_t kRecord = 1024;       // the 56-byte parameter record
inline constexpr uint32_t kModelRecordKey = 1024;
inline constexpr uint32_t kModelItemParam = 1028;
inline constexpr uint32_t kCompanionType = 1040;
inline constexpr uint32_t kCompanionModel = 1044;
inline constexpr uint32_t kCompanion = 1084;
inline constexpr uint32_t kSize = 1088;
inline constexpr uint32_t kStartSpeedBits = 0x3F19999Au;  // 0.6
inline constexpr uint32_t kSlotSetupWithout = 14;
inline constexpr uint32_t kLinkedBitsCleared = 2;
inline constexpr uint32_t kLinkedBitsSet = 1;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kCompanionPoint = 0x10000058u;
inline constexpr uint32_t kSoundFlight = 0x1AF005A0u;
inline constexpr uint32_t kReleasedBit = 0x20;  // in the companion's GameObject +552
}  // namespace CompanionSpawnerObject

// DirectedMoverObject: slides out from its home point along a direction and back.
namespace DirectedMoverObject {
inline constexpr uint32_t kState = 1020;       // 0 home, 1 extending, 2 extended, 3 retracting
inline constexpr uint32_t kDirection = 1024;   // Vec4
inline constexpr uint32_t kFlags = 1040;
inline constexpr uint32_t kSpeed = 1044;       // f32
inline constexpr uint32_t kTravelSq = 1048;    // f32 squared travel distance
inline constexpr uint32_t kDistanceSq = 1052;  // f32 squared distance after the last step
inline constexpr uint32_t kStates = 4;
inline constexpr uint32_t kStateHome = 0;
inline constexpr uint32_t kStateExtending = 1;
inline constexpr uint32_t kStateExtended = 2;
inline constexpr uint32_t kStateRetracting = 3;
inline constexpr uint32_t kMessageExtended = 0x10;
inline constexpr uint32_t kMessageRetracted = 0x20;
inline constexpr uint32_t kNotifySlot = 1;
inline constexpr uint32_t kScenePosition = 200;
inline constexpr uint32_t kSize = 1056;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kRotationOrder = 4;
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kSceneRotation = 216;
}  // namespace DirectedMoverObject

// The bound companion: created at the default point and bound to an owner's attachment point.
namespace BoundCompanion {
inline constexpr uint32_t kCreateFlags = 2;
inline constexpr uint32_t kScaleOneBits = 0x3F800000u;
inline constexpr uint32_t kFailedBinding = 0x20;  // in GameObject +552
}  // namespace BoundCompanion

// SlotCarrierObject: the fields the carried-object placement reads.
namespace SlotCarrierPlacement {
inline constexpr uint32_t kSlot = 1024;      // s32 resource slot of the carried object
inline constexpr uint32_t kNodeHeight = 8;   // f32 y of a ResourceNode's placement
inline constexpr uint32_t kSlotTypeDescriptor = 0;
}  // namespace SlotCarrierPlacement

// PlacedPathRiderObject: a path rider that starts at its placement point.
namespace PlacedPathRiderObject {
inline constexpr uint32_t kModeByte = 848;
inline constexpr uint32_t kFollower = 1164;
inline constexpr uint32_t kSpeed = 1168;
inline constexpr uint32_t kLinkedId = 1172;
inline constexpr uint32_t kCameraFlag = 1176;  // byte
inline constexpr uint32_t kWord1180 = 1180;
inline constexpr uint32_t kSize = 1184;
inline constexpr uint32_t kRearmBit = 1u << 17;  // in GameObject +952
inline constexpr uint8_t kModeBit = 0x10;
inline constexpr uint32_t kScenePosition = 200;
}  // namespace PlacedPathRiderObject

// AnimatedGroupObject: the fields its mode methods use.
namespace AnimatedGroupObject {
inline constexpr uint32_t kTimerRemaining = 1224;  // f32, the base's timer pair
inline constexpr uint32_t kTimerStart = 1228;
inline constexpr uint32_t kMode = 1520;             // 0 follow the character, 1 aim at MarkerPoint
inline constexpr uint32_t kSpawnOwnerId = 1116;     // of the spawned object
inline constexpr uint32_t kModeFollow = 0;
inline constexpr uint32_t kModeMarker = 1;
inline constexpr uint32_t kMessageMarker = 1;
inline constexpr uint32_t kMessageFollow = 2;
inline constexpr uint32_t kFollowSecondsBits = 0x41200000u;  // 10.0
inline constexpr uint32_t kSpawnKey41 = 0x410000F2u;
inline constexpr uint32_t kSpawnKey42Follow = 0x42000060u;
inline constexpr uint32_t kSpawnKey42Marker = 0x42000079u;
inline constexpr uint32_t kSpawnScene = 0;          // spawn record: scene object pointer
inline constexpr uint32_t kSpawnPosition = 4;       // spawn record: four f32
inline constexpr uint32_t kSceneRotation = 216;
inline constexpr uint32_t kScenePosition = 200;
}  // namespace AnimatedGroupObject

// BareGroupObject: a growing, drifting shape.
namespace BareGroupObject {
inline constexpr uint32_t kVelocity = 1020;  // Vec4
inline constexpr uint32_t kScale = 1036;     // Vec4
inline constexpr uint32_t kSceneScale = 232;
inline constexpr uint32_t kScenePosition = 200;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kModelRecord = 0x01000167u;
inline constexpr uint32_t kModelItem = 0x0200029Eu;
inline constexpr float kClampedScaleX = 9.0f;
inline constexpr uint32_t kSlotStrikeWord = 32;
inline constexpr uint32_t kSlotHitCharacter = 121;  // of the character, six words
inline constexpr uint32_t kHitKind = 0x20;
inline constexpr uint32_t kGroupMessage = 1;
}  // namespace BareGroupObject

// KeyedSmallObjectC's character placement.
namespace KeyedSmallObjectCPlacement {
inline constexpr uint32_t kNodeKey1 = 0x41000007u;
inline constexpr uint32_t kNodeKey2 = 0x42000001u;
inline constexpr uint32_t kPlacementNode = 0x4A000022u;
}  // namespace KeyedSmallObjectCPlacement

// BeamChainObject: a point chain that works as a beam.
namespace BeamChainObject {
inline constexpr uint32_t kSize = 1348;
inline constexpr uint32_t kSceneFlags = 952;    // bit 0 scene geometry, bit 1 scene objects
inline constexpr uint32_t kActiveState = 1;     // of GameObject +956
inline constexpr uint32_t kPlaced = 1260;       // ten bytes
inline constexpr uint32_t kPoints = 10;
inline constexpr uint32_t kCount = 1270;        // u16
inline constexpr uint32_t kMask = 1272;         // u16
inline constexpr uint32_t kLength = 1308;       // f32
inline constexpr uint32_t kTarget = 1328;       // Vec4
inline constexpr uint32_t kHitCharacter = 1344; // byte
inline constexpr uint32_t kScenePosition = 200;
inline constexpr uint32_t kSceneYaw = 220;
inline constexpr uint32_t kQuerySize = 208;
inline constexpr uint16_t kSurfaceReacts = 0x80;
inline constexpr uint32_t kSlotStruck = 78;     // of the struck object: (query)
inline constexpr uint32_t kSlotBlocks = 51;     // of the slot-0 object: (position, vector)
inline constexpr uint32_t kSlotStrikeWord = 32;
inline constexpr uint32_t kSlotStrike = 122;    // of the character, fourteen words
inline constexpr uint32_t kStrikeKind = 0x20;
inline constexpr uint32_t kStrikeStrengthBits = 0x3E99999Au;  // 0.3
inline constexpr float kKnockBackZ = 2.0f;
inline constexpr uint32_t kRotationOrder = 4;
inline constexpr uint32_t kMatrixSize = 64;
}  // namespace BeamChainObject

// LaunchedObject: thrown along a direction, then flies, waits, lobs and explodes.
namespace LaunchedObjectFields {
inline constexpr uint32_t kState = 1020;       // 0 waiting, 1 flying, 2 exploding, 3 finished
inline constexpr uint32_t kParams = 1024;      // twelve words; the low byte of the first holds flags
inline constexpr uint32_t kParamWords = 12;
inline constexpr uint32_t kLobRangeSq = 1032;  // f32
inline constexpr uint32_t kLobSpeed = 1036;    // f32
inline constexpr uint32_t kWaitTime = 1044;    // f32
inline constexpr uint32_t kHitRangeSq = 1048;  // f32
inline constexpr uint32_t kSpread = 1052;      // f32
inline constexpr uint32_t kLifetime = 1056;    // f32
inline constexpr uint32_t kEffectKey = 1060;
inline constexpr uint32_t kEffectType = 1064;
inline constexpr uint32_t kItemId = 1068;
inline constexpr uint32_t kFloorOffset = 1072; // f32
inline constexpr uint32_t kVelocity = 1076;    // Vec4
inline constexpr uint32_t kTurn = 1092;        // Vec4 axis and angle
inline constexpr uint32_t kWaitTimer = 1108;   // CountdownTimer
inline constexpr uint32_t kLifeTimer = 1116;   // CountdownTimer
inline constexpr uint32_t kBlinkPhase = 1124;  // f32
inline constexpr uint32_t kBlinkStep = 1128;   // f32
inline constexpr uint8_t kFlagBlink = 0x01;
inline constexpr uint8_t kFlagLifetime = 0x02;
inline constexpr uint32_t kModelRecord = 0x010000EDu;
inline constexpr uint32_t kDefaultItem = 0x020001D3u;
inline constexpr uint32_t kMarkerOptions = 0x14;
inline constexpr uint32_t kMarkerItem = 0x0200005Fu;
inline constexpr uint32_t kMarkerRecord = 0x0100000Du;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kObjectFlags = 8;
inline constexpr uint32_t kHeightAnswerSize = 48;
inline constexpr uint32_t kHeightAnswerWord = 32;
inline constexpr uint32_t kSceneRotation = 216;  // Vec4
inline constexpr uint32_t kScenePosition = 200;  // Vec4
inline constexpr uint32_t kStates = 4;
inline constexpr uint32_t kStateWaiting = 0;
inline constexpr uint32_t kStateFlying = 1;
inline constexpr uint32_t kStateExploding = 2;
inline constexpr uint32_t kStateFinished = 3;
inline constexpr uint32_t kSoundLanding = 0x1AF005A2u;
inline constexpr uint32_t kSoundExplosion = 0x1AF005A8u;
inline constexpr uint32_t kRotationOrder = 4;
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kSlotStrikeWord = 32;
inline constexpr uint32_t kSlotAboveFloor = 40;
inline constexpr uint32_t kSlotAfterFlight = 77;
inline constexpr uint32_t kAfterFlightArg = 4;
inline constexpr uint32_t kSlotStrike = 122;     // of the character, fourteen words
inline constexpr uint32_t kStrikeKind = 0x20;
inline constexpr uint32_t kStrikeForceBits = 0x41200000u;  // 10.0
inline constexpr uint32_t kScaleOneBits = 0x3F800000u;
inline constexpr uint32_t kBlinkStepBits = 0x3D23D70Au;    // 0.04
inline constexpr uint32_t kAttachHead = 316;     // scene object: list node (+4) of the first item
inline constexpr uint32_t kItemNode = 4;
inline constexpr uint32_t kItemTint = 76;        // four f32
inline constexpr uint32_t kItemFlags = 100;      // byte
inline constexpr uint8_t kItemTinted = 0x04;
inline constexpr uint32_t kOptionBits = 604;     // GameObject byte
inline constexpr uint8_t kOptionAboveFloor = 0x04;
inline constexpr uint32_t kSize = 1132;
}  // namespace LaunchedObjectFields

// TintedOwnerObject: a GameObject owning one further object, with packed colours and tuning.
namespace TintedOwnerObject {
inline constexpr uint32_t kWords1020 = 1020;   // nine zero words up to +1052
inline constexpr uint32_t kClearedWords = 9;
inline constexpr uint32_t kTypeA = 1056;
inline constexpr uint32_t kTypeB = 1060;
inline constexpr uint32_t kWord1080 = 1080;
inline constexpr uint32_t kFloat1084 = 1084;
inline constexpr uint32_t kOwned = 1088;
inline constexpr uint32_t kColourA = 1092;
inline constexpr uint32_t kColourB = 1096;
inline constexpr uint32_t kFloat1100 = 1100;
inline constexpr uint32_t kFloat1104 = 1104;
inline constexpr uint32_t kTimer = 1108;       // CountdownTimer
inline constexpr uint32_t kWord1116 = 1116;
inline constexpr uint32_t kFloat1120 = 1120;
inline constexpr uint32_t kSize = 1124;
inline constexpr uint32_t kTypeAValue = 0x0100000Du;
inline constexpr uint32_t kTypeBValue = 0x060000CDu;
inline constexpr uint32_t kColourAValue = 0xFF00FFFFu;
inline constexpr uint8_t kColourBBytes[4] = {0x40, 0x7F, 0x00, 0x50};
inline constexpr uint32_t kFloat1084Bits = 0x41F00000u;  // 30.0
inline constexpr uint32_t kFloat1100Bits = 0x3ECCCCCDu;  // 0.4
inline constexpr uint32_t kFloat1104Bits = 0x41A00000u;  // 20.0
inline constexpr uint32_t kTimerBits = 0x40400000u;      // 3.0
inline constexpr uint32_t kFloat1120Bits = 0x42480000u;  // 50.0
inline constexpr uint32_t kListenerEntry = 568;
inline constexpr uint32_t kNotifyKey1 = 0x41000155u;
inline constexpr uint32_t kNotifyKey2 = 0x42000001u;
inline constexpr uint32_t kNotifyMessage = 0x40;
}  // namespace TintedOwnerObject

// SlotCarrierObject: rises from and sinks to its base point carrying a slot's object.
namespace SlotCarrierObject {
inline constexpr uint32_t kState = 1020;       // 0..6
inline constexpr uint32_t kSlot = 1024;        // s32: 1..5 carried, 6 the launch ring
inline constexpr uint32_t kGuard = 1028;       // byte
inline constexpr uint32_t kParamWord = 1032;
inline constexpr uint32_t kSpeed = 1036;       // f32
inline constexpr uint32_t kRiseSq = 1040;      // f32
inline constexpr uint32_t kDistanceSq = 1044;  // f32
inline constexpr uint32_t kTimer = 1048;       // CountdownTimer
inline constexpr uint32_t kSize = 1056;
inline constexpr uint32_t kStates = 7;
inline constexpr uint32_t kStateRest = 0;
inline constexpr uint32_t kStateWait = 1;
inline constexpr uint32_t kStateSinking = 2;
inline constexpr uint32_t kStateBase = 3;
inline constexpr uint32_t kStateRising = 4;
inline constexpr uint32_t kStateTop = 5;
inline constexpr uint32_t kStateReleased = 6;
inline constexpr uint32_t kRingSlot = 6;
inline constexpr uint32_t kForwardSlot = 7;
inline constexpr uint32_t kSkippedForwardSlot = 2;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kSoundArrive = 0x1AF005A6u;
inline constexpr uint32_t kSoundRelease = 0x1AF005A7u;
inline constexpr uint32_t kWaitSecondsBits = 0x3F800000u;  // 1.0
inline constexpr uint32_t kParamRecord = 24;   // message record: pointer to the pair data
inline constexpr uint32_t kParamValue = 4;     // word of the first pair
inline constexpr uint32_t kLoadState = 16;     // of a ResourceNode
inline constexpr uint32_t kRingCount = 5;
inline constexpr uint32_t kRingKey41 = 0x41000175u;
inline constexpr uint32_t kRingKey42 = 0x41000001u;
inline constexpr uint32_t kRingRecordWords = 12;
inline constexpr uint32_t kScenePosition = 200;
}  // namespace SlotCarrierObject

// The group classes: the timed animated base, the animated group object, the bare group object
// and the parameter-block group object, and the small methods beside them.
namespace GroupObjects {
inline constexpr uint32_t kTimedBaseTimer = 1504;     // CountdownTimer of AnimatedTimedBase
inline constexpr uint32_t kBareSize = 1052;
inline constexpr uint32_t kAnimatedSize = 1524;
inline constexpr uint32_t kParamBlockSize = 1200;
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kSetupTimer = 1224;         // the base's timer pair
inline constexpr uint32_t kSetupSecondsBits = 0x40400000u;  // 3.0
inline constexpr uint32_t kMode = 1520;
inline constexpr uint32_t kPuffType = 0x0400006Au;
inline constexpr uint32_t kLifeWord = 944;
inline constexpr uint32_t kRecordKey = 1188;
inline constexpr uint32_t kItemParam = 1192;
inline constexpr uint32_t kWord1196 = 1196;
inline constexpr uint32_t kRecordKeyValue = 0x010000EDu;
inline constexpr uint32_t kItemParamValue = 0x020000DBu;
inline constexpr uint32_t kWord1196Bits = 0x41A00000u;  // 20.0
inline constexpr uint32_t kToggle = 1020;             // u16
inline constexpr uint32_t kToggleOn = 1;
inline constexpr uint32_t kToggleOff = 0x1000;
inline constexpr uint32_t kVariantModel = 0x02000175u;
inline constexpr uint32_t kWords1028 = 1028;          // eight words
inline constexpr uint32_t kClearedWords = 8;
}  // namespace GroupObjects

// KeyedSmallObjectC: a SmallObject keyed by two keys with two parameters.
namespace KeyedSmallObjectC {
inline constexpr uint32_t kParamA = 140;
inline constexpr uint32_t kParamB = 144;
inline constexpr uint32_t kKey = 220;
inline constexpr uint32_t kKey2 = 224;
inline constexpr uint32_t kSize = 300;
}  // namespace KeyedSmallObjectC

// The placed-object group's destructors: an owned object and the follower-chain node.
namespace PlacedGroupDestruct {
inline constexpr uint32_t kOwned = 1028;        // TimerVariantObject
inline constexpr uint32_t kChainNode = 884;     // ParamBlockObject's follower-chain ListNode
inline constexpr uint32_t kSlotDelete = 0;
}  // namespace PlacedGroupDestruct

// The chained wave drivers and the arc-rate object.
namespace ChainWave {
inline constexpr uint32_t kAngle = 1024;       // f32, DriveChainWaveFromAngle
inline constexpr uint32_t kArcState = 1020;    // u16: 0 rising, 1 falling, other holding
inline constexpr uint32_t kArcStep = 1024;     // f32
inline constexpr uint32_t kArcAngle = 1028;    // f32
inline constexpr uint32_t kTravelWord = 1020;  // cleared by the travelling wave
inline constexpr uint32_t kFullTurnBits = 0x40C90FDBu;  // 6.2831855
inline constexpr uint32_t kHalfTurnBits = 0x40490FDBu;  // 3.1415927
inline constexpr float kAmplitude = 2.0f;
inline constexpr float kBase = 2.0f;
inline constexpr uint32_t kSlotTypeDescriptor = 0;
}  // namespace ChainWave

// TimedPairObject and the rate objects: bobbing and spinning placed objects.
namespace BobSpin {
inline constexpr uint32_t kPhase = 1176;         // f32, TimedPairObject
inline constexpr uint32_t kAmplitude = 1180;     // f32
inline constexpr uint32_t kOffsetY = 1100;       // f32, TimedObject offset vector y
inline constexpr uint32_t kRate = 1020;          // f32, rate objects
inline constexpr uint32_t kFactor = 1024;        // f32
inline constexpr uint32_t kSceneAngleZ = 224;    // f32
inline constexpr uint32_t kPairModel = 0x0200000Eu;
inline constexpr uint32_t kRateModel = 0x020000DAu;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kParamRecord = 24;     // message record: pointer to the pair data
inline constexpr uint32_t kParamValue = 4;
}  // namespace BobSpin

// The timed rate objects and the eight-slot sequencer.
namespace TimedRate {
inline constexpr uint32_t kASpeed = 1176;       // f32
inline constexpr uint32_t kAFactor = 1180;      // f32
inline constexpr uint32_t kAPhase = 1184;       // f32
inline constexpr uint32_t kAAmplitude = 1188;   // f32
inline constexpr uint32_t kOffset = 1096;       // Vec4, the TimedObject offset vector
inline constexpr uint32_t kBLevel = 1176;       // f32
inline constexpr uint32_t kBStep = 1180;        // f32
inline constexpr uint32_t kBThreshold = 1184;   // f32
inline constexpr uint32_t kSceneAngleX = 216;   // f32
inline constexpr uint32_t kModel = 0x02000175u;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kTiltedBits = 0xBFC90FDBu;  // -pi/2
inline constexpr uint32_t kParamRecord = 24;
inline constexpr uint32_t kParamValue = 4;
}  // namespace TimedRate

namespace TimerArcObject {
inline constexpr uint32_t kPhases = 1028;   // eight f32
inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kRate = 1060;     // f32
inline constexpr uint32_t kSpacing = 1064;  // f32
inline constexpr uint32_t kMessage = 1;
}  // namespace TimerArcObject

// The riser and extender placement methods.
namespace RiserPlacement {
inline constexpr uint32_t kStartPoint = 672;     // GameObject start point, Vec4
inline constexpr uint32_t kSnapshot = 704;       // GameObject snapshot position, Vec4
inline constexpr uint32_t kPendingMessage = 1044;
inline constexpr uint32_t kOffset = 1056;        // Vec4
inline constexpr uint32_t kScenePosition = 200;
inline constexpr uint32_t kSceneAngles = 216;    // f32 about X, Y, Z
inline constexpr uint32_t kMatrixSize = 64;
}  // namespace RiserPlacement

namespace ExtenderParams {
inline constexpr uint32_t kExtendStep = 1020;
inline constexpr uint32_t kRetractStep = 1024;
inline constexpr uint32_t kFullExtension = 1028;
inline constexpr uint32_t kHoldTime = 1032;
inline constexpr uint32_t kPauseTime = 1036;
inline constexpr uint32_t kSixth = 1040;
inline constexpr uint32_t kNodeWord72 = 72;
inline constexpr uint32_t kExtension = 1048;
inline constexpr uint32_t kTimer = 1052;      // CountdownTimer
inline constexpr uint32_t kCreditId = 1060;
inline constexpr uint32_t kPhase = 1044;       // 0 waiting, 1 extending, 2 holding, 3 retracting
inline constexpr uint32_t kCredited = 1036;    // u32 of the credited object, incremented
inline constexpr uint32_t kModel = 0x020000DDu;
inline constexpr uint32_t kSoundExtended = 0x1AF00169u;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kNegativeMark = 1;   // of GameObject +956
inline constexpr uint32_t kEventMessage = 32;  // to the active character
}  // namespace ExtenderParams

// The model set-ups and the messages to the active character.
namespace ModelSetups {
inline constexpr uint32_t kHeldId = 1024;
inline constexpr uint32_t kRotationMode = 128;   // scene byte
inline constexpr uint8_t kRotationModeValue = 5;
inline constexpr uint32_t kSceneScale = 232;     // Vec4
inline constexpr uint32_t kScaleBits = 0x40400000u;  // 3.0
inline constexpr uint32_t kIdModel = 0x040000B7u;
inline constexpr uint32_t kModelE1 = 0x020000E1u;
inline constexpr uint32_t kModelE2 = 0x020000E2u;
inline constexpr uint32_t kModelE2Type = 0x010000A2u;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kEventSize = 76;
inline constexpr uint32_t kEventWord56 = 56;
inline constexpr uint32_t kEventWord68 = 68;
inline constexpr uint32_t kSlotStrikeWord = 32;
inline constexpr uint32_t kSlotMessage = 121;    // of the character, six words
inline constexpr uint32_t kMessage = 32;
}  // namespace ModelSetups

// The path convoy: a spawner of seven travellers and the follower chain of GameObject +884.
namespace PathConvoy {
inline constexpr uint32_t kChainNode = 884;       // GameObject ListNode
inline constexpr uint32_t kTimer = 1020;          // spawner CountdownTimer
inline constexpr uint32_t kPathId = 1028;         // spawner
inline constexpr uint32_t kFollower = 1028;       // traveller: owned PathFollowerTimed
inline constexpr uint32_t kLastAnimation = 1032;  // traveller
inline constexpr uint32_t kAnimationIndex = 1036; // traveller
inline constexpr uint32_t kFollowerSize = 92;
inline constexpr uint32_t kFollowerPosition = 8;  // Vec4 of the follower
inline constexpr uint32_t kNoPath = 0xFFFFFFFFu;
inline constexpr uint32_t kEmptyPath = 0x0B000000u;
inline constexpr uint32_t kSpawnKey41 = 0x410000B4u;
inline constexpr uint32_t kSpawnKey42 = 0x42000001u;
inline constexpr uint32_t kSpawnCount = 7;
inline constexpr uint32_t kSpawnRecordSize = 8;   // {animation ID, f32 x offset}
inline constexpr uint32_t kSpawnAnimation = 0;
inline constexpr uint32_t kSpawnOffset = 4;
inline constexpr float kAdvanceStep = 0.1f;
inline constexpr uint32_t kTimerBits = 0x40800000u;  // 4.0
inline constexpr uint32_t kAttachHead = 316;      // scene object: list node (+4) of the first item
inline constexpr uint32_t kItemNode = 4;
inline constexpr uint32_t kItemWord28 = 28;
inline constexpr uint32_t kSlotItemAnimate = 6;
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kScenePosition = 200;
}  // namespace PathConvoy

// ParamBlockObject: a GameObject with a countdown timer and a parameter block member.
namespace ParamBlockObject3024E8 {
inline constexpr uint32_t kEventId = 588;
inline constexpr uint32_t kWord592 = 592;
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kModelType = 856;
inline constexpr uint32_t kLifeWord = 944;
inline constexpr uint32_t kAnimation = 964;
inline constexpr uint32_t kEventCount = 968;
inline constexpr uint32_t kWord1020 = 1020;
inline constexpr uint32_t kValue = 1024;         // f32, read by model entry 0
inline constexpr uint32_t kTimer = 1028;         // CountdownTimer
inline constexpr uint32_t kParamBlock = 1036;
inline constexpr uint32_t kRecordType = 40;      // resource record
inline constexpr uint32_t kRecordVariant = 44;
inline constexpr uint32_t kRecordSeconds = 56;   // s32
inline constexpr uint32_t kEventRecordId = 12;
inline constexpr int32_t kDefaultSeconds = 10;
inline constexpr uint32_t kSetupModel = 0x0300002Eu;
inline constexpr uint32_t kSwitchedModel = 0x03000030u;
inline constexpr uint32_t kEffectType = 0x0400006Au;
inline constexpr uint32_t kDefaultAnimation = 0x09000004u;
inline constexpr uint32_t kSwitchAnimation = 0x0900002Au;
inline constexpr uint32_t kCycleEvent = 0x16000001u;
inline constexpr uint32_t kValueBits = 0x41200000u;  // 10.0
inline constexpr uint32_t kSlotParamBlock = 83;
inline constexpr uint32_t kAttachHead = 316;
inline constexpr uint32_t kItemNode = 4;
}  // namespace ParamBlockObject3024E8

// The saved one-bit flags of GameObject +956 and TimerIdObjectB's set-up.
namespace SavedFlags {
inline constexpr uint32_t kBit0 = 1;
inline constexpr uint32_t kBit3 = 8;
inline constexpr uint32_t kTimerId = 1028;   // TimerIdObjectB: s32 ID
inline constexpr uint32_t kSeconds = 1032;   // f32
}  // namespace SavedFlags

// CycleSelectorObject: turns to the heading of its index and spins four of its five parts.
namespace CycleSelectorObject {
inline constexpr uint32_t kParts = 1020;     // five part pointers
inline constexpr uint32_t kPartCount = 5;
inline constexpr uint32_t kRunningAngle = 1040;
inline constexpr uint32_t kHeading = 1044;
inline constexpr uint32_t kTarget = 1048;
inline constexpr uint32_t kIndex = 1056;
inline constexpr uint32_t kCount = 1052;
inline constexpr uint32_t kRotationMode = 128;   // scene byte
inline constexpr uint8_t kRotationModeValue = 4;
inline constexpr uint32_t kTransformFlags = 124; // part byte
inline constexpr uint8_t kTransformFlagsValue = 0x13;
inline constexpr uint32_t kRotation = 216;       // Vec4, +220 the heading
inline constexpr uint32_t kRecord = 0x010000A2u;
inline constexpr float kStep = 0.02f;
}  // namespace CycleSelectorObject

// WeightSwitch: a TimedObject that sinks under weight and rises again.
namespace WeightSwitchFields {
inline constexpr uint32_t kState = 1176;        // u16 0..4
inline constexpr uint32_t kUpState = 1178;      // u16
inline constexpr uint32_t kDownState = 1180;    // u16
inline constexpr uint32_t kRiseStep = 1184;     // f32
inline constexpr uint32_t kSinkStep = 1188;     // f32
inline constexpr uint32_t kTravel = 1192;       // f32
inline constexpr uint32_t kWord1196 = 1196;
inline constexpr uint32_t kProgressFlag = 1200;
inline constexpr uint32_t kBottomValue = 1204;
inline constexpr uint32_t kHalf1208 = 1208;     // u16
inline constexpr uint32_t kRiseStepBits = 0x3BA3D70Au;  // 0.005
inline constexpr uint32_t kSinkStepBits = 0x3C23D70Au;  // 0.01
inline constexpr uint32_t kTravelBits = 0x3F800000u;    // 1.0
inline constexpr uint32_t kLinkedState = 1212;     // LinkedWeightSwitch: the linked object's state
inline constexpr uint32_t kLinkedActedOn = 1216;   // the linked state last acted on
inline constexpr uint32_t kLinkedSize = 1220;
inline constexpr uint32_t kHeight = 1028;         // f32, the switch top
inline constexpr uint32_t kLoadThreshold = 1088;  // f32
inline constexpr uint32_t kUpPosition = 1112;     // Vec4
inline constexpr uint32_t kDownPosition = 1128;   // Vec4
inline constexpr uint32_t kAttachmentHead = 316;  // scene object: first attachment's link (+4 into it)
inline constexpr uint32_t kAttachmentLink = 4;
inline constexpr uint32_t kAttachmentWord = 28;   // attachment: first argument of its variant slot
inline constexpr uint32_t kSlotVariant = 6;
inline constexpr uint32_t kModelUp = 0x02000293u;
inline constexpr uint32_t kModelDown = 0x02000294u;
inline constexpr uint32_t kModelType = 0x010000A2u;
inline constexpr uint32_t kRecordHalf224 = 224;   // model record u16
inline constexpr uint32_t kRecordFloat228 = 228;  // model record f32
inline constexpr uint16_t kRecordHalfValue = 16;
inline constexpr uint32_t kRecordFloatBits = 0x3F000000u;  // 0.5
inline constexpr uint32_t kSoundUp = 0x1AF0002Bu;
inline constexpr uint32_t kSoundDown = 0x1AF0002Cu;
inline constexpr uint32_t kStayDownFlag = 1u << 0;  // of +952
inline constexpr uint32_t kSendValueFlag = 1u << 8;  // of +952
inline constexpr uint32_t kPairCapacity = 10;
inline constexpr uint16_t kUp = 0;
inline constexpr uint16_t kDown = 1;
inline constexpr uint16_t kRising = 2;
inline constexpr uint16_t kSinking = 3;
inline constexpr uint16_t kLocked = 4;
}  // namespace WeightSwitchFields

// TimedRiserObject fields beyond the placement ones.
namespace TimedRiserFields {
inline constexpr uint32_t kRaiseHeight = 1020;
inline constexpr uint32_t kLoweredHeight = 1024;
inline constexpr uint32_t kRampHeight = 1028;
inline constexpr uint32_t kRaiseRate = 1032;
inline constexpr uint32_t kLowerRate = 1036;
inline constexpr uint32_t kCountdown = 1040;
inline constexpr uint32_t kSoundList = 1072;   // two words
inline constexpr uint32_t kCountdownRunning = 1080;  // byte
inline constexpr uint32_t kMovingSound = 1048;
inline constexpr uint32_t kArrivedSound = 1052;
inline constexpr uint32_t kModel = 0x02000062u;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kStateRaised = 1;
inline constexpr uint32_t kStateLowered = 2;
inline constexpr uint32_t kStateStopped = 8;
inline constexpr uint32_t kStateRaising = 16;
inline constexpr uint32_t kStateLowering = 32;
inline constexpr uint32_t kMessageRaise = 8;
inline constexpr uint32_t kMessageCountdown = 16;
}  // namespace TimedRiserFields

// The point-chain subclasses: the chain's points and their count.
namespace PointChainFields {
inline constexpr uint32_t kPoints = 1060;  // ten Vec4
inline constexpr uint32_t kCount = 1270;   // u16
inline constexpr uint32_t kModel = 0x02000195u;
}  // namespace PointChainFields

// The phase broadcasters: a one-pair parameter list sent to attachment slots 0..7.
namespace PhaseBroadcast {
inline constexpr uint32_t kSpeed = 1020;   // f32 per update
inline constexpr uint32_t kPhase = 1024;   // f32
inline constexpr uint32_t kRunning = 1u << 0;  // of GameObject +956
inline constexpr uint32_t kSlotPhases = 1028;  // TimerObjectA: eight f32
inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kPairKey = 0x48000003u;
inline constexpr uint32_t kListData = 24;      // PairArray: the elements' block
inline constexpr uint32_t kSaveMask = 15;      // CycleSelectorObject: saved index bits
}  // namespace PhaseBroadcast

// The placed-object group's small-object classes and the activation flag.
namespace PlacedSmallObjects {
inline constexpr uint32_t kSize = 296;
inline constexpr uint32_t kActivationFlag = 0x4400013Cu;
}  // namespace PlacedSmallObjects
