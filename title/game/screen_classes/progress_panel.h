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

// The draw target's view fields the special elements fill themselves.
namespace ProgressPanelView {
inline constexpr uint32_t kTargetWidth = 32;   // s32
inline constexpr uint32_t kTargetHeight = 36;  // s32
inline constexpr uint32_t kTargetRect = 56;    // four s32
inline constexpr uint32_t kTargetCentreX = 104;
inline constexpr uint32_t kTargetCentreY = 108;
inline constexpr uint32_t kView = 1008;
inline constexpr uint32_t kCamera = 28;        // x, y, z, w
inline constexpr uint32_t kLookAt = 44;        // four floats
inline constexpr uint32_t kNear = 76;
inline constexpr uint32_t kFar = 80;
inline constexpr uint32_t kCentreX = 104;
inline constexpr uint32_t kCentreY = 108;
inline constexpr uint32_t kWordA = 112;        // u16
inline constexpr uint32_t kWordB = 114;        // u16
inline constexpr uint32_t kByte = 116;
inline constexpr uint32_t kSlotApply = 1;
}  // namespace ProgressPanelView
