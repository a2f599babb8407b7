// ThreeStageObject: an encounter in three stages over EventObjectBase (1536 bytes): twelve modes,
// four phases, three hits per stage, a circling path, links the level data gives it, a 3 x 3 table
// of stage objects, an escort object and a companion it spawns itself.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_object_core.h"

namespace ThreeStageObject {
inline constexpr uint32_t kMode = 1292;            // s32, 0..11
inline constexpr uint32_t kPreviousMode = 1296;
inline constexpr uint32_t kPhase = 1300;           // s32: 0 running, 1 opening, 2 stage change, 3 ending
inline constexpr uint32_t kReactPending = 1304;    // byte
inline constexpr uint32_t kLinkFlags = 1308;       // bits 31..29: links 1..3 targeted
inline constexpr uint32_t kLinks = 1316;           // five links: resource slots 0..4
inline constexpr uint32_t kLink0 = 1316;
inline constexpr uint32_t kLink1 = 1320;
inline constexpr uint32_t kLink2 = 1324;
inline constexpr uint32_t kLink3 = 1328;
inline constexpr uint32_t kLink4 = 1332;
inline constexpr uint32_t kHeightStep = 1336;      // f32 lowering of the current arrangement
inline constexpr uint32_t kTotalLowering = 1340;   // f32
inline constexpr uint32_t kStage = 1344;           // s32: 0..2, 5 once the ending started
inline constexpr uint32_t kHits = 1348;            // s32 hits taken in the stage
inline constexpr uint32_t kSpeed = 1352;           // f32
inline constexpr uint32_t kCountdown = 1356;       // s32 frames
inline constexpr uint32_t kIdleLength = 1360;      // s32 frames
inline constexpr uint32_t kIdleCount = 1364;       // s32 frames
inline constexpr uint32_t kMoveBound = 1368;       // AssetRefB of the movement bound
inline constexpr uint32_t kStageRefs = 1372;       // three AssetRefB of the stage's point lists
inline constexpr uint32_t kRegionUsed = 1384;      // three bytes
inline constexpr uint32_t kStageObjects = 1388;    // nine pointers: row stage, column 0..2
inline constexpr uint32_t kColumn = 1424;          // s32 region reached, -1 none
inline constexpr uint32_t kCycleCount = 1428;      // s32 frame counter of the timed steps
inline constexpr uint32_t kCirclePhase = 1432;     // f32
inline constexpr uint32_t kCentre = 1436;          // Vec4
inline constexpr uint32_t kPoint = 1452;           // Vec4, the current point
inline constexpr uint32_t kTarget = 1468;          // Vec4, the point headed for
inline constexpr uint32_t kAim = 1484;             // Vec4, the strike cycle's aim point
inline constexpr uint32_t kInnerRadius = 1500;     // f32
inline constexpr uint32_t kOuterRadius = 1504;     // f32
inline constexpr uint32_t kStrikeSet = 1508;       // link of resource slot 5
inline constexpr uint32_t kEscort = 1512;          // escort object
inline constexpr uint32_t kCompanionId = 1516;     // serial ID of the mode-7 companion, 0 none
inline constexpr uint32_t kMode8Animation = 1520;
inline constexpr uint32_t kSpawned = 1524;         // three objects of the stage change
inline constexpr uint32_t kSize = 1536;

inline constexpr uint32_t kLinkCount = 5;
inline constexpr uint32_t kStageColumns = 3;
inline constexpr uint32_t kStageRowSize = 12;
inline constexpr uint32_t kStageObjectCount = 9;
inline constexpr uint32_t kSpawnedCount = 3;
inline constexpr uint32_t kResourceSlotStrikeSet = 5;
inline constexpr uint32_t kResourceSlotLink4 = 4;

inline constexpr int32_t kModeCircleIdle = 0;
inline constexpr int32_t kModeIdle = 1;
inline constexpr int32_t kModeNextStage = 3;
inline constexpr int32_t kModeHit = 4;
inline constexpr int32_t kModeHandOver = 5;
inline constexpr int32_t kModeRegion = 6;
inline constexpr int32_t kModeCompanion = 7;
inline constexpr int32_t kModeWatch = 8;
inline constexpr int32_t kModeStrike = 9;
inline constexpr int32_t kModeDescend = 10;
inline constexpr int32_t kModeGrabbed = 11;
inline constexpr int32_t kModeStepCount = 10;      // modes 0..9 have a step
inline constexpr int32_t kReactCount = 10;         // modes 1..10 have a reaction entry

inline constexpr int32_t kPhaseRunning = 0;
inline constexpr int32_t kPhaseOpening = 1;
inline constexpr int32_t kPhaseStageChange = 2;
inline constexpr int32_t kPhaseEnding = 3;
inline constexpr int32_t kStageEnded = 5;
inline constexpr int32_t kLastStage = 2;
inline constexpr int32_t kHitsPerStage = 3;

inline constexpr uint32_t kTargetMask1 = 1u << 31;  // link +1320
inline constexpr uint32_t kTargetMask2 = 1u << 30;  // link +1324
inline constexpr uint32_t kTargetMask3 = 1u << 29;  // link +1328
inline constexpr uint32_t kTargetMaskAll = kTargetMask1 | kTargetMask2 | kTargetMask3;

inline constexpr uint32_t kSink4Bits = 0xC202676Du;      // -32.601
inline constexpr uint32_t kSpeedBits = 0x3E4CCCCDu;      // 0.2
inline constexpr uint32_t kCirclePhaseBits = 0x3EC28F5Cu;  // 0.38
inline constexpr uint32_t kTenthBits = 0x3DCCCCCDu;      // 0.1
inline constexpr uint32_t kApproachStepBits = 0x3ECCCCCDu;  // 0.4
inline constexpr uint32_t kDescentBits = 0x421A6666u;    // 38.6
inline constexpr uint32_t kDriveLevelBits = 0xC1200000u;  // -10.0
inline constexpr int32_t kModeCountdown = 100;
inline constexpr int32_t kDescentWait = 180;

// Virtual slots.
inline constexpr uint32_t kSlotPlaceStep = 34;      // (float), leaves a float on the x87 stack
inline constexpr uint32_t kSlotParamBlock = 83;
inline constexpr uint32_t kSlotSpawnSequence = 118;
inline constexpr uint32_t kSlotSequenceRunning = 119;
inline constexpr uint32_t kSlotSetActive = 120;
inline constexpr uint32_t kSlotHandOver = 121;

// Animations.
inline constexpr uint32_t kAnimIdle = 0x09000083;
inline constexpr uint32_t kAnimIdleA = 0x090001CD;
inline constexpr uint32_t kAnimIdleB = 0x090001D1;
inline constexpr uint32_t kAnimHit = 0x09000028;
inline constexpr uint32_t kAnimAfterHit = 0x090001C5;
inline constexpr uint32_t kAnimStrike = 0x090001C4;
inline constexpr uint32_t kAnimHandOverLast = 0x090001E0;
inline constexpr uint32_t kAnimHandOver = 0x090001C3;
inline constexpr uint32_t kAnimRegion = 0x090001C1;
inline constexpr uint32_t kAnimCompanion = 0x09000027;
inline constexpr uint32_t kAnimAfterCompanion = 0x090001C2;
inline constexpr uint32_t kAnimWatch = 0x0900020D;
inline constexpr uint32_t kAnimDescend = 0x090001D2;
inline constexpr uint32_t kAnimGrabbed = 0x09000202;
inline constexpr uint32_t kAnimGrabbedA = 0x09000107;
inline constexpr uint32_t kAnimGrabbedB = 0x090001D8;
inline constexpr uint32_t kAnimReset = 0x09000004;
}  // namespace ThreeStageObject

// The set-up's words of the base record.
namespace ThreeStageRecord {
inline constexpr uint32_t kContactMask = 1108;     // contact record's mask: -1 after set-up
inline constexpr uint32_t kWord1112 = 1112;
inline constexpr uint32_t kContactQueryFlags = 1120;  // contact record's query flags
inline constexpr uint32_t kContactQueryFlagsValue = 0x4000;
}  // namespace ThreeStageRecord

// The scene-object and model-item fields the set-up writes.
namespace ThreeStageScene {
inline constexpr uint32_t kParamData = 92;         // the ObjectParamBlock data the scene uses
inline constexpr uint32_t kRenderFlags = 100;      // u16
inline constexpr uint16_t kUsesParamData = 0x40;
inline constexpr uint32_t kItemTransformFlags = 124;  // byte of the model item
inline constexpr uint8_t kItemTransformValue = 0x13;
inline constexpr uint32_t kItemFlags = 16;         // byte of the first attachment
inline constexpr uint8_t kItemHidden = 0x10;
inline constexpr uint32_t kSlotItemLoad = 6;
inline constexpr uint32_t kModelResource = 0x01000145;
inline constexpr uint32_t kModelVariant = 0x0300003E;
inline constexpr uint32_t kEndVariant = 0x020001CE;
inline constexpr uint8_t kChannelValue = 6;
inline constexpr uint32_t kChannelFlag = 1;
inline constexpr uint32_t kChannels = 3;
inline constexpr float kItemRate = 60.0f;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kFlagsMask = 1;
inline constexpr uint32_t kCameraKey = 0x1700000A;
inline constexpr uint32_t kIdleBase = 100;
inline constexpr uint32_t kIdleRange = 400;
}  // namespace ThreeStageScene

// The case bodies of the update's mode table and of the reaction table, as offsets from their
// routines' entries.
namespace ThreeStageCases {
inline constexpr uint32_t kStepCirclingIdle = 0x4F;
inline constexpr uint32_t kStepCircling = 0x58;
inline constexpr uint32_t kStepDescend = 0x61;
inline constexpr uint32_t kStepMoveToTarget = 0x6A;
inline constexpr uint32_t kStepWatchCharacter = 0x73;
inline constexpr uint32_t kStepApproachTarget = 0x7C;
inline constexpr uint32_t kStepStrikeCycle = 0x85;
inline constexpr uint32_t kStepNone = 0x8C;
inline constexpr uint32_t kReactSetMode0 = 0x3F;
inline constexpr uint32_t kReactToMode7 = 0x4A;
inline constexpr uint32_t kReactToMode8 = 0x67;
inline constexpr uint32_t kReactByHits = 0xC3;
inline constexpr uint32_t kReactToMode0 = 0x1BB;
}  // namespace ThreeStageCases

// The strike cycle's schedule (frames of its counter) and its strike kinds.
namespace ThreeStageStrike {
inline constexpr int32_t kLaunchFrame = 180;
inline constexpr int32_t kResetFrom = 660;
inline constexpr int32_t kFireFrame = 700;
inline constexpr int32_t kEndFrame = 702;
inline constexpr uint32_t kKindSingle = 1;
inline constexpr uint32_t kKindPair = 2;
inline constexpr uint32_t kKindRowSize = 12;
inline constexpr uint32_t kMaskPair12 = ThreeStageObject::kTargetMask1 | ThreeStageObject::kTargetMask2;
inline constexpr uint32_t kMaskPair13 = ThreeStageObject::kTargetMask1 | ThreeStageObject::kTargetMask3;
inline constexpr uint32_t kMaskPair23 = ThreeStageObject::kTargetMask2 | ThreeStageObject::kTargetMask3;
}  // namespace ThreeStageStrike

// The objects the movement, the set-up and the message handler spawn.
namespace ThreeStageFactory {
inline constexpr uint32_t kPointLow = 0x10000035;   // attachment point asked with flag 1
inline constexpr uint32_t kPointHigh = 0x10000036;  // with flag 0
inline constexpr uint32_t kPointDrop = 0x10000006;
inline constexpr uint32_t kQueryFlags = 0x20;
inline constexpr uint32_t kQueryRecordSize = 48;
inline constexpr uint32_t kKey41 = 0x41000169;
inline constexpr uint32_t kKey42 = 0x41000001;
inline constexpr uint32_t kEffectSmall = 0x04000272;
inline constexpr uint32_t kEffectLarge = 0x04000273;
inline constexpr uint32_t kDropType = 0x0400007D;
inline constexpr uint32_t kBindKey = 0x1000002E;
inline constexpr float kLargeScale = 2.0f;
inline constexpr uint32_t kShotSpeed = 1064;        // f32 of the factory object
inline constexpr uint32_t kShotOwner = 1072;        // of the factory object
inline constexpr uint32_t kMarkerModel = 0x010000EC;
inline constexpr uint32_t kMarkerType = 0x0400010F;
inline constexpr uint32_t kMarkerRecordId = 0x4A000001;
inline constexpr uint32_t kFirstEvent = 0x16000004;
inline constexpr uint32_t kEventSpan = 0x4A;        // events kFirstEvent .. kFirstEvent + kEventSpan
inline constexpr uint32_t kActions = 5;             // A pending reaction, B, C spawns, D drop, E none
}  // namespace ThreeStageFactory

// The ending's marks and the HUD's modes.
namespace ThreeStageEnding {
inline constexpr uint32_t kProgressFlag = 0x44000082;
inline constexpr uint32_t kAreaFlag = 0x01000038;
inline constexpr uint32_t kAreaValue = 0xFFFFFFFFu;
inline constexpr uint32_t kAreaApply = 1;
inline constexpr uint32_t kDerivedBit = 0x80;
inline constexpr uint32_t kHudShown = 1;
inline constexpr uint32_t kHudMeterMode = 2;
inline constexpr uint32_t kHudGroup = 4;
inline constexpr float kHudTime = 180.0f;
inline constexpr uint32_t kCameraMode = 1;
inline constexpr uint32_t kCharacterPose = 2;
}  // namespace ThreeStageEnding

// What the mode entries spawn and bind.
namespace ThreeStageSpawn {
inline constexpr uint32_t kModel = 0x01000145;
inline constexpr uint32_t kCompanionType = 0x04000183;
inline constexpr uint32_t kHitEffectType = 0x04000274;
inline constexpr uint32_t kEscortType = 0x040001F9;
inline constexpr uint32_t kBindKey = 0x10000006;
inline constexpr uint32_t kSequenceModel = 0x0100010E;
inline constexpr uint32_t kSequenceStage1 = 0x04000195;
inline constexpr uint32_t kSequenceStage2 = 0x04000196;
inline constexpr uint32_t kSequenceEnding = 0x04000197;
inline constexpr float kScale = 1.0f;
}  // namespace ThreeStageSpawn

// The fields of the linked objects the three-stage object drives.
namespace ThreeStageLink {
inline constexpr uint32_t kHeight = 1028;          // f32 height the link is lowered or raised to
inline constexpr uint32_t kState = 1300;           // s32: 0 idle, 2..4 busy
inline constexpr uint32_t kPreviousState = 1304;
inline constexpr uint32_t kLevel = 1312;           // f32
inline constexpr uint32_t kStrikeStage = 1216;     // of the slot-5 link
inline constexpr int32_t kStateTracking = 2;
inline constexpr int32_t kStateRaised = 3;
inline constexpr int32_t kStateLowered = 4;
}  // namespace ThreeStageLink

// A stage object of the table.
namespace ThreeStageStageObject {
inline constexpr uint32_t kCollected = 1072;       // byte
inline constexpr uint32_t kStateDone = 2;          // GameObject state of a finished row
}  // namespace ThreeStageStageObject

// A node of the node table the stage objects are found in.
namespace ThreeStageNode {
inline constexpr uint32_t kIndex = 84;             // s32 table entry
inline constexpr uint32_t kObject = 188;
inline constexpr uint32_t kKey41 = 0x4100018C;
inline constexpr uint32_t kKey42 = 0x42000001;
}  // namespace ThreeStageNode

// The circle record: an asset whose first entry lies at +76 plus the offset stored there.
namespace ThreeStageCircle {
inline constexpr uint32_t kEntryOffset = 76;
inline constexpr uint32_t kInner = 12;             // f32 of the entry
inline constexpr uint32_t kOuter = 52;             // f32 of the entry
inline constexpr uint32_t kId = 0x0B00023F;
inline constexpr uint32_t kBoundId = 0x0B000240;
}  // namespace ThreeStageCircle

// The contact record the mode-8 hit test reads.
namespace ThreeStageContact {
inline constexpr uint32_t kFlags = 64;
inline constexpr uint32_t kHitBit = 0x100;
}  // namespace ThreeStageContact

// Leaving mode 7 releases the companion: the object found by its serial ID gets its release bit,
// and the ID is cleared. `find` is the return address of the lookup.
inline void three_stage_leave_companion(GuestContext& c, uint32_t find, uint32_t self) {
  uint32_t id = ld32(self + ThreeStageObject::kCompanionId);
  if (id == 0) return;
  c.icall_this(find, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  uint32_t found = c.g_eax;
  if (found != 0) st32(found + GameObject::kFlags, ld32(found + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
  st32(self + ThreeStageObject::kCompanionId, 0);
}

// The mode switch the class's steps carry out inline: nothing when the mode already is `mode`;
// leaving mode 7 releases the companion; then the previous mode, the mode and the entry routine
// `entry`. `find` and `enter` are the return addresses of the lookup and of the entry call.
inline void three_stage_switch_mode(GuestContext& c, uint32_t find, uint32_t enter, uint32_t self, int32_t mode,
                                    uint32_t entry) {
  int32_t old = lds32(self + ThreeStageObject::kMode);
  if (old == mode) return;
  if (old == ThreeStageObject::kModeCompanion) three_stage_leave_companion(c, find, self);
  st32(self + ThreeStageObject::kPreviousMode, static_cast<uint32_t>(old));
  st32(self + ThreeStageObject::kMode, static_cast<uint32_t>(mode));
  c.icall_this(enter, entry, self);
}
