// The inspector page's heap map: one title heap laid out as cells, the block under the pointer
// found and described with the heap's counters.
#include "runtime/core/guest.h"
#include "title/engine/core/heap.h"
#include "title/engine/core/memory.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/browse_page.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The ten colours are copied into guest memory the first time the page is drawn with its flag bit
// still clear, so a change here shows up in the guest table only on a fresh start.
constexpr uint32_t kHeapMapColourValues[HeapMap::kColourCount] = {
    0xFF000040, 0xFF000070, 0xFF800080, 0xFFF000F0, 0xFF008000,
    0xFF00F000, 0xFF808000, 0xFFF0F000, 0xFF404000, 0xFF707000};

// The left and top edges count as inside and the right and bottom ones do not, so two cells that
// share an edge never both claim the same pixel. A span with left equal to right holds nothing.
bool heap_map_in(int32_t x, int32_t y, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

}  // namespace

// Lays the heap out in cells to find the block under the pointer, prints the heap's counters and
// describes that block. A heap slot that is empty, or a view or unit that leaves no cell per row,
// draws nothing instead of dividing by zero or walking a row for ever.
GUEST_FUNCTION(0x1DB8E0, InspectorPage_DrawHeapMap) {
  const uint32_t self = c.g_ecx;
  const uint32_t flags = ld32(guest_data::HeapMapColourFlags);
  // Bit 0 of the flag word marks the colour table as filled, and the other bits are kept. This
  // runs before the heap is looked up, so an empty heap slot still leaves the table ready.
  if ((flags & 1) == 0) {
    st32(guest_data::HeapMapColourFlags, flags | 1);
    for (uint32_t i = 0; i < HeapMap::kColourCount; ++i) {
      for (uint32_t b = 0; b < 4; ++b) {
        // Bytes go out lowest first: 0xFF000040 is stored as 40 00 00 FF and reads back as the
        // same word.
        st8(guest_data::HeapMapColours + 4 * i + b,
            static_cast<uint8_t>(kHeapMapColourValues[i] >> (8 * b)));
      }
    }
  }
  const uint32_t index = ld32(self + InspectorPage::kHeapIndex);
  const uint32_t heap = ld32(guest_data::HeapTable + 4 * index);
  if (heap == 0) {
    c.ret(0);
    return;
  }
  const uint32_t rect = self + TextConsole::kWindowRect;
  const int32_t cw = HeapMap::kCellUnit * lds32(self + InspectorPage::kHeapView);
  const int32_t bpc = HeapMap::kByteUnit * lds32(self + InspectorPage::kHeapUnit);
  int32_t mw = lds32(rect + TextConsole::kRectWidth) - HeapMap::kWidthMargin;
  if (mw < HeapMap::kMinWidth) mw = HeapMap::kMinWidth;
  int32_t mh = lds32(rect + TextConsole::kRectHeight) - HeapMap::kHeightMargin;
  if (mh < HeapMap::kMinHeight) mh = HeapMap::kMinHeight;
  int32_t top = HeapMap::kTop;
  const uint32_t menu = ld32(self + DebugPage::kMenuBar);
  // With a menu panel present the map starts lower and gives up some height, which also lowers the
  // number of visible rows worked out below.
  if (menu != 0 && ld32(menu + HeapMap::kMenuPanel) != 0) {
    mh -= HeapMap::kMenuHeight;
    top = HeapMap::kTopWithMenu;
  }
  uint32_t hovered = 0;
  // The order of the tests matters: cw is checked before it divides mw. A cpr of 0 would make the
  // row loops subtract nothing from the cells left and never end.
  if (cw > 0 && bpc > 0 && mw / cw > 0) {
    const int32_t first = sse_cvt_to_int32(ldf32(self + InspectorPage::kScroll), 0, true);
    const int32_t shown = mh / cw;
    // Rows count from the start of the heap, not from the top of the window. With first 1 and
    // shown 10, rows 1 to 10 are visible.
    auto visible = [&](int32_t row) { return row >= first && row < first + shown; };
    const int32_t cpr = mw / cw;
    const uint32_t pointer = ld32(guest_data::PointerInputObject);
    const int32_t mx = lds32(pointer + PointerInput::kX) - lds32(rect + TextConsole::kRectX);
    const int32_t my = lds32(pointer + PointerInput::kY) - lds32(rect + TextConsole::kRectY);
    // Bytes that do not fill a cell pass to the next block, so rounding does not add up along the
    // heap. With 32-byte cells, a 40-byte block takes one cell and carries 8, and a 56-byte block
    // after it makes 64 and takes two.
    int32_t carry = 0;
    int32_t row = 0;
    int32_t col = 0;
    int32_t yoff = top;
    const uint32_t end = ld32(heap + Heap::kEnd);
    for (uint32_t b = ld32(heap + Heap::kFirst); b < end;) {
      const uint32_t w = ld32(b + HeapBlockHeader::kSizeWord);
      const int32_t total = carry + static_cast<int32_t>(w & HeapBlockHeader::kSizeMask) +
                            static_cast<int32_t>(HeapBlockHeader::kSize);
      int32_t n = total / bpc;
      carry = total - n * bpc;
      // Blocks with bit 0 set are not tested against the pointer, but they still move the layout
      // on below.
      if ((w & 1) == 0) {
        // The test walks copies of the position, because the layout loop further down needs row,
        // col, n and yoff as they were when the block began.
        int32_t r = row;
        int32_t cc = col;
        int32_t rem = n;
        int32_t yy = yoff;
        bool hit = false;
        // Each pass covers the part of the block that reaches the right edge. Ten cells from
        // column 3 in a ten-cell row use 7 here and leave 3 for the check after the loop. A block
        // that ends exactly at the edge leaves 0.
        while (cc + rem >= cpr) {
          if (visible(r)) {
            if (heap_map_in(mx, my, cc * cw + HeapMap::kLeft, mw + HeapMap::kLeft, yy, yy + cw)) {
              hit = true;
              break;
            }
            // Only visible rows add height, so the first row after the scroll position lands at
            // the top of the map.
            yy += cw;
          }
          rem -= cpr - cc;
          cc = 0;
          ++r;
        }
        if (!hit && rem > 0 && visible(r) &&
            heap_map_in(mx, my, cc * cw + HeapMap::kLeft, (cc + rem) * cw + HeapMap::kLeft, yy,
                        yy + cw)) {
          hit = true;
        }
        if (hit) hovered = b;
      }
      while (col + n >= cpr) {
        if (visible(row)) yoff += cw;
        n -= cpr - col;
        col = 0;
        ++row;
      }
      if (n > 0) col += n;
      // Blocks lie back to back, so the masked size plus the header gives the next header. Flag
      // bits left in the size would send the walk astray.
      b += (w & HeapBlockHeader::kSizeMask) + HeapBlockHeader::kSize;
    }
  }
  const uint32_t printf = guest_addr::Console_Printf;
  c.icall_cdecl(site(1), printf, self, guest_data::TextHeapIndexFormat, index,
                ld32(heap + Heap::kName));
  c.icall_cdecl(site(2), printf, self, guest_data::TextSeparator);
  c.icall_cdecl(site(3), printf, self, guest_data::HeapMapRegionFormat,
                ld32(heap + Heap::kRegionSize));
  c.icall_cdecl(site(4), printf, self, guest_data::TextSeparator);
  c.icall_this(site(5), guest_addr::Heap_LargestFree_Entry1D8550, heap);
  const uint32_t largest = c.g_eax;
  // With no free block the size is 0, and no header is read through a null address.
  const uint32_t largest_size =
      largest == 0 ? 0 : ld32(largest + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kSizeMask;
  c.icall_cdecl(site(6), printf, self, guest_data::HeapMapFreeFormat, ld32(heap + Heap::kStats),
                largest_size);
  c.icall_cdecl(site(7), printf, self, guest_data::HeapMapCounterAFormat,
                ld32(heap + HeapBar::kCounterA));
  c.icall_cdecl(site(8), printf, self, guest_data::HeapMapCounterBFormat,
                ld32(heap + HeapBar::kCounterB));
  c.icall_cdecl(site(9), printf, self, guest_data::HeapMapCounterCFormat,
                ld32(heap + HeapBar::kCounterC));
  if (hovered != 0) {
    int32_t line = lds32(rect + TextConsole::kRectHeight) / HeapMap::kTextRow - HeapMap::kRowsBack;
    if (line < HeapMap::kLowestRow) line = HeapMap::kLowestRow;
    c.icall_this(site(10), guest_addr::Console_SetCursor, self, 0u,
                 static_cast<uint32_t>(line) & 0xFFFFu);
    const uint32_t d = hovered + HeapBlockHeader::kSize;
    const uint32_t w = ld32(hovered + HeapBlockHeader::kSizeWord);
    c.icall_cdecl(site(11), printf, self, guest_data::HeapMapBlockFormat, d);
    c.icall_cdecl(site(12), printf, self, guest_data::HeapMapSizeFormat,
                  w & HeapBlockHeader::kSizeMask);
    c.icall_this(site(13), guest_addr::Block_ClassValue, hovered);
    c.icall_cdecl(site(14), printf, self, guest_data::HeapMapKindFormat, c.g_eax);
    c.icall_cdecl(site(15), printf, self, guest_data::TextHeapBlockFlagsFormat,
                  w & HeapBlockHeader::kFlagMask);
    c.icall_cdecl(site(16), printf, self, guest_data::TextImageLineEnd);
    for (uint32_t i = 0; i < HeapMap::kDataWords; ++i) {
      c.icall_cdecl(site(17), printf, self, guest_data::HeapMapWordFormat, ld32(d + 4 * i));
      // The separators split the words after the fourth and the eighth.
      if (i == 3 || i == 7) c.icall_cdecl(site(18), printf, self, guest_data::TextSeparator);
    }
    c.icall_cdecl(site(19), printf, self, guest_data::TextPackageInfo337E80);
    for (uint32_t i = 0; i < HeapMap::kDataBytes; ++i) {
      const uint8_t ch = static_cast<uint8_t>(ld8(d + i) & HeapMap::kCharMask);
      // The mask is applied before the comparison, so the masked value decides between a dot and
      // the character, and it is also the value printed.
      if (ch < HeapMap::kFirstPrintable) {
        c.icall_cdecl(site(20), printf, self, guest_data::HeapMapDotFormat);
      } else {
        c.icall_cdecl(site(21), printf, self, guest_data::TextCharFormat,
                      static_cast<uint32_t>(ch));
      }
    }
  }
  c.ret(0);
}
