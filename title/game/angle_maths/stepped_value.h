// The stepped value object's row table and the fields its behaviour uses beside its construction
// layout.
#pragma once

#include <cstdint>

namespace SteppedValueRow {
inline constexpr uint32_t kStepKey = 0;      // u32: first step count the row applies at
inline constexpr uint32_t kSenderValue = 4;  // written to the sender's +1044
inline constexpr uint32_t kStepTarget = 8;   // f32
inline constexpr uint32_t kOtherTarget = 12; // f32, taken negated
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kTableRows = 10;   // room in the global table
}  // namespace SteppedValueRow

namespace SteppedValueFields {
inline constexpr uint32_t kLastMessage = 956;  // low 16 bits of the last notification
inline constexpr uint32_t kValue = 1020;       // f32
inline constexpr uint32_t kTarget = 1024;      // f32
inline constexpr uint32_t kRateUp = 1028;      // f32
inline constexpr uint32_t kRateDown = 1032;    // f32
inline constexpr uint32_t kRowCount = 1036;    // u16
inline constexpr uint32_t kStepCount = 1038;   // u16
inline constexpr uint32_t kSenderSlot = 1044;  // the sender's field that gets the row's value
inline constexpr uint32_t kEntrySender = 36;   // listener entry: serial ID of the sender
inline constexpr uint32_t kRowsEntry = 0x1400000A;
inline constexpr uint32_t kRowsItem = 2;
inline constexpr uint32_t kMessageReset = 0x3000;
inline constexpr uint32_t kMessageStep = 0x1;
inline constexpr uint32_t kKeyValue = 0x48000003;
inline constexpr uint32_t kKeyMessage = 0x48000000;
inline constexpr uint32_t kListCapacity = 10;
inline constexpr uint32_t kSlotActivate = 37;
}  // namespace SteppedValueFields

// The package entry reference built on the stack to read the rows.
namespace PackageEntryRefLocal {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kEntry = 4;
inline constexpr uint32_t kWord8 = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace PackageEntryRefLocal
