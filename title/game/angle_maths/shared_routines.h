// Fields of a game object that the shared object routines use beside the base layout.
#pragma once

#include <cstdint>

namespace SharedObjectFields {
inline constexpr uint32_t kFlagByte561 = 561;   // bit 0x10 set by the flagged set-up
inline constexpr uint32_t kFlagWord956 = 956;   // state flags of some classes (the behaviour-state word)
inline constexpr uint8_t kSetUpFlag = 0x10;
inline constexpr uint32_t kSlotSetUp123 = 123;
inline constexpr uint32_t kNotifyAllSlots = 0xFFFFFFFFu;  // the listener registry's "every slot"
}  // namespace SharedObjectFields
