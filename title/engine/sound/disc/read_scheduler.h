// The disc read scheduler: the fields that the sound manager and the voice engine's file
// operations use.
#pragma once

#include <cstdint>

namespace ReadScheduler {
inline constexpr uint32_t kPools = 0x30;         // three ReadRequestPool pointers, kinds 0..2
inline constexpr uint32_t kPool2 = 0x38;
inline constexpr uint32_t kFilterOn = 0x40;      // group filter on
inline constexpr uint32_t kFilterGroup = 0x44;   // the group (bits 24..31) the filter admits
inline constexpr uint32_t kPaused = 0x48;
inline constexpr uint32_t kShare0 = 0x84;        // last period's share of kind 0, percent
inline constexpr uint32_t kShare1 = 0x88;
inline constexpr uint32_t kShare2 = 0x8C;
inline constexpr uint32_t kLargestSeek = 0x90;

// ReadScheduler_Init's arguments at sound start-up.
inline constexpr uint32_t kStartChunkBytes = 0x20000;
inline constexpr uint32_t kStartSectorBytes = 0x800;
}  // namespace ReadScheduler
