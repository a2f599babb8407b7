// PathAnimatedObject (a game object steering along a path, 1540 bytes) and ReturningProjectile
// (the object it throws, 1096 bytes): the fields their methods use.
#pragma once

#include "title/game/object_core/character_distance.h"
#include <cstdint>

namespace PathAnimatedObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSetup = 16;         // set-up record, may be 0
inline constexpr uint32_t kMoveFlags = 560;    // u16: bit 4 tested, bit 5 set on a new leg
inline constexpr uint32_t kEvent = 588;        // current event ID
inline constexpr uint32_t kNextTarget = 672;   // Vec4
inline constexpr uint32_t kTarget = 736;       // pointer; kTargetCopy while a leg runs
inline constexpr uint32_t kTargetCopy = 740;   // Vec4
inline constexpr uint32_t kSlot41Result = 944;
inline constexpr uint32_t kBehaviour = 952;
inline constexpr uint32_t kFlags956 = 956;
inline constexpr uint32_t kAnimMode = 968;
inline constexpr uint32_t kValue980 = 980;
inline constexpr uint32_t kPathRecord = 1176;
inline constexpr uint32_t kValue1188 = 1188;
inline constexpr uint32_t kValue1192 = 1192;
inline constexpr uint32_t kValue1196 = 1196;
inline constexpr uint32_t kValue1200 = 1200;
inline constexpr uint32_t kPathIndex = 1208;
inline constexpr uint32_t kRateD3 = 1216;       // f32
inline constexpr uint32_t kTimedValue = 1220;   // f32, f32, clock
inline constexpr uint32_t kTimedValue2 = 1224;
inline constexpr uint32_t kTimedClock = 1228;
inline constexpr uint32_t kSetupWord = 1276;    // u16
inline constexpr uint32_t kNotifyFlags = 1342;  // u16, bit 10: notify group 1024
inline constexpr uint32_t kAnimBits1347 = 1347;
inline constexpr uint32_t kAnimBits1348 = 1348;
inline constexpr uint32_t kSetupLowBits = 1436;  // f32
inline constexpr uint32_t kRate2A = 1452;        // f32
inline constexpr uint32_t kPause = 1456;         // f32
inline constexpr uint32_t kPauseClock = 1460;
inline constexpr uint32_t kValue1500 = 1500;
inline constexpr uint32_t kCount = 1512;
inline constexpr uint32_t kCountLeft = 1516;
inline constexpr uint32_t kThrowInterval = 1520;  // f32, throw interval between volleys
inline constexpr uint32_t kSpawned = 1524;       // byte
inline constexpr uint32_t kSpawnValue = 1528;    // f32
inline constexpr uint32_t kSpawnClock = 1532;
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kModelType = 856;
inline constexpr uint32_t kSize = 1540;
inline constexpr uint32_t kModelVariantId = 0x0300002E;
inline constexpr uint32_t kModelTypeId = 0x010000DA;

// Virtual slots called here.
inline constexpr uint32_t kSlotSpeedGet = 34;
inline constexpr uint32_t kSlotStart41 = 41;
inline constexpr uint32_t kSlot86 = 86;
inline constexpr uint32_t kSlot121 = 121;
inline constexpr uint32_t kSlot135 = 135;
inline constexpr uint32_t kSlot137 = 137;
inline constexpr uint32_t kSlot149 = 149;
inline constexpr uint32_t kSlot151 = 151;
inline constexpr uint32_t kSlot169 = 169;
inline constexpr uint32_t kSlot177 = 177;
inline constexpr uint32_t kSlot181 = 181;
}  // namespace PathAnimatedObject

// The set-up record at PathAnimatedObject::kSetup.
namespace PathSetupRecord {
inline constexpr uint32_t kBehaviour = 36;
inline constexpr uint32_t kWord52 = 52;  // u16
inline constexpr uint32_t kValue56 = 56;
inline constexpr uint32_t kValue60 = 60;
inline constexpr uint32_t kValue64 = 64;
inline constexpr uint32_t kValue68 = 68;
inline constexpr uint32_t kValue72 = 72;
inline constexpr uint32_t kCount = 76;
inline constexpr uint32_t kValue80 = 80;  // f32
}  // namespace PathSetupRecord

// The spawn record of PathAnimatedObject_StartFromRecord.
namespace PathSpawnRecord {
inline constexpr uint32_t kValue12 = 12;
inline constexpr uint32_t kValue20 = 20;
inline constexpr uint32_t kValue24 = 24;
inline constexpr uint32_t kValue28 = 28;
}  // namespace PathSpawnRecord

// A path point's range: two unsigned 16-bit bounds.
namespace PathPointRange {
inline constexpr uint32_t kLow = 0;
inline constexpr uint32_t kHigh = 2;
}  // namespace PathPointRange

namespace PathAnimatedIds {
inline constexpr uint32_t kAnimD3 = 0x090000D3;
inline constexpr uint32_t kAnim2A = 0x0900002A;
inline constexpr uint32_t kAnim73 = 0x09000073;
inline constexpr uint32_t kEventSpawnAndSlot86 = 0x16000057;
inline constexpr uint32_t kEventSpawn = 0x16000016;
inline constexpr uint32_t kEvent17 = 0x16000017;
inline constexpr uint32_t kEvent19 = 0x16000019;
inline constexpr uint32_t kEventNotify = 0x16000020;
inline constexpr uint32_t kEventRestart = 0x16000001;
inline constexpr uint32_t kEventStep = 0x16000008;
inline constexpr uint32_t kSpawnType = 0x0400006A;
inline constexpr uint32_t kSelfSpawnClass = 0x01000040;
inline constexpr uint32_t kSelfSpawnId = 0x0400005C;
inline constexpr uint32_t kCharacterFlags = 515;
inline constexpr uint32_t kNotifyGroup = 1024;
inline constexpr uint16_t kNotifyGroupBit = 0x400;
}  // namespace PathAnimatedIds

namespace ReturningProjectile {
inline constexpr uint32_t kFlightState = 956;   // 0 flying, 1 stopped, 2 finished
inline constexpr uint32_t kStopTimer = 1020;    // CountdownTimer {remaining, clock}
inline constexpr uint32_t kStopTimerClock = 1024;
inline constexpr uint32_t kWord1032 = 1032;
inline constexpr uint32_t kRotation = 1068;     // 4 floats; +1072 the spinning angle
inline constexpr uint32_t kOwned = 1084;        // the arc path record, deleted with this one
inline constexpr uint32_t kThrowerSerial = 1088;
inline constexpr uint32_t kSentBack = 1092;     // byte
inline constexpr uint32_t kSize = 1096;
}  // namespace ReturningProjectile

// Objects of the class of vtable 0x320F00 and others sharing its animation-state methods.
namespace AnimStateObject {
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kRate = 1212;  // f32, read by model entry 0
inline constexpr uint32_t kAnim25 = 0x09000025;
inline constexpr uint32_t kAnim27 = 0x09000027;
inline constexpr uint32_t kRecordFlags = 60;  // the record word Object_MarkArgIfState1 marks
}  // namespace AnimStateObject

// The motion record linked at a projectile's scene object (+328), the fields the flight uses.
namespace ProjectileMotion {
inline constexpr uint32_t kFlags = 8;      // byte, bit 2 set when stopped
inline constexpr uint32_t kSpeed = 228;    // f32, tested by the flight step
inline constexpr uint8_t kStopped = 0x04;
}  // namespace ProjectileMotion

// The flight of a returning projectile: its arc path and timers.
namespace ProjectileFlight {
inline constexpr uint32_t kPathPoints = 7;
inline constexpr uint32_t kRecordSize = 64;
inline constexpr uint32_t kModelItemFlags = 16;  // byte of the first attachment, bit 0 cleared on stop
inline constexpr uint32_t kAttachmentNode = 4;   // an attachment item's list node
inline constexpr float kStopSeconds = 50.0f;
inline constexpr uint32_t kSlotLoopEnd = 121;
inline constexpr uint32_t kFactoryKey = 0x41000111;
inline constexpr uint32_t kFactoryKey2 = 0x41000001;
inline constexpr uint32_t kListNode = 884;       // the list node thrower and thrown share
inline constexpr uint32_t kTarget = 1036;        // Vec4, the target given at launch
inline constexpr uint32_t kAngles = 1052;        // three floats
inline constexpr uint32_t kAngleB = 1056;
inline constexpr uint32_t kAngleC = 1060;
inline constexpr uint32_t kValue1028 = 1028;
inline constexpr uint32_t kThrowerSerial = 8;    // the thrower's RegisteredObject serial ID
inline constexpr uint32_t kModelRecord = 28;     // the model item's word handed to the item creator
inline constexpr uint32_t kModelCopyId = 0x0200014E;
inline constexpr uint32_t kThrowPointId = 0x1000001B;
inline constexpr uint32_t kReturnPointId = 0x10000002;
inline constexpr uint32_t kVolumeRecordSize = 48;
inline constexpr uint8_t kRotationMode = 5;
inline constexpr uint32_t kMotionSlotStart = 1;
inline constexpr uint32_t kMotionFactor = 128;   // f32 of the motion record
inline constexpr float kLaunchAngle = -0.04f;
inline constexpr float kLaunchSeconds = 2.5f;
inline constexpr float kLaunchValue = 10.0f;
inline constexpr uint32_t kDeflectFlags = 0x10;
inline constexpr uint32_t kDeflectSound = 0x1AF006AC;
inline constexpr uint32_t kDeflectProgressFlag = 0x44000179;
inline constexpr uint32_t kSlotContactValue = 32;
inline constexpr uint32_t kCharacterHitSlot = 121;
inline constexpr uint32_t kCharacterHitKind = 0x20;
inline constexpr uint32_t kRumbleStrength = 0x80;
inline constexpr uint32_t kRumbleDuration = 0x14;
}  // namespace ProjectileFlight

// The path-animated object's set-up, reach test, throw events and marker: the fields they use.
namespace PathBehaviour {
inline constexpr uint32_t kObjectScale = 628;  // f32
inline constexpr uint32_t kAltStartAnim = 1296;
inline constexpr uint32_t kLinkFlags = 1343;   // byte, bit 0 set by the set-up
inline constexpr uint32_t kReachBits = 1346;   // byte, bit 3: the character is in reach
inline constexpr uint32_t kTune1356 = 1356;
inline constexpr uint32_t kTune1364 = 1364;
inline constexpr uint32_t kTune1368 = 1368;
inline constexpr uint32_t kTune1376 = 1376;
inline constexpr uint32_t kTune1384 = 1384;
inline constexpr uint32_t kReachOuter = 1388;
inline constexpr uint32_t kReachInner = 1392;
inline constexpr uint32_t kReachForward = 1396;
inline constexpr uint32_t kTune1400 = 1400;
inline constexpr uint32_t kTune1404 = 1404;
inline constexpr uint32_t kTimed1492 = 1492;   // f32, clock at +1496
inline constexpr uint32_t kTimed1496 = 1496;
inline constexpr uint32_t kAimSerial = 1508;
inline constexpr uint32_t kValue1536 = 1536;
inline constexpr uint32_t kSetupScale = 84;    // f32 of the set-up record
inline constexpr uint32_t kSetupFlags = 92;    // word of the set-up record, bit 9: alternative start
inline constexpr uint32_t kSerial = 8;         // a registered object's serial ID
inline constexpr uint32_t kRotation = 216;     // the scene object's rotation block
inline constexpr uint32_t kScale = 232;        // the scene object's scale
inline constexpr uint32_t kVolumeSize = 48;
inline constexpr uint32_t kVolumeExtent = 32;  // f32 of the volume slot 75 fills
inline constexpr uint32_t kSlotSetup37 = 37;
inline constexpr uint32_t kSlotVolume = 75;
inline constexpr uint32_t kSlotStart126 = 126;
inline constexpr uint32_t kSlotStart127 = 127;
inline constexpr uint32_t kAltStartId = 0x09000117;
inline constexpr uint32_t kVolleyEndAnim = 0x09000119;
inline constexpr uint32_t kEventThrow = 0x1600001A;
inline constexpr uint32_t kEventVolleyEnd = 0x16000004;
inline constexpr uint32_t kThrowMessage = 0x0200014D;
inline constexpr uint32_t kReachFlags = 0x103;
inline constexpr uint32_t kRotationModeAngles = 4;
}  // namespace PathBehaviour


// The behaviour step by animation: the fields and IDs it uses beyond those above.
namespace PathUpdate {
inline constexpr uint32_t kCameraAxes = 1020;  // record filled from the current camera
inline constexpr uint32_t kCurrentAnim = 964;
inline constexpr uint32_t kValue1440 = 1440;   // f32
inline constexpr uint32_t kTargetObject = 1504;
inline constexpr uint32_t kFirstTableAnim = 0x0900003C;  // table A: 0x0900003C..0x09000119
inline constexpr uint32_t kLastTableAnim = 0x09000119;
inline constexpr uint32_t kFirstTableBAnim = 0x09000002;  // table B: 0x09000002..0x0900002A
inline constexpr uint32_t kLastTableBAnim = 0x0900002A;
inline constexpr uint32_t kAnimSlot156 = 0x0900003B;
inline constexpr uint32_t kRunningRateBits = 0x41200000;  // 10.0
inline constexpr uint32_t kEventEnd = 0x16000004;
inline constexpr uint32_t kEvent18 = 0x16000018;
inline constexpr uint32_t kEvent1B = 0x1600001B;
inline constexpr uint32_t kEvent1A = 0x1600001A;
inline constexpr uint32_t kEvent01 = 0x16000001;
inline constexpr uint32_t kMessage14F = 0x0200014F;
inline constexpr uint32_t kMinSetupValue = 7;
}  // namespace PathUpdate
