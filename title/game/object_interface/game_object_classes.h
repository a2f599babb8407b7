// Layouts of the game-object classes that lie beside the object interface.
#pragma once

#include "title/game/listeners/path_follower.h"
#include <cstdint>

// AnimatedPathObject (1508 bytes over AnimatedGameObjectBase).
namespace AnimatedPathObject {
inline constexpr uint32_t kPathAssetId = 556;
inline constexpr uint32_t kModeBits = 560;     // byte; bit 0 = the follower runs
inline constexpr uint32_t kWord564 = 564;
inline constexpr uint32_t kFlags952 = 952;
inline constexpr uint32_t kGroupCounter = 1044;  // in the group's first member
inline constexpr uint32_t kFollower = 1172;
inline constexpr uint32_t kFloat1356 = 1356;
inline constexpr uint32_t kFloat1364 = 1364;
inline constexpr uint32_t kFloat1368 = 1368;
inline constexpr uint32_t kFloat1376 = 1376;
inline constexpr uint32_t kFloat1380 = 1380;
inline constexpr uint32_t kFloat1384 = 1384;
inline constexpr uint32_t kFloat1400 = 1400;
inline constexpr uint32_t kFloat1404 = 1404;
inline constexpr uint32_t kPhase = 1440;       // f32
inline constexpr uint32_t kFading = 1504;      // byte
}  // namespace AnimatedPathObject

// PathFollower (60 bytes) and the point-list asset it walks.
namespace PathFollowerFields {
inline constexpr uint32_t kSize = 60;
inline constexpr uint32_t kItem = 4;        // the asset cache item
inline constexpr uint32_t kItemAsset = 8;   // of the cache item: the asset
inline constexpr uint32_t kIndex = 52;
inline constexpr uint32_t kSlotGetPoint = 1;  // (out 4 floats, index) -> out; removes 8
}  // namespace PathFollowerFields

// BobbingSpawner (1044 bytes over GameObject).
namespace BobbingSpawner {
inline constexpr uint32_t kStarted = 1020;
inline constexpr uint32_t kSpawnValue = 1024;   // u16
inline constexpr uint32_t kWavePhase = 1028;    // f32
inline constexpr uint32_t kPhase = 1032;        // f32, model entry 0 reads it
inline constexpr uint32_t kCountdown = 1036;    // f32
inline constexpr uint32_t kEventFlag = 1040;    // byte
}  // namespace BobbingSpawner

// The record handed to SpawnConfiguredEntity, built on the spawner's stack.
namespace SpawnConfigRecord {
inline constexpr uint32_t kSceneObject = 0;
inline constexpr uint32_t kPoint = 4;          // Vec4
inline constexpr uint32_t kDistance = 20;      // f32
inline constexpr uint32_t kSecondPoint = 24;   // four words
inline constexpr uint32_t kModelType = 40;
inline constexpr uint32_t kVariant = 44;
inline constexpr uint32_t kTypeB = 48;
inline constexpr uint32_t kSpawnType = 52;
inline constexpr uint32_t kValue16 = 64;       // u16
inline constexpr uint32_t kFloat68 = 68;
inline constexpr uint32_t kFloat72 = 72;
inline constexpr uint32_t kSize = 76;
}  // namespace SpawnConfigRecord

// The CameraOwner's four words the spawn records copy.
namespace CameraOwnerSpawnPoint {
inline constexpr uint32_t kWords = 1036;
}  // namespace CameraOwnerSpawnPoint

// The small object GameProgress reaches: its word +296.
namespace ProgressOwner {
inline constexpr uint32_t kState = 296;
inline constexpr uint32_t kStateClosed = 10;
}  // namespace ProgressOwner

// The ModelSpawner counter a finishing group member lowers.
namespace ModelSpawnerCounters {
inline constexpr uint32_t kMembers = 1264;
}  // namespace ModelSpawnerCounters

// The phased-object fields the animation-keyed spawner uses (its layout is AnimationKeyedSpawner).
namespace PhasedObject {
inline constexpr uint32_t kCountdown = 1020;   // f32
}  // namespace PhasedObject

// ProximitySpawner (1200 bytes over GameObject).
namespace ProximitySpawner {
inline constexpr uint32_t kValueA = 1020;      // f32
inline constexpr uint32_t kValueB = 1024;      // f32
inline constexpr uint32_t kValueToggle = 1028;
inline constexpr uint32_t kDistance = 1032;    // f32
inline constexpr uint32_t kDelay = 1036;       // f32
inline constexpr uint32_t kApproach = 1040;    // f32
inline constexpr uint32_t kNear = 1044;        // f32
inline constexpr uint32_t kEventFlag = 1048;   // byte
inline constexpr uint32_t kBroadcastOff = 1049;  // byte
inline constexpr uint32_t kChoiceId = 1052;
inline constexpr uint32_t kParamBlock = 1056;  // ObjectParamBlock
inline constexpr uint32_t kSize = 1200;
}  // namespace ProximitySpawner

// The resource node's per-object parameters the spawners read.
namespace ResourceNodeParams {
inline constexpr uint32_t kFloat52 = 52;
inline constexpr uint32_t kFloat56 = 56;
inline constexpr uint32_t kWord60 = 60;
}  // namespace ResourceNodeParams

// RoutedCreature (1528 bytes over TimedCreatureBase) and the fields its update uses.
namespace RoutedCreature {
inline constexpr uint32_t kModeHigh = 561;      // byte: 0x40 walker point pending, 0x80 carrying
inline constexpr uint32_t kProximity = 1440;    // f32
inline constexpr uint32_t kDrive = 1452;        // f32
inline constexpr uint32_t kTimer = 1456;        // CountdownTimer
inline constexpr uint32_t kRoute = 1516;        // AssetRefB
inline constexpr uint32_t kWalkerId = 1520;
inline constexpr uint32_t kSaveHome = 1524;     // byte
inline constexpr uint8_t kWalkerPending = 0x40;
inline constexpr uint8_t kCarrying = 0x80;
}  // namespace RoutedCreature

// The AnimatedGameObjectBase fields that RoutedCreature's set-ups write.
namespace RoutedCreatureSetup {
inline constexpr uint32_t kAssetId = 1192;
inline constexpr uint32_t kRouteId = 1200;
inline constexpr uint32_t kWord1356 = 1356;
inline constexpr uint32_t kWord1364 = 1364;
inline constexpr uint32_t kWord1368 = 1368;
inline constexpr uint32_t kFloat1376 = 1376;
inline constexpr uint32_t kFloat1380 = 1380;
inline constexpr uint32_t kWord1384 = 1384;
inline constexpr uint32_t kFloat1400 = 1400;
inline constexpr uint32_t kWord1404 = 1404;
inline constexpr uint32_t kFloat1416 = 1416;
inline constexpr uint32_t kTimer = 1492;        // CountdownTimer
inline constexpr uint32_t kRecordRouteId = 64;  // of the creation record
}  // namespace RoutedCreatureSetup

// PathWalker fields other classes touch.
namespace PathWalkerShared {
inline constexpr uint32_t kClaims = 1084;       // u16
}  // namespace PathWalkerShared

// PathSteeredObject (1092 bytes over GameObject): the fields its update and route use.
namespace PathSteeredObject {
inline constexpr uint32_t kPointListId = 1020;
inline constexpr uint32_t kSteerListId = 1024;
inline constexpr uint32_t kPointList = 1028;    // AssetRef*
inline constexpr uint32_t kSteerList = 1032;    // AssetRefB*
inline constexpr uint32_t kSpeed = 1040;        // f32
inline constexpr uint32_t kFactorDown = 1044;   // f32
inline constexpr uint32_t kFactorUp = 1048;     // f32
inline constexpr uint32_t kBaseSpeed = 1052;    // f32
inline constexpr uint32_t kTargetSpeed = 1056;  // f32
inline constexpr uint32_t kPointIndex = 1064;
inline constexpr uint32_t kModeHigh = 561;      // byte
inline constexpr uint32_t kModeWord = 560;      // u16
inline constexpr uint32_t kWalkerId = 1036;
inline constexpr uint32_t kBestDistance = 1060; // f32
inline constexpr uint32_t kDrive = 1068;        // f32
inline constexpr uint32_t kReach = 1072;        // f32
inline constexpr uint32_t kHeight = 1076;       // f32
inline constexpr uint32_t kTimer = 1080;        // CountdownTimer
inline constexpr uint32_t kSaveHome = 1088;     // byte
inline constexpr uint8_t kArrived = 0x10;
inline constexpr uint8_t kHeadStraight = 0x08;
inline constexpr uint8_t kVariant = 0x80;
inline constexpr uint8_t kSecondLeg = 0x08;
inline constexpr uint8_t kFirstLeg = 0x20;
inline constexpr uint8_t kCarrying = 0x80;
inline constexpr uint16_t kWordFirstLeg = 0x2000;
inline constexpr uint16_t kWordSecondLeg = 0x0800;
inline constexpr uint32_t kFarthest = 0x7F7FFFFF;
}  // namespace PathSteeredObject

// An AssetRef on the stack: {vtable, cache item}; the cache item's +8 is the asset's data.
namespace AssetRefLocal {
inline constexpr uint32_t kItem = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace AssetRefLocal

// The model item's word +28: the package of its model reference.
namespace AnimatedModelPackage {
inline constexpr uint32_t kPackage = 28;
}  // namespace AnimatedModelPackage

// The records a path-steered object's set-ups read.
namespace PathSteeredRecords {
inline constexpr uint32_t kNodePointList = 52;
inline constexpr uint32_t kNodeFactorDown = 56;
inline constexpr uint32_t kNodeBaseSpeed = 60;
inline constexpr uint32_t kNodeFactorUp = 64;
inline constexpr uint32_t kNodeSteerList = 68;
inline constexpr uint32_t kCreationPointList = 60;
inline constexpr uint32_t kCreationSteerList = 64;
}  // namespace PathSteeredRecords

// RoutedCreature's side choice of its heading beside the target.
namespace RoutedCreatureSide {
inline constexpr uint32_t kSide = 1512;  // byte
}  // namespace RoutedCreatureSide

// PathWalker (1112 bytes over GameObject).
namespace PathWalker {
inline constexpr uint32_t kFollower = 1020;     // PathFollower member
inline constexpr uint32_t kFollowerItem = 1024; // the member's cache item
inline constexpr uint32_t kState = 1080;
inline constexpr uint32_t kTurnSteps = 1086;    // u16
inline constexpr uint32_t kValue = 1088;        // f32
inline constexpr uint32_t kDistance = 1092;     // f32
inline constexpr uint32_t kHeight = 1096;       // f32
inline constexpr uint32_t kTurnRate = 1100;     // f32
inline constexpr uint32_t kTimer = 1104;        // CountdownTimer
inline constexpr uint8_t kCredited = 0x01;      // of byte +956
}  // namespace PathWalker

// The linked object of a walker's scene object: its byte +10.
namespace WalkerLink {
inline constexpr uint32_t kFlags10 = 10;
}  // namespace WalkerLink

// GroupSpawner (1068 bytes over GameObject).
namespace GroupSpawner {
inline constexpr uint32_t kKind = 1020;
inline constexpr uint32_t kVariant = 1024;
inline constexpr uint32_t kValue = 1028;
inline constexpr uint32_t kLiveMax = 1032;
inline constexpr uint32_t kBudget = 1036;
inline constexpr uint32_t kBudgetStart = 1040;
inline constexpr uint32_t kCleared1044 = 1044;
inline constexpr uint32_t kTimer = 1048;     // CountdownTimer
inline constexpr uint32_t kInterval = 1056;  // f32
inline constexpr uint32_t kDelay = 1060;     // f32
inline constexpr uint32_t kActive = 1064;    // byte
}  // namespace GroupSpawner

// The group spawner's placement record.
namespace GroupSpawnerRecord {
inline constexpr uint32_t kKind = 52;
inline constexpr uint32_t kVariant = 56;
inline constexpr uint32_t kValue = 60;
inline constexpr uint32_t kLiveMax = 64;
inline constexpr uint32_t kBudget = 68;
inline constexpr uint32_t kInterval = 72;  // f32
inline constexpr uint32_t kDelay = 76;     // f32
}  // namespace GroupSpawnerRecord

// ModelSpawner (1444 bytes over SpawnerBase): the fields its update uses.
namespace ModelSpawner {
inline constexpr uint32_t kSlotLimit = 1020;
inline constexpr uint32_t kLimitB = 1024;
inline constexpr uint32_t kId1180 = 1180;
inline constexpr uint32_t kId1184 = 1184;
inline constexpr uint32_t kFloat1188 = 1188;
inline constexpr uint32_t kCopy1204 = 1204;
inline constexpr uint32_t kCopy1208 = 1208;
inline constexpr uint32_t kCopy1216 = 1216;
inline constexpr uint32_t kRampStart = 1236;    // f32
inline constexpr uint32_t kGone = 1268;
inline constexpr uint32_t kHits = 1276;
inline constexpr uint32_t kLastValue = 1280;
inline constexpr uint32_t kHome = 1284;         // Vec4
inline constexpr uint32_t kParamBlock = 1300;
inline constexpr uint32_t kFlagBudgetFromLimit = 0x02;
inline constexpr uint32_t kFlagBudget = 0x10;
inline constexpr uint32_t kFlagDelay = 0x20;
inline constexpr uint32_t kFlagDestructible = 0x40;
inline constexpr uint32_t kFlagGroup2 = 0x100;
inline constexpr uint32_t kRamp = 1028;         // f32
inline constexpr uint32_t kSlots = 1032;        // 12-byte slots
inline constexpr uint32_t kSlotSize = 12;
inline constexpr uint32_t kSlotFloat = 4;
inline constexpr uint32_t kSlotsUsed = 1152;
inline constexpr uint32_t kRampLimit = 1240;    // f32
inline constexpr uint32_t kRampStep = 1244;     // f32
inline constexpr uint32_t kRadiusSq = 1248;     // f32
inline constexpr uint32_t kDelay = 1252;        // f32
inline constexpr uint32_t kActive = 1256;       // byte
inline constexpr uint32_t kFlags = 1260;
inline constexpr uint32_t kCount = 1264;
inline constexpr uint32_t kBudget = 1272;
inline constexpr uint32_t kFlagOwner = 0x01;
inline constexpr uint32_t kFlagKeep = 0x04;
inline constexpr uint32_t kFlagEvent = 0x08;
inline constexpr uint32_t kFlagEndEmpty = 0x80;
}  // namespace ModelSpawner

// The owner a resource node's +168 names, and its state word.
namespace NodeOwner {
inline constexpr uint32_t kOwner = 168;
inline constexpr uint32_t kState = 296;
inline constexpr uint32_t kStateActive = 10;
}  // namespace NodeOwner

// The sizes and construction fields of the spawner, path and creature classes.
namespace SpawnerClasses {
inline constexpr uint32_t kPathSteeredSize = 1092;
inline constexpr uint32_t kGroupSpawnerSize = 1068;
inline constexpr uint32_t kPathWalkerSize = 1112;
inline constexpr uint32_t kModelSpawnerSize = 1444;
inline constexpr uint32_t kRoutedCreatureSize = 1528;
inline constexpr uint32_t kModelSpawnerParamBlock = 1300;
inline constexpr uint32_t kModelSpawnerHome = 1284;
inline constexpr uint32_t kCreatureTimer = 1504;     // CountdownTimer
inline constexpr uint32_t kCreatureVariant = 0x0300002E;
inline constexpr uint32_t kCreatureModelType = 0x0100008F;
inline constexpr uint32_t kCreatureRoute = 1516;
}  // namespace SpawnerClasses

// SpawnerBase (1236 bytes over GameObject): the fields its constructor stores.
namespace SpawnerBase {
inline constexpr uint32_t kLimitA = 1020;
inline constexpr uint32_t kLimitB = 1024;
inline constexpr uint32_t kFloat1028 = 1028;
inline constexpr uint32_t kSlotsUsed = 1152;
inline constexpr uint32_t kWord1156 = 1156;
inline constexpr uint32_t kOwned = 1160;
inline constexpr uint32_t kTimer = 1196;   // CountdownTimer
inline constexpr uint32_t kWord1212 = 1212;
inline constexpr uint32_t kWord1216 = 1216;
// The words the constructor sets to -1, in the order of its stores.
inline constexpr uint32_t kNone[11] = {1164, 1168, 1172, 1176, 1204, 1208, 1224, 1228, 1232, 1180, 1184};
}  // namespace SpawnerBase

// The placement record's fields a model spawner's set-up reads.
namespace ModelSpawnerRecord {
inline constexpr uint32_t kOptions = 36;
inline constexpr uint32_t kId52 = 52;
inline constexpr uint32_t kId56 = 56;
inline constexpr uint32_t kLimit = 60;
inline constexpr uint32_t kRampStart = 64;
inline constexpr uint32_t kRampLimit = 68;
inline constexpr uint32_t kRampStep = 72;
inline constexpr uint32_t kDelay = 76;
inline constexpr uint32_t kRadius = 80;
inline constexpr uint32_t kLastValue = 84;
inline constexpr uint32_t kBudget = 88;
}  // namespace ModelSpawnerRecord

// The record a PathWalker's set-up from a creation record reads.
namespace PathWalkerRecord {
inline constexpr uint32_t kObjectFloat592 = 592;  // of the walker, cleared by the set-up
inline constexpr uint32_t kEvent = 12;
inline constexpr uint32_t kTurnSteps = 20;  // f32
}  // namespace PathWalkerRecord

// The linked record of a walker's scene object (made by the default creator): the fields the
// walker writes.
namespace WalkerLinkRecord {
inline constexpr uint32_t kFlags = 10;      // u16
inline constexpr uint32_t kFloat124 = 124;
inline constexpr uint32_t kFloat128 = 128;
inline constexpr uint32_t kFloat136 = 136;
}  // namespace WalkerLinkRecord

// A hit record: its mask word.
namespace HitRecord {
inline constexpr uint32_t kMask = 64;
}  // namespace HitRecord
