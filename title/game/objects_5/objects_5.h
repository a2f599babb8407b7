// Layouts shared by the fifth group of game-object classes: the twenty-byte data table of a
// package's data root, the fields of placed objects these classes read, and the report record
// handed to the active character.
#pragma once

#include <cstdint>

// The data root of a loaded package keeps an IdTable of 20-byte entries at +100.
namespace DataTable20Root {
inline constexpr uint32_t kTable = 100;       // IdTable
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kEntryValue = 12;   // u32 of an entry, used as a pointer by callers
}  // namespace DataTable20Root

// Fields of a ResourceNode read by these classes.
namespace Objects5Resource {
inline constexpr uint32_t kKindId = 60;       // kind ID (class 0x50)
}  // namespace Objects5Resource

// The tracker's list of linked objects and the linked timer's own node.
// TrackerObject (1232 bytes over GameObject): watches a target point and picks animations from
// what it sees.
namespace TrackerObject {
inline constexpr uint32_t kPoseSource = 1020;  // record whose +52 the pose routine reads
inline constexpr uint32_t kWord1024 = 1024;
inline constexpr uint32_t kByte1028 = 1028;
inline constexpr uint32_t kPose = 1030;        // u16
inline constexpr uint32_t kFarRange = 1036;    // f32
inline constexpr uint32_t kNearRange = 1040;   // f32
inline constexpr uint32_t kFloat1044 = 1044;
inline constexpr uint32_t kWord1048 = 1048;
inline constexpr uint32_t kHasTarget = 1052;   // byte
inline constexpr uint32_t kParams = 1056;      // ObjectParamBlock
inline constexpr uint32_t kTimer = 1200;       // CountdownTimer
inline constexpr uint32_t kLinkedList = 1208;  // ListNode {previous, next, owner}
inline constexpr uint32_t kWord1220 = 1220;
inline constexpr uint32_t kEntryValue = 1224;  // f32
inline constexpr uint32_t kSize = 1232;
inline constexpr uint32_t kSlotTargetPoint = 33;
}  // namespace TrackerObject

// LinkedTimerObject (1056 bytes over GameObject): a timer and a node on a tracker's list.
namespace LinkedTimerObject {
inline constexpr uint32_t kTimer = 1036;        // CountdownTimer
inline constexpr uint32_t kTrackerNode = 1044;  // ListNode
inline constexpr uint32_t kSize = 1056;
}  // namespace LinkedTimerObject

// The 40-byte stack record passed to the active character's virtual slot 121: only the
// reporting object's position at +24..+36 is written.
namespace ReportRecord40 {
inline constexpr uint32_t kPosition = 24;     // Vec4
inline constexpr uint32_t kSize = 40;
}  // namespace ReportRecord40

// What these objects hand the active character.
namespace CharacterReportSlots {
inline constexpr uint32_t kSlotReportValue = 32;   // of the reporting object: no arguments, EAX
inline constexpr uint32_t kSlotReport = 121;       // of the character: six words, pops 24
inline constexpr uint32_t kSlotContact = 122;      // of the character: fourteen words, pops 56
inline constexpr uint32_t kKindContact = 0x20;
}  // namespace CharacterReportSlots

// The linked points record filled by GameObject_GetShape.
namespace LinkedPoints {
inline constexpr uint32_t kExtentX = 32;  // f32 extents along the three local axes
inline constexpr uint32_t kExtentY = 36;
inline constexpr uint32_t kExtentZ = 40;
}  // namespace LinkedPoints

// FiveModeObject (1120 bytes over GameObject): spinner, wheel, shuttle, falling object or the
// default pusher, chosen by the first set bit of the mode flags.
namespace FiveModeObject {
inline constexpr uint32_t kModelVariant = 1020;
inline constexpr uint32_t kTimer = 1024;        // CountdownTimer
inline constexpr uint32_t kDistance = 1032;     // f32: radius, range, depth or push duration
inline constexpr uint32_t kSlowDown = 1036;     // f32
inline constexpr uint32_t kSpeed = 1040;        // f32
inline constexpr uint32_t kStep = 1044;         // f32: radius step, pause, divisor
inline constexpr uint32_t kCount = 1048;        // attachments, fall argument or hits left
inline constexpr uint32_t kModeFlags = 1052;
inline constexpr uint32_t kSize = 1120;

inline constexpr uint32_t kModeSpinner = 0x1;
inline constexpr uint32_t kModeWheel = 0x2;
inline constexpr uint32_t kModeShuttle = 0x4;
inline constexpr uint32_t kModeFalling = 0x8;
inline constexpr uint32_t kModeDownFirst = 0x80;

inline constexpr uint32_t kStatePushing = 0x1;   // default mode; the wheel: radius changing
inline constexpr uint32_t kStateFinishing = 0x2;
inline constexpr uint32_t kStateAim = 0x4;
inline constexpr uint32_t kStateInteract = 0x8;
inline constexpr uint32_t kStateAfter = 0x10;    // the falling object: vanish at once
inline constexpr uint32_t kStateReturning = 0x20;
}  // namespace FiveModeObject

// The record a contact handler receives: its signed byte +56.
namespace ContactMessage {
inline constexpr uint32_t kSide = 56;  // s8; negative: the spinner ignores the contact
}  // namespace ContactMessage

// The object linked to a scene object (+328) whose point the pushers measure from.
namespace LinkedEffectHolder {
inline constexpr uint32_t kPoint = 76;  // Vec4
}  // namespace LinkedEffectHolder

// SoundListObject (1052 bytes over GameObject): a swing pushed by the game, with its sounds on
// its own list.
namespace SoundListObject {
inline constexpr uint32_t kOptions = 1020;     // bit 0: the yaw is the negated angle
inline constexpr uint32_t kSpeed = 1024;       // f32 angular speed
inline constexpr uint32_t kAngle = 1028;       // f32 swing angle
inline constexpr uint32_t kPushAmount = 1032;  // f32
inline constexpr uint32_t kDecayUp = 1036;     // f32, while the speed is above zero
inline constexpr uint32_t kDecayDown = 1040;   // f32
inline constexpr uint32_t kSoundList = 1044;   // two words
inline constexpr uint32_t kSize = 1052;
inline constexpr uint32_t kOptionNegateYaw = 0x1;
}  // namespace SoundListObject

// The placement words the sound-list object reads from its ResourceNode.
namespace SoundListResource {
inline constexpr uint32_t kOptions = 36;
inline constexpr uint32_t kPushAmount = 52;
inline constexpr uint32_t kDecayUp = 56;
inline constexpr uint32_t kDecayDown = 60;
}  // namespace SoundListResource

// PathOffsetObject (1128 bytes over GameObject): rides a point-list path backwards, beside it.
namespace PathOffsetObject {
inline constexpr uint32_t kPathId = 556;       // typed ID of the path asset (class 0x0B)
inline constexpr uint32_t kFollower = 1020;    // PathFollower
inline constexpr uint32_t kState = 1080;       // s32: 0 start, 1 riding, 5 finishing
inline constexpr uint32_t kRoll = 1084;        // f32
inline constexpr uint32_t kAmplitude = 1088;   // f32
inline constexpr uint32_t kSpeed = 1092;       // f32
inline constexpr uint32_t kTurnRate = 1096;    // f32
inline constexpr uint32_t kModelVariantId = 1100;    // typed ID (class 0x02)
inline constexpr uint32_t kModelTypeId = 1104;    // typed ID (class 0x01)
inline constexpr uint32_t kVariant = 1108;     // typed ID (class 0x03)
inline constexpr uint32_t kSize = 1128;
}  // namespace PathOffsetObject

// The widths a point-list asset gives its points: a default in its packed slot 3, and an
// integer width at +26 of each point (0 = the default).
namespace PointWidth {
inline constexpr uint32_t kEntryWidth = 26;    // u16
inline constexpr uint32_t kDefaultSlot = 3;
}  // namespace PointWidth

// HangingDropObject (1084 bytes over GameObject): hangs on a tether below its start point; in
// path mode it rides a path or bobs, in drop mode it falls when the character comes near.
namespace HangingDropObject {
inline constexpr uint32_t kTether = 1032;         // attachment item, or 0
inline constexpr uint32_t kFollower = 1036;       // owned PathFollower, or 0
inline constexpr uint32_t kSpeed = 1040;          // f32
inline constexpr uint32_t kConfigured = 1044;     // f32: path speed or drop distance
inline constexpr uint32_t kPhase = 1048;          // f32
inline constexpr uint32_t kBottom = 1052;         // f32
inline constexpr uint32_t kTriggerRadiusSq = 1056;
inline constexpr uint32_t kActivationRadiusSq = 1060;
inline constexpr uint32_t kCooldown = 1064;       // CountdownTimer
inline constexpr uint32_t kModeFlags = 1072;      // bit 0: drop mode
inline constexpr uint32_t kCount = 1076;
inline constexpr uint32_t kKindId = 1080;
inline constexpr uint32_t kSize = 1084;

inline constexpr uint32_t kModeDrop = 0x1;
inline constexpr uint32_t kStateTriggered = 0x1;
inline constexpr uint32_t kStateFinish = 0x8;
inline constexpr uint32_t kStateLanded = 0x80;
inline constexpr uint8_t kAskSlot58 = 0x01;       // of the base flag byte +608
inline constexpr uint8_t kAskSlot60 = 0x10;
inline constexpr uint32_t kSlotAsk58 = 58;
inline constexpr uint32_t kSlotAsk60 = 60;
inline constexpr uint32_t kSlotAct = 121;         // (point, block, -1)
inline constexpr uint32_t kSlotStep = 34;         // (f32) -> ST0
}  // namespace HangingDropObject

// The placement words the hanging drop object reads from its ResourceNode.
namespace HangingDropResource {
inline constexpr uint32_t kModeFlags = 36;
inline constexpr uint32_t kPathId = 52;
inline constexpr uint32_t kSpeed = 56;
inline constexpr uint32_t kTriggerRadius = 60;
inline constexpr uint32_t kCount = 64;
inline constexpr uint32_t kActivationRadius = 68;
inline constexpr uint32_t kKindId = 72;
}  // namespace HangingDropResource

// The first attachment item of a scene object: its flag byte, resource record and angle block.
namespace FirstAttachment {
inline constexpr uint32_t kFlags = 124;           // byte
inline constexpr uint32_t kResource = 28;         // record whose +36 holds a record with the type at +4
inline constexpr uint32_t kResourceInner = 36;
inline constexpr uint32_t kResourceType = 4;
inline constexpr uint32_t kBlock = 216;           // four words
}  // namespace FirstAttachment

// The placement words the five-mode object reads from its ResourceNode.
namespace FiveModeResource {
inline constexpr uint32_t kModeFlags = 36;
inline constexpr uint32_t kVariant = 52;
inline constexpr uint32_t kDistance = 56;
inline constexpr uint32_t kStep = 60;
inline constexpr uint32_t kCount = 64;
inline constexpr uint32_t kSpeed = 68;
inline constexpr uint32_t kTypeRecord = 168;   // record whose +220 is a model type ID
inline constexpr uint32_t kTypeRecordModel = 220;
}  // namespace FiveModeResource

// The model item fields the five-mode object reads, and the object it links to its scene.
namespace FiveModeItem {
inline constexpr uint32_t kRecord = 28;        // record whose +36 is the data root of its package
inline constexpr uint32_t kRecordRoot = 36;
inline constexpr uint32_t kKey = 32;           // ID looked up in the data root
inline constexpr uint32_t kNodeFlags = 16;     // u16 node flags: bit 0 shown
inline constexpr uint32_t kSlotAccept = 6;     // (record, variant) -> AL
}  // namespace FiveModeItem

namespace LinkedEffectFields {
inline constexpr uint32_t kActive = 148;       // u32
inline constexpr uint32_t kRate = 164;         // f32
inline constexpr uint32_t kSlotRelease = 3;
}  // namespace LinkedEffectFields

// The scene object's package reference at +28 {package, id, generation}.
namespace ScenePackageRef {
inline constexpr uint32_t kRef = 28;
}  // namespace ScenePackageRef

// CountingTrialObject (428 bytes, the trial layout over SmallObject): the fields it writes.
namespace CountingTrialObject {
inline constexpr uint32_t kFirstParam = 140;   // constructor argument 2
inline constexpr uint32_t kSecondParam = 144;  // constructor argument 3
inline constexpr uint32_t kKey = 220;          // class 0x01
inline constexpr uint32_t kSecondKey = 224;
inline constexpr uint32_t kCounter = 320;      // s32
inline constexpr uint32_t kTimer = 336;        // CountdownTimer
inline constexpr uint32_t kTextA = 352;        // class-0x28 text IDs
inline constexpr uint32_t kTextB = 356;
inline constexpr uint32_t kTextC = 360;
inline constexpr uint32_t kProgressFlag = 384;
inline constexpr uint32_t kLimit = 392;        // s32
inline constexpr uint32_t kSize = 428;
inline constexpr uint32_t kSlotLimitReached = 59;
}  // namespace CountingTrialObject

// The static screen record the counting trial installs on the screen object.
namespace TrialScreenRecord {
inline constexpr uint32_t kFlags = 16;         // bit 0x40: limit shown
inline constexpr uint32_t kLimitMinusOne = 20;
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kPart32 = 32;
inline constexpr uint32_t kLimitShown = 0x40;
}  // namespace TrialScreenRecord

// The screen object's fields the counting trial writes.
namespace CountingScreen {
inline constexpr uint32_t kShownA = 600;
inline constexpr uint32_t kShownB = 604;
inline constexpr uint32_t kRecord = 692;
inline constexpr uint32_t kGoalCount = 696;  // number of entries in the goal table at +692
}  // namespace CountingScreen

// The record SmallObject_LinkRecordTo396 answers, as the counting trial fills it.
namespace CountingLinkRecord {
inline constexpr uint32_t kKind = 40;
inline constexpr uint32_t kFlags = 56;
inline constexpr uint32_t kId = 60;
inline constexpr uint32_t kMemberValue = 156;
}  // namespace CountingLinkRecord

// SeekerObject (1084 bytes over GameObject): walks from home to a reserved target and back.
namespace SeekerObject {
inline constexpr uint32_t kValueSlot0 = 1020;   // ModelValueSlots
inline constexpr uint32_t kValueSlot1 = 1024;
inline constexpr uint32_t kValueSelector = 1028;
inline constexpr uint32_t kZone = 1032;         // owned AssetRefB (28 bytes)
inline constexpr uint32_t kPath = 1036;         // owned AssetRef (8 bytes) or 0
inline constexpr uint32_t kTargetId = 1044;
inline constexpr uint32_t kPathCount = 1048;
inline constexpr uint32_t kCounter = 1052;
inline constexpr uint32_t kPathIndex = 1056;    // s32, -1 = none
inline constexpr uint32_t kTimer = 1060;        // CountdownTimer
inline constexpr uint32_t kPathIds = 1068;      // four typed IDs
inline constexpr uint32_t kSize = 1084;
inline constexpr uint32_t kZoneSize = 28;
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint8_t kTargetModeBits = 0x30;
}  // namespace SeekerObject

// The placement words of a seeker: the zone asset and up to four path assets.
namespace SeekerResource {
inline constexpr uint32_t kZoneId = 52;
inline constexpr uint32_t kPathIds = 56;        // four words
inline constexpr uint32_t kPathIdCount = 4;
}  // namespace SeekerResource

// ReservableTarget: the amount a seeker takes and the count of seekers that reserved it.
namespace ReservableTarget {
inline constexpr uint32_t kAmount = 1020;       // s32
inline constexpr uint32_t kReservations = 1024; // u16
inline constexpr uint32_t kState = 1028;        // 0 idle, 1 taken from, 2 used up
inline constexpr uint32_t kReplacementId = 52;  // of the resource record
inline constexpr int32_t kFull = 100;
}  // namespace ReservableTarget

// The seekers' shared cache of crowding objects: count, the GameClock of the last rebuild and
// up to twenty positions.
namespace CrowdCache {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kStamp = 4;          // f32
inline constexpr uint32_t kEntries = 8;        // Vec4 each
inline constexpr uint32_t kMaxEntries = 20;
inline constexpr uint32_t kKey41 = 0x41000082;
inline constexpr uint32_t kKey42 = 0x4200002D;
}  // namespace CrowdCache

// DivingForager (over GameObject): the fields its start and impact methods use.
namespace DivingForager {
inline constexpr uint32_t kTimer = 936;        // CountdownTimer of the base's words +936/+940
inline constexpr uint32_t kImpactA = 1020;     // typed IDs spawned on landing, 0x04000000 = none
inline constexpr uint32_t kImpactB = 1024;
inline constexpr uint32_t kSpeed = 1028;       // f32
inline constexpr uint32_t kTargetId = 1032;
inline constexpr uint32_t kDisabled = 1036;    // byte
inline constexpr uint32_t kParams = 1040;      // ObjectParamBlock
inline constexpr uint32_t kSize = 1184;
inline constexpr uint32_t kSlotStart = 37;
inline constexpr uint32_t kSlotFalling = 40;
inline constexpr uint32_t kSlotParams = 83;
}  // namespace DivingForager

// The placement words of a diving forager.
namespace DivingForagerResource {
inline constexpr uint32_t kImpactA = 52;
inline constexpr uint32_t kImpactB = 56;
inline constexpr uint32_t kSpeed = 60;
}  // namespace DivingForagerResource

// The motion record linked at a scene object's +328: its flag byte.
namespace ForagerMotion {
inline constexpr uint32_t kFlags = 8;
inline constexpr uint8_t kCreated = 0x02;
inline constexpr uint8_t kDetached = 0x04;
inline constexpr uint32_t kSlotStop = 1;
}  // namespace ForagerMotion

// The start record handed to a diving forager: +24 points to {+4 position pointer, +12 ID}.
namespace ForagerStartRecord {
inline constexpr uint32_t kSub = 24;
inline constexpr uint32_t kSubPosition = 4;
inline constexpr uint32_t kSubId = 12;
}  // namespace ForagerStartRecord

// PathForager (over GameObject): its target and timer.
namespace PathForager {
inline constexpr uint32_t kPathAsset = 1020;
inline constexpr uint32_t kSpeed = 1188;       // f32, eased toward +1200
inline constexpr uint32_t kTargetSpeed = 1200; // f32
inline constexpr uint32_t kTargetId = 1228;
inline constexpr uint32_t kTimer = 1232;       // CountdownTimer
inline constexpr uint32_t kSize = 1240;
inline constexpr uint32_t kSteerPoint = 32;    // Vec4 of the steering query's record
inline constexpr uint32_t kSteerRecordSize = 48;
inline constexpr uint32_t kSlotStep = 43;
inline constexpr uint32_t kSlotLost = 121;
}  // namespace PathForager

// The class field the raised-home override adds to the target's height.
namespace RaisedHomeObject {
inline constexpr uint32_t kRaise = 1176;       // f32
inline constexpr uint32_t kSlotTest = 48;
}  // namespace RaisedHomeObject

// The fields the shared object tests and overrides use beyond the GameObject layout.
namespace GroupObjectFields {
inline constexpr uint32_t kKeyPair = 12;       // pointer to {class-0x41 ID, class-0x42 ID}, or 0
inline constexpr uint32_t kEventWord592 = 592;
inline constexpr uint32_t kActivationBits = 952;
inline constexpr uint32_t kReachRecord = 1032; // point-list record (AssetRefB), or 0
inline constexpr uint32_t kEventParameter = 1048;
inline constexpr uint32_t kOwnerMask = 420;    // of the owning SmallObject
inline constexpr uint32_t kEventRecordId = 12;       // of an event record
inline constexpr uint32_t kEventRecordParameter = 20;
inline constexpr uint32_t kFilterRecordWord = 64;    // of a filter record
inline constexpr uint8_t kPendingSpawn = 0x01;       // byte +560
inline constexpr uint32_t kFilterBit = 11;
}  // namespace GroupObjectFields

// StaticTrialObject (428 bytes, the trial layout over SmallObject): the fields it writes.
namespace StaticTrialObject {
inline constexpr uint32_t kFirstParam = 140;         // constructor argument 2
inline constexpr uint32_t kSecondParam = 144;        // constructor argument 3
inline constexpr uint32_t kValue196 = 196;     // s32
inline constexpr uint32_t kKey = 220;
inline constexpr uint32_t kSecondKey = 224;
inline constexpr uint32_t kTimer = 336;        // CountdownTimer
inline constexpr uint32_t kTextA = 352;
inline constexpr uint32_t kTextB = 356;
inline constexpr uint32_t kTextC = 360;
inline constexpr uint32_t kStage = 396;
inline constexpr uint32_t kSize = 428;
}  // namespace StaticTrialObject

// The attachment-point node buffer SceneObject_QueryAttachments fills.
namespace AttachmentPointNode {
inline constexpr uint32_t kPoint = 0;          // four words
inline constexpr uint32_t kValue = 32;         // f32
inline constexpr uint32_t kSize = 48;
}  // namespace AttachmentPointNode

// The words of a configured spawn record beyond its first 64 bytes, as the resource spawners fill them.
namespace ConfiguredSpawnTail {
inline constexpr uint32_t kCount = 64;         // u16
inline constexpr uint32_t kRate = 68;          // f32
inline constexpr uint32_t kKey41 = 80;
inline constexpr uint32_t kKey42 = 84;
inline constexpr uint32_t kReserve = 96;       // bytes reserved on the stack for the record
}  // namespace ConfiguredSpawnTail

// The resource spawner A's option byte.
namespace ResourceSpawnerA {
inline constexpr uint32_t kWord1028 = 1028;
inline constexpr uint32_t kWord1036 = 1036;
inline constexpr uint32_t kNearRadiusSq = 1040;  // f32
inline constexpr uint32_t kFarRadiusSq = 1044;   // f32
inline constexpr uint32_t kWord1048 = 1048;
inline constexpr uint32_t kSpeed = 1052;         // f32
inline constexpr uint32_t kOptions = 1080;     // byte, bit 0: keyed spawn
inline constexpr uint32_t kCount = 1084;
inline constexpr uint32_t kPointCount = 1092;
inline constexpr uint32_t kWord1096 = 1096;
inline constexpr uint32_t kWord1100 = 1100;
inline constexpr uint32_t kByte1104 = 1104;
inline constexpr uint32_t kNodeValue = 1108;     // i32
inline constexpr uint32_t kResolved = 1112;
inline constexpr uint32_t kPoints = 1116;        // 10 Vec4
inline constexpr uint32_t kEntries = 1296;       // 10 entries
inline constexpr uint32_t kEntryCount = 1916;
inline constexpr uint32_t kWord1920 = 1920;
inline constexpr uint32_t kParams = 1928;        // ObjectParamBlock
inline constexpr uint32_t kSize = 2072;
inline constexpr uint32_t kMaxPoints = 10;
inline constexpr uint32_t kMaxEntries = 10;
inline constexpr uint32_t kOptionAltAnim = 1u << 1;
inline constexpr uint32_t kOptionFast = 1u << 2;
}  // namespace ResourceSpawnerA

// One node entry of the resource spawner A.
namespace SpawnerNodeEntry {
inline constexpr uint32_t kFlag = 0;           // byte
inline constexpr uint32_t kNode = 4;
inline constexpr uint32_t kWord8 = 8;
inline constexpr uint32_t kSize = 32;
}  // namespace SpawnerNodeEntry

// The resource spawner B's fields.
namespace ResourceSpawnerB {
inline constexpr uint32_t kNearRadiusSq = 1036;  // f32
inline constexpr uint32_t kFarRadiusSq = 1040;   // f32
inline constexpr uint32_t kOptions = 1060;
inline constexpr uint32_t kCount = 1064;
inline constexpr uint32_t kNodeValue = 1068;     // i32
inline constexpr uint32_t kResolved = 1072;
inline constexpr uint32_t kParams = 1076;        // ObjectParamBlock
}  // namespace ResourceSpawnerB

// The placement words of a resource spawner's ResourceNode.
namespace SpawnerResource {
inline constexpr uint32_t kOptions = 36;
inline constexpr uint32_t kListId = 52;
inline constexpr uint32_t kListParam = 56;
inline constexpr uint32_t kWord60 = 60;          // A, B: radius (f32); a reset node: the list ID
inline constexpr uint32_t kWord64 = 64;          // A: count; B: radius (f32)
inline constexpr uint32_t kWord68 = 68;          // A: radius (f32); B: value
inline constexpr uint32_t kWord72 = 72;          // A: value; B: count
inline constexpr uint32_t kWord76 = 76;          // a reset node: count; B: scale (f32)
inline constexpr uint32_t kPointX = 4;           // of a child-1 node: three words
inline constexpr uint32_t kChildPoint = 1;
inline constexpr uint32_t kChildChain = 2;
inline constexpr uint32_t kChildNext = 3;
}  // namespace SpawnerResource

// The resource spawners' owned point-list record.
namespace ResourceSpawner {
inline constexpr uint32_t kPointList = 1032;   // owned AssetRefB, or 0
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kListSize = 28;
inline constexpr uint32_t kSlotParams = 83;
}  // namespace ResourceSpawner

// The model holder: its placement values and its parameter block.
namespace ModelHolderObject {
inline constexpr uint32_t kCount = 1032;
inline constexpr uint32_t kWord1036 = 1036;
inline constexpr uint32_t kRange = 1040;         // f32
inline constexpr uint32_t kParams = 1052;        // ObjectParamBlock
inline constexpr uint32_t kSlotParams = 83;
}  // namespace ModelHolderObject

// The placement words the model holder reads from its ResourceNode.
namespace ModelHolderResource {
inline constexpr uint32_t kCount = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kRange = 60;           // f32
}  // namespace ModelHolderResource

// The plain game-object class with no fields of its own.
namespace MinimalGameObject30A3F8 {
inline constexpr uint32_t kSize = 1032;
}  // namespace MinimalGameObject30A3F8

// The three-timer object's obstacle array and the fields its direction probe reads.
namespace ThreeTimerObject {
inline constexpr uint32_t kRegion = 1032;        // region record, 0 = none
inline constexpr uint32_t kNearReach = 1040;     // f32, squared ground distance
inline constexpr uint32_t kFarReach = 1044;      // f32, squared; 0 or less = none
inline constexpr uint32_t kAimValue = 1048;      // i32 handed to slot 121 with the aimed action
inline constexpr uint32_t kStrikeHeight = 1052;  // f32: largest height of the character above
inline constexpr uint32_t kArrivals = 1088;      // wander points reached
inline constexpr uint32_t kPatrolCount = 1092;
inline constexpr uint32_t kPatrolNext = 1096;
inline constexpr uint32_t kCutShort = 1100;      // i32: 1 lets the action pause be cut short
inline constexpr uint32_t kWatchFlag = 1104;     // byte
inline constexpr uint32_t kDropKind = 1108;      // typed ID (class 0x50) left at the end
inline constexpr uint32_t kMode = 1112;          // 0 or 1
inline constexpr uint32_t kPatrolPoints = 1116;  // 10 Vec4
inline constexpr uint32_t kFailedPicks = 1920;
inline constexpr uint32_t kFrameCount = 1924;
inline constexpr uint8_t kOptionNimble = 1u << 2;
inline constexpr uint8_t kAskSlot58 = 0x01;      // of the base flag byte +608
inline constexpr uint8_t kAskSlot60 = 0x10;
inline constexpr uint8_t kTargetBits = 0x30;     // of the target flag byte +560
inline constexpr uint32_t kSlotAsk58 = 58;
inline constexpr uint32_t kSlotAsk60 = 60;
inline constexpr uint32_t kSlotFrame = 40;
inline constexpr uint32_t kSlotTurn = 34;        // (f32 rate) -> ST0
inline constexpr uint32_t kSlotFace = 35;        // () -> ST0
inline constexpr uint32_t kSlotFrameEnd = 77;    // (4)
inline constexpr uint32_t kSlotTimer = 936;      // CountdownTimer run by a slot-53 hit
inline constexpr uint32_t kHitCooldown = 1064;   // CountdownTimer
inline constexpr uint32_t kOptions = 1080;       // byte
inline constexpr uint32_t kOptionRegion = 1u << 3;
inline constexpr uint32_t kHitsLeft = 1084;      // i32
inline constexpr uint32_t kSlotHitA = 52;
inline constexpr uint32_t kSlotHitB = 53;
inline constexpr uint32_t kSlotHitC = 54;
inline constexpr uint32_t kSlotHitFlags = 56;
inline constexpr uint32_t kRefreshAll = 1105;    // byte
inline constexpr uint32_t kObstacles = 1276;     // 20 ObstacleEntry
inline constexpr uint32_t kFixedObstacles = 1916;  // i32
inline constexpr uint32_t kMaxObstacles = 20;
inline constexpr uint32_t kSlotObstacleInfo = 75;
inline constexpr uint32_t kSlotDescriptor = 0;
}  // namespace ThreeTimerObject

namespace ObstacleEntry {
inline constexpr uint32_t kCentre = 0;           // Vec4
inline constexpr uint32_t kRadius = 16;          // f32
inline constexpr uint32_t kValid = 20;           // byte
inline constexpr uint32_t kHandle = 24;          // obstacle object at its +188 when set
inline constexpr uint32_t kObject = 28;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kHandleObject = 188;
}  // namespace ObstacleEntry

// The record an obstacle fills through its virtual slot 75.
namespace ObstacleInfo {
inline constexpr uint32_t kCentre = 0;           // Vec4
inline constexpr uint32_t kRadius = 32;          // f32
inline constexpr uint32_t kSize = 48;
}  // namespace ObstacleInfo

// A class's type descriptor: its parent's descriptor first (0 at the root).
namespace ClassDescriptorLink {
inline constexpr uint32_t kParent = 0;
}  // namespace ClassDescriptorLink

// The fading push hazard's active timer and the flag word of its model node.
namespace FadingPushHazard {
inline constexpr uint32_t kActiveTimer = 1020;   // CountdownTimer
inline constexpr uint32_t kModelFlags = 100;     // u16 of the attached model node
inline constexpr uint16_t kModelFade = 0x2;
inline constexpr uint32_t kItemTint = 72;        // three f32 of the model item, 1.0 while fading
inline constexpr uint32_t kItemFade = 84;        // f32 of the model item
inline constexpr uint32_t kItemLink = 4;         // the attachment list node lies this far into the item
inline constexpr uint32_t kSlotKind = 32;
inline constexpr uint32_t kSlotCharacterHit = 122;
}  // namespace FadingPushHazard

// The child spawner's parameters.
namespace ChildSpawner {
inline constexpr uint32_t kState = 1020;         // 0 waiting, 1 a child exists
inline constexpr uint32_t kKind = 1024;          // typed ID of the child
inline constexpr uint32_t kLimit = 1028;
inline constexpr uint32_t kPeriod = 1032;        // f32 seconds
inline constexpr uint32_t kRecordValue = 1044;   // i32, -1 = not read yet
inline constexpr uint32_t kMirror = 1048;        // byte
inline constexpr uint32_t kTimer = 1036;         // CountdownTimer
inline constexpr uint32_t kChildRecordValue = 52;  // word of the resource node's slot-0 child
}  // namespace ChildSpawner

// The owner small object the child spawner mirrors.
namespace ChildSpawnerOwner {
inline constexpr uint32_t kState = 296;
inline constexpr uint32_t kWritten = 401;        // byte
inline constexpr uint32_t kReady = 10;
}  // namespace ChildSpawnerOwner

// The timers and owned members the five classes' constructors set.
namespace TwoModeAttacker {
inline constexpr uint32_t kPointList = 1032;     // owned, 0 at construction
inline constexpr uint32_t kMarks = 560;          // byte: bit 0 a mark the first hit removes, bit 1 cooldown runs
inline constexpr uint8_t kMarkHeld = 0x1;
inline constexpr uint8_t kMarkCooldown = 0x2;
inline constexpr uint32_t kAppearReachSq = 1036; // f32
inline constexpr uint32_t kAttackReachSq = 1040; // f32
inline constexpr uint32_t kHitsLeft = 1064;      // i32
inline constexpr uint32_t kMode = 1072;          // i32
inline constexpr uint32_t kDropKind = 1068;      // typed ID (class 0x50) left at the end of the defeat
inline constexpr uint32_t kSlotTurn = 34;
inline constexpr uint32_t kSlotAppear = 35;
inline constexpr uint32_t kSlotAcceptHit = 48;
inline constexpr uint32_t kSlotAim = 121;
inline constexpr uint32_t kAttackTimer = 1044;   // CountdownTimer
inline constexpr uint32_t kHitTimer = 1052;      // CountdownTimer
inline constexpr uint32_t kParams = 1076;        // ObjectParamBlock
inline constexpr uint32_t kSize = 1220;
}  // namespace TwoModeAttacker

namespace ThreeTimerObjectParts {
inline constexpr uint32_t kPauseTimer = 1056;    // CountdownTimer
inline constexpr uint32_t kWatchTimer = 1064;    // CountdownTimer
inline constexpr uint32_t kReaimTimer = 1072;    // CountdownTimer
inline constexpr uint32_t kParams = 1928;        // ObjectParamBlock
inline constexpr uint32_t kSize = 2072;
}  // namespace ThreeTimerObjectParts

namespace FadingPushHazardParts {
inline constexpr uint32_t kSize = 1028;
}  // namespace FadingPushHazardParts

namespace RespawningAttacker {
inline constexpr uint32_t kHitsLeft = 1032;      // i32
inline constexpr uint32_t kDropKind = 1036;      // typed ID
inline constexpr uint32_t kReturnDelay = 1040;   // f32 seconds
inline constexpr uint32_t kTimer = 1044;         // CountdownTimer
inline constexpr uint32_t kNodeHits = 52;        // word of the resource node, 0 = 3
inline constexpr uint32_t kSlotKind = 32;
inline constexpr uint32_t kSlotObstacleInfo = 75;
inline constexpr uint32_t kSlotCharacterHit = 122;
inline constexpr uint32_t kParams = 1052;        // ObjectParamBlock
inline constexpr uint32_t kSize = 1196;
}  // namespace RespawningAttacker

namespace ChildSpawnerParts {
inline constexpr uint32_t kTimer = 1036;         // CountdownTimer
inline constexpr uint32_t kSize = 1052;
}  // namespace ChildSpawnerParts
