// The fields of a game object that the shared mover methods use: the rider and carried chains,
// the timed values and the rider load.
#pragma once

#include <cstdint>

namespace MoverObject {
inline constexpr uint32_t kModeBits = 560;       // byte; bit 0 timed values running
inline constexpr uint32_t kMoverFlags = 561;     // byte
inline constexpr uint32_t kLoad = 564;           // f32, a rider's load
inline constexpr uint32_t kRiderChain = 896;     // ListNode head of the riders
inline constexpr uint32_t kCarriedChain = 908;   // ListNode head of those carried in the last step
inline constexpr uint32_t kRiderFlags = 948;     // u16
inline constexpr uint32_t kStateWord = 956;
inline constexpr uint32_t kTimer = 1040;         // CountdownTimer
inline constexpr uint32_t kTimedValue3 = 1080;
inline constexpr uint32_t kTimedValue2 = 1084;
inline constexpr uint32_t kTimedValue1 = 1088;

inline constexpr uint8_t kModeTimedValues = 0x01;
inline constexpr uint32_t kSlotContact = 122;    // the owner's contact slot the forwarders call
}  // namespace MoverObject

// The record the second forwarder reads: an index into a table of 10-byte entries.
namespace ContactRecord {
inline constexpr uint32_t kTable = 48;   // pointer to the entries
inline constexpr uint32_t kIndex = 60;   // u16
inline constexpr uint32_t kEntrySize = 10;
}  // namespace ContactRecord
