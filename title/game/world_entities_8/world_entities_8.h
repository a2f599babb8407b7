// Layouts of the eighth group of world entities: the path roller and arc hopper shells their
// creators build, the timed tally and the members of the switch family with fields of their own.
#pragma once

#include <cstdint>

// The two moving classes whose creators live here: only the fields their constructors write.
namespace RollerHopperShell {
inline constexpr uint32_t kPathRollerSize = 1072;
inline constexpr uint32_t kPathRollerSoundHead = 1020;  // sound owner list {head, tail}
inline constexpr uint32_t kPathRollerSoundTail = 1024;
inline constexpr uint32_t kArcHopperSize = 1108;
inline constexpr uint32_t kArcHopperSoundHead = 1100;
inline constexpr uint32_t kArcHopperSoundTail = 1104;
}  // namespace RollerHopperShell

// TimedTallyObject (1044 bytes over GameObject): counts messages from its linked objects against
// a time limit that the in-game screen shows.
namespace TimedTally {
inline constexpr uint32_t kPlacementFlags = 952;
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kStage = 964;
inline constexpr uint32_t kCleared1020 = 1020;
inline constexpr uint32_t kBuiltClock = 1024;     // f32 GameClock at construction
inline constexpr uint32_t kTimeLimit = 1028;      // f32 seconds
inline constexpr uint32_t kProgressFlag = 1032;   // ProgressFlagId, 0 = none
inline constexpr uint32_t kCount = 1036;          // s32
inline constexpr uint32_t kTarget = 1040;         // s32
inline constexpr uint32_t kSize = 1044;

// Placement record words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeTimeLimit = 52;
inline constexpr uint32_t kNodeProgressFlag = 56;

inline constexpr uint32_t kDefaultTimeLimitBits = 0x40C00000u;  // 6.0
inline constexpr uint32_t kStateCompleted = 1;
inline constexpr uint32_t kStateOpen = 2;

// Stages (+964).
inline constexpr int32_t kStageWaiting = 0;
inline constexpr int32_t kStageStarted = 1;
inline constexpr int32_t kStageCounting = 2;
inline constexpr int32_t kStageTimedOut = 3;
inline constexpr int32_t kStageReached = 4;
inline constexpr int32_t kStageDone = 5;

// Placement flags (+952).
inline constexpr uint32_t kFlagAnyMessageStarts = 0x1;
inline constexpr uint32_t kFlagChain = 0x2;
inline constexpr uint32_t kFlagSwitchLinks = 0x4;
inline constexpr uint32_t kFlagLowBits = 0x7;

// Messages.
inline constexpr uint32_t kMsgCount = 0x1;
inline constexpr uint32_t kMsgStart = 0x80;
inline constexpr uint32_t kMsgLinkOn = 0x200;
inline constexpr uint32_t kMsgLinkOff = 0x400;
inline constexpr uint32_t kMsgFailed = 0x1000;
inline constexpr uint32_t kMsgCompleted = 0x1;

inline constexpr uint32_t kEffectOn = 0x040001EAu;
inline constexpr uint32_t kEffectOff = 0x040001EBu;
inline constexpr uint32_t kLinkSlots = 6;
inline constexpr uint32_t kTimerSelector = 5;
inline constexpr uint32_t kNoFlag = 0x44000000u;

inline constexpr uint32_t kSlotBaseSetUp = 37;
inline constexpr uint32_t kSlotLinkSwitch = 120;
}  // namespace TimedTally

// Own fields of the switch family's larger members (after the 1068-byte SwitchObject base).
namespace SwitchMember {
inline constexpr uint32_t kStruck = 1068;        // byte in SwitchVariant3 and SwitchVariant5
inline constexpr uint32_t kThreshold = 1068;     // s32 in SwitchVariant9
inline constexpr uint32_t kTurnAngle = 1068;     // f32 in SwitchVariant6
inline constexpr uint32_t kTurnTarget = 1072;    // f32 in SwitchVariant6
inline constexpr uint32_t kSizeSmall = 1068;
inline constexpr uint32_t kSizeFlagged = 1072;
inline constexpr uint32_t kSizeRotary = 1076;
}  // namespace SwitchMember

// Placement words the switch family reads beyond those of the SwitchObject base.
namespace SwitchPlacement {
inline constexpr uint32_t kQueryFlags = 56;
inline constexpr uint32_t kKeyFirst = 76;   // the key pair the message handlers match
inline constexpr uint32_t kKeySecond = 80;
inline constexpr uint32_t kRotation = 132;  // f32 x, y, z placement angles
}  // namespace SwitchPlacement

// Switch family constants.
namespace SwitchFamily {
inline constexpr uint32_t kQueryFlags = 980;
inline constexpr uint32_t kTimerB = 648;            // the GameObject base's second timer
inline constexpr uint32_t kInitialOne = 0x1;        // placement flags (+952)
inline constexpr uint32_t kKeepState = 0x2;
inline constexpr uint32_t kToggleAlways = 0x4;
inline constexpr uint8_t kFirstSwitched = 0x10;     // byte +952
inline constexpr uint8_t kStartsTimer = 0x80;       // byte +952
inline constexpr uint32_t kQueryFlag16 = 0x10000;
inline constexpr uint32_t kStateTwo = 0x2;
inline constexpr uint32_t kStateMask = 0x3;
inline constexpr uint32_t kTimerMessage = 1;
inline constexpr uint32_t kCategoryHigh = 0xF000;
inline constexpr uint32_t kContactStrike = 0x88;
inline constexpr uint32_t kContactTouch = 0x11;
inline constexpr uint32_t kContactBit8 = 0x100;
inline constexpr uint32_t kContactBit9 = 0x200;
inline constexpr uint32_t kContactKinds = 64;       // word of the contact record
inline constexpr uint32_t kContactResult = 60;      // word of the contact record
inline constexpr uint32_t kStrikeHoldBits = 0x3DCCCCCDu;  // 0.1 seconds
inline constexpr uint32_t kModelVariant = 0x02000058u;
inline constexpr uint32_t kModelType = 0x01000055u;
inline constexpr uint32_t kPlacementEvent = 0x16000022u;
inline constexpr uint32_t kPairKey = 0x48000000u;
inline constexpr uint32_t kPairCapacity = 10;
inline constexpr uint32_t kBroadcastAll = 0xFFFFFFFFu;
inline constexpr uint32_t kDerivedCounterBit = 0x4000;
inline constexpr uint32_t kProgressCounter = 16;     // s8 of GameProgressRecord
inline constexpr uint32_t kProgressCounterMax = 17;  // s8 of GameProgressRecord

inline constexpr uint32_t kSlotTouch = 81;
inline constexpr uint32_t kSlotUpdateHook = 82;
inline constexpr uint32_t kSlotFinishUpdate = 121;
inline constexpr uint32_t kSlotModel = 124;
inline constexpr uint32_t kSlotSwitched = 125;
inline constexpr uint32_t kSlotAction = 127;
}  // namespace SwitchFamily

// LoadPlateObject (1212 bytes over TimedObject): a plate that sinks under a load and rises again.
namespace LoadPlate {
inline constexpr uint32_t kPlacementFlags = 952;   // bit 0 stays locked at the bottom, bit 8 record
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kHeight = 1028;          // f32, y of the vector +1024..+1036
inline constexpr uint32_t kThreshold = 1088;       // f32 load threshold
inline constexpr uint32_t kTop = 1112;             // Vec4
inline constexpr uint32_t kBottom = 1128;          // Vec4
inline constexpr uint32_t kMode = 1176;            // u16
inline constexpr uint32_t kTopMessage = 1178;      // u16
inline constexpr uint32_t kBottomMessage = 1180;   // u16
inline constexpr uint32_t kRiseStep = 1184;        // f32
inline constexpr uint32_t kSinkStep = 1188;        // f32
inline constexpr uint32_t kDepth = 1192;           // f32 travel depth
inline constexpr uint32_t kSetupValue = 1196;      // s32
inline constexpr uint32_t kProgressFlag = 1200;
inline constexpr uint32_t kRecordValue = 1204;
inline constexpr uint32_t kSize = 1212;

// Placement record words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeThreshold = 52;
inline constexpr uint32_t kNodeSinkStep = 56;
inline constexpr uint32_t kNodeRiseStep = 60;
inline constexpr uint32_t kNodeSwapMessages = 64;
inline constexpr uint32_t kNodeDepth = 68;
inline constexpr uint32_t kNodeProgressFlag = 76;
inline constexpr uint32_t kNodeSetupValue = 80;
inline constexpr uint32_t kNodeRecordValue = 84;
inline constexpr uint32_t kNone = 0x02000000u;

// The scene object's model record (+328).
inline constexpr uint32_t kSceneModelRecord = 328;
inline constexpr uint32_t kRecordWord224 = 224;    // u16
inline constexpr uint32_t kRecordFloat228 = 228;   // f32

inline constexpr uint16_t kModeTop = 0;
inline constexpr uint16_t kModeBottom = 1;
inline constexpr uint16_t kModeRising = 2;
inline constexpr uint16_t kModeSinking = 3;
inline constexpr uint16_t kModeLocked = 4;

inline constexpr uint32_t kFlagLock = 0x1;
inline constexpr uint32_t kFlagRecord = 0x100;
inline constexpr uint32_t kModelVariant = 0x02000016u;
inline constexpr uint32_t kModelType = 0x0100000Bu;
inline constexpr uint32_t kArrivalSound = 0x1AF002C7u;
}  // namespace LoadPlate

// LinkedMarkerObject (1032 bytes over GameObject): a model that grows in, may shrink away and
// ends, tied by serial ID to the object that made it.
namespace LinkedMarker {
inline constexpr uint32_t kPhase = 1020;   // bit 0 growing, bit 1 shrinking, bit 2 finished
inline constexpr uint32_t kScale = 1024;   // f32
inline constexpr uint32_t kTiedId = 1028;  // serial ID, 0 = not tied
inline constexpr uint32_t kSize = 1032;

inline constexpr uint32_t kGrowing = 0x1;
inline constexpr uint32_t kShrinking = 0x2;
inline constexpr uint32_t kFinished = 0x4;
inline constexpr uint32_t kStartScaleBits = 0x3C23D70Au;  // 0.01

inline constexpr uint32_t kModelPackage = 0x01000028u;
inline constexpr uint32_t kModelItem = 0x04000294u;
inline constexpr uint32_t kItemMode = 5;
inline constexpr uint32_t kItemByte124 = 124;
inline constexpr uint8_t kItemByteValue = 19;
inline constexpr uint32_t kRecordWord36 = 36;       // of the package's type record
inline constexpr uint32_t kFactoryKey = 0x41000176u;
inline constexpr uint32_t kFactoryAnyKey = 0x42000001u;
inline constexpr uint32_t kSlotById = 120;
inline constexpr uint8_t kModelMark = 0x10;         // bit 4 of the model's byte +16
}  // namespace LinkedMarker

// The scene object's fields the entities of this group write directly.
namespace EntityScene {
inline constexpr uint32_t kWorldValid = 126;   // byte
inline constexpr uint32_t kPosition = 200;     // Vec4
inline constexpr uint32_t kRotation = 216;     // Vec4: x, yaw, third component, w
inline constexpr uint32_t kYaw = 220;          // f32
inline constexpr uint32_t kRotationZ = 224;    // f32
inline constexpr uint32_t kScale = 232;        // Vec4
inline constexpr uint32_t kAttachments = 316;  // list head; its first item lies 4 bytes before
inline constexpr uint32_t kAttachmentNode = 4; // the item's list node
inline constexpr uint32_t kModelRecord = 328;
inline constexpr uint32_t kModelFlags = 16;    // byte of the model item
}  // namespace EntityScene

// KickFlapObject (1048 bytes over GameObject): swings up on a kick and falls back.
namespace KickFlap {
inline constexpr uint32_t kAngle = 1020;       // f32
inline constexpr uint32_t kRate = 1024;        // f32
inline constexpr uint32_t kCleared1028 = 1028;
inline constexpr uint32_t kCleared1032 = 1032;
inline constexpr uint32_t kPlaced = 1036;      // f32
inline constexpr uint32_t kStrength = 1040;    // f32
inline constexpr uint32_t kTargetRate = 1044;  // f32
inline constexpr uint32_t kSize = 1048;

inline constexpr uint32_t kNodePlaced = 52;
inline constexpr uint32_t kNodeStrength = 56;
inline constexpr uint32_t kKickBit = 1u << 19;  // contact kind bit 19
inline constexpr uint32_t kFallbackVariant = 0x0200009Fu;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kQueryMask = 1;
inline constexpr uint32_t kAngleKey = 0x48000003u;
inline constexpr uint32_t kArgBit1 = 0x2;
}  // namespace KickFlap

// SpinStrikerObject (1052 bytes over GameObject): turns about its vertical axis and may strike
// the character with its strike points.
namespace SpinStriker {
inline constexpr uint32_t kMotion = 1020;      // 0 spin, 1 look-around, 2 swing
inline constexpr uint32_t kFlags = 1024;       // bit 0 direction, bit 1 strikes
inline constexpr uint32_t kSpeed = 1028;       // f32
inline constexpr uint32_t kInitialYaw = 1032;  // f32
inline constexpr uint32_t kTargetYaw = 1036;   // f32
inline constexpr uint32_t kPhase = 1040;       // 0 waiting, 1 twitching, 2 turning
inline constexpr uint32_t kTimer = 1044;       // f32
inline constexpr uint32_t kTwitches = 1048;
inline constexpr uint32_t kSize = 1052;

inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeMotion = 52;
inline constexpr uint32_t kNodeSpeed = 56;

inline constexpr uint32_t kMotionSpin = 0;
inline constexpr uint32_t kMotionLookAround = 1;
inline constexpr uint32_t kMotionSwing = 2;
inline constexpr uint32_t kPhaseWaiting = 0;
inline constexpr uint32_t kPhaseTwitching = 1;
inline constexpr uint32_t kPhaseTurning = 2;
inline constexpr uint32_t kFlagReverse = 0x1;
inline constexpr uint32_t kFlagStrikes = 0x2;
inline constexpr uint32_t kTwitchCount = 5;
inline constexpr float kDefaultSpeed = 30.0f;
inline constexpr float kWaitTime = 180.0f;
inline constexpr float kTwitchTime = 30.0f;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kStrikePoint = 0x1000000Eu;

// The transform record the attachment query fills: the point first, its radius at +32.
inline constexpr uint32_t kPointRecordSize = 48;
inline constexpr uint32_t kPointRadius = 32;
inline constexpr uint32_t kSphereSize = 20;
inline constexpr uint32_t kSphereRadius = 16;

inline constexpr uint32_t kSlotStrikeValue = 32;
inline constexpr uint32_t kSlotCharacterHit = 122;
inline constexpr uint32_t kHitKind = 32;
inline constexpr float kHitStrength = 10.0f;

// The record handed to the record handler: result bits at +60.
inline constexpr uint32_t kRecordResult = 60;
inline constexpr uint32_t kReacted = 0x2;
}  // namespace SpinStriker

// WaveLeaderObject (1340 bytes over BehaviourObject): spawns waves of members and hops along a
// route of points as the active character approaches.
namespace WaveLeader {
inline constexpr uint32_t kEventId = 588;
inline constexpr uint32_t kTargetPoint = 740;     // Vec4
inline constexpr uint32_t kFlags = 952;
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kHopPhase = 1212;       // f32 BehaviourObject state parameter
inline constexpr uint32_t kMemberFlags = 1220;    // of a wave member (BehaviourObject flag word)
inline constexpr uint32_t kLinks = 1224;          // ten member pointers
inline constexpr uint32_t kWaveList = 1264;       // four typed IDs
inline constexpr uint32_t kRouteId = 1280;
inline constexpr uint32_t kMemberWordA = 1284;
inline constexpr uint32_t kMemberWordB = 1288;
inline constexpr uint32_t kFactoryKey = 1292;
inline constexpr uint32_t kApproachRadius = 1296;  // f32
inline constexpr uint32_t kTriggerRadius = 1300;   // f32
inline constexpr uint32_t kPointFlags = 1304;
inline constexpr uint32_t kNextPoint = 1308;       // s32
inline constexpr uint32_t kWavesSpawned = 1312;    // s32
inline constexpr uint32_t kWaveCount = 1316;       // s32
inline constexpr uint32_t kTotal = 1320;           // u16
inline constexpr uint32_t kDone = 1322;            // u16
inline constexpr uint32_t kKind = 1324;
inline constexpr uint32_t kMarked = 1328;          // s32 slot, -1 none
inline constexpr uint32_t kLinkArgument = 1332;
inline constexpr uint32_t kWaveCleared = 1336;     // byte
inline constexpr uint32_t kWavePending = 1337;     // byte
inline constexpr uint32_t kWaveReleased = 1338;    // byte
inline constexpr uint32_t kSize = 1340;
inline constexpr uint32_t kLinkSlots = 10;
inline constexpr uint32_t kWaveSlots = 4;

// Placement record words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeWaves = 52;
inline constexpr uint32_t kNodeWordA = 68;
inline constexpr uint32_t kNodeWordB = 72;
inline constexpr uint32_t kNodeLinkArgument = 80;
inline constexpr uint32_t kNodeRoute = 84;

// PointListAsset: entry count and the self-relative offset of the 40-byte entries.
inline constexpr uint32_t kAssetCount = 72;
inline constexpr uint32_t kAssetEntries = 76;
inline constexpr uint32_t kEntrySize = 40;
inline constexpr uint32_t kEntryWord12 = 12;
inline constexpr uint32_t kEntryHalf20 = 20;       // u16
inline constexpr uint32_t kEntryHalf22 = 22;       // u16
inline constexpr uint32_t kEntryNext = 24;         // s16
inline constexpr uint32_t kEntryFlags = 28;

// The in-game screen object's counter.
inline constexpr uint32_t kScreenShown = 584;      // byte
inline constexpr uint32_t kScreenDone = 600;
inline constexpr uint32_t kScreenTotal = 604;
inline constexpr uint32_t kScreenKind = 608;

// The spawn record handed to a kind-4 member.
inline constexpr uint32_t kRecordAngle = 0;
inline constexpr uint32_t kRecordRadius = 4;
inline constexpr uint32_t kRecordValue = 8;
inline constexpr uint32_t kRecordFlags = 12;
inline constexpr uint32_t kRecordSize = 16;

inline constexpr uint32_t kFlagDormant = 0x1;
inline constexpr uint32_t kFlagKind4 = 0x2;
inline constexpr uint32_t kFlagAutoRelease = 0x4;
inline constexpr uint32_t kFlagDormantB = 0x8;
inline constexpr uint32_t kFlagActive = 0x4000;
inline constexpr uint32_t kFlagFinished = 0x8000;
inline constexpr uint32_t kSavedFlags = 0xC000;
inline constexpr uint32_t kPointTrigger = 0x1;
inline constexpr uint32_t kPointFinal = 0x2;
inline constexpr uint32_t kMemberLinked = 0x80;
inline constexpr uint32_t kMemberMarked = 0x100;
inline constexpr uint32_t kMemberLetGo = 0x200;

inline constexpr uint32_t kNoId = 0x0B000000u;
inline constexpr uint32_t kFarBits = 0x7F7FFFFFu;      // FLT_MAX
inline constexpr uint32_t kNearNoneBits = 0xFF7FFFFFu; // -FLT_MAX

inline constexpr uint32_t kKind2 = 2;
inline constexpr uint32_t kKind3 = 3;
inline constexpr uint32_t kKind4 = 4;
inline constexpr uint32_t kPackage2 = 0x010000CEu;
inline constexpr uint32_t kPackage3 = 0x010000B5u;
inline constexpr uint32_t kPackage4 = 0x010000C1u;
inline constexpr uint32_t kFactory2 = 0x41000101u;
inline constexpr uint32_t kFactory3 = 0x410000F7u;
inline constexpr uint32_t kFactory4 = 0x410000FFu;
inline constexpr uint32_t kFactoryAny = 0x42000001u;

inline constexpr uint32_t kStateApproach = 11;
inline constexpr uint32_t kStateDormant = 17;
inline constexpr uint32_t kStateDormantB = 18;
inline constexpr uint32_t kStateHopped = 19;
inline constexpr uint32_t kStateHopping = 20;
inline constexpr uint32_t kStateDone = 16;
inline constexpr uint32_t kActionStates = 10;

inline constexpr uint32_t kHopAnimation = 0x0900015Cu;
inline constexpr uint32_t kModelVariant = 0x03000002u;
inline constexpr uint32_t kModelType = 0x010000A5u;
inline constexpr uint32_t kHopEffect = 0x04000178u;
inline constexpr uint32_t kEventHopEnd = 0x16000004u;
inline constexpr uint32_t kEventRelease = 0x1600001Au;
inline constexpr uint32_t kFinishedMessage = 4;
inline constexpr uint32_t kReadySlot = 3;
inline constexpr float kModelScale = 1.5f;
inline constexpr float kDefaultApproach = 10.0f;
inline constexpr float kDefaultTrigger = 20.0f;

inline constexpr uint32_t kSlotUpdateStep = 34;
inline constexpr uint32_t kSlotBaseSetUp = 37;
inline constexpr uint32_t kSlotSelectKind = 41;
inline constexpr uint32_t kSlotSpawnWave = 126;
}  // namespace WaveLeader

// The two guards (1228 bytes over the AnimStateObject family).
namespace GuardObject {
inline constexpr uint32_t kParamBlock = 1036;      // ObjectParamBlock
inline constexpr uint32_t kProgressFlag = 1180;
inline constexpr uint32_t kEndSpawn = 1184;
inline constexpr uint32_t kEndFlags = 1188;
inline constexpr uint32_t kEndedForGood = 1216;
inline constexpr uint32_t kAreaId = 1220;          // area guard: typed ID of the area asset
inline constexpr uint32_t kAreaRef = 1224;         // area guard: owned AssetRefB, or 0
inline constexpr uint32_t kSightCountdown = 1220;  // sight guard: s32 frames to the next test
inline constexpr uint32_t kSightClear = 1224;      // sight guard: byte, last result
inline constexpr uint32_t kSize = 1228;

inline constexpr uint32_t kNodeAreaId = 56;
inline constexpr uint32_t kNodeEndSpawn = 60;      // area guard
inline constexpr uint32_t kNodeSightEndSpawn = 56; // sight guard
inline constexpr uint32_t kNoFlag = 0x44000000u;
inline constexpr uint32_t kNoSpawn = 0x50000000u;
inline constexpr uint32_t kNoArea = 0x0B000000u;
inline constexpr uint32_t kSightFrames = 30;

inline constexpr uint32_t kSpawnPoint = 0x1000000Du;
inline constexpr uint32_t kTransformSize = 48;
inline constexpr uint32_t kSpawnIdOffset = 1044;   // of the spawned object

// The spawn record built for the spawned object.
inline constexpr uint32_t kRecordScene = 0;
inline constexpr uint32_t kRecordPosition = 4;     // Vec4
inline constexpr uint32_t kRecordWord20 = 20;
inline constexpr uint32_t kRecordRate = 40;        // f32
inline constexpr uint32_t kRecordPackage = 44;
inline constexpr uint32_t kRecordVariant = 48;
inline constexpr uint32_t kRecordSize = 52;
inline constexpr float kSpawnRate = 60.0f;
inline constexpr uint32_t kSpawnPackage = 0x010000D8u;
inline constexpr uint32_t kSpawnVariant = 0x020000B6u;
}  // namespace GuardObject

// The fields of the AnimStateObject family the guards' behaviour steps use.
namespace GuardStep {
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kCountdown = 1020;        // f32
inline constexpr uint32_t kAnimation = 1024;
inline constexpr uint32_t kPhase = 1028;            // f32
inline constexpr uint32_t kEnded = 1032;            // byte
inline constexpr uint32_t kHeading = 1200;          // f32
inline constexpr uint32_t kDistance = 1204;         // f32
inline constexpr uint32_t kHitFlags = 1208;

inline constexpr uint32_t kIdle = 0x09000002u;
inline constexpr uint32_t kTrack = 0x09000011u;
inline constexpr uint32_t kStrike = 0x09000027u;
inline constexpr uint32_t kHitReaction = 0x09000028u;
inline constexpr uint32_t kWake = 0x09000029u;
inline constexpr uint32_t kAlert = 0x0900002Au;
inline constexpr uint32_t kDefeat = 0x09000073u;
inline constexpr uint32_t kInterlude = 0x09000091u;
inline constexpr uint32_t kLaunch = 0x090000D3u;
inline constexpr uint32_t kLeadIn = 0x090000E0u;
inline constexpr uint32_t kReaction = 0x09000113u;

inline constexpr uint32_t kEventStrikeA = 0x1600001Au;
inline constexpr uint32_t kEventStrikeB = 0x1600001Bu;
inline constexpr uint32_t kEventLaunch = 0x1600002Eu;
inline constexpr uint32_t kInterludeA = 1u << 29;
inline constexpr uint32_t kInterludeB = 1u << 28;

inline constexpr float kRandomPhase = -1000.0f;
inline constexpr uint32_t kHitCode = 32;
inline constexpr float kHitStrength = 10.0f;
inline constexpr uint32_t kSlotStep = 34;
inline constexpr uint32_t kSlotStrikeValue = 32;
inline constexpr uint32_t kSlotCharacterStrike = 121;
inline constexpr uint32_t kDeltaTurn = 4;
inline constexpr uint32_t kDeltaMove = 1;

// The hit record strike B hands to the character.
inline constexpr uint32_t kHitRecordSize = 72;
inline constexpr uint32_t kHitRecordWord56 = 56;
inline constexpr uint32_t kHitRecordFloat68 = 68;
}  // namespace GuardStep

// HurlerObject (1252 bytes over the AnimStateObject family): carries an item and hurls.
namespace Hurler {
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kAnimation = 1024;
inline constexpr uint32_t kPhase = 1028;            // f32
inline constexpr uint32_t kEnded = 1032;            // byte
inline constexpr uint32_t kParamBlock = 1036;
inline constexpr uint32_t kProgressFlag = 1180;
inline constexpr uint32_t kEndSpawn = 1184;
inline constexpr uint32_t kEndFlags = 1188;
inline constexpr uint32_t kHeading = 1200;          // f32
inline constexpr uint32_t kDistance = 1204;         // f32
inline constexpr uint32_t kSignals = 1208;          // bit 31 loss, bit 30 part off
inline constexpr uint32_t kWord1216 = 1216;
inline constexpr uint32_t kPath = 1220;
inline constexpr uint32_t kRange = 1224;            // f32
inline constexpr uint32_t kIdleTime = 1228;         // s32
inline constexpr uint32_t kHomeYaw = 1232;          // f32
inline constexpr uint32_t kIdleLeft = 1236;         // f32
inline constexpr uint32_t kSightCountdown = 1240;   // s32
inline constexpr uint32_t kSightClear = 1244;       // byte
inline constexpr uint32_t kInRange = 1245;          // byte
inline constexpr uint32_t kItem = 1248;             // serial ID of the carried item
inline constexpr uint32_t kSize = 1252;

inline constexpr uint32_t kNodePath = 60;
inline constexpr uint32_t kNodeRange = 64;
inline constexpr uint32_t kNodeIdle = 68;
inline constexpr uint32_t kNodeEndSpawn = 56;
inline constexpr uint32_t kNoSpawn = 0x50000000u;

inline constexpr uint32_t kLoss = 1u << 31;
inline constexpr uint32_t kPartOff = 0x40000000u;
inline constexpr uint32_t kHiddenPart = 0x020000BAu;
inline constexpr uint32_t kItemKey = 0x4100019Fu;
inline constexpr uint32_t kRollerKey = 0x41000177u;
inline constexpr uint32_t kAnyKey = 0x42000001u;
inline constexpr uint32_t kSightFrames = 30;

inline constexpr uint32_t kIdle = 0x09000002u;
inline constexpr uint32_t kFlinch = 0x09000028u;
inline constexpr uint32_t kLookOut = 0x09000029u;
inline constexpr uint32_t kWatch = 0x0900002Au;
inline constexpr uint32_t kLast = 0x09000073u;
inline constexpr uint32_t kHurl = 0x090000D3u;
inline constexpr uint32_t kRearm = 0x09000125u;
inline constexpr uint32_t kEventHurl = 0x1600002Eu;
inline constexpr uint32_t kEventRearm = 0x1600002Fu;
inline constexpr float kRandomPhase = -1000.0f;

// The carried item's model point and the launch.
inline constexpr uint32_t kHandRecordKey = 0x0E000070u;
inline constexpr uint32_t kHandRecordCount = 32;
inline constexpr uint32_t kHandPoint = 24;           // three f32 of the 72-byte record
inline constexpr uint32_t kSceneMatrix = 136;        // Matrix4 of the scene object
inline constexpr uint32_t kLaunchPoint = 0x1000000Eu;
inline constexpr uint32_t kQueryFlags = 16;
inline constexpr uint32_t kQueryRecordSize = 48;
inline constexpr uint32_t kLaunchFlags = 0x1E08;
inline constexpr uint32_t kLaunchBlockSize = 88;     // 22 words
inline constexpr uint32_t kBlockScene = 0;
inline constexpr uint32_t kBlockPoint = 4;
inline constexpr uint32_t kBlockSpeed = 20;
inline constexpr uint32_t kBlockTarget = 24;
inline constexpr uint32_t kBlockModelType = 40;
inline constexpr uint32_t kBlockModelVariant = 44;
inline constexpr uint32_t kBlockWord48 = 48;
inline constexpr uint32_t kBlockWord52 = 52;
inline constexpr uint32_t kBlockDrag = 72;
inline constexpr uint32_t kBlockOwner = 76;
inline constexpr float kLaunchSpeed = 200.0f;
inline constexpr float kLaunchDrag = -0.07f;
inline constexpr uint32_t kLaunchModelType = 0x010000D1u;
inline constexpr uint32_t kLaunchModelVariant = 0x020000D8u;
inline constexpr uint32_t kLaunchEffectPackage = 0x01000040u;
inline constexpr uint32_t kLaunchEffect = 0x04000068u;
}  // namespace Hurler

// HurlerItemObject (1172 bytes over GameObject): the item the hurler carries.
namespace HurlerItem {
inline constexpr uint32_t kFlags = 1020;     // bit 0 remove, bit 1 burst, bit 2 hidden
inline constexpr uint32_t kHolder = 1024;    // serial ID of the holder
inline constexpr uint32_t kParamBlock = 1028;
inline constexpr uint32_t kSize = 1172;
inline constexpr uint32_t kRemove = 0x1;
inline constexpr uint32_t kBurst = 0x2;
inline constexpr uint32_t kHidden = 0x4;
inline constexpr uint32_t kModelVariant = 0x020000D8u;
inline constexpr uint32_t kModelType = 0x010000D1u;
inline constexpr uint32_t kBurstSound = 0x1AF00634u;
inline constexpr uint32_t kBurstPackage = 0x01000040u;
inline constexpr uint32_t kBurstEffect = 0x04000068u;
inline constexpr uint32_t kRecordResult = 60;
inline constexpr uint32_t kRecordKinds = 64;  // byte; bit 0 a hit
inline constexpr uint32_t kQueryBits = 0x10001u;
inline constexpr uint32_t kSlotParams = 83;
inline constexpr uint8_t kShownBit = 0x1;
inline constexpr uint32_t kModelValid = 126;
}  // namespace HurlerItem

// HurlerRollerObject (1228 bytes over GameObject): hops along a path in ballistic arcs.
namespace HurlerRoller {
inline constexpr uint32_t kPath = 1020;
inline constexpr uint32_t kPoint = 1024;        // s32
inline constexpr uint32_t kTarget = 1028;       // Vec4
inline constexpr uint32_t kYawGoal = 1044;      // f32
inline constexpr uint32_t kVelocity = 1048;     // Vec4
inline constexpr uint32_t kFlightLeft = 1064;   // f32
inline constexpr uint32_t kGravity = 1068;      // f32
inline constexpr uint32_t kSpeed = 1072;        // f32
inline constexpr uint32_t kSpin = 1076;         // f32
inline constexpr uint32_t kEnded = 1080;        // byte
inline constexpr uint32_t kParamBlock = 1084;
inline constexpr uint32_t kSize = 1228;

inline constexpr float kGravityValue = -0.005f;
inline constexpr float kSpeedValue = 0.3f;
inline constexpr uint32_t kModelVariant = 0x020000D8u;
inline constexpr uint32_t kModelType = 0x010000D1u;
inline constexpr uint32_t kShadowVariant = 0x0200005Fu;
inline constexpr uint32_t kShadowType = 0x0100000Du;
inline constexpr uint32_t kBounceSound = 0x1AF00290u;
inline constexpr uint32_t kSlotParams = 83;
inline constexpr uint32_t kSpinRotation = 216;  // the scene object's angle about X
}  // namespace HurlerRoller

// PatrolThrowerObject (1268 bytes over the AnimStateObject family): patrols a path or guards its
// place, and throws at the active character.
namespace PatrolThrower {
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kTimer = 1020;          // f32 family timer
inline constexpr uint32_t kAnimation = 1024;
inline constexpr uint32_t kPhase = 1028;          // f32
inline constexpr uint32_t kEnded = 1032;          // byte
inline constexpr uint32_t kParamBlock = 1036;
inline constexpr uint32_t kProgressFlag = 1180;
inline constexpr uint32_t kEndSpawn = 1184;
inline constexpr uint32_t kEndFlags = 1188;
inline constexpr uint32_t kHeading = 1200;        // f32
inline constexpr uint32_t kDistance = 1204;       // f32
inline constexpr uint32_t kSignals = 1208;
inline constexpr uint32_t kWord1216 = 1216;
inline constexpr uint32_t kPath = 1220;
inline constexpr uint32_t kMode = 1224;
inline constexpr uint32_t kRadius = 1228;         // f32
inline constexpr uint32_t kInnerRadius = 1232;    // f32
inline constexpr uint32_t kDelay = 1236;          // f32
inline constexpr uint32_t kPointIndex = 1240;
inline constexpr uint32_t kPointCount = 1244;
inline constexpr uint32_t kTargetPoint = 1248;    // Vec4
inline constexpr uint32_t kHomeYaw = 1264;        // f32
inline constexpr uint32_t kSize = 1268;

inline constexpr uint32_t kNodeEndSpawn = 56;
inline constexpr uint32_t kNodeMode = 60;
inline constexpr uint32_t kNodeRadius = 64;
inline constexpr uint32_t kNodeDelay = 68;
inline constexpr uint32_t kNodePath = 72;
inline constexpr uint32_t kNodeInner = 76;
inline constexpr uint32_t kNoPath = 0x0B000000u;
inline constexpr uint32_t kNoSpawn = 0x50000000u;

inline constexpr uint32_t kModePatrol = 0;
inline constexpr uint32_t kModeGuard = 2;
inline constexpr uint32_t kPathBound = 0x1;
inline constexpr uint32_t kPartOff = 0x40000000u;
inline constexpr uint32_t kPart = 0x020000BAu;

inline constexpr uint32_t kIdle = 0x09000002u;
inline constexpr uint32_t kStrike = 0x09000027u;
inline constexpr uint32_t kLookOut = 0x09000029u;
inline constexpr uint32_t kWatch = 0x0900002Au;
inline constexpr uint32_t kAttack = 0x090000D3u;
inline constexpr uint32_t kRearm = 0x09000125u;
inline constexpr uint32_t kRest = 0x090001D6u;
inline constexpr uint32_t kWait = 0x090001D7u;
inline constexpr uint32_t kSwitchFirst = 0x09000027u;
inline constexpr uint32_t kSwitchLast = 0x09000091u;
inline constexpr uint32_t kEventStrike = 0x1600001Au;
inline constexpr uint32_t kEventThrow = 0x1600002Eu;
inline constexpr uint32_t kEventRearm = 0x1600002Fu;
inline constexpr float kRandomPhase = -1000.0f;

inline constexpr uint32_t kLaunchFlags = 0x68;
inline constexpr uint32_t kLaunchModel = 0x010000C0u;
inline constexpr uint32_t kLaunchVariant = 0x020000D8u;
inline constexpr uint32_t kLaunchEffect = 0x04000272u;
}  // namespace PatrolThrower

// The patrol mode of the patrol thrower.
namespace PatrolWalk {
inline constexpr uint32_t kBackwards = 0x2;        // bit 1 of +1208
inline constexpr uint32_t kStop = 0x08000000u;     // bit 27 of +1208
inline constexpr uint32_t kFollowA = 1u << 29;
inline constexpr uint32_t kFollowB = 1u << 28;
inline constexpr uint32_t kRandomPoints = 0x4;     // bit 2 of +1188
inline constexpr uint32_t kTableFirst = 0x09000002u;
inline constexpr uint32_t kTableLast = 0x09000061u;
inline constexpr uint32_t kSetOff = 0x09000062u;
inline constexpr uint32_t kTurn = 0x09000061u;
inline constexpr uint32_t kArrive = 0x0900000Du;
inline constexpr uint32_t kFollowUp = 0x09000167u;
inline constexpr uint32_t kInterlude = 0x09000091u;
inline constexpr float kRandomPointDistance = 10.0f;
}  // namespace PatrolWalk
