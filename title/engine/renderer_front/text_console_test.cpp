#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/memory.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace text_console_test {

constexpr uint32_t kWin = 0x500000;     // a console window
constexpr uint32_t kFormat = 0x540000;  // format texts
constexpr uint32_t kText = 0x548000;    // a text argument
constexpr uint32_t kRect = 0x54C000;    // a rectangle argument

class TextConsoleTest : public FakeTitleHeapTest {
 protected:
  void set_flags(uint32_t flags) { st32(kWin + TextConsole::kViewFlags, flags); }
  void set_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    put_words(kRect, {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                      static_cast<uint32_t>(h)});
    EXPECT_EQ(call_this(Console_SetRect, kWin, kRect), 4);
  }
  // A window showing a grid of columns x rows cells, all empty, cursor at 0, 0.
  void make_grid(uint16_t columns, uint16_t rows, uint32_t flags = TextConsole::kShowsGrid) {
    st16(kWin + TextConsole::kAttribute, TextConsole::kDefaultAttribute);  // as constructed
    set_flags(flags);
    set_rect(0, 0, 12 * columns, 12 * rows);
  }
  uint16_t columns() const { return ld16(kWin + TextConsole::kColumns); }
  uint16_t rows() const { return ld16(kWin + TextConsole::kRows); }
  uint32_t grid() const { return ld32(kWin + TextConsole::kGrid); }
  uint16_t cell(uint32_t x, uint32_t y) const { return ld16(grid() + 2 * (y * columns() + x)); }
  int32_t cursor_x() const { return lds32(kWin + TextConsole::kCursorX); }
  int32_t cursor_y() const { return lds32(kWin + TextConsole::kCursorY); }
  void set_cursor_raw(uint32_t x, uint32_t y) {
    st32(kWin + TextConsole::kCursorX, x);
    st32(kWin + TextConsole::kCursorY, y);
  }
  // The characters of row y (the low bytes), '.' for a cell without one.
  std::string row_text(uint32_t y) const {
    std::string s;
    for (uint32_t x = 0; x < columns(); ++x) {
      const uint8_t ch = static_cast<uint8_t>(cell(x, y));
      s += ch == 0 ? '.' : static_cast<char>(ch);
    }
    return s;
  }
  // Console_Printf(window, format) with one optional word argument; cdecl, nothing popped.
  void print(uint32_t window, const std::string& format) {
    guest_write_string(kFormat, format);
    EXPECT_EQ(call_std(Console_Printf, window, kFormat), 0);
  }
  void print(const std::string& format) { print(kWin, format); }
};

// --- grid and cursor ----------------------------------------------------------------------------

TEST_F(TextConsoleTest, SetRectBuildsTheGridFromTwelvePixelCells) {
  set_flags(TextConsole::kShowsGrid);
  set_rect(5, 6, 100, 50);  // 8 columns, 4 rows
  EXPECT_EQ(columns(), 8);
  EXPECT_EQ(rows(), 4);
  ASSERT_NE(grid(), 0u);
  EXPECT_EQ(alloc_->call(0).args[0], 8u * 4 * 2);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(cell(x, y), 0xFF00) << x << "," << y;
  EXPECT_EQ(lds32(kWin + TextConsole::kWindowRect + TextConsole::kRectWidth), 100);
  EXPECT_EQ(lds32(kWin + TextConsole::kFirstWindowRect + TextConsole::kRectX), 5);
  // The first rectangle is kept once set.
  set_rect(1, 2, 30, 40);
  EXPECT_EQ(lds32(kWin + TextConsole::kWindowRect + TextConsole::kRectX), 1);
  EXPECT_EQ(lds32(kWin + TextConsole::kFirstWindowRect + TextConsole::kRectX), 5);
  EXPECT_EQ(lds32(kWin + TextConsole::kFirstWindowRect + TextConsole::kRectHeight), 50);
}

TEST_F(TextConsoleTest, WithoutTheGridFlagTheRectangleMakesNoGrid) {
  set_flags(0);
  set_rect(0, 0, 120, 120);
  EXPECT_EQ(grid(), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  EXPECT_EQ(lds32(kWin + TextConsole::kWindowRect + TextConsole::kRectWidth), 120);
}

TEST_F(TextConsoleTest, ResizingKeepsTheTopLeftTextAndTheCursor) {
  make_grid(6, 3);
  print("abcdefghijklmn");
  EXPECT_EQ(cursor_x(), 2);
  EXPECT_EQ(cursor_y(), 2);
  const uint32_t old = grid();
  set_rect(0, 0, 12 * 4, 12 * 2);  // smaller
  EXPECT_EQ(columns(), 4);
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(row_text(0), "abcd");
  EXPECT_EQ(row_text(1), "ghij");
  EXPECT_EQ(cursor_x(), 2);
  EXPECT_EQ(cursor_y(), 2);
  EXPECT_EQ(free_->call(0).args[0], old);
  set_rect(0, 0, 12 * 5, 12 * 3);  // larger: the new cells are empty
  EXPECT_EQ(row_text(0).substr(0, 4), "abcd");
  EXPECT_EQ(cell(4, 0), 0xFF00);
  EXPECT_EQ(cell(0, 2), 0xFF00);
  EXPECT_EQ(static_cast<uint8_t>(cell(3, 1)), 'j');
}

TEST_F(TextConsoleTest, ANarrowRectangleGivesAGridWithoutCells) {
  make_grid(3, 3);
  set_rect(0, 0, 11, 40);
  EXPECT_EQ(columns(), 0);
  EXPECT_EQ(rows(), 3);
  print("text");  // nothing can be written, nothing overruns
  EXPECT_EQ(cursor_y(), 0);
}

TEST_F(TextConsoleTest, ClearEmptiesTheGridAndHomesTheCursor) {
  make_grid(4, 2);
  print("abcde");
  c.g_eax = 0;
  EXPECT_EQ(call_this(Console_Clear, kWin), 0);
  EXPECT_EQ(cell(0, 0), 0xFF00);
  EXPECT_EQ(cell(0, 1), 0xFF00);
  EXPECT_EQ(cursor_x(), 0);
  EXPECT_EQ(cursor_y(), 0);
  // Output off: nothing changes.
  print("xy");
  set_flags(TextConsole::kShowsGrid | TextConsole::kOutputOff);
  call_this(Console_Clear, kWin);
  EXPECT_EQ(static_cast<uint8_t>(cell(0, 0)), 'x');
  EXPECT_EQ(cursor_x(), 2);
}

TEST_F(TextConsoleTest, ClearWithoutAGridCreatesOne) {
  set_flags(TextConsole::kShowsGrid);
  st32(kWin + TextConsole::kWindowRect + TextConsole::kRectWidth, 24);
  st32(kWin + TextConsole::kWindowRect + TextConsole::kRectHeight, 36);
  set_cursor_raw(5, 5);
  call_this(Console_Clear, kWin);
  EXPECT_EQ(columns(), 2);
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(cell(1, 2), 0xFF00);
  EXPECT_EQ(cursor_x(), 0);
  EXPECT_EQ(cursor_y(), 0);
}

TEST_F(TextConsoleTest, SetCursorLimitsToTheLastColumnAndRowIn16Bits) {
  struct Case {
    uint16_t columns, rows;
    uint32_t x, y;
    int32_t want_x, want_y;
  };
  const Case cases[] = {
      {10, 5, 3, 2, 3, 2},
      {10, 5, 10, 9, 9, 4},
      {10, 5, 9, 4, 9, 4},
      {10, 5, 0x10003, 1, 3, 1},  // only the low 16 bits count
      {0, 0, 7, 300, 7, 300},     // no columns or rows: the limit is 0xFFFF
      {0, 0, 0xFFFF, 0x1FFFF, 0xFFFF, 0xFFFF},
  };
  for (const Case& k : cases) {
    st16(kWin + TextConsole::kColumns, k.columns);
    st16(kWin + TextConsole::kRows, k.rows);
    EXPECT_EQ(call_this(Console_SetCursor, kWin, k.x, k.y), 8);
    EXPECT_EQ(cursor_x(), k.want_x) << k.x;
    EXPECT_EQ(cursor_y(), k.want_y) << k.y;
  }
}

TEST_F(TextConsoleTest, ScrollUpMovesTheRowsAndClearsTheLastToZeroCells) {
  make_grid(3, 3);
  print("abcdefghi");  // fills the grid and wraps to row 0
  set_cursor_raw(1, 2);
  call_this(Console_ScrollUp, kWin);
  EXPECT_EQ(row_text(0), "def");
  EXPECT_EQ(row_text(1), "ghi");
  EXPECT_EQ(cell(0, 2), 0x0000);
  EXPECT_EQ(cell(2, 2), 0x0000);
  EXPECT_EQ(cursor_x(), 1);
  EXPECT_EQ(cursor_y(), 1);
}

TEST_F(TextConsoleTest, ScrollingAGridWithoutRowsMovesNothing) {
  set_flags(TextConsole::kShowsGrid);
  set_rect(0, 0, 36, 5);  // 3 columns, no rows
  ASSERT_NE(grid(), 0u);
  call_this(Console_ScrollUp, kWin);
  EXPECT_EQ(cursor_y(), -1);
}

// --- printing -----------------------------------------------------------------------------------

TEST_F(TextConsoleTest, ColourCodesSetTheAttributeOfTheFollowingText) {
  struct Case {
    const char* text;
    uint16_t attribute;
  };
  for (Case k : {Case{"~C123A", 0x1B00}, Case{"~c999A", 0x3F00}, Case{"~C000A", 0x0000},
                 Case{"~C3/0A", 0x3C00}}) {  // '/' is below '0': as a byte it is large, so 3
    make_grid(8, 2);
    st16(kWin + TextConsole::kAttribute, 0xFF00);
    call_this(Console_Clear, kWin);
    print(k.text);
    EXPECT_EQ(ld16(kWin + TextConsole::kAttribute), k.attribute) << k.text;
    EXPECT_EQ(cell(0, 0), k.attribute | 'A') << k.text;
    EXPECT_EQ(cursor_x(), 1) << k.text;
  }
  // The attribute stays for the next call.
  print("B");
  EXPECT_EQ(cell(1, 0), 0x3C00 | 'B');
}

TEST_F(TextConsoleTest, ATildeBeforeAnythingButCPrintsThatCharacterAndStaysInThatState) {
  make_grid(8, 2);
  print("~~x");  // two tildes print one, and the rest is printed as it comes
  EXPECT_EQ(row_text(0).substr(0, 2), "~x");
  call_this(Console_Clear, kWin);
  print("a~\x01\n");  // the control character and the newline become cells
  EXPECT_EQ(cell(0, 0), 0xFF00 | 'a');
  EXPECT_EQ(cell(1, 0), 0xFF01);
  EXPECT_EQ(cell(2, 0), 0xFF0A);
  EXPECT_EQ(cursor_x(), 3);
  EXPECT_EQ(cursor_y(), 0);
}

TEST_F(TextConsoleTest, OnlyCharactersFrom32To182ArePrintedInTheNormalState) {
  make_grid(8, 2);
  print(
      "a\x01\x1F"
      "b\xB6\xB7\xFF"
      "c");
  EXPECT_EQ(row_text(0).substr(0, 4),
            "ab\xB6"
            "c");
  EXPECT_EQ(cursor_x(), 4);
}

TEST_F(TextConsoleTest, LinesWrapAtTheLastColumnAndRowsWrapOrScroll) {
  make_grid(4, 2);
  print("abcd");  // exactly one row: the cursor goes to the next row's start
  EXPECT_EQ(cursor_x(), 0);
  EXPECT_EQ(cursor_y(), 1);
  print("efgh");  // past the last row: back to row 0 without scrolling
  EXPECT_EQ(cursor_y(), 0);
  print("ij");
  EXPECT_EQ(row_text(0), "ijcd");
  EXPECT_EQ(row_text(1), "efgh");

  make_grid(4, 2, TextConsole::kShowsGrid | TextConsole::kScrolls);
  call_this(Console_Clear, kWin);
  print("abcd\nefgh");  // the second row fills: the rows scroll up
  EXPECT_EQ(row_text(0), "efgh");
  EXPECT_EQ(row_text(1), "....");
  EXPECT_EQ(cursor_x(), 0);
  EXPECT_EQ(cursor_y(), 1);
  print("xy\nz");
  EXPECT_EQ(row_text(0), "xy..");
  EXPECT_EQ(static_cast<uint8_t>(cell(0, 1)), 'z');
}

TEST_F(TextConsoleTest, FormattedArgumentsArePrinted) {
  make_grid(16, 2);
  guest_write_string(kText, "hp");
  guest_write_string(kFormat, "%s=%d");
  EXPECT_EQ(call_std(Console_Printf, kWin, kFormat, kText, 42u), 0);
  EXPECT_EQ(row_text(0).substr(0, 5), "hp=42");
}

TEST_F(TextConsoleTest, PrintsThatCannotHappenAreDropped) {
  // A null window, and output switched off.
  print(0, "abc");
  make_grid(4, 2, TextConsole::kShowsGrid | TextConsole::kOutputOff);
  print("abc");
  EXPECT_EQ(cell(0, 0), 0xFF00);
  // No grid yet: the call creates it and prints nothing.
  st32(kWin + TextConsole::kGrid, 0);
  st16(kWin + TextConsole::kColumns, 0);
  st16(kWin + TextConsole::kRows, 0);
  set_flags(TextConsole::kShowsGrid);
  print("abc");
  ASSERT_NE(grid(), 0u);
  EXPECT_EQ(cell(0, 0), 0xFF00);
  EXPECT_EQ(cursor_x(), 0);
}

TEST_F(TextConsoleTest, TextLongerThan512CharactersIsDroppedWhole) {
  make_grid(40, 20);
  guest_write_string(kText, std::string(512, 'x'));
  guest_write_string(kFormat, "%s");
  call_std(Console_Printf, kWin, kFormat, kText);
  EXPECT_EQ(cursor_y(), 12);  // 512 characters: 12 rows and 32 columns
  EXPECT_EQ(cursor_x(), 32);
  call_this(Console_Clear, kWin);
  guest_write_string(kText, std::string(513, 'y'));
  call_std(Console_Printf, kWin, kFormat, kText);
  EXPECT_EQ(cell(0, 0), 0xFF00);
  EXPECT_EQ(cursor_x(), 0);
  EXPECT_EQ(cursor_y(), 0);
  EXPECT_EQ(ld8(guest_data::ConsoleFormatBuffer + 512), 0);  // nothing written past the buffer
}

TEST_F(TextConsoleTest, ACursorOutsideTheGridWritesNoCell) {
  make_grid(4, 2);
  set_rect(0, 0, 24, 12);  // 2 x 1, the cursor stays where it was
  set_cursor_raw(3, 1);
  print("ab");
  EXPECT_EQ(row_text(0), "..");
  EXPECT_EQ(cell(0, 0), 0xFF00);
  EXPECT_EQ(cell(1, 0), 0xFF00);
}

}  // namespace text_console_test
