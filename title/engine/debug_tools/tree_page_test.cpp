/*
 * Runs the debug tree page's drawing functions on a page record and a named table built by hand in
 * guest memory, then checks what was printed and what was written back. The console calls are
 * faked: a cursor move leaves its row in row_, and the prints that follow are recorded under that
 * row. A test adds groups and entries, sets the scroll, counter and pick words of the page, calls
 * a draw function and reads the recorded output. SettingLineTest adds handler tables and range
 * records so that single setting lines can be edited by a pick. out_ and rows_printed_ grow
 * together, so both need clearing before rows are read again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/debug_tools/named_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_b.h"

namespace tree_page_test {

// The blocks lie 0x10000 bytes apart, so they stay separate as long as each one keeps below that
// size.
constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kGrid = 0x410000;
constexpr uint32_t kTable = 0x420000;
constexpr uint32_t kTexts = 0x430000;
constexpr uint32_t kVars = 0x440000;

// One console output: a cursor move (format 0) or a print with its first arguments.
struct Out {
  uint32_t format;
  // For a cursor move the second element is the row. For a print, element 0 is the first value
  // after the format, and six words are taken however many the format uses, so the trailing ones
  // may mean nothing.
  std::vector<uint32_t> args;
};

class TreePageTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    guest_write_string(guest_data::NamedTableRootName, "root");
    // Only slots 2, 5 and 6 get a function. The rest stay zero, so a virtual call through one of
    // them would not reach a table method.
    std::vector<uint32_t> slots(7, 0);
    slots[2] = guest_addr::NamedTable_GetGroup;
    slots[5] = guest_addr::NamedTable_AddEntry;
    slots[6] = guest_addr::NamedTable_RemoveEntry;
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::NamedTable_vtable + 4 * i, slots[i]);
    // The checked result is the number of argument bytes the callee removes: two words here give
    // 8, and a method without arguments gives 0.
    EXPECT_EQ(call_this(NamedTable_ctor, kTable, 16u, 16u), 8);
    st32(kPage + 636, kTable);
    st32(kPage + 148, kGrid);
    st16(kPage + 154, 20);  // columns
    st16(kPage + 156, 6);   // rows: title row and five tree rows
    // 0xFFFF in both the column and the row word means that no pick is pending.
    st16(kPage + 628, 0xFFFF);
    st16(kPage + 630, 0xFFFF);
    fake(guest_addr::Console_SetCursor, "cursor")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          out_.push_back({0, {k.args[0], k.args[1]}});
          row_ = k.args[1];
        });
    // No pops() here, unlike the cursor fake: a variadic callee leaves its arguments for the
    // caller to remove.
    fake(guest_addr::Console_Printf, "printf").does([this](GuestContext&, const FakeCall& k) {
      out_.push_back(
          {k.args[1], {k.args[2], k.args[3], k.args[4], k.args[5], k.args[6], k.args[7]}});
      // Stores the row next to the print, since the print call itself carries no position.
      rows_printed_.push_back(row_);
    });
    fake(guest_addr::RefString_InitFromCStr, "init").pops(4);
    fake(guest_addr::RefString_ConcatStringCStr, "concat");
    fake(guest_addr::RefString_AppendCStr, "append").pops(4);
    fake(guest_addr::RefString_Release, "release");
    fake(guest_addr::NamedObject_ctor, "object").pops(4);
    fake(guest_addr::NamedObject_dtor, "~object");
    // Kept as a pointer so that tests can count the stores and read their arguments.
    store_ = &fake(guest_addr::Character_EmptyStateHandler, "store").pops(8);
  }
  // Each string gets a 32-byte slot, so a text longer than 31 characters plus its terminator would
  // run into the next one.
  uint32_t text(const std::string& s) {
    const uint32_t at = next_text_;
    guest_write_string(at, s);
    next_text_ += 32;
    return at;
  }
  // Returns the index that the guest method leaves in EAX, not an address. Parent 0 puts the group
  // at the top level.
  uint32_t group(const std::string& name, uint32_t parent) {
    EXPECT_EQ(call_this(NamedTable_GetGroup, kTable, text(name), parent, 1u), 12);
    return c.g_eax;
  }
  // The value word at +16 is filled in after the entry exists, because AddEntry takes no value.
  // The result is an index for entry_at.
  uint32_t entry(const std::string& name, uint32_t grp, uint32_t type, uint32_t value) {
    EXPECT_EQ(call_this(NamedTable_AddEntry, kTable, text(name), grp, type, 1u), 16);
    const uint32_t e = c.g_eax;
    st32(entry_at(e) + 16, value);
    return e;
  }
  // Reads the array pointer from the table on each call, so the address is right even if the array
  // has moved. Group 2, for instance, lies 96 bytes into it.
  uint32_t group_at(uint32_t i) { return ld32(kTable + 20) + 48 * i; }
  uint32_t entry_at(uint32_t i) { return ld32(kTable + 40) + 40 * i; }
  // Byte 47 of a group record is its open state, the same byte a pick on the group's glyph
  // changes.
  void open(uint32_t g) { st8(group_at(g) + 47, 1); }
  // The glyphs printed with the one-glyph format on a row, in order.
  std::vector<uint32_t> glyphs_on(uint32_t row) {
    std::vector<uint32_t> g;
    // Counts prints only, because rows_printed_ has no element for a cursor move.
    size_t p = 0;
    for (const Out& o : out_) {
      if (o.format == 0) continue;
      // The increment sits in the first operand so that it happens for each print. Behind the &&
      // it would be skipped on a mismatch and the rows would drift out of step.
      if (rows_printed_[p++] == row && o.format == guest_data::TextCharFormat)
        g.push_back(o.args[0]);
    }
    return g;
  }
  std::vector<uint32_t> formats_on(uint32_t row) {
    std::vector<uint32_t> f;
    size_t p = 0;
    for (const Out& o : out_) {
      if (o.format == 0) continue;
      if (rows_printed_[p++] == row) f.push_back(o.format);
    }
    return f;
  }
  // nth counts from 0 and drops only on a matching format: with nth = 1 the first match lowers it
  // to 0 and the second is returned. The pointer refers into out_, so it must not be used after
  // another draw or a clear.
  const Out* find(uint32_t format, size_t nth = 0) {
    for (const Out& o : out_) {
      if (o.format == format && nth-- == 0) return &o;
    }
    return nullptr;
  }
  std::vector<Out> out_;
  std::vector<uint32_t> rows_printed_;
  uint32_t row_ = 0;
  FakeGuestFunction* store_ = nullptr;
  uint32_t next_text_ = kTexts;
};

// A small tree: A (open) holds entry "e" and child B (closed); C follows A.
TEST_F(TreePageTest, TextTableTreeDrawsGroupsAndEntriesByRow) {
  const uint32_t a = group("A", 0);
  const uint32_t b = group("B", a);
  group("C", 0);
  entry("e", a, 0x80000000u, 42);
  open(a);
  // The filler makes cleared cells distinguishable from cells that were never touched.
  guest_fill(kGrid, 0x55, 64);
  // The counter at +626 starts at 1 for the title row and rises by one per line, so four tree
  // lines leave it at 5.
  EXPECT_EQ(call_this(TextTablePage_Draw, kPage), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // Rows: 1 A, 2 B (child, depth 1, not last: the group has entries), 3 e (last entry), 4 C.
  EXPECT_EQ(ld16(kPage + 626), 5u);
  EXPECT_EQ(glyphs_on(2), (std::vector<uint32_t>{0x90}));
  EXPECT_EQ(glyphs_on(3), (std::vector<uint32_t>{0x91}));
  const Out* glyph = find(guest_data::TextTreeGroupGlyphFormat);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->args[0], 0x8Fu) << "A is open";
  // The second group glyph belongs to B, which was never opened, hence 0x8E in place of 0x8F.
  EXPECT_EQ(find(guest_data::TextTreeGroupGlyphFormat, 1)->args[0], 0x8Eu);
  const Out* value = find(guest_data::SettingUnsignedFormat);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->args[0], 1u) << "name width";
  // The name is passed as the address of the field at +24. The first entry added has index 1, not
  // 0.
  EXPECT_EQ(value->args[1], entry_at(1) + 24);
  EXPECT_EQ(value->args[2], 42u);
  // No scroll bar (scroll 0, not full); the title row: zero cells, title, close glyph.
  EXPECT_EQ(find(guest_data::TextCharFormat, 99), nullptr);
  // The title row is 20 columns of two bytes, so 40 bytes are cleared and byte 40 must keep its
  // filler.
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(ld8(kGrid + i), 0u) << i;
  EXPECT_EQ(ld8(kGrid + 40), 0x55u);
  const Out* close = find(guest_data::TextCloseButtonFormat);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->args[0], 0x7Fu);
  EXPECT_NE(find(guest_data::TextTablePageTitleFormat), nullptr);
  (void)b;
}

// A pick on a group's open glyph opens it in the same pass and stores its state.
TEST_F(TreePageTest, PickingTheOpenGlyphOpensTheGroup) {
  const uint32_t a = group("A", 0);
  // The child is what proves the same-pass opening: the counter reaches 3 only if B is drawn below
  // A.
  group("B", a);
  st16(kPage + 628, 0);  // depth 0
  st16(kPage + 630, 1);  // row 1
  EXPECT_EQ(call_this(TextTablePage_Draw, kPage), 0);
  EXPECT_EQ(ld8(group_at(a) + 47), 1u);
  EXPECT_EQ(find(guest_data::TextTreeGroupGlyphFormat)->args[0], 0x8Fu);
  EXPECT_EQ(ld16(kPage + 626), 3u) << "its child is drawn in the same pass";
  // Exactly one store is expected, and its second argument is the new open state.
  ASSERT_EQ(store_->count(), 1u);
  EXPECT_EQ(store_->call(0).args[1], 1u);
  EXPECT_EQ(ld16(kPage + 628), 0xFFFFu) << "the pick is consumed";
  EXPECT_EQ(ld16(kPage + 630), 0xFFFFu);
}

TEST_F(TreePageTest, AFullPageDrawsTheScrollBarAndScrolls) {
  for (int i = 0; i < 8; ++i) group("G" + std::to_string(i), 0);
  EXPECT_EQ(call_this(TextTablePage_Draw, kPage), 0);
  // Rows 1..5 hold G0..G4; G4 on row 5 = rows - 1 makes the page full and drawing stops.
  EXPECT_EQ(ld16(kPage + 626), 6u);
  // back() takes the last glyph printed on the row, which is the scroll bar's. The bar spans rows
  // 1 to 5: 0x87 on top, 0x86 at the bottom, 0x7F between them and the thumb 0x88 printed over the
  // 0x7F on row 4.
  EXPECT_EQ(glyphs_on(1).back(), 0x87u);
  EXPECT_EQ(glyphs_on(3), (std::vector<uint32_t>{0x7F}));
  EXPECT_EQ(glyphs_on(5).back(), 0x86u);
  // Counter 6 > rows 6 is false: the thumb at rows - 2.
  EXPECT_EQ(glyphs_on(4), (std::vector<uint32_t>{0x7F, 0x88}));
  // A scroll-down request moves by one row on the text-table page, three on the settings page.
  st8(kPage + 633, 1);
  EXPECT_EQ(call_this(TextTablePage_Draw, kPage), 0);
  EXPECT_EQ(ld16(kPage + 624), 1u);
  // The request byte is cleared once handled, otherwise each later draw would scroll again.
  EXPECT_EQ(ld8(kPage + 633), 0u);
  // A pick on the up arrow scrolls back.
  st16(kPage + 628, 19);
  // Column 19 is the last of the 20 columns, where the bar stands, and row 1 holds its up arrow.
  st16(kPage + 630, 1);
  EXPECT_EQ(call_this(TextTablePage_Draw, kPage), 0);
  EXPECT_EQ(ld16(kPage + 624), 0u);
}

TEST_F(TreePageTest, EmptyTreeDrawsOnlyTheTitleRow) {
  st8(kPage + 633, 1);
  EXPECT_EQ(call_this(TextTablePage_Draw, kPage), 0);
  // A counter of 1 stands for the title row alone, so the root group takes up no line.
  EXPECT_EQ(ld16(kPage + 626), 1u);
  EXPECT_EQ(ld16(kPage + 624), 0u) << "requests are ignored without a scroll bar";
  EXPECT_EQ(find(guest_data::TextCharFormat), nullptr);
  EXPECT_NE(find(guest_data::TextCloseButtonFormat), nullptr);
}

TEST_F(TreePageTest, TextEntryKinds) {
  const uint32_t g = group("G", 0);
  open(g);
  const uint32_t string = 0x450000;
  // A text entry's value is the address of a word that points to the characters. With a zero
  // pointer, as in empty_string, the line shows TextEmpty.
  st32(string, text("hello"));
  const uint32_t empty_string = 0x450010;
  st32(empty_string, 0);
  struct Case {
    uint32_t type, value, format;
    uint32_t first;
  };
  float half = 0.5f;
  uint32_t half_bits;
  // Copies the bit pattern. A conversion to an integer would turn 0.5 into 0.
  std::memcpy(&half_bits, &half, 4);
  // With the top bit of the type set, the first printed argument is the name width and not the
  // value: type 2 prints the text, 0x80000002 prints the width 1. Type 5 shows a label without its
  // value.
  const Case cases[] = {{0, 7, guest_data::TextEntryNumberFormat, 7},
                        {2, string, guest_data::TextEntryTextFormat, ld32(string)},
                        {2, empty_string, guest_data::TextEntryTextFormat, guest_data::TextEmpty},
                        {0x80000002u, string, guest_data::SettingFlagFormat, 1},
                        {5, 0, guest_data::TextEntryLabelFormat, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    out_.clear();
    rows_printed_.clear();
    // Puts the counter back to 2 for each case, so that a single drawn line has to leave 3.
    st16(kPage + 626, 2);
    const uint32_t e = entry("x", g, k.type, k.value);
    EXPECT_EQ(call_this(TextTablePage_DrawEntryLine, kPage, entry_at(e), 1u, 0x91u, 1u), 16);
    const Out* o = find(k.format);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->args[0], k.first);
    EXPECT_EQ(ld16(kPage + 626), 3u);
  }
  // A float entry prints the value word as a float widened to a double.
  out_.clear();
  rows_printed_.clear();
  const uint32_t e = entry("f", g, 1, half_bits);
  EXPECT_EQ(call_this(TextTablePage_DrawEntryLine, kPage, entry_at(e), 1u, 0x91u, 1u), 16);
  const Out* o = find(guest_data::TextEntryFloatFormat);
  ASSERT_NE(o, nullptr);
  double shown;
  // The double takes two argument words, the low one first. 0.5 is exact in both float and double,
  // so plain equality holds.
  uint32_t words[2] = {o->args[0], o->args[1]};
  std::memcpy(&shown, words, 8);
  EXPECT_EQ(shown, 0.5);
  // Above the scroll position: counted, not drawn.
  out_.clear();
  st16(kPage + 624, 5);
  st16(kPage + 626, 3);
  EXPECT_EQ(call_this(TextTablePage_DrawEntryLine, kPage, entry_at(e), 1u, 0x91u, 1u), 16);
  EXPECT_TRUE(out_.empty());
  EXPECT_EQ(ld16(kPage + 626), 4u);
}

// ---- Settings entry lines ----

class SettingLineTest : public TreePageTest {
 protected:
  void SetUp() override {
    TreePageTest::SetUp();
    // Comes after the base SetUp, which constructs the table in the same memory that is patched
    // here.
    st32(guest_data::NamedTableObject, kTable);
    st32(kTable + 56, 0x460000);  // the record data
    // Types 1..9 name the nine handlers in order; the widenings: types 1, 4, 7, 8 zero byte,
    // 2 and 5 16 bits, 3, 6, 9 the word (type 4 signed byte).
    const uint32_t handlers[9] = {guest_addr::CellPickPage_DrawEntryLine_Entry1DDC4B,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DDD26,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DDDE4,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DDE8B,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DDF49,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DE017,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DE0E7,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DE260,
                                  guest_addr::CellPickPage_DrawEntryLine_Entry1DE323};
    // Types 1 and 8 share one widening entry, 2 and 5 a second, and 3, 6, 7 and 9 a third, while
    // type 4 has one of its own.
    const uint32_t widen[9] = {guest_addr::CellPickPage_DrawEntryLine_Entry1DE50C,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE511,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE51C,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE526,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE511,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE51C,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE51C,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE50C,
                               guest_addr::CellPickPage_DrawEntryLine_Entry1DE51C};
    for (uint32_t i = 0; i < 9; ++i) {
      // Type t uses slot t - 1, so type 9 sits at +32 and a type above 9 has no slot in either
      // table.
      st32(guest_data::CellPickPage_DrawEntryLine_JumpTable + 4 * i, handlers[i]);
      st32(guest_data::CellPickPage_DrawEntryLine_WidenTable + 4 * i, widen[i]);
    }
    group_ = group("G", 0);
    // Returns its argument on the x87 stack, where a caller expects a float result. Without the
    // push the caller would pop a value that was never there.
    fake(guest_addr::Float_Identity, "Float_Identity").does([](GuestContext& g, const FakeCall& k) {
      float f;
      std::memcpy(&f, &k.args[0], 4);
      g.fpush(static_cast<double>(f));
    });
  }
  // An entry of the given type over kVars with its record; flags 0x10 (ranged) unless told.
  uint32_t setting(uint32_t type, uint32_t min, uint32_t max, uint32_t step, uint8_t flags = 0x10) {
    // The entry's value word is the address of the edited variable, so a pick writes to kVars and
    // not to the entry.
    const uint32_t e = entry("v", group_, 0, kVars);
    // The index at +12 selects the 16-byte record written below: type, minimum, maximum and step,
    // in that order.
    st32(entry_at(e) + 12, e);
    st8(entry_at(e) + 39, flags);
    put_words(0x460000 + 16 * e, {type, min, max, step});
    return e;
  }
  // Draws the entry at depth 1, width 1 on row 2 with a pick at (column, row 2).
  void pick(uint32_t e, int32_t column, bool up) {
    // Scroll 0 and counter 2 place the line on row 2, the row the pick names. All pick words are
    // set afresh, so calls can follow one another.
    st16(kPage + 624, 0);
    st16(kPage + 626, 2);
    st16(kPage + 628, static_cast<uint16_t>(column));
    st16(kPage + 630, 2);
    st8(kPage + 632, up ? 1 : 0);
    EXPECT_EQ(call_this(CellPickPage_DrawEntryLine, kPage, entry_at(e), 1u, 0x90u, 1u), 16);
    EXPECT_EQ(ld16(kPage + 626), 3u);
  }
  // Comes to column 4, the only column where a plain value reacts to a pick. The colour test
  // reaches the further components at +5 and +10.
  static constexpr int32_t kBase = 1 + 1 + 2;  // depth + width + 2
  uint32_t group_ = 0;
};

TEST_F(SettingLineTest, IntegerStepsStayInTheirRange) {
  struct Case {
    uint32_t type, min, max, step, before;
    bool up;
    uint32_t after;
  };
  // A step that would reach or pass a limit lands on the limit. Going down, 3 with step 5 gives 0
  // and does not wrap to 254; going up, 800 + 300 gives 1000.
  const Case cases[] = {
      {1, 0, 255, 1, 0, false, 0},
      {1, 0, 255, 1, 0, true, 1},
      {1, 0, 255, 1, 254, true, 255},
      {1, 0, 7, 5, 3, false, 0},
      {3, 0, 100, 10, 5, false, 0},
      {3, 0, 100, 10, 50, true, 60},
      {4, 0xFFFFFFF6u, 10, 3, 0xFE, false, 0xFB},  // signed byte -2 - 3 = -5
      {4, 0xFFFFFFF6u, 10, 3, 0xF8, false, 0xF6},  // -8 <= -10 + 3: the minimum's low byte
      {6, 0xFFFFFF00u, 0x100, 0x80, 0xFFFFFF80u, false, 0xFFFFFF00u},
      {2, 0, 1000, 300, 800, true, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.type) + " " + std::to_string(k.before));
    const uint32_t e = setting(k.type, k.min, k.max, k.step);
    st32(kVars, k.before);
    pick(e, kBase, k.up);
    // Only the bytes that belong to the type are compared, because a one-byte or two-byte edit
    // says nothing about the rest of the word.
    const uint32_t mask =
        k.type == 1 || k.type == 4 ? 0xFFu : (k.type == 2 ? 0xFFFFu : 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kVars) & mask, k.after);
  }
}

TEST_F(SettingLineTest, FloatStepsTestTheMinimumNotMinimumPlusStep) {
  const float step = 0.01f;
  uint32_t one_bits, step_bits;
  const float one = 1.0f;
  std::memcpy(&one_bits, &one, 4);
  std::memcpy(&step_bits, &step, 4);
  const uint32_t e = setting(7, 0, one_bits, step_bits);
  stf32(kVars, 0.005f);
  pick(e, kBase, false);
  // The expected value is computed in float from the same operands to get the same rounding. 0.005
  // is above the minimum 0, so the full step is taken and overshoots; only the next pick, from
  // below, lands on the minimum.
  EXPECT_EQ(ldf32(kVars), 0.005f - 0.01f);
  pick(e, kBase, false);
  EXPECT_EQ(ld32(kVars), 0u) << "the minimum's word";
  stf32(kVars, 0.995f);
  // The same holds upwards: 0.995 is below 1 and goes to about 1.005, and the next pick brings it
  // back to 1.
  pick(e, kBase, true);
  EXPECT_EQ(ldf32(kVars), 0.995f + 0.01f);
  pick(e, kBase, true);
  EXPECT_EQ(ld32(kVars), one_bits);
  st32(kVars, 0x7FC00000u);  // NaN
  // A NaN is not above the minimum in any comparison, and the down step replaces it with the
  // minimum.
  pick(e, kBase, false);
  EXPECT_EQ(ld32(kVars), 0u);
}

TEST_F(SettingLineTest, FlagsToggleAndColoursStepOneComponent) {
  const uint32_t flag = setting(8, 0, 0, 0);
  st8(kVars, 0);
  pick(flag, kBase, false);
  EXPECT_EQ(ld8(kVars), 1u);
  // The direction does not matter for a flag: down took it from 0 to 1 and up takes it back to 0.
  pick(flag, kBase, true);
  EXPECT_EQ(ld8(kVars), 0u);
  const uint32_t colour = setting(9, 0, 0, 0);
  st32(kVars, 0xFF00FF00u);
  // Components are five columns apart, lowest byte first, so +5 is b1. Each byte stops at 0 or
  // 0xFF without carrying into its neighbour.
  pick(colour, kBase + 5, true);
  EXPECT_EQ(ld32(kVars), 0xFF00FF00u) << "b1 = 0xFF stays";
  pick(colour, kBase + 5, false);
  EXPECT_EQ(ld32(kVars), 0xFF00FE00u);
  pick(colour, kBase, false);
  EXPECT_EQ(ld32(kVars), 0xFF00FE00u) << "b0 = 0 stays";
  pick(colour, kBase + 10, true);
  EXPECT_EQ(ld32(kVars), 0xFF01FE00u);
}

TEST_F(SettingLineTest, OnlyRangedEntriesAreEditable) {
  // With the 0x10 flag missing, the line uses the plain format with the value as third argument,
  // even though a full range record exists.
  const uint32_t e = setting(1, 0, 255, 1, 0);
  st32(kVars, 9);
  pick(e, kBase, true);
  EXPECT_EQ(ld32(kVars), 9u);
  const Out* o = find(guest_data::SettingUnsignedFormat);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->args[2], 9u);
  // A pick on another column or row changes nothing.
  const uint32_t ranged = setting(1, 0, 255, 1);
  // One column beside the editable cell is already a miss, so the value stays 9.
  pick(ranged, kBase + 1, true);
  EXPECT_EQ(ld32(kVars), 9u);
  const Out* edit = find(guest_data::SettingUnsignedEditFormat);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->args[2], 0x93u);
}

TEST_F(SettingLineTest, PersistedChangesAreStoredWidened) {
  // Flag 0x20 on top of 0x10 makes a change go to the store. The minimum of -256 is out of a
  // signed byte's reach, so the step from -2 to -3 is not limited.
  const uint32_t e = setting(4, 0xFFFFFF00u, 0x7F, 1, 0x30);
  st8(kVars, 0xFE);
  pick(e, kBase, false);
  EXPECT_EQ(ld8(kVars), 0xFDu);
  ASSERT_EQ(store_->count(), 1u);
  EXPECT_EQ(store_->call(0).args[1], 0xFFFFFFFDu) << "the signed byte sign-extended";
  const uint32_t unsaved = setting(4, 0xFFFFFF00u, 0x7F, 1, 0x10);
  pick(unsaved, kBase, false);
  // The count stays at 1, as the entry without 0x20 is not stored.
  EXPECT_EQ(store_->count(), 1u);
}

TEST_F(SettingLineTest, UnknownTypesShowTheNameOnly) {
  // Type 12 lies past the nine handlers, so the line falls back to the name, with its width as
  // first argument.
  const uint32_t e = setting(12, 0, 0, 0);
  pick(e, kBase, true);
  const Out* o = find(guest_data::TextSettingUnknownTypeFormat);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->args[0], 1u);
}

}  // namespace tree_page_test
