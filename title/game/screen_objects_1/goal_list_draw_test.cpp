/*
 * Drives GoalList_Draw against hand-built guest memory and checks what it would put on screen. The
 * fixture replaces the title's lookups and the base draw with fakes, and the four context slots in
 * use log each call into drawn_ with the colour, text and rectangle in force at that moment. A
 * test sets up goal rows, a registered place or text widths as it needs them, runs the draw and
 * compares the log with worked numbers. The log is kept across draws until a test clears it.
 */
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace goal_list_draw_test {

constexpr uint32_t kItem = 0x560000;
constexpr uint32_t kOwner = 0x561000;
constexpr uint32_t kCtx = 0x562000;
constexpr uint32_t kCtxVt = 0x563000;
constexpr uint32_t kDisplay = 0x565000;
constexpr uint32_t kElement = 0x566000;
constexpr uint32_t kCounts = 0x567000;
constexpr uint32_t kGoals = 0x568000;
constexpr uint32_t kPlace = 0x569000;
// Each faked slot gets its own address, 0x100 apart: slot 77 lands at 0x5B4D00, still below
// kPackage.
constexpr uint32_t kSlots = 0x5B0000;
constexpr uint32_t kPackage = 0x5C0000;

// One call that drew: which slot, the colour, the text (string or record) and the rectangle.
struct Drawn {
  std::string what;
  uint32_t colour;
  std::string text;
  uint32_t record;
  std::vector<int32_t> rect;
  uint32_t alignment;
};

// The first four fields go into the 24-byte goal record and the four 16-bit counts into the
// separate 12-byte count entry of the same index; goals() splits them.
struct Goal {
  uint32_t icon;
  uint32_t name;
  uint32_t flags;
  int32_t base;
  int16_t container;
  int16_t present;
  int16_t remaining;
  int16_t total;
};

class GoalListTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_write_string(guest_data::PromptNumberFormat, "%d");
    guest_write_string(guest_data::TextNumberPairFormat, "%d/%d");
    st32(kItem + 788, kOwner);
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(kDisplay + 684, kPackage);
    put_vtable(kCtxVt, {});
    put_object(kCtx, kCtxVt);
    // The last number is the bytes of arguments the callee removes, four for each: the sprite call
    // has one argument, the measuring call four and the two text calls five.
    slot(43, "Sprite", 4);
    slot(71, "Measure", 16);
    slot(75, "String", 20);
    slot(77, "Text", 20);
    // The box is read when the fake runs, so a test can change box_ between draws.
    fake(guest_addr::ScreenObject_GetRect192, "Rect").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_words(k.args[0], {static_cast<uint32_t>(box_[0]), static_cast<uint32_t>(box_[1]),
                            static_cast<uint32_t>(box_[2]), static_cast<uint32_t>(box_[3])});
    });
    // A recognisable result: finding 0x99 in eax after the draw shows that the base draw's result
    // survived the later calls.
    base_ = &fake(guest_addr::ScreenItem_Draw, "Base").pops(4).returns(0x99);
    registered_ = &fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(0);
    find_ = &fake(guest_addr::ScreenItemB_FindElement, "Find").pops(12).returns(0);
    icons_ = &fake(guest_addr::SceneObject_QueryPackageEntry, "Icon").pops(16);
    // Records stand for their IDs.
    fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0];
    });
  }
  void slot(uint32_t n, const char* name, uint32_t pops) {
    uint32_t addr = kSlots + 0x100 * n;
    st32(kCtxVt + 4 * n, addr);
    std::string what = name;
    fake(addr, name).pops(pops).does([this, what, n](GuestContext& g, const FakeCall& k) {
      // The colour is copied during the call because the draw rewrites that context field between
      // the dark and the coloured pass.
      Drawn d{what, ld32(kCtx + 132), "", 0, {}, 0};
      if (n == 43) {
        d.rect = {static_cast<int16_t>(ld16(k.args[0] + 4)), static_cast<int16_t>(ld16(k.args[0] + 6)),
                  static_cast<int16_t>(ld16(k.args[0] + 8)), static_cast<int16_t>(ld16(k.args[0] + 10))};
        d.record = ld32(k.args[0]);
      } else if (n == 71) {
        d.record = k.args[1];
        uint32_t r = k.args[2];
        d.rect = {lds32(r), lds32(r + 4), lds32(r + 8), lds32(r + 12)};
        // Matches what goal_list_measure reads: the width in the first word of the result record
        // and that record's address in eax. A name without an entry measures 10.
        st32(k.args[0], widths_.count(k.args[1]) != 0 ? widths_[k.args[1]] : 10);
        g.g_eax = k.args[0];
      } else {
        // Only slot 75 gets a character string; slot 77 gets a resolved record, which is kept as a
        // number. The string is copied because the draw reuses its buffer.
        if (n == 75) d.text = guest_string(k.args[0]);
        d.record = k.args[0];
        uint32_t r = k.args[1];
        d.rect = {lds32(r), lds32(r + 4), lds32(r + 8), lds32(r + 12)};
        d.alignment = k.args[3];
        EXPECT_EQ(k.args[2], bits(1.0f));
      }
      drawn_.push_back(d);
    });
  }
  void goals(const std::vector<Goal>& list) {
    st32(kDisplay + 692, kGoals);
    st32(kElement + 896, kCounts);
    st32(kElement + 900, static_cast<uint32_t>(list.size()));
    for (uint32_t i = 0; i < list.size(); ++i) {
      const Goal& g = list[i];
      put_words(kGoals + 24 * i + 8, {g.icon, g.name, g.flags, static_cast<uint32_t>(g.base)});
      st16(kCounts + 12 * i, static_cast<uint16_t>(g.container));
      st16(kCounts + 12 * i + 2, static_cast<uint16_t>(g.present));
      st16(kCounts + 12 * i + 4, static_cast<uint16_t>(g.remaining));
      st16(kCounts + 12 * i + 6, static_cast<uint16_t>(g.total));
    }
    find_->returns(kElement);
  }
  // Registers a place whose typed ID the byte table maps to `which`.
  void place(uint32_t which) {
    // This key is one past the first place of the range, hence byte 1 of the case table in the
    // next line.
    st32(kPlace + 220, 0x01000095);
    st8(guest_data::GoalList_Draw_CaseIndex + 1, static_cast<uint8_t>(which));
    registered_->returns(kPlace);
    // Both tables are filled whatever `which` says, so a wrong choice shows up as wrong rows. Each
    // row is a name ID followed by an icon ID.
    put_words(guest_data::GoalList_FixedRowsA, {0x28000501, 0x06000501, 0x28000502, 0x06000502, 0x28000503, 0x06000503,
                                                0x28000504, 0x06000504, 0x28000505, 0x06000505});
    put_words(guest_data::GoalList_FixedRowsB, {0x28000601, 0x06000601});
  }
  std::vector<std::string> strings() const {
    std::vector<std::string> out;
    for (const Drawn& d : drawn_) {
      // Each number is logged twice, dark and coloured; keeping only the coloured pass yields one
      // string per row.
      if (d.what == "String" && d.colour == 0x80326480) out.push_back(d.text);
    }
    return out;
  }
  // The pointers refer into drawn_, so they hold only until the next draw or clear.
  std::vector<const Drawn*> of(const std::string& what) const {
    std::vector<const Drawn*> out;
    for (const Drawn& d : drawn_) {
      if (d.what == what) out.push_back(&d);
    }
    return out;
  }

  int32_t box_[4] = {100, 50, 400, 300};
  // Keyed by name ID, which works because the faked resolver returns the ID itself as the record.
  std::map<uint32_t, uint32_t> widths_;
  std::vector<Drawn> drawn_;
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* registered_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* icons_ = nullptr;
};

TEST_F(GoalListTest, NothingToListOnlyRunsTheBaseDraw) {
  EXPECT_EQ(call_this(GoalList_Draw, kItem, kCtx), 4);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rect", "Base", "Registered", "Find"}));
  EXPECT_EQ(base_->call(0).ecx, kItem);
  EXPECT_EQ(base_->call(0).args[0], kCtx);
  const FakeCall& f = find_->call(0);
  EXPECT_EQ(f.ecx, kDisplay);
  EXPECT_EQ((std::vector<uint32_t>{f.args[0], f.args[1], f.args[2]}),
            (std::vector<uint32_t>{0x6100001D, 0, 0x60000004}));
  EXPECT_EQ(registered_->call(0).ecx, guest_data::GameProgress);
}

TEST_F(GoalListTest, CountsInTheValueAndMaximumLayout) {
  st32(kOwner + 432, 1);
  goals({{0x06000001, 0x28000001, 0x10, 3, 0, 0, 5, 9},     // capped: min(5, 3) of 3
         {0x06000002, 0x28000002, 0x20, 4, 6, 1, 0, 0},     // contents: min(6 - 1, 4) of 4
         {0x06000003, 0x28000003, 0x01, 0, 0, 0, -1, 0},    // remaining, negative shown as 0
         {0x06000004, 0x28000004, 0x00, 0, 0, 0, 2, 7},     // taken: min(7 - 2, 7) of 7
         {0x06000005, 0x28000005, 0x01, 0, 0, 0, 3, 8}});
  EXPECT_EQ(call_this(GoalList_Draw, kItem, kCtx), 4);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(strings(), (std::vector<std::string>{"3/3", "4/4", "0", "5/7", "3"}));
}

TEST_F(GoalListTest, CountsInTheSingleNumberLayout) {
  goals({{0x06000001, 0x28000001, 0x10, 3, 0, 0, 5, 9},
         {0x06000002, 0x28000002, 0x20, 4, 6, 1, 0, 0},
         {0x06000003, 0x28000003, 0x40, 2, 0, 0, 0, 0},     // base + 1
         {0x06000004, 0x28000004, 0x04, 0, 6, 0, 0, 7},     // the container count
         {0x06000005, 0x28000005, 0x01, 0, 5, 0, 3, 8}});   // the total
  // Flag 0x01 matters only in the other layout; here the fifth goal falls through to its total, 8
  // rather than 3.
  call_this(GoalList_Draw, kItem, kCtx);
  EXPECT_EQ(strings(), (std::vector<std::string>{"3", "4", "3", "6", "8"}));
}

TEST_F(GoalListTest, SpecialRowShowsTheDisplayCounter) {
  goals({{0x06000001, 0x28000001, 0x10, 3, 0, 0, 5, 9}});
  st8(kDisplay + 584, 1);
  // Shown 4 and total 6: the two-number layout prints both, the single one only the total. The
  // goal's own flags and counts must not show through.
  put_words(kDisplay + 600, {4, 6});
  for (uint32_t mode : {1u, 0u}) {
    drawn_.clear();
    // call(0) below must be this pass's first icon call, not the one left from the previous
    // layout.
    icons_->clear();
    st32(kOwner + 432, mode);
    call_this(GoalList_Draw, kItem, kCtx);
    EXPECT_EQ(strings(), (std::vector<std::string>{mode == 1 ? "4/6" : "6"}));
    EXPECT_EQ(icons_->call(0).args[1], 0x06000095u);
    auto measured = of("Measure");
    ASSERT_EQ(measured.size(), 1u);  // only the special name
    EXPECT_EQ(measured[0]->record, 0x2800045Cu);
    EXPECT_EQ(of("Text").back()->record, 0x2800045Cu);
  }
  // The special row with its counter kind and no goal table still lists.
  drawn_.clear();
  // The element still counts one row, so the draw runs its goal loop with a goal table address of
  // 0 and must take everything from the display. The loop above left the single-number layout on,
  // hence "6".
  st32(kDisplay + 692, 0);
  st32(kDisplay + 608, 2);
  call_this(GoalList_Draw, kItem, kCtx);
  EXPECT_EQ(strings(), (std::vector<std::string>{"6"}));
}

TEST_F(GoalListTest, ColumnIsSizedToTheWidestNameAndCentred) {
  st32(kOwner + 432, 1);  // row width 90
  goals({{0x06000001, 0x28000001, 0x01, 0, 0, 0, 1, 0}, {0x06000002, 0x28000002, 0x01, 0, 0, 0, 2, 0}});
  widths_ = {{0x28000001, 120}, {0x28000002, 140}};
  call_this(GoalList_Draw, kItem, kCtx);
  auto measured = of("Measure");
  ASSERT_EQ(measured.size(), 2u);
  // The width is 400 - 90; the 0 and 300 are the constant measuring position and height, not taken
  // from the box.
  EXPECT_EQ(measured[0]->rect, (std::vector<int32_t>{100, 0, 310, 300}));
  // Column width 140 + 90 + 22 = 252, x = 100 + (400 - 252) / 2 = 174.
  auto sprites = of("Sprite");
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->rect, (std::vector<int32_t>{174 + 252 - 90, 50, 32, 32}));
  EXPECT_EQ(sprites[1]->rect, (std::vector<int32_t>{336, 82, 32, 32}));
  EXPECT_EQ(sprites[0]->record, 0x80808080u);
  EXPECT_EQ(icons_->call(0).ecx, kCtx);
  EXPECT_EQ((std::vector<uint32_t>{icons_->call(0).args[0], icons_->call(0).args[1], icons_->call(0).args[2],
                                   icons_->call(0).args[3]}),
            (std::vector<uint32_t>{kPackage, 0x06000001, 0, 0}));
  // Row 0: the shadowed number, then the shadowed name.
  std::vector<std::string> order;
  for (const Drawn& d : drawn_) order.push_back(d.what);
  EXPECT_EQ(order, (std::vector<std::string>{"Measure", "Measure", "Sprite", "String", "String", "Text", "Text",
                                             "Sprite", "String", "String", "Text", "Text"}));
  // Entries 0 and 1 are the measurements and 2 is the sprite, so the number's two passes are 3 and
  // 4 and the name's are 5 and 6.
  const Drawn& shadow = drawn_[3];
  const Drawn& number = drawn_[4];
  EXPECT_EQ(shadow.colour, 0x80000000u);
  EXPECT_EQ(shadow.rect, (std::vector<int32_t>{370, 52, 58, 32}));
  EXPECT_EQ(number.colour, 0x80326480u);
  EXPECT_EQ(number.rect, (std::vector<int32_t>{368, 50, 58, 32}));
  EXPECT_EQ(number.alignment, 7u);
  EXPECT_EQ(drawn_[5].rect, (std::vector<int32_t>{176, 52, 162, 32}));
  EXPECT_EQ(drawn_[5].colour, 0x80000000u);
  EXPECT_EQ(drawn_[6].rect, (std::vector<int32_t>{174, 50, 162, 32}));
  EXPECT_EQ(drawn_[6].record, 0x28000001u);
  EXPECT_EQ(drawn_[6].alignment, 2u);
  EXPECT_EQ(drawn_[6].colour, 0x80326480u);
}

TEST_F(GoalListTest, WideNamesMoveTheColumnLeft) {
  goals({{0x06000001, 0x28000001, 0x01, 0, 0, 0, 1, 0}});
  widths_ = {{0x28000001, 500}};
  call_this(GoalList_Draw, kItem, kCtx);
  // 500 + 64 + 22 = 586: x = 100 + (400 - 586) >> 1 = 7.
  EXPECT_EQ(of("Text").back()->rect, (std::vector<int32_t>{7, 50, 522, 32}));
  // 401 - 586 is -185, which halves downward to -93 and gives 7; truncation toward zero would give
  // 8.
  box_[2] = 401;  // an odd difference rounds toward minus infinity
  drawn_.clear();
  call_this(GoalList_Draw, kItem, kCtx);
  EXPECT_EQ(of("Text").back()->rect[0], 7);
}

TEST_F(GoalListTest, FixedTableFollowsTheGoalRows) {
  place(1);
  goals({{0x06000001, 0x28000001, 0x01, 0, 0, 0, 1, 0}});
  // Only the fixed row's name is wide here, the goal's measures 10, so both kinds of row must
  // share one width for the expected x to come out.
  widths_ = {{0x28000601, 200}};
  call_this(GoalList_Draw, kItem, kCtx);
  auto measured = of("Measure");
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[1]->record, 0x28000601u);
  // 200 + 64 + 22 = 286, x = 100 + 57 = 157; the fixed row follows at y + 32, no number.
  auto texts = of("Text");
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[3]->record, 0x28000601u);
  EXPECT_EQ(texts[3]->rect, (std::vector<int32_t>{157, 82, 222, 32}));
  EXPECT_EQ(of("String").size(), 2u);
  EXPECT_EQ(icons_->call(1).args[1], 0x06000601u);
  EXPECT_EQ(of("Sprite")[1]->rect, (std::vector<int32_t>{379, 82, 32, 32}));
}

TEST_F(GoalListTest, FixedTableAloneWithoutTheElement) {
  place(0);
  // The third of five rows is the widest, which shows that the maximum is kept across the loop and
  // not taken from the last row.
  widths_ = {{0x28000503, 90}};
  call_this(GoalList_Draw, kItem, kCtx);
  EXPECT_EQ(of("Measure").size(), 5u);
  EXPECT_EQ(of("Measure")[0]->rect, (std::vector<int32_t>{100, 0, 368, 300}));
  auto texts = of("Text");
  ASSERT_EQ(texts.size(), 10u);
  // 90 + 80 = 170 wide, x = 100 + 115 = 215; names 170 - 32 wide; icons at 215 + 170 - 32.
  EXPECT_EQ(texts[9]->rect, (std::vector<int32_t>{215, 50 + 4 * 32, 138, 32}));
  EXPECT_EQ(texts[9]->record, 0x28000505u);
  EXPECT_EQ(of("Sprite")[4]->rect, (std::vector<int32_t>{353, 178, 32, 32}));
  EXPECT_TRUE(of("String").empty());
  // A byte that names neither table: nothing but the base draw.
  drawn_.clear();
  place(2);
  call_this(GoalList_Draw, kItem, kCtx);
  EXPECT_TRUE(drawn_.empty());
  // A place outside the table's range: none either.
  st32(kPlace + 220, 0x010000D7);
  // Index 0x43 would select the first table if it were looked up, so an empty log shows that the
  // range test comes first.
  st8(guest_data::GoalList_Draw_CaseIndex + 0x43, 0);
  call_this(GoalList_Draw, kItem, kCtx);
  EXPECT_TRUE(drawn_.empty());
}

TEST_F(GoalListTest, ElementWithoutGoalTableDrawsTheFixedTableUnmeasured) {
  place(1);
  find_->returns(kElement);
  // The element reports three rows, but with no goal table and no special counter none of them is
  // drawn.
  st32(kElement + 900, 3);
  call_this(GoalList_Draw, kItem, kCtx);
  EXPECT_TRUE(of("Measure").empty());
  auto texts = of("Text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1]->rect, (std::vector<int32_t>{100, 50, 336, 32}));  // the box as reported
  EXPECT_EQ(of("Sprite")[0]->rect, (std::vector<int32_t>{436, 50, 32, 32}));
}

}  // namespace goal_list_draw_test
