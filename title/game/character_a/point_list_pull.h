// The section of level data that holds the point lists character A is pulled along.
#pragma once

#include <cstdint>

// PointListSection: the header AssetManager_GetSectionHeader answers, and its 80-byte records
// (a point-list asset each, laid out as PointListAsset).
namespace PointListSection {
inline constexpr uint32_t kCount = 0;          // s16 number of records
inline constexpr uint32_t kRecordOffset = 4;   // s32 offset of record 0 from this field, 0 = none
inline constexpr uint32_t kRecordId = 0;       // u32 typed ID of a record
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kPullListId = 0x0B00022B;  // the lists that pull character A
}  // namespace PointListSection
