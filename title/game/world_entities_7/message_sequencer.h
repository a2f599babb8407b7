// WorldEntity332030: a model-less game object that plays a looping script of timed messages to
// the attachments of its resource slots.
#pragma once

#include <cstdint>

namespace WorldEntity332030Obj {
inline constexpr uint32_t kResourceNode = 16;
inline constexpr uint32_t kState = 944;
inline constexpr uint32_t kFlags = 952;
inline constexpr uint32_t kTable = 1020;    // WorldEntity332030StepEntry[count], or 0
inline constexpr uint32_t kTableId = 1024;  // typed ID of the package table, -1 = none
inline constexpr uint32_t kItemIndex = 1028;
inline constexpr uint32_t kCount = 1032;    // u16
inline constexpr uint32_t kCurrent = 1034;  // u16
inline constexpr uint32_t kTimer = 1036;    // CountdownTimer
inline constexpr uint32_t kSize = 1044;
inline constexpr uint32_t kSlotStart = 37;
}  // namespace WorldEntity332030Obj

// One step of the script table.
namespace WorldEntity332030StepEntry {
inline constexpr uint32_t kSlot = 0;   // u16 resource slot
inline constexpr uint32_t kDelay = 4;  // f32 seconds
inline constexpr uint32_t kMessage = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace WorldEntity332030StepEntry

// One record of the script item in the data package.
namespace SequencerScriptRecord {
inline constexpr uint32_t kKey = 0;  // key of the target child object
inline constexpr uint32_t kDelay = 4;
inline constexpr uint32_t kMessage = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace SequencerScriptRecord

// The placement record words the set-up reads, and the child word the slot lookup compares.
namespace SequencerPlacement {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kTableId = 76;
inline constexpr uint32_t kItemIndex = 80;
inline constexpr uint32_t kChildKey = 80;
}  // namespace SequencerPlacement
