// The level-object classes of this library: object sizes and the fields their constructors,
// creators and destructors set. Each class's behaviour files add to these namespaces' users only
// through the names given here.
#pragma once

#include <cstdint>

// Allocation sizes of the creators.
namespace ObjectClassSizes {
inline constexpr uint32_t kPathMover = 1068;
inline constexpr uint32_t kRidePlatform = 1300;
inline constexpr uint32_t kPathShuttle = 1228;
inline constexpr uint32_t kResourceNodeVariant = 516;
inline constexpr uint32_t kSmallObject = 296;
inline constexpr uint32_t kRotatorBase = 1048;
inline constexpr uint32_t kHitSpinner = 1136;
inline constexpr uint32_t kFlipWheel = 1068;
inline constexpr uint32_t kPushWheel = 1064;
inline constexpr uint32_t kCarriedObject = 1192;
inline constexpr uint32_t kHeightPlatform = 1036;
inline constexpr uint32_t kRisingPlatform = 1204;
inline constexpr uint32_t kPistonBumper = 1240;
inline constexpr uint32_t kCycleSpinner = 1092;
inline constexpr uint32_t kPathPatroller = 1072;
inline constexpr uint32_t kTwoStateObject = 1036;
}  // namespace ObjectClassSizes

// SoundOwnerList: {first, last} of the sound items started on an object.
namespace SoundOwnerList {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
}  // namespace SoundOwnerList

// RotatorBase: a GameObject with a looping-sound list and a countdown timer.
namespace RotatorBase {
inline constexpr uint32_t kSounds = 1032;  // SoundOwnerList
inline constexpr uint32_t kTimer = 1040;   // CountdownTimer
}  // namespace RotatorBase

// HitSpinner: a RotatorBase with a second timer and a second sound list.
namespace HitSpinner {
inline constexpr uint32_t kSpeed = 1048;          // f32
inline constexpr uint32_t kConfiguredSpeed = 1052;  // f32
inline constexpr uint32_t kHitPeriod = 1056;      // f32
inline constexpr uint32_t kTimer = 1060;          // CountdownTimer: the hit timer
inline constexpr uint32_t kHitterMask = 1068;
inline constexpr uint32_t kSpinFlags = 1072;
inline constexpr uint32_t kWord1080 = 1080;
inline constexpr uint32_t kTargetSpeed = 1084;    // f32
inline constexpr uint32_t kProgressFlag = 1088;
inline constexpr uint32_t kState = 1092;
inline constexpr uint32_t kLastMessage = 1096;
inline constexpr uint32_t kPlacementFlags = 1100;
inline constexpr uint32_t kOverride = 1104;       // byte
inline constexpr uint32_t kActiveModelId = 1108;
inline constexpr uint32_t kIdleModelId = 1112;
inline constexpr uint32_t kSoundStarted = 1116;   // byte
inline constexpr uint32_t kLoopSoundId = 1120;
inline constexpr uint32_t kSounds = 1124;         // SoundOwnerList
inline constexpr uint32_t kSoundLevel = 1132;
// Values.
inline constexpr uint32_t kNoModel = 0x02000000u;
inline constexpr uint32_t kModelFromNext = 0x04000000u;  // placement: take the next word instead
inline constexpr uint32_t kNoSound = 0x1AF00001u;
inline constexpr uint32_t kInitialMessage = 2;
inline constexpr uint32_t kStateByMask = 2;       // report through listener masks
inline constexpr uint32_t kPlacementMaskBit = 0x02;
inline constexpr uint32_t kReversed = 0x08;        // spin flag: the placement speed was negative
inline constexpr uint32_t kSetFlags = 0xF;
inline constexpr uint32_t kSlotShowEntry = 6;      // of the model item
}  // namespace HitSpinner

// The placement words the rotator initialisers read beyond the shared ones.
namespace RotatorPlacement {
inline constexpr uint32_t kParam84 = 84;    // the progress flag
inline constexpr uint32_t kWord20 = 20;     // the area member's record pointer
inline constexpr uint32_t kWord120 = 120;   // that record's resource object
}  // namespace RotatorPlacement

// FlipWheel and PushWheel fields.
namespace FlipWheel {
inline constexpr uint32_t kSpeed = 1048;
inline constexpr uint32_t kFlipRate = 1052;
inline constexpr uint32_t kTargetAngle = 1056;
inline constexpr uint32_t kActiveSlot = 1060;
inline constexpr uint32_t kFlags = 1064;
}  // namespace FlipWheel

namespace PushWheel {
inline constexpr uint32_t kSpeed = 1048;
inline constexpr uint32_t kFlags = 1052;
inline constexpr uint32_t kNotchAngle = 1056;
inline constexpr uint32_t kIdleTime = 1060;
}  // namespace PushWheel

// The model item a scene object carries first, as the rotators reach it.
namespace FirstAttachment {
inline constexpr uint32_t kHead = 316;      // scene object: list node of the first item (item + 4)
inline constexpr uint32_t kNodeOffset = 4;  // the item's list node
inline constexpr uint32_t kPackageRef = 28; // the item's type record
}  // namespace FirstAttachment

// CycleSpinner: two timers, a sound list and a mode word.
namespace CycleSpinner {
inline constexpr uint32_t kTimerA = 1020;   // CountdownTimer: the current phase
inline constexpr uint32_t kTimerB = 1028;   // CountdownTimer
inline constexpr uint32_t kMode = 1036;     // 1 rising, 2 falling
inline constexpr uint32_t kLevel = 1040;    // f32
inline constexpr uint32_t kFullLevel = 1044;  // f32
inline constexpr uint32_t kPhaseRise = 1048;  // f32
inline constexpr uint32_t kPhaseFall = 1052;  // f32
inline constexpr uint32_t kPhaseB = 1056;     // f32
inline constexpr uint32_t kPlacementFlags = 1060;   // placement flags
inline constexpr uint32_t kState = 1064;
inline constexpr uint32_t kTimerBNotified = 1068;
inline constexpr uint32_t kCharacterMatched = 1076;
inline constexpr uint32_t kSoundHeld = 1077;  // byte
inline constexpr uint32_t kSoundId = 1080;
inline constexpr uint32_t kSounds = 1084;   // SoundOwnerList
inline constexpr uint32_t kRising = 1;
inline constexpr uint32_t kFalling = 2;
inline constexpr uint32_t kWaitForFlag = 0x4;   // placement flags
inline constexpr uint32_t kNoSound = 0x10;
inline constexpr uint32_t kActivated = 0x4000;  // state, saved
inline constexpr uint32_t kSoundPriority = 100;
}  // namespace CycleSpinner

// PathPatroller: an owned follower and two timers.
namespace PathPatroller {
inline constexpr uint32_t kStep = 1024;      // f32
inline constexpr uint32_t kFollower = 1028;  // PathFollowerTimed, 0 = none
inline constexpr uint32_t kDirection = 1032; // byte: 1 forwards, 255 backwards
inline constexpr uint32_t kTurnBack = 1;     // placement flag: turn back at the ends
inline constexpr uint32_t kAssetFlags = 16;  // the point-list asset's flag word
inline constexpr uint32_t kAssetStepBit = 1u << 29;
inline constexpr uint32_t kTimerA = 1036;    // CountdownTimer
inline constexpr uint32_t kTimerB = 1052;    // CountdownTimer
}  // namespace PathPatroller

// The SmallObject classes with a fixed key: the fields their constructors set.
namespace KeyedArea {
inline constexpr uint32_t kProgressFlagBits = 0x440000E0u;  // the 3B class's progress flag
}  // namespace KeyedArea

// Game-object virtual slots used here.
namespace GameObjectSlots {
inline constexpr uint32_t kDeleteSelf = 0;  // an owned record's deleting destructor
}  // namespace GameObjectSlots

// The placement record (the ResourceNode at object +16) as the level objects read it.
namespace LevelPlacement {
inline constexpr uint32_t kFlags = 36;     // the placement flag word
inline constexpr uint32_t kParam52 = 52;   // class-specific parameters, floats or words
inline constexpr uint32_t kParam56 = 56;
inline constexpr uint32_t kParam60 = 60;
inline constexpr uint32_t kParam64 = 64;
inline constexpr uint32_t kParam68 = 68;
inline constexpr uint32_t kParam72 = 72;
inline constexpr uint32_t kParam76 = 76;
inline constexpr uint32_t kParam80 = 80;
}  // namespace LevelPlacement

// A TimedObject class whose own fields start with a countdown timer fed from the placement.
namespace OwnedTimerObject {
inline constexpr uint32_t kTimer = 1176;        // CountdownTimer
inline constexpr uint32_t kFloat1184 = 1184;
inline constexpr uint32_t kDuration = 1188;     // f32, the timer's start value
inline constexpr uint32_t kFloat1192 = 1192;
inline constexpr uint32_t kScale = 1196;        // f32, 1.0 after set-up
inline constexpr uint32_t kWord1200 = 1200;
inline constexpr uint32_t kPlacementFlags = 1204;
inline constexpr uint32_t kGroupMask = 3;
}  // namespace OwnedTimerObject

// A HandleTimedObject class with a mode word and a contact flag.
namespace HandleModeObject {
inline constexpr uint32_t kOwned = 1176;        // owned handle object; its low byte's bit 1 a flag
inline constexpr uint32_t kMode = 1180;
inline constexpr uint32_t kWord1188 = 1188;
inline constexpr uint32_t kOwned1204 = 1204;
inline constexpr uint32_t kContact = 1208;      // byte
inline constexpr uint32_t kKeptMode = 2;        // a mode 0 request leaves this one
inline constexpr uint8_t kContactArmed = 0x02;  // bit of byte +1176
inline constexpr uint32_t kOtherFlags = 64;     // byte of the touching object
inline constexpr uint8_t kOtherContactBit = 0x08;
}  // namespace HandleModeObject

// A plain GameObject class with a state word and an owned member after the base.
namespace ChildSwitchObject {
inline constexpr uint32_t kState = 1020;
inline constexpr uint32_t kMember = 1024;
}  // namespace ChildSwitchObject

namespace SmallObject133 {
inline constexpr uint32_t kProgressFlag = 0x44000133u;
inline constexpr uint32_t kSpecialKey = 0x0500000Cu;  // the section key that reads the keyed value
}  // namespace SmallObject133

// Virtual slots of the game objects called here.
namespace LevelObjectSlots {
inline constexpr uint32_t kSlot37 = 37;
inline constexpr uint32_t kSlot41 = 41;
inline constexpr uint32_t kSlot123 = 123;
inline constexpr uint32_t kPathStep = 125;
inline constexpr uint32_t kRiders = 128;
}  // namespace LevelObjectSlots

// Flag word at +512 that two small overrides adjust.
namespace ObjectFlags512 {
inline constexpr uint32_t kFlags = 512;
inline constexpr uint32_t kSet = 0x80;
inline constexpr uint32_t kClearA = 0x08;
inline constexpr uint32_t kClearB = 0x10;
inline constexpr uint32_t kStatus = 4;
}  // namespace ObjectFlags512

// The record whose vectors two shared setters fill (a motion member, among others).
namespace VectorRecord {
inline constexpr uint32_t kVector76 = 76;    // Vec4
inline constexpr uint32_t kVector120 = 120;  // Vec4
}  // namespace VectorRecord

// PathMover: a plain game object that owns a timed follower.
namespace PathMover {
inline constexpr uint32_t kSwitch = 1020;
inline constexpr uint32_t kPlacementFlags = 1032;
inline constexpr uint32_t kStateBits = 1036;
inline constexpr uint32_t kSpeed = 1040;           // f32
inline constexpr uint32_t kWaitTimer = 1044;       // CountdownTimer
inline constexpr uint32_t kFollower = 1052;        // PathFollowerTimed, 0 = none
inline constexpr uint32_t kActivation = 1056;      // 0 running, 1 armed, 2 running back
inline constexpr uint32_t kActivationTimer = 1060; // CountdownTimer
// Placement words.
inline constexpr uint32_t kRecordActivationTime = 68;  // f32 seconds
inline constexpr uint32_t kRecordViewDistance = 72;    // f32
// Bits.
inline constexpr uint32_t kCanActivate = 0x40;     // placement flags
inline constexpr uint32_t kAtFarEnd = 0x100;       // state bits, saved
inline constexpr uint32_t kRunningBack = 2;
inline constexpr uint32_t kViewRotationMode = 4;
}  // namespace PathMover

// Path IDs that name no path.
namespace PathIds {
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kEmpty = 0x0B000000u;
inline constexpr uint32_t kAssetCount = 72;        // the point-list asset's point count
inline constexpr uint32_t kItemAsset = 8;          // the cache item's asset
inline constexpr uint16_t kBackwards = 0x4;        // follower flag bit
}  // namespace PathIds

// RidePlatform: a HandleTimedObject that carries the character along a path between two docks.
namespace RidePlatform {
inline constexpr uint32_t kCarryPosition = 1024;   // Vec4
inline constexpr uint32_t kRockOffset = 1096;      // Vec4
inline constexpr uint32_t kLinkFlags = 1180;
inline constexpr uint32_t kSpeed = 1184;           // f32
inline constexpr uint32_t kPauseTimer = 1188;      // CountdownTimer
inline constexpr uint32_t kFollower = 1196;        // PathFollowerTimed, 0 = none
inline constexpr uint32_t kTurnSign = 1200;        // f32
inline constexpr uint32_t kTurnSpeed = 1204;       // f32
inline constexpr uint32_t kTurnTarget = 1208;      // f32 configured outward target
inline constexpr uint32_t kCurrentTarget = 1212;   // f32
inline constexpr uint32_t kTurnPauseTimer = 1216;  // CountdownTimer
inline constexpr uint32_t kTimer1224 = 1224;       // CountdownTimer: the dock countdown
inline constexpr uint32_t kPauseBack = 1232;       // f32
inline constexpr uint32_t kPauseOut = 1236;        // f32
inline constexpr uint32_t kTurnAngle = 1240;       // f32
inline constexpr uint32_t kTurnAxes = 1244;
inline constexpr uint32_t kPlacementFlags = 1248;
inline constexpr uint32_t kReady = 1252;
inline constexpr uint32_t kSavedBits = 1256;
inline constexpr uint32_t kCarryCopy = 1260;       // Vec4
inline constexpr uint32_t kByte1276 = 1276;
inline constexpr uint32_t kTriggerSound = 1280;
inline constexpr uint32_t kSounds = 1284;          // SoundOwnerList
inline constexpr uint32_t kWord1292 = 1292;
inline constexpr uint32_t kMarkerId = 1296;
}  // namespace RidePlatform

// The fields three byte-boolean queries read.
namespace SmallQueries {
inline constexpr uint32_t kByte1020 = 1020;
inline constexpr uint32_t kWord1036 = 1036;
inline constexpr uint32_t kWord1068 = 1068;
}  // namespace SmallQueries

// RotatorBase fields before the sound list, and the sound it loops.
namespace RotatorBaseFields {
inline constexpr uint32_t kProgressFlag = 1024;
inline constexpr uint32_t kSoundOn = 1028;   // byte
inline constexpr uint32_t kNoFlag = 0x44000000u;
inline constexpr uint32_t kLoopSound = 0x1AF00532u;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint8_t kEulerOrder = 2;
inline constexpr float kLevelCeilingDefault = 30.0f;
}  // namespace RotatorBaseFields

// The feedback fields of the game state's current object that the rotators reset.
namespace GameFeedback {
inline constexpr uint32_t kLevel = 572;   // f32
inline constexpr uint32_t kOn = 580;      // byte
inline constexpr uint32_t kOff = 581;     // byte
inline constexpr uint32_t kWord612 = 612;
}  // namespace GameFeedback

// CarriedObject: a TimedObject moved by the offset its carrier writes.
namespace CarriedObject {
inline constexpr uint32_t kCarryOffset = 1176;  // Vec4
inline constexpr uint32_t kReference = 1024;    // Vec4, the TimedObject reference point
inline constexpr uint32_t kRelative = 1096;     // Vec4, position minus the reference point
}  // namespace CarriedObject

// HeightPlatform: moves its scene object between two heights.
namespace HeightPlatform {
inline constexpr uint32_t kUpperY = 1020;   // f32
inline constexpr uint32_t kLowerY = 1024;   // f32
inline constexpr uint32_t kMoveSpeed = 1028;  // f32
inline constexpr uint32_t kTargetY = 1032;  // f32
inline constexpr uint32_t kDefaultSpeedBits = 0x3CF5C28Fu;  // 0.03
inline constexpr uint32_t kParamsRecord = 24;  // trigger parameters: pointer to the value record
inline constexpr uint32_t kParamsHeight = 4;   // that record's height word
}  // namespace HeightPlatform

// The trigger parameter record: +24 points to a record whose float +12 is the value.
namespace TriggerParams {
inline constexpr uint32_t kValueRecord = 24;
inline constexpr uint32_t kValue = 12;
}  // namespace TriggerParams

// RisingPlatform: rises in stages to its target height offset.
namespace RisingPlatform {
inline constexpr uint32_t kOffset = 1096;    // Vec4, the TimedObject offset block; y is the height
inline constexpr uint32_t kHeight = 1100;    // f32
inline constexpr uint32_t kState = 1176;
inline constexpr uint32_t kDelay = 1180;     // f32
inline constexpr uint32_t kSpeed = 1184;     // f32
inline constexpr uint32_t kSavedBits = 1188;
inline constexpr uint32_t kTarget = 1192;    // f32
inline constexpr uint32_t kStep = 1196;      // f32
inline constexpr uint32_t kProgressFlag = 1200;
// States.
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kWaiting = 1;
inline constexpr uint32_t kRising = 2;
inline constexpr uint32_t kFinished = 3;
// Rumble and camera shake while rising.
inline constexpr uint32_t kRumbleStrength = 76;
inline constexpr uint32_t kRumbleDuration = 2;
inline constexpr uint32_t kShakeCooldown = 20;
inline constexpr float kShakeA = 0.1f;
inline constexpr float kShakeB = 0.05f;
inline constexpr float kShakeC = 25.0f;
inline constexpr float kShakeD = 3.1415927f;
inline constexpr uint32_t kResourceSlots = 8;
}  // namespace RisingPlatform

// The children that switch on and off by height: the object's record names this kind.
namespace HeightChild {
inline constexpr uint32_t kRecord = 12;          // the object's word +12: a record whose first word is the kind
inline constexpr uint32_t kKind = 0x410000DDu;
inline constexpr uint32_t kResourceSlots = 8;
}  // namespace HeightChild

// PistonBumper: a TimedObject whose offset y travels between a bottom and a top height.
namespace PistonBumper {
inline constexpr uint32_t kOffsetVector = 1096;  // Vec4; y is the current offset
inline constexpr uint32_t kOffset = 1100;        // f32
inline constexpr uint32_t kState = 1176;
inline constexpr uint32_t kWait = 1180;          // f32
inline constexpr uint32_t kStart = 1184;         // f32
inline constexpr uint32_t kTop = 1188;           // f32
inline constexpr uint32_t kBottom = 1192;        // f32
inline constexpr uint32_t kBottomWait = 1196;    // f32
inline constexpr uint32_t kTopWait = 1200;       // f32
inline constexpr uint32_t kRiseSpeed = 1204;     // f32
inline constexpr uint32_t kFallSpeed = 1208;     // f32
inline constexpr uint32_t kRadius = 1212;        // f32
inline constexpr uint32_t kOptions = 1216;
inline constexpr uint32_t kPoint = 1220;         // record +4, +8, +12 copied
inline constexpr uint32_t kPointY = 1224;
inline constexpr uint32_t kPointZ = 1228;
inline constexpr uint32_t kWord1232 = 1232;
inline constexpr uint32_t kBaseItem = 1236;
// Placement words beyond the shared ones.
inline constexpr uint32_t kRecordPointX = 4;
inline constexpr uint32_t kRecordPointY = 8;
inline constexpr uint32_t kRecordPointZ = 12;
inline constexpr uint32_t kRecordStrength = 84;
// States.
inline constexpr uint32_t kRising = 0;
inline constexpr uint32_t kFalling = 1;
inline constexpr uint32_t kBottomHold = 2;
inline constexpr uint32_t kTopHold = 3;
inline constexpr uint32_t kAwaitCharacter = 4;
// Options.
inline constexpr uint32_t kOptionPush = 0x01;
inline constexpr uint32_t kOptionTowardsTarget = 0x02;
inline constexpr uint8_t kOptionBaseItem = 0x04;
inline constexpr float kDefaultTop = 5.0f;
inline constexpr uint32_t kBaseItemType = 0x2000203u;
inline constexpr uint32_t kSlotItemSetup = 6;
inline constexpr uint8_t kItemLocalTransform = 0x01;  // bit of the item's transform-flag byte
inline constexpr uint32_t kNearMessage = 99;
// Sounds by area: the special area key, then the sounds it and every other area use.
inline constexpr uint32_t kSoundAreaKey = 0x0100005Bu;
inline constexpr uint32_t kRiseSoundArea = 0x1AF0052Du, kRiseSoundOther = 0x1AF00643u;
inline constexpr uint32_t kFallSoundArea = 0x1AF0052Eu, kFallSoundOther = 0x1AF00644u;
inline constexpr uint32_t kPushSoundArea = 0x1AF00132u, kPushSoundOther = 0x1AF00645u;
// The push of character D.
inline constexpr uint32_t kPushedKind = 6;
inline constexpr uint32_t kMotionMember = 4908;  // character D: its motion member
inline constexpr uint32_t kPushTimer = 5000;     // character D: CountdownTimer
inline constexpr float kPushTime = 0.75f;
inline constexpr uint32_t kSlotPush = 19;        // of the motion member
inline constexpr uint32_t kTargetScene = 4;      // the target data object's scene object
}  // namespace PistonBumper

// The two platforms whose resource children ride along: the slot word (bit 8 + i = slot i) and
// the pivot the children's rest offsets are measured from.
namespace CarriedChildren {
inline constexpr uint32_t kShuttleSlots = 1208;
inline constexpr uint32_t kShuttlePivot = 1212;    // Vec4
inline constexpr uint32_t kPlatformSlots = 1244;
inline constexpr uint32_t kPlatformPivot = 1260;   // Vec4
inline constexpr uint32_t kFirstSlotBit = 8;
inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kChildScene = 4;         // the child data object's scene object
inline constexpr uint32_t kChildPlacement = 16;    // its ResourceNode
inline constexpr uint32_t kLinked = 328;           // scene object: the linked object, or 0
inline constexpr uint32_t kLinkedCopy = 76;        // that object's copy of the position
}  // namespace CarriedChildren

// PathShuttle: a HandleTimedObject that rides a path, rocks, and reacts to its rider.
namespace PathShuttle {
inline constexpr uint32_t kEndBehaviour = 1020;    // u16: 0x10 stop, 0x20 turn round
inline constexpr uint32_t kTakeRotation = 1021;    // byte, bit 0
inline constexpr uint32_t kEndedAtStart = 1022;    // byte
inline constexpr uint32_t kPosition = 1024;        // Vec4
inline constexpr uint32_t kSpeed = 1060;           // f32
inline constexpr uint32_t kRock = 1096;            // Vec4
inline constexpr uint32_t kFollower = 1176;        // PathFollower
inline constexpr uint32_t kTimer = 1180;           // CountdownTimer
inline constexpr uint32_t kRunState = 1196;
// Base words it touches.
inline constexpr uint32_t kBaseFlags560 = 560;     // u16
inline constexpr uint32_t kBaseFlags952 = 952;
inline constexpr uint32_t kBaseState956 = 956;
inline constexpr uint32_t kHeld = 1u << 15;        // +952: no rocking, no activation
inline constexpr uint8_t kNoRotationCopy = 0x80;   // low byte of +952
inline constexpr uint16_t kStop = 0x10;
inline constexpr uint16_t kTurnRound = 0x20;
inline constexpr uint16_t kStopKeep560 = 0x6FFF;
inline constexpr uint16_t kStopSet560 = 0x8000;
inline constexpr uint32_t kStopClear956 = 0x1000;
inline constexpr uint32_t kSlotAfterRock = 124;
inline constexpr uint32_t kRiderTimerBits = 0x3DCCCCCDu;  // 0.1
inline constexpr uint32_t kStateNoTurn = 16;       // the rider's behaviour state that is left alone
inline constexpr uint32_t kStateTimer = 18;        // the one that starts the countdown
}  // namespace PathShuttle

// RidePlatform flag bits and values beyond its layout.
namespace RidePlatformBits {
inline constexpr uint32_t kTriggerOnce = 0x100;   // placement: the trigger sound plays once
inline constexpr uint32_t kTriggerActive = 0x200;
inline constexpr uint32_t kRocks = 0x400;
inline constexpr uint32_t kButtonStart = 0x800;
inline constexpr uint32_t kAutoDock = 0x1000;
inline constexpr uint32_t kSoundPlayed = 1;       // saved bits
inline constexpr uint32_t kSavedMask = 3;
inline constexpr uint32_t kNoSoundA = 0x1AF00001u;
inline constexpr uint32_t kNoSoundB = 0x1AF00544u;
inline constexpr uint32_t kSlotAfterRock = 124;
}  // namespace RidePlatformBits

// The ride itself: typed IDs, child kinds and slots the boarding and docking use.
namespace RideFlow {
inline constexpr uint32_t kStartRequest = 0x020001D4u;   // platform slot 44
inline constexpr uint32_t kDockRequest = 0x020001D5u;
inline constexpr uint32_t kAreaBackward = 0x0100003Bu;   // start at the last point, backwards
inline constexpr uint32_t kAreaForward = 0x0100005Bu;    // start at point 0, forwards
inline constexpr uint32_t kCameraChild = 0x41000089u;    // +192 kind
inline constexpr uint32_t kDockChild = 0x4200001Au;      // +196 kind
inline constexpr uint32_t kChildFlags = 36;
inline constexpr uint32_t kChildKind41 = 192;
inline constexpr uint32_t kChildKind42 = 196;
inline constexpr uint32_t kCameraAtStart = 0x1000;       // child flag
inline constexpr uint32_t kCameraAtEnd = 0x2000;
inline constexpr uint32_t kUpdateChildren = 0x2000;      // placement flag
inline constexpr uint32_t kCameraChildren = 0x4000;      // placement flag
inline constexpr uint32_t kStartButton = 0x1000;
inline constexpr uint32_t kStartMessage = 1;
inline constexpr uint32_t kDockMessage = 2;
inline constexpr uint32_t kDockSlotStart = 6;
inline constexpr uint32_t kDockSlotEnd = 7;
inline constexpr float kStartStep = 0.1f;
inline constexpr float kDockCountdown = 2.0f;
inline constexpr uint32_t kNoMarker = 0xFFFFFFFFu;
// Virtual slots.
inline constexpr uint32_t kSlotRequest = 44;     // platform
inline constexpr uint32_t kSlotCarry = 143;      // character: (position, rotation) by value
inline constexpr uint32_t kSlotChildStart = 22;  // camera child
inline constexpr uint32_t kSlotChildEnd = 23;
inline constexpr uint32_t kSlotRetarget = 32;    // camera
inline constexpr uint32_t kSlotTakeCamera = 16;
// Camera fields.
inline constexpr uint32_t kCameraType = 988;
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kRideCameraType = 7;
inline constexpr uint32_t kCameraTaken = 4;
inline constexpr uint32_t kSnapshotPosition = 704;  // GameObject: Vec4
}  // namespace RideFlow

// TwoStateObject: two states, each with a typed ID handed to its own slot 44 on entry.
namespace TwoStateObject {
inline constexpr uint32_t kState = 956;     // 1 or 2
inline constexpr uint32_t kIdState1 = 1024;
inline constexpr uint32_t kIdState2 = 1028;
inline constexpr uint32_t kFlags = 1032;
inline constexpr uint32_t kNoId = 0x2000000u;
inline constexpr uint32_t kStartInState1 = 1;
inline constexpr uint32_t kKeepState = 2;
inline constexpr uint32_t kGroupMask = 2;
inline constexpr uint32_t kSlotEnter = 44;
}  // namespace TwoStateObject

// The notification the active character gets through its slot 121.
namespace CharacterNotice {
inline constexpr uint32_t kPosition = 20;   // Vec4 in the record
inline constexpr uint32_t kRecordSize = 36;
inline constexpr uint32_t kKind = 0x20;
inline constexpr uint32_t kSlotValue = 32;  // the object's own slot
inline constexpr uint32_t kSlotNotice = 121;  // the character's
}  // namespace CharacterNotice

// The three ResourceNode variants: their own words after the base.
namespace ResourceNodeVariant {
inline constexpr uint32_t kWord504 = 504;
inline constexpr uint32_t kWord508 = 508;
inline constexpr uint32_t kWord512 = 512;
inline constexpr uint32_t kSize = 516;
}  // namespace ResourceNodeVariant

// The hit handler's kinds, flag and sound.
namespace HitSpinnerHit {
inline constexpr uint32_t kOtherKind = 64;        // the hitter's kind word
inline constexpr uint32_t kFacingKind = 0x02;     // tested against the character's facing
inline constexpr uint32_t kScoringKinds = 0x88;
inline constexpr uint32_t kProgressFlag = 0x4400016Eu;
inline constexpr uint32_t kScoreSound = 0x1AF00545u;
inline constexpr uint8_t kSavedFromPlacement = 0x01;  // placement flag byte bit copied into the state
inline constexpr uint32_t kSoundPriority = 100;
inline constexpr float kLevelFull = 100.0f;
}  // namespace HitSpinnerHit

// The hit spinner's per-frame report.
namespace HitSpinnerReport {
inline constexpr uint32_t kActive = 1;
inline constexpr uint32_t kInactive = 2;
inline constexpr uint32_t kOverrideEnabled = 0x8000;  // placement flag
inline constexpr uint32_t kPairKey = 0x48000003u;
inline constexpr uint32_t kPairCapacity = 10;
inline constexpr uint32_t kSpinAxes = 3;              // bits 0..2 of the spin flags
}  // namespace HitSpinnerReport

// The ride platform's set-up values.
namespace RideSetup {
inline constexpr uint32_t kTurnSpeedBits = 0x3CA3D70Au;  // 0.02
inline constexpr uint32_t kWaitsForRider = 0x1A00;       // placement bits that make it ready
inline constexpr uint32_t kTimedValues = 0x1;            // placement bits of the timed-value block
inline constexpr uint32_t kTimedValuesOn = 0x4;
inline constexpr uint32_t kTimedValuesThird = 0x2;
inline constexpr uint32_t kFlag1000 = 0x8;
inline constexpr uint16_t kBit1000 = 0x1000;
inline constexpr uint8_t kReturnAllowed = 0x2;          // byte +560
inline constexpr uint32_t kHalfBits = 0x70;             // placement bits copied into the u16 +1020
inline constexpr uint16_t kFollowerFlag = 0x40;         // of the u16 +1020
inline constexpr uint32_t kStayWhereFollowed = 0x4;     // placement: keep the follower's place on a far-end start
inline constexpr uint32_t kStartAtRider = 0x1800;
inline constexpr uint32_t kTriggered = 0x200;
inline constexpr uint32_t kSavedTurn = 0x2;             // saved bits
inline constexpr uint32_t kEndBehaviour = 1020;             // u16
inline constexpr uint32_t kFlags560 = 560;              // u16
inline constexpr uint32_t kState956 = 956;
inline constexpr uint32_t kSnapshotRotation = 720;      // Vec4
inline constexpr uint32_t kDockSlotArea3B = 7;
inline constexpr uint32_t kDockSlotOther = 6;
}  // namespace RideSetup

// The three per-point parameters the ride platform reads for a path point.
namespace PointParams {
inline constexpr uint32_t kPause = 0;
inline constexpr uint32_t kTarget = 4;
inline constexpr uint32_t kPauseOut = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace PointParams

// The wheels' shared per-frame values.
namespace WheelUpdate {
inline constexpr uint32_t kFlipRateBits = 0x3D80ADFDu;  // pi / 50
inline constexpr uint32_t kHeldSpeedBits = 0x3CA3D70Au; // 0.02: the flip wheel's speed once complete
inline constexpr uint32_t kPushHeldSpeedBits = 0x3C449BA6u;  // 0.012
inline constexpr uint32_t kRollBackBits = 0xBB449BA6u;  // -0.003
inline constexpr uint32_t kFlipSound = 0x1AF00540u;
inline constexpr uint32_t kEnableFlips = 0x10;          // ProgressDerivedBits
inline constexpr uint32_t kFlipSlots = 2;
inline constexpr uint32_t kPushSlots = 3;
inline constexpr uint32_t kSlotTrigger = 124;           // child node: AL = set off
inline constexpr uint32_t kSlotComplete = 121;          // completion target
inline constexpr uint32_t kCompleteMessage = 1;
inline constexpr float kCountdownAfter = 2.0f;
inline constexpr float kFlipSoundScale = 0.02f;
inline constexpr float kPushSoundScale = 0.012f;
inline constexpr uint32_t kFlipCamera = 4;
inline constexpr uint32_t kPushCamera = 1;
inline constexpr uint32_t kFlipForwardSlot = 2, kFlipBackwardSlot = 3, kFlipTargetSlot = 4;
inline constexpr uint32_t kPushForwardSlot = 3, kPushBackwardSlot = 4, kPushTargetSlot = 5;
inline constexpr uint32_t kNodeValue = 52;              // ResourceNode float handed to the target
inline constexpr uint32_t kPushing = 0x2000;            // pusher's word +956
inline constexpr uint32_t kPusherState = 956;
inline constexpr uint32_t kCarryOffset = 1176;          // the carried object's Vec4
}  // namespace WheelUpdate

// The path mover's placement bits and the point entries' wait fields.
namespace PathMoverPath {
inline constexpr uint32_t kReverseAtEnds = 0x4;   // placement flags
inline constexpr uint32_t kRunWhileEnabled = 0x8;
inline constexpr uint32_t kSwitchOffDisables = 0x10;
inline constexpr uint32_t kEnabled = 0x8;         // state bits
inline constexpr uint32_t kRecordFirstWait = 60;  // f32
inline constexpr uint32_t kRecordLastWait = 64;   // f32
inline constexpr uint32_t kEntryWaitCount = 20;   // u16
inline constexpr uint32_t kEntryWaitUnit = 22;    // u16: 1 = sixtieths
inline constexpr double kSixtieths = 60.0;
}  // namespace PathMoverPath

// The height platform's shuttle flag in its placement.
namespace HeightShuttle {
inline constexpr uint32_t kRecordShuttle = 64;
}  // namespace HeightShuttle

// PathShuttle fields of its own beyond those its methods share.
namespace PathShuttleRun {
inline constexpr uint32_t kCruise = 1188;         // f32
inline constexpr uint32_t kReturnSpeed = 1192;    // f32
inline constexpr uint32_t kCompanionId = 1200;
inline constexpr uint32_t kCompanionType = 1204;
inline constexpr uint32_t kDefaultCompanion = 0x04000000u;
inline constexpr uint32_t kRecordPath = 72;
inline constexpr uint32_t kRecordCompanion = 80;
inline constexpr uint32_t kRecordCarry = 84;
inline constexpr uint32_t kCompanionFlags = 552;
inline constexpr uint32_t kCompanionMark = 0x20;
inline constexpr uint32_t kLink = 328;            // scene object: without it the update declines
inline constexpr uint32_t kBackMessage = 2;
inline constexpr float kSpawnScale = 1.0f;
}  // namespace PathShuttleRun

// The scene link a ride platform creates for its scene object.
namespace RideSceneLink {
inline constexpr uint32_t kResult = 944;          // the platform's slot 41 answer, -1 before
inline constexpr uint32_t kLinkFlags = 8;         // byte of the link object
inline constexpr uint8_t kLinkMark = 0x2;
inline constexpr uint32_t kLinkWord260 = 260;
inline constexpr uint32_t kSceneWord384 = 384;
inline constexpr uint32_t kQueryId = 0x1000001Au;
inline constexpr uint32_t kQueryWord = 32;        // of the transform record
inline constexpr uint32_t kTransformSize = 64;
inline constexpr uint32_t kSlot121 = 121;
}  // namespace RideSceneLink

// The ride platform's per-point parameters in the point entries, and its path-end sound.
namespace RidePoints {
inline constexpr uint32_t kEntryPause = 20;      // u16
inline constexpr uint32_t kEntryTarget = 22;     // u16
inline constexpr uint32_t kEntryPauseOut = 24;   // u16
inline constexpr uint32_t kNoValueBits = 0xBF800000u;  // -1.0
inline constexpr uint32_t kOneBits = 0x3F800000u;
inline constexpr uint32_t kReverseAtEnd = 0x4;   // placement flag
inline constexpr uint32_t kEndSound = 0x1AF00544u;
inline constexpr uint32_t kSlotDock = 129;
}  // namespace RidePoints

// The cycle spinner's set-up values and placement bits.
namespace CycleSpinnerRun {
inline constexpr uint32_t kNotifiedB = 1068;      // byte
inline constexpr uint32_t kProgressFlag = 1072;
inline constexpr uint32_t kMatched = 1076;        // byte
inline constexpr uint32_t kDefaultSound = 0x1AF00541u;
inline constexpr uint32_t kNoSound = 0x1AF00001u;
inline constexpr uint32_t kNoSoundReplacement = 0x1AF00553u;
inline constexpr uint32_t kStartFalling = 0x8;
inline constexpr uint32_t kAboutX = 0x100;
inline constexpr uint32_t kAboutZ = 0x400;
inline constexpr uint32_t kHoldForMatch = 0x2000;
inline constexpr uint32_t kGroupMask3 = 0x8000;
inline constexpr uint32_t kRecordFlag = 68;
inline constexpr uint32_t kRecordSound = 84;
inline constexpr uint32_t kWaitMessage = 2;
inline constexpr uint32_t kTimerBMessage = 1;
}  // namespace CycleSpinnerRun

// The path patroller's turn, blink and start delay.
namespace PathPatrollerRun {
inline constexpr uint32_t kDelay = 1036;        // CountdownTimer
inline constexpr uint32_t kTurnSpeed = 1044;    // f32
inline constexpr uint32_t kFlags = 1048;
inline constexpr uint32_t kBlink = 1052;        // CountdownTimer
inline constexpr uint32_t kOnTime = 1060;       // f32, -1.0 none
inline constexpr uint32_t kOffTime = 1064;      // f32, -1.0 none
inline constexpr uint32_t kBlinkState = 1068;   // 0 on, 1 off
inline constexpr uint32_t kFirstAxisBit = 8;    // bits 8..10: x, y, z
inline constexpr uint32_t kRecordOn = 68;
inline constexpr uint32_t kRecordOff = 72;
inline constexpr uint32_t kItemActive = 16;     // the attached item's byte: bit 0 active
}  // namespace PathPatrollerRun

// The ResourceNode variants' child switch.
namespace VariantSwitch {
inline constexpr uint32_t kChildKind = 0x41000023u;
inline constexpr uint32_t kKindOffset = 192;
inline constexpr uint32_t kObject = 188;
inline constexpr uint32_t kSceneActive = 16;    // scene object byte: bit 0 active
inline constexpr uint32_t kSwitched = 0x80;
inline constexpr uint32_t kClearedByHide = 0x08;
inline constexpr uint32_t kClearedByShow = 0x10;
inline constexpr uint32_t kStatus = 4;
}  // namespace VariantSwitch

// The path mover's activation and height adjustment.
namespace PathMoverRun {
inline constexpr uint32_t kHeightDirection = 1028;  // 0 raise, 1 lower
inline constexpr uint32_t kReturnAfter = 0x80;      // placement flag bit 7
inline constexpr uint32_t kReturnShift = 7;
inline constexpr uint32_t kHeightOn = 0x200;        // placement +36 bit 9
inline constexpr uint32_t kReturnStepBits = 0x3DCCCCCDu;  // 0.1
}  // namespace PathMoverRun
