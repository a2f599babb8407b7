// Array48: the growable array of 48-byte query hits that scene queries report.
#pragma once

#include <cstdint>

namespace Array48 {
inline constexpr uint32_t kCapacity = 0;  // s32, records
inline constexpr uint32_t kStep = 4;      // s32, growth step in records
inline constexpr uint32_t kCount = 8;     // s32
inline constexpr uint32_t kData = 12;     // records
inline constexpr uint32_t kSize = 16;      // the array record itself
inline constexpr uint32_t kRecordSize = 48;
inline constexpr uint32_t kKeepStep = 0xFFFFFFFF;  // step argument that keeps the old step
}  // namespace Array48
