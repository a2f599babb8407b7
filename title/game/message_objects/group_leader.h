// GroupLeaderObject: an encounter over EventObjectBase (1432 bytes) that leads the members of its
// group chain through a numbered state machine, rounds and phases with hits and health, a step
// program driving two movers, and spawns into its group.
#pragma once

#include <cstdint>

#include "title/game/message_objects/event_object_base.h"
#include "title/game/object_core/game_object.h"

namespace GroupLeaderObject {
inline constexpr uint32_t kModelEntry = 1292;      // f32 handed to the model
inline constexpr uint32_t kLinkedId = 1296;        // serial ID of the linked spawned object
inline constexpr uint32_t kReference = 1300;       // Vec4 reference point of the planning
inline constexpr uint32_t kTurnWeight = 1316;      // f32
inline constexpr uint32_t kFollowsCharacter = 1320;  // byte: model follows the character
inline constexpr uint32_t kFlag1321 = 1321;        // byte
inline constexpr uint32_t kStance = 1322;          // byte
inline constexpr uint32_t kLeftPlanned = 1323;     // byte
inline constexpr uint32_t kBusy = 1324;            // byte
inline constexpr uint32_t kOpen = 1325;            // byte
inline constexpr uint32_t kMemberNear = 1326;      // byte
inline constexpr uint32_t kMessage3 = 1327;        // byte
inline constexpr uint32_t kMessage4 = 1328;        // byte
inline constexpr uint32_t kPacing = 1332;          // CountdownTimer, 1.5 s
inline constexpr uint32_t kNearPoint = 1340;       // Vec4
inline constexpr uint32_t kCounter = 1356;
inline constexpr uint32_t kNoticeCount = 1360;
inline constexpr uint32_t kStart = 1364;           // Vec4
inline constexpr uint32_t kTargetId = 1380;        // -1 none
inline constexpr uint32_t kState = 1384;
inline constexpr uint32_t kPending = 1388;
inline constexpr uint32_t kPrevious = 1392;
inline constexpr uint32_t kPlanned = 1396;
inline constexpr uint32_t kSettled = 1400;         // byte
inline constexpr uint32_t kStep = 1404;
inline constexpr uint32_t kCursor = 1408;
inline constexpr uint32_t kGuard = 1412;           // CountdownTimer, 3 s
inline constexpr uint32_t kSpawnPause = 1420;      // CountdownTimer, 1 s
inline constexpr uint32_t kMarked = 1428;          // byte
inline constexpr uint32_t kSize = 1432;

inline constexpr int32_t kRest = 1;
inline constexpr int32_t kLocked = 29;
inline constexpr int32_t kFinal = 35;
inline constexpr int32_t kClosing = 36;
}  // namespace GroupLeaderObject

// A row of the state-list table: the phase's planned states.
namespace GroupLeaderStateList {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kList = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace GroupLeaderStateList

// What the set-up and the end use beyond the object.
namespace GroupLeaderSetup {
inline constexpr uint32_t kVariant = 0x0300005E;
inline constexpr uint32_t kModel = 0x010000DB;
inline constexpr float kScale = 1.5f;
inline constexpr float kControllerValue = 0.15f;
inline constexpr uint32_t kResourceSetKey = 0x010000E5;
inline constexpr uint32_t kStartKey41 = 0x41000158;
inline constexpr uint32_t kStartKey42 = 0x42000001;
inline constexpr uint32_t kNodePoint = 4;          // three floats of the node record
inline constexpr uint32_t kListenerKey1 = 0x4100012E;
inline constexpr uint32_t kFlagsMask = 10;
inline constexpr uint32_t kAnimStart = 0x0900018C;
inline constexpr uint32_t kCameraKeyB = 0x17000009;
inline constexpr uint32_t kPhase0 = 0x4A000022;
inline constexpr uint32_t kPhase1 = 0x4A000023;
inline constexpr uint32_t kPhase2 = 0x4A000024;
inline constexpr uint32_t kRestType = 0x04000110;
inline constexpr uint32_t kGroupMessageEnd = 2;
inline constexpr uint32_t kShapeFlag = 1;          // bit of the shape entry's byte +4
inline constexpr uint32_t kShapeByte = 4;
inline constexpr float kShapePoint[4] = {-237.0f, 24.0f, -127.0f, 0.0f};
inline constexpr float kShapeReach = 5.0f;
}  // namespace GroupLeaderSetup

// A step of the step program: an op (1..12 run a block, any other stops) and its parameter.
namespace GroupLeaderScriptStep {
inline constexpr uint32_t kOp = 0;
inline constexpr uint32_t kParam = 4;              // f32
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kEndMark = 13;
}  // namespace GroupLeaderScriptStep

// The mover fields the step program reads.
namespace GroupLeaderMover {
inline constexpr uint32_t kBusy = 1020;
inline constexpr uint32_t kSetValue = 1036;        // f32
inline constexpr uint32_t kValue = 1068;           // f32
}  // namespace GroupLeaderMover

// A member of the group chain.
namespace GroupLeaderMember {
inline constexpr uint32_t kState = 1124;           // only states 2 and 3 may be chosen
inline constexpr uint32_t kNodeNext = 4;           // ListNode {previous, next, owner}
inline constexpr uint32_t kNodeOwner = 8;
inline constexpr uint32_t kModeNearest = 1;
inline constexpr uint32_t kModeFarthest = 2;
inline constexpr uint32_t kFarthestStart = 0x00800000;  // the smallest positive normal float
inline constexpr uint32_t kNearestStart = 0x7F7FFFFF;   // the largest finite float
}  // namespace GroupLeaderMember

// The messages, hits and rounds.
namespace GroupLeaderRound {
inline constexpr uint32_t kStanceDown = 0x1600002E;
inline constexpr uint32_t kStanceUp = 0x1600002F;
inline constexpr uint32_t kReleaseA = 0x1600004A;
inline constexpr uint32_t kReleaseB = 0x1600004C;
inline constexpr uint32_t kSpawnA = 0x16000049;
inline constexpr uint32_t kSpawnB = 0x1600004B;
inline constexpr uint32_t kTypeA = 0x040000B7;
inline constexpr uint32_t kTypeB = 0x0400007A;
inline constexpr uint32_t kPointA = 0x10000006;
inline constexpr uint32_t kPointB = 0x1000004E;
inline constexpr uint32_t kSpawnOption = 2;
inline constexpr uint32_t kHitSound = 0x1B000017;
inline constexpr uint32_t kRoundKey41 = 0x41000144;
inline constexpr uint32_t kPointList = 0x0B000267;
inline constexpr uint32_t kPointEntrySize = 40;
inline constexpr uint32_t kPointTable = 76;        // offset word of the point-list asset
}  // namespace GroupLeaderRound

// The objects the leader spawns, and the fields it writes in them.
namespace GroupLeaderSpawn {
inline constexpr uint32_t kChildKey41 = 0x41000032;
inline constexpr uint32_t kChildKey42 = 0x42000077;
inline constexpr uint32_t kAimedKey42 = 0x42000066;
inline constexpr uint32_t kMemberKey41 = 0x410000CC;
inline constexpr uint32_t kRingKey41 = 0x41000137;
inline constexpr uint32_t kAnyKey42 = 0x41000001;
inline constexpr uint32_t kChildPoint = 0x10000006;
inline constexpr uint32_t kAimedPoint = 0x1000004E;
inline constexpr uint32_t kQueryRecordSize = 48;
inline constexpr uint32_t kVector = 1020;          // Vec4 of a child
inline constexpr uint32_t kAimedSpeed = 1020;      // f32 of an aimed object
inline constexpr uint32_t kAimedTimer = 1024;      // CountdownTimer
inline constexpr uint32_t kAimedDirection = 1032;  // Vec4
inline constexpr uint32_t kAimedOwner = 1048;
inline constexpr uint32_t kAimedHeight = 1052;     // f32
inline constexpr uint32_t kRingFlag = 1108;        // byte
inline constexpr uint32_t kMemberRecord[5] = {0x010000E5, 0x020000F6, 0x010000E5, 0x04000108, 0x1AF005F9};
inline constexpr int32_t kRingMax = 5;
inline constexpr uint32_t kResourceKey41 = 0x41000082;
inline constexpr uint32_t kResourceKey42 = 0x42000001;
inline constexpr uint32_t kAnimStand = 0x0900018B;
inline constexpr uint32_t kAnimTurnA = 0x090001CB;
inline constexpr uint32_t kAnimTurnB = 0x090001CC;
inline constexpr uint32_t kAnim1F2 = 0x090001F2;
}  // namespace GroupLeaderSpawn
