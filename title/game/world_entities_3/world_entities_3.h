// World-entity classes, third group: the two clone groups and their elements, the leaper, the
// polygon-area host and its particle node. Layouts of the records these classes own.
#pragma once

#include <cstdint>

// ScatterCloneGroup: a game object (1060 bytes) whose elements wander inside an area.
namespace ScatterCloneGroup {
inline constexpr uint32_t kParams = 1020;       // CloneParams block; its first word the area reference
inline constexpr uint32_t kAreaRef = 1020;      // AssetRefB, owned
inline constexpr uint32_t kPlaceRadius = 1024;  // f32
inline constexpr uint32_t kSpeedA = 1028;       // f32
inline constexpr uint32_t kSpeedB = 1032;       // f32
inline constexpr uint32_t kHeight = 1036;       // f32
inline constexpr uint32_t kFlags = 1040;        // CloneParams::kFlag*
inline constexpr uint32_t kElements = 1044;     // ScatterClone array, count word in front
inline constexpr uint32_t kCount = 1048;
inline constexpr uint32_t kLiftRadius = 1052;   // f32
inline constexpr uint32_t kLiftAmount = 1056;   // f32
inline constexpr uint32_t kSize = 1060;
inline constexpr uint32_t kDefaultHeightBits = 0x3F000000u;  // 0.5
}  // namespace ScatterCloneGroup

// CloneParams: the group's +1020..+1040 as the elements see them.
namespace CloneParams {
inline constexpr uint32_t kArea = 0;
inline constexpr uint32_t kPlaceRadius = 4;
inline constexpr uint32_t kSpeedA = 8;
inline constexpr uint32_t kSpeedB = 12;
inline constexpr uint32_t kHeight = 16;
inline constexpr uint32_t kFlags = 20;          // byte
inline constexpr uint8_t kFlagKeepRotation = 0x01;
inline constexpr uint8_t kFlagFlat = 0x02;
}  // namespace CloneParams

// ScatterClone: one 28-byte element of a ScatterCloneGroup.
namespace ScatterClone {
inline constexpr uint32_t kItem = 0;            // model item, owned
inline constexpr uint32_t kHeading = 4;
inline constexpr uint32_t kPitch = 8;
inline constexpr uint32_t kTargetHeading = 12;
inline constexpr uint32_t kTargetPitch = 16;
inline constexpr uint32_t kSpeed = 20;
inline constexpr uint32_t kTargetSpeed = 24;
inline constexpr uint32_t kSize = 28;
}  // namespace ScatterClone

// PointCloneGroup: a game object (1032 bytes) whose elements fly between the points of a path.
namespace PointCloneGroup {
inline constexpr uint32_t kPathRef = 1020;      // AssetRef, owned
inline constexpr uint32_t kElements = 1024;     // PointClone array, count word in front
inline constexpr uint32_t kCount = 1028;
inline constexpr uint32_t kSize = 1032;
}  // namespace PointCloneGroup

// PointClone: one 36-byte element of a PointCloneGroup.
namespace PointClone {
inline constexpr uint32_t kItem = 0;            // model item, owned
inline constexpr uint32_t kTarget = 4;          // the four words of the target point
inline constexpr uint32_t kSpeed = 20;          // f32
inline constexpr uint32_t kSpeedFactor = 24;    // f32
inline constexpr uint32_t kClosest = 28;        // f32 smallest squared distance since the pick
inline constexpr uint32_t kIndex = 32;          // s32 current target point
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kFarBits = 0x7F7FFFFFu;  // the largest finite float
}  // namespace PointClone

// Leaper: a game object (1048 bytes) that walks a path by leaps.
namespace Leaper {
inline constexpr uint32_t kLeapOffset = 704;    // Vec4 measured leap offset
inline constexpr uint32_t kTakeOff = 740;       // Vec4 take-off point
inline constexpr uint32_t kPathId = 1020;
inline constexpr uint32_t kPointIndex = 1024;   // s32
inline constexpr uint32_t kStepLength = 1028;   // f32
inline constexpr uint32_t kTriggerRadius = 1032;  // f32
inline constexpr uint32_t kHeading = 1036;      // f32
inline constexpr uint32_t kScale = 1040;        // f32
inline constexpr uint32_t kScaleMode = 1044;    // byte
inline constexpr uint32_t kNextScaleMode = 1045;  // byte
inline constexpr uint32_t kStopFlag = 1046;     // byte
inline constexpr uint32_t kSize = 1048;
}  // namespace Leaper

// PolygonAreaNode: a scatter emitter (880 bytes) confined to a polygon outline.
namespace PolygonAreaNode {
inline constexpr uint32_t kSpawnCentre = 620;   // Vec4
inline constexpr uint32_t kOutline = 636;       // OutlineVertex array, owned
inline constexpr uint32_t kCellOffsets = 640;   // 9 x Vec4
inline constexpr uint32_t kCells = 784;         // 4 x {cell index, display mode}
inline constexpr uint32_t kFloor = 816;         // f32
inline constexpr uint32_t kVertexCount = 820;   // s32
inline constexpr uint32_t kSpread = 828;        // f32
inline constexpr uint32_t kInitialCount = 832;  // s32
inline constexpr uint32_t kJitterAmplitude = 836;
inline constexpr uint32_t kJitterTargetA = 840;
inline constexpr uint32_t kJitterTargetB = 844;
inline constexpr uint32_t kJitterA = 848;
inline constexpr uint32_t kJitterB = 852;
inline constexpr uint32_t kJitterDeadline = 856;  // s32
inline constexpr uint32_t kMinX = 860;
inline constexpr uint32_t kMaxX = 864;
inline constexpr uint32_t kMinZ = 868;
inline constexpr uint32_t kMaxZ = 872;
inline constexpr uint32_t kFlags = 876;
inline constexpr uint32_t kSize = 880;
inline constexpr uint32_t kCellCount = 9;
inline constexpr uint32_t kChosenCells = 4;
inline constexpr uint32_t kCellEntrySize = 8;
inline constexpr uint32_t kCellIndex = 0;
inline constexpr uint32_t kCellMode = 4;
inline constexpr uint32_t kFlagExpireLow = 1u << 17;
inline constexpr uint32_t kDescriptorKey = 0x1700000Du;  // the map key of its descriptor
}  // namespace PolygonAreaNode

// OutlineVertex: 16 bytes of a PolygonAreaNode's outline.
namespace OutlineVertex {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kDx = 4;              // x(i) - x(i+1)
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kDz = 12;             // z(i) - z(i+1)
inline constexpr uint32_t kSize = 16;
}  // namespace OutlineVertex

// CloneListItem: the model item (316 bytes) that draws a clone group's elements.
namespace CloneListItem {
inline constexpr uint32_t kParams = 76;         // its 48-byte render-parameter record
inline constexpr uint32_t kElements = 308;      // the group's array, not owned
inline constexpr uint32_t kCount = 312;
inline constexpr uint32_t kSize = 316;
}  // namespace CloneListItem

// The words of a clone group's resource node that the type-record lookup reads.
namespace CloneNodeWords {
inline constexpr uint32_t kTypeKey = 40;        // sorted-key-table key, 0 none
inline constexpr uint32_t kTypeId = 44;         // typed ID, 0 none
}  // namespace CloneNodeWords

// Classes of typed IDs the type-record lookup hands back.
namespace CloneIdClass {
inline constexpr uint32_t kMask = 0x7F000000u;
inline constexpr uint32_t kClass02 = 0x02000000u;
inline constexpr uint32_t kClass03 = 0x03000000u;
inline constexpr uint32_t kClass04 = 0x04000000u;
}  // namespace CloneIdClass

// The engine's class-5 rate node, as its allocator sizes it.
namespace Class05RateNodeBlock {
inline constexpr uint32_t kSize = 272;
}  // namespace Class05RateNodeBlock

// The locals of a scatter clone's step: the start and new positions, the segment point, the
// forward vector and its turned copy, the rotation and its matrix.
namespace CloneStepLocals {
inline constexpr uint32_t kStart = 0;
inline constexpr uint32_t kPos = 16;
inline constexpr uint32_t kQ = 32;
inline constexpr uint32_t kForward = 48;
inline constexpr uint32_t kTurned = 64;
inline constexpr uint32_t kRotation = 80;
inline constexpr uint32_t kMatrix = 96;
inline constexpr uint32_t kSize = 160;
}  // namespace CloneStepLocals

// The scene-node fields the element steps write on their model items.
namespace CloneItem {
inline constexpr uint32_t kTransformFlag = 124;  // byte: 1 = a rotation is present
inline constexpr uint32_t kTransformValid = 126;  // byte
inline constexpr uint32_t kPosition = 200;
inline constexpr uint32_t kRotation = 216;       // {pitch, heading, bank, fourth word}
inline constexpr uint32_t kRate = 248;
inline constexpr uint32_t kSlotUpdate = 4;
inline constexpr uint32_t kSlotDraw = 5;
inline constexpr uint32_t kRotationMode = 4;
}  // namespace CloneItem

// The camera fields the polygon area's particle placement reads.
namespace AreaSpawnCamera {
inline constexpr uint32_t kType = 988;
inline constexpr uint32_t kTargetShown = 593;    // byte: type 1 looks at its target
inline constexpr uint32_t kFollowed = 996;       // type 8: the followed object, 0 = none
inline constexpr uint32_t kFollowedPoint = 184;  // Vec4 of the followed object
inline constexpr uint32_t kTypeTarget = 1;
inline constexpr uint32_t kTypeFollow = 8;
}  // namespace AreaSpawnCamera

// A scatter particle record, as the polygon area places it.
namespace AreaParticle {
inline constexpr uint32_t kPosition = 16;        // Vec4
inline constexpr uint32_t kParameters = 32;      // Vec4: the jitter values in x and z
}  // namespace AreaParticle

// The leaper's animations and the event that ends the measured stretch.
namespace LeaperAnim {
inline constexpr uint32_t kIdle = 0x09000002u;
inline constexpr uint32_t kWalk = 0x09000025u;
inline constexpr uint32_t kLeap = 0x0900000Cu;
inline constexpr uint32_t kLeapEnd = 0x16000004u;
inline constexpr uint32_t kStateIdle = 0;
inline constexpr uint32_t kStateWalk = 2;
inline constexpr uint32_t kStateLeap = 3;
// Steps the measurement runs at most: an animation that never raises the end event stops here.
inline constexpr uint32_t kMeasureStepLimit = 4096;
}  // namespace LeaperAnim

// The leaper's walk: the path-mode bits of GameObject +952, the point flags and its states.
namespace LeaperWalk {
inline constexpr uint32_t kPathMode = 952;
inline constexpr uint32_t kModeRandom = 0x1;
inline constexpr uint32_t kModeSkipStart = 0x2;
inline constexpr uint8_t kPointScaleMode = 0x1;
inline constexpr uint8_t kPointStop = 0x2;
inline constexpr uint32_t kPointRadius = 20;   // u16 of a point record
inline constexpr uint32_t kTurnAnim = 0x0900009Fu;
inline constexpr uint32_t kStateTurn = 1;
inline constexpr uint32_t kStates = 4;
inline constexpr uint32_t kStepLengthBits = 0x3E19999Au;  // 0.15
}  // namespace LeaperWalk

// The fields of the engine's scatter emitter (the polygon area node's base) that the node's own
// routines read and write.
namespace ScatterEmitter {
inline constexpr uint32_t kClockFlags = 120;   // byte: bit 0 the clock does not wrap
inline constexpr uint32_t kEmitterVector = 156;    // Vec4
inline constexpr uint32_t kAdd = 204;          // Vec4 velocity add vector
inline constexpr uint32_t kModulate = 220;     // Vec4 velocity modulate vector
inline constexpr uint32_t kScale = 284;        // Vec4 emitter scale
inline constexpr uint32_t kClock = 364;        // f32
inline constexpr uint32_t kClockRate = 372;    // f32
inline constexpr uint32_t kRamp = 376;         // f32
inline constexpr uint32_t kStep = 384;         // f32 step factor k
inline constexpr uint32_t kRampDirection = 392;  // s32
inline constexpr uint32_t kPool = 428;         // ScatterParticle array
inline constexpr uint32_t kCapacity = 432;     // s32
inline constexpr uint8_t kClockNoWrap = 0x01;
inline constexpr uint32_t kSlotRespawn = 6;
}  // namespace ScatterEmitter

// ScatterParticle: one 156-byte record of a scatter emitter's pool.
namespace ScatterParticle {
inline constexpr uint32_t kAgeRate = 0;
inline constexpr uint32_t kAge = 4;
inline constexpr uint32_t kKeyIndex = 12;      // s32, -1 once expired
inline constexpr uint32_t kPosition = 16;      // Vec4
inline constexpr uint32_t kVelocity = 32;      // Vec4
inline constexpr uint32_t kSizeVector = 48;    // Vec4
inline constexpr uint32_t kSecond = 64;        // Vec4
inline constexpr uint32_t kColour = 80;        // Vec4 channels
inline constexpr uint32_t kColourRate = 96;    // Vec4
inline constexpr uint32_t kSizeRate = 112;     // Vec4
inline constexpr uint32_t kSecondRate = 128;   // Vec4
inline constexpr uint32_t kPackedColour = 144;
inline constexpr uint32_t kSize = 156;
}  // namespace ScatterParticle

// The parameter record the polygon area's particle update receives: the bases of the modulate
// factors.
namespace AreaParticleParams {
inline constexpr uint32_t kModulateBase = 132;  // three floats
}  // namespace AreaParticleParams

// PathBoundObject: a behaviour object (1256 bytes) tied to a path asset.
namespace PathBoundObject {
inline constexpr uint32_t kClassFlags = 952;     // GameObject word: the record's flags ORed in
inline constexpr uint32_t kAnchor = 1172;        // Vec4
inline constexpr uint32_t kRadius = 1188;        // f32
inline constexpr uint32_t kRoamAngle = 1192;     // f32
inline constexpr uint32_t kClosest = 1196;       // f32
inline constexpr uint32_t kStartYaw = 1200;      // f32
inline constexpr uint32_t kRange = 1204;         // f32
inline constexpr uint32_t kStateParam = 1212;    // f32
inline constexpr uint32_t kReturnState = 1216;
inline constexpr uint32_t kFlags = 1220;
inline constexpr uint32_t kPathRef = 1224;       // AssetRefB, owned
inline constexpr uint32_t kProgressFlag = 1228;  // class-0x44 ID
inline constexpr uint32_t kNearSq = 1232;        // f32
inline constexpr uint32_t kEaseDivisor = 1236;   // f32
inline constexpr uint32_t kProjectParam = 1240;  // f32
inline constexpr uint32_t kHeightOffset = 1244;  // f32 height offset above the aligned ground point (derived classes)
inline constexpr uint32_t kPathHeight = 1248;    // f32
inline constexpr uint32_t kCompanion = 1252;     // serial ID, 0 none
inline constexpr uint32_t kSize = 1256;
inline constexpr uint32_t kNoProgressFlag = 0x44000000u;
inline constexpr uint32_t kFlagLinkedCreated = 0x40;
// Class flags (+952).
inline constexpr uint32_t kClassSubObject = 0x1;
inline constexpr uint32_t kClassNoSubObject = 0x2;
inline constexpr uint32_t kClassState27Quiet = 0x4;
inline constexpr uint32_t kClassCompanion = 1u << 18;
// Virtual slots.
inline constexpr uint32_t kSlotSetupArg = 127;
inline constexpr uint32_t kSlotSetupCheck = 41;
inline constexpr uint32_t kSlotAfterSetup = 126;
inline constexpr uint32_t kSlotExitTest = 69;
inline constexpr uint32_t kSlotExitAction = 70;
}  // namespace PathBoundObject

// The words of a path-bound object's parameter record.
namespace PathBoundRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kPathId = 52;
inline constexpr uint32_t kPathParam = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kWord64 = 64;
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kWord80 = 80;
inline constexpr uint32_t kSlotArg = 84;
}  // namespace PathBoundRecord

// The hit record a path-bound object reacts to.
namespace PathBoundHit {
inline constexpr uint32_t kDirection = 24;       // Vec4
inline constexpr uint32_t kFlags = 64;
inline constexpr uint32_t kFlagStrong = 1u << 19;
}  // namespace PathBoundHit

// The words of a clone group's parameter record that its set-up reads.
namespace CloneGroupRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kAssetId = 52;
inline constexpr uint32_t kAssetParam = 56;      // also the first variant ID
inline constexpr uint32_t kCount = 60;           // also the second variant ID
inline constexpr uint32_t kSpeedB = 64;          // also the third variant ID
inline constexpr uint32_t kSpeedA = 68;          // also the fourth variant ID
inline constexpr uint32_t kLiftRadius = 80;
inline constexpr uint32_t kLiftAmount = 84;
inline constexpr uint32_t kNoVariant = 0x0D000000u;
inline constexpr uint32_t kDefaultSpeedBits = 0x3DA3D70Au;  // 0.08
inline constexpr uint32_t kHeightQuery = 0x10000005u;
inline constexpr uint32_t kHeightQueryFlags = 0x44;
inline constexpr uint32_t kQueryHeight = 32;     // word of the answered transform block
inline constexpr uint32_t kQueryBlockSize = 48;
inline constexpr uint32_t kSlotQuery = 12;
inline constexpr uint8_t kPointMarked = 0x01;
inline constexpr uint32_t kCloneAnim = 0x09000025u;
inline constexpr uint32_t kCloneAnimThird = 0x09000004u;
}  // namespace CloneGroupRecord

// The words of the polygon area's parameter record.
namespace AreaRecord {
inline constexpr uint32_t kX = 4;
inline constexpr uint32_t kZ = 12;
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kLeaperPathId = 52;
inline constexpr uint32_t kAssetId = 56;         // the outline's point list (the leaper's sub-object)
inline constexpr uint32_t kParticles = 60;       // s32, four records per particle
inline constexpr uint32_t kJitter = 64;          // f32
inline constexpr uint32_t kTypeKey = 68;
inline constexpr uint32_t kTypeArg = 72;
inline constexpr uint32_t kSpreadBits = 0x41F00000u;  // 30.0
inline constexpr int32_t kRecordsPerParticle = 4;
inline constexpr uint32_t kSlotTypeRecord = 6;
}  // namespace AreaRecord

// The path-bound subclasses' own fields and values.
namespace PathBoundVariant {
inline constexpr uint32_t kCircleAngle = 692;    // f32 (GameObject's saved rotation block)
inline constexpr uint32_t kFrameCount = 968;     // s32
inline constexpr uint32_t kParamBlock = 1020;    // ObjectParamBlock member
inline constexpr uint32_t kRotationTarget = 1256;  // f32, the 1260-byte classes only
inline constexpr uint32_t kLargeSize = 1260;
inline constexpr uint32_t kClassFlagged = 1u << 18;
inline constexpr uint32_t kClassIdle = 1u << 17;
inline constexpr uint32_t kSlotCameraSetup = 83;
inline constexpr uint32_t kSlotFrame = 43;
inline constexpr uint32_t kStateRoam = 26;
}  // namespace PathBoundVariant

// The fields and values of the path-bound subclasses' high states.
namespace PathBoundHigh {
inline constexpr uint32_t kHitFlags = 608;       // byte: bit 3 asks for slot 71 after a drift
inline constexpr uint8_t kHitDriftHook = 0x08;
inline constexpr uint32_t kLift = 1244;          // f32 height above the ground point
inline constexpr uint32_t kEventDriftSlow = 0x1600001Au;
inline constexpr uint32_t kClassReacts = 0x4;
inline constexpr uint32_t kSlotDriftHook = 71;
inline constexpr uint32_t kSlotPause = 72;
inline constexpr uint32_t kSlotPauseEnd = 130;
inline constexpr uint32_t kProgressValue = 1000;
}  // namespace PathBoundHigh

// TwoStateMover: a game object (1052 bytes) resting at one of two ends and travelling between them.
namespace TwoStateMover {
inline constexpr uint32_t kClassFlags = 952;
inline constexpr uint32_t kStateBits = 956;
inline constexpr uint32_t kRequest = 1020;       // bit 0 go to end 1, bit 1 go to end 2
inline constexpr uint32_t kOffset = 1024;        // Vec4
inline constexpr uint32_t kSounds = 1040;        // sound owner list {head, tail}
inline constexpr uint32_t kSoundsTail = 1044;
inline constexpr uint32_t kSectionRecord = 1048; // s32, -1 none
inline constexpr uint32_t kSize = 1052;
inline constexpr uint32_t kRequestEnd1 = 0x1;
inline constexpr uint32_t kRequestEnd2 = 0x2;
inline constexpr uint32_t kAtEnd1 = 0x01;
inline constexpr uint32_t kAtEnd2 = 0x02;
inline constexpr uint32_t kToEnd1 = 0x10;
inline constexpr uint32_t kToEnd2 = 0x20;
inline constexpr uint32_t kClassMarkSection = 0x8;
inline constexpr uint32_t kRecordFlagByte = 4;   // of the section's 68-byte record
inline constexpr uint32_t kSlotReference = 33;
}  // namespace TwoStateMover

// SlidingMover: a two-state mover (1080 bytes) sliding its model's height.
namespace SlidingMover {
inline constexpr uint32_t kTravel = 1052;
inline constexpr uint32_t kLower = 1056;
inline constexpr uint32_t kUpper = 1060;
inline constexpr uint32_t kRise = 1064;
inline constexpr uint32_t kFall = 1068;
inline constexpr uint32_t kTravelSound = 1072;
inline constexpr uint32_t kArriveSound = 1076;
inline constexpr uint32_t kSize = 1080;
inline constexpr uint32_t kModeAbove = 0x1;
inline constexpr uint32_t kModeBelow = 0x2;
}  // namespace SlidingMover

// AnimatedTwoStateMover: a two-state mover (1064 bytes) whose travel is its model's animation.
namespace AnimatedTwoStateMover {
inline constexpr uint32_t kLastTime = 1052;      // f32
inline constexpr uint32_t kLatch = 1056;         // byte
inline constexpr uint32_t kRadius = 1060;        // f32, squared by the set-up
inline constexpr uint32_t kSize = 1064;
inline constexpr uint32_t kClassAutomatic = 0x01;
inline constexpr uint32_t kClassLatchClear = 0x10;
}  // namespace AnimatedTwoStateMover

// The words of a two-state mover's parameter record.
namespace MoverRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kWord52 = 52;          // travel distance / trigger radius
inline constexpr uint32_t kRise = 56;
inline constexpr uint32_t kFall = 60;
inline constexpr uint32_t kTravelSound = 72;
inline constexpr uint32_t kArriveSound = 76;
inline constexpr uint32_t kDefaultSound = 0x1AF00001u;
}  // namespace MoverRecord

// The state-bit rules of the two-state movers.
inline uint32_t two_state_start_end1(uint32_t s) {
  if ((s & (TwoStateMover::kAtEnd1 | TwoStateMover::kToEnd1)) != 0) return s;
  return (s & ~(TwoStateMover::kAtEnd2 | TwoStateMover::kToEnd2)) | TwoStateMover::kToEnd1;
}
inline uint32_t two_state_start_end2(uint32_t s) {
  if ((s & (TwoStateMover::kAtEnd2 | TwoStateMover::kToEnd2)) != 0) return s;
  return (s & ~(TwoStateMover::kAtEnd1 | TwoStateMover::kToEnd1)) | TwoStateMover::kToEnd2;
}
inline uint32_t two_state_arrive_end1(uint32_t s) { return (s & ~TwoStateMover::kToEnd1) | TwoStateMover::kAtEnd1; }
inline uint32_t two_state_arrive_end2(uint32_t s) { return (s & ~TwoStateMover::kToEnd2) | TwoStateMover::kAtEnd2; }
