// TwentyFiveStateObject: the three-phase opponent (3,212 bytes over the focus-object base) with
// its health gauge, duration table, spawned objects and the twenty-five states of its update; the
// records it hands to others and the frame its update shares between its state bodies.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_state_object.h"

namespace TwentyFiveStateObject {
// Fields of the focus-object base this class uses.
inline constexpr uint32_t kCameraApplied = 1020;     // i32: 1 type-1 camera, 0 type-13, 2 other
inline constexpr uint32_t kCameraRequested = 1024;   // i32: 0 type-13 camera, 1 type-1
inline constexpr uint32_t kPhase = 1028;             // i32: cycles completed, 4 = completed before
inline constexpr uint32_t kStep = 1032;              // i32: step within the phase, 0..2
inline constexpr uint32_t kGauge = 1036;             // f32: health gauge, 1.0 full
inline constexpr uint32_t kFloat1040 = 1040;         // f32: 120.0 at set-up
inline constexpr uint32_t kCameraDistance = 1044;    // f32: x/z distance to the type-13 camera
inline constexpr uint32_t kStageCounter = 1048;      // i32: up to 3
inline constexpr uint32_t kContact = 1052;           // ContactShape record (76 bytes)
inline constexpr uint32_t kParams = 1128;            // ObjectParamBlock
inline constexpr uint32_t kParamsWords = 1132;       // the block's word +4
inline constexpr uint32_t kStateTimer = 1272;        // CountdownTimer
inline constexpr uint32_t kLinked = 1280;            // three object pointers

// Fields of this class.
inline constexpr uint32_t kAreaPackagesHeld = 1292;  // byte
inline constexpr uint32_t kHitTaken = 1293;          // byte
inline constexpr uint32_t kRecovering = 1294;        // byte: set on entering state 13
inline constexpr uint32_t kPhaseOneSeen = 1295;      // byte
inline constexpr uint32_t kPhaseClosed = 1296;       // byte
inline constexpr uint32_t kRepeatCount = 1300;       // i32: waves left
inline constexpr uint32_t kNodeSet = 1304;           // LinkedNodeSet member (+1304..+2747)
inline constexpr uint32_t kNodeSetEnd = 1320;        // the member's end point (its +16)
inline constexpr uint32_t kNodeSetScalar = 1472;     // f32: the member's +168
inline constexpr uint32_t kNodeSetSounds = 1636;     // sound list: the member's +332
inline constexpr uint32_t kGuardTimer = 2748;        // CountdownTimer
inline constexpr uint32_t kSweepTarget = 2756;       // Vec4
inline constexpr uint32_t kRetargetCountdown = 2772;  // f32 seconds, -1.0 none
inline constexpr uint32_t kHeldObjectId = 2776;      // serial ID, 0 none
inline constexpr uint32_t kEndObjectId = 2780;       // serial ID, 0 none
inline constexpr uint32_t kPhaseTwoObjectId = 2784;  // serial ID, 0 none
inline constexpr uint32_t kSpawnedObjectId = 2788;   // serial ID, -1 none
inline constexpr uint32_t kVolleyCount = 2792;       // i32
inline constexpr uint32_t kLastCharPos = 2796;       // Vec4: the character at the last update
inline constexpr uint32_t kTurnWeight = 2812;        // f32
inline constexpr uint32_t kTriggerPending = 2816;    // byte
inline constexpr uint32_t kDurations = 2820;         // DurationTable (384 bytes)
inline constexpr uint32_t kHoldTimer = 3204;         // CountdownTimer
inline constexpr uint32_t kSize = 3212;

inline constexpr uint32_t kLinkedCount = 3;
inline constexpr uint32_t kContactWords = 19;        // +1052..+1124 cleared at set-up
inline constexpr uint32_t kNoSpawnedObject = 0xFFFFFFFFu;

// The ground height a spawn stands on: the f32 at +8 of the resource node (+16).
inline constexpr uint32_t kNodeGroundHeight = 8;

// Virtual slots this class calls on itself.
inline constexpr uint32_t kSlotDescriptor = 0;
inline constexpr uint32_t kSlotContactValue = 32;    // no words; EAX
inline constexpr uint32_t kSlot37 = 37;              // (1, 0) at set-up
inline constexpr uint32_t kSlotParams = 83;          // (this + 1128) at set-up
inline constexpr uint32_t kSlotNotify = 118;         // (0x01000102, id, 1, 1)
inline constexpr uint32_t kSlotStillHeld = 119;      // no words; AL
}  // namespace TwentyFiveStateObject

// The record a hitter hands to the hit method.
namespace HitSource {
inline constexpr uint32_t kFlags = 0;      // byte
inline constexpr uint32_t kFlags56 = 56;   // byte
inline constexpr uint32_t kKind = 64;      // u32
}  // namespace HitSource

// The contact record at +1052: the words set at set-up.
namespace OpponentContact {
inline constexpr uint32_t kMask = 56;          // u16 mask, -1 after set-up (whole word)
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kQueryFlags = 68;    // 0x4000 after set-up
inline constexpr uint32_t kSize = 76;
}  // namespace OpponentContact

// DurationTable: three blocks of 128 bytes, one per DurationRowSelector value; nine entries of
// three f32 durations (phase, step), then the wave interval, the repeat count and the sweep time.
namespace DurationTable {
inline constexpr uint32_t kRowSize = 128;
inline constexpr uint32_t kPhaseSize = 36;
inline constexpr uint32_t kEntrySize = 12;
inline constexpr uint32_t kWaveInterval = 108;  // f32
inline constexpr uint32_t kRepeatCount = 112;   // i32
inline constexpr uint32_t kSweepTime = 116;     // f32
inline constexpr uint32_t kRows = 3;
inline constexpr uint32_t kSize = 384;
inline constexpr uint32_t kWords = 96;
}  // namespace DurationTable

// The update's frame: 368 bytes of locals below the four saved registers; offsets from the stack
// pointer every state body starts with.
namespace TwentyFiveFrame {
inline constexpr uint32_t kTurnHeading = 16;   // f32
inline constexpr uint32_t kSelfPos = 20;       // Vec4 (x read here; y, z, w from the copies)
inline constexpr uint32_t kToSelf = 36;        // Vec4
inline constexpr uint32_t kToSelfCopy = 52;    // Vec4
inline constexpr uint32_t kSelfW = 68;         // f32 copies of selfPos w, z, y
inline constexpr uint32_t kSelfZ = 72;
inline constexpr uint32_t kSelfY = 76;
inline constexpr uint32_t kCameraPos = 80;     // Vec4 (over selfYaw)
inline constexpr uint32_t kSelfYaw = 84;       // f32
inline constexpr uint32_t kCharZ = 96;         // f32
inline constexpr uint32_t kCharY = 100;        // f32
inline constexpr uint32_t kCharW = 104;        // f32
inline constexpr uint32_t kRecord108 = 108;    // Vec4 scratch (track record, spawn position, rotation)
inline constexpr uint32_t kTrackRecord = 108;  // 32 bytes
inline constexpr uint32_t kDistSqXZ = 172;     // f32
inline constexpr uint32_t kPointTransform = 176;  // 48-byte attachment transform record
inline constexpr uint32_t kCharX = 224;        // f32
inline constexpr uint32_t kRecord240 = 240;    // 64 bytes scratch (matrix, transform record)
inline constexpr uint32_t kRecord304 = 304;    // Vec4 scratch
inline constexpr uint32_t kLocals = 368;
inline constexpr uint32_t kSavedEdi = 368;
inline constexpr uint32_t kSavedEsi = 372;
inline constexpr uint32_t kSavedEbp = 376;
inline constexpr uint32_t kSavedEbx = 380;
inline constexpr uint32_t kSize = 384;
}  // namespace TwentyFiveFrame

// Typed IDs and values of the opponent's code.
namespace TwentyFiveIds {
inline constexpr uint32_t kAreaKey = 0x01000087;
inline constexpr uint32_t kDurationPackage = 0x0100008E;
inline constexpr uint32_t kDurationEntry = 0x1400002C;
inline constexpr uint32_t kNotifyPackage = 0x01000102;
inline constexpr uint32_t kEventEnded = 0x16000004;
inline constexpr uint32_t kEventFire = 0x1600001A;
inline constexpr uint32_t kEventTurn = 0x16000024;
inline constexpr uint32_t kPointHand = 0x1000003B;
inline constexpr uint32_t kPointHit = 0x1000003E;
inline constexpr uint32_t kPointRear = 0x1000004D;
inline constexpr uint32_t kPointLaunch = 0x10000034;
inline constexpr uint32_t kFactoryKey2 = 0x41000001;
inline constexpr uint32_t kAnimIdle = 0x090000F1;
inline constexpr uint32_t kAnimInterrupted = 0x09000107;
inline constexpr uint32_t kAnimLaunch = 0x0900010B;
inline constexpr uint32_t kAnimRecover = 0x090001D5;
inline constexpr uint32_t kAnimWalk = 0x09000101;
inline constexpr uint32_t kHeldModel = 0x0400024A;
inline constexpr uint32_t kEndModel = 0x0400024B;
inline constexpr uint32_t kReleaseBit = 0x20;          // GameObject +552: release the object
inline constexpr uint32_t kCharacterSkipFlags = 0x103;
inline constexpr uint32_t kContactKind = 32;
}  // namespace TwentyFiveIds

// The DurationTable word N (0..2) of the entry (DurationRowSelector, phase +1028, step +1032), the
// indices read now.
inline uint32_t twenty_five_duration_word(uint32_t self, uint32_t n) {
  uint32_t row = ld32(guest_data::DurationRowSelector);
  return ld32(self + TwentyFiveStateObject::kDurations + row * DurationTable::kRowSize +
              ld32(self + TwentyFiveStateObject::kPhase) * DurationTable::kPhaseSize +
              ld32(self + TwentyFiveStateObject::kStep) * DurationTable::kEntrySize + 4 * n);
}

// A word of the current DurationTable block (offset within the block).
inline uint32_t twenty_five_row_word(uint32_t self, uint32_t offset) {
  return ld32(self + TwentyFiveStateObject::kDurations +
              ld32(guest_data::DurationRowSelector) * DurationTable::kRowSize + offset);
}

// The fields of the on-screen display object (HudObject) this class writes.
namespace OpponentHud {
inline constexpr uint32_t kGauge = 588;  // f32: the opponent's gauge, 1.0 full
}  // namespace OpponentHud

// The direction an aimed object made by the opponent receives.
namespace OpponentAimedObject {
inline constexpr uint32_t kDirection = 1020;  // Vec4
}  // namespace OpponentAimedObject

// The throw target of the path launch: its radius.
namespace OpponentThrowTarget {
inline constexpr uint32_t kRadius = 1168;  // f32
}  // namespace OpponentThrowTarget

// The scene-object fields set-up writes beyond the scene-object base.
namespace OpponentScene {
inline constexpr uint32_t kParamsWords = 92;  // pointer to the owner's ObjectParamBlock words
inline constexpr uint32_t kFlags = 100;       // u16
inline constexpr uint16_t kHasParams = 0x40;
}  // namespace OpponentScene
