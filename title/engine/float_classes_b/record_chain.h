// Chains of model records in a package root's +116 table, and the plane through three points.
#pragma once

#include <cstdint>

// The fields of a 28-byte model record that link it into a chain.
namespace ChainRecord {
inline constexpr uint32_t kNext = 20;   // u32, index of the next record, 0 = end
inline constexpr uint32_t kValue = 24;  // float, 0.0 ends the walk
inline constexpr uint32_t kSize = 28;
}  // namespace ChainRecord

namespace ChainRoot {
inline constexpr uint32_t kRecords = 116;  // IdTable of 28-byte records
}  // namespace ChainRoot

// The render flag word whose high byte's bit 0 stops every chain walk.
namespace ChainWalkFlags {
inline constexpr uint32_t kByte = 1;  // the high byte of CurrentRenderParamsFlags
inline constexpr uint8_t kNoWalk = 0x1;
}  // namespace ChainWalkFlags
