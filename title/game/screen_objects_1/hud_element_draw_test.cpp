/*
 * Runs HudElement_Draw against an element, its record, the display and goal tables laid out at
 * fixed guest addresses, then compares the recorded calls and the memory left behind. The base
 * fixture replaces called guest functions with fakes, so a test sees receivers, arguments and call
 * order. Strings drawn through the drawer's virtual slot are collected in texts_. A derived
 * fixture adds a selected goal and its count entry for the icon row and the bars. Fields must be
 * written before draw(), and a fake must be cleared between draws if call(0) is to mean the newest
 * draw, because calls accumulate.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace hud_element_draw_test {

// The blocks lie at least 0x1000 apart, so offsets of several hundred bytes from one base cannot
// reach the next block. kChildren leaves room for sixteen children before kPackage.
constexpr uint32_t kEl = 0x560000;
constexpr uint32_t kRecord = 0x561000;
constexpr uint32_t kDisplay = 0x562000;
constexpr uint32_t kGoals = 0x563000;
constexpr uint32_t kCounts = 0x564000;
constexpr uint32_t kDrawer = 0x565000;
constexpr uint32_t kDrawerVt = 0x566000;
constexpr uint32_t kDrawText = 0x567000;
constexpr uint32_t kElVt = 0x568000;
constexpr uint32_t kSlot22 = 0x569000;
constexpr uint32_t kChildren = 0x570000;  // child j at kChildren + 0x1000 j
constexpr uint32_t kPackage = 0x580000;

// One text call, copied while the call runs. The rectangle arrives through a pointer and the
// colour sits in the drawer, so both may have been overwritten by the time draw() returns.
struct TextDraw {
  uint32_t colour, text;
  int32_t x, y, w, h;
  float scale;
  uint32_t alignment;
};

class HudElementDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(guest_data::TextIconPackage, kPackage);
    // The record pointer is at +768. The word at +842 is 2 for an element that draws itself and 0
    // in the hidden case; the byte at +869 starts at 1 so that a test can see whether drawing
    // cleared it.
    st32(kEl + 768, kRecord);
    st16(kEl + 842, 2);
    st8(kEl + 869, 1);
    st32(kDisplay + 692, kGoals);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatQuarter, {0.25f});
    put_floats(guest_data::FloatFour, {4.0f});
    std::vector<uint32_t> slots(76, 0);
    put_object(kDrawer, kDrawerVt);
    // A virtual slot is four bytes wide, so slot 75 lies at byte 300 of the drawer's table.
    st32(kDrawerVt + 4 * 75, kDrawText);
    // Five arguments of four bytes make the 20 bytes the callee removes: text, rectangle pointer,
    // scale, alignment and a last one expected to be 0. The colour is no argument; it is read from
    // the drawer at +132 for each call, which keeps shadow and text colours apart.
    fake(kDrawText, "DrawText").pops(20).does([this](GuestContext&, const FakeCall& k) {
      texts_.push_back({ld32(kDrawer + 132), k.args[0], static_cast<int32_t>(ld32(k.args[1])),
                        static_cast<int32_t>(ld32(k.args[1] + 4)), static_cast<int32_t>(ld32(k.args[1] + 8)),
                        static_cast<int32_t>(ld32(k.args[1] + 12)), k.arg_f32(2), k.args[3]});
      EXPECT_EQ(k.args[4], 0u);
    });
    font_ = &fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
    // The value 0x55 is a marker: finding it in eax after draw() proves that the base draw's
    // result was passed on.
    base_ = &fake(guest_addr::ScreenItem_Draw, "BaseDraw").pops(4).returns(0x55);
    colour_ = &fake(guest_addr::ColourBlock_SetPacked, "Colour").pops(4);
    print_ = &fake(guest_addr::Crt_sprintf, "Print");
    show_ = &fake(guest_addr::ScreenItemA_ShowTree, "Show").pops(8);
    hide_ = &fake(guest_addr::ScreenItemA_HideTree, "Hide").pops(8);
    pic_ = &fake(guest_addr::ScreenObject_SetWord652, "Picture").pops(4);
    // The x value identifies the item: the element at 0x560000 gives 100, and child j at 0x570000
    // + 0x1000 j gives 100 + j.
    fake(guest_addr::ScreenObject_GetRect192, "Rect").pops(4).does([](GuestContext&, const FakeCall& k) {
      // Rectangle {x, y, w, h} = {100 + item / 0x1000 % 16, 200, 40, 30}.
      uint32_t item = k.ecx;
      put4(k.args[0], 100 + (item >> 12) % 16, 200, 40, 30);
    });
  }
  static void put4(uint32_t a, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    st32(a, x);
    st32(a + 4, y);
    st32(a + 8, w);
    st32(a + 12, h);
  }
  // The returned number is the count of argument bytes popped, 4 for the drawer pointer. The guest
  // function's own result is left in c.g_eax.
  int draw() { return call_this(HudElement_Draw, kEl, kDrawer); }
  // Links n children through their next-sibling word at +804 and puts the head at +796. The last
  // link is 0, and n = 0 leaves a null head.
  void children(uint32_t n) {
    st32(kEl + 796, n != 0 ? kChildren : 0);
    for (uint32_t j = 0; j < n; ++j) st32(kChildren + 0x1000 * j + 804, j + 1 < n ? kChildren + 0x1000 * (j + 1) : 0);
  }
  uint32_t child(uint32_t j) { return kChildren + 0x1000 * j; }
  std::vector<TextDraw> texts_;
  FakeGuestFunction* font_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* colour_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
  FakeGuestFunction* show_ = nullptr;
  FakeGuestFunction* hide_ = nullptr;
  FakeGuestFunction* pic_ = nullptr;
};

TEST_F(HudElementDrawTest, HiddenElementDrawsNothingOfItsOwn) {
  st16(kEl + 842, 0);
  st32(kRecord + 28, 0x6100001D);
  put_object(kEl, kElVt);
  st32(kElVt + 4 * 22, kSlot22);
  auto& slot = fake(kSlot22, "Slot22").pops(4).returns(0x77);
  // State 2 at +88 makes no call at all, while state 3 calls virtual slot 22. The slot's 0x77 is
  // not handed on: eax is 0 either way, and the byte at +869 stays set because the element itself
  // was not drawn.
  st32(kEl + 88, 2);
  EXPECT_EQ(draw(), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kEl + 88, 3);
  EXPECT_EQ(draw(), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot22"}));
  EXPECT_EQ(slot.call(0).args[0], kDrawer);
  EXPECT_EQ(ld8(kEl + 869), 1u);
}

TEST_F(HudElementDrawTest, IconColours) {
  struct Case {
    uint32_t id, value;
    uint32_t colour;
  };
  st32(kRecord + 32, 5);
  st8(guest_data::GameProgressRecord + 17, 9);
  // For 0x6100004D the value alone decides: 1 is bright, 0 is dim. For 0x6100004E the value is
  // held against the record's 5 at +32, so 5 is bright and 4 is dim.
  for (const Case& k : {Case{0x6100004D, 1, 0x80808080}, Case{0x6100004D, 0, 0x80404040},
                        Case{0x6100004E, 5, 0x80808080}, Case{0x6100004E, 4, 0x80404040}}) {
    // Only the colour fake is cleared, so its call(0) belongs to the current case, whereas the
    // font and base calls checked after the loop are those of the first case.
    colour_->clear();
    st32(kRecord + 28, k.id);
    st32(kEl + 844, k.value);
    st8(kEl + 865, 0);
    EXPECT_EQ(draw(), 4);
    EXPECT_EQ(c.g_eax, 0x55u);
    ASSERT_EQ(colour_->count(), 1u);
    EXPECT_EQ(colour_->call(0).ecx, kEl + 296);
    EXPECT_EQ(colour_->call(0).args[0], k.colour) << std::hex << k.id << " " << k.value;
  }
  EXPECT_EQ(font_->call(0).ecx, kDrawer);
  EXPECT_EQ(font_->call(0).args[0], kPackage);
  EXPECT_EQ(font_->call(0).args[1], 0x07000001u);
  EXPECT_EQ(base_->call(0).ecx, kEl);
  EXPECT_EQ(base_->call(0).args[0], kDrawer);
  EXPECT_EQ(ld8(kEl + 869), 0u);
}

TEST_F(HudElementDrawTest, IconAboveTheCounterMaximumIsOnlyDrawnIfOpen) {
  auto& open = fake(guest_addr::TaskNode_ForwardSlot22IfState3, "DrawIfOpen").pops(4).returns(0x99);
  // The record's number 10 is above the progress byte 9, so neither font, colour nor base draw is
  // reached. In the colour test the number is 5, which is within 9, and the same id takes the
  // normal path.
  st32(kRecord + 28, 0x6100004E);
  st32(kRecord + 32, 10);
  st8(guest_data::GameProgressRecord + 17, 9);
  st32(kEl + 844, 3);
  EXPECT_EQ(draw(), 4);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DrawIfOpen"}));
  EXPECT_EQ(open.call(0).args[0], kDrawer);
  EXPECT_EQ(ld8(kEl + 869), 1u);
}

TEST_F(HudElementDrawTest, ValueTextWithoutChildrenIsDrawnDirectly) {
  st32(kRecord + 28, 0x61000015);
  st32(kEl + 844, 1234);
  // All ones in the second number and in the 16-bit number mean that neither is present, which
  // leaves only the value 1234 to print. The byte at +865 selects text instead of an icon.
  st32(kEl + 848, 0xFFFFFFFF);
  st16(kEl + 852, 0xFFFF);
  st8(kEl + 865, 1);
  EXPECT_EQ(draw(), 4);
  ASSERT_EQ(print_->count(), 1u);
  EXPECT_EQ(print_->call(0).args[0], kEl + 870);
  EXPECT_EQ(print_->call(0).args[1], guest_data::ProgressCounterFormat);
  EXPECT_EQ(print_->call(0).args[2], 1234u);
  ASSERT_EQ(texts_.size(), 2u);
  // Element rectangle {100, 200, 40, 30}: shadow at (142, 202), text at (140, 200).
  EXPECT_EQ(texts_[0].colour, 0x80000000u);
  EXPECT_EQ(texts_[0].x, 142);
  EXPECT_EQ(texts_[0].y, 202);
  EXPECT_EQ(texts_[1].colour, 0x80326480u);
  EXPECT_EQ(texts_[1].x, 140);
  EXPECT_EQ(texts_[1].y, 200);
  // Both passes use the same buffer inside the element at +870, the same size and the same scale;
  // they differ in colour and by the two-unit shadow offset.
  for (const TextDraw& t : texts_) {
    EXPECT_EQ(t.text, kEl + 870);
    EXPECT_EQ(t.w, 150);
    EXPECT_EQ(t.h, 30);
    EXPECT_EQ(t.scale, 1.1f);
    EXPECT_EQ(t.alignment, 2u);
  }
  // Not as text: nothing is printed.
  print_->clear();
  st8(kEl + 865, 0);
  draw();
  EXPECT_EQ(print_->count(), 0u);
}

TEST_F(HudElementDrawTest, ValueTextFormats) {
  st32(kRecord + 28, 0x61000020);
  st8(kEl + 865, 1);
  auto& flags = fake(guest_addr::ScreenItem_GetRecordFlags, "RecordFlags").returns(1);
  // No child is found by key, so the first child is the sole text target in this test.
  fake(guest_addr::ScreenItemA_FindChildByKey, "FindChild").pops(4).returns(0);
  children(1);
  struct Case {
    uint32_t second;
    uint16_t number;
    uint32_t format, first, last;
  };
  // A present second number replaces the value 3, and a present 16-bit number makes a pair. Thus
  // {7, 5} prints 7 and 5, {absent, 12} prints 3 and 12, {7, absent} prints 7, and with both
  // absent the value 3 gets the alternative format.
  for (const Case& k : {Case{7, 5, guest_data::TextNumberPairFormat, 7, 5},
                        Case{0xFFFFFFFF, 12, guest_data::TextNumberPairFormat, 3, 12},
                        Case{7, 0xFFFF, guest_data::ProgressCounterFormat, 7, 7},
                        Case{0xFFFFFFFF, 0xFFFF, guest_data::HudTextNumberAltFormat, 3, 3}}) {
    print_->clear();
    st32(kEl + 844, 3);
    st32(kEl + 848, k.second);
    st16(kEl + 852, k.number);
    draw();
    ASSERT_EQ(print_->count(), 1u);
    EXPECT_EQ(print_->call(0).args[1], k.format) << k.second << " " << k.number;
    EXPECT_EQ(print_->call(0).args[2], k.first);
    // The fourth print argument is compared for the pair format alone, since the single-number
    // formats take one number.
    if (k.format == guest_data::TextNumberPairFormat) {
      EXPECT_EQ(print_->call(0).args[3], k.last);
    }
  }
  EXPECT_EQ(flags.call(0).ecx, child(0));
  // The first child shows the text.
  EXPECT_EQ(ld8(child(0) + 688), 1u);
  // The child is given a pointer to the element's buffer at +870, not a copy, so the text lives as
  // long as the element and follows later prints into it.
  EXPECT_EQ(ld32(child(0) + 676), kEl + 870);
  EXPECT_EQ(colour_->call(0).ecx, child(0) + 296);
  EXPECT_EQ(colour_->call(0).args[0], 0xFF326480u);
  EXPECT_EQ(pic_->call(0).ecx, child(0));
  EXPECT_EQ(pic_->call(0).args[0], 0x28000000u);
  EXPECT_TRUE(texts_.empty());
  // Without the record flag the plain format is used.
  flags.returns(0);
  print_->clear();
  draw();
  EXPECT_EQ(print_->call(0).args[1], guest_data::ProgressCounterFormat);
}

TEST_F(HudElementDrawTest, CountUpChildShowsTheBalanceWhileCounting) {
  st32(kRecord + 28, 0x61000015);
  st8(kEl + 865, 1);
  st32(kEl + 844, 250);
  st32(kEl + 848, 0xFFFFFFFF);
  st16(kEl + 852, 0xFFFF);
  fake(guest_addr::ScreenItem_GetRecordFlags, "RecordFlags").returns(0);
  children(2);
  auto& find = fake(guest_addr::ScreenItemA_FindChildByKey, "FindChild").pops(4).returns(child(1));
  // A word other than 0xFFFF at +858 means a count-up is running. The child found by key then
  // takes over from the first child.
  st16(kEl + 858, 40);
  draw();
  EXPECT_EQ(find.call(0).args[0], 0x61000056u);
  // The first print is the ordinary value text and the second is the count-up child's, which is
  // why the child's calls are looked up at index 1 below.
  ASSERT_EQ(print_->count(), 2u);
  EXPECT_EQ(print_->call(1).args[1], guest_data::ProgressCounterFormat);
  EXPECT_EQ(print_->call(1).args[2], 250u);
  EXPECT_EQ(show_->call(0).ecx, child(1));
  EXPECT_EQ(hide_->call(0).ecx, child(0));
  EXPECT_EQ(ld8(child(1) + 688), 1u);
  EXPECT_EQ(ld32(child(1) + 676), kEl + 870);
  EXPECT_EQ(pic_->call(1).ecx, child(1));
  EXPECT_EQ(colour_->call(1).ecx, child(1) + 296);
  // No count-up running: the count-up child goes, the first comes back.
  show_->clear();
  hide_->clear();
  st16(kEl + 858, 0xFFFF);
  draw();
  EXPECT_EQ(hide_->call(0).ecx, child(1));
  EXPECT_EQ(show_->call(0).ecx, child(0));
}

TEST_F(HudElementDrawTest, GoalIconsShowCompletedGoals) {
  st32(kRecord + 28, 0x6100001E);
  st32(kDisplay + 696, 3);
  st32(kGoals + 24 * 2 + 8, 0x0600AAAA);
  // Goal 1 gets no picture because its bit is clear in the value 0x5, which has bits 0 and 2 set.
  st32(kGoals + 24 * 0 + 8, 0x0600CCCC);
  st32(kEl + 844, 0x5);
  // Second chain: items for goals 2, 1, 0 and one beyond the goal count.
  st32(kEl + 800, kChildren);
  // The second chain runs from the highest goal down: item 0 stands for goal 2 and item 2 for goal
  // 0. Item 3 falls below goal 0 and must be hidden.
  for (uint32_t j = 0; j < 4; ++j) st32(child(j) + 808, j < 3 ? child(j + 1) : 0);
  draw();
  ASSERT_EQ(pic_->count(), 2u);
  EXPECT_EQ(pic_->call(0).ecx, child(0));
  EXPECT_EQ(pic_->call(0).args[0], 0x0600AAAAu);
  EXPECT_EQ(pic_->call(1).ecx, child(2));
  EXPECT_EQ(pic_->call(1).args[0], 0x0600CCCCu);
  ASSERT_EQ(show_->count(), 2u);
  ASSERT_EQ(hide_->count(), 2u);
  EXPECT_EQ(hide_->call(0).ecx, child(1));
  EXPECT_EQ(hide_->call(1).ecx, child(3));
}

// Adds a selected goal to the base fixture. Goal 1 is selected, so its table entry lies at kGoals
// + 24 and its count entry at kCounts + 12.
class GoalListDrawTest : public HudElementDrawTest {
 protected:
  void SetUp() override {
    HudElementDrawTest::SetUp();
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});  // makes a negative count read as unsigned
    st32(kRecord + 28, 0x6100001D);
    // The three words are the count array, its number of entries and the selected index.
    put_words(kEl + 896, {kCounts, 2, 1});
    st32(kGoals + 24 + 8, 0x06000123);
    st32(kGoals + 24 + 20, 9);
  }
};

TEST_F(GoalListDrawTest, EveryIconLitUpToTheCount) {
  st16(kCounts + 12 + 6, 3);   // total
  st16(kCounts + 12 + 4, 1);   // remaining: two collected
  st32(kEl + 812, 3);
  children(4);
  draw();
  // Total 3 less remaining 1 gives two collected, hence two bright icons and one dim one. The
  // fourth child is beyond the total and is hidden.
  ASSERT_EQ(colour_->count(), 3u);
  EXPECT_EQ(colour_->call(0).args[0], 0x80808080u);
  EXPECT_EQ(colour_->call(1).args[0], 0x80808080u);
  EXPECT_EQ(colour_->call(2).args[0], 0x80404040u);
  EXPECT_EQ(show_->count(), 3u);
  ASSERT_EQ(hide_->count(), 1u);
  EXPECT_EQ(hide_->call(0).ecx, child(3));
  ASSERT_EQ(pic_->count(), 3u);
  EXPECT_EQ(pic_->call(2).args[0], 0x06000123u);
  EXPECT_TRUE(texts_.empty());
  // With flag bit 0 the remaining count is the count.
  colour_->clear();
  // The remaining count 1 is now used directly instead of 3 - 1 = 2, so the second icon turns dim.
  st32(kGoals + 24 + 16, 1);
  draw();
  EXPECT_EQ(colour_->call(0).args[0], 0x80808080u);
  EXPECT_EQ(colour_->call(1).args[0], 0x80404040u);
}

TEST_F(GoalListDrawTest, TooManyItemsShowOneIconAndTheCount) {
  // Eight items exceed the 5 at +812, where the previous test had 3 against 3. The row gives way
  // to one icon and the pair 8 - 3 = 5 of 8.
  st16(kCounts + 12 + 6, 8);
  st16(kCounts + 12 + 4, 3);
  st32(kEl + 812, 5);
  children(4);
  draw();
  EXPECT_EQ(colour_->count(), 0u);
  ASSERT_EQ(print_->count(), 1u);
  EXPECT_EQ(print_->call(0).args[1], guest_data::TextNumberPairFormat);
  EXPECT_EQ(print_->call(0).args[2], 5u);
  EXPECT_EQ(print_->call(0).args[3], 8u);
  ASSERT_EQ(texts_.size(), 2u);
  // First child's rectangle {100, 200, 40, 30}: shadow at (147, 202), text at (145, 200).
  EXPECT_EQ(texts_[0].x, 147);
  EXPECT_EQ(texts_[0].y, 202);
  EXPECT_EQ(texts_[1].x, 145);
  EXPECT_EQ(texts_[1].colour, 0x80326480u);
  EXPECT_EQ(show_->count(), 3u);
  ASSERT_EQ(hide_->count(), 3u);  // children 1 and 2 again, child 3
  EXPECT_EQ(hide_->call(0).ecx, child(1));
  EXPECT_EQ(hide_->call(2).ecx, child(3));
  EXPECT_EQ(pic_->count(), 3u);
  // With flag bit 4 the goal's base count is the second number.
  st32(kGoals + 24 + 16, 0x10);
  print_->clear();
  draw();
  EXPECT_EQ(print_->call(0).args[3], 9u);
}

TEST_F(GoalListDrawTest, NothingWithoutSelectionUnlessTheDisplayCounts) {
  // Without a selected goal and with the display's own counter off, no child is touched, yet the
  // byte at +869 is still cleared.
  st32(kEl + 904, 0xFFFFFFFF);
  children(2);
  draw();
  EXPECT_EQ(show_->count() + hide_->count() + colour_->count(), 0u);
  EXPECT_EQ(ld8(kEl + 869), 0u);
  // The display's own counter: icon by kind through the title's table.
  for (uint32_t i = 0; i < 6; ++i)
    st32(guest_data::HudElement_Draw_JumpTable + 4 * i, guest_addr::HudElement_Draw + 0x40 * (5 - i));
  // The table above is filled backwards, so an entry's index differs from its target's rank by
  // address: entry 2 points to 0x40 * 3, the fourth target. This makes the test fail if the index
  // were taken for the rank.
  st8(kDisplay + 584, 1);
  put_words(kDisplay + 600, {1, 2, 4});  // shown 1 of 2, kind 4
  st32(kEl + 812, 2);
  draw();
  // Kind 4 is entry 2, which names the fourth of the table's six targets: 0x060000F8.
  ASSERT_EQ(pic_->count(), 2u);
  EXPECT_EQ(pic_->call(0).args[0], 0x060000F8u);
  EXPECT_EQ(colour_->call(0).args[0], 0x80808080u);
  EXPECT_EQ(colour_->call(1).args[0], 0x80404040u);
  // Kind 2 is entry 0, the sixth target, none of the five icons: no icon is set.
  pic_->clear();
  st32(kDisplay + 608, 2);
  draw();
  EXPECT_EQ(pic_->count(), 0u);
}

TEST_F(GoalListDrawTest, BarsFollowTheCounts) {
  st8(kRecord + 3, 1);
  children(3);
  // Entry {contents 10, present 4, remaining 6, total 12}; goal base 2.
  put_words(kCounts + 12, {0x0004000A, 0x000C0006});
  // With selected entry 1, the packed words above put contents and present in the first word, low
  // half first, and remaining and total in the second.
  st32(kGoals + 24 + 20, 2);
  put_floats(child(1) + 216, {50.0f});
  // Each bar keeps its left edge at +732 and its full width at +740; the current position is at
  // +204 and the current width at +216.
  put_floats(child(1) + 732, {10.0f, 0.0f, 200.0f});
  put_floats(child(2) + 216, {50.0f});
  put_floats(child(2) + 732, {10.0f, 0.0f, 200.0f});
  struct Case {
    uint32_t flags;
    float bar0, bar1;
  };
  // 0x10: 1 - (4 - 2 + 1) / (10 - 2 + 1) = 2/3; bars 1+: 6 / 2 = 3 -> 1.
  // 0x20: 6 / (10 - 2) = 0.75; bars 1+: 1 - (4 - 10 + 2) / 2, the -4 read as unsigned: far below
  // 0, so the bar keeps the smallest width 4.
  // 0x40: 1 - (6 - 2) / (12 - 2) = 0.6; bars 1+: 1 - 600/604 of the display (1 - 1/4).
  for (const Case& k : {Case{0x10, 200.0f * (2.0f / 3.0f), 200.0f}, Case{0x20, 150.0f, 4.0f},
                        Case{0x40, 120.0f, 150.0f}}) {
    st32(kGoals + 24 + 16, k.flags);
    put_words(kDisplay + 600, {1, 4});
    put_floats(child(1) + 216, {50.0f});
    put_floats(child(2) + 216, {50.0f});
    // A set byte makes the bars jump straight to their target width. Drawing clears it, so it has
    // to be set again for each case.
    st8(kEl + 869, 1);
    draw();
    EXPECT_FLOAT_EQ(floats_at(child(1) + 216, 1)[0], k.bar0) << k.flags;
    EXPECT_EQ(floats_at(child(2) + 216, 1)[0], k.bar1) << k.flags;
    // The right edge stays at 10 + 200 = 210, so a bar of width 150 starts at 60.
    EXPECT_EQ(floats_at(child(2) + 204, 1)[0], 210.0f - k.bar1) << k.flags;  // right-aligned
  }
  // Easing while not rebuilding: 50 + (120 - 50) / 4 = 67.5.
  st32(kGoals + 24 + 16, 0x40);
  put_floats(child(1) + 216, {50.0f});
  st8(kEl + 869, 0);
  draw();
  EXPECT_EQ(floats_at(child(1) + 216, 1)[0], 67.5f);
  // None of the flags: bar 0 is 1 - the display's fraction; a tiny width becomes 4.
  st32(kGoals + 24 + 16, 0);
  // The display's 0.99 leaves 0.01, and 200 * 0.01 = 2 is below the smallest width.
  put_floats(kDisplay + 572, {0.99f});
  st8(kEl + 869, 1);
  draw();
  EXPECT_EQ(floats_at(child(1) + 216, 1)[0], 4.0f);
  EXPECT_EQ(floats_at(child(1) + 204, 1)[0], 0.0f);  // bar 0 keeps its position
}

TEST_F(GoalListDrawTest, BarsEaseFromTheKeptFractionAndTarget) {
  // Flags 0x10, goal base 548: bar 0 takes 1 - 7434/22838, bar 1 takes 202/548. Fraction, target
  // width and its difference from the width stay on the x87 stack; the eased width and the right
  // edge of bar 1 are stored. Worked out in python with each division, difference, product and
  // sum rounded to 53 or 24 bits and the stores to float; rounding the fraction, the target or
  // the difference to a float at 0x037F moves a width by one float step.
  st8(kRecord + 3, 1);
  children(3);
  // The base enters as in 1 - (7981 - 548 + 1) / (23385 - 548 + 1), which gives the 7434/22838
  // named above.
  put_words(kCounts + 12, {(7981u << 16) | 23385u, 202u});  // contents, present; remaining
  st32(kGoals + 24 + 16, 0x10);
  st32(kGoals + 24 + 20, 548);
  struct Case {
    uint16_t cw;
    uint32_t bar0, bar1, bar1_x;
  };
  // 0x037F sets both x87 precision-control bits, while 0x007F clears them and so rounds results to
  // 24 bits. The expected words differ by one float step, so they are compared as bits, not with a
  // tolerance.
  for (const Case& k : {Case{0x037F, 0x42965257u, 0x42623D1Du, 0x43414DE5u},
                        Case{0x007F, 0x42965256u, 0x42623D1Cu, 0x43414DE6u}}) {
    c.g_fpu_cw = k.cw;
    for (uint32_t j : {1u, 2u}) {
      // Widths are overwritten by each draw, so both bars restart at about 45.52. Bar 0 heads for
      // about 0.6745 * 243.25 = 164.07, and a quarter of the way there is about 75.16.
      put_floats(child(j) + 216, {0x1.6c3234p+5f});
      put_floats(child(j) + 732, {0x1.a749a4p+2f, 0.0f, 0x1.e6800cp+7f});  // left edge, full width
    }
    st8(kEl + 869, 0);
    draw();
    EXPECT_EQ(words_at(child(1) + 216, 1)[0], k.bar0) << std::hex << k.cw;
    EXPECT_EQ(words_at(child(2) + 216, 1)[0], k.bar1) << std::hex << k.cw;
    // The position is the right edge less the eased width: about 6.61 + 243.25 - 56.56 = 193.30.
    EXPECT_EQ(words_at(child(2) + 204, 1)[0], k.bar1_x) << std::hex << k.cw;
  }
}

}  // namespace hud_element_draw_test
