// Named-list menu panels.
#include "title/engine/debug_tools/list_panel.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/named_list.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

namespace PanelGlyph {
constexpr uint32_t kUp = 0x87;
constexpr uint32_t kDown = 0x86;
constexpr uint32_t kSubmenu = 0x85;
// The close button and the left part of the pin button use the same character code.
constexpr uint32_t kClose = 0x7F;
constexpr uint32_t kPinLeft = 0x7F;
constexpr uint32_t kPinOff = 0x80;
constexpr uint32_t kPinOn = 0x81;
}  // namespace PanelGlyph

uint32_t panel_renderer() { return ld32(guest_data::RendererObject); }

// The pointer position in screen pixels.
void panel_pointer(int32_t& x, int32_t& y) {
  const uint32_t pointer = ld32(guest_data::PointerInputObject);
  // The screen offset is added here and taken off again in ListPanel_ActivateEntry before a
  // submenu is placed. The sum is unsigned and then read as signed, so a negative offset works.
  x = static_cast<int32_t>(ld32(pointer + PointerInput::kX) + ld32(guest_data::ScreenOffsetX));
  y = static_cast<int32_t>(ld32(pointer + PointerInput::kY) + ld32(guest_data::ScreenOffsetY));
}

// The view rectangle is in the same coordinates as panel_pointer, so values read here can be
// compared with the pointer directly.
int32_t panel_view(uint32_t panel, uint32_t field) {
  return lds32(panel + TextConsole::kViewRect + field);
}

void panel_rect_store(uint32_t rect, int32_t x, int32_t y, int32_t w, int32_t h) {
  st32(rect + ViewRect::kX, static_cast<uint32_t>(x));
  st32(rect + ViewRect::kY, static_cast<uint32_t>(y));
  st32(rect + ViewRect::kWidth, static_cast<uint32_t>(w));
  st32(rect + ViewRect::kHeight, static_cast<uint32_t>(h));
}

// Both edges are inclusive: x 100 with width 12 covers 100 to 111. A rectangle of zero width or
// height contains no point, which is why scrolled-away lines are stored as all zeros.
bool panel_rect_contains(uint32_t rect, int32_t x, int32_t y) {
  const int32_t rx = lds32(rect + ViewRect::kX);
  const int32_t ry = lds32(rect + ViewRect::kY);
  return x >= rx && x <= rx + lds32(rect + ViewRect::kWidth) - 1 && y >= ry &&
         y <= ry + lds32(rect + ViewRect::kHeight) - 1;
}

// The entries of a list shown in panels: those whose node carries an item (the entry).
uint32_t panel_first(uint32_t list) { return ld32(list + NamedList::kEntries); }
// A result of 0 means the node carries no entry. The loops that pair entries with line rectangles
// skip such nodes without counting them, and they must all do so alike, or line numbers and
// entries drift apart.
uint32_t panel_item(uint32_t node) { return ld32(node + NamedEntry::kItem); }

void panel_cursor(GuestContext& c, uint32_t ret, uint32_t panel, int32_t x, int32_t y) {
  c.icall_this(ret, guest_addr::Console_SetCursor, panel, static_cast<uint32_t>(x),
               static_cast<uint32_t>(y));
}

void panel_glyph(GuestContext& c, uint32_t ret, uint32_t panel, uint32_t glyph) {
  c.icall_cdecl(ret, guest_addr::Console_Printf, panel, guest_data::TextCharFormat, glyph);
}

void panel_name(GuestContext& c, uint32_t ret, uint32_t panel, uint32_t entry) {
  const uint32_t chars = ld32(entry + NamedEntry::kName);
  // A null name pointer prints as the empty string.
  c.icall_cdecl(ret, guest_addr::Console_Printf, panel, guest_data::TextEntryTextFormat,
                chars != 0 ? chars : guest_data::TextEmpty);
}

uint32_t panel_name_length(GuestContext& c, uint32_t ret, uint32_t entry) {
  c.icall_this(ret, guest_addr::RefString_Length, entry + NamedEntry::kName);
  // The length is taken from the low 16 bits of the result, and the rest of the register is
  // dropped.
  return c.g_eax & 0xFFFFu;
}

}  // namespace

// Closes the list's panel: a pinned list only closes its submenu; a bar panel is removed from its
// owner, a pop-up released to the renderer.
GUEST_FUNCTION(0x1E16B0, NamedList_ClosePanel) {
  const uint32_t list = c.g_ecx;
  const uint32_t panel = ld32(list + NamedList::kPanel);
  // A list without a panel returns at once, so closing a list twice does nothing the second time.
  if (panel == 0) {
    c.ret(0);
    return;
  }
  const uint32_t sub = ld32(panel + ListPanel::kOpenChild);
  // The call recurses, so the deepest submenu closes first and each level is gone before the one
  // that opened it.
  if (sub != 0) c.call_this(site(1), NamedList_ClosePanel, sub);
  st32(panel + ListPanel::kOpenChild, 0);
  // A pinned list keeps its panel and its kPanel word. NamedList_OpenPanel relies on that word
  // staying set to tell that the panel is still there.
  if (ld8(list + NamedList::kPinned) == 0) {
    if (ld8(list + NamedList::kRootFlag) != 0) {
      // The two ways out mirror the two ways in: NamedList_OpenPanel inserts a bar panel in its
      // owner and adds a pop-up to the renderer.
      c.icall_this(site(2), guest_addr::ItemList_RemoveAndDelete,
                   ld32(list + NamedList::kMenuOwner), panel);
    } else {
      c.icall_this(site(3), guest_addr::Renderer_ReleaseItem, panel_renderer(), panel);
    }
    st32(list + NamedList::kPanel, 0);
  }
  c.ret(0);
}

// (list): the panel of one list: its line array, its place in the renderer's two panel words, and
// for a pop-up its size from the longest name and the line count.
GUEST_FUNCTION(0x1E1E10, ListPanel_ctor) {
  const uint32_t self = c.g_ecx;
  const uint32_t list = c.arg(0);
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  // This comes after the base constructor so that the vtable left in the object is the one of
  // ListPanel.
  st32(self, guest_data::ListPanel_vtable);
  const uint32_t lines = self + ListPanel::kLines;
  st32(lines + GrowArray16::kCapacity, 0);
  st32(lines + GrowArray16::kGrowth, ListPanel::kLineStep);
  st32(lines + GrowArray16::kCount, 0);
  st32(lines + GrowArray16::kData, 0);
  st32(self + ListPanel::kList, list);
  st32(self + ListPanel::kOpenChild, 0);
  guest_fill32(self + ListPanel::kHighlight, 0, 4);
  st8(self + ListPanel::kScrollMode, 0);
  st32(self + ListPanel::kFirstLine, 0);
  st16(self + ListPanel::kHoverDelay, 0);
  const uint32_t renderer = panel_renderer();
  const bool child = ld8(list + NamedList::kRootFlag) == 0;
  // The old word is saved before this panel replaces it. A pop-up does the same with the second
  // word, which gives it the pop-up opened before it as its parent, while a bar stores 0.
  st32(self + ListPanel::kRendererPrevious, ld32(renderer + ListPanelLinks::kRendererPanelA));
  st32(renderer + ListPanelLinks::kRendererPanelA, self);
  if (child) {
    st32(self + ListPanel::kParentPanel, ld32(renderer + ListPanelLinks::kRendererPanelB));
    st32(renderer + ListPanelLinks::kRendererPanelB, self);
  } else {
    st32(self + ListPanel::kParentPanel, 0);
  }
  uint32_t count = 0;
  uint32_t longest = 0;
  for (uint32_t node = panel_first(list); node != 0; node = ld32(node + NamedEntry::kNext)) {
    const uint32_t e = panel_item(node);
    if (e == 0) continue;
    ++count;
    uint32_t n = panel_name_length(c, site(2), e);
    // The submenu marker takes a column of its own, so a five-letter name with a child counts as
    // 6.
    if (ld32(e + NamedEntry::kChild) != 0) ++n;
    if (n > longest) longest = n;
  }
  // Only a pop-up is sized here, before the buttons are counted, so its height covers the entries
  // alone. A bar gets its width from the owner in NamedList_OpenPanel.
  if (child) {
    st32(self + TextConsole::kWindowRect + TextConsole::kRectWidth,
         static_cast<uint32_t>(ListPanel::kLinePixels) * longest + ListPanel::kPopupMargin);
    st32(self + TextConsole::kWindowRect + TextConsole::kRectHeight,
         static_cast<uint32_t>(ListPanel::kLinePixels) * count);
  }
  // Each button needs a slot in the line array too, because ListPanel_Update stores its rectangle
  // behind those of the entries.
  if (ld8(list + NamedList::kHasPinButton) != 0) ++count;
  if (ld8(list + NamedList::kHasCloseButton) != 0) ++count;
  st32(self + ListPanel::kLineCount, count);
  // The line array sized to the line count.
  const uint32_t capacity = ld32(lines + GrowArray16::kCapacity);
  if (count == 0) {
    c.icall_cdecl(site(3), guest_addr::MemFree, ld32(lines + GrowArray16::kData));
    st32(lines + GrowArray16::kData, 0);
    st32(lines + GrowArray16::kCapacity, 0);
    st32(lines + GrowArray16::kCount, 0);
  } else if (count < capacity) {
    st32(lines + GrowArray16::kCount, count);
  } else if (count > ld32(lines + GrowArray16::kCount)) {
    // The array was emptied above, so a new panel with at least one line comes here with capacity
    // and count both 0. Room is reserved first, and the count is written afterwards.
    c.icall_this(site(4), guest_addr::GrowArray_Reserve, lines, count);
    st32(lines + GrowArray16::kCount, count);
  } else {
    c.icall_cdecl(site(5), guest_addr::MemRealloc, ld32(lines + GrowArray16::kData),
                  count * GrowArray16::kElementSize);
    st32(lines + GrowArray16::kData, c.g_eax);
    st32(lines + GrowArray16::kCapacity, count);
    st32(lines + GrowArray16::kCount, count);
  }
  c.g_eax = self;
  c.ret(4);
}

// (owner, x, y): shows the list: a pop-up kept on the screen (cut and scrolled when too tall), or
// the owner's menu bar.
GUEST_FUNCTION(0x1E1FF0, NamedList_OpenPanel) {
  const uint32_t self = c.g_ecx;
  const uint32_t owner = c.arg(0);
  const int32_t x = static_cast<int32_t>(c.arg(1));
  const int32_t y = static_cast<int32_t>(c.arg(2));
  if (ld32(self + NamedList::kPanel) != 0) {
    c.call_this(site(1), NamedList_ClosePanel, self);
    // If the panel is still set after the close, the list is pinned, and the panel already shown
    // is kept instead of opening a second one.
    if (ld32(self + NamedList::kPanel) != 0) {
      c.ret(12);
      return;
    }
  }
  // The owner is replaced only after the close, because closing a bar panel removes it from the
  // owner stored at that time.
  st32(self + NamedList::kMenuOwner, owner);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, ListPanel::kSize, 0u);
  const uint32_t panel = c.g_eax;
  if (panel != 0) c.call_this(site(3), ListPanel_ctor, panel, self);
  st32(self + NamedList::kPanel, panel);
  // When the allocation fails the constructor is skipped and kPanel is 0, so the list counts as
  // closed.
  if (panel == 0) {
    c.ret(12);
    return;
  }
  st32(panel + TextConsole::kViewFlags, ListPanel::kFlags);
  const uint32_t renderer = panel_renderer();
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    if (ld8(self + NamedList::kRootFlag) == 0) {
      const int32_t w = lds32(panel + TextConsole::kWindowRect + TextConsole::kRectWidth);
      int32_t h = lds32(panel + TextConsole::kWindowRect + TextConsole::kRectHeight);
      const int32_t sw = ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenWidth);
      const int32_t sh = ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenHeight);
      // A pop-up that would pass the right edge is moved left until it fits: x 600 with width 100
      // on a 640-pixel screen becomes 540.
      const int32_t px = x + w > sw ? sw - w : x;
      int32_t py;
      // A pop-up too tall for the screen starts no lower than kCutTop, has its height cut and
      // turns on scroll mode, which ListPanel_Update and ListPanel_HandleInput read later.
      if (h > sh - ListPanel::kFreeBelow) {
        py = y < ListPanel::kCutTop ? y : ListPanel::kCutTop;
        h = sh - ListPanel::kFreeBelow;
        st8(panel + ListPanel::kScrollMode, 1);
      } else {
        // One that fits is only moved up: y 400 with height 100 on a 480-pixel screen becomes 380.
        py = y + h > sh ? sh - h : y;
      }
      panel_rect_store(rect.addr(), px, py, w, h);
      c.icall_this(site(4), guest_addr::Console_SetRect, panel, rect.addr());
      st32(panel + DebugPage::kColour, ListPanel::kColour);
      c.icall_this(site(5), guest_addr::Renderer_AddItem, renderer, panel);
    } else {
      // The bar starts at the owner's left top corner, spans its width and is one line high.
      panel_rect_store(rect.addr(), 0, 0, lds32(owner + ListPanelLinks::kOwnerWidth),
                       ListPanel::kLinePixels);
      c.icall_this(site(4), guest_addr::Console_SetRect, panel, rect.addr());
      st32(panel + DebugPage::kColour, ListPanel::kColour);
      c.icall_this(site(6), guest_addr::ItemList_InsertFlaggedFirst, owner, panel);
    }
  }
  c.ret(12);
}

// (entry, rect): a leaf closes the whole menu and hands its value to the owner; an entry with a
// child opens the child's pop-up beside (pop-up) or below (bar) its line.
GUEST_FUNCTION(0x1E2180, ListPanel_ActivateEntry) {
  const uint32_t self = c.g_ecx;
  const uint32_t entry = c.arg(0);
  const uint32_t rect = c.arg(1);
  const uint32_t list = ld32(self + ListPanel::kList);
  const uint32_t owner = ld32(list + NamedList::kMenuOwner);
  const uint32_t child = ld32(entry + NamedEntry::kChild);
  if (child == 0) {
    // Closing the root list takes the open submenus with it, and this panel may be among them.
    // From here on only the owner and the entry are used, not the panel.
    c.icall_this(site(1), guest_addr::NamedList_ClosePanel,
                 ld32(owner + ListPanelLinks::kOwnerRootList));
    c.vcall(site(2), owner, ListPanel::kOwnerSelectSlot, ld32(entry + NamedEntry::kValue));
    c.ret(8);
    return;
  }
  const uint32_t open = ld32(self + ListPanel::kOpenChild);
  if (open != 0) c.icall_this(site(3), guest_addr::NamedList_ClosePanel, open);
  // The line rectangle includes the screen offset, and NamedList_OpenPanel is given a position
  // without it. With x 112, offset 8 and width 100, a pop-up's child opens at 204.
  int32_t x = lds32(rect + ViewRect::kX) - lds32(guest_data::ScreenOffsetX);
  int32_t y = lds32(rect + ViewRect::kY) - lds32(guest_data::ScreenOffsetY);
  if (ld8(list + NamedList::kRootFlag) == 0) {
    x += lds32(rect + ViewRect::kWidth);
  } else {
    y += lds32(rect + ViewRect::kHeight);
  }
  // The owner is passed on unchanged, so a list at any depth leads back to the same root list when
  // the menu is closed.
  c.icall_this(site(4), guest_addr::NamedList_OpenPanel, child, owner, static_cast<uint32_t>(x),
               static_cast<uint32_t>(y));
  // This link is what NamedList_ClosePanel follows to close the submenu along with its parent.
  st32(self + ListPanel::kOpenChild, child);
  c.ret(8);
}

// The frame's drawing: the names (with scroll arrows and submenu markers for a pop-up, the close
// and pin buttons for a bar), each line's rectangle, and the submenu the pointer rests on. AL = 0
// when a submenu was opened or closed by hover.
GUEST_FUNCTION(0x1E2210, ListPanel_Update) {
  const uint32_t self = c.g_ecx;
  uint8_t flag = 1;
  const uint16_t delay = ld16(self + ListPanel::kHoverDelay);
  // The counter starts at 0 in the constructor and stops at kHoverFrames. Until it gets there
  // hovering does nothing, so a new panel does not open submenus at once.
  if (delay < ListPanel::kHoverFrames)
    st16(self + ListPanel::kHoverDelay, static_cast<uint16_t>(delay + 1));
  int32_t px = 0;
  int32_t py = 0;
  panel_pointer(px, py);
  c.icall_this(site(1), guest_addr::RendererBase_FindItemAt, panel_renderer(),
               ld32(guest_data::PointerInputObject), 0u);
  // Hovering counts only when the lookup returns this panel, so another item found at the pointer,
  // such as a submenu, keeps the lines here quiet.
  const bool over = c.g_eax == self;
  const uint32_t list = ld32(self + ListPanel::kList);
  const int32_t x0 = panel_view(self, TextConsole::kRectX);
  const int32_t y0 = panel_view(self, TextConsole::kRectY);
  const int32_t columns = ld16(self + TextConsole::kColumns);
  const int32_t rows = ld16(self + TextConsole::kRows);
  const uint32_t lines = self + ListPanel::kLines;
  uint32_t k = 0;
  GuestLocal rect(c, 2 * ViewRect::kSize, 4);
  const uint32_t r = rect.addr();
  // The second half of the buffer stays zero and is stored for lines that are scrolled out of
  // view.
  const uint32_t empty = r + ViewRect::kSize;
  panel_rect_store(empty, 0, 0, 0, 0);
  auto hover = [&](uint32_t entry) {
    if (!over || !panel_rect_contains(r, px, py) ||
        py > lds32(r + ViewRect::kY) + ListPanel::kLinePixels - 1 ||
        ld16(self + ListPanel::kHoverDelay) < ListPanel::kHoverFrames) {
      return;
    }
    const uint32_t child = ld32(entry + NamedEntry::kChild);
    const uint32_t open = ld32(self + ListPanel::kOpenChild);
    if (child != 0) {
      // The submenu of this entry is already the open one, so it is left alone and AL stays 1.
      if (child == open) return;
      if (open != 0) c.call_this(site(2), NamedList_ClosePanel, open);
      flag = 0;
      c.call_this(site(3), ListPanel_ActivateEntry, self, entry, r);
    } else if (open != 0) {
      c.call_this(site(2), NamedList_ClosePanel, open);
      flag = 0;
    }
  };
  if (ld8(list + NamedList::kRootFlag) == 0) {
    const bool scroll = ld8(self + ListPanel::kScrollMode) != 0;
    const uint32_t first = ld32(self + ListPanel::kFirstLine);
    panel_rect_store(r, x0, y0, panel_view(self, TextConsole::kRectWidth), ListPanel::kLinePixels);
    if (scroll) {
      // In scroll mode the first and last text rows hold the arrows, so the entries begin on row 1
      // and the first line rectangle moves down by one line.
      panel_cursor(c, site(4), self, 1, 0);
      panel_glyph(c, site(5), self, PanelGlyph::kUp);
      panel_cursor(c, site(4), self, columns - 2, 0);
      panel_glyph(c, site(5), self, PanelGlyph::kUp);
      st32(r + ViewRect::kY, static_cast<uint32_t>(y0 + ListPanel::kLinePixels));
      panel_cursor(c, site(4), self, 0, 1);
    }
    for (uint32_t node = panel_first(list); node != 0; node = ld32(node + NamedEntry::kNext)) {
      const uint32_t e = panel_item(node);
      if (e == 0) continue;
      if (scroll &&
          (k < first || static_cast<int32_t>(k) > static_cast<int32_t>(first) + rows - 3)) {
        // The hidden line still gets a slot, with an empty rectangle in place of the one from an
        // earlier frame, so a press cannot hit it.
        c.icall_this(site(6), guest_addr::GrowArray16_SetAt, lines, k, empty);
        ++k;
        continue;
      }
      panel_name(c, site(7), self, e);
      // The row is read before the marker is printed, so the next name starts on row + 1 wherever
      // the marker leaves the cursor.
      const int32_t row = ld16(self + TextConsole::kCursorY);
      if (ld32(e + NamedEntry::kChild) != 0) {
        panel_cursor(c, site(4), self, columns - 1, row);
        panel_glyph(c, site(5), self, PanelGlyph::kSubmenu);
      }
      panel_cursor(c, site(4), self, 0, row + 1);
      c.icall_this(site(6), guest_addr::GrowArray16_SetAt, lines, k, r);
      ++k;
      // The rectangle still describes this line here. It moves on to the next one only after the
      // hover check.
      hover(e);
      st32(r + ViewRect::kY, ld32(r + ViewRect::kY) + ListPanel::kLinePixels);
    }
    if (scroll) {
      panel_cursor(c, site(4), self, 1, rows - 1);
      panel_glyph(c, site(5), self, PanelGlyph::kDown);
      panel_cursor(c, site(4), self, columns - 2, rows - 1);
      panel_glyph(c, site(5), self, PanelGlyph::kDown);
    }
  } else {
    panel_rect_store(r, x0 + ListPanel::kBarInset, y0, 0, ListPanel::kBarLinePixels);
    for (uint32_t node = panel_first(list); node != 0; node = ld32(node + NamedEntry::kNext)) {
      const uint32_t e = panel_item(node);
      if (e == 0) continue;
      panel_name(c, site(7), self, e);
      // One column is added to the name as a gap, so a four-letter name takes five columns, and
      // the next entry starts where this one's width ends.
      const uint32_t width =
          static_cast<uint32_t>(ListPanel::kLinePixels) * (panel_name_length(c, site(8), e) + 1);
      st32(r + ViewRect::kWidth, width);
      c.icall_this(site(6), guest_addr::GrowArray16_SetAt, lines, k, r);
      ++k;
      hover(e);
      st32(r + ViewRect::kX, ld32(r + ViewRect::kX) + width);
    }
    panel_rect_store(r, x0, y0, ListPanel::kButtonWidth, ListPanel::kLinePixels);
    if (ld8(list + NamedList::kHasCloseButton) != 0) {
      panel_cursor(c, site(4), self, columns - 2, 0);
      c.icall_cdecl(site(9), guest_addr::Console_Printf, self, guest_data::TextCloseButtonFormat,
                    PanelGlyph::kClose);
      // ListPanel_HandleInput works out the same left edge for its press test, with columns - 1
      // here and columns - 3 for the pin. A change to either place must be made in the other.
      st32(r + ViewRect::kX, static_cast<uint32_t>(ListPanel::kLinePixels * (columns - 1) + x0 -
                                                   ListPanel::kBarInset));
      c.icall_this(site(6), guest_addr::GrowArray16_SetAt, lines, k, r);
      ++k;
    }
    if (ld8(list + NamedList::kHasPinButton) != 0) {
      panel_cursor(c, site(4), self, columns - 4, 0);
      c.icall_cdecl(site(10), guest_addr::Console_Printf, self, guest_data::ListPanelPinFormat,
                    PanelGlyph::kPinLeft,
                    ld8(list + NamedList::kPinned) != 0 ? PanelGlyph::kPinOn : PanelGlyph::kPinOff);
      st32(r + ViewRect::kX, static_cast<uint32_t>(ListPanel::kLinePixels * (columns - 3) + x0 -
                                                   ListPanel::kBarInset));
      c.icall_this(site(6), guest_addr::GrowArray16_SetAt, lines, k, r);
    }
  }
  // The buffer is given back before c.ret, while the guest stack is still this function's own.
  rect.release();
  // AL is set after the last guest call, since those calls return their results in the same
  // register.
  c.set_al(flag);
  c.ret(0);
}

// (code): scrolling of a cut pop-up; a press activates the entry under it, closes the panel when
// outside it, or works the bar's close and pin buttons.
GUEST_FUNCTION(0x1E2700, ListPanel_HandleInput) {
  const uint32_t self = c.g_ecx;
  const uint32_t code = c.arg(0);
  const bool scroll = ld8(self + ListPanel::kScrollMode) != 0;
  const int32_t rows = ld16(self + TextConsole::kRows);
  const int32_t first = lds32(self + ListPanel::kFirstLine);
  if (code == ListPanel::kScrollDown && scroll) {
    const int32_t n = lds32(self + ListPanel::kLineCount) - rows + 2;
    if (first < n) {
      const int32_t next = first + static_cast<int32_t>(ListPanel::kScrollLines);
      st32(self + ListPanel::kFirstLine, static_cast<uint32_t>(next < n ? next : n));
    }
  } else if (code == ListPanel::kScrollUp && scroll) {
    if (first > 0) {
      const int32_t step = first < 5 ? first : static_cast<int32_t>(ListPanel::kScrollLines);
      st32(self + ListPanel::kFirstLine, static_cast<uint32_t>(first - step));
    }
  } else if (code == ListPanel::kPress) {
    int32_t px = 0;
    int32_t py = 0;
    panel_pointer(px, py);
    const uint32_t list = ld32(self + ListPanel::kList);
    if (!panel_rect_contains(self + TextConsole::kViewRect, px, py)) {
      c.icall_this(site(1), guest_addr::NamedList_ClosePanel, list);
      const uint32_t parent = ld32(self + ListPanel::kParentPanel);
      // A bar panel has 0 as its parent, so there is no panel to notify.
      if (parent != 0) c.vcall(site(2), parent, ListPanel::kParentNotifySlot, 1u);
      c.ret(4);
      return;
    }
    const uint32_t data = ld32(self + ListPanel::kLines + GrowArray16::kData);
    uint32_t k = 0;
    for (uint32_t node = panel_first(list); node != 0; node = ld32(node + NamedEntry::kNext)) {
      const uint32_t e = panel_item(node);
      if (e == 0) continue;
      // The rectangles are the ones ListPanel_Update stored last. The index matches them because
      // both loops count only nodes that carry an entry.
      const uint32_t rect = data + k * GrowArray16::kElementSize;
      ++k;
      if (panel_rect_contains(rect, px, py)) {
        c.call_this(site(3), ListPanel_ActivateEntry, self, e, rect);
        // The function returns at once, because activating a leaf closes the menu and this panel
        // may have gone with it.
        c.ret(4);
        return;
      }
    }
    if (ld8(list + NamedList::kRootFlag) != 0) {
      const int32_t x0 = panel_view(self, TextConsole::kRectX);
      const int32_t y0 = panel_view(self, TextConsole::kRectY);
      const int32_t columns = ld16(self + TextConsole::kColumns);
      // The buttons are tested by position, not through the line array, and only a bar has them.
      auto in_button = [&](int32_t column) {
        const int32_t left = ListPanel::kLinePixels * column + x0 - ListPanel::kBarInset;
        return px >= left && px <= left + ListPanel::kButtonWidth - 1 && py >= y0 &&
               py <= y0 + ListPanel::kLinePixels - 1;
      };
      if (ld8(list + NamedList::kHasCloseButton) != 0 && in_button(columns - 1)) {
        const uint32_t owner = ld32(list + NamedList::kMenuOwner);
        // The close button removes the owner itself, not just the bar: from its container if it
        // has one, otherwise through the renderer.
        const uint32_t container = ld32(owner + ListPanelLinks::kOwnerContainer);
        if (container == 0) {
          c.icall_this(site(4), guest_addr::Renderer_ReleaseItem, panel_renderer(), owner);
        } else {
          c.icall_this(site(5), guest_addr::ItemList_RemoveAndDelete, container, owner);
        }
      } else if (ld8(list + NamedList::kHasPinButton) != 0 && in_button(columns - 3)) {
        // Pinning changes only this byte. Its effect comes when NamedList_ClosePanel next runs and
        // leaves the bar in place.
        st8(list + NamedList::kPinned, ld8(list + NamedList::kPinned) == 0 ? 1 : 0);
      }
    }
  }
  c.ret(4);
}

// The highlight: the last line under the pointer, or the line of the open submenu's entry.
GUEST_FUNCTION(0x1E1730, ListPanel_UpdateHighlight) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RendererBase_FindItemAt, panel_renderer(),
               ld32(guest_data::PointerInputObject), 0u);
  const uint32_t item = c.g_eax;
  const int32_t x0 = panel_view(self, TextConsole::kRectX);
  const int32_t y0 = panel_view(self, TextConsole::kRectY);
  const uint32_t data = ld32(self + ListPanel::kLines + GrowArray16::kData);
  const uint32_t count = ld32(self + ListPanel::kLines + GrowArray16::kCount);
  const uint32_t highlight = self + ListPanel::kHighlight;
  // The highlight is stored relative to the view, so a line at x 130 in a view at 100 gives 30. A
  // rect of 0 clears it.
  auto set_from = [&](uint32_t rect) {
    if (rect == 0) {
      guest_fill32(highlight, 0, 4);
      return;
    }
    panel_rect_store(highlight, lds32(rect + ViewRect::kX) - x0, lds32(rect + ViewRect::kY) - y0,
                     lds32(rect + ViewRect::kWidth), lds32(rect + ViewRect::kHeight));
  };
  if (item == self) {
    int32_t px = 0;
    int32_t py = 0;
    panel_pointer(px, py);
    uint32_t hit = 0;
    // The loop covers the button slots as well as the entries, and hidden lines cannot match
    // because their rectangles are empty.
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t rect = data + k * GrowArray16::kElementSize;
      if (panel_rect_contains(rect, px, py)) hit = rect;
    }
    set_from(hit);
  } else if (ld32(self + ListPanel::kOpenChild) != 0) {
    const uint32_t open = ld32(self + ListPanel::kOpenChild);
    uint32_t k = 0;
    for (uint32_t node = panel_first(ld32(self + ListPanel::kList)); node != 0;
         node = ld32(node + NamedEntry::kNext)) {
      const uint32_t e = panel_item(node);
      if (e == 0) continue;
      if (ld32(e + NamedEntry::kChild) == open) {
        set_from(data + k * GrowArray16::kElementSize);
        break;
      }
      // Counted only for nodes with an entry, so k is the slot ListPanel_Update used for the same
      // line.
      ++k;
    }
  } else {
    set_from(0);
  }
  c.set_al(1);
  c.ret(0);
}

// (code): code 2 closes the whole menu from the owner's root list.
GUEST_FUNCTION(0x1E1910, ListPanel_HandleClose) {
  const uint32_t self = c.g_ecx;
  if (c.arg(0) == ListPanel::kCloseCode) {
    const uint32_t owner = ld32(ld32(self + ListPanel::kList) + NamedList::kMenuOwner);
    c.call_this(site(1), NamedList_ClosePanel, ld32(owner + ListPanelLinks::kOwnerRootList));
  }
  c.ret(4);
}

// Closes the submenu, clears the renderer's two panel words, frees the line array, then the
// console base.
DELETING_DTOR_BODY(list_panel_destroy, ListPanel_DeletingDtor) {
  const uint32_t self = c.g_ecx;
  st32(self, guest_data::ListPanel_vtable);
  const uint32_t open = ld32(self + ListPanel::kOpenChild);
  // The submenu is closed while this panel's fields are still intact, before the line array and
  // the base are torn down.
  if (open != 0) c.icall_this(site(1), guest_addr::NamedList_ClosePanel, open);
  const uint32_t renderer = panel_renderer();
  st32(renderer + ListPanelLinks::kRendererPanelA, 0);
  st32(renderer + ListPanelLinks::kRendererPanelB, 0);
  // The array belongs to this panel and is freed here, ahead of the base destructor.
  c.icall_cdecl(site(2), guest_addr::MemFree, ld32(self + ListPanel::kLines + GrowArray16::kData));
  c.icall_this(site(3), guest_addr::ArrayHost_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1E1A80, ListPanel_DeletingDtor) { deleting_dtor(c, site, list_panel_destroy); }
