// The character grid of a console window: clearing, cursor placement, resizing to the window's
// rectangle, scrolling and formatted printing with colour codes.
#include "runtime/core/guest.h"
#include "title/engine/core/memory.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

uint32_t console_cell_count(uint16_t columns, uint16_t rows) {
  return static_cast<uint32_t>(columns) * rows;
}

void console_fill_cells(uint32_t grid, uint32_t count, uint16_t cell) {
  for (uint32_t i = count; i > 0; --i) st16(grid + 2 * (i - 1), cell);
}

enum class PrintState { kNormal, kTilde, kColour };

}  // namespace

// Fills the grid with empty cells and puts the cursor at 0, 0; without a grid it sizes one
// instead (Console_UpdateSize); nothing while output is off.
GUEST_FUNCTION(0x1B7EB0, Console_Clear) {
  const uint32_t self = c.g_ecx;
  if ((ld32(self + TextConsole::kViewFlags) & TextConsole::kOutputOff) != 0) {
    c.ret(0);
    return;
  }
  const uint32_t grid = ld32(self + TextConsole::kGrid);
  if (grid == 0) {
    c.call_this(site(1), Console_UpdateSize, self);
    c.ret(0);
    return;
  }
  console_fill_cells(
      grid, console_cell_count(ld16(self + TextConsole::kColumns), ld16(self + TextConsole::kRows)),
      TextConsole::kEmptyCell);
  st32(self + TextConsole::kCursorX, 0);
  st32(self + TextConsole::kCursorY, 0);
  c.ret(0);
}

// (x, y: the low 16 bits of each word): the cursor, each coordinate limited to the last column or
// row in 16-bit unsigned arithmetic (with no columns the limit is 0xFFFF). Pops 8.
GUEST_FUNCTION(0x1B7F10, Console_SetCursor) {
  const uint32_t self = c.g_ecx;
  const uint16_t x = static_cast<uint16_t>(c.arg(0));
  const uint16_t y = static_cast<uint16_t>(c.arg(1));
  const uint16_t last_column = static_cast<uint16_t>(ld16(self + TextConsole::kColumns) - 1);
  const uint16_t last_row = static_cast<uint16_t>(ld16(self + TextConsole::kRows) - 1);
  st32(self + TextConsole::kCursorX, x <= last_column ? x : last_column);
  st32(self + TextConsole::kCursorY, y <= last_row ? y : last_row);
  c.ret(8);
}

// While the window shows its grid: sizes the grid to the rectangle in 12-pixel cells. A first
// grid starts empty with the cursor at 0, 0 (through Console_Clear); a grid of another size is
// rebuilt keeping the overlapping top-left text and the cursor. A grid that cannot be allocated
// (or whose size does not fit in 32 bits) leaves the console as it was, so that no cell is
// written outside a grid.
GUEST_UNPLACED(Console_UpdateSize) {
  const uint32_t self = c.g_ecx;
  if ((ld32(self + TextConsole::kViewFlags) & TextConsole::kShowsGrid) == 0) {
    c.ret(0);
    return;
  }
  const auto columns = static_cast<uint16_t>(
      lds32(self + TextConsole::kWindowRect + TextConsole::kRectWidth) / TextConsole::kCellPixels);
  const auto rows = static_cast<uint16_t>(
      lds32(self + TextConsole::kWindowRect + TextConsole::kRectHeight) / TextConsole::kCellPixels);
  const uint16_t old_columns = ld16(self + TextConsole::kColumns);
  const uint16_t old_rows = ld16(self + TextConsole::kRows);
  if (columns == old_columns && rows == old_rows) {
    c.ret(0);
    return;
  }
  const uint64_t bytes = uint64_t{columns} * rows * 2;
  uint32_t grid = 0;
  if (bytes <= 0xFFFFFFFFu) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, static_cast<uint32_t>(bytes), 0u);
    grid = c.g_eax;
  }
  if (grid == 0) {
    c.ret(0);
    return;
  }
  const uint32_t old = ld32(self + TextConsole::kGrid);
  console_fill_cells(grid, console_cell_count(columns, rows), TextConsole::kEmptyCell);
  if (old == 0) {
    st32(self + TextConsole::kGrid, grid);
    st16(self + TextConsole::kColumns, columns);
    st16(self + TextConsole::kRows, rows);
    c.call_this(site(2), Console_Clear, self);
    c.ret(0);
    return;
  }
  const uint16_t keep_rows = old_rows < rows ? old_rows : rows;
  const uint16_t keep_columns = old_columns < columns ? old_columns : columns;
  for (uint32_t row = 0; row < keep_rows; ++row) {
    guest_copy(grid + 2 * row * columns, old + 2 * row * old_columns, 2u * keep_columns);
  }
  st16(self + TextConsole::kColumns, columns);
  st16(self + TextConsole::kRows, rows);
  c.icall_cdecl(site(3), guest_addr::MemFree, old);
  st32(self + TextConsole::kGrid, grid);
  c.ret(0);
}

// Moves every row up by one, clears the last row to zero cells (not the empty cell) and moves the
// cursor up a row; without a grid it sizes one instead. A grid without rows has nothing to move.
GUEST_UNPLACED(Console_ScrollUp) {
  const uint32_t self = c.g_ecx;
  const uint32_t grid = ld32(self + TextConsole::kGrid);
  if (grid == 0) {
    c.call_this(site(1), Console_UpdateSize, self);
    c.ret(0);
    return;
  }
  const uint16_t columns = ld16(self + TextConsole::kColumns);
  const uint16_t rows = ld16(self + TextConsole::kRows);
  if (rows != 0) {
    const uint32_t moved = console_cell_count(columns, static_cast<uint16_t>(rows - 1));
    guest_copy(grid, grid + 2u * columns, 2 * moved);
    console_fill_cells(grid + 2 * moved, columns, 0);
  }
  st32(self + TextConsole::kCursorY, ld32(self + TextConsole::kCursorY) - 1);
  c.ret(0);
}

// cdecl (window, format, ...): formats the text into the shared buffer (dropped whole when longer
// than 512 characters) and prints it at the cursor. '~' followed by 'C' or 'c' and three digits
// sets the colour attribute (red, green, blue levels 0 to 3); '~' followed by anything else
// prints that character, and the rest of the text is then printed as it is, codes below 32 and
// newlines included. Cells are written only inside the grid.
GUEST_FUNCTION(0x1B8180, Console_Printf) {
  const uint32_t self = c.arg(0);
  if (self == 0 || (ld32(self + TextConsole::kViewFlags) & TextConsole::kOutputOff) != 0) {
    c.ret(0);
    return;
  }
  if (ld32(self + TextConsole::kGrid) == 0) {
    c.call_this(site(1), Console_UpdateSize, self);
    c.ret(0);
    return;
  }
  const uint32_t format = c.arg(1);
  const uint32_t args = c.g_esp + 12;
  c.ucall_cdecl(site(2), guest_unplaced::Crt_vsnprintf, guest_data::ConsoleFormatBuffer,
                TextConsole::kFormatLimit, format, args);
  if (static_cast<int32_t>(c.g_eax) < 0 || c.g_eax > TextConsole::kFormatLimit) {
    c.ret(0);
    return;
  }

  auto put_cell = [&](uint8_t ch) {
    const uint32_t grid = ld32(self + TextConsole::kGrid);
    const int32_t x = lds32(self + TextConsole::kCursorX);
    const int32_t y = lds32(self + TextConsole::kCursorY);
    const uint16_t columns = ld16(self + TextConsole::kColumns);
    const uint16_t rows = ld16(self + TextConsole::kRows);
    if (grid != 0 && x >= 0 && y >= 0 && x < columns && y < rows) {
      st16(grid + 2 * (static_cast<uint32_t>(y) * columns + static_cast<uint32_t>(x)),
           static_cast<uint16_t>(ld16(self + TextConsole::kAttribute) | ch));
    }
  };
  auto new_line = [&]() {
    st32(self + TextConsole::kCursorX, 0);
    const uint32_t y = ld32(self + TextConsole::kCursorY) + 1;
    st32(self + TextConsole::kCursorY, y);
    if (y == ld16(self + TextConsole::kRows)) {
      if ((ld32(self + TextConsole::kViewFlags) & TextConsole::kScrolls) != 0) {
        c.call_this(site(3), Console_ScrollUp, self);
      } else {
        st32(self + TextConsole::kCursorY, 0);
      }
    }
  };
  auto advance = [&]() {
    const uint32_t x = ld32(self + TextConsole::kCursorX) + 1;
    st32(self + TextConsole::kCursorX, x);
    if (x == ld16(self + TextConsole::kColumns)) new_line();
  };

  const uint32_t length = c.g_eax;
  PrintState state = PrintState::kNormal;
  uint32_t remaining = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t ch = ld8(guest_data::ConsoleFormatBuffer + i);
    if (ch == 0) break;
    switch (state) {
      case PrintState::kNormal:
        if (ch == '~') {
          state = PrintState::kTilde;
        } else if (ch >= TextConsole::kFirstPrinted && ch <= TextConsole::kLastPrinted) {
          put_cell(ch);
          advance();
        } else if (ch == '\n') {
          new_line();
        }
        break;
      case PrintState::kTilde:
        if (ch == 'C' || ch == 'c') {
          st16(self + TextConsole::kAttribute, 0);
          remaining = 2;
          state = PrintState::kColour;
        } else {
          put_cell(ch);
          advance();
        }
        break;
      case PrintState::kColour: {
        const uint8_t d = static_cast<uint8_t>(ch - '0');
        const uint32_t v = d < 3 ? d : 3;
        st16(self + TextConsole::kAttribute,
             static_cast<uint16_t>(ld16(self + TextConsole::kAttribute) |
                                   (v << (2 * remaining + 8))));
        if (remaining == 0) state = PrintState::kNormal;
        --remaining;
        break;
      }
    }
  }
  c.ret(0);
}

// (rectangle {x, y, width, height}): the window's rectangle, also its first one while that is
// all zero; then the grid follows it. Pops 4.
GUEST_FUNCTION(0x1BC7E0, Console_SetRect) {
  const uint32_t self = c.g_ecx;
  const uint32_t rect = c.arg(0);
  const uint32_t fields[] = {TextConsole::kRectX, TextConsole::kRectY, TextConsole::kRectWidth,
                             TextConsole::kRectHeight};
  guest_copy(self + TextConsole::kWindowRect, rect, 16);
  bool first_unset = true;
  for (uint32_t f : fields)
    first_unset = first_unset && ld32(self + TextConsole::kFirstWindowRect + f) == 0;
  if (first_unset) {
    guest_copy(self + TextConsole::kFirstWindowRect, self + TextConsole::kWindowRect, 16);
  }
  c.call_this(site(1), Console_UpdateSize, self);
  c.ret(4);
}
