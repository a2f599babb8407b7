#pragma once
// Layouts shared by the sixth group of world-entity classes.
#include <cstdint>

// The class parameter words of a placed object's ResourceNode (a zero word keeps the default).
namespace EntityClassParams {
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kField1072 = 1072;  // f32 of the object, from the word +52
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kWord68 = 68;
}  // namespace EntityClassParams

// Virtual slots of the game objects that these classes call.
namespace EntitySlots {
inline constexpr uint32_t kSlot32 = 32;       // answers the word passed with a push hit
inline constexpr uint32_t kSlot37 = 37;       // set-up step called with (0, 0)
inline constexpr uint32_t kCharacterHit = 121;  // on the active character
}  // namespace EntitySlots

// The 76-byte event record filled by the push-event broadcast.
namespace PushEventRecord {
inline constexpr uint32_t kBody = 4;     // what the character is handed
inline constexpr uint32_t kWord56 = 56;  // -1 before the broadcast
inline constexpr uint32_t kWord68 = 68;  // 0 before the broadcast
inline constexpr uint32_t kSize = 76;
}  // namespace PushEventRecord

// The first class of the group: a game object with a word and a timer.
namespace WorldEntity32DFD8 {
inline constexpr uint32_t kWord1024 = 1024;
inline constexpr uint32_t kTimer = 1032;  // CountdownTimer
inline constexpr uint32_t kSize = 1040;
}  // namespace WorldEntity32DFD8

namespace WorldEntity32E1C0 {
inline constexpr uint32_t kSize = 1504;
inline constexpr uint32_t kModelVariant = 0x0300002E;
inline constexpr uint32_t kModelType = 0x0100013B;
}  // namespace WorldEntity32E1C0

// The extending piston.
namespace WorldEntity32E500 {
inline constexpr uint32_t kDirection = 956;    // bit 0: the extension runs the other way
inline constexpr uint32_t kExtendStep = 1020;  // f32 per update
inline constexpr uint32_t kRetractStep = 1024;
inline constexpr uint32_t kReach = 1028;
inline constexpr uint32_t kState = 1032;       // 0 idle, 1 extending, 2 holding, 3 retracting
inline constexpr uint32_t kExtension = 1036;
inline constexpr uint32_t kTimer = 1040;       // CountdownTimer
inline constexpr uint32_t kSize = 1048;
inline constexpr uint32_t kModelVariant = 0x020000DD;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kSoundFullReach = 0x1AF00169;
inline constexpr uint32_t kTrigger = 1;        // the message that starts an extension
inline constexpr uint32_t kHitMessage = 32;
}  // namespace WorldEntity32E500

// The dial: a value turns the needle (second attachment) between two angles.
namespace WorldEntity32E6E8 {
inline constexpr uint32_t kValue = 1020;
inline constexpr uint32_t kBase = 1024;
inline constexpr uint32_t kRange = 1028;
inline constexpr uint32_t kStartAngle = 1032;
inline constexpr uint32_t kEndAngle = 1036;
inline constexpr uint32_t kSize = 1040;
inline constexpr uint32_t kEndAngleBits = 0x4096CBE4;  // three quarters of a turn
inline constexpr uint32_t kModelVariant = 0x020000DE;
inline constexpr uint32_t kNeedleId = 0x020000DF;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kModelPackage = 28;          // word of the model item
inline constexpr uint32_t kMessageRecord = 24;         // parameter word: record holding the value
inline constexpr uint32_t kMessageValue = 4;           // word of that record
inline constexpr uint8_t kNeedleRotationMode = 2;
inline constexpr uint8_t kNeedleTransformFlags = 19;
}  // namespace WorldEntity32E6E8

namespace WorldEntity32E8D0 {
inline constexpr uint32_t kSize = 1024;
inline constexpr uint32_t kModelVariant = 0x020000DA;
inline constexpr uint32_t kGroupMask = 3;
}  // namespace WorldEntity32E8D0

// The switch post, on the 0x310F00 base (fields +1020..+1067 are the base's).
namespace WorldEntity32EAF0 {
inline constexpr uint32_t kBaseFlags = 1024;     // base flag word; bit 8 set by the set-up
inline constexpr uint32_t kParams = 1068;        // ObjectParamBlock
inline constexpr uint32_t kRange = 1212;         // f32 activation range
inline constexpr uint32_t kCooldown = 1216;      // f32 seconds after switching back to idle
inline constexpr uint32_t kLinked = 1220;        // u16; bit 0: a resource object in slot 0
inline constexpr uint32_t kTimer = 1224;         // CountdownTimer
inline constexpr uint32_t kEnabled = 1232;       // byte
inline constexpr uint32_t kIdleEntry = 1236;
inline constexpr uint32_t kActiveEntry = 1240;
inline constexpr uint32_t kHitEntry = 1244;
inline constexpr uint32_t kSize = 1248;
inline constexpr uint32_t kRangeBits = 0x40C00000;     // 6.0
inline constexpr uint32_t kCooldownBits = 0x40000000;  // 2.0
inline constexpr uint32_t kDefaultIdle = 0x04000175;
inline constexpr uint32_t kDefaultActive = 0x04000176;
inline constexpr uint32_t kDefaultHit = 0x04000177;
inline constexpr uint32_t kAnimIdle = 0x09000002;
inline constexpr uint32_t kAnimSetUp = 0x09000004;
inline constexpr uint32_t kAnimActive = 0x09000027;
inline constexpr uint32_t kAnimHit = 0x09000028;
inline constexpr uint32_t kModelVariant = 0x04000002;
inline constexpr uint32_t kGroupBits = 0x41;
inline constexpr uint32_t kSetUpFlag = 0x100;
inline constexpr uint32_t kContactBit = 1u << 19;
inline constexpr uint32_t kContactHitBits = 0x8FF;
inline constexpr uint32_t kDisabledFlags = 0x103;  // character flags that block activation
// ResourceNode words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeIdle = 72;
inline constexpr uint32_t kNodeActive = 76;
inline constexpr uint32_t kNodeHit = 80;
inline constexpr uint32_t kDataFlags = 1020;     // byte of the slot-0 data object; bit 0 refuses
// Virtual slots.
inline constexpr uint32_t kSlotParams = 83;
inline constexpr uint32_t kSlotPoint = 33;
inline constexpr uint32_t kSlotShowEntry = 6;    // of the model item
inline constexpr uint32_t kSlotFloat35 = 35;
inline constexpr uint32_t kItemPackage = 28;     // word of the model item
inline constexpr uint32_t kCaseCount = 114;      // animation IDs 0x09000002..0x09000073
}  // namespace WorldEntity32EAF0

// The pop-up object.
namespace WorldEntity32ECD8 {
inline constexpr uint32_t kNodeFlagsCopy = 952;  // flag word copied from the ResourceNode
inline constexpr uint32_t kParams = 1020;        // ObjectParamBlock
inline constexpr uint32_t kNearRange = 1164;
inline constexpr uint32_t kFarRange = 1168;
inline constexpr uint32_t kGuardTime = 1172;
inline constexpr uint32_t kStateWord = 1176;     // u16
inline constexpr uint32_t kGuardTimer = 1180;    // CountdownTimer
inline constexpr uint32_t kReappearTimer = 1188; // CountdownTimer
inline constexpr uint32_t kSpeed = 1196;         // f32 bound to model entry 0
inline constexpr uint32_t kRandomSpeed = 1200;   // f32 bound to model entry 0
inline constexpr uint32_t kSize = 1204;
inline constexpr uint32_t kNearBits = 0x40C00000;   // 6.0
inline constexpr uint32_t kFarBits = 0x41600000;    // 14.0
inline constexpr uint32_t kGuardBits = 0x40000000;  // 2.0
inline constexpr uint32_t kAnimHidden = 0x09000002;
inline constexpr uint32_t kAnimSetUp = 0x09000004;
inline constexpr uint32_t kAnimRandom = 0x09000027;
inline constexpr uint32_t kAnimShown = 0x09000029;
inline constexpr uint32_t kAnimGuarded = 0x0900002A;
inline constexpr uint32_t kAnimReaction = 0x09000073;
inline constexpr uint32_t kFastBits = 0x41200000;   // 10.0
inline constexpr uint32_t kSlowBits = 0x3F800000;   // 1.0
inline constexpr uint32_t kVisibilityId = 0x02000206;
inline constexpr uint32_t kMarkerId = 0x02000207;
inline constexpr uint32_t kDefaultMarkerKey = 0x01000164;
inline constexpr uint32_t kShownMask = 3;
inline constexpr uint32_t kQueryMask = 0xFF99;
inline constexpr uint32_t kContactBits = 0x99;
inline constexpr uint32_t kReactionBits = 0x3E4CCCCD;  // 0.2 to slot 70
inline constexpr uint32_t kTurnBits = 0x3DCCCCCD;      // 0.1 to slot 34
inline constexpr uint32_t kRateBits = 0x42700000;      // 60.0
inline constexpr uint8_t kModelTransformFlags = 19;
// ResourceNode words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeMarkerKey = 40;
inline constexpr uint32_t kNodeFar = 52;
inline constexpr uint32_t kNodeNear = 56;
// Flag bits of +952 and +956.
inline constexpr uint32_t kFlagSlot37 = 0x01;
inline constexpr uint32_t kFlagRefuse = 0x02;
inline constexpr uint32_t kFlagMarker = 0x10;
inline constexpr uint32_t kModeRefused = 0x08;
// Virtual slots.
inline constexpr uint32_t kSlotReaction = 70;
inline constexpr uint32_t kSlotTurn = 34;
inline constexpr uint32_t kSlotAfter = 71;
inline constexpr uint32_t kSlotHidden = 72;
}  // namespace WorldEntity32ECD8

// The sound-toggle object: a HandleTimedObject with a sound owner list.
namespace WorldEntity32F1A0 {
inline constexpr uint32_t kSounds = 1180;  // {first, last}
inline constexpr uint32_t kSize = 1188;
}  // namespace WorldEntity32F1A0

// The tipping platform.
namespace WorldEntity32F3A0 {
inline constexpr uint32_t kState = 1176;       // u16 0..3
inline constexpr uint32_t kSettleTime = 1180;
inline constexpr uint32_t kHoldTime = 1184;
inline constexpr uint32_t kLoadThreshold = 1188;
inline constexpr uint32_t kTipStep = 1192;
inline constexpr uint32_t kReturnStep = 1196;
inline constexpr uint32_t kTimer = 1200;       // CountdownTimer
inline constexpr uint32_t kSoundFlags = 1208;  // u16
inline constexpr uint32_t kSize = 1212;
}  // namespace WorldEntity32F3A0

// The trigger object.
namespace WorldEntity32FB58 {
inline constexpr uint32_t kState = 1176;
inline constexpr uint32_t kFlags = 1180;
inline constexpr uint32_t kCountdown = 1184;
inline constexpr uint32_t kSize = 1188;
}  // namespace WorldEntity32FB58

// The action message of the world entities (an event ID of class 0x16).
namespace EntityEvents {
inline constexpr uint32_t kAction = 0x16000001;
inline constexpr uint32_t kRecordId = 12;  // word of a message record: its ID
inline constexpr uint32_t kEventWord592 = 592;  // GameObject word cleared with the event ID
}  // namespace EntityEvents

// The contact record handed to the contact handlers.
namespace EntityContact {
inline constexpr uint32_t kFlags = 64;
}  // namespace EntityContact

// The fade fields of a game object of this group and what the shared methods touch.
namespace EntityFade {
inline constexpr uint32_t kValue = 612;       // f32
inline constexpr uint32_t kTarget = 616;      // f32
inline constexpr uint32_t kItemColour = 76;   // 4 floats of the model item
inline constexpr uint32_t kPointId = 0x10000005;
inline constexpr uint32_t kPointRecordSize = 48;
}  // namespace EntityFade

// The sliding mover.
namespace WorldEntity3301F8 {
inline constexpr uint32_t kAxisFlags = 952;   // 0x1, 0x2, 0x4 (0x8 not moved by the steps)
inline constexpr uint32_t kOffset = 1032;     // Vec4 offset from the snapshot position
inline constexpr uint32_t kOffsetY = 1036;
inline constexpr uint32_t kOffsetZ = 1040;
inline constexpr uint32_t kStep = 1048;       // f32 per frame
inline constexpr uint32_t kTravel = 1060;     // f32 signed travel T
inline constexpr uint32_t kRequest = 1064;    // 1 open, 2 close
inline constexpr uint32_t kOpenMessage = 0x16000023;
inline constexpr uint32_t kState = 956;       // 0x1 open, 0x2 closed, 0x10 opening, 0x20 closing
inline constexpr uint32_t kAngleParam = 1052; // f32, from the resource's integer +56
inline constexpr uint32_t kDistance = 1056;   // f32 travel distance
inline constexpr uint32_t kTimer = 1068;      // CountdownTimer
inline constexpr uint32_t kSize = 1076;
inline constexpr uint32_t kStepBits = 0x3C23D70A;     // 0.01
inline constexpr uint32_t kDistanceBits = 0x40000000; // 2.0
inline constexpr uint32_t kTravelBits = 0xC0000000;   // -2.0
// ResourceNode words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeDistance = 52;
inline constexpr uint32_t kNodeAngle = 56;
inline constexpr uint32_t kNodeStep = 60;
inline constexpr uint32_t kSlotRestarted = 125;
}  // namespace WorldEntity3301F8

// The three-entry switch.
namespace WorldEntity3303F0 {
inline constexpr uint32_t kState = 1032;      // u16 0..6
inline constexpr uint32_t kTimer = 1036;      // CountdownTimer
inline constexpr uint32_t kSize = 1044;
}  // namespace WorldEntity3303F0

// The rotating group: turns its yaw and carries the objects of resource slots 0..7 along.
namespace WorldEntity3305E8 {
inline constexpr uint32_t kRate = 1020;        // f32 yaw per frame; 0 holds the start rotation
inline constexpr uint32_t kYawOffset = 1024;   // f32
inline constexpr uint32_t kPositions = 1028;   // 8 x Vec4 recorded positions
inline constexpr uint32_t kRotations = 1156;   // 8 x Vec4 recorded rotations
inline constexpr uint32_t kCarried = 8;
inline constexpr uint32_t kModelVariant = 0x020000ED;
}  // namespace WorldEntity3305E8

// The gear wheels: the plain wheel and the wheel with a drive accumulator.
namespace WorldEntity32FE08 {
inline constexpr uint32_t kDriven = 956;        // bit 0
inline constexpr uint32_t kInputStep = 1024;    // f32 (the PlainGameObject field)
inline constexpr uint32_t kLastStep = 1032;
inline constexpr uint32_t kCoastRate = 1036;
inline constexpr uint32_t kSpeed = 1040;
inline constexpr uint32_t kTargetSpeed = 1044;
inline constexpr uint32_t kTimer = 1048;        // CountdownTimer (spin-down)
inline constexpr uint32_t kSize = 1056;
inline constexpr uint32_t kAccumulator = 1056;  // WorldEntity330000
inline constexpr uint32_t kFactor = 1060;       // WorldEntity330000
inline constexpr uint32_t kAccumulatorSize = 1064;
inline constexpr uint32_t kSpeedKey = 0x48000003;
inline constexpr uint32_t kForceDriven = 0x8000;  // resource flag word bit
inline constexpr uint32_t kSlotDriven = 124;
inline constexpr uint32_t kRecordCapacity = 10;
inline constexpr uint32_t kBroadcast = 0xFFFFFFFF;
}  // namespace WorldEntity32FE08

// The PairArray record the wheels send: +24 the pair data, the first pair's value at +4.
namespace WheelPairRecord {
inline constexpr uint32_t kData = 24;
inline constexpr uint32_t kFirstValue = 4;
}  // namespace WheelPairRecord

// The projectile.
namespace WorldEntity330BE8 {
inline constexpr uint32_t kNotifyId = 1020;     // serial ID told on a hit, 0 = none
inline constexpr uint32_t kTimeLeft = 1024;     // f32 flight time, then rest time
inline constexpr uint32_t kArcDistance = 1028;
inline constexpr uint32_t kTravelled = 1032;
inline constexpr uint32_t kSpeed = 1036;
inline constexpr uint32_t kSpin = 1040;
inline constexpr uint32_t kFlags = 1044;        // ProjectileFlags
inline constexpr uint32_t kDamage = 1048;
inline constexpr uint32_t kEndType = 1052;
inline constexpr uint32_t kEndSecond = 1056;
inline constexpr uint32_t kItem = 1060;
inline constexpr uint32_t kLandKey1 = 1064;
inline constexpr uint32_t kLandKey2 = 1068;
inline constexpr uint32_t kCameraAxes = 1072;   // ObjectParamBlock
inline constexpr uint32_t kSize = 1216;
inline constexpr uint32_t kFactoryKey1 = 0x4100010A;
inline constexpr uint32_t kFactoryKey2 = 0x41000001;
inline constexpr uint32_t kSlotEnded = 121;
inline constexpr uint32_t kSlotTouch = 48;
inline constexpr uint32_t kSlotTold = 50;
inline constexpr uint32_t kItemMode = 272;      // of the model item
}  // namespace WorldEntity330BE8

// ProjectileFlags: the flag word of a projectile.
namespace ProjectileFlags {
inline constexpr uint32_t kHurtPlayer = 0x1;
inline constexpr uint32_t kDamage = 0x2;
inline constexpr uint32_t kNoLift = 0x4;
inline constexpr uint32_t kEndSpawn = 0x8;
inline constexpr uint32_t kRollSpin = 0x20;
inline constexpr uint32_t kProgressOnHit = 0x40;
inline constexpr uint32_t kSpeed = 0x80;
inline constexpr uint32_t kBallistic = 0x100;
inline constexpr uint32_t kQueryable = 0x200;
inline constexpr uint32_t kPitchSpin = 0x400;
inline constexpr uint32_t kSpinRate = 0x800;
inline constexpr uint32_t kNotify = 0x1000;
inline constexpr uint32_t kLanding = 0x2000;
inline constexpr uint32_t kFixedLife = 0x4000;
inline constexpr uint32_t kEndNearTarget = 0x8000;
inline constexpr uint32_t kKeepLife = 0x10000;
inline constexpr uint32_t kNoCameraAxes = 1u << 17;
}  // namespace ProjectileFlags

// SpawnOrder: the 88-byte record that configures a spawned projectile.
namespace SpawnOrder {
inline constexpr uint32_t kSource = 0;       // scene object whose rotation the projectile takes
inline constexpr uint32_t kStart = 4;        // Vec4
inline constexpr uint32_t kArcDistance = 20;
inline constexpr uint32_t kTarget = 24;      // Vec4
inline constexpr uint32_t kModelType = 40;
inline constexpr uint32_t kModelVariant = 44;
inline constexpr uint32_t kEndType = 48;
inline constexpr uint32_t kEndSecond = 52;
inline constexpr uint32_t kItemKey = 56;
inline constexpr uint32_t kItemParam = 60;
inline constexpr uint32_t kDamage = 64;      // u16
inline constexpr uint32_t kSpeed = 68;
inline constexpr uint32_t kSpin = 72;
inline constexpr uint32_t kNotifyId = 76;
inline constexpr uint32_t kLandKey1 = 80;
inline constexpr uint32_t kLandKey2 = 84;
inline constexpr uint32_t kSize = 88;
}  // namespace SpawnOrder

// The motion record linked at a projectile's scene object +328.
namespace ShotMotion {
inline constexpr uint32_t kFlags = 8;        // byte: bits 0, 1, 2
inline constexpr uint32_t kShape = 12;       // 64-byte shape record
inline constexpr uint32_t kShapeKind = 60;   // kind word of the shape record
inline constexpr uint32_t kShapeSize = 64;
inline constexpr uint32_t kPosition = 76;    // Vec4 position copy
inline constexpr uint32_t kVertical = 124;   // f32 vertical term
inline constexpr uint32_t kDrag = 128;       // f32
inline constexpr uint32_t kContact = 228;    // f32 contact measure
inline constexpr uint32_t kVelocity = 232;   // Vec4 horizontal velocity
}  // namespace ShotMotion

// The GameProgressRecord's clamped counter.
namespace EntityProgress {
inline constexpr uint32_t kCounter = 4;
}  // namespace EntityProgress

// The projectile spawner.
namespace WorldEntity330A00 {
inline constexpr uint32_t kTimer = 1020;        // CountdownTimer
inline constexpr uint32_t kShots = 1028;        // s32 per burst
inline constexpr uint32_t kSpeed = 1032;
inline constexpr uint32_t kDamage = 1036;       // u16
inline constexpr uint32_t kFired = 1040;
inline constexpr uint32_t kPause = 1044;
inline constexpr uint32_t kInterval = 1048;
inline constexpr uint32_t kMode = 1052;         // s32 1..5
inline constexpr uint32_t kVariant = 1056;
inline constexpr uint32_t kSecond = 1060;
inline constexpr uint32_t kItemParam = 1064;
inline constexpr uint32_t kArmed = 1068;        // byte
inline constexpr uint32_t kSize = 1072;
// ResourceNode words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeMode = 52;
inline constexpr uint32_t kNodeVariant = 56;
inline constexpr uint32_t kNodeSecond = 60;
inline constexpr uint32_t kNodeSpeed = 64;
inline constexpr uint32_t kNodeShots = 68;
inline constexpr uint32_t kNodeInterval = 72;
inline constexpr uint32_t kNodePause = 76;
inline constexpr uint32_t kNodeItemParam = 80;
inline constexpr uint32_t kNodeDamage = 84;
inline constexpr uint32_t kNodeOwner = 168;     // SmallObject
inline constexpr uint32_t kOwnerKey = 220;      // of the SmallObject
inline constexpr uint32_t kCameraPoint = 1036;  // Vec4 of the CameraOwner
}  // namespace WorldEntity330A00

// The spinner.
namespace WorldEntity3307D0 {
inline constexpr uint32_t kRate = 1020;
inline constexpr uint32_t kRotation = 1024;     // Vec4; the angle is its second component
inline constexpr uint32_t kSize = 1040;
}  // namespace WorldEntity3307D0

// The animated world entity 330E08 (and 3310F8, which has its fields).
namespace WorldEntity330E08 {
inline constexpr uint32_t kScale = 628;          // f32 model scale
inline constexpr uint32_t kScaleCopy = 772;      // 3 x f32 handed to the model
inline constexpr uint32_t kIdleCount = 968;      // s32
inline constexpr uint32_t kAssetRefId = 1188;
inline constexpr uint32_t kAssetRefKey = 1192;
inline constexpr uint32_t kHandleA = 1196;
inline constexpr uint32_t kHandleB = 1200;
inline constexpr uint32_t kPointIndex = 1208;
inline constexpr uint32_t kParamD3 = 1216;       // f32
inline constexpr uint32_t kWait = 1220;          // f32
inline constexpr uint32_t kWaitTimer = 1224;     // CountdownTimer
inline constexpr uint32_t kPlacement = 1276;     // u16
inline constexpr uint32_t kRequested = 1296;     // animation requested by the reset
inline constexpr uint32_t kGroupFlags = 1342;    // u16; bit 10 notifies the group
inline constexpr uint32_t kResetFlags = 1343;    // byte
inline constexpr uint32_t kPeerFlags = 1346;     // u16 of a peer; bit 10 engaged
inline constexpr uint32_t kFlags1347 = 1347;     // byte
inline constexpr uint32_t kFlags1348 = 1348;     // byte (of a u16)
inline constexpr uint32_t kTune1356 = 1356;
inline constexpr uint32_t kTune1364 = 1364;
inline constexpr uint32_t kTune1368 = 1368;
inline constexpr uint32_t kTune1376 = 1376;
inline constexpr uint32_t kTune1384 = 1384;
inline constexpr uint32_t kTune1388 = 1388;
inline constexpr uint32_t kTune1400 = 1400;
inline constexpr uint32_t kTune1404 = 1404;
inline constexpr uint32_t kHealth = 1436;        // f32
inline constexpr uint32_t kParam1440 = 1440;     // f32
inline constexpr uint32_t kEntryValue = 1452;  // f32, model entry 0 receives its address
inline constexpr uint32_t kPointTimer = 1456;    // CountdownTimer
inline constexpr uint32_t kRestTimer = 1492;     // CountdownTimer
inline constexpr uint32_t kMode = 1500;          // s32
inline constexpr uint32_t kTargetObject = 1504;
inline constexpr uint32_t kFollowId = 1508;
inline constexpr uint32_t kSpawnReload = 1512;
inline constexpr uint32_t kSpawnCount = 1516;
inline constexpr uint32_t kPause = 1520;         // f32
inline constexpr uint32_t kBlocked = 1524;       // byte
inline constexpr uint32_t kTimer = 1528;         // CountdownTimer
inline constexpr uint32_t kShrink = 1536;        // f32; -1.0 off
inline constexpr uint32_t kPoolFlag = 1556;      // byte
inline constexpr uint32_t kSize = 1560;
inline constexpr uint32_t kModelVariant = 0x0300002E;
inline constexpr uint32_t kModelType = 0x0100006E;
inline constexpr uint32_t kPeerNode = 884;       // {previous, next, payload}
inline constexpr uint32_t kAreaRecord = 1176;
inline constexpr uint32_t kAnimIdle = 0x09000002;
inline constexpr uint32_t kAnimHurt = 0x09000028;
inline constexpr uint32_t kAnim2A = 0x0900002A;
inline constexpr uint32_t kAnimDeath = 0x09000073;
inline constexpr uint32_t kAnimD3 = 0x090000D3;
// ResourceNode words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodePlacement = 52;
inline constexpr uint32_t kNodeMode = 56;
inline constexpr uint32_t kNodeAssetKey = 60;
inline constexpr uint32_t kNodeHandleA = 64;
inline constexpr uint32_t kNodeQuery = 68;
inline constexpr uint32_t kNodeAssetId = 72;
inline constexpr uint32_t kNodeReload = 76;
inline constexpr uint32_t kNodePause = 80;
inline constexpr uint32_t kNodeScale = 84;
inline constexpr uint32_t kNodeExtra = 92;
}  // namespace WorldEntity330E08

// The spawn record handed to WorldEntity330E08_InitAsSpawned.
namespace EntitySpawnRecord {
inline constexpr uint32_t kQuery = 12;
inline constexpr uint32_t kHandleA = 20;
inline constexpr uint32_t kAssetKey = 24;
inline constexpr uint32_t kHandleB = 28;
}  // namespace EntitySpawnRecord

// The two u16 bounds of a point entry's wait range.
namespace EntityPointRange {
inline constexpr uint32_t kLow = 0;
inline constexpr uint32_t kHigh = 2;
}  // namespace EntityPointRange

// The fields of the animated game-object base that the 330E08 update uses.
namespace AnimatedBase {
inline constexpr uint32_t kCameraAxes = 1020;  // member that receives the camera axes
inline constexpr uint32_t kAssetRef = 1168;
}  // namespace AnimatedBase

// The 96-byte record the animated entity leaves in the record pool.
namespace EntityPoolRecord {
inline constexpr uint32_t kPosition = 0;     // Vec4
inline constexpr uint32_t kWord32 = 32;      // f32 0
inline constexpr uint32_t kNear = 36;        // size x 0.3 constant
inline constexpr uint32_t kSize = 40;        // size
inline constexpr uint32_t kFar = 44;         // size x 0.5 constant
inline constexpr uint32_t kYaw = 48;
inline constexpr uint32_t kTurn = 52;        // f32 one turn
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kClassId = 60;     // 0 or 0x5100001C
inline constexpr uint32_t kCode = 64;        // u16
inline constexpr uint32_t kNoModel = 66;     // u16: 8 without a model record
inline constexpr uint32_t kRecordSize = 96;
inline constexpr uint32_t kSlotRecordSize = 32;  // f32 of the record slot 75 fills
inline constexpr uint32_t kSlotRecordBytes = 64;
}  // namespace EntityPoolRecord
