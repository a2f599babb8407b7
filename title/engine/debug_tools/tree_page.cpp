// The tree pages' drawing: the settings page and the text-table page draw a named table as an
// indented tree, one line per group and entry, with a scroll bar; the pass applies the page's pick
// to the line or bar it hits.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/engine/core/memory.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/named_table.h"
#include "title/engine/debug_tools/settings_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_b.h"

namespace {

// Glyphs of the tree and the scroll bar.
namespace TreeGlyph {
constexpr uint32_t kIndent = 0x92;
constexpr uint32_t kMarker = 0x90;
constexpr uint32_t kLastMarker = 0x91;
// Base code of a group's glyph. tree_draw_group ors the group's open bit into it, which relies on
// that bit being clear in 0x8E.
constexpr uint32_t kClosed = 0x8E;
constexpr uint32_t kUp = 0x87;
constexpr uint32_t kTrack = 0x7F;
constexpr uint32_t kDown = 0x86;
constexpr uint32_t kThumb = 0x88;
constexpr uint32_t kClose = 0x7F;
// Drawn in front of a number that a pick can change; for a colour it stands before each of the
// four components.
constexpr uint32_t kStep = 0x93;
constexpr uint32_t kFlagSet = 0x8A;
constexpr uint32_t kFlagClear = 0x8B;
}  // namespace TreeGlyph

// What tells the two tree pages apart.
struct TreeKind {
  // Chooses the table: the global settings table when true, the one the page points to when false.
  bool settings;
  // Offsets of the page's request bytes, which tree_draw reads and then clears.
  uint32_t up_request;
  uint32_t down_request;
  // Lines moved by one scroll request; picks on the bar have their own distances.
  uint32_t scroll_step;
  // Guest string naming the object under which the open states of this tree's groups are stored.
  uint32_t object_name;
  uint32_t title_format;
};

const TreeKind kCellPickTree = {
    true, CellPickPage::kScrollUpRequest,      CellPickPage::kScrollDownRequest,
    3,    guest_data::SettingsGroupObjectName, guest_data::CellPickPageTitleFormat};
const TreeKind kTextTableTree = {
    false, TextTablePage::kScrollUpRequest,      TextTablePage::kScrollDownRequest,
    1,     guest_data::TextTableGroupObjectName, guest_data::TextTablePageTitleFormat};

// The page fields both trees use (the same offsets in both classes).
constexpr uint32_t kScroll = CellPickPage::kScroll;
// Counts lines from 1 within one draw, including those scrolled out of view, so it is both a
// position and the measure for the scroll bar.
constexpr uint32_t kCounter = CellPickPage::kRowCounter;
constexpr uint32_t kPickColumn = CellPickPage::kPickColumn;
constexpr uint32_t kPickRow = CellPickPage::kPickRow;

uint32_t tree_table(const TreeKind& kind, uint32_t page) {
  return kind.settings ? ld32(guest_data::NamedTableObject) : ld32(page + TextTablePage::kTable);
}

// The 16-bit count is widened to a signed number so that it compares properly with rows above the
// screen, which are negative.
int32_t tree_rows(uint32_t page) { return ld16(page + TextConsole::kRows); }

// The line's row: the counter less the scroll, in 16 bits.
uint16_t tree_line_row(uint32_t page) {
  // A line above the view wraps: counter 1 with scroll 3 gives 0xFFFE, which the callers read as
  // row -2 and skip. With no scroll the first line gets row 1, and row 0 stays free for the title.
  return static_cast<uint16_t>(ld16(page + kCounter) - ld16(page + kScroll));
}

// Has to run once per line whether it was drawn or not. A missed call would put the next line on
// the same row and shift the rows that picks are compared with.
void tree_count_line(uint32_t page) {
  st16(page + kCounter, static_cast<uint16_t>(ld16(page + kCounter) + 1));
}

void tree_cursor(GuestContext& c, uint32_t ret, uint32_t page, uint32_t x, uint32_t y) {
  c.icall_this(ret, guest_addr::Console_SetCursor, page, x, y);
}

void tree_glyph(GuestContext& c, uint32_t ret, uint32_t page, uint32_t glyph) {
  c.icall_cdecl(ret, guest_addr::Console_Printf, page, guest_data::TextCharFormat, glyph);
}

// The start of a line: the line format, the indent glyphs and the marker.
void tree_line_start(GuestContext& c, uint32_t ret, uint32_t page, uint32_t row, uint32_t depth,
                     uint32_t marker) {
  // Uses the four site numbers from ret to ret + 3, so callers that pass site(1) or site(10) go on
  // at site(5) or site(14).
  tree_cursor(c, ret, page, 0, row);
  c.icall_cdecl(ret + 1, guest_addr::Console_Printf, page, guest_data::TextTreeLineStart);
  // At depth 3 this gives two indent glyphs and then the marker, so depth glyphs stand before the
  // text. The test also keeps depth - 1 from wrapping at depth 0, where neither indent nor marker
  // is drawn.
  if (depth > 1) {
    for (uint32_t i = 0; i < depth - 1; ++i) tree_glyph(c, ret + 2, page, TreeGlyph::kIndent);
  }
  if (depth != 0) tree_glyph(c, ret + 3, page, marker);
}

// Stores a group's open state under the key the settings table reads it with.
void tree_store_open(GuestContext& c, uint32_t ret, const TreeKind& kind, uint32_t group,
                     uint32_t open) {
  // The three locals live on the guest stack because the guest functions take their addresses.
  // Each string that is built is released again, and the object is destroyed last.
  GuestLocal object(c, SettingsStore::kObjectSize, 4);
  GuestLocal name(c, SettingsStore::kStringSize, 4);
  GuestLocal key(c, SettingsStore::kStringSize, 4);
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, name.addr(), kind.object_name);
  c.icall_this(ret + 1, guest_addr::NamedObject_ctor, object.addr(), name.addr());
  // The name has served to construct the object and is released here because the same local is
  // filled with the group's name next.
  c.icall_this(ret + 2, guest_addr::RefString_Release, name.addr());
  c.icall_this(ret + 3, guest_addr::RefString_InitFromCStr, name.addr(),
               group + NamedTableGroup::kNameCopy);
  // The key is the group's name followed by the open suffix, so groups with the same name would
  // share one stored state.
  c.icall_cdecl(ret + 4, guest_addr::RefString_ConcatStringCStr, key.addr(), name.addr(),
                guest_data::SettingsGroupOpenKeySuffix);
  c.icall_this(ret + 5, guest_addr::Character_EmptyStateHandler, object.addr(), key.addr(), open);
  c.icall_this(ret + 6, guest_addr::RefString_Release, key.addr());
  c.icall_this(ret + 7, guest_addr::RefString_Release, name.addr());
  c.icall_this(ret + 8, guest_addr::NamedObject_dtor, object.addr());
}

void tree_draw_group(GuestContext& c, GuestSite site, const TreeKind& kind, GuestFn self_fn,
                     GuestFn entry_fn);
void tree_draw(GuestContext& c, GuestSite site, const TreeKind& kind, GuestFn group_fn);

}  // namespace

namespace {

// Draws a group's line and, if it is open, its subgroups and then its entries. The page arrives in
// ecx, with group, depth and marker on the stack. Subgroups go through self_fn and entries through
// entry_fn, which is how both pages share this body. al answers 1 once the lines have reached the
// bottom row, which tells tree_draw to stop.
void tree_draw_group(GuestContext& c, GuestSite site, const TreeKind& kind, GuestFn self_fn,
                     GuestFn entry_fn) {
  const uint32_t page = c.g_ecx;
  const uint32_t group = c.arg(0);
  const uint32_t depth = c.arg(1) & 0xFFFFu;
  const uint32_t marker = c.arg(2) & 0xFFu;
  const int32_t rows = tree_rows(page);
  const uint16_t v = tree_line_row(page);
  const uint32_t flags = group + NamedTableGroup::kFlags;
  // A pick hits the group when it lies on this row in the column equal to depth, just after the
  // indent and marker glyphs. This runs before the drawing, so the same pass already shows the new
  // state.
  if (ld16(page + kPickRow) == v && static_cast<int32_t>(static_cast<int16_t>(
                                        ld16(page + kPickColumn))) == static_cast<int32_t>(depth)) {
    st8(flags, static_cast<uint8_t>(ld8(flags) ^ NamedTableGroup::kOpen));
    // The flag is read again after the toggle, so the new state is what gets stored.
    tree_store_open(c, site(1), kind, group, ld8(flags) & NamedTableGroup::kOpen);
  }
  const int32_t row = static_cast<int16_t>(v);
  // Row 0 belongs to the title. The signed comparison also drops lines scrolled off the top.
  if (row >= 1 && row < rows) {
    tree_line_start(c, site(10), page, v, depth, marker);
    c.icall_cdecl(site(14), guest_addr::Console_Printf, page, guest_data::TextTreeGroupGlyphFormat,
                  (ld8(flags) & NamedTableGroup::kOpen) | TreeGlyph::kClosed);
    c.icall_cdecl(site(15), guest_addr::Console_Printf, page, guest_data::TextStringFormat,
                  group + NamedTableGroup::kNameCopy);
  }
  tree_count_line(page);
  // The contents of a closed group are neither drawn nor counted, so it takes exactly one line.
  // With 25 rows it answers 1 from row 24 on.
  if ((ld8(flags) & NamedTableGroup::kOpen) == 0) {
    c.set_al(row >= rows - 1 ? 1 : 0);
    c.ret(12);
    return;
  }
  // Entries are drawn after the subgroups, so a subgroup can be the last branch only when there
  // are no entries. The 0 used otherwise matches no group, since the loop ends at 0.
  const uint32_t last = ld32(group + NamedTableGroup::kEntryList) != 0
                            ? 0
                            : ld32(group + NamedTableGroup::kChildTail);
  // The subgroups' answers are not looked at: the rest of an open group is still walked and
  // counted after the bottom row is reached.
  for (uint32_t g = ld32(group + NamedTableGroup::kChildren); g != 0;
       g = ld32(g + NamedTableGroup::kNext)) {
    c.call_this(site(16), self_fn, page, g, depth + 1,
                g == last ? TreeGlyph::kLastMarker : TreeGlyph::kMarker);
  }
  // A first pass finds the longest entry name, cut to 8 bits. The entries all get this one width,
  // which lines up their values and also fixes the column where a pick on a setting counts.
  uint32_t width = 0;
  for (uint32_t e = ld32(group + NamedTableGroup::kEntryList); e != 0;
       e = ld32(e + NamedTableEntry::kNext)) {
    const uint32_t n =
        guest_strlen(e + NamedTableEntry::kNameCopy, NamedTableName::kCopyChars + 1) & 0xFFu;
    if (n > width) width = n;
  }
  const uint32_t last_entry = ld32(group + NamedTableGroup::kEntryTail);
  for (uint32_t e = ld32(group + NamedTableGroup::kEntryList); e != 0;
       e = ld32(e + NamedTableEntry::kNext)) {
    c.call_this(site(17), entry_fn, page, e, depth + 1,
                e == last_entry ? TreeGlyph::kLastMarker : TreeGlyph::kMarker, width);
  }
  // Measured after the contents, on the row the next line would take: with 25 rows, a last line on
  // row 23 leaves row 24 and answers 1.
  const int32_t after = static_cast<int16_t>(tree_line_row(page));
  c.set_al(after >= rows - 1 ? 1 : 0);
  c.ret(12);
}

// Draws the lines first, then the scroll bar, then the title. The lines look at the pick while
// they are drawn and the bar looks at it afterwards, so a change of the scroll shows at the next
// draw.
void tree_draw(GuestContext& c, GuestSite site, const TreeKind& kind, GuestFn group_fn) {
  const uint32_t page = c.g_ecx;
  const int32_t rows = tree_rows(page);
  const uint32_t columns = ld16(page + TextConsole::kColumns);
  tree_cursor(c, site(1), page, 0, 1);
  // Must be reset before the first line, since the groups and entries take their rows from it.
  st16(page + kCounter, 1);
  // The first group of the array is the root. It has no line of its own; its children form the top
  // level at depth 0, where the marker passed below is not drawn.
  const uint32_t root =
      ld32(tree_table(kind, page) + NamedTableLayout::kGroups + NamedTableArray::kData);
  uint32_t full = 0;
  // Stops at the first group that reports the bottom row, so the counter then covers the lines
  // walked so far and not the whole table.
  for (uint32_t g = ld32(root + NamedTableGroup::kChildren); g != 0 && full == 0;
       g = ld32(g + NamedTableGroup::kNext)) {
    c.call_this(site(2), group_fn, page, g, 0u, TreeGlyph::kMarker);
    full = c.al();
  }
  const uint32_t scroll_field = page + kScroll;
  // The bar also appears when the remaining lines fit but the view is scrolled; without it there
  // would be no way back up, because requests are handled in here too.
  if (ld16(scroll_field) != 0 || full != 0) {
    const uint32_t col = columns - 1;
    tree_cursor(c, site(3), page, col, 1);
    tree_glyph(c, site(4), page, TreeGlyph::kUp);
    // The up arrow has row 1 and the down arrow row rows - 1, so the track fills rows 2 to rows -
    // 2.
    for (int32_t r = 2; r < rows - 1; ++r) {
      tree_cursor(c, site(5), page, col, static_cast<uint32_t>(r));
      tree_glyph(c, site(6), page, TreeGlyph::kTrack);
    }
    tree_cursor(c, site(7), page, col, static_cast<uint32_t>(rows - 1));
    tree_glyph(c, site(8), page, TreeGlyph::kDown);
    const int32_t scroll = ld16(scroll_field);
    const int32_t counter = ld16(page + kCounter);
    // Maps the scroll onto the track. With 25 rows, counter 46 and scroll 10 the thumb is at 21 ×
    // 10 / 21 + 2 = 12. When the counter does not exceed the rows the thumb goes to the track's
    // end, which also avoids dividing by zero.
    int32_t t = counter > rows ? ((rows - 4) * scroll) / (counter - rows) + 2 : rows - 2;
    if (static_cast<uint16_t>(t) < 2) t = 2;
    // A scroll beyond counter - rows would put the thumb past the track: with the numbers above,
    // scroll 30 gives 32 and is brought back to 23.
    if (static_cast<uint16_t>(t) > static_cast<uint16_t>(rows - 2)) t = rows - 2;
    tree_cursor(c, site(9), page, col, static_cast<uint32_t>(t));
    tree_glyph(c, site(10), page, TreeGlyph::kThumb);
    // In the bar's column the arrows move one line and the track above or below the thumb moves a
    // page; a pick on the thumb itself changes nothing.
    if (static_cast<int32_t>(static_cast<int16_t>(ld16(page + kPickColumn))) ==
        static_cast<int32_t>(col)) {
      const int32_t r = static_cast<int16_t>(ld16(page + kPickRow));
      if (r == 1 && scroll != 0) {
        st16(scroll_field, static_cast<uint16_t>(scroll - 1));
      } else if (r == rows - 1 && full != 0) {
        st16(scroll_field, static_cast<uint16_t>(scroll + 1));
      } else if (r < t) {
        // A page is rows - 2 lines. With 25 rows, scroll 30 becomes 7, while scroll 10 would
        // become -13 and is held at 0, since a negative number would wrap in the 16-bit field.
        const int32_t next = scroll - (rows - 2);
        st16(scroll_field, static_cast<uint16_t>(next < 0 ? 0 : next));
      } else if (r > t) {
        const int32_t limit = counter + 1 - rows;
        const int32_t next = scroll + rows - 2;
        st16(scroll_field, static_cast<uint16_t>(next < limit ? next : limit));
      }
    }
    // Read again because the pick may just have changed it.
    const uint32_t now = ld16(scroll_field);
    if (ld8(page + kind.up_request) != 0 && now != 0) {
      // The step is cut to what is left, so scroll 2 with a step of 3 ends at 0 instead of
      // wrapping. If both requests are set, up wins unless the view is already at the top.
      const uint32_t step = kind.scroll_step < now ? kind.scroll_step : now;
      st16(scroll_field, static_cast<uint16_t>(now - step));
    } else if (ld8(page + kind.down_request) != 0 && full != 0) {
      st16(scroll_field, static_cast<uint16_t>(now + kind.scroll_step));
    }
  }
  // Pick and requests are used up by one draw, whether they hit something or not. Left set, a pick
  // would toggle or step its target again at each draw.
  st16(page + kPickColumn, DebugPage::kNone16);
  st16(page + kPickRow, DebugPage::kNone16);
  st8(page + kind.up_request, 0);
  st8(page + kind.down_request, 0);
  // Clears the two bytes of each cell in row 0 before the title and the close button are printed
  // over it.
  guest_fill(ld32(page + TextConsole::kGrid), 0, 2 * columns);
  tree_cursor(c, site(11), page, 0, 0);
  c.icall_cdecl(site(12), guest_addr::Console_Printf, page, kind.title_format);
  tree_cursor(c, site(13), page, columns - 2, 0);
  c.icall_cdecl(site(14), guest_addr::Console_Printf, page, guest_data::TextCloseButtonFormat,
                TreeGlyph::kClose);
  c.g_eax = 1;
  c.ret(0);
}

}  // namespace

namespace {

// The value handlers of the settings entry line, in the order of their addresses.
enum class SettingKind { kU8, kU16, kU32, kS8, kS16, kS32, kFloat, kFlag, kColour, kNone };

// Turns a handler address from the guest's jump table into a kind. The position in this list is
// cast straight to SettingKind, so both must keep the same order, and an address not in the list
// gives kNone.
SettingKind setting_kind(uint32_t handler) {
  const uint32_t handlers[9] = {guest_addr::CellPickPage_DrawEntryLine_Entry1DDC4B,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DDD26,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DDDE4,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DDE8B,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DDF49,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DE017,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DE0E7,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DE260,
                                guest_addr::CellPickPage_DrawEntryLine_Entry1DE323};
  for (uint32_t i = 0; i < 9; ++i) {
    if (handlers[i] == handler) return static_cast<SettingKind>(i);
  }
  return SettingKind::kNone;
}

// An integer step within [minimum, maximum]: down when value <= minimum + step takes the minimum,
// up when value >= maximum - step takes the maximum.
template <class T>
T setting_step(T value, T minimum, T maximum, T step, bool up) {
  // Comparing with the limit less the step avoids overshooting: 250 with maximum 255 and step 10
  // is at or above 245 and becomes 255. The 8-bit and 16-bit kinds are passed as int32_t, so the
  // sums do not wrap at the variable's own width.
  if (up) return value >= static_cast<T>(maximum - step) ? maximum : static_cast<T>(value + step);
  return value <= static_cast<T>(minimum + step) ? minimum : static_cast<T>(value - step);
}

// The widening of the new value for the store, chosen by the title's second table.
uint32_t setting_widened(uint32_t widening, uint32_t variable) {
  if (widening == guest_addr::CellPickPage_DrawEntryLine_Entry1DE50C) return ld8(variable);
  if (widening == guest_addr::CellPickPage_DrawEntryLine_Entry1DE511) return ld16(variable);
  // Here a byte of 0xFF becomes 0xFFFFFFFF, where the first branch gives 0xFF.
  if (widening == guest_addr::CellPickPage_DrawEntryLine_Entry1DE526) {
    return static_cast<uint32_t>(lds8(variable));
  }
  return ld32(variable);
}

}  // namespace

// (entry, depth, marker, name width): one setting of the settings table with its value; a pick on
// the value steps, toggles or edits it within its range, and a persisted setting is stored.
GUEST_FUNCTION(0x1DDB80, CellPickPage_DrawEntryLine) {
  // The line is printed with the value as it was before the pick; the pick is applied afterwards,
  // so a changed value appears at the next draw.
  const uint32_t page = c.g_ecx;
  const uint32_t entry = c.arg(0);
  const uint32_t depth = c.arg(1);
  const uint32_t width = c.arg(3) & 0xFFu;
  const uint16_t v = tree_line_row(page);
  const int32_t row = static_cast<int16_t>(v);
  // A line outside the view is counted and left, so a pick cannot reach a setting that is not
  // shown.
  if (row < 1 || row >= tree_rows(page)) {
    tree_count_line(page);
    c.ret(16);
    return;
  }
  tree_line_start(c, site(1), page, v, depth, c.arg(2) & 0xFFu);
  const uint32_t printf = guest_addr::Console_Printf;
  c.icall_cdecl(site(5), printf, page, guest_data::TextSettingLineEnd);
  const uint32_t table = ld32(guest_data::NamedTableObject);
  // For a setting, the entry's value word is an index into the settings records, which hold type,
  // range and step; its pointer word is the address of the variable.
  const uint32_t record = ld32(table + SettingsTableLayout::kRecords + SettingRecordArray::kData) +
                          ld32(entry + NamedTableEntry::kValue) * SettingRecord::kSize;
  const uint32_t type = ld32(record + SettingRecord::kType);
  const uint32_t name = entry + NamedTableEntry::kNameCopy;
  // One unsigned comparison covers both ends: a type below the first one wraps to a huge number
  // and fails like one that is too high.
  if (type - SettingAccess::kFirstType >= SettingAccess::kTypes) {
    c.icall_cdecl(site(6), printf, page, guest_data::TextSettingUnknownTypeFormat, width, name);
    tree_count_line(page);
    c.ret(16);
    return;
  }
  const uint32_t handler = ld32(guest_data::CellPickPage_DrawEntryLine_JumpTable + 4 * (type - 1));
  const SettingKind kind = setting_kind(handler);
  if (kind == SettingKind::kNone) {
    // A handler without a kind here takes over the rest of the line, so the line is not counted
    // and the arguments are not popped on this path.
    c.ijump(handler, 16);
    return;
  }
  // Without a range a setting is read-only: it gets the plain format and skips the pick.
  const bool editable = (ld8(entry + NamedTableEntry::kFlags) & SettingFlags::kRanged) != 0;
  const uint32_t var = ld32(entry + NamedTableEntry::kPointer);
  // Kept as raw words because their meaning depends on the kind; the integers cast them and the
  // float copies their bits.
  const uint32_t min_word = ld32(record + SettingRecord::kMin);
  const uint32_t max_word = ld32(record + SettingRecord::kMax);
  const uint32_t step_word = ld32(record + SettingRecord::kStep);
  // The line.
  switch (kind) {
    case SettingKind::kU8:
    case SettingKind::kU16:
    case SettingKind::kU32:
    case SettingKind::kS8:
    case SettingKind::kS16:
    case SettingKind::kS32: {
      uint32_t value = 0;
      // Reads just the variable's own width, so neighbouring bytes stay out of the value. Signed
      // kinds are sign-extended, and a byte of 0xFE goes to the printout as -2.
      switch (kind) {
        case SettingKind::kU8:
          value = ld8(var);
          break;
        case SettingKind::kU16:
          value = ld16(var);
          break;
        case SettingKind::kU32:
          value = ld32(var);
          break;
        case SettingKind::kS8:
          value = static_cast<uint32_t>(lds8(var));
          break;
        case SettingKind::kS16:
          value = static_cast<uint32_t>(lds16(var));
          break;
        default:
          value = ld32(var);
          break;
      }
      const bool is_signed =
          kind == SettingKind::kS8 || kind == SettingKind::kS16 || kind == SettingKind::kS32;
      if (editable) {
        // The edit format takes one argument more, the step glyph before the value, so format and
        // argument list have to be changed together.
        c.icall_cdecl(
            site(6), printf, page,
            is_signed ? guest_data::SettingSignedEditFormat : guest_data::SettingUnsignedEditFormat,
            width, name, TreeGlyph::kStep, value);
      } else {
        c.icall_cdecl(
            site(6), printf, page,
            is_signed ? guest_data::SettingSignedFormat : guest_data::SettingUnsignedFormat, width,
            name, value);
      }
      break;
    }
    case SettingKind::kFloat: {
      c.icall_cdecl(site(7), guest_addr::Float_Identity, ldf32(var));
      // The float comes back on the FPU stack and has to be popped here, or the stack would stay
      // one value deeper after each such line.
      const double shown = c.fpop();
      if (editable) {
        c.icall_cdecl(site(6), printf, page, guest_data::SettingFloatEditFormat, width, name,
                      TreeGlyph::kStep, shown);
      } else {
        c.icall_cdecl(site(6), printf, page, guest_data::SettingFloatFormat, width, name, shown);
      }
      break;
    }
    case SettingKind::kFlag: {
      const bool set = ld8(var) != 0;
      const uint32_t text = set ? guest_data::TextFlagSet : guest_data::TextFlagClear;
      if (editable) {
        c.icall_cdecl(site(6), printf, page, guest_data::SettingFlagEditFormat, width, name,
                      set ? TreeGlyph::kFlagSet : TreeGlyph::kFlagClear, text);
      } else {
        c.icall_cdecl(site(6), printf, page, guest_data::SettingFlagFormat, width, name, text);
      }
      break;
    }
    // Only a colour gets here, since kNone has already left. Its four bytes are shown in memory
    // order, lowest address first.
    default: {
      const uint32_t word = ld32(var);  // b0 at the lowest address
      const uint32_t b0 = word & 0xFFu, b1 = (word >> 8) & 0xFFu, b2 = (word >> 16) & 0xFFu,
                     b3 = word >> 24;
      if (editable) {
        c.icall_cdecl(site(6), printf, page, guest_data::SettingColourEditFormat, width, name,
                      TreeGlyph::kStep, b0, TreeGlyph::kStep, b1, TreeGlyph::kStep, b2,
                      TreeGlyph::kStep, b3);
      } else {
        c.icall_cdecl(site(6), printf, page, guest_data::SettingColourFormat, width, name, b0, b1,
                      b2, b3);
      }
      break;
    }
  }
  if (!editable) {
    tree_count_line(page);
    c.ret(16);
    return;
  }
  // The pick.
  const bool on_row = ld16(page + kPickRow) == v;
  const int32_t column = static_cast<int16_t>(ld16(page + kPickColumn));
  // The column right of the name where a pick counts: depth 1 and name width 12 give 15. It
  // depends on the layout of the edit formats and has to move with them.
  const int32_t base = static_cast<int32_t>(depth + width + 2);
  const bool up = ld8(page + CellPickPage::kPickHalf) != 0;
  // A colour has four such columns, so here its row is enough and the column is checked per
  // component below. A pick elsewhere on the row writes the same word back.
  bool applies = on_row && (kind == SettingKind::kColour || column == base);
  if (applies) {
    switch (kind) {
      case SettingKind::kU8:
        // The step is cut to the variable's width while the limits are used as whole signed words;
        // the signed kinds below sign-extend their step instead.
        st8(var, static_cast<uint8_t>(setting_step<int32_t>(
                     ld8(var), static_cast<int32_t>(min_word), static_cast<int32_t>(max_word),
                     static_cast<int32_t>(step_word & 0xFFu), up)));
        break;
      case SettingKind::kU16:
        st16(var, static_cast<uint16_t>(setting_step<int32_t>(
                      ld16(var), static_cast<int32_t>(min_word), static_cast<int32_t>(max_word),
                      static_cast<int32_t>(step_word & 0xFFFFu), up)));
        break;
      case SettingKind::kU32:
        // Stays unsigned throughout, because values from 0x80000000 up would compare as negative
        // in int32_t.
        st32(var, setting_step<uint32_t>(ld32(var), min_word, max_word, step_word, up));
        break;
      case SettingKind::kS8:
        st8(var, static_cast<uint8_t>(setting_step<int32_t>(
                     lds8(var), static_cast<int32_t>(min_word), static_cast<int32_t>(max_word),
                     static_cast<int8_t>(step_word), up)));
        break;
      case SettingKind::kS16:
        st16(var, static_cast<uint16_t>(setting_step<int32_t>(
                      lds16(var), static_cast<int32_t>(min_word), static_cast<int32_t>(max_word),
                      static_cast<int16_t>(step_word), up)));
        break;
      case SettingKind::kS32:
        st32(var, static_cast<uint32_t>(setting_step<int32_t>(
                      lds32(var), static_cast<int32_t>(min_word), static_cast<int32_t>(max_word),
                      static_cast<int32_t>(step_word), up)));
        break;
      case SettingKind::kFloat: {
        const float value = ldf32(var);
        float limit;
        if (up) {
          std::memcpy(&limit, &max_word, sizeof limit);
          // Comparisons with NaN are false, so NaN is tested by name: a NaN value or limit takes
          // the limit's word instead of being stepped. The word is stored raw, which keeps its
          // exact bits.
          if (value >= limit || std::isnan(value) || std::isnan(limit)) {
            st32(var, max_word);
          } else {
            stf32(var, value + ldf32(record + SettingRecord::kStep));
          }
        } else {
          std::memcpy(&limit, &min_word, sizeof limit);
          if (limit >= value || std::isnan(value) || std::isnan(limit)) {
            st32(var, min_word);
          } else {
            stf32(var, value - ldf32(record + SettingRecord::kStep));
          }
        }
        break;
      }
      case SettingKind::kFlag:
        // A nonzero byte counts as set, so 5 becomes 0 and the next pick makes it 1.
        st8(var, ld8(var) == 0 ? 1 : 0);
        break;
      default: {
        const uint32_t word = ld32(var);
        uint32_t bytes[4] = {word & 0xFFu, (word >> 8) & 0xFFu, (word >> 16) & 0xFFu, word >> 24};
        for (uint32_t k = 0; k < 4; ++k) {
          // The components lie five columns apart: with base 15 they answer at columns 15, 20, 25
          // and 30.
          if (column != base + static_cast<int32_t>(5 * k)) continue;
          if (up) {
            // Components move by 1 and stop at 0 and 255; the record's range and step are not used
            // for colours.
            if (bytes[k] < 0xFF) ++bytes[k];
          } else if (bytes[k] != 0) {
            --bytes[k];
          }
        }
        st32(var, bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24));
        break;
      }
    }
  }
  // Runs after the variable has been changed, so the new value is what gets stored.
  if (applies && (ld8(entry + NamedTableEntry::kFlags) & SettingFlags::kPersisted) != 0) {
    GuestLocal object(c, SettingsStore::kObjectSize, 4);
    GuestLocal temp(c, SettingsStore::kStringSize, 4);
    GuestLocal key(c, SettingsStore::kStringSize, 4);
    c.icall_this(site(8), guest_addr::RefString_InitFromCStr, temp.addr(),
                 guest_data::TextSettingsObjectName);
    c.icall_this(site(9), guest_addr::NamedObject_ctor, object.addr(), temp.addr());
    c.icall_this(site(10), guest_addr::RefString_Release, temp.addr());
    // The entry holds its group as a 16-bit index into the table's group array, not as an address.
    const uint32_t group = ld32(table + NamedTableLayout::kGroups + NamedTableArray::kData) +
                           ld16(entry + NamedTableEntry::kGroup) * NamedTableGroup::kSize;
    // The key is built as group name, separator and entry name, so renaming a group or an entry
    // leads to a different key.
    c.icall_this(site(11), guest_addr::RefString_InitFromCStr, key.addr(),
                 group + NamedTableGroup::kNameCopy);
    c.icall_this(site(12), guest_addr::RefString_AppendCStr, key.addr(),
                 guest_data::TextKeySeparator);
    c.icall_this(site(13), guest_addr::RefString_AppendCStr, key.addr(), name);
    // Indexed by type like the jump table, this second table says how the variable is widened to
    // the 32-bit word that is stored.
    const uint32_t widening =
        ld32(guest_data::CellPickPage_DrawEntryLine_WidenTable + 4 * (type - 1));
    c.icall_this(site(14), guest_addr::Character_EmptyStateHandler, object.addr(), key.addr(),
                 setting_widened(widening, var));
    c.icall_this(site(15), guest_addr::RefString_Release, key.addr());
    c.icall_this(site(16), guest_addr::NamedObject_dtor, object.addr());
  }
  tree_count_line(page);
  c.ret(16);
}

// (entry, depth, marker, name width): one entry line of the text table, display only.
GUEST_FUNCTION(0x1DEBC0, TextTablePage_DrawEntryLine) {
  const uint32_t page = c.g_ecx;
  const uint32_t entry = c.arg(0);
  const uint32_t depth = c.arg(1);
  const uint32_t width = c.arg(3) & 0xFFu;
  const uint16_t v = tree_line_row(page);
  const int32_t row = static_cast<int16_t>(v);
  // As on the settings page, a line outside the view is skipped but still counted below.
  if (row >= 1 && row < tree_rows(page)) {
    tree_line_start(c, site(1), page, v, depth, c.arg(2) & 0xFFu);
    c.icall_cdecl(site(5), guest_addr::Console_Printf, page, guest_data::TextSettingLineEnd);
    // In this table the value word holds the entry's type and the pointer word the value itself;
    // for text it is the address of a string object.
    const uint32_t type = ld32(entry + NamedTableEntry::kValue);
    const uint32_t value = ld32(entry + NamedTableEntry::kPointer);
    const uint32_t name = entry + NamedTableEntry::kNameCopy;
    // The same 32 bits seen as a float. They are widened to double for printing, as a variadic
    // call expects.
    float as_float;
    std::memcpy(&as_float, &value, sizeof as_float);
    // The text of a text entry: the characters of the RefString at the value word.
    auto text_of = [&]() {
      const uint32_t chars = ld32(value);
      return chars != 0 ? chars : guest_data::TextEmpty;
    };
    const uint32_t printf = guest_addr::Console_Printf;
    switch (type) {
      // With the flag bit the line shows the name padded to the common width and then the value;
      // the cases without it print the value alone.
      case NamedTableEntry::kFlagBit | 0:
        c.icall_cdecl(site(6), printf, page, guest_data::SettingUnsignedFormat, width, name, value);
        break;
      case NamedTableEntry::kFlagBit | 1:
        c.icall_cdecl(site(6), printf, page, guest_data::SettingFloatFormat, width, name,
                      static_cast<double>(as_float));
        break;
      case NamedTableEntry::kFlagBit | 2:
        c.icall_cdecl(site(6), printf, page, guest_data::SettingFlagFormat, width, name, text_of());
        break;
      case 0:
        c.icall_cdecl(site(6), printf, page, guest_data::TextEntryNumberFormat, value);
        break;
      case 1:
        c.icall_cdecl(site(6), printf, page, guest_data::TextEntryFloatFormat,
                      static_cast<double>(as_float));
        break;
      case 2:
        c.icall_cdecl(site(6), printf, page, guest_data::TextEntryTextFormat, text_of());
        break;
      // A type outside the six above prints just the name.
      default:
        c.icall_cdecl(site(6), printf, page, guest_data::TextEntryLabelFormat, width, name);
        break;
    }
  }
  tree_count_line(page);
  c.ret(16);
}

// Passes itself as self_fn, so subgroups come back through this same guest function with the
// settings page's entry drawer.
GUEST_FUNCTION(0x1DEF80, CellPickPage_DrawGroup) {
  tree_draw_group(c, site, kCellPickTree, CellPickPage_DrawGroup, CellPickPage_DrawEntryLine);
}
// Entries of this page ignore picks, but its groups still open and close, and their state is
// stored under the text table's own object name.
GUEST_FUNCTION(0x1DF1E0, TextTablePage_DrawGroup) {
  tree_draw_group(c, site, kTextTableTree, TextTablePage_DrawGroup, TextTablePage_DrawEntryLine);
}
// Takes no stack arguments; the page in ecx must be one whose scroll, counter and pick fields are
// ready to be read.
GUEST_FUNCTION(0x1DF440, CellPickPage_Draw) {
  tree_draw(c, site, kCellPickTree, CellPickPage_DrawGroup);
}
// Same pass with the table taken from the page and one line per scroll request instead of three.
GUEST_FUNCTION(0x1DF710, TextTablePage_Draw) {
  tree_draw(c, site, kTextTableTree, TextTablePage_DrawGroup);
}
