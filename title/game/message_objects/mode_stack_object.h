// ModeStackObject: an encounter over EventObjectBase (1632 bytes) whose modes are rows of the
// title's mode table {enter, step, leave}, with a three-deep stack of interrupted modes, three
// countdown timers, two sound lists, companions, a patrol path and its own ObjectParamBlock.
#pragma once

#include <cstdint>

#include "title/game/message_objects/event_object_base.h"
#include "title/game/object_core/game_object.h"

namespace ModeStackObject {
inline constexpr uint32_t kFacingMode = 1292;      // 0 towards the character, 1 by the angle, else away
inline constexpr uint32_t kFacingAngle = 1296;     // f32
inline constexpr uint32_t kMode = 1300;            // row of the mode table
inline constexpr uint32_t kStack = 1304;           // three interrupted modes, oldest first
inline constexpr uint32_t kStackCount = 1316;
inline constexpr uint32_t kPopFlag = 1320;         // byte
inline constexpr uint32_t kLastCharacter = 1324;   // Vec4, the character's last position
inline constexpr uint32_t kLinkedA = 1340;
inline constexpr uint32_t kLinkedB = 1344;
inline constexpr uint32_t kPathPosition = 1348;    // two f32
inline constexpr uint32_t kTargetPoint = 1356;     // Vec4
inline constexpr uint32_t kPathIndex = 1372;
inline constexpr uint32_t kMarkerId = 1376;        // serial ID, -1 none
inline constexpr uint32_t kSubState = 1380;
inline constexpr uint32_t kAnnouncedSubState = 1384;
inline constexpr uint32_t kModeTimer = 1388;       // CountdownTimer
inline constexpr uint32_t kTickTimer = 1396;       // CountdownTimer
inline constexpr uint32_t kBurstTimer = 1404;      // CountdownTimer
inline constexpr uint32_t kBurstCount = 1412;
inline constexpr uint32_t kCompanionA = 1416;      // serial IDs
inline constexpr uint32_t kCompanionB = 1420;
inline constexpr uint32_t kWatched = 1424;         // the watched spawned object
inline constexpr uint32_t kScaleRunning = 1428;    // byte
inline constexpr uint32_t kScaleStart = 1432;      // f32 GameClock
inline constexpr uint32_t kCompanionEventSeen = 1436;
inline constexpr uint32_t kCompanionEventPending = 1440;
inline constexpr uint32_t kActionSounds = 1444;    // SoundList
inline constexpr uint32_t kTurnSounds = 1452;      // SoundList
inline constexpr uint32_t kEased = 1460;           // f32
inline constexpr uint32_t kEasedTarget = 1464;     // f32
inline constexpr uint32_t kSpinSpeed = 1468;       // f32
inline constexpr uint32_t kSpinChange = 1472;      // f32
inline constexpr uint32_t kParamBlock = 1476;      // ObjectParamBlock
inline constexpr uint32_t kParamBlockData = 1480;
inline constexpr uint32_t kNearLatch = 1620;       // byte
inline constexpr uint32_t kTrack = 1621;           // byte
inline constexpr uint32_t kSpawnEvents = 1624;
inline constexpr uint32_t kExtraPackages = 1628;   // byte
inline constexpr uint32_t kSize = 1632;

inline constexpr uint32_t kStackDepth = 3;
inline constexpr uint32_t kSavedFlag = 1;          // bit of GameObject word +952

// The mode table's row: enter (resumed byte), step, leave handlers.
inline constexpr uint32_t kRowEnter = 0;
inline constexpr uint32_t kRowStep = 4;
inline constexpr uint32_t kRowLeave = 8;
inline constexpr uint32_t kRowSize = 12;

inline constexpr int32_t kLeaveRefuse = -1;
inline constexpr int32_t kLeavePushable = 0;
inline constexpr int32_t kLeaveResume = 1;
inline constexpr uint32_t kGoOn = 2;               // a step handler's "go on"

inline constexpr int32_t kModeFirst = 1;
inline constexpr int32_t kModeHandOver = 19;
inline constexpr int32_t kModeRestored = 22;

// Virtual slots.
inline constexpr uint32_t kSlotParamBlock = 83;
inline constexpr uint32_t kSlotListenerEntry = 37;
}  // namespace ModeStackObject

// A row of the path table: two floats of the position in the object's frame.
namespace ModeStackPathRow {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kSecond = 4;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kRows = 16;
}  // namespace ModeStackPathRow

// A node record of a small object's node table: the object made for it.
namespace ModeStackNode {
inline constexpr uint32_t kObject = 188;
}  // namespace ModeStackNode

// The case bodies of the follow-on choice, as offsets from its routine's entry, with their modes.
namespace ModeStackAdvance {
struct Body {
  uint32_t offset;
  int32_t mode;
};
inline constexpr Body kBodies[] = {
    {0x2E, 6}, {0x3C, 4}, {0x4A, 9}, {0x6E, 8}, {0x7C, 12}, {0x8A, 3}, {0x98, 13}, {0xC2, 5}, {0xD0, 2}, {0xDE, 7},
};
inline constexpr uint32_t kEntries = 6;
inline constexpr uint32_t kPhase0Span = 11;        // modes 2..13
inline constexpr uint32_t kOtherSpan = 10;         // modes 2..12
inline constexpr int32_t kPhase0Beyond = 7;
inline constexpr int32_t kOtherBeyond = 9;
inline constexpr int32_t kFirstMode = 2;
}  // namespace ModeStackAdvance

// What the set-up and the end write beyond the object.
namespace ModeStackSetup {
inline constexpr uint32_t kItemScale = 232;        // Vec4 of the model item
inline constexpr float kScale = 5.0f;
inline constexpr uint32_t kItemIdObject = 400;     // the object whose ID slots are prepared
inline constexpr uint32_t kItemTransformFlags = 124;
inline constexpr uint8_t kItemTransformValue = 19;
inline constexpr uint32_t kItemWorldValid = 126;
inline constexpr uint32_t kListenerKey1 = 16;
inline constexpr uint32_t kListenerKey2 = 20;
inline constexpr uint32_t kKey41 = 0x41000155;
inline constexpr uint32_t kKey42 = 0x42000001;
inline constexpr uint32_t kGroupMask = 5;
inline constexpr uint32_t kPackageSetKey = 0x010000ED;
inline constexpr uint32_t kPackageSetType = 0x04000110;
inline constexpr uint32_t kPhaseFirst = 0x4A000022;
inline constexpr uint32_t kPhaseLast = 0x4A000024;
inline constexpr uint32_t kCameraKeyA = 0x17000007;
inline constexpr uint32_t kCameraKeyB = 0x1700000C;
inline constexpr uint32_t kOwnerFlags = 116;       // CameraOwner word
inline constexpr uint32_t kOwnerEffectBit = 0x8;
inline constexpr uint32_t kOwnerEffect = 248;      // CameraOwner f32
}  // namespace ModeStackSetup

// Animations, spawns and keys of the mode handlers.
namespace ModeStackModes {
inline constexpr uint32_t kAnimPatrol = 0x090001E9;
inline constexpr uint32_t kAnimBurst = 0x09000203;
inline constexpr uint32_t kAnimChain = 0x0900018B;
inline constexpr uint32_t kAnimSpin = 0x090001E3;
inline constexpr uint32_t kAnimAway = 0x090001E8;
inline constexpr uint32_t kAnimWait = 0x090001E2;
inline constexpr uint32_t kAnimEase = 0x090001E5;
inline constexpr uint32_t kAnimEnd = 0x09000208;
inline constexpr uint32_t kAnimClosing = 0x090001EA;
inline constexpr uint32_t kAnimClosed = 0x090001EB;
inline constexpr uint32_t kEventAnimationEnded = 0x16000004;
inline constexpr uint32_t kSpawnModel = 0x01000167;
inline constexpr uint32_t kSpawn21A = 0x0400021A;
inline constexpr uint32_t kSpawn219 = 0x04000219;
inline constexpr uint32_t kHandOverModel = 0x0100012D;
inline constexpr uint32_t kHandOver150 = 0x04000150;
inline constexpr uint32_t kHandOver195 = 0x04000195;
inline constexpr uint32_t kCycleType = 0x0400010F;
inline constexpr uint32_t kProgressFlag = 0x44000084;
inline constexpr uint32_t kTransitionKey = 0x0100015C;
inline constexpr uint32_t kOverlayRecord = 624;     // of the overlay object
inline constexpr int32_t kCycleLimit = 3;
inline constexpr int32_t kChainAfter = 9;
inline constexpr int32_t kFinalPhase = 3;
inline constexpr int32_t kModeCycle = 9;
inline constexpr int32_t kModeFinal = 21;
inline constexpr int32_t kModeAfterSlot119 = 20;
inline constexpr int32_t kModeStart = 14;
inline constexpr float kEaseTarget = 0.75f;
inline constexpr float kTickSeconds = 0.25f;
inline constexpr float kBurstSeconds = 1.0f;
inline constexpr float kLongSeconds = 100.0f;
inline constexpr float kShortSeconds = 5.0f;
inline constexpr float kWaitSeconds = 10.0f;
inline constexpr uint32_t kSlotSequence = 118;
inline constexpr uint32_t kSlotSequenceRunning = 119;
}  // namespace ModeStackModes

// The announcements on the encounter's key pair and the scoring.
namespace ModeStackScore {
inline constexpr uint32_t kKey1 = 0x41000183;
inline constexpr uint32_t kKey2 = 0x42000001;
inline constexpr uint32_t kPhasePoints = 96;
inline constexpr int32_t kLastPhase = 3;
inline constexpr uint32_t kTickSubState = 4;
inline constexpr uint32_t kClosingSound = 0x1B000017;
inline constexpr uint32_t kAllSlotsMessage = 4096;
inline constexpr int32_t kModeNear = 10;
inline constexpr int32_t kModeReset = 18;
inline constexpr uint32_t kCountSound = 0x1AF00545;
inline constexpr uint32_t kSlotMessage = 128;
inline constexpr uint32_t kSlotCount = 8;
inline constexpr uint32_t kSlotRecordPairs = 10;
inline constexpr uint32_t kSlotValueKey = 0x48000000;
inline constexpr float kSignalSeconds = 20.0f;
}  // namespace ModeStackScore

// The event switch of the companion step and the launch, with the case bodies as offsets from
// their routines' entries.
namespace ModeStackEvents {
inline constexpr uint32_t kEventSpan = 70;         // events 0x16000004..0x1600004A
inline constexpr uint32_t kBodyRespawn = 0x2B;
inline constexpr uint32_t kBodyNone = 0x104;
inline constexpr uint32_t kBodyRelease = 0x118;
inline constexpr uint32_t kBodyLaunch = 0x164;
inline constexpr uint32_t kBodyEnd = 0x2F1;
inline constexpr uint32_t kCompanionModel = 0x01000167;
inline constexpr uint32_t kCompanionType = 0x040001FD;
inline constexpr uint32_t kCompanionOption = 2;
inline constexpr uint32_t kLaunchKey41 = 0x4100019D;
inline constexpr uint32_t kLaunchKey42 = 0x41000001;
inline constexpr uint32_t kMessageSpan = 64;
inline constexpr uint32_t kMessageReset = 0x21;
inline constexpr uint32_t kMessageScore = 0x3D;
inline constexpr uint32_t kMessageCountUp = 0x4B;
inline constexpr uint32_t kMessageCountDown = 0x8D;
inline constexpr uint32_t kMessageNothing = 0xA3;
}  // namespace ModeStackEvents

// The launched object's direction.
namespace ModeStackLaunched {
inline constexpr uint32_t kVector = 1020;          // Vec4
}  // namespace ModeStackLaunched

// The spinning mode, the companion watch steps and the paired spawns.
namespace ModeStackSpin {
inline constexpr uint32_t kAnimSpin = 0x090001E4;
inline constexpr uint32_t kAnimWindUp = 0x090001E5;
inline constexpr uint32_t kAnimStop = 0x090001E6;
inline constexpr uint32_t kChangeBits = 0x3AE4C388;  // 0.1 degree in radians
inline constexpr uint32_t kSpeedBits = 0x3E32B8C2;   // 10 degrees in radians
inline constexpr uint32_t kSlotHitValue = 32;
inline constexpr uint32_t kCharSlotStrike = 122;
inline constexpr uint32_t kStrikeKind = 0x20;
inline constexpr uint32_t kStrikeLevel = 5;
inline constexpr float kStrikeForce = 10.0f;
inline constexpr uint32_t kEventEffect = 0x1600001B;
inline constexpr uint32_t kCompanionEvent = 556;    // the watched object's event word
inline constexpr uint32_t kItemFlags = 16;           // byte of the model item
inline constexpr uint8_t kItemBitA = 1;
inline constexpr uint8_t kItemBitB = 2;
inline constexpr uint32_t kItemScale = 232;          // Vec4 of the model item
inline constexpr uint32_t kItemWorldValid = 126;
inline constexpr uint32_t kEffectType = 0x0400028B;
inline constexpr float kShrunkScale = 2.5f;
inline constexpr uint32_t kPointKeys[2] = {0x10000056, 0x10000057};
inline constexpr uint32_t kQueryRecordSize = 64;
inline constexpr uint32_t kQueryRotation = 16;       // the answer's rotation (four floats)
inline constexpr uint32_t kAnglesMode = 4;
inline constexpr uint32_t kFactoryKey41 = 0x41000178;
inline constexpr uint32_t kFactoryKey42 = 0x41000001;
inline constexpr uint32_t kPairType = 0x04000243;
inline constexpr uint32_t kRecordWords = 14;         // the 56-byte creation record
inline constexpr uint32_t kRecordCharacter = 24;     // Vec4 of the record: the character's position
inline constexpr uint32_t kRecordTail = 40;          // four floats after it
}  // namespace ModeStackSpin

// The tracking mode: the patrol and chase of the target point, the linked objects it makes and
// the marker on the point.
namespace ModeStackTrack {
inline constexpr uint32_t kAnimOpen = 0x090001E9;
inline constexpr uint32_t kAnimRun = 0x090001EA;
inline constexpr uint32_t kAnimClose = 0x090001EB;
inline constexpr float kRunSeconds = 20.0f;
inline constexpr uint32_t kSound = 0x1AF005A3;
inline constexpr uint32_t kLinkKey41 = 0x41000172;
inline constexpr uint32_t kLinkKey42 = 0x41000001;
inline constexpr uint32_t kPointKeyA = 0x10000050;
inline constexpr uint32_t kPointKeyB = 0x10000051;
inline constexpr uint32_t kMarkerModel = 0x01000167;
inline constexpr uint32_t kMarkerType = 0x04000286;
inline constexpr uint32_t kMarkerOption = 2;
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kQueryRecordSize = 48;
}  // namespace ModeStackTrack

// The fields of the tracking mode's linked objects.
namespace ModeStackLinked {
inline constexpr uint32_t kPoint = 1328;           // Vec4 the target point is handed in
inline constexpr uint32_t kSignal = 1344;          // byte, 1 = cut the mode timer
}  // namespace ModeStackLinked

// The animation chain and the burst and launch steps: case bodies as offsets from the chain's
// entry, animations, factory keys and records.
namespace ModeStackChain {
inline constexpr uint32_t kEventSpan = 24;         // events 0x16000004..0x1600001C
inline constexpr uint32_t kAnimationFirst = 0x0900018B;
inline constexpr uint32_t kAnimationSpan = 125;    // animations 0x0900018B..0x09000208
inline constexpr uint32_t kBodyDispatch = 0x36;
inline constexpr uint32_t kBodySpawn0 = 0x2F4;
inline constexpr uint32_t kBodySpawn1 = 0x325;
inline constexpr uint32_t kBodySpawn2 = 0x356;
inline constexpr uint32_t kBodyDefault = 0x3C3;
inline constexpr uint32_t kBody204 = 0x58;
inline constexpr uint32_t kBody206 = 0x7F;
inline constexpr uint32_t kBody207 = 0xA6;
inline constexpr uint32_t kBody205 = 0xCD;
inline constexpr uint32_t kBodyWait = 0x27F;
inline constexpr uint32_t kBodyEnd = 0x2DF;
inline constexpr uint32_t kAnim204 = 0x09000204;
inline constexpr uint32_t kAnim205 = 0x09000205;
inline constexpr uint32_t kAnim206 = 0x09000206;
inline constexpr uint32_t kAnim207 = 0x09000207;
inline constexpr uint32_t kAnim208 = 0x09000208;
inline constexpr int32_t kCountLimit = 8;
inline constexpr float kSideAngle = 45.0f;
inline constexpr float kPauseSeconds = 1.0f;
}  // namespace ModeStackChain

namespace ModeStackBurst {
inline constexpr uint32_t kEventBurst = 0x1600001A;
inline constexpr uint32_t kEventSingle = 0x1600001B;
inline constexpr uint32_t kBurstKey41 = 0x410000CC;
inline constexpr uint32_t kSingleKey41 = 0x41000179;
inline constexpr uint32_t kKey42 = 0x41000001;
inline constexpr uint32_t kSinglePoint = 0x1000003C;
inline constexpr int32_t kBursts = 3;
inline constexpr float kShortWait = 3.0f;
inline constexpr float kLongWait = 5.0f;
inline constexpr uint32_t kPerBurst = 3;
inline constexpr uint32_t kRecordWords = 5;
inline constexpr uint32_t kRecordSound = 0x1AF0060C;
inline constexpr uint32_t kVariants[3] = {0x020001FC, 0x0200025A, 0x0200025B};
inline constexpr uint32_t kTypes[3] = {0x04000241, 0x04000240, 0x04000242};
inline constexpr uint32_t kLaunchPoint = 0x10000006;
inline constexpr uint32_t kBackPoint = 0x1000002E;
inline constexpr uint32_t kQueryRecordSize = 48;
}  // namespace ModeStackBurst
