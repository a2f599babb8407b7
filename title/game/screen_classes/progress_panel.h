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
inline constexpr uint32_t kGroup = 788;
inline constexpr uint32_t kScene = 356;
inline constexpr uint32_t kSelected = 828;     // i32, grid cell 0..13
inline constexpr uint32_t kHighlights = 832;   // f32 per grid cell
inline constexpr uint32_t kWideMemory = 892;   // byte
inline constexpr int32_t kCells = 14;
inline constexpr uint32_t kTextElement = 0x61000013u;
inline constexpr uint32_t kMoveSound = 0x1AF0001Au;

// Grid icon nodes hanging off the scene member.
inline constexpr uint32_t kSceneFirstNode = 316;  // points 4 bytes into the first node
inline constexpr uint32_t kNodeNext = 8;          // points 4 bytes into the next node
inline constexpr uint32_t kNodeLink = 4;
inline constexpr uint32_t kNodeX = 216;           // f32
inline constexpr uint32_t kNodeY = 220;           // f32
inline constexpr uint32_t kNodeZ = 224;           // f32
inline constexpr uint32_t kNodeW = 228;           // word
inline constexpr uint32_t kNodeDirty = 126;       // byte
inline constexpr float kHighlightRestart = 0.1f;
}  // namespace ProgressPanelItem

// Bytes of the game-progress record that the grid's value getters return.
namespace ProgressRecordBytes {
inline constexpr uint32_t kByte19 = 19;
inline constexpr uint32_t kByte23 = 23;
inline constexpr uint32_t kByte27 = 27;
inline constexpr uint32_t kByte31 = 31;
inline constexpr uint32_t kByte35 = 35;
}  // namespace ProgressRecordBytes

// One row of the grid table (24 bytes; a key of -1 ends it).
namespace ProgressGridRow {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kTextId = 4;
inline constexpr uint32_t kSize = 24;
}  // namespace ProgressGridRow
