// The inspector page: a text-table page that shows one of several views of the engine's state,
// chosen by its mode.
#pragma once

#include <cstdint>

// InspectorPage (704 bytes): the TextTablePage fields, then its own.
namespace InspectorPage {
inline constexpr uint32_t kMode = 640;    // 1..8
inline constexpr uint32_t kScroll = 644;  // f32
inline constexpr uint32_t kHeapUnit = 648;
inline constexpr uint32_t kHeapIndex = 652;
inline constexpr uint32_t kHeapView = 656;
inline constexpr uint32_t kSwitch660 = 660;
inline constexpr uint32_t kSwitch664 = 664;
inline constexpr uint32_t kSwitch668 = 668;
inline constexpr uint32_t kNames = 672;  // StringArray
inline constexpr uint32_t kItems = 688;  // PageItemArray {capacity, step, count, block}
inline constexpr uint32_t kItemsStep = 692;
inline constexpr uint32_t kItemsCount = 696;
inline constexpr uint32_t kItemsBlock = 700;
inline constexpr uint32_t kSize = 704;
inline constexpr uint32_t kItemsGrowth = 4;
inline constexpr uint32_t kColour = 0x7F202020;
inline constexpr uint32_t kMinWidth = 512;
inline constexpr uint32_t kMinHeight = 384;
inline constexpr uint32_t kWidthMargin = 20;
inline constexpr uint32_t kHeightMargin = 48;
inline constexpr uint32_t kModes = 8;
inline constexpr uint32_t kNamesGrowth = 0xFFFFFFFFu;  // the default step
}  // namespace InspectorPage

// The inspector page's menus and commands.
namespace InspectorMenu {
inline constexpr uint32_t kUpdateSlot = 59;
inline constexpr uint32_t kLeaveModeSlot = 60;
inline constexpr uint32_t kCommandSlot = 61;
inline constexpr uint32_t kFirstCommand = 0x30000000;
inline constexpr uint32_t kNoSelection = 0xFFFFFFFF;
inline constexpr uint32_t kHeapSelect = 0x30000010;  // + heap index
inline constexpr uint32_t kHeapCommands = 20;        // 0x30000000 .. 0x30000013
inline constexpr uint32_t kHistogramReset = 0x30000020;
inline constexpr uint32_t kFlagPairFirst = 0x30000030;
inline constexpr uint32_t kFlagPairCount = 4;
inline constexpr uint32_t kFlagOff = 0x30000040;
inline constexpr uint32_t kFlagOn = 0x30000041;
inline constexpr uint32_t kDefaultMode = 1;
inline constexpr uint32_t kDefaultUnit = 64;
inline constexpr uint32_t kDefaultView = 1;
inline constexpr uint32_t kHeapCases = 10;  // the heap command's jump table
}  // namespace InspectorMenu

// The histograms' fields that the view prints (SampleHistogram of the frame clock).
namespace InspectorHistogram {
inline constexpr uint32_t kBucketWords = 4;  // low, high, count, share
}  // namespace InspectorHistogram

// The renderer item inspector: the renderer's item tree and the fields of an item it describes.
namespace InspectorItems {
inline constexpr uint32_t kRendererItemList = 28;  // the renderer's first item node
inline constexpr uint32_t kItemNode = 4;           // item = node - 4
inline constexpr uint32_t kNodeNext = 4;           // in the node
inline constexpr uint32_t kItemChildren = 16;      // the item's first child node
inline constexpr uint32_t kParent = 12;            // the parent item
inline constexpr uint32_t kFlags = 112;
inline constexpr uint32_t kWord116 = 116;
inline constexpr uint32_t kWord220 = 220;
inline constexpr uint32_t kFloatA = 104;
inline constexpr uint32_t kFloatB = 108;
inline constexpr uint32_t kRect = 24;
inline constexpr uint32_t kFirstRect = 88;
inline constexpr uint32_t kFirstGrowth = 32;
inline constexpr uint32_t kBufferSize = 512;
inline constexpr uint32_t kPrefixBytes = 6;
inline constexpr uint32_t kReset = 1;
inline constexpr uint32_t kTextFlag = 1;
}  // namespace InspectorItems

// The heap map's geometry and the colour table it writes once.
namespace HeapMap {
inline constexpr int32_t kLeft = 132;  // the map's left edge from the page's x
inline constexpr int32_t kWidthMargin = 140;
inline constexpr int32_t kMinWidth = 8;
inline constexpr int32_t kHeightMargin = 112;
inline constexpr int32_t kMinHeight = 16;
inline constexpr int32_t kTop = 24;
inline constexpr int32_t kTopWithMenu = 36;
inline constexpr int32_t kMenuHeight = 12;
inline constexpr int32_t kCellUnit = 4;   // pixels per view step
inline constexpr int32_t kByteUnit = 32;  // bytes per unit step
inline constexpr int32_t kTextRow = 12;   // pixels per console row
inline constexpr int32_t kRowsBack = 16;
inline constexpr int32_t kLowestRow = 18;
inline constexpr uint32_t kColourCount = 10;
inline constexpr uint32_t kDataWords = 8;
inline constexpr uint32_t kDataBytes = 32;
inline constexpr uint8_t kFirstPrintable = 32;
inline constexpr uint8_t kCharMask = 0x7F;
inline constexpr uint32_t kMenuPanel = 20;  // the menu list's panel word
}  // namespace HeapMap

// The package manager view: the fields of the package manager, its entries, package files and
// packages that the view reads.
namespace PackageView {
inline constexpr uint32_t kLoadedCount = 8;
inline constexpr uint32_t kLoaded = 12;
inline constexpr uint32_t kListA = 16;
inline constexpr uint32_t kListB = 24;
inline constexpr uint32_t kEntryNode = 4;  // entry = node - 4
inline constexpr uint32_t kEntryNext = 8;  // the node's next link
inline constexpr uint32_t kEntryPath = 16;
inline constexpr uint32_t kEntryFile = 36;
inline constexpr uint32_t kFileIdCount = 84;    // s16
inline constexpr uint32_t kFileIdRecords = 88;  // self-relative offset to 16-byte records
inline constexpr uint32_t kIdRecordSize = 16;
inline constexpr uint32_t kIdRecordObject = 12;
inline constexpr uint32_t kObjectState = 24;
inline constexpr uint32_t kObjectLoaded = 3;
inline constexpr uint32_t kPackageName = 24;  // pointer to a RefString
inline constexpr uint32_t kRecordCount = 36;
inline constexpr uint32_t kRecords = 40;
inline constexpr uint32_t kRecordSize = 60;
inline constexpr uint32_t kRecordStep = 16;
inline constexpr uint32_t kSeenStep = 256;
inline constexpr uint32_t kClassMask = 0x7F000000;
inline constexpr uint32_t kClass23 = 0x23000000;
inline constexpr uint32_t kKindMask = 0xFFFF0000;
inline constexpr uint32_t kKind0802 = 0x08020000;
inline constexpr uint32_t kIdNameOffset = 3;
}  // namespace PackageView
