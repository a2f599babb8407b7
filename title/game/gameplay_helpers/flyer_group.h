// The flyer group: the path flyer (1220 bytes) and the fields its small methods use.
#pragma once

#include <cstdint>

namespace PathFlyer {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kModelSet = 16;
inline constexpr uint32_t kBehaviour = 952;  // flag word
inline constexpr uint32_t kState = 956;      // 0 waiting, 1 flying, 2 defeated
inline constexpr uint32_t kQueryMask = 980;
inline constexpr uint32_t kPathRecord = 1020;  // owned
inline constexpr uint32_t kDropTargets = 1024;  // owned AssetRef
inline constexpr uint32_t kRider = 1028;        // not owned
inline constexpr uint32_t kParamBlock = 1032;   // ObjectParamBlock member
inline constexpr uint32_t kSpeed = 1192;
inline constexpr uint32_t kSpeedFactor = 1196;
inline constexpr uint32_t kBaseSpeed = 1200;
inline constexpr uint32_t kWakeDistanceSq = 1204;
inline constexpr uint32_t kDropDistanceSq = 1208;
inline constexpr uint32_t kSize = 1220;

inline constexpr uint32_t kStateDefeated = 2;
inline constexpr uint32_t kDoneFlag = 1u << 17;
inline constexpr uint32_t kQueryRefused = 1u << 20;
inline constexpr float kInitialSpeed = 0.2f;
inline constexpr uint32_t kFarAway = 0x7F7FFFFF;  // FLT_MAX
}  // namespace PathFlyer

// The contact a group object passes to the controlled character.
namespace FlyerContact {
inline constexpr uint32_t kRecordSize = 48;
inline constexpr uint32_t kDelta = 20;  // Vec4: character position minus this position
inline constexpr uint32_t kSlotValue = 32;
inline constexpr uint32_t kCharacterHitSlot = 121;
inline constexpr uint32_t kHitKind = 0x20;
inline constexpr uint32_t kHitMode = 2;
}  // namespace FlyerContact

// FlyerRider (1196 bytes): posed by its flyer every frame.
namespace FlyerRider {
inline constexpr uint32_t kState = 956;      // 0 riding, 1 spawn the dropped object, 2 remove
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kPose = 1164;      // Vec4 position to show
inline constexpr uint32_t kOrientation = 1180;  // Vec4: pitch, yaw, bank, fourth
inline constexpr uint32_t kBank = 1188;
inline constexpr uint32_t kBankLimitBits = 0x3EB2B8C3;     // 20 degrees
inline constexpr uint32_t kBankLimitNegBits = 0xBEB2B8C3;
inline constexpr uint32_t kDropPointId = 0x1000000D;
inline constexpr uint32_t kDropObjectType = 0x04000068;
inline constexpr uint32_t kPointRecordSize = 32;
inline constexpr uint32_t kPointPosition = 4;  // words 4..7 of the point record
inline constexpr uint32_t kItemResource = 28;
inline constexpr uint32_t kAttachmentNode = 4;
}  // namespace FlyerRider

// ArcProjectileSpawner (1208 bytes): the parameters it hands each projectile.
namespace ArcProjectileSpawner {
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kParams = 1164;     // the 11-word record ArcProjectile_Init reads
inline constexpr uint32_t kModelType = 1164;
inline constexpr uint32_t kModelVariant = 1168;
inline constexpr uint32_t kFlags = 1172;
inline constexpr uint32_t kBurstA = 1176;
inline constexpr uint32_t kBurstB = 1180;
inline constexpr uint32_t kSpeed = 1184;
inline constexpr uint32_t kAimHeight = 1192;
inline constexpr uint32_t kRadiusGrowth = 1196;
inline constexpr uint32_t kRadiusMax = 1200;
inline constexpr uint32_t kLinkKind = 1204;
inline constexpr uint32_t kModelSetVariant = 0x020000B4;
inline constexpr uint32_t kResourceRecord = 36;  // of the model item's resource
inline constexpr uint32_t kRecordType = 4;
inline constexpr uint32_t kFactoryKey = 0x4100006E;
inline constexpr uint32_t kFactoryKey2 = 0x42000001;
inline constexpr uint32_t kPairData = 24;      // PairArray: pointer to the pairs
inline constexpr uint32_t kDropPointRef = 4;   // second word of pair 0
inline constexpr uint32_t kTargetPointRef = 12;  // second word of pair 1
}  // namespace ArcProjectileSpawner

// The spawner's ModelSet words.
namespace SpawnerModelSet {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kVariant = 44;
inline constexpr uint32_t kBurstA = 52;
inline constexpr uint32_t kBurstB = 56;
inline constexpr uint32_t kSpeed = 60;
inline constexpr uint32_t kGrowth = 64;
inline constexpr uint32_t kMax = 68;
inline constexpr uint32_t kAim = 72;
inline constexpr uint32_t kLinkKind = 84;
}  // namespace SpawnerModelSet

// ArcProjectile (1236 bytes): aims, flies under gravity, bursts and spreads a hit radius.
namespace ArcProjectile {
inline constexpr uint32_t kHighlight = 596;     // highlight attachment item, may be 0
inline constexpr uint32_t kTarget = 740;        // Vec4; +744 raised by the aim height
inline constexpr uint32_t kFlightTimer = 936;   // CountdownTimer {remaining, clock}
inline constexpr uint32_t kFlightClock = 940;
inline constexpr uint32_t kFlags = 952;
inline constexpr uint32_t kState = 956;         // 0 aim, 1 flight, 2 burst, 3 hit radius
inline constexpr uint32_t kVelocity = 1020;     // Vec4
inline constexpr uint32_t kBurstA = 1036;
inline constexpr uint32_t kBurstB = 1040;
inline constexpr uint32_t kSpeed = 1044;
inline constexpr uint32_t kHit = 1048;          // hit record: point, radius +1064, +1068
inline constexpr uint32_t kHitRadius = 1064;
inline constexpr uint32_t kHitExtra = 1068;
inline constexpr uint32_t kRadius = 1072;
inline constexpr uint32_t kAimHeight = 1076;
inline constexpr uint32_t kGrowth = 1080;
inline constexpr uint32_t kRadiusMax = 1084;
inline constexpr uint32_t kLinkCode = 1088;
inline constexpr uint32_t kParamBlock = 1092;
inline constexpr uint32_t kNoBurst = 0x04000000;
inline constexpr uint32_t kLaunchSound = 0x1AF00170;
inline constexpr uint32_t kBurstSound = 0x1AF00171;
inline constexpr float kFlightSeconds = 4.0f;
inline constexpr float kHitExtraValue = 0.2f;
inline constexpr uint32_t kHitFlags = 0x20;
inline constexpr uint8_t kNoLink = 255;
}  // namespace ArcProjectile

// The parameter record the spawner hands each arc projectile (11 words).
namespace ArcParams {
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kVariant = 4;
inline constexpr uint32_t kFlags = 8;
inline constexpr uint32_t kBurstA = 12;
inline constexpr uint32_t kBurstB = 16;
inline constexpr uint32_t kSpeed = 20;
inline constexpr uint32_t kAimHeight = 28;
inline constexpr uint32_t kGrowth = 32;
inline constexpr uint32_t kMax = 36;
inline constexpr uint32_t kLinkCode = 40;
}  // namespace ArcParams

// The projectile's motion record, the fields used here.
namespace ArcMotion {
inline constexpr uint32_t kFlags = 8;      // byte: bit 0 aiming, bit 2 hidden
inline constexpr uint32_t kEndFlags = 10;  // byte: bit 0 ends the flight
inline constexpr uint32_t kLinkKind = 140;  // s16
inline constexpr uint32_t kItemFlags = 16;  // u16 of an attachment item, bit 0 shown
}  // namespace ArcMotion

// The path flyer's frame update, path step and defeat.
namespace FlyerFlight {
inline constexpr uint32_t kDefeatFlags = 608;   // byte, bit 3: call slot 71 while defeated
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kAnimParam = 1212;    // f32, read by model entry 0
inline constexpr uint32_t kRiderPose = 1164;    // the rider's position and orientation
inline constexpr uint32_t kRiderOrientation = 1180;
inline constexpr uint32_t kGroupMask = 248;     // the scene object's group mask
inline constexpr uint32_t kPathPosition = 8;    // the path record's position, Vec4
inline constexpr uint32_t kPathPitch = 24;
inline constexpr uint32_t kPathYaw = 28;
inline constexpr uint32_t kPathTurn = 36;
inline constexpr uint32_t kHitVector = 24;      // of a hit record
inline constexpr uint32_t kHitAttacker = 64;
inline constexpr uint32_t kRiderPointId = 0x10000040;
inline constexpr uint32_t kPointRecordSize = 32;
inline constexpr uint32_t kPointPosition = 16;  // words 4..7 of the point record
inline constexpr uint32_t kEventEnd = 0x16000004;
inline constexpr uint32_t kDefeatSpawnType = 0x0400006A;
inline constexpr uint32_t kDefeatAnim = 0x09000054;
inline constexpr uint32_t kBankLimitBits = 0x3F060A92;  // 30 degrees
inline constexpr uint32_t kBankLimitNegBits = 0xBF060A92;
inline constexpr uint32_t kPathEndCheck = 1u << 18;
inline constexpr uint32_t kSlotFrameStart = 43;
inline constexpr uint32_t kSlotWake = 122;
inline constexpr uint32_t kSlotPathEnd = 121;
inline constexpr uint32_t kSlotFrameEnd = 40;
inline constexpr uint32_t kSlotDefeated = 71;
inline constexpr uint32_t kSlotDefeatNotify = 86;
inline constexpr uint32_t kSlotAttacker = 69;
inline constexpr uint32_t kSlotKnock = 70;
}  // namespace FlyerFlight

// The path flyer's drop attack: the target list and the notification.
namespace FlyerDrop {
inline constexpr uint32_t kTimer = 936;        // CountdownTimer {remaining, clock}
inline constexpr uint32_t kTimerClock = 940;
inline constexpr uint32_t kDropOffset = 1176;  // Vec4 in the flyer's frame
inline constexpr uint32_t kInterval = 1216;    // f32 seconds
inline constexpr uint32_t kRefItem = 4;        // AssetRef: its cache item
inline constexpr uint32_t kItemAsset = 8;      // the cache item's asset
inline constexpr uint32_t kListCount = 72;     // s32 of the PointListAsset
inline constexpr uint32_t kListEntries = 76;   // self-relative offset of the entries
inline constexpr uint32_t kEntrySize = 40;
inline constexpr uint32_t kEntryRadius = 12;
inline constexpr uint32_t kRecordGrowth = 10;
inline constexpr uint32_t kNotifyMessage = 0xFFFFFFFFu;
inline constexpr uint32_t kUseOffset = 2;      // +952 bit 1
inline constexpr uint32_t kNeedCharacter = 8;  // +952 bit 3
}  // namespace FlyerDrop

// The path flyer's set-ups: ModelSet words and model values.
namespace FlyerSetup {
inline constexpr uint32_t kMsFlags = 36;
inline constexpr uint32_t kMsPath = 52;
inline constexpr uint32_t kMsWake = 60;
inline constexpr uint32_t kMsFractionNum = 68;
inline constexpr uint32_t kMsFractionDen = 72;
inline constexpr uint32_t kMsDrop = 76;
inline constexpr uint32_t kMsTargets = 80;
inline constexpr uint32_t kMsInterval = 84;
inline constexpr uint32_t kPathRecordSize = 80;
inline constexpr uint32_t kAssetRefSize = 8;
inline constexpr uint32_t kNoTargets = 0x0B000000;
inline constexpr uint32_t kModelVariant = 0x03000002;
inline constexpr uint32_t kRiderVariant = 0x02000033;
inline constexpr uint32_t kRiderPointId = 0x10000047;
inline constexpr uint32_t kRiderQueryFlags = 68;
inline constexpr uint32_t kRiderKey = 0x4100011A;
inline constexpr uint32_t kRiderKey2 = 0x42000001;
inline constexpr uint32_t kFlyAnim = 0x09000025;
inline constexpr uint32_t kFlagsNear = 2201;
inline constexpr uint32_t kFlagsFar = 187;
inline constexpr uint32_t kItemRate = 248;       // f32 of the first attachment item
inline constexpr uint32_t kSlotParams = 83;
inline constexpr uint32_t kPathEndCheck = 1u << 18;
inline constexpr uint32_t kRefuseSetup = 0x4000;
inline constexpr float kDefaultWakeSq = 10000.0f;
inline constexpr float kDefaultDropSq = 100.0f;
inline constexpr float kDefaultInterval = 3.0f;
inline constexpr float kModelRate = 60.0f;
inline constexpr float kStartStep = 0.1f;
}  // namespace FlyerSetup
