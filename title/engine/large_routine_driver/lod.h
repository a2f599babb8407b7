// Detail levels of a package model: the level records, the caller's selection record and the
// four per-level part arrays of a model.
#pragma once

#include <cstdint>

// A 20-byte entry of a package's model table.
namespace ModelTableEntry {
inline constexpr uint32_t kObject = 0xC;
inline constexpr uint32_t kLevels = 0x10;  // s32: >> 8 is the offset of the first LodRecord, 0 = none
inline constexpr uint32_t kLevelShift = 8;
inline constexpr uint32_t kSize = 20;
}  // namespace ModelTableEntry

// The model object's cached part count.
namespace ModelObject {
inline constexpr uint32_t kPartCount = 0x50;  // u16, 0 until asked
}  // namespace ModelObject

namespace LodRecord {
inline constexpr uint32_t kEntry = 0x0;  // s32 offset from the record, 0 = end
inline constexpr uint32_t kSwitch = 0x4;
inline constexpr uint32_t kFar = 0x8;
inline constexpr uint32_t kFade = 0xC;
inline constexpr uint32_t kNearFade = 0x10;
inline constexpr uint32_t kFlags = 0x16;  // u16
inline constexpr uint32_t kSize = 24;
inline constexpr uint16_t kRadiusWalk = 0x11;
inline constexpr uint16_t kLessRadius = 0x2;
inline constexpr uint16_t kFadeFactor = 0x4;
inline constexpr uint16_t kCrossFade = 0x8;
inline constexpr uint16_t kNearFadeFlag = 0x10;
}  // namespace LodRecord

namespace LodSelection {
inline constexpr uint32_t kEntry = 0x0;
inline constexpr uint32_t kLevel = 0x4;  // u16
inline constexpr uint32_t kFlags = 0x6;  // u16
inline constexpr uint32_t kFade = 0x8;
inline constexpr uint32_t kRangeStart = 0xC;
inline constexpr uint32_t kRangeEnd = 0x10;
inline constexpr uint32_t kSecond = 0x14;
inline constexpr uint32_t kSecondLevel = 0x18;  // u16
inline constexpr uint32_t kWord26 = 0x1A;       // u16
inline constexpr uint16_t kRangeValid = 0x1;
inline constexpr uint16_t kRangeBoth = 0x3;
inline constexpr uint16_t kFadeValid = 0x4;
}  // namespace LodSelection

// LevelArrays: four 8-byte Array104 holders, one per detail level.
namespace LevelArrays {
inline constexpr uint32_t kHolderSize = 8;
inline constexpr uint32_t kLevels = 4;
}  // namespace LevelArrays

