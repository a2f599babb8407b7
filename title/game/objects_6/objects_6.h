// Layouts of the animated game-object family (the objects built on AnimatedGameObjectBase), the
// group spawner, the query node record and the records these classes build on the stack, with
// small helpers the family's methods share.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"

// The fields of an animated game object that the family's shared methods use (1504 bytes over
// the GameObject base). GameObject fields the family gives a meaning of its own come first.
namespace AnimObj {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kModelSet = 16;         // ResourceNode, or 0
inline constexpr uint32_t kTargetFlags = 560;     // u16; low byte: bit 0 path mark, bits 4-5 target
inline constexpr uint32_t kTargetFlagsHigh = 561; // byte; bit 0 placed on its path
inline constexpr uint32_t kEventId = 588;         // last event (class 0x16)
inline constexpr uint32_t kEventWord = 592;
inline constexpr uint32_t kSpawnedParams = 580;  // the block a spawned effect copies into
inline constexpr uint32_t kOptionWord = 606;      // u16; bit 12 defers the waypoint choice
inline constexpr uint32_t kBusyFlags = 608;       // byte: bits 0, 2, 4 hooks and contact guards
inline constexpr uint32_t kEmitFlags = 609;       // byte; bit 7 pool record emitted
inline constexpr uint32_t kHome = 672;            // Vec4 home point
inline constexpr uint32_t kTargetPointer = 736;   // target point record, 0 = none
inline constexpr uint32_t kTargetPoint = 740;     // Vec4
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kModelType = 856;
inline constexpr uint32_t kGroupNode = 884;       // ListNode {previous, next, payload}
inline constexpr uint32_t kGroupNext = 888;
inline constexpr uint32_t kSlotLink = 932;        // the spawner slot record of a spawned child
inline constexpr uint32_t kHitTimer = 936;        // CountdownTimer
inline constexpr uint32_t kState = 944;           // s32 state word
inline constexpr uint32_t kObjectBits = 952;
inline constexpr uint32_t kSpentBits = 956;       // bit 3: spent / triggered
inline constexpr uint32_t kCurrentAnimation = 964;
inline constexpr uint32_t kRepeatCount = 968;
inline constexpr uint32_t kRepeatSeed = 972;
inline constexpr uint32_t kRepeatRange = 976;
inline constexpr uint32_t kQueryFlags = 980;
inline constexpr uint32_t kAttachmentHandle = 1000;

// The family's own fields.
inline constexpr uint32_t kParamBlock = 1020;     // ObjectParamBlock
inline constexpr uint32_t kPathOptions = 1164;    // u16: bit 4 flag the path end, bit 5 reverse
inline constexpr uint32_t kReachedBits = 1166;    // byte; bit 1 every target counts as reached
inline constexpr uint32_t kAssetRef = 1168;       // owned AssetRef of the waypoint list, or 0
inline constexpr uint32_t kFollower = 1172;       // owned PathFollowerTimed, or 0
inline constexpr uint32_t kAreaRecord = 1176;     // owned AssetRefB, or 0
inline constexpr uint32_t kAtStart = 1180;        // byte: path end reached at point 0
inline constexpr uint32_t kTuningKey = 1188;
inline constexpr uint32_t kNodeWord1192 = 1192;
inline constexpr uint32_t kNodeWord1196 = 1196;
inline constexpr uint32_t kNodeWord1200 = 1200;
inline constexpr uint32_t kActionId = 1204;       // class-0x52 action, or node word +84
inline constexpr uint32_t kWaypoint = 1208;       // s32 current waypoint / start point
inline constexpr uint32_t kPendingWaypoint = 1212;  // s32 waypoint of a pending action
inline constexpr uint32_t kModelValue = 1216;     // f32 model value
inline constexpr uint32_t kReactionDelay = 1220;  // f32
inline constexpr uint32_t kCooldown = 1224;       // CountdownTimer
inline constexpr uint32_t kTimedDelay = 1232;     // CountdownTimer
inline constexpr uint32_t kEffectTimer = 1240;    // CountdownTimer
inline constexpr uint32_t kEffectWords = 1248;    // four words of the effect record
inline constexpr uint32_t kEffectDuration = 1264; // f32
inline constexpr uint32_t kEffectPeak = 1268;     // f32
inline constexpr uint32_t kEffectLast = 1272;
inline constexpr uint32_t kVariant = 1276;        // u16
inline constexpr uint32_t kVariantHigh = 1277;    // byte; bit 4 arms the transform
inline constexpr uint32_t kOptions = 1280;
inline constexpr uint32_t kOptionsByte2 = 1282;   // byte; bit 0 = bit 16 of the options
inline constexpr uint32_t kVariantKey = 1284;
inline constexpr uint32_t kVariantValue = 1288;
inline constexpr uint32_t kIdleAnimation = 1296;
inline constexpr uint32_t kMoveAnimationA = 1300;
inline constexpr uint32_t kMoveAnimationB = 1304;
inline constexpr uint32_t kAnimation1308 = 1308;
inline constexpr uint32_t kAnimation1312 = 1312;
inline constexpr uint32_t kAnimation1316 = 1316;
inline constexpr uint32_t kProgressFlag = 1320;
inline constexpr uint32_t kContactAnswer = 1324;
inline constexpr uint32_t kTolerance = 1332;      // f32
inline constexpr uint32_t kPoolValue = 1340;      // u16
inline constexpr uint32_t kGroupMessages = 1342;  // u16
inline constexpr uint32_t kTimedBits = 1345;      // byte; bit 0 pending request
inline constexpr uint32_t kState1346 = 1346;      // u16
inline constexpr uint32_t kState1347 = 1347;      // byte (high byte of +1346)
inline constexpr uint32_t kState1348 = 1348;      // u16
inline constexpr uint32_t kAvoidRadius = 1352;    // f32
inline constexpr uint32_t kStepReachRadius = 1356;  // f32 tuning values
inline constexpr uint32_t kReachRadius = 1360;
inline constexpr uint32_t kStepSwitch = 1364;
inline constexpr uint32_t kTargetReach = 1368;
inline constexpr uint32_t kTargetStep = 1372;
inline constexpr uint32_t kRateReach = 1376;
inline constexpr uint32_t kBeyondReach = 1380;
inline constexpr uint32_t kBeyondStep = 1384;
inline constexpr uint32_t kRingOuter = 1388;
inline constexpr uint32_t kRingInner = 1392;
inline constexpr uint32_t kRingStep = 1396;
inline constexpr uint32_t kHomeRadius = 1400;
inline constexpr uint32_t kHomeStep = 1404;
inline constexpr uint32_t kRangeAReach = 1408;
inline constexpr uint32_t kHeightTolerance = 1412;
inline constexpr uint32_t kDwell = 1416;
inline constexpr uint32_t kDefaultDwell = 1420;
inline constexpr uint32_t kWaypointStep = 1424;   // s32 +1 or -1
inline constexpr uint32_t kActionByte = 1428;
inline constexpr uint32_t kCounter = 1436;        // f32
inline constexpr uint32_t kTurnFactor = 1440;     // f32
inline constexpr uint32_t kRandomValue = 1452;    // f32
inline constexpr uint32_t kWaitTimer = 1456;      // CountdownTimer
inline constexpr uint32_t kSurveyDistance = 1464; // f32
inline constexpr uint32_t kLimitA = 1468;
inline constexpr uint32_t kLimitRing = 1472;
inline constexpr uint32_t kLimitB = 1476;
inline constexpr uint32_t kCountA = 1480;
inline constexpr uint32_t kCountB = 1484;
inline constexpr uint32_t kSurveyDone = 1488;     // byte
inline constexpr uint32_t kTurnTimer = 1492;      // CountdownTimer
inline constexpr uint32_t kMode = 1500;
inline constexpr uint32_t kSize = 1504;

// Typed IDs that stand for nothing.
inline constexpr uint32_t kNoId = 0xFFFFFFFFu;
inline constexpr uint32_t kNoAsset = 0x0B000000u;
inline constexpr uint32_t kIdIndexMask = 0x00FFFFFFu;
inline constexpr uint32_t kModeReady = 9;

// Events (class 0x16).
inline constexpr uint32_t kEventStep = 0x16000001u;
inline constexpr uint32_t kEventHit = 0x16000008u;
inline constexpr uint32_t kEventSpawnA = 0x16000015u;
inline constexpr uint32_t kEventSpawnB = 0x16000016u;
inline constexpr uint32_t kEventReact = 0x16000017u;
inline constexpr uint32_t kEventTurn = 0x16000018u;
inline constexpr uint32_t kEventTransform = 0x16000019u;
inline constexpr uint32_t kEventPoint = 0x1600001Au;
inline constexpr uint32_t kEventPointB = 0x1600001Bu;
inline constexpr uint32_t kEventFinish = 0x16000020u;
inline constexpr uint32_t kEventAlt = 0x1600003Au;

// Other IDs the family hands on.
inline constexpr uint32_t kCameraNotice = 0x1900000Au;
inline constexpr uint32_t kModelPoint = 0x1000002Fu;
inline constexpr uint32_t kSpawnPoint = 0x1000000Du;
inline constexpr uint32_t kExpiryEffect = 0x0400006Au;
inline constexpr uint32_t kTransformEffect = 0x04000069u;

// Virtual slots of the family (slot n at byte 4n of the vtable).
inline constexpr uint32_t kSlotTypeDescriptor = 0;
inline constexpr uint32_t kSlotDefault = 32;
inline constexpr uint32_t kSlotGoal = 33;
inline constexpr uint32_t kSlotPeek = 34;
inline constexpr uint32_t kSlotHook37 = 37;
inline constexpr uint32_t kSlotSetupState = 41;
inline constexpr uint32_t kSlotEnterHook = 43;
inline constexpr uint32_t kSlotAction52 = 52;
inline constexpr uint32_t kSlotContactGuarded = 53;
inline constexpr uint32_t kSlotContactQuiet = 54;
inline constexpr uint32_t kSlot55 = 55;
inline constexpr uint32_t kSlotAction56 = 56;
inline constexpr uint32_t kSlotAction57 = 57;
inline constexpr uint32_t kSlotHookA = 58;
inline constexpr uint32_t kSlot59 = 59;
inline constexpr uint32_t kSlotHookB = 60;
inline constexpr uint32_t kSlotHookC = 61;
inline constexpr uint32_t kSlotAccepts = 69;
inline constexpr uint32_t kSlotAccept70 = 70;
inline constexpr uint32_t kSlotStateHook = 71;
inline constexpr uint32_t kSlotVolume = 75;
inline constexpr uint32_t kSlotContact79 = 79;
inline constexpr uint32_t kSlotParams = 83;
inline constexpr uint32_t kSlotFinish = 86;
inline constexpr uint32_t kSlotSetupRecord = 121;
inline constexpr uint32_t kSlot126 = 126;
inline constexpr uint32_t kSlotResume = 128;
inline constexpr uint32_t kSlotAction129 = 129;
inline constexpr uint32_t kSlotAction130 = 130;
inline constexpr uint32_t kSlot131 = 131;
inline constexpr uint32_t kSlot132 = 132;
inline constexpr uint32_t kSlot133 = 133;
inline constexpr uint32_t kSlot135 = 135;
inline constexpr uint32_t kSlotBearing = 136;
inline constexpr uint32_t kSlot137 = 137;
inline constexpr uint32_t kSlot138 = 138;
inline constexpr uint32_t kSlotAnnounce = 139;
inline constexpr uint32_t kSlot140 = 140;
inline constexpr uint32_t kSlot142 = 142;
inline constexpr uint32_t kSlot144 = 144;
inline constexpr uint32_t kSlot147 = 147;
inline constexpr uint32_t kSlot148 = 148;
inline constexpr uint32_t kSlot149 = 149;
inline constexpr uint32_t kSlot150 = 150;
inline constexpr uint32_t kSlot151 = 151;
inline constexpr uint32_t kSlot152 = 152;
inline constexpr uint32_t kSlotHit = 153;
inline constexpr uint32_t kSlot154 = 154;
inline constexpr uint32_t kSlot155 = 155;
inline constexpr uint32_t kSlot156 = 156;
inline constexpr uint32_t kSlot157 = 157;
inline constexpr uint32_t kSlot158 = 158;
inline constexpr uint32_t kSlot159 = 159;
inline constexpr uint32_t kSlot160 = 160;
inline constexpr uint32_t kSlot161 = 161;
inline constexpr uint32_t kSlotEarlyHook = 164;
inline constexpr uint32_t kSlotTuned = 165;
inline constexpr uint32_t kSlotDistanceNotice = 166;
inline constexpr uint32_t kSlot167 = 167;
inline constexpr uint32_t kSlotPointReaction = 168;
inline constexpr uint32_t kSlotTransform = 169;
inline constexpr uint32_t kSlotTargetStep = 170;
inline constexpr uint32_t kSlot173 = 173;
inline constexpr uint32_t kSlot174 = 174;
inline constexpr uint32_t kSlotEffect = 176;
inline constexpr uint32_t kSlotQuery177 = 177;
inline constexpr uint32_t kSlotQuery178 = 178;
inline constexpr uint32_t kSlotQuery179 = 179;
inline constexpr uint32_t kSlotQuery180 = 180;
inline constexpr uint32_t kSlotQuery181 = 181;
inline constexpr uint32_t kSlotQuery182 = 182;
inline constexpr uint32_t kSlotQuery183 = 183;
inline constexpr uint32_t kSlotQuery184 = 184;
inline constexpr uint32_t kSlotUncounted = 185;
inline constexpr uint32_t kSlot186 = 186;

// The orientation read for a facing step, and the effect message.
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kEffectMessage = 32;
}  // namespace AnimObj

// A 24-byte effect record handed to virtual slot 176: four words, a ramp value and a last word.
namespace EffectRecord {
inline constexpr uint32_t kWords = 0;
inline constexpr uint32_t kRamp = 16;
inline constexpr uint32_t kLast = 20;
inline constexpr uint32_t kSize = 24;
}  // namespace EffectRecord

// GroupSpawnerFields: the group spawner (1236 bytes over GameObject, vtable SpawnerBase_vtable).
namespace GroupSpawnerFields {
inline constexpr uint32_t kLowLive = 1020;
inline constexpr uint32_t kHighLive = 1024;
inline constexpr uint32_t kPeriod = 1028;         // f32
inline constexpr uint32_t kSlots = 1032;          // ten 12-byte slot records
inline constexpr uint32_t kSlotCount = 10;
inline constexpr uint32_t kSlotsFilled = 1152;
inline constexpr uint32_t kAreaRecord = 1160;     // AssetRefB, or 0
inline constexpr uint32_t kTableEntry = 1164;
inline constexpr uint32_t kTableKey = 1168;
inline constexpr uint32_t kTriggerType = 1172;
inline constexpr uint32_t kModelValue = 1176;
inline constexpr uint32_t kBudget = 1188;
inline constexpr uint32_t kSpawned = 1192;
inline constexpr uint32_t kTimer = 1196;          // CountdownTimer
inline constexpr uint32_t kFactoryParams = 1204;  // two words handed to the child factory
inline constexpr uint32_t kFactoryParamB = 1208;
inline constexpr uint32_t kTable1212 = 1212;
inline constexpr uint32_t kTable1216 = 1216;
inline constexpr uint32_t kTable1224 = 1224;
inline constexpr uint32_t kTable1228 = 1228;
inline constexpr uint32_t kTable1232 = 1232;
inline constexpr uint32_t kSize = 1236;

// Flags (+956).
inline constexpr uint32_t kTriggered = 0x08;
inline constexpr uint32_t kLiveLatch = 0x10;
inline constexpr uint32_t kBudgetAfterSetup = 5;
inline constexpr uint32_t kSetupGroupMask = 3;
inline constexpr uint32_t kTriggerGroupMask = 2;
inline constexpr uint32_t kTriggerSound = 0x1AF0001Du;
inline constexpr uint32_t kNoModelValue = 0x02000000u;
inline constexpr uint32_t kContactKindBit = 1u << 19;

// Virtual slots.
inline constexpr uint32_t kSlotHook37 = 37;
inline constexpr uint32_t kSlotSetupState = 41;
inline constexpr uint32_t kSlotChildAccept = 42;   // on the child
inline constexpr uint32_t kSlotFinish = 86;
inline constexpr uint32_t kSlotPickSlot = 121;
inline constexpr uint32_t kSlotSpawnNow = 122;
inline constexpr uint32_t kSlotSpawnPoint = 123;
inline constexpr uint32_t kSlotFactory = 124;
inline constexpr uint32_t kSlotItemMessage = 6;    // on the model item
inline constexpr uint32_t kChildAccepted = 2;
}  // namespace GroupSpawnerFields

// One slot record of the group spawner.
namespace SpawnSlotRecord {
inline constexpr uint32_t kSpawnRecord = 0;   // resource node, or 0
inline constexpr uint32_t kChild = 4;
inline constexpr uint32_t kWord = 8;          // u16
inline constexpr uint32_t kSize = 12;
}  // namespace SpawnSlotRecord

// A spawn record (a resource node): the spawn position.
namespace SpawnRecordNode {
inline constexpr uint32_t kPosition = 4;      // f32 x, y, z
}  // namespace SpawnRecordNode

// The resource-node words the group spawner and the family copy.
namespace NodeSettings {
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kWord64 = 64;
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kWord72 = 72;
inline constexpr uint32_t kWord76 = 76;
inline constexpr uint32_t kWord80 = 80;
inline constexpr uint32_t kWord84 = 84;
inline constexpr uint32_t kWord92 = 92;
}  // namespace NodeSettings

// A row of the group spawner's spawn table (44 bytes).
namespace SpawnTableRow {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kParamA = 4;
inline constexpr uint32_t kParamB = 8;
inline constexpr uint32_t kLowLive = 12;      // u16
inline constexpr uint32_t kHighLive = 14;     // u16
inline constexpr uint32_t kPeriod = 16;       // f32
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kWord40 = 40;
inline constexpr uint32_t kSize = 44;
}  // namespace SpawnTableRow

// A row of the family's tuning table (68 bytes, item 0 of the entry 0x14000006).
namespace TuningRow {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kStepReach = 4;     // f32 -> +1356
inline constexpr uint32_t kFloats = 8;        // eleven f32 -> +1364 .. +1404
inline constexpr uint32_t kFloatCount = 11;
inline constexpr uint32_t kQueryFlags = 52;   // u16
inline constexpr uint32_t kVariant = 54;      // u16
inline constexpr uint32_t kPoolValue = 57;    // byte
inline constexpr uint32_t kFloat60 = 60;      // f32 -> +1220
inline constexpr uint32_t kVariantKey = 64;
inline constexpr uint32_t kSize = 68;
}  // namespace TuningRow

// A row of the family's variant table (24 bytes, item 1 of the entry 0x14000006).
namespace VariantRow {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kValue = 4;
inline constexpr uint32_t kQueryFlags = 12;   // u16
inline constexpr uint32_t kVariant = 14;      // u16
inline constexpr uint32_t kFloat20 = 20;      // f32
inline constexpr uint32_t kSize = 24;
}  // namespace VariantRow

// QueryNodeRecord: a 200-byte resource record with a ModelQuery member.
namespace QueryNodeRecord {
inline constexpr uint32_t kQuery = 28;        // ModelQuery
inline constexpr uint32_t kWord144 = 144;
inline constexpr uint32_t kWord152 = 152;
inline constexpr uint32_t kHalf156 = 156;     // u16
inline constexpr uint32_t kSize = 200;
}  // namespace QueryNodeRecord

// DetourRecord: the 64-byte record of the detour queries: two candidates, chosen and other.
namespace DetourRecord {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kSecond = 16;
inline constexpr uint32_t kChosen = 32;
inline constexpr uint32_t kOther = 48;
inline constexpr uint32_t kSize = 64;
}  // namespace DetourRecord

// The collision-volume record an object's body fills (the linked body's slot 75).
namespace VolumeFill {
inline constexpr uint32_t kPosition = 0;      // Vec4
inline constexpr uint32_t kSizeA = 32;        // f32
inline constexpr uint32_t kSizeB = 36;        // f32
inline constexpr uint32_t kFlags = 44;        // byte
inline constexpr uint32_t kKind = 47;         // byte; 3 a segment
inline constexpr uint32_t kKindSegment = 3;
inline constexpr uint32_t kSize = 112;
}  // namespace VolumeFill

// A collision sphere {centre, radius} and the overlap result of the sphere test.
namespace OverlapSphere {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kRadius = 16;       // f32
inline constexpr uint32_t kSize = 20;
}  // namespace OverlapSphere
namespace OverlapResult {
inline constexpr uint32_t kSeparation = 8;    // f32 x, y, z
inline constexpr uint32_t kFloat20 = 20;
inline constexpr uint32_t kOptions = 60;      // byte; bit 1 no separation vector
inline constexpr uint32_t kSize = 64;
}  // namespace OverlapResult

// The segment record the volume's segment query fills: the size used as a pool radius.
namespace VolumeSegmentFill {
inline constexpr uint32_t kRadius = 32;
inline constexpr uint32_t kSize = 48;
}  // namespace VolumeSegmentFill

// The 52-byte spawn record of the point spawner.
namespace SpawnPointRecord {
inline constexpr uint32_t kScene = 0;
inline constexpr uint32_t kPosition = 4;      // Vec4
inline constexpr uint32_t kValue = 20;
inline constexpr uint32_t kDropDistance = 40;  // f32, as in the projectile launch record
inline constexpr uint32_t kModelType = 44;
inline constexpr uint32_t kKind = 48;
inline constexpr uint32_t kSize = 52;
}  // namespace SpawnPointRecord

// The attachment query's transform record (its position first).
namespace AttachmentTransform {
inline constexpr uint32_t kPosition = 0;      // Vec4
inline constexpr uint32_t kSize = 48;
}  // namespace AttachmentTransform

// Where a spawned object keeps its spawner's serial ID.
namespace SpawnedSerial {
inline constexpr uint32_t kSpawner = 1044;
}  // namespace SpawnedSerial

// The model item's package word, handed back to the variant table and the spawn service.
namespace ModelItemPackage {
inline constexpr uint32_t kPackage = 28;
inline constexpr uint32_t kRate = 248;        // f32 rate per tick
}  // namespace ModelItemPackage

// The type record of a resource node: +36 its entry, whose +4 is the model word.
namespace NodeTypeRecord {
inline constexpr uint32_t kEntry = 36;
inline constexpr uint32_t kModelWord = 4;
}  // namespace NodeTypeRecord

// BeamEmitterState: the two fields of the beam emitter its small methods touch.
namespace BeamEmitterState {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kEndEffect = 1020;
}  // namespace BeamEmitterState

// The fields of a 40-byte path entry the family reads (waypoints and path-point actions).
namespace PathEntryFields {
inline constexpr uint32_t kDwell = 12;        // f32
inline constexpr uint32_t kMinWait = 20;      // u16
inline constexpr uint32_t kMaxWait = 22;      // u16
inline constexpr uint32_t kParam = 24;        // u16
inline constexpr uint32_t kFlags = 28;        // u32; bits 12 to 15 the action kinds
}  // namespace PathEntryFields

// The data record of a waypoint list: its flag word (bit 30 cyclic order).
namespace WaypointData {
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kCyclic = 0x40000000u;
}  // namespace WaypointData

// The set-up record a family object's slot 121 answers: its data package.
namespace SetupRecord {
inline constexpr uint32_t kPackage = 28;
}  // namespace SetupRecord

// An event record handed to the event method: its event ID.
namespace EventRecord {
inline constexpr uint32_t kEventId = 12;
}  // namespace EventRecord
