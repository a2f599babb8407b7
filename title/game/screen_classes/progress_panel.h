// The progress panel item: counters and the grid of progress cells of the progress pages.
#pragma once

#include <cstdint>

namespace ProgressPanelItem {
inline constexpr uint32_t kRecord = 768;
inline constexpr uint32_t kAssetId = 632;
inline constexpr uint32_t kItemKey = 640;
inline constexpr uint32_t kSubId = 652;
inline constexpr uint32_t kGridElement = 0x61000054u;
inline constexpr uint32_t kModelElement = 0x61000016u;
inline constexpr uint32_t kModelFlag = 0x2;  // bit 1 of the record's element flags
inline constexpr uint32_t kGridAsset = 0x01000028u;
inline constexpr uint32_t kGridItemKey = 0x08000001u;
}  // namespace ProgressPanelItem

// Bytes of the game-progress record that the grid's value getters return.
namespace ProgressRecordBytes {
inline constexpr uint32_t kByte19 = 19;
inline constexpr uint32_t kByte23 = 23;
inline constexpr uint32_t kByte27 = 27;
inline constexpr uint32_t kByte31 = 31;
inline constexpr uint32_t kByte35 = 35;
}  // namespace ProgressRecordBytes
