// CountdownEventObject: a GameObject that runs a two-stage timed challenge (raise a target, show a
// time limit, wait for success or time-out), and AttachedItemObject, a GameObject owning one
// asset reference.
#pragma once

#include <cstdint>

namespace CountdownEventObject {
inline constexpr uint32_t kStage = 1020;
inline constexpr uint32_t kState = 1024;
inline constexpr uint32_t kByte1032 = 1032;
inline constexpr uint32_t kRestX = 1036;        // f32
inline constexpr uint32_t kRestY = 1040;        // f32
inline constexpr uint32_t kRestZ = 1044;        // raw word
inline constexpr uint32_t kWord1048 = 1048;
inline constexpr uint32_t kRise = 1052;         // f32
inline constexpr uint32_t kTimer = 1056;        // CountdownTimer
inline constexpr uint32_t kRiseArmed = 1064;    // byte
inline constexpr uint32_t kTimeLimit = 1068;    // f32 seconds
inline constexpr uint32_t kStageFlag0 = 1072;   // ProgressFlagId
inline constexpr uint32_t kStageFlag1 = 1076;   // ProgressFlagId
inline constexpr uint32_t kMessageId = 1080;
inline constexpr uint32_t kSize = 1084;

inline constexpr uint32_t kStageFirst = 0;
inline constexpr uint32_t kStageSecond = 1;
inline constexpr uint32_t kStageDone = 7;
inline constexpr uint32_t kStateWaiting = 2;
inline constexpr uint32_t kStateCountIn = 3;
inline constexpr uint32_t kStateRising = 4;
inline constexpr uint32_t kStateRunning = 5;
inline constexpr uint32_t kStateFailed = 6;
inline constexpr uint32_t kStateFinished = 7;
inline constexpr uint32_t kStates = 6;           // 2..7 index the jump table

// Resource slots.
inline constexpr uint32_t kSlotHold = 0;
inline constexpr uint32_t kSlotSecondTarget = 1;
inline constexpr uint32_t kSlotCountInNode = 2;
inline constexpr uint32_t kSlotStartNode = 3;
inline constexpr uint32_t kSlotFirstTarget = 4;
inline constexpr uint32_t kSlotFirstExtra = 5;
inline constexpr uint32_t kSlotSecondExtra = 6;

// The case bodies of the update, as offsets from its entry.
inline constexpr uint32_t kBodyWaiting = 0x181;
inline constexpr uint32_t kBodyCountIn = 0x1D7;
inline constexpr uint32_t kBodyRising = 0x263;
inline constexpr uint32_t kBodyRunning = 0x3A9;
inline constexpr uint32_t kBodyFailed = 0x47C;
inline constexpr uint32_t kBodyFinished = 0x497;

inline constexpr uint32_t kHoldTimer = 1052;    // CountdownTimer of the hold object
inline constexpr uint32_t kTargetState = 956;
inline constexpr uint32_t kTargetPlacement = 16;
inline constexpr uint32_t kPlacementX = 4;
inline constexpr uint32_t kPlacementY = 8;
inline constexpr uint32_t kPlacementZ = 12;
inline constexpr uint32_t kSuccessState = 6;

inline constexpr uint32_t kSlotNodeCountIn = 22;
inline constexpr uint32_t kSlotNodeStart = 23;
inline constexpr uint32_t kHoldBits = 0x497423F0;     // 999999.0
inline constexpr uint32_t kFiveBits = 0x40A00000;     // 5.0
inline constexpr uint32_t kThreeBits = 0x40400000;    // 3.0
inline constexpr uint32_t kTwoBits = 0x40000000;      // 2.0
inline constexpr uint32_t kOneBits = 0x3F800000;      // 1.0
inline constexpr uint32_t kMessageX = 0x43960000;     // 300.0
inline constexpr uint32_t kMessageY = 0x43340000;     // 180.0
}  // namespace CountdownEventObject

// The record of the countdown event object.
namespace CountdownEventRecord {
inline constexpr uint32_t kFlag0 = 52;
inline constexpr uint32_t kSeconds0 = 56;   // s32
inline constexpr uint32_t kFlag1 = 60;
inline constexpr uint32_t kSeconds1 = 64;   // s32
inline constexpr uint32_t kMessage0 = 68;
inline constexpr uint32_t kMessage1 = 72;
}  // namespace CountdownEventRecord

// The status display (the game state's screen object) the challenge shows its time on.
namespace CountdownDisplay {
inline constexpr uint32_t kTime = 568;      // f32
inline constexpr uint32_t kElementA = 582;  // byte
inline constexpr uint32_t kElementB = 586;  // byte
}  // namespace CountdownDisplay

// The current camera's fields the challenge uses.
namespace CountdownCamera {
inline constexpr uint32_t kMode = 988;
inline constexpr uint32_t kFlags = 904;
inline constexpr uint32_t kModeFollow = 7;
inline constexpr uint32_t kRefresh = 0x4;
inline constexpr uint32_t kSlotFollow = 32;
inline constexpr uint32_t kSlotApply = 16;
}  // namespace CountdownCamera

namespace AttachedItemObject {
inline constexpr uint32_t kRef = 1020;          // the area: an owned AssetRefB, or 0
inline constexpr uint32_t kItem = 1024;         // the created model item
inline constexpr uint32_t kFadeValue = 1028;    // f32
inline constexpr uint32_t kItemCreated = 1032;  // 1 once the item exists
inline constexpr uint32_t kSize = 1036;
inline constexpr uint32_t kRecordItemId = 52;
inline constexpr uint32_t kRecordRefId = 56;
inline constexpr uint32_t kViewInside = 468;    // byte of the item's view record
inline constexpr uint32_t kLeftFadeBits = 0x3C23D70A;  // 0.01
inline constexpr uint32_t kSlotDelete = 0;
}  // namespace AttachedItemObject
