// The debug page classes: constructors, destructors and input handlers.
#include "title/engine/debug_tools/debug_pages.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/heap.h"
#include "title/engine/core/memory.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/engine/debug_tools/named_list.h"
#include "title/engine/debug_tools/named_table.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The pointer position of a press: the pointer's two words plus the screen offsets.
void page_pointer(int32_t& x, int32_t& y) {
  // The sums are made on unsigned words and cast afterwards, so a negative offset held in two's
  // complement still adds correctly and wrapping is well defined.
  const uint32_t pointer = ld32(guest_data::PointerInputObject);
  x = static_cast<int32_t>(ld32(pointer + PointerInput::kX) + ld32(guest_data::ScreenOffsetX));
  y = static_cast<int32_t>(ld32(pointer + PointerInput::kY) + ld32(guest_data::ScreenOffsetY));
}

// Hit tests measure from the view rectangle, while the constructors below fill the window
// rectangle. The read is signed, so a page placed left of the screen edge still works.
int32_t page_x0(uint32_t page) {
  return lds32(page + TextConsole::kViewRect + TextConsole::kRectX);
}
int32_t page_y0(uint32_t page) {
  return lds32(page + TextConsole::kViewRect + TextConsole::kRectY);
}

// The close glyph in the last-but-one column of row 0.
bool page_on_close_box(uint32_t page, int32_t x, int32_t y) {
  const int32_t x0 = page_x0(page);
  const int32_t y0 = page_y0(page);
  // This is the x just past the last text column, so the box follows the page's width in columns.
  // The column count must already be set when a press arrives.
  const int32_t right =
      x0 + TextConsole::kCellPixels * static_cast<int32_t>(ld16(page + TextConsole::kColumns));
  // All four bounds are inclusive.
  return right - DebugPage::kCloseLeft <= x && x <= right + DebugPage::kCloseRight && y0 <= y &&
         y <= y0 + DebugPage::kCloseBottom;
}

// The division truncates toward zero, so a point less than one cell left of the edge also gives
// column 0, and points further left give negative columns. Nothing is clamped to the page's width.
int32_t page_column(uint32_t page, int32_t x) {
  return (x - page_x0(page)) / TextConsole::kCellPixels;
}
// Rows use the same cell size as columns, so cells are square; the rounding and the lack of
// clamping are the same too.
int32_t page_row(uint32_t page, int32_t y) {
  return (y - page_y0(page)) / TextConsole::kCellPixels;
}

// The default rectangle {10, 20, 500, 380}.
void page_default_rect(uint32_t page) {
  // This changes the stored window rectangle and nothing else. The constructors hand it to
  // Console_SetRect themselves, which lets a page load saved settings in between.
  const uint32_t rect = page + TextConsole::kWindowRect;
  st32(rect + TextConsole::kRectX, static_cast<uint32_t>(DebugPage::kRectX));
  st32(rect + TextConsole::kRectY, static_cast<uint32_t>(DebugPage::kRectY));
  st32(rect + TextConsole::kRectWidth, static_cast<uint32_t>(DebugPage::kRectWidth));
  st32(rect + TextConsole::kRectHeight, static_cast<uint32_t>(DebugPage::kRectHeight));
}

// The strip panels' rectangle from the renderer's screen width.
void page_strip_rect(uint32_t page) {
  // The screen width is sampled once, when the panel is built, so the renderer object must exist
  // by then.
  const uint32_t renderer = ld32(guest_data::RendererObject);
  const int32_t width =
      static_cast<int32_t>(ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenWidth));
  const uint32_t rect = page + TextConsole::kWindowRect;
  st32(rect + TextConsole::kRectWidth, static_cast<uint32_t>(width - StripPanel::kWidthMargin));
  st32(rect + TextConsole::kRectX, static_cast<uint32_t>(StripPanel::kInset));
  st32(rect + TextConsole::kRectY, static_cast<uint32_t>(StripPanel::kInset));
  st32(rect + TextConsole::kRectHeight, static_cast<uint32_t>(StripPanel::kHeight));
}

// The scroll codes set their request bytes; other codes are ignored.
void page_scroll_request(GuestContext& c, uint32_t page, uint32_t up, uint32_t down) {
  // The code is read from the handler's own stack argument, so this must run before the handler
  // returns. The two offsets are passed in because each page class keeps its request bytes
  // elsewhere. A byte is raised here and not lowered.
  const uint32_t code = c.arg(0);
  if (code == DebugPage::kScrollUp) st8(page + up, 1);
  if (code == DebugPage::kScrollDown) st8(page + down, 1);
}

// Adds an entry to a NamedList under a temporary RefString of the text; EAX as the add leaves it.
void page_menu_add(GuestContext& c, uint32_t ret, uint32_t list, uint32_t add, uint32_t text,
                   uint32_t value) {
  // The add needs the name alive, so the release comes after it, and EAX is saved across the
  // release because callers use it as the parent of further entries. One call takes three
  // consecutive site numbers, ret to ret + 2, which is why callers count 7, 10, 13.
  GuestLocal name(c, OptionMenuPage::kNameSize, 4);
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, name.addr(), text);
  c.icall_this(ret + 1, add, list, name.addr(), value);
  const uint32_t result = c.g_eax;
  c.icall_this(ret + 2, guest_addr::RefString_Release, name.addr());
  c.g_eax = result;
}

}  // namespace

// The settings page: its rectangle from the saved settings, nothing picked.
GUEST_FUNCTION(0x1DDAE0, CellPickPage_ctor) {
  const uint32_t self = c.g_ecx;
  // The base constructor comes first, so that the vtable, flags and colour written below are the
  // ones that remain.
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  st32(self, guest_data::CellPickPage_vtable);
  st32(self + TextConsole::kViewFlags, DebugPage::kPageFlags);
  st32(self + DebugPage::kColour, DebugPage::kPageColour);
  st16(self + CellPickPage::kScroll, 0);
  // The defaults go in before the load, so a rectangle the settings leave alone keeps them. The
  // console gets the rectangle after the load, or it would be laid out from the defaults.
  page_default_rect(self);
  c.icall_this(site(2), guest_addr::CellPickPage_LoadSettings, self);
  c.icall_this(site(3), guest_addr::Console_SetRect, self, self + TextConsole::kWindowRect);
  // The none value marks that no cell is picked and that no auto-repeat is running until the first
  // press.
  st16(self + CellPickPage::kPickColumn, DebugPage::kNone16);
  st16(self + CellPickPage::kPickRow, DebugPage::kNone16);
  st16(self + CellPickPage::kRepeatCountdown, DebugPage::kNone16);
  st16(self + CellPickPage::kRepeatDelay, DebugPage::kNone16);
  st8(self + CellPickPage::kScrollUpRequest, 0);
  st8(self + CellPickPage::kScrollDownRequest, 0);
  c.g_eax = self;
  c.ret(0);
}

// (code): a press on the close box saves and releases the page; any other press picks the cell
// under it, with the half of its row, and arms the auto-repeat.
GUEST_FUNCTION(0x1DE5C0, CellPickPage_OnPointer) {
  const uint32_t self = c.g_ecx;
  if (c.arg(0) == DebugPage::kPress) {
    int32_t x = 0;
    int32_t y = 0;
    page_pointer(x, y);
    if (page_on_close_box(self, x, y)) {
      // Saving comes before the release, because the release may end the page's life. Nothing
      // below touches the page again on this path.
      c.icall_this(site(1), guest_addr::CellPickPage_SaveSettings, self);
      c.icall_this(site(2), guest_addr::Renderer_ReleaseItem, ld32(guest_data::RendererObject),
                   self);
    } else {
      const int32_t col = page_column(self, x);
      const int32_t row = page_row(self, y);
      // The cell is stored twice, as the pick and as the pending cell, and both start equal on a
      // press.
      st16(self + CellPickPage::kPickColumn, static_cast<uint16_t>(col));
      st16(self + CellPickPage::kPendingColumn, static_cast<uint16_t>(col));
      st16(self + CellPickPage::kPickRow, static_cast<uint16_t>(row));
      st16(self + CellPickPage::kPendingRow, static_cast<uint16_t>(row));
      // The row is narrowed to 16 bits and widened again, so the half is worked out from the same
      // value that was stored.
      const int32_t row16 = static_cast<int16_t>(row);
      // The half is 1 for the upper part of the row and 0 for the lower. In row 2 the boundary
      // lies 2.5 cells below the top edge: a press at 2.25 cells gives 1, one at 2.75 gives 0.
      const uint8_t half =
          (y - page_y0(self)) < row16 * TextConsole::kCellPixels + TextConsole::kCellPixels / 2 ? 1
                                                                                                : 0;
      st8(self + CellPickPage::kPickHalf, half);
      st8(self + CellPickPage::kPendingHalf, half);
      // Both values are written again on a press, so a new press restarts the repeat from its
      // first delay.
      st16(self + CellPickPage::kRepeatCountdown, CellPickPage::kFirstRepeat);
      st16(self + CellPickPage::kRepeatDelay, CellPickPage::kRepeatFrames);
    }
  } else {
    page_scroll_request(c, self, CellPickPage::kScrollUpRequest, CellPickPage::kScrollDownRequest);
  }
  // Every path removes the single 4-byte argument.
  c.ret(4);
}

// The text-table page with its own text table of 500 groups and 1000 entries.
GUEST_FUNCTION(0x1DEAB0, TextTablePage_ctor) {
  const uint32_t self = c.g_ecx;
  // This also runs as the first step of the inspector page's constructor, which then replaces the
  // vtable, flags, colour and rectangle. Changes to those here do not reach inspector pages, but
  // the table and the pick fields do.
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  st32(self + DebugPage::kColour, DebugPage::kPageColour);
  st32(self, guest_data::TextTablePage_vtable);
  st32(self + TextConsole::kViewFlags, DebugPage::kTextPageFlags);
  st16(self + TextTablePage::kScroll, 0);
  page_default_rect(self);
  // No settings are loaded here, so the default rectangle goes straight to the console.
  c.icall_this(site(2), guest_addr::Console_SetRect, self, self + TextConsole::kWindowRect);
  st16(self + TextTablePage::kPickColumn, DebugPage::kNone16);
  st16(self + TextTablePage::kPickRow, DebugPage::kNone16);
  st8(self + TextTablePage::kScrollUpRequest, 0);
  st8(self + TextTablePage::kScrollDownRequest, 0);
  c.icall_cdecl(site(3), guest_addr::MemAlloc, NamedTableLayout::kSize, 0u);
  uint32_t table = c.g_eax;
  // If the allocation failed, the constructor call is skipped and zero is stored as the table. The
  // destructor tests for that.
  if (table != 0) {
    c.icall_this(site(4), guest_addr::TextTable_ctor, table, TextTablePage::kTableGroups,
                 TextTablePage::kTableEntries);
  }
  st32(self + TextTablePage::kTable, table);
  c.g_eax = self;
  c.ret(0);
}

// The text table cleared and deleted (the pointer stays), then the console base.
GUEST_FUNCTION(0x1DD640, TextTablePage_dtor) {
  const uint32_t self = c.g_ecx;
  // Derived destructors jump here with their own vtable still in place. Resetting it makes virtual
  // calls from here on resolve to this class, whose fields are still intact.
  st32(self, guest_data::TextTablePage_vtable);
  if (ld32(self + TextTablePage::kTable) != 0) {
    c.icall_this(site(1), guest_addr::NamedTable_Clear, ld32(self + TextTablePage::kTable));
    // The pointer is read again after the clear and tested again, so the delete uses whatever the
    // field holds now. The argument 1 asks the table's deleting destructor to free the memory as
    // well.
    const uint32_t table = ld32(self + TextTablePage::kTable);
    if (table != 0) c.vcall(site(2), table, TextTablePage::kTableDeleteSlot, 1u);
  }
  // ECX is reloaded because the calls above may have changed it. The base destructor then returns
  // directly to this routine's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::ArrayHost_dtor);
}

GUEST_FUNCTION(0x1DEB70, TextTablePage_DeletingDtor) { deleting_dtor(c, site, TextTablePage_dtor); }

// (code): the close box as on the settings page; any other press picks the cell (no half, no
// repeat).
GUEST_FUNCTION(0x1DEDC0, TextTablePage_OnPointer) {
  // The inspector page's handler jumps here with the same argument still on the stack. A scroll
  // code on an inspector page therefore moves its own scroll value and also raises the request
  // bytes below.
  const uint32_t self = c.g_ecx;
  if (c.arg(0) == DebugPage::kPress) {
    int32_t x = 0;
    int32_t y = 0;
    page_pointer(x, y);
    if (page_on_close_box(self, x, y)) {
      // This is a direct call, not a virtual one, so a derived page closed this way runs the
      // text-table save here. The inspector page's own settings are saved by its destructor.
      c.icall_this(site(1), guest_addr::TextTablePage_SaveSettings, self);
      c.icall_this(site(2), guest_addr::Renderer_ReleaseItem, ld32(guest_data::RendererObject),
                   self);
    } else {
      // Negative cells are stored as their low 16 bits: column -1 becomes 0xFFFF.
      st16(self + TextTablePage::kPickColumn, static_cast<uint16_t>(page_column(self, x)));
      st16(self + TextTablePage::kPickRow, static_cast<uint16_t>(page_row(self, y)));
    }
  } else {
    page_scroll_request(c, self, TextTablePage::kScrollUpRequest,
                        TextTablePage::kScrollDownRequest);
  }
  c.ret(4);
}

// The option menu page: its menu bar is a NamedList of three option groups. Without the list (its
// allocation failed) the page has no menu bar and no option tree.
GUEST_FUNCTION(0x1DE6D0, OptionMenuPage_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  st32(self, guest_data::OptionMenuPage_vtable);
  st32(self + TextConsole::kViewFlags, DebugPage::kPageFlags);
  st32(self + DebugPage::kColour, DebugPage::kPageColour);
  // The setting fields get their defaults before the load below, so those the load does not write
  // keep a known value.
  st32(self + OptionMenuPage::kWord632, 0);
  st32(self + OptionMenuPage::kSetting628, 0);
  st16(self + OptionMenuPage::kWord660, 0);
  st32(self + OptionMenuPage::kSetting652, 0);
  st32(self + OptionMenuPage::kSetting656, 0);
  st8(self + OptionMenuPage::kSetting672, OptionMenuPage::kSetting672Default);
  page_default_rect(self);
  c.icall_this(site(2), guest_addr::OptionMenuPage_LoadSettings, self);
  c.icall_this(site(3), guest_addr::Console_SetRect, self, self + TextConsole::kWindowRect);
  st16(self + OptionMenuPage::kPickColumn, DebugPage::kNone16);
  st16(self + OptionMenuPage::kPickRow, DebugPage::kNone16);
  st8(self + OptionMenuPage::kScrollUpRequest, 0);
  st8(self + OptionMenuPage::kScrollDownRequest, 0);
  st8(self + OptionMenuPage::kPressed, 0);
  // The list is allocated after the rectangle is final, because opening its panel further down
  // takes this page as an argument.
  c.icall_cdecl(site(4), guest_addr::MemAlloc, NamedList::kSize, 0u);
  uint32_t list = c.g_eax;
  if (list != 0) {
    c.icall_this(site(5), guest_addr::NamedList_ctor, list);
  }
  // The pointer is stored even when it is zero, so the menu bar field never keeps an old value.
  st32(self + DebugPage::kMenuBar, list);
  if (list != 0) {
    // The flags are set after the list's constructor, which could otherwise overwrite them, and
    // before the panel is opened, so the panel opens on a list in its final state.
    st8(list + NamedList::kRootFlag, 1);
    st8(list + NamedList::kHasPinButton, 0);
    st8(list + NamedList::kHasCloseButton, 1);
    st8(list + NamedList::kPinned, 1);
    c.icall_this(site(6), guest_addr::NamedList_OpenPanel, list, self, 0u, 0u);
    page_menu_add(c, site(7), list, guest_addr::NamedList_Add, guest_data::TextOptionMenuFirstGroup,
                  0);
    // EAX still holds the group the add returned, since the helper restores it after releasing the
    // name. This group is kept as the root of the option tree and gets no entries here.
    st32(self + OptionMenuPage::kFirstChild, c.g_eax);
    page_menu_add(c, site(10), list, guest_addr::NamedList_Add, guest_data::TextContentsMenu, 0);
    const uint32_t g1 = c.g_eax;
    // Groups are added to the list with one routine and leaves to a group with another; the result
    // of a leaf add is not used.
    const uint32_t add = guest_addr::NamedList_AddExisting;
    page_menu_add(c, site(13), g1, add, guest_data::TextOptionMenuContents0, 0);
    page_menu_add(c, site(13), g1, add, guest_data::TextOptionMenuContents1, 1);
    page_menu_add(c, site(13), g1, add, guest_data::TextOptionMenuContents2, 2);
    page_menu_add(c, site(10), list, guest_addr::NamedList_Add, guest_data::TextOptionMenuGroup2,
                  0);
    const uint32_t g2 = c.g_eax;
    // Leaf values are kept apart by group: 0 to 2 for contents, 10 to 14 here, 20 and 21 for the
    // last group. A value alone therefore identifies a leaf, and a new one must not reuse a
    // number.
    page_menu_add(c, site(13), g2, add, guest_data::TextOptionMenuTool0, 10);
    page_menu_add(c, site(13), g2, add, guest_data::TextOptionMenuTool1, 11);
    page_menu_add(c, site(13), g2, add, guest_data::TextOptionMenuTool2, 12);
    page_menu_add(c, site(13), g2, add, guest_data::TextOptionMenuTool3, 13);
    page_menu_add(c, site(13), g2, add, guest_data::TextToolsRebuild, 14);
    page_menu_add(c, site(10), list, guest_addr::NamedList_Add, guest_data::TextOptionMenuGroup3,
                  0);
    const uint32_t g3 = c.g_eax;
    page_menu_add(c, site(13), g3, add, guest_data::TextOptionMenuView0, 20);
    page_menu_add(c, site(13), g3, add, guest_data::TextOptionMenuView1, 21);
  } else {
    st32(self + OptionMenuPage::kFirstChild, 0);
  }
  // These are written on both paths, with or without a menu list.
  st32(self + OptionMenuPage::kWord636, 0xFFFFFFFFu);
  st32(self + OptionMenuPage::kWord640, 0xFFFFFFFFu);
  st32(self + OptionMenuPage::kWord644, 0xFFFFFFFFu);
  st32(self + OptionMenuPage::kWord648, 0);
  c.g_eax = self;
  c.ret(0);
}

// (code): a press picks the cell (no close box) and raises the press flag.
GUEST_FUNCTION(0x1DEA10, OptionMenuPage_OnPointer) {
  const uint32_t self = c.g_ecx;
  if (c.arg(0) == DebugPage::kPress) {
    int32_t x = 0;
    int32_t y = 0;
    page_pointer(x, y);
    // The cell is computed wherever the press falls, inside the page or not, and kept in two
    // copies that start equal.
    const uint16_t col = static_cast<uint16_t>(page_column(self, x));
    const uint16_t row = static_cast<uint16_t>(page_row(self, y));
    st16(self + OptionMenuPage::kPickColumn, col);
    st16(self + OptionMenuPage::kPickColumnCopy, col);
    st16(self + OptionMenuPage::kPickRow, row);
    st16(self + OptionMenuPage::kPickRowCopy, row);
    // The flag goes up after the cell fields are written. This handler does not lower it; the
    // constructor starts it at 0.
    st8(self + OptionMenuPage::kPressed, 1);
  } else {
    page_scroll_request(c, self, OptionMenuPage::kScrollUpRequest,
                        OptionMenuPage::kScrollDownRequest);
  }
  c.ret(4);
}

// The heap strip: the size of the title heaps present at construction.
GUEST_FUNCTION(0x1DEE90, HeapSumPanel_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  // The page colour is zero and the overlay colour goes into the panel's own field instead.
  st32(self + DebugPage::kColour, 0);
  st32(self + HeapSumPanel::kPanelColour, StripPanel::kOverlayColour);
  st32(self, guest_data::HeapSumPanel_vtable);
  st32(self + TextConsole::kViewFlags, HeapSumPanel::kFlags);
  st32(self + HeapSumPanel::kWord624, HeapSumPanel::kWord624Default);
  st8(self + HeapSumPanel::kByte632, 0);
  const uint32_t renderer = ld32(guest_data::RendererObject);
  const int32_t width =
      static_cast<int32_t>(ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenWidth));
  // The same rectangle as page_strip_rect builds, written out here, so a change to the strip
  // layout has to be made in both places.
  const uint32_t rect = self + TextConsole::kWindowRect;
  st32(rect + TextConsole::kRectX, static_cast<uint32_t>(StripPanel::kInset));
  st32(rect + TextConsole::kRectY, static_cast<uint32_t>(StripPanel::kInset));
  st32(rect + TextConsole::kRectWidth, static_cast<uint32_t>(width - StripPanel::kWidthMargin));
  st32(rect + TextConsole::kRectHeight, static_cast<uint32_t>(StripPanel::kHeight));
  st32(self + HeapSumPanel::kTotal, 0);
  const uint32_t heaps[HeapSumPanel::kHeaps] = {guest_data::HeapTable, guest_data::HeapTableSlot1,
                                                guest_data::HeapTableSlot2,
                                                guest_data::HeapTableSlot3};
  // Empty slots are skipped. With regions of 0x1000 and 0x800 in two slots and the other two
  // empty, the total is 0x1800. The sum is 32 bits wide and is not updated if heaps appear later.
  for (uint32_t slot : heaps) {
    const uint32_t heap = ld32(slot);
    if (heap != 0) {
      st32(self + HeapSumPanel::kTotal,
           ld32(self + HeapSumPanel::kTotal) + ld32(heap + Heap::kRegionSize));
    }
  }
  c.g_eax = self;
  c.ret(0);
}

// A page that owns nothing beyond the console base.
GUEST_FUNCTION(0x1DEF60, DebugPage_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::ArrayHost_dtor);
}

// The sample strip: room for 16 records reserved, then a step of 10.
GUEST_FUNCTION(0x1DF9F0, SampleGraphPanel_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  st32(self, guest_data::SampleGraphPanel_vtable);
  // An empty array: no capacity, no records, no block. The growth code below depends on these
  // values, because it reads the capacity, step and block back from the page.
  st32(self + SampleGraphPanel::kCapacity, 0);
  st32(self + SampleGraphPanel::kCount, 0);
  st32(self + SampleGraphPanel::kRecords, 0);
  st32(self + SampleGraphPanel::kStep, SampleGraphPanel::kFirstStep);
  uint32_t capacity = ld32(self + SampleGraphPanel::kCapacity);
  if (capacity < SampleGraphPanel::kReserve) {
    const uint32_t step = ld32(self + SampleGraphPanel::kStep);
    // The step is added until the reserve is covered, so the capacity is a whole number of steps:
    // a step of 4 and a reserve of 10 would give 12. The step must not be zero, or the loop would
    // not end.
    capacity += step;
    while (capacity < SampleGraphPanel::kReserve) capacity += step;
    // The block field is still zero, so this call makes the first allocation. The size is in
    // bytes, capacity times record size.
    c.icall_cdecl(site(2), guest_addr::MemRealloc, ld32(self + SampleGraphPanel::kRecords),
                  capacity * SampleGraphPanel::kRecordSize);
    st32(self + SampleGraphPanel::kRecords, c.g_eax);
    st32(self + SampleGraphPanel::kCapacity, capacity);
  }
  // The first step served the reservation above; growth after construction uses this one.
  st32(self + SampleGraphPanel::kStep, SampleGraphPanel::kReserve);
  st8(self + SampleGraphPanel::kByte653, 0);
  st8(self + SampleGraphPanel::kByte652, 0);
  st8(self + SampleGraphPanel::kByte655, 0);
  st32(self + SampleGraphPanel::kWord656, 0);
  st8(self + SampleGraphPanel::kByte664, 0);
  st32(self + SampleGraphPanel::kWord660, 0);
  st32(self + TextConsole::kViewFlags, HeapSumPanel::kFlags);
  st32(self + DebugPage::kColour, 0);
  st32(self + SampleGraphPanel::kWord640, SampleGraphPanel::kWord640Default);
  st32(self + SampleGraphPanel::kWord644, SampleGraphPanel::kWord644Default);
  st32(self + SampleGraphPanel::kPanelColour, StripPanel::kOverlayColour);
  page_strip_rect(self);
  c.g_eax = self;
  c.ret(0);
}

// The record block freed, then the console base.
DELETING_DTOR_BODY(sample_graph_destroy, SampleGraphPanel_DeletingDtor) {
  const uint32_t self = c.g_ecx;
  // The block is freed while the page's fields can still be read, before the base destructor runs.
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + SampleGraphPanel::kRecords));
  c.icall_this(site(2), guest_addr::ArrayHost_dtor, self);
  c.ret(0);
}

// The destructor body is handed to the shared helper as a function, since this class has no
// separate destructor routine here.
GUEST_FUNCTION(0x1DFB20, SampleGraphPanel_DeletingDtor) {
  deleting_dtor(c, site, sample_graph_destroy);
}

// An inspector page with its own vtable.
GUEST_FUNCTION(0x1DFB50, InspectorPageB_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::InspectorPage_ctor, self);
  // The text-table and inspector constructors have each written their own vtable by now, so this
  // store must come last.
  st32(self, guest_data::InspectorPageB_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Its vtable, then the inspector page's destructor (a tail jump).
GUEST_FUNCTION(0x1DFB70, InspectorPageB_dtor) {
  const uint32_t self = c.g_ecx;
  // The vtable matches the class while its destructor runs. The inspector, text-table and console
  // destructors follow by tail jumps, each of the first two setting its own vtable, and the last
  // returns to the original caller.
  st32(self, guest_data::InspectorPageB_vtable);
  c.g_ecx = self;
  c.ijump(guest_addr::InspectorPage_dtor);
}

GUEST_FUNCTION(0x1DFB80, InspectorPageB_DeletingDtor) {
  // The steps of InspectorPageB_dtor are repeated here with a normal call in place of the jump,
  // because control has to come back to the helper. A change to that destructor must be made here
  // as well.
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::InspectorPageB_vtable);
    c.icall_this(site(1), guest_addr::InspectorPage_dtor, self);
  });
}
