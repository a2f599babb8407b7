// CharacterObject: the base of every player character. The offsets below are the fields the base
// methods use; each character class extends the record in its own subsystem.
#pragma once

#include <cstdint>

namespace CharacterObject {
inline constexpr uint32_t kSceneObject = 4;          // the character's SceneObject
inline constexpr uint32_t kParamBlock = 1020;        // 308-byte CharacterParamBlock member
inline constexpr uint32_t kStateBlock = 1328;        // 24-byte state block
inline constexpr uint32_t kKind = 1352;              // character kind, 1..8
inline constexpr uint32_t kControlFlags = 1356;      // 0x10/0x80 block actions, 0x20, 0x40, 0x400
inline constexpr uint32_t kBehaviourFlags = 1360;    // tested by Character_TestFlags
inline constexpr uint32_t kWord1364 = 1364;
inline constexpr uint32_t kPendingDefault = 1368;     // byte: a return to state 1 is pending
inline constexpr uint32_t kLookMode = 1504;
inline constexpr uint32_t kAimPoint = 1508;           // 4 x f32, fixed or chosen target point
inline constexpr uint32_t kAimSerial = 1524;          // serial ID of the last frame's target, or 0
inline constexpr uint32_t kWord1528 = 1528;
inline constexpr uint32_t kWord1532 = 1532;
inline constexpr uint32_t kPendingHit = 1536;
inline constexpr uint32_t kVector1540 = 1540;         // 4 x f32
inline constexpr uint32_t kHitDirection = 1556;         // 4 x f32
inline constexpr uint32_t kWord1572 = 1572;
inline constexpr uint32_t kWord1576 = 1576;          // bit 0 set by Character_SetFlag1504OrController
inline constexpr uint32_t kWord1716 = 1716;
inline constexpr uint32_t kWord1720 = 1720;
inline constexpr uint32_t kTurnBlend = 1744;          // f32, model entry 0 while turning on the spot
inline constexpr uint32_t kWalkSpeed = 1748;          // f32, model entry 0 while walking
inline constexpr uint32_t kMoveRaise = 1752;
inline constexpr uint32_t kFloat1768 = 1768;         // f32, second countdown of the linked state
inline constexpr uint32_t kFloat1772 = 1772;         // f32, 120.0 on entering the companion state
inline constexpr uint32_t kCompanionSerial = 1792;   // serial ID of the companion object         // f32 height raise of a move to a point
inline constexpr uint32_t kMotionScale = 1816;       // f32
inline constexpr uint32_t kStateEntryValue = 1820;
inline constexpr uint32_t kTimer1824 = 1824;         // f32 countdown   // f32, 10.0 after every change of state
inline constexpr uint32_t kCameraOwnerTarget = 1844;
inline constexpr uint32_t kFloat1828 = 1828;         // f32, 150.0 after unlocking
inline constexpr uint32_t kAttachmentValue = 1832;   // f32, last look-point value
inline constexpr uint32_t kKeepMinFloat = 1836;      // f32 running minimum
inline constexpr uint32_t kLastFloat = 1840;         // f32 last value
inline constexpr uint32_t kTableFloats = 1848;       // 4 x f32
inline constexpr uint32_t kHoldTime = 1968;
inline constexpr uint32_t kHoldLimit = 1972;         // f32
inline constexpr uint32_t kHoldCooldown = 1976;      // f32 cool-down of the hold action
inline constexpr uint32_t kHoldState = 1980;
inline constexpr uint32_t kHoldFlag = 1984;          // the hold action's flag of the frame
inline constexpr uint32_t kQueryMask = 2020;
inline constexpr uint32_t kQueryMode = 2024;
inline constexpr uint32_t kPartnerSerial = 2008;     // serial ID of a move's partner object
inline constexpr uint32_t kState = 2028;             // current behaviour state
inline constexpr uint32_t kQueuedState = 2032;       // queued behaviour state
inline constexpr uint32_t kRequestedState = 2036;    // last state passed to the state protocol
inline constexpr uint32_t kStateHistory = 2040;      // 8 x 32-bit ring
inline constexpr uint32_t kStateHistoryIndex = 2072; // 0..7, the newest entry
inline constexpr uint32_t kStateHistoryEntries = 8;
inline constexpr uint32_t kDelayedStickAngle = 1704;      // f32
inline constexpr uint32_t kDelayedStickMagnitude = 1708;  // f32
inline constexpr uint32_t kSmoothedStickMagnitude = 1712;  // f32, moved towards +1708 by the heading steps
inline constexpr uint32_t kActionMasks = 1916;       // 9 x 32-bit button masks
inline constexpr uint32_t kArmedMask = 1952;
inline constexpr uint32_t kSuppressedMask = 1956;
inline constexpr uint32_t kInputSamples = 2436;      // 32 x CharacterInputSample
inline constexpr uint32_t kInputSampleIndex = 3332;  // 0..31, the newest sample
inline constexpr uint32_t kInputSampleCount = 32;
inline constexpr uint32_t kOverlayFirst = 3336;      // full-screen overlay object, or 0
inline constexpr uint32_t kInterfaceMember = 3364;
inline constexpr uint32_t kLinkedNodeSet = 3396;
inline constexpr uint32_t kSoundList = 3728;
inline constexpr uint32_t kOverlaySecond = 3340;     // second overlay object, or 0
inline constexpr uint32_t kQueryResult = 3360;       // result code of the reacting object query
inline constexpr uint32_t kOverlayTarget = 3344;     // 4 x f32, target colour of the first overlay
inline constexpr uint32_t kByte4840 = 4840;
inline constexpr uint32_t kActionCount = 9;
inline constexpr uint32_t kLastEventId = 588;        // ID of the last animation event
inline constexpr uint32_t kWord592 = 592;            // cleared by each animation event
inline constexpr uint32_t kLink908 = 908;
inline constexpr uint32_t kLink912 = 912;
inline constexpr uint32_t kLinkSide = 948;           // byte, bit 0
inline constexpr uint32_t kModelMirror = 949;        // byte, bit 4 mirrors model flag and lock
inline constexpr uint32_t kByte1632 = 1632;
inline constexpr uint32_t kQueuedFlags = 1636;       // bit 0: a state waits in kQueuedState
inline constexpr uint32_t kEventCounter = 1896;
inline constexpr uint32_t kEventFlags = 1960;        // flags of the current animation's events
inline constexpr uint32_t kEventFlagsSeen = 1964;    // collected since the animation started
inline constexpr uint32_t kMotionVector = 1992;      // 4 x f32, the second motion vector
inline constexpr uint32_t kAccumA = 2100;            // 4 x f32 movement accumulator A
inline constexpr uint32_t kAccumB = 2116;            // 4 x f32 movement accumulator B
inline constexpr uint32_t kSubPhase = 2076;          // sub-phase of the running state handler
inline constexpr uint32_t kReferencePoint = 2164;    // 4 x f32
inline constexpr uint32_t kMoveCountdown = 1912;     // i32, run down by each integration
inline constexpr uint32_t kLocalVectorE = 2084;      // 4 x f32, rotated into the commanded direction
inline constexpr uint32_t kMoveVector = 2132;        // 4 x f32, commanded velocity, then the step
inline constexpr uint32_t kMomentum = 2292;          // 4 x f32
inline constexpr uint32_t kPreviousYaw = 2184;       // f32, the yaw one frame earlier
inline constexpr uint32_t kTargetPoint = 2308;       // 4 x f32, target of a move to a point
}  // namespace CharacterObject

// The fields of the character's SceneObject the base reads beyond the common scene object.
namespace CharacterScene {
inline constexpr uint32_t kPosition = 200;     // 4 x f32
inline constexpr uint32_t kRotation = 216;     // 16-byte rotation block
inline constexpr uint32_t kYaw = 220;          // f32
inline constexpr uint32_t kTransformValid = 126;  // byte
inline constexpr uint32_t kAttachHead = 316;   // list node (+4) of the first attachment, or 0
inline constexpr uint32_t kAttachNode = 4;     // the attachment object lies this far before it
inline constexpr uint32_t kModel = 328;        // model record
inline constexpr uint32_t kAnimationId = 376;  // current animation ID (class 0x09)
}  // namespace CharacterScene

// A full-screen overlay object of the character: the screen-object fields the overlay step sets.
namespace CharacterOverlay {
inline constexpr uint32_t kFlags = 60;        // 0x8 made, 0x10 shown, 0x40 hidden
inline constexpr uint32_t kWord92 = 92;
inline constexpr uint32_t kWidth = 204;       // f32
inline constexpr uint32_t kHeight = 208;      // f32
inline constexpr uint32_t kOffsetA = 216;     // f32
inline constexpr uint32_t kOffsetB = 220;     // f32
inline constexpr uint32_t kMode = 224;        // u32
inline constexpr uint32_t kColourBlock = 296; // colour block: factor, two words, parent, colour
inline constexpr uint32_t kBlockWord300 = 300;
inline constexpr uint32_t kBlockWord304 = 304;
inline constexpr uint32_t kColour = 312;      // 4 x f32: red, green, blue, alpha
inline constexpr uint32_t kSize = 728;
inline constexpr uint32_t kRefreshSlot = 21;
inline constexpr uint32_t kFlagMade = 0x8;
inline constexpr uint32_t kFlagShown = 0x10;
inline constexpr uint32_t kFlagHidden = 0x40;
}  // namespace CharacterOverlay

// The query record the object scans and queries hand to the objects and the contact handling.
namespace ObjectQueryRecord {
inline constexpr uint32_t kWord0 = 0;
inline constexpr uint32_t kKind = 4;
inline constexpr uint32_t kDirection = 24;  // 4 x f32
inline constexpr uint32_t kPosition = 40;   // 4 x f32
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kStopAtFirst = 60;
inline constexpr uint32_t kMask = 64;       // the object mask, or the contact handling's mode
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kSize = 72;
}  // namespace ObjectQueryRecord

// A node of the scene groups' lists and of the flagged-object list.
namespace ObjectListNode {
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kOwner = 8;
}  // namespace ObjectListNode

// The target block of the character's animated model (the model's word +400).
namespace ModelTargetBlock {
inline constexpr uint32_t kPoint = 4;        // 4 x f32
inline constexpr uint32_t kIdle = 140;       // 60 when there is no target
inline constexpr uint32_t kPointGiven = 160; // byte
inline constexpr uint32_t kByte163 = 163;
}  // namespace ModelTargetBlock

// A node of the asset manager's category lists.
namespace CategoryListNode {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kOwner = 12;
}  // namespace CategoryListNode

// The four floats the character's framing slot fills for the approach camera.
namespace FramingValues {
inline constexpr uint32_t kLookRaise = 0;
inline constexpr uint32_t kDistance = 4;
inline constexpr uint32_t kAngleA = 8;
inline constexpr uint32_t kAngleB = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace FramingValues

// The character's model record.
namespace CharacterModel {
inline constexpr uint32_t kMoveFlags = 8;      // byte: bit 0 set by the pad-driven free move
inline constexpr uint32_t kFlags = 9;          // byte: 0x04 model flag, 0x80 model lock
inline constexpr uint32_t kMotionFlags = 10;   // u16: 0x02 enables the facing test
inline constexpr uint32_t kCrossingPoint = 76; // 4 x f32, the plane-crossing reference point
inline constexpr uint32_t kCarryVector = 176;  // 4 x f32 handed to the companion object
inline constexpr uint32_t kPlacedCopyA = 304;  // 4 x f32
inline constexpr uint32_t kPlacedCopyB = 320;  // 4 x f32
inline constexpr uint32_t kFloat124 = 124;     // f32, lower-limited by the motion test
inline constexpr uint32_t kDirection = 288;    // 3 x f32
inline constexpr uint32_t kVelocity = 416;     // 4 x f32
inline constexpr uint32_t kWord344 = 344;      // bits 0 and 3
inline constexpr uint32_t kWord348 = 348;      // bit 0x8000 forces a plane crossing
}  // namespace CharacterModel

// An animation event as it reaches the character.
namespace CharacterAnimationEvent {
inline constexpr uint32_t kId = 12;
inline constexpr uint32_t kShake = 20;         // four f32 for the camera's timed effect
inline constexpr uint32_t kShakeStrength = 24;
inline constexpr uint32_t kShakeDuration = 32;
}  // namespace CharacterAnimationEvent

// CharacterInputSample: one frame of the controller, 28 bytes.
namespace CharacterInputSample {
inline constexpr uint32_t kStickX = 0;      // f32, port axis 0
inline constexpr uint32_t kStickY = 4;      // f32, port axis 1
inline constexpr uint32_t kAxis2 = 8;
inline constexpr uint32_t kAxis3 = 12;
inline constexpr uint32_t kAngle = 16;      // f32 radians
inline constexpr uint32_t kMagnitude = 20;  // f32, 0..1
inline constexpr uint32_t kHeld = 24;       // held-buttons word
inline constexpr uint32_t kWords = 7;
inline constexpr uint32_t kSize = 28;
}  // namespace CharacterInputSample

// The behaviour-state protocol: virtual slot 123 of the character is told of a leave (2) and an
// enter (1); the flags of Character_SetBehaviourState.
namespace BehaviourState {
inline constexpr uint32_t kNotifySlot = 123;
inline constexpr uint32_t kNotifyEnter = 1;
inline constexpr uint32_t kNotifyLeave = 2;
inline constexpr uint32_t kFlagForce = 0x1;
inline constexpr uint32_t kFlagSkipLeave = 0x4;
inline constexpr uint32_t kDefaultState = 1;
inline constexpr uint32_t kEntryValueBits = 0x41200000u;  // 10.0
}  // namespace BehaviourState

// The spawn record of the controlled character (inside the game's progress record).
namespace SpawnRecord {
inline constexpr uint32_t kPosition = 4;      // 4 x f32
inline constexpr uint32_t kRotation = 20;     // 16-byte rotation block
inline constexpr uint32_t kKind = 36;
inline constexpr uint32_t kWord40 = 40;
inline constexpr uint32_t kWord44 = 44;
inline constexpr uint32_t kCameraType = 48;
inline constexpr uint32_t kCameraMode = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kLastKind = 188;
}  // namespace SpawnRecord

// The camera fields the character base reads.
namespace CharacterCamera {
inline constexpr uint32_t kType = 988;
inline constexpr uint32_t kRetargetSlot = 32;  // (scene object, kind)
inline constexpr uint32_t kWord916 = 916;
inline constexpr uint32_t kHeading = 564;      // f32
inline constexpr uint32_t kPosition = 644;     // 4 x f32
inline constexpr uint32_t kFlags904 = 904;     // bit 2 set around the placement refresh
inline constexpr uint32_t kRefreshSlot = 16;
}  // namespace CharacterCamera

// A level plane object (first key 0x41000038) as the plane-crossing test reads it.
namespace CrossingPlane {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kRadius = 1020;  // f32
inline constexpr uint32_t kNormal = 1024;  // 4 x f32
}  // namespace CrossingPlane

// The three words Character_FindNearestKind99Object answers about the object it found.
namespace NearestObjectInfo {
inline constexpr uint32_t kY = 0;          // f32, the object's height
inline constexpr uint32_t kNodeWordA = 4;  // its ResourceNode's word +52
inline constexpr uint32_t kNodeWordB = 8;  // its ResourceNode's word +56
}  // namespace NearestObjectInfo

// The ten-entry table character G embeds (284 bytes).
namespace EntryTable10 {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kWords = 71;  // the count and the four arrays, in words
inline constexpr uint32_t kSize = 284;
}  // namespace EntryTable10

// The fields the registered objects' set-up steps copy from their ResourceNode.
namespace ResourceParamsTarget {
inline constexpr uint32_t kFloat1020 = 1020;  // f32 from the node's +64
inline constexpr uint32_t kWord1024 = 1024;
inline constexpr uint32_t kWord1028 = 1028;
inline constexpr uint32_t kWord1032 = 1032;
inline constexpr uint32_t kWord1036 = 1036;
}  // namespace ResourceParamsTarget
