/*
 * Exercises the behaviour of RecordTableItem apart from its drawing: creation, the choice of the
 * first entry, paging, moving the chosen cell, closing, and starting a game. SetUp builds four
 * entries of four rows each and a group with a close slot, and fakes the calls the item makes.
 * Most tests set the unlock bits, call RecordTableItem_Init, send presses through step(), then
 * read the item's bytes 816 to 819 or the fakes' calls. Init has to run before step(), as it sets
 * the entry, row and column that the presses change.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace record_table_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kGroup = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kCloseSlot = 0x521000;
constexpr uint32_t kRows = 0x530000;  // entry i's rows at kRows + 0x100 * i
constexpr uint32_t kTask = 0x540000;
constexpr uint32_t kText = 0x550000;
constexpr uint32_t kSmall = 0x560000;

class RecordTableTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 4; ++i) {
      // Entry i is available when bit i of the unlock word is set. Its text word ends in i, so
      // 0x28000103 stands for entry 3.
      put_words(guest_data::RecordTableEntries + 12 * i, {0x28000100u + i, 1u << i, kRows + 0x100 * i});
      // The second word of a row is 0x100 * i + r, so a value seen later tells both entry and row:
      // 0x202 is entry 2, row 2.
      for (uint32_t r = 0; r < 4; ++r) put_words(kRows + 0x100 * i + 8 * r, {0x28000200u + r, 0x100 * i + r});
    }
    st32(kItem + 788, kGroup);
    guest_fill32(kVtable, 0u, 8);
    // Byte 16 is slot 4, the close slot of the group. The other slots stay 0.
    st32(kVtable + 16, kCloseSlot);
    st32(kGroup, kVtable);
    close_ = &fake(kCloseSlot, "Close").pops(4);
    show_ = &fake(guest_addr::ScreenItemB_ShowElement, "Show").pops(12);
    fake(guest_addr::ClearField112, "Start").returns(1);
    // Answers with the asked mask cut down to the presses of this step, so one step can carry
    // several buttons at once.
    pressed_ = &fake(guest_addr::Input_TakeNewlyPressed, "Pressed").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] & press_; });
    click_ = &fake(guest_addr::Sound_Start, "Click");
    find_ = &fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).returns(kText);
    word_ = &fake(guest_addr::ScreenObject_SetWord652, "Text").pops(4);
    fake(guest_addr::ScreenItem_Animate, "Animate").returns(6);
  }
  void unlock(uint16_t bits) { st16(guest_data::MenuUnlockBits, bits); }
  // Read as a signed byte, so that 0xFF comes out as -1, no entry.
  int32_t entry() { return static_cast<int8_t>(ld8(kItem + 816)); }
  // Runs one step with the given button bits. The 6 comes from the ScreenItem_Animate fake and
  // must be the result whatever was pressed.
  void step(uint32_t press) {
    press_ = press;
    EXPECT_EQ(call_this(RecordTableItem_Step, kItem), 0);
    EXPECT_EQ(c.g_eax, 6u);
  }
  uint32_t press_ = 0;
  FakeGuestFunction *close_, *show_, *pressed_, *click_, *find_, *word_;
};

TEST_F(RecordTableTest, CreateAllocates) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kItem);
  fake(guest_addr::ScreenItemA_Construct, "Construct").returns(kItem);
  call_std(RecordTableItem_Create);
  EXPECT_EQ(c.g_eax, kItem);
  // 820 bytes end right after the column byte at 819, the last one the item uses here.
  EXPECT_EQ(alloc.calls()[0].args[0], 820u);
  // The base constructor is a fake that writes nothing, so the vtable can only have come from the
  // create function.
  EXPECT_EQ(ld32(kItem), guest_data::RecordTableItem_vtable);
}

TEST_F(RecordTableTest, InitChoosesFirstAvailableAndHidesArrowsForOne) {
  // Bits 0xA leave entries 1 and 3, so entry 1 is chosen and the arrows stay. 0x4 leaves only
  // entry 2 and 0x0 leaves none, and with fewer than two entries there is nothing to page to.
  struct Case {
    uint16_t bits;
    int32_t entry;
    bool hides;
  } cases[] = {{0xA, 1, false}, {0x4, 2, true}, {0x0, -1, true}, {0xF, 0, false}};
  for (const Case& k : cases) {
    unlock(k.bits);
    // Fills bytes 816 to 819 with 0xFF, so the zeros checked below must have been written by Init.
    put_words(kItem + 816, {0xFFFFFFFFu});
    // The fake's calls pile up over the cases, so each case counts from here.
    size_t before = show_->calls().size();
    EXPECT_EQ(call_this(RecordTableItem_Init, kItem), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(entry(), k.entry) << k.bits;
    EXPECT_EQ(ld8(kItem + 817), 0u);
    EXPECT_EQ(ld8(kItem + 818), 0u);
    EXPECT_EQ(ld8(kItem + 819), 0u);
    ASSERT_EQ(show_->calls().size(), before + (k.hides ? 2 : 0)) << k.bits;
    if (k.hides) {
      EXPECT_EQ(show_->calls()[before].ecx, kGroup);
      // Show and hide are both 0, which ScreenItemB_ShowElement takes as hiding at once without
      // playing a track.
      EXPECT_EQ(std::vector<uint32_t>(show_->calls()[before].args, show_->calls()[before].args + 3),
                (std::vector<uint32_t>{0x61000047u, 0, 0}));
      EXPECT_EQ(show_->calls()[before + 1].args[0], 0x61000046u);
    }
  }
}

TEST_F(RecordTableTest, EntryPagesSkipUnavailableEntries) {
  unlock(0xA);  // entries 1 and 3
  call_this(RecordTableItem_Init, kItem);
  // Next goes from 1 past 2 to 3, next again wraps past 0 to 1, and previous wraps from 1 past 0
  // to 3.
  step(1u << 22);
  EXPECT_EQ(entry(), 3);
  step(1u << 22);
  EXPECT_EQ(entry(), 1);
  step(1u << 20);
  EXPECT_EQ(entry(), 3);
  EXPECT_EQ(click_->calls().size(), 3u);
  EXPECT_EQ(word_->calls().back().ecx, kText);
  EXPECT_EQ(word_->calls().back().args[0], 0x28000103u);
  EXPECT_EQ(find_->calls().back().args[0], 0x61000013u);
  // No entry at all: the search ends and nothing changes.
  unlock(0);
  call_this(RecordTableItem_Init, kItem);
  size_t texts = word_->calls().size();
  step((1u << 20) | (1u << 22));
  EXPECT_EQ(entry(), -1);
  EXPECT_EQ(word_->calls().size(), texts);
}

// Made while no entry was available, the item finds the first available one once the unlock
// bits change: previous from no entry starts at entry 2, next at entry 0.
TEST_F(RecordTableTest, EntryPagesFromNoEntry) {
  // Previous tries 2, 1, 0, 3 and next tries 0, 1, 2, 3, so with bits 0x8 either direction has to
  // look at all four entries before it finds entry 3.
  struct Case {
    uint16_t bits;
    uint32_t press;
    int32_t entry;
  } cases[] = {{0x4, 1u << 20, 2},
               {0x1, 1u << 20, 0},
               {0x8, 1u << 20, 3},
               {0x2, 1u << 22, 1},
               {0x8, 1u << 22, 3}};
  for (const Case& k : cases) {
    unlock(0);
    call_this(RecordTableItem_Init, kItem);
    ASSERT_EQ(entry(), -1);
    unlock(k.bits);
    click_->clear();
    word_->clear();
    step(k.press);
    EXPECT_EQ(entry(), k.entry) << k.bits << " " << k.press;
    EXPECT_EQ(click_->count(), 1u) << k.bits << " " << k.press;
    ASSERT_EQ(word_->count(), 1u) << k.bits << " " << k.press;
    EXPECT_EQ(word_->call(0).args[0], 0x28000100u + static_cast<uint32_t>(k.entry))
        << k.bits << " " << k.press;
  }
}

TEST_F(RecordTableTest, RowsAndColumn) {
  unlock(0x1);
  call_this(RecordTableItem_Init, kItem);
  // Two bits of the same direction move one row only, wrapping from 0 to 3. 0x22 wraps back from 3
  // to 0, and 0x33 presses both directions, which cancel out.
  step(0x11);
  EXPECT_EQ(ld8(kItem + 818), 3u);
  step(0x22);
  EXPECT_EQ(ld8(kItem + 818), 0u);
  step(0x33);
  EXPECT_EQ(ld8(kItem + 818), 0u);
  step(0x04);
  EXPECT_EQ(ld8(kItem + 819), 1u);
  step(0x80);
  EXPECT_EQ(ld8(kItem + 819), 0u);
  step(0x8000);
  ASSERT_EQ(close_->calls().size(), 1u);
  EXPECT_EQ(close_->calls()[0].ecx, kGroup);
}

TEST_F(RecordTableTest, StartHandsOnTheRowAndColumn) {
  auto& reset = fake(guest_addr::GameProgress_Reset, "Reset");
  auto& find_small = fake(guest_addr::FindSmallObjectByKeys, "FindSmall").pops(8).returns(kSmall);
  st32(guest_data::FrontEndGameStartTask, kTask);
  st32(kSmall + 200, 0x7777);
  unlock(0x4);
  call_this(RecordTableItem_Init, kItem);
  st8(kItem + 818, 2);
  for (auto [column, want] : {std::pair{1u, 0x28u | 0x1u}, {0u, 0x18u | 0x1u}}) {
    st8(kItem + 819, column);
    // Both column bits, 0x10 and 0x20, are set before each step. Column 1 must leave 0x29 and
    // column 0 must leave 0x19: 0x8 is added, 0x1 is kept, and the bit of the other column is
    // cleared.
    st32(guest_data::GameStateFlags, 0x31);
    step(0x2000);
    EXPECT_EQ(reset.calls().back().ecx, kTask + 124);
    EXPECT_EQ(find_small.calls().back().ecx, guest_data::SmallObjectRegistry);
    EXPECT_EQ(find_small.calls().back().args[0], 0x202u);
    EXPECT_EQ(find_small.calls().back().args[1], 0u);
    // Word 200 of the object found for the row ends up in word 132 of the start task.
    EXPECT_EQ(ld32(kTask + 132), 0x7777u);
    EXPECT_EQ(ld32(guest_data::GameStateFlags), want) << column;
    EXPECT_EQ(close_->calls().back().ecx, kGroup);
  }
  find_small.returns(0);
  // When no object is found, the word must keep its old value. 0x55 differs from 0x7777, so a
  // stray write would show.
  st32(kTask + 132, 0x55);
  step(0x2000);
  EXPECT_EQ(ld32(kTask + 132), 0x55u);
  // Entry 0, row 3: its row's object word is handed on too.
  find_small.returns(kSmall);
  unlock(0x1);
  call_this(RecordTableItem_Init, kItem);
  st8(kItem + 818, 3);
  step(0x2000);
  EXPECT_EQ(find_small.calls().back().args[0], 0x3u);
  EXPECT_EQ(ld32(kTask + 132), 0x7777u);
}

}  // namespace record_table_test
