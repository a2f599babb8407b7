// The progress panel's icon grid and collection rows, and the kind selector item.
#pragma once

#include <cstdint>

// The progress panel item's own fields and layout beyond the screen item.
namespace ProgressPanelLayout {
inline constexpr uint32_t kScreenFlags = 180;
inline constexpr uint32_t kLightsFlag = 0x1000;  // attached items get the model lights
inline constexpr uint32_t kModelMatrix = 360;    // 16 floats
inline constexpr uint32_t kSelected = 828;
inline constexpr uint32_t kHighlights = 832;
inline constexpr uint32_t kHighlightCount = 14;
inline constexpr uint32_t kWideMemory = 892;

inline constexpr uint32_t kTemplateKey = 0x01000028u;  // the icon items' template record
inline constexpr uint32_t kWideRowKey = 0x0200014Bu;   // a grid row starting with it starts further right
inline constexpr uint32_t kCellsPerRow = 5;
inline constexpr float kGridFirstY = 2.4f;
inline constexpr float kRowsFirstY = 10.5f;
inline constexpr float kWideScale = 1.34f;
inline constexpr uint32_t kFirstKind = 2;
inline constexpr uint32_t kLastKind = 9;
inline constexpr int32_t kSlotsPerKind = 10;
inline constexpr uint32_t kFirstKindIcon = 0x04000054u;
inline constexpr uint32_t kEmptyIcon = 0x020001C3u;
inline constexpr uint32_t kTextElement = 0x61000013u;
}  // namespace ProgressPanelLayout

// One row of the progress grid table, the columns the grid build reads.
namespace ProgressGridCell {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kCaption = 4;
inline constexpr uint32_t kTest = 8;
inline constexpr uint32_t kRequiredBits = 16;  // s32
inline constexpr uint32_t kFlags = 20;         // byte
inline constexpr uint32_t kUseTest = 0x2;
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kEnd = 0xFFFFFFFFu;
}  // namespace ProgressGridCell

// An icon item attached to the panel's scene.
namespace ProgressIcon {
inline constexpr uint32_t kColour = 76;       // four floats
inline constexpr uint32_t kColourFlags = 100;  // byte
inline constexpr uint32_t kColourInUse = 0x04;
inline constexpr uint32_t kDrawFlags = 124;    // byte
inline constexpr uint32_t kPlaced = 0x01;
inline constexpr uint32_t kDirty = 126;        // byte
inline constexpr uint32_t kX = 200;            // f32
inline constexpr uint32_t kY = 204;
inline constexpr uint32_t kZ = 208;
inline constexpr uint32_t kW = 212;
inline constexpr uint32_t kBoundPackage = 28;  // of a sub-item: the bound package record
inline constexpr uint32_t kBoundId = 32;       // and typed ID
inline constexpr uint32_t kSlotBind = 6;
inline constexpr uint32_t kSceneFirstItem = 316;  // of a scene: points 4 bytes into the item
inline constexpr uint32_t kSceneLink = 4;
}  // namespace ProgressIcon

// The kind selector: a row per collectable kind, its caption and its model.
namespace KindSelectorLayout {
inline constexpr uint32_t kRow = 816;  // i32, 0..7
inline constexpr int32_t kLastRow = 7;
inline constexpr uint32_t kGroup = 788;
inline constexpr uint32_t kLayoutBox = 192;
inline constexpr uint32_t kBoxY = 208;        // f32
inline constexpr uint32_t kKeyframeY = 736;   // f32
inline constexpr uint32_t kModelScale = 440;  // f32, of the model element
inline constexpr uint32_t kScene = 356;
inline constexpr uint32_t kUp = 0x11;
inline constexpr uint32_t kDown = 0x22;
inline constexpr uint32_t kMoveSound = 0x1AF00010u;
inline constexpr uint32_t kCaptionElement = 0x61000013u;
inline constexpr uint32_t kModelElement = 0x6100000Bu;
inline constexpr uint32_t kModelSubId = 0x15000004u;
inline constexpr uint32_t kModelPackage = 0x0100000Du;
inline constexpr float kModelScaleValue = 0.8f;
inline constexpr float kRowHeight = 37.0f;
inline constexpr uint32_t kFirstKind = 2;
// KindSelectorTable rows.
inline constexpr uint32_t kCaption = 0;
inline constexpr uint32_t kModel = 4;
inline constexpr uint32_t kTableRow = 8;
}  // namespace KindSelectorLayout

// The progress panel item's counter text and grid values.
namespace ProgressPanelDraw {
inline constexpr uint32_t kText = 816;          // up to 12 bytes
inline constexpr uint32_t kTint = 296;
inline constexpr uint32_t kFirstChild = 796;
inline constexpr uint32_t kChildShadow = 688;   // byte of the child item
inline constexpr uint32_t kChildSubText = 676;  // the child's second caption text
inline constexpr uint32_t kTargetColour = 132;  // the draw target's text colour bytes
inline constexpr uint32_t kGroupAreaKeyA = 396;
inline constexpr uint32_t kGroupAreaKeyB = 400;
inline constexpr uint32_t kRecordCounters = 288;  // of a small object: its record
inline constexpr uint32_t kCounter80Max = 16;     // words of that record
inline constexpr uint32_t kCounter100Max = 12;
inline constexpr uint32_t kCounter100 = 52;
inline constexpr uint32_t kCounter40Max = 8;
inline constexpr uint32_t kCounter40 = 48;

inline constexpr uint32_t kFontEntry = 0x07000001u;
inline constexpr uint32_t kSpecialAreaA = 0x0100005Fu;
inline constexpr uint32_t kSpecialAreaB = 0x0500000Bu;
inline constexpr uint32_t kFirstCase = 0x61000015u;
inline constexpr uint32_t kCaseValues = 0x40;  // 0x61000015..0x61000054
inline constexpr int32_t kCases = 7;
inline constexpr uint32_t kNoText = 0x28000000u;
inline constexpr uint32_t kWideResource = 0x06000022u;
inline constexpr int32_t kWideExtra = 20;
inline constexpr int32_t kShadowOffset = 2;
inline constexpr uint32_t kShadowColour = 0x80000000u;  // bytes 0, 0, 0, 128
inline constexpr uint32_t kTextColour = 0x80326480u;    // bytes 128, 100, 50, 128
inline constexpr uint32_t kAlphaShift = 24;
inline constexpr uint32_t kCounterFormat = 3;
inline constexpr uint32_t kGridFormat = 5;
inline constexpr uint32_t kSlotDrawText = 75;

inline constexpr uint32_t kNoValues = 0x1;  // grid row flag
inline constexpr uint32_t kGetterA = 8;     // grid row columns
inline constexpr uint32_t kGetterB = 12;
inline constexpr int32_t kGridLeft = 10;
inline constexpr int32_t kGridWideLeft = 50;
inline constexpr int32_t kGridTop = 15;
inline constexpr int32_t kGridCellWidth = 88;
inline constexpr int32_t kGridCellHeight = 100;
inline constexpr int32_t kGridLastColumn = 4;
inline constexpr uint32_t kLocals = 24;  // a ViewRect, then the tint colour word
inline constexpr uint32_t kLocalColour = 16;
}  // namespace ProgressPanelDraw
