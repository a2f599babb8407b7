// The title's memory entry points (MemAlloc, MemRealloc, MemFree and the per-block setters) and
// the two text-console operations that sit beside them. Heap layouts are in heap.h.
#pragma once

#include <cstdint>

// Fields of the text console record that Console_SetCursorRaw and Console_FreeGrid write.
namespace TextConsole {
inline constexpr uint32_t kGrid = 0x94;       // cell grid (a MemAlloc block) or 0
inline constexpr uint32_t kAttribute = 0x98;  // 16-bit attribute
inline constexpr uint32_t kColumns = 0x9A;    // 16-bit
inline constexpr uint32_t kRows = 0x9C;       // 16-bit
inline constexpr uint32_t kCursorX = 0xA0;
inline constexpr uint32_t kCursorY = 0xA4;
// The attribute a console without a grid gets.
inline constexpr uint16_t kDefaultAttribute = 0xFF00;
// The window's rectangles {x, y, width, height} (s32 each) and its flag word.
inline constexpr uint32_t kWindowRect = 24;
inline constexpr uint32_t kFirstWindowRect = 88;
inline constexpr uint32_t kRectX = 0;
inline constexpr uint32_t kRectY = 4;
inline constexpr uint32_t kRectWidth = 8;
inline constexpr uint32_t kRectHeight = 12;
inline constexpr uint32_t kNode = 4;              // {previous, next} in the parent's or renderer's list
inline constexpr uint32_t kParent = 12;           // 0 for a top-level window
inline constexpr uint32_t kChildren = 16;         // list {head, tail} of child nodes
inline constexpr uint32_t kViewRect = 56;         // the window in screen pixels
inline constexpr uint32_t kClipRect = 72;         // viewRect clipped to the parent
inline constexpr uint32_t kViewFlags = 112;
inline constexpr uint32_t kShowsGrid = 0x8;       // viewFlags: the grid follows the rectangle
inline constexpr uint32_t kScrolls = 0x40;        // viewFlags: scroll past the last row
inline constexpr uint32_t kOutputOff = 1u << 17;   // viewFlags: clearing and printing do nothing
inline constexpr uint32_t kAfterPlain = 0x1000;   // viewFlags: after the plain windows
inline constexpr uint32_t kFirst = 0x2000;        // viewFlags: first in its list
inline constexpr uint32_t kReleased = 0x8000;     // viewFlags: skipped by update, draw and hit test
inline constexpr uint32_t kReleaseMarks = (1u << 15) | (1u << 16);  // released, and deleted at the next update
inline constexpr uint32_t kClearEachUpdate = 0x10;   // viewFlags: clear the console at each update
inline constexpr uint32_t kProjectorPass = 1u << 18;  // viewFlags: takes part in the projector pass
inline constexpr uint32_t kQueueInPackages = 1u << 21;  // viewFlags: queued at each draw
inline constexpr uint32_t kOverlayTint = 0x80808080;
// Virtual slots of the window's operations. The table's order is known, not its places: Draw (14)
// and the projector pass (10) are the two slots the renderer's frame walk calls on every window;
// the rest follow from the order around them.
inline constexpr uint32_t kSlotUpdate = 7;
inline constexpr uint32_t kSlotOnFirstUpdate = 8;
inline constexpr uint32_t kSlotOnUpdate = 9;
inline constexpr uint32_t kSlotProjectorPass = 10;
inline constexpr uint32_t kSlotProjectorStep1 = 11;
inline constexpr uint32_t kSlotProjectorStep2 = 12;
inline constexpr uint32_t kSlotProjectorStep3 = 13;
inline constexpr uint32_t kSlotDraw = 14;
inline constexpr uint32_t kSlotBuildOverlay = 15;
inline constexpr uint32_t kSlotOnDraw = 16;
inline constexpr uint32_t kSlotOnDrawDone = 17;
inline constexpr uint32_t kSlotOnReset = 18;
inline constexpr uint32_t kOverlayColour = 0x84;   // 0x80808080 at every draw
inline constexpr uint32_t kFirstUpdateDone = 0x8D; // byte
inline constexpr uint32_t kMovieDone = 0x8E;       // byte
inline constexpr uint32_t kCaptureRequested = 0x8F;  // byte
inline constexpr uint32_t kCaptureTarget = 0x90;
inline constexpr uint32_t kDrawClearedWords = 0xA8;  // two words cleared at every draw
inline constexpr uint32_t kCurrentTexture = 0xB0;  // the overlay's texture, 0 = none
inline constexpr uint32_t kOverlayList = 0xC4;     // OverlayList {capacity, growth, count, blocks}
inline constexpr uint32_t kParticleSet = 0xD4;     // created on first use
inline constexpr uint32_t kEffectSet = 0xD8;       // created on first use
inline constexpr uint32_t kAttachedObject = 0xDC;  // owned debug-menu object
inline constexpr uint32_t kItemTable = 0xE0;       // owned RendererItemTable, 0 = none
inline constexpr uint32_t kAssetInstance = 0x134;
// Cells: attribute | character; the empty cell, and the pixels of one cell on each side.
inline constexpr uint16_t kEmptyCell = 0xFF00;
inline constexpr int32_t kCellPixels = 12;
// Printed characters and the buffer the formatted text goes to.
inline constexpr uint8_t kFirstPrinted = 32;
inline constexpr uint8_t kLastPrinted = 182;
inline constexpr uint32_t kFormatLimit = 512;
}  // namespace TextConsole
