// The trial object's stage list and the group counting objects its stages name.
#pragma once

#include <cstdint>

// TrialStage: one entry of the trial object's stage array.
namespace TrialStage {
inline constexpr uint32_t kGroupKey = 0;
inline constexpr uint32_t kDelay = 4;       // f32 seconds, 0 or less = none
inline constexpr uint32_t kNode = 8;        // ResourceNode of the group, 0 until bound
inline constexpr uint32_t kSize = 12;
}  // namespace TrialStage

// The stage fields of the trial object.
namespace TrialStages {
inline constexpr uint32_t kArray = 324;
inline constexpr uint32_t kCount = 328;     // s32
inline constexpr uint32_t kCurrent = 332;   // s32
inline constexpr uint32_t kTimer = 336;     // CountdownTimer
inline constexpr uint32_t kWaiting = 344;   // byte: 1 while a stage waits for its delay
inline constexpr uint32_t kSlotAllDone = 58;
}  // namespace TrialStages

// GroupCounterObject: counts the nodes of its group still to be cleared.
namespace GroupCounter {
inline constexpr uint32_t kInitial = 1020;   // s32
inline constexpr uint32_t kRemaining = 1024; // s32
inline constexpr uint32_t kStamp = 1028;     // f32 GameClock of the last count
inline constexpr uint32_t kReleased = 1032;  // byte
}  // namespace GroupCounter

// ListCounterObject: list nodes after its group link plus a difference of two words.
namespace ListCounter {
inline constexpr uint32_t kLow = 1264;
inline constexpr uint32_t kHigh = 1272;
}  // namespace ListCounter

// What the group callbacks read of a node.
namespace GroupNode {
inline constexpr uint32_t kGroupKey = 52;      // the stage group key a trial binds the node to
inline constexpr uint32_t kTrialGroupKind = 0x4100007B;  // the first key of the group nodes
inline constexpr uint32_t kCarriedCount = 88;  // s32 of a list-counting node
inline constexpr uint32_t kKind = 192;
inline constexpr uint8_t kHold = 0x20;         // of the flag byte +24
inline constexpr uint32_t kKindListCounter = 0x410000C0;
inline constexpr uint32_t kKindSkipA = 0x41000058;
inline constexpr uint32_t kKindSkipB = 0x4100006E;
inline constexpr uint32_t kKindTableFirst = 0x41000058;
inline constexpr uint32_t kKindTableLast = 0x4100007D;
}  // namespace GroupNode

// The two case targets of the remaining-count dispatch.
namespace GroupNodeCountCase {
inline constexpr uint32_t kZero = 0x0625D6;
inline constexpr uint32_t kGeneral = 0x0625DA;
}  // namespace GroupNodeCountCase
