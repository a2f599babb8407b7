// SwitchObject: a placed game object with two states (1 and 2) in the low bits of +956; every
// change ends in the class's virtual slot 123.
#pragma once

#include <cstdint>

namespace SwitchObject {
inline constexpr uint32_t kCached = 944;
inline constexpr uint32_t kOptions = 952;
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kVariantA = 1020;     // state bit 0 clear
inline constexpr uint32_t kVariantB = 1024;     // state bit 0 set
inline constexpr uint32_t kSwitchFlag = 1028;
inline constexpr uint32_t kPairValue = 1032;
inline constexpr uint32_t kModelBits = 1036;    // u16; bit 0 model and sounds enabled
inline constexpr uint32_t kSlot37Value = 1040;
inline constexpr uint32_t kReturnDelay = 1044;  // f32
inline constexpr uint32_t kReturnTimer = 1048;  // CountdownTimer
inline constexpr uint32_t kPeriodTimer = 1056;  // CountdownTimer
inline constexpr uint32_t kInitialState = 1064;
inline constexpr uint32_t kSize = 1068;
// The placement record.
inline constexpr uint32_t kRecordOptions = 36;
inline constexpr uint32_t kRecordModel = 44;
inline constexpr uint32_t kRecordDelay = 52;
inline constexpr uint32_t kRecordFlag = 64;
inline constexpr uint32_t kRecordVariantA = 68;
inline constexpr uint32_t kRecordVariantB = 72;
inline constexpr uint32_t kRecordPairValue = 84;
inline constexpr uint32_t kNone = 0x02000000u;
// Virtual slots.
inline constexpr uint32_t kSlotBaseSetUp = 37;
inline constexpr uint32_t kSlotValue = 41;
inline constexpr uint32_t kSlotCacheValue = 121;
inline constexpr uint32_t kSlotPlaced = 122;
inline constexpr uint32_t kSlotChanged = 123;
inline constexpr uint32_t kSlotModel = 124;
inline constexpr uint32_t kSlotSwitched = 125;
inline constexpr uint32_t kSlotMessage = 126;
inline constexpr uint32_t kSlotPeriod = 127;
inline constexpr uint32_t kSlotReturn = 128;
}  // namespace SwitchObject
