// The debug pages: character-grid console items with an input handler, a drawing routine and a
// deleting destructor: the settings page, the text-table page, the option menu page, the two strip
// panels and the second inspector page.
#pragma once

#include <cstdint>

// What every page shares beyond the console base (TextConsole, title/engine/core/memory.h).
namespace DebugPage {
inline constexpr uint32_t kColour = 120;   // 32-bit colour word
inline constexpr uint32_t kMenuBar = 220;  // root NamedList of pages that have one
inline constexpr uint32_t kFieldsStart = 624;
// Input codes.
inline constexpr uint32_t kPress = 1;
inline constexpr uint32_t kScrollUp = 0x20;
inline constexpr uint32_t kScrollDown = 0x40;
// The close box: from 18 pixels left of the right edge to 5 right of it, on the first text row.
inline constexpr int32_t kCloseLeft = 18;
inline constexpr int32_t kCloseRight = 5;
inline constexpr int32_t kCloseBottom = 11;
// Construction defaults.
inline constexpr uint32_t kPageFlags = 0x80004D9A;
inline constexpr uint32_t kTextPageFlags = 0x00004D9A;
inline constexpr uint32_t kPageColour = 0x60101010;
inline constexpr int32_t kRectX = 10;
inline constexpr int32_t kRectY = 20;
inline constexpr int32_t kRectWidth = 500;
inline constexpr int32_t kRectHeight = 380;
inline constexpr uint16_t kNone16 = 0xFFFF;
}  // namespace DebugPage

// CellPickPage (648 bytes): the settings page.
namespace CellPickPage {
inline constexpr uint32_t kScroll = 624;      // u16
inline constexpr uint32_t kRowCounter = 626;  // u16
inline constexpr uint32_t kPickColumn = 628;  // s16
inline constexpr uint32_t kPickRow = 630;     // u16
inline constexpr uint32_t kPickHalf = 632;    // u8: 1 upper half
inline constexpr uint32_t kPendingColumn = 634;
inline constexpr uint32_t kPendingRow = 636;
inline constexpr uint32_t kPendingHalf = 638;
inline constexpr uint32_t kRepeatCountdown = 640;  // s16
inline constexpr uint32_t kRepeatDelay = 642;      // s16
inline constexpr uint32_t kScrollUpRequest = 644;
inline constexpr uint32_t kScrollDownRequest = 645;
inline constexpr uint32_t kSize = 648;
inline constexpr uint16_t kFirstRepeat = 20;
inline constexpr uint16_t kRepeatFrames = 10;
}  // namespace CellPickPage

// TextTablePage (640 bytes).
namespace TextTablePage {
inline constexpr uint32_t kScroll = 624;
inline constexpr uint32_t kRowCounter = 626;
inline constexpr uint32_t kPickColumn = 628;
inline constexpr uint32_t kPickRow = 630;
inline constexpr uint32_t kScrollUpRequest = 632;
inline constexpr uint32_t kScrollDownRequest = 633;
inline constexpr uint32_t kTable = 636;  // the owned TextTable, 0 when its allocation failed
inline constexpr uint32_t kSize = 640;
inline constexpr uint32_t kTableGroups = 500;
inline constexpr uint32_t kTableEntries = 1000;
inline constexpr uint32_t kTableDeleteSlot = 0;
}  // namespace TextTablePage

// OptionMenuPage (676 bytes).
namespace OptionMenuPage {
inline constexpr uint32_t kFirstChild = 624;
inline constexpr uint32_t kSetting628 = 628;
inline constexpr uint32_t kWord632 = 632;
inline constexpr uint32_t kWord636 = 636;
inline constexpr uint32_t kWord640 = 640;
inline constexpr uint32_t kWord644 = 644;
inline constexpr uint32_t kWord648 = 648;
inline constexpr uint32_t kSetting652 = 652;
inline constexpr uint32_t kSetting656 = 656;
inline constexpr uint32_t kWord660 = 660;  // u16
inline constexpr uint32_t kPickColumn = 662;
inline constexpr uint32_t kPickRow = 664;
inline constexpr uint32_t kPickColumnCopy = 666;
inline constexpr uint32_t kPickRowCopy = 668;
inline constexpr uint32_t kScrollUpRequest = 670;
inline constexpr uint32_t kScrollDownRequest = 671;
inline constexpr uint32_t kSetting672 = 672;  // u8, 5 after construction
inline constexpr uint32_t kPressed = 673;
inline constexpr uint32_t kSize = 676;
inline constexpr uint8_t kSetting672Default = 5;
inline constexpr uint32_t kNameSize = 4;  // a RefString
}  // namespace OptionMenuPage

// HeapSumPanel (640 bytes).
namespace HeapSumPanel {
inline constexpr uint32_t kWord624 = 624;
inline constexpr uint32_t kPanelColour = 628;
inline constexpr uint32_t kByte632 = 632;
inline constexpr uint32_t kTotal = 636;  // bytes of the title heaps at construction
inline constexpr uint32_t kSize = 640;
inline constexpr uint32_t kFlags = 4;
inline constexpr uint32_t kWord624Default = 7;
inline constexpr uint32_t kHeaps = 4;
}  // namespace HeapSumPanel

// SampleGraphPanel (668 bytes): an owned array of 20-byte records.
namespace SampleGraphPanel {
inline constexpr uint32_t kCapacity = 624;
inline constexpr uint32_t kStep = 628;
inline constexpr uint32_t kCount = 632;
inline constexpr uint32_t kRecords = 636;
inline constexpr uint32_t kWord640 = 640;
inline constexpr uint32_t kWord644 = 644;
inline constexpr uint32_t kPanelColour = 648;
inline constexpr uint32_t kByte652 = 652;
inline constexpr uint32_t kByte653 = 653;
inline constexpr uint32_t kByte655 = 655;
inline constexpr uint32_t kWord656 = 656;
inline constexpr uint32_t kWord660 = 660;
inline constexpr uint32_t kByte664 = 664;
inline constexpr uint32_t kSize = 668;
inline constexpr uint32_t kRecordSize = 20;
inline constexpr uint32_t kFirstStep = 16;
inline constexpr uint32_t kReserve = 10;
inline constexpr uint32_t kWord640Default = 100;
inline constexpr uint32_t kWord644Default = 7;
}  // namespace SampleGraphPanel

// The strip panels' rectangle: 10 pixels in, the screen width less 20, 50 high.
namespace StripPanel {
inline constexpr int32_t kInset = 10;
inline constexpr int32_t kWidthMargin = 20;
inline constexpr int32_t kHeight = 50;
inline constexpr uint32_t kOverlayColour = 0x80808080;
}  // namespace StripPanel

// The heap bar's drawing: slots of the panel base and its geometry.
namespace HeapBar {
inline constexpr uint32_t kBoxSlot = 53;   // (colour, x1, y1, x2, y2)
inline constexpr uint32_t kLineSlot = 51;  // (colour, x1, y1, x2, y2)
inline constexpr int32_t kEdge = 5;
inline constexpr int32_t kStart = 6;
inline constexpr int32_t kInset = 3;
inline constexpr int32_t kMarkOver = 3;
inline constexpr uint32_t kColourA = 0xFF800080;
inline constexpr uint32_t kColourB = 0xFF008000;
inline constexpr uint32_t kColourC = 0xFF808000;
inline constexpr uint32_t kFlagA = 1;
inline constexpr uint32_t kFlagB = 2;
inline constexpr uint32_t kFlagC = 4;
inline constexpr uint32_t kCounterA = 116;  // heap counters drawn as boxes
inline constexpr uint32_t kCounterB = 120;
inline constexpr uint32_t kCounterC = 124;
}  // namespace HeapBar
