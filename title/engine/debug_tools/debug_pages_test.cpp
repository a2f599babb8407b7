/*
 * Runs the debug pages' constructors, input handlers and destructors against simulated guest
 * memory, with the routines they call replaced by logging fakes. A test places state at fixed
 * guest addresses, invokes a routine with the page as its this pointer, then reads fields back by
 * byte offset and compares the order of the logged calls. The fakes do no work beyond what a test
 * scripts, so a field value checked after construction comes from the page code itself. Order
 * matters throughout: settings load before the rectangle is applied, saving precedes release, and
 * owned memory goes before the console base is destroyed.
 */
#include "title/engine/debug_tools/debug_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace debug_pages_test {

using Log = std::vector<std::string>;

// Guest addresses, not host pointers. The pages under test are built in place at kPage, while
// owned objects come from heap_, so a pointer found in a page field can be told apart from the
// page.
constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kPointer = 0x510000;

// Shared setup for the page tests: a renderer, a pointer object and a console with a known
// position. The base constructor and destructor are faked here, so tests that need a particular
// call order can read it from the log.
class DebugPagesTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // The halfword at renderer + 10 acts as the screen width. The strip panels subtract 20 from
    // it, which gives the 620 expected in their rectangles.
    st16(kRenderer + 10, 640);
    st32(guest_data::PointerInputObject, kPointer);
    base_ctor_ = &fake(guest_addr::ArrayHost_ctor, "ArrayHost_ctor");
    base_dtor_ = &fake(guest_addr::ArrayHost_dtor, "ArrayHost_dtor");
    // pops gives the bytes of stack arguments the callee removes, here one 32-bit argument. A
    // wrong number would leave the guest stack unbalanced after the call.
    set_rect_ = &fake(guest_addr::Console_SetRect, "Console_SetRect").pops(4);
    release_ = &fake(guest_addr::Renderer_ReleaseItem, "Renderer_ReleaseItem").pops(4);
    // A console at (100, 50) of 40 columns: the close box spans x 562..585, y 50..61.
    st32(kPage + 56, 100);
    // Cells are 12 pixels square in the cases below, so 40 columns put the right edge at 100 + 40
    // * 12 = 580. The close box runs from 580 - 18 = 562 to 580 + 5 = 585.
    st32(kPage + 60, 50);
    st16(kPage + 154, 40);
  }
  // Makes (x, y) the position the handler sees. The raw pointer is stored 3 and 4 pixels short and
  // the screen offsets supply the difference, so a handler that ignored the offsets would miss the
  // expected cell.
  void press_at(int32_t x, int32_t y) {
    st32(kPointer, static_cast<uint32_t>(x - 3));
    st32(kPointer + 4, static_cast<uint32_t>(y - 4));
    st32(guest_data::ScreenOffsetX, 3);
    st32(guest_data::ScreenOffsetY, 4);
  }
  // Reads the rectangle as x, y, width, height from the console base's fields; it writes nothing.
  std::vector<uint32_t> put_and_read_rect() {
    return {ld32(kPage + 24), ld32(kPage + 28), ld32(kPage + 32), ld32(kPage + 36)};
  }
  FakeGuestFunction* base_ctor_ = nullptr;
  FakeGuestFunction* base_dtor_ = nullptr;
  FakeGuestFunction* set_rect_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
};

// The fake loader replaces x with 77 while the other rectangle fields keep their defaults. Loading
// after Console_SetRect would leave the saved position unapplied, so the call order is checked as
// well as the values.
TEST_F(DebugPagesTest, CellPickPageLoadsItsSettingsBeforeApplyingItsRectangle) {
  fake(guest_addr::CellPickPage_LoadSettings, "load").does([](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(ld32(g.g_ecx + 32), 500u);  // the defaults are in place when the settings load
    st32(g.g_ecx + 24, 77);
  });
  EXPECT_EQ(call_this(CellPickPage_ctor, kPage), 0);
  EXPECT_EQ(c.g_eax, kPage);
  EXPECT_EQ(call_log(), (Log{"ArrayHost_ctor", "load", "Console_SetRect"}));
  // Console_SetRect receives the address of the page's own rectangle, so it sees the x value that
  // the loader has just stored.
  EXPECT_EQ(set_rect_->call(0).args[0], kPage + 24);
  EXPECT_EQ(ld32(kPage), guest_data::CellPickPage_vtable);
  EXPECT_EQ(ld32(kPage + 112), 0x80004D9Au);
  EXPECT_EQ(ld32(kPage + 120), 0x60101010u);
  EXPECT_EQ(ld32(kPage + 24), 77u);
  EXPECT_EQ(ld32(kPage + 28), 20u);
  EXPECT_EQ(ld32(kPage + 36), 380u);
  // 0xFFFF marks no picked cell in the first two fields; the repeat countdown and delay start with
  // the same value, which is -1 when read as signed.
  for (uint32_t off : {628u, 630u, 640u, 642u}) EXPECT_EQ(ld16(kPage + off), 0xFFFFu) << off;
  EXPECT_EQ(ld16(kPage + 624), 0u);
  EXPECT_EQ(ld8(kPage + 644), 0u);
  EXPECT_EQ(ld8(kPage + 645), 0u);
}

// A press picks the cell under it with the half of its row; the close box saves and releases.
TEST_F(DebugPagesTest, CellPickPagePressesPickCellsOrClose) {
  fake(guest_addr::CellPickPage_SaveSettings, "save");
  struct Case {
    int32_t x, y;
    bool closes;
    uint16_t col, row;
    uint8_t half;
  };
  // Column and row are the pixel distance from the console origin divided by 12, truncating toward
  // zero. For x 586 that is 486 / 12 = 40; for x 89 it is -11 / 12 = 0, so a point slightly
  // outside still picks cell 0. The half is 1 when the remainder within the row is below 6: y 68
  // is 18 pixels down, remainder 6, hence the lower half.
  const Case cases[] = {
      {585, 61, true, 0, 0, 0},           {562, 50, true, 0, 0, 0},
      {586, 61, false, 40, 0, 0},  // one pixel right of the box: a pick, lower half of row 0
      {585, 62, false, 40, 1, 1},  // one pixel below: row 1, upper half
      {561, 55, false, 38, 0, 1},  // left of the box
      {89, 39, false, 0, 0, 1},    // -11 pixels truncate to column and row 0
      {100, 68, false, 0, 1, 0},   // 18 pixels down: row 1, lower half
      {77, 20, false, 0xFFFF, 0xFFFE, 1},  // -23 and -30 pixels: column -1, row -2
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
    clear_calls();
    // Fills offsets 628 to 643 with a pattern, covering the pick, its pending copy and the repeat
    // fields. Stale results from the previous case cannot pass, and a close can be shown to leave
    // the pick alone.
    put_words(kPage + 628, {0x12341234u, 0x12341234u, 0x12341234u, 0x12341234u});
    press_at(k.x, k.y);
    // The result 4 matches the single stack argument, the input code, that the handler removes.
    EXPECT_EQ(call_this(CellPickPage_OnPointer, kPage, 1u), 4);
    if (k.closes) {
      // Settings are saved while the page still exists; release hands the page to the renderer and
      // has to come second.
      EXPECT_EQ(call_log(), (Log{"save", "Renderer_ReleaseItem"}));
      EXPECT_EQ(release_->call(0).ecx, kRenderer);
      EXPECT_EQ(release_->call(0).args[0], kPage);
      EXPECT_EQ(ld16(kPage + 628), 0x1234u);
      continue;
    }
    EXPECT_TRUE(call_log().empty());
    // The pick and its pending copy receive the same cell. The repeat fields are armed at the same
    // time, with 20 for the first wait and 10 for the following ones.
    EXPECT_EQ(ld16(kPage + 628), k.col);
    EXPECT_EQ(ld16(kPage + 634), k.col);
    EXPECT_EQ(ld16(kPage + 630), k.row);
    EXPECT_EQ(ld16(kPage + 636), k.row);
    EXPECT_EQ(ld8(kPage + 632), k.half);
    EXPECT_EQ(ld8(kPage + 638), k.half);
    EXPECT_EQ(ld16(kPage + 640), 20u);
    EXPECT_EQ(ld16(kPage + 642), 10u);
  }
}

// The handlers compare the whole input code instead of testing bits: 0x20 and 0x40 each raise one
// request byte, but 0x60, which has both bits, raises neither. The handler does not scroll by
// itself or clear a request, which is why the test resets the bytes by hand.
TEST_F(DebugPagesTest, ScrollCodesOnlySetRequests) {
  struct Case {
    GuestFn handler;
    uint32_t up, down;
  };
  const Case cases[] = {{CellPickPage_OnPointer, 644, 645},
                        {TextTablePage_OnPointer, 632, 633},
                        {OptionMenuPage_OnPointer, 670, 671}};
  for (const Case& k : cases) {
    st8(kPage + k.up, 0);
    st8(kPage + k.down, 0);
    EXPECT_EQ(call_this(k.handler, kPage, 0x20u), 4);
    EXPECT_EQ(ld8(kPage + k.up), 1u);
    EXPECT_EQ(ld8(kPage + k.down), 0u);
    EXPECT_EQ(call_this(k.handler, kPage, 0x40u), 4);
    EXPECT_EQ(ld8(kPage + k.down), 1u);
    st8(kPage + k.up, 0);
    st8(kPage + k.down, 0);
    EXPECT_EQ(call_this(k.handler, kPage, 0x60u), 4);
    EXPECT_EQ(call_this(k.handler, kPage, 2u), 4);
    EXPECT_EQ(ld8(kPage + k.up), 0u);
    EXPECT_EQ(ld8(kPage + k.down), 0u);
  }
  EXPECT_TRUE(call_log().empty());
}

// The table is allocated after the rectangle is applied, then constructed in the new block with
// 500 groups and 1000 entries. A failed allocation has to skip the constructor and store 0, since
// destruction uses that field to decide whether there is a table to delete.
TEST_F(DebugPagesTest, TextTablePageOwnsATextTable) {
  auto& table_ctor = fake(guest_addr::TextTable_ctor, "TextTable_ctor").pops(8);
  EXPECT_EQ(call_this(TextTablePage_ctor, kPage), 0);
  EXPECT_EQ(c.g_eax, kPage);
  EXPECT_EQ(call_log(), (Log{"ArrayHost_ctor", "Console_SetRect", "MemAlloc", "TextTable_ctor"}));
  const uint32_t table = ld32(kPage + 636);
  EXPECT_EQ(heap_.size(table), 44u);
  EXPECT_EQ(table_ctor.call(0).ecx, table);
  EXPECT_EQ(table_ctor.call(0).args[0], 500u);
  EXPECT_EQ(table_ctor.call(0).args[1], 1000u);
  EXPECT_EQ(ld32(kPage), guest_data::TextTablePage_vtable);
  EXPECT_EQ(ld32(kPage + 112), 0x4D9Au);
  EXPECT_EQ(ld16(kPage + 628), 0xFFFFu);
  // Without memory the page has no table.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_this(TextTablePage_ctor, kPage), 0);
  EXPECT_EQ(ld32(kPage + 636), 0u);
  // The count includes the first construction, so 1 means the table constructor was not run on a
  // null block.
  EXPECT_EQ(table_ctor.count(), 1u);
}

TEST_F(DebugPagesTest, TextTablePagePressesPickOrClose) {
  fake(guest_addr::TextTablePage_SaveSettings, "save");
  press_at(570, 55);
  EXPECT_EQ(call_this(TextTablePage_OnPointer, kPage, 1u), 4);
  EXPECT_EQ(call_log(), (Log{"save", "Renderer_ReleaseItem"}));
  clear_calls();
  // 30 pixels right and 30 down give 30 / 12 = 2 for both column and row. This page records no row
  // half.
  press_at(130, 80);
  EXPECT_EQ(call_this(TextTablePage_OnPointer, kPage, 1u), 4);
  EXPECT_EQ(ld16(kPage + 628), 2u);
  EXPECT_EQ(ld16(kPage + 630), 2u);
  EXPECT_TRUE(call_log().empty());
}

// The table is cleared and deleted when present (the pointer stays); then the console base, as a
// tail jump.
TEST_F(DebugPagesTest, TextTablePageDestructionDeletesItsTable) {
  constexpr uint32_t kTable = 0x520000;
  constexpr uint32_t kTableVtable = 0x521000;
  // Builds a minimal object: its first word points to a vtable whose slot 0 holds the faked
  // deleting destructor.
  st32(kTable, kTableVtable);
  st32(kTableVtable, 0x522000);
  auto& del = fake(0x522000, "delete").pops(4);
  auto& clear = fake(guest_addr::NamedTable_Clear, "NamedTable_Clear");
  st32(kPage + 636, kTable);
  EXPECT_EQ(call_this(TextTablePage_dtor, kPage), 0);
  EXPECT_EQ(call_log(), (Log{"NamedTable_Clear", "delete", "ArrayHost_dtor"}));
  EXPECT_EQ(clear.call(0).ecx, kTable);
  // The argument 1 asks the deleting destructor to free the table's memory as well as destroy it.
  EXPECT_EQ(del.call(0).args[0], 1u);
  // The base destructor sees the test's own return address, which proves it was reached by a jump
  // and not by a nested call.
  EXPECT_EQ(base_dtor_->call(0).ret, kTestReturn);
  EXPECT_EQ(ld32(kPage + 636), kTable);
  EXPECT_EQ(ld32(kPage), guest_data::TextTablePage_vtable);
  // Without a table: only the base.
  clear_calls();
  st32(kPage + 636, 0);
  EXPECT_EQ(call_this(TextTablePage_dtor, kPage), 0);
  EXPECT_EQ(call_log(), Log{"ArrayHost_dtor"});
  expect_deleting_dtor(
      TextTablePage_DeletingDtor, guest_addr::MemFree,
      [&]() {
        const uint32_t p = heap_.alloc(640);
        // The table field must be 0 in the fresh block, or destruction would follow whatever value
        // lies there as a table pointer.
        st32(p + 636, 0);
        return p;
      },
      [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "ArrayHost_dtor"); });
}

// Add creates a group under the root list and AddExisting adds a leaf to a group. Both fakes
// append to the same vector, so the expected sequence fixes nesting as well as order, and it lines
// up entry by entry with the captured name strings.
TEST_F(DebugPagesTest, OptionMenuPageBuildsItsMenuBar) {
  constexpr uint32_t kGroups[4] = {0x530000, 0x531000, 0x532000, 0x533000};
  size_t group = 0;
  std::vector<uint32_t> texts;
  std::vector<std::pair<uint32_t, uint32_t>> leaves;  // (list, value)
  fake(guest_addr::OptionMenuPage_LoadSettings, "load");
  auto& list_ctor = fake(guest_addr::NamedList_ctor, "NamedList_ctor");
  auto& open = fake(guest_addr::NamedList_OpenPanel, "NamedList_OpenPanel").pops(12);
  fake(guest_addr::RefString_InitFromCStr, "init")
      .pops(4)
      .does([&](GuestContext&, const FakeCall& k) { texts.push_back(k.args[0]); });
  fake(guest_addr::RefString_Release, "release");
  fake(guest_addr::NamedList_Add, "add").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    leaves.emplace_back(k.ecx, k.args[1]);
    // Hands out one group address per Add call. The array has four entries, so adding another
    // group to the page means extending kGroups too.
    g.g_eax = kGroups[group++];
  });
  fake(guest_addr::NamedList_AddExisting, "leaf")
      .pops(8)
      .does([&](GuestContext&, const FakeCall& k) { leaves.emplace_back(k.ecx, k.args[1]); });
  EXPECT_EQ(call_this(OptionMenuPage_ctor, kPage), 0);
  const uint32_t list = ld32(kPage + 220);
  EXPECT_EQ(heap_.size(list), 28u);
  EXPECT_EQ(list_ctor.call(0).ecx, list);
  // The list constructor is faked, so the set bytes here are written by the page constructor after
  // it.
  EXPECT_EQ(ld8(list + 4), 1u);
  EXPECT_EQ(ld8(list + 24), 1u);
  EXPECT_EQ(ld8(list + 25), 0u);
  EXPECT_EQ(ld8(list + 26), 1u);
  EXPECT_EQ(open.call(0).ecx, list);
  EXPECT_EQ(open.call(0).args[0], kPage);
  EXPECT_EQ(open.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kPage + 624), kGroups[0]);
  EXPECT_EQ(texts, (std::vector<uint32_t>{
                       guest_data::TextOptionMenuFirstGroup, guest_data::TextContentsMenu,
                       guest_data::TextOptionMenuContents0, guest_data::TextOptionMenuContents1,
                       guest_data::TextOptionMenuContents2, guest_data::TextOptionMenuGroup2,
                       guest_data::TextOptionMenuTool0, guest_data::TextOptionMenuTool1,
                       guest_data::TextOptionMenuTool2, guest_data::TextOptionMenuTool3,
                       guest_data::TextToolsRebuild, guest_data::TextOptionMenuGroup3,
                       guest_data::TextOptionMenuView0, guest_data::TextOptionMenuView1}));
  // Root entries carry 0. Leaf values start at 0, 10 and 20 for the second, third and fourth
  // groups, and the first group gets no leaves. For example, the third tool name pairs with value
  // 12 under kGroups[2].
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {list, 0},        {list, 0},        {kGroups[1], 0},  {kGroups[1], 1},  {kGroups[1], 2},
      {list, 0},        {kGroups[2], 10}, {kGroups[2], 11}, {kGroups[2], 12}, {kGroups[2], 13},
      {kGroups[2], 14}, {list, 0},        {kGroups[3], 20}, {kGroups[3], 21}};
  EXPECT_EQ(leaves, expected);
  EXPECT_EQ(ld32(kPage + 636), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kPage + 644), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kPage + 648), 0u);
  EXPECT_EQ(ld8(kPage + 672), 5u);
  EXPECT_EQ(ld16(kPage + 662), 0xFFFFu);
  EXPECT_EQ(ld32(kPage), guest_data::OptionMenuPage_vtable);
}

// Without its list the page has no menu bar and nothing is written through a null list.
TEST_F(DebugPagesTest, OptionMenuPageWithoutItsListHasNoMenuBar) {
  fake(guest_addr::OptionMenuPage_LoadSettings, "load");
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& open = fake(guest_addr::NamedList_OpenPanel, "open").pops(12);
  // Fills the start of guest memory so that a stray write shows up. The list's flag bytes at 24 to
  // 26 would land in the word at address 24 if the list pointer were 0.
  guest_fill32(0, 0x5A5A5A5Au, 8);
  EXPECT_EQ(call_this(OptionMenuPage_ctor, kPage), 0);
  EXPECT_EQ(ld32(kPage + 220), 0u);
  EXPECT_EQ(ld32(kPage + 624), 0u);
  EXPECT_EQ(open.count(), 0u);
  EXPECT_EQ(ld32(24), 0x5A5A5A5Au);
}

// The point lies in the corner of the other pages' close box, yet here it is an ordinary pick: 485
// / 12 = 40 and 11 / 12 = 0. The cell is stored twice and the pressed byte is set.
TEST_F(DebugPagesTest, OptionMenuPagePressPicksWithoutACloseBox) {
  press_at(585, 61);  // where the tree pages have their close box
  EXPECT_EQ(call_this(OptionMenuPage_OnPointer, kPage, 1u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld16(kPage + 662), 40u);
  EXPECT_EQ(ld16(kPage + 666), 40u);
  EXPECT_EQ(ld16(kPage + 664), 0u);
  EXPECT_EQ(ld16(kPage + 668), 0u);
  EXPECT_EQ(ld8(kPage + 673), 1u);
}

TEST_F(DebugPagesTest, HeapSumPanelAddsThePresentHeaps) {
  const uint32_t heaps[4] = {0x540000, 0, 0x541000, 0x542000};
  const uint32_t slots[4] = {guest_data::HeapTable, guest_data::HeapTableSlot1,
                             guest_data::HeapTableSlot2, guest_data::HeapTableSlot3};
  for (uint32_t i = 0; i < 4; ++i) {
    st32(slots[i], heaps[i]);
    // Each heap size is a different single bit, so the sum shows exactly which slots were counted.
    // Slot 1 is null and must be skipped without reading offset 104 from it.
    if (heaps[i] != 0) st32(heaps[i] + 104, 0x100000u << i);
  }
  EXPECT_EQ(call_this(HeapSumPanel_ctor, kPage), 0);
  EXPECT_EQ(ld32(kPage + 636), 0x100000u + 0x400000u + 0x800000u);
  EXPECT_EQ(ld32(kPage), guest_data::HeapSumPanel_vtable);
  EXPECT_EQ(ld32(kPage + 112), 4u);
  EXPECT_EQ(ld32(kPage + 120), 0u);
  EXPECT_EQ(ld32(kPage + 624), 7u);
  EXPECT_EQ(ld32(kPage + 628), 0x80808080u);
  EXPECT_EQ(put_and_read_rect(), (std::vector<uint32_t>{10, 10, 620, 50}));
  // The rectangle is written straight into the fields; Console_SetRect is not called for this
  // panel.
  EXPECT_EQ(call_log(), Log{"ArrayHost_ctor"});
  for (uint32_t slot : slots) st32(slot, 0);
  EXPECT_EQ(call_this(HeapSumPanel_ctor, kPage), 0);
  EXPECT_EQ(ld32(kPage + 636), 0u);
}

// The record array starts as a reallocation of a null pointer, which acts as a plain allocation:
// 16 records of 20 bytes make 320. The count stays 0 because the space is only reserved.
TEST_F(DebugPagesTest, SampleGraphPanelReservesSixteenRecords) {
  EXPECT_EQ(call_this(SampleGraphPanel_ctor, kPage), 0);
  EXPECT_EQ(realloc_->call(0).args[0], 0u);
  EXPECT_EQ(realloc_->call(0).args[1], 320u);
  EXPECT_EQ(ld32(kPage + 624), 16u);
  EXPECT_EQ(ld32(kPage + 628), 10u);
  EXPECT_EQ(ld32(kPage + 632), 0u);
  EXPECT_EQ(heap_.size(ld32(kPage + 636)), 320u);
  EXPECT_EQ(ld32(kPage + 640), 100u);
  EXPECT_EQ(ld32(kPage + 644), 7u);
  EXPECT_EQ(ld32(kPage + 648), 0x80808080u);
  EXPECT_EQ(ld32(kPage), guest_data::SampleGraphPanel_vtable);
  EXPECT_EQ(put_and_read_rect(), (std::vector<uint32_t>{10, 10, 620, 50}));
  expect_deleting_dtor(
      SampleGraphPanel_DeletingDtor, guest_addr::MemFree,
      [&]() {
        const uint32_t p = heap_.alloc(668);
        // Gives the page a real record block, so that destruction has something to free ahead of
        // the base destructor.
        st32(p + 636, heap_.alloc(320));
        return p;
      },
      [&](uint32_t, uint32_t) {
        EXPECT_EQ(call_log()[0], "MemFree");
        EXPECT_EQ(call_log()[1], "ArrayHost_dtor");
      });
}

// Covers the deleting destructor that has no cleanup of its own: the console base destructor is
// the first call made.
TEST_F(DebugPagesTest, PlainPagesDeleteThroughTheBase) {
  expect_deleting_dtor(
      DebugPage_DeletingDtor, guest_addr::MemFree, [&]() { return heap_.alloc(640); },
      [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "ArrayHost_dtor"); });
}

TEST_F(DebugPagesTest, InspectorPageBReplacesOnlyTheVtable) {
  // The faked base constructor writes a marker into the vtable word. Finding the page's own vtable
  // afterwards shows that it is stored after the base constructor returns; the reverse order would
  // leave the base's behaviour in place.
  auto& ctor = fake(guest_addr::InspectorPage_ctor, "InspectorPage_ctor")
                   .does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0x1111u); });
  EXPECT_EQ(call_this(InspectorPageB_ctor, kPage), 0);
  EXPECT_EQ(ctor.call(0).ecx, kPage);
  EXPECT_EQ(ld32(kPage), guest_data::InspectorPageB_vtable);
  EXPECT_EQ(c.g_eax, kPage);
  auto& dtor = fake(guest_addr::InspectorPage_dtor, "InspectorPage_dtor")
                   .does([](GuestContext& g, const FakeCall&) {
                     // The page's own vtable must be in place when the base destructor starts. The
                     // fake then installs the base vtable, and its survival shows that nothing is
                     // written after the jump.
                     EXPECT_EQ(ld32(g.g_ecx), guest_data::InspectorPageB_vtable);
                     st32(g.g_ecx, guest_data::InspectorPage_vtable);
                   });
  EXPECT_EQ(call_this(InspectorPageB_dtor, kPage), 0);
  EXPECT_EQ(dtor.call(0).ret, kTestReturn) << "continues in the base destructor";
  EXPECT_EQ(ld32(kPage), guest_data::InspectorPage_vtable);
  expect_deleting_dtor(
      InspectorPageB_DeletingDtor, guest_addr::MemFree, [&]() { return heap_.alloc(704); },
      [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "InspectorPage_dtor"); });
}

}  // namespace debug_pages_test
