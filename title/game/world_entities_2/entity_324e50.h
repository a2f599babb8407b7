// The Entity324E50 family: the world entities on the animated game-object base that grow, split
// into clones, take turns in their group, spawn children and react to the character.
#pragma once

#include <cstdint>

#include "title/game/world_entities_2/world_entities_2.h"

// The animated base's fields (and the GameObject words) the family's methods use.
namespace AnimBase2 {
inline constexpr uint32_t kLifeState = GameObject::kLifeWord;       // +944
inline constexpr uint32_t kActionTimer = GameObject::kWord936;      // CountdownTimer +936
inline constexpr uint32_t kCurrentAnimation = GameObject::kCurrentAnimation;
inline constexpr uint32_t kWord968 = GameObject::kStateParameter;
inline constexpr uint32_t kWord976 = GameObject::kWord976;
inline constexpr uint32_t kAssetRef = 1168;
inline constexpr uint32_t kPathRecord = 1176;
inline constexpr uint32_t kId1188 = 1188;
inline constexpr uint32_t kId1192 = 1192;
inline constexpr uint32_t kId1196 = 1196;
inline constexpr uint32_t kId1200 = 1200;
inline constexpr uint32_t kHoldDuration = 1220;   // f32
inline constexpr uint32_t kHoldTimer = 1224;      // CountdownTimer
inline constexpr uint32_t kHoldOffTimer = 1232;   // CountdownTimer
inline constexpr uint32_t kFlags1280 = 1280;
inline constexpr uint32_t kFlagByte1343 = 1343;
inline constexpr uint32_t kFlagByte1345 = 1345;
inline constexpr uint32_t kFlagByte1346 = 1346;
inline constexpr uint32_t kFlagByte1347 = 1347;
inline constexpr uint32_t kFlagByte1348 = 1348;
inline constexpr uint32_t kRange1356 = 1356;
inline constexpr uint32_t kRange1364 = 1364;
inline constexpr uint32_t kRange1368 = 1368;
inline constexpr uint32_t kReach = 1376;
inline constexpr uint32_t kRange1380 = 1380;
inline constexpr uint32_t kRange1384 = 1384;
inline constexpr uint32_t kRange1400 = 1400;
inline constexpr uint32_t kRange1404 = 1404;
inline constexpr uint32_t kRange1408 = 1408;
inline constexpr uint32_t kHeightBand = 1412;
inline constexpr uint32_t kWord1440 = 1440;
inline constexpr uint32_t kEntryValue = 1452;    // f32, model entry 0 receives its address
inline constexpr uint32_t kStanding = 1464;      // f32 group standing
inline constexpr uint32_t kCount1472 = 1472;
inline constexpr uint32_t kChildLimit = 1476;
inline constexpr uint32_t kCounter1480 = 1480;
inline constexpr uint32_t kLiveChildren = 1484;
inline constexpr uint32_t kStepFlag = 1488;      // byte
inline constexpr uint32_t kPlacementKind = 1500;
inline constexpr uint32_t kSize = 1504;

inline constexpr uint8_t kListenerMember = 0x01;  // in +1343
inline constexpr uint8_t kHoldOffArmed = 0x01;    // in +1345
inline constexpr uint8_t kRating = 0x04;          // in +1346
inline constexpr uint8_t kMayClaim = 0x01;        // in +1347
inline constexpr uint8_t kMayLead = 0x02;         // in +1347
inline constexpr uint8_t kMotionResult = 0x20;    // in +1347
inline constexpr uint8_t kKeep1347 = 0x78;
inline constexpr uint8_t kAlarm = 0x10;           // in +1348
}  // namespace AnimBase2

// Entity324E50's own fields.
namespace Entity324E50Layout {
inline constexpr uint32_t kKey41 = 1504;
inline constexpr uint32_t kKey42 = 1508;
inline constexpr uint32_t kDrift = 1512;          // Vec4
inline constexpr uint32_t kWord1528 = 1528;
inline constexpr uint32_t kTargetSize = 1532;     // f32
inline constexpr uint32_t kCurrentSize = 1536;  // f32 current size factor
inline constexpr uint32_t kGrowth = 1540;         // f32
inline constexpr uint32_t kHoldUnit = 1544;       // f32
inline constexpr uint32_t kHits = 1548;
inline constexpr uint32_t kChildren = 1552;       // ListNode head
inline constexpr uint32_t kEventTimer = 1564;     // CountdownTimer
inline constexpr uint32_t kSize = 1572;

// Entity324B60: the held object and its timer.
inline constexpr uint32_t kHeld = 1572;
inline constexpr uint32_t kHeldTimer = 1576;      // CountdownTimer
inline constexpr uint32_t kHeldSize = 1584;

// Virtual slots of the family.
inline constexpr uint32_t kSlotReadVector = 33;
inline constexpr uint32_t kSlotTurn = 34;
inline constexpr uint32_t kSlotAfterStep = 40;
inline constexpr uint32_t kSlotSetUp = 41;
inline constexpr uint32_t kSlotMode = 128;
inline constexpr uint32_t kSlotCloneReady = 127;
inline constexpr uint32_t kSlotLead = 149;
inline constexpr uint32_t kSlotFreeTarget = 148;
inline constexpr uint32_t kSlotPrepare = 176;
inline constexpr uint32_t kPrepareCode = 32;
inline constexpr float kTurnRate = 0.1f;      // slot 34's argument
inline constexpr float kModeValue = 10.0f;    // slot 128's argument
inline constexpr float kGroupSpread = 1.5f;   // the group-position routine's argument
}  // namespace Entity324E50Layout

// Entity3262E0: the spawned child (a 1056-byte Entity3092C8 object).
namespace Entity3262E0Layout {
inline constexpr uint32_t kPosition = 1020;   // Vec4
inline constexpr uint32_t kTimer = 1036;      // CountdownTimer
inline constexpr uint32_t kNode = 1044;       // ListNode {previous, next, owner}
inline constexpr uint32_t kSize = 1056;
}  // namespace Entity3262E0Layout

// Typed IDs of the family's animations and events.
inline constexpr uint32_t kAnimIdle = 0x0900002Au;
inline constexpr uint32_t kAnim117 = 0x09000117u;
inline constexpr uint32_t kEventReach = 0x16000017u;
inline constexpr uint32_t kEventGrow = 0x16000001u;
inline constexpr uint32_t kEventSpawn = 0x1600001Au;
inline constexpr uint32_t kEventHit = 0x16000016u;
