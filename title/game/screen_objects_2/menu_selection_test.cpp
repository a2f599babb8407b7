/*
 * Runs the menu selection, navigation, input, per-frame step, layout and item forwarding routines
 * against a small menu laid out in guest memory, and checks what they write, call and return. The
 * fixture gives the menu and its items vtables whose slots hold made-up addresses, so a test can
 * put a named fake behind a slot and read the order of calls from one shared log. Results come
 * back two ways: call_this gives the argument bytes the routine removed from the stack, and
 * c.g_eax holds its answer.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/menu_selection.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace menu_selection_test {

constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kMenuVtable = 0x501000;
constexpr uint32_t kItemVtable = 0x502000;
// The longest list built here has ten items, so the last one starts at 0x529000 and stays below
// kSub at 0x530000. A longer list must keep to 16 items, since item(16) would land on kSub.
constexpr uint32_t kItemBase = 0x520000;  // item i at kItemBase + 0x1000 * i
constexpr uint32_t kSub = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kParent = 0x541000;
constexpr uint32_t kTint = 0x550000;

// A slot's value doubles as the code address of its fake: menu slot 36 is 0x600000 + 16 * 36 =
// 0x600240. The last of the 48 slots is 0x6002F0, well short of the item slots at 0x610000, so one
// address never stands for two fakes.
constexpr uint32_t menu_slot(uint32_t i) { return 0x600000 + 16 * i; }
constexpr uint32_t item_slot(uint32_t i) { return 0x610000 + 16 * i; }
constexpr uint32_t item(uint32_t i) { return kItemBase + 0x1000 * i; }

// A test starts from a menu that is active, in state 1 and without a selection. Items and pad
// buttons are added by the test through make_items and pad.
class MenuSelectionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // 48 entries cover the highest slots used here, 43 on the menu and 44 on an item.
    for (uint32_t i = 0; i < 48; ++i) {
      st32(kMenuVtable + 4 * i, menu_slot(i));
      st32(kItemVtable + 4 * i, item_slot(i));
    }
    put_object(kMenu, kMenuVtable);
    // The sub-screen, owner and parent share the menu's vtable, so a fake on a menu slot also
    // catches calls made on them. The receiver is told apart by ecx.
    put_object(kSub, kMenuVtable);
    for (uint32_t o : {kOwner, kParent}) put_object(o, kMenuVtable);
    // Constants in guest data have to be filled in by hand here. The second is the speed limit of
    // the item layout: 0.01 still places items at once, 0.2 makes them glide.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::BestValueSetThreshold, 0.01f);
    st32(kMenu + MenuBlock::kSelectedId, 0xFFFFFFFFu);
    st32(kMenu + MenuBlock::kMenuState, 1);
    st32(kMenu + MenuBlock::kMenuFlags, MenuBlock::kActive);
  }

  // Links items 0..n-1 into the menu, item i with ID ids[i] (i when not given) and itemFlags
  // flags[i] (0 when not given).
  void make_items(uint32_t n, std::vector<uint32_t> ids = {}, std::vector<uint32_t> flags = {}) {
    uint32_t head = kMenu + MenuBlock::kItems;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t it = item(i);
      put_object(it, kItemVtable);
      uint32_t node = it + MenuItemBlock::kNode;
      // Node words are next, previous, list head and owning item. The links hold node addresses,
      // not item addresses, so the fourth word is the way back to the item; 0 ends the list in
      // both directions.
      put_words(node, {i + 1 < n ? item(i + 1) + MenuItemBlock::kNode : 0,
                       i > 0 ? item(i - 1) + MenuItemBlock::kNode : 0, head, it});
      // By default the ID equals the list position, so tests without an ID list can use one for
      // the other.
      st32(it + MenuBlock::kObjectId, i < ids.size() ? ids[i] : i);
      st32(it + MenuEntry::kItemFlags, i < flags.size() ? flags[i] : 0);
    }
    // Head words are first node, last node and count. With n = 0 all three are 0, which is the
    // empty list.
    put_words(head, {n ? item(0) + MenuItemBlock::kNode : 0,
                     n ? item(n - 1) + MenuItemBlock::kNode : 0, n});
  }

  // Input_TakeNewlyPressed answering the masked part of `held`, each button once.
  FakeGuestFunction& pad(uint32_t held) {
    // The fake reads this member when it is called, so what a take answers follows the latest
    // value.
    held_ = held;
    return fake(guest_addr::Input_TakeNewlyPressed, "Take").does([this](GuestContext& g, const FakeCall& k) {
      // With 0x33 held, a take of 0x11 answers 0x11 and leaves 0x22; a second take of 0x11 would
      // then answer 0.
      g.g_eax = held_ & k.args[0];
      held_ &= ~k.args[0];
    });
  }

  // What is left here after a call shows which buttons the routine did not consume.
  uint32_t held_ = 0;
};

// The checks inside the fakes look at the menu in the middle of the call, because the order of
// highlight, stored ID and notification cannot be seen from the end state.
TEST_F(MenuSelectionTest, SelectByIdTellsTheOldItemFirstAndMovesTheHighlight) {
  make_items(3, {10, 20, 30});
  // 0x100 stands for bits the selection must not touch: 0x102 loses the highlight 0x02 and becomes
  // 0x100.
  st32(item(0) + ScreenRecord::kScreenFlags, 0x102);
  st32(kMenu + MenuBlock::kSelectedId, 10);
  fake(item_slot(MenuEntry::kSlotDeselected), "Deselected").does([](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(ld32(item(0) + ScreenRecord::kScreenFlags), 0x100u);  // highlight already gone
    EXPECT_EQ(ld32(item(2) + ScreenRecord::kScreenFlags), 0u);
    (void)g;
  });
  // Captured by reference, so the same fake also serves the later selection of ID 20.
  uint32_t want = 30;
  auto& selected = fake(item_slot(MenuEntry::kSlotSelected), "Selected").does([&](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kMenu + MenuBlock::kSelectedId), want);  // stored before the item is told
  });
  EXPECT_EQ(call_this(MenuScreen_SelectById, kMenu, 30u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Deselected", "Selected"}));
  EXPECT_EQ(selected.call(0).ecx, item(2));
  EXPECT_EQ(ld32(item(2) + ScreenRecord::kScreenFlags), MenuEntry::kHighlight);

  // The same item again, or an ID no item has: nothing happens.
  clear_calls();
  // The returned 4 is the same whether or not anything was selected, so the empty log and the
  // unchanged ID are what prove that nothing happened.
  EXPECT_EQ(call_this(MenuScreen_SelectById, kMenu, 30u), 4);
  EXPECT_EQ(call_this(MenuScreen_SelectById, kMenu, 99u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kMenu + MenuBlock::kSelectedId), 30u);

  // Without a selection only the new item is told; with flag 0x20 it gets no highlight.
  st32(kMenu + MenuBlock::kSelectedId, 0xFFFFFFFFu);
  st32(kMenu + MenuBlock::kMenuFlags, MenuBlock::kActive | MenuSelection::kNoHighlight);
  want = 20;
  EXPECT_EQ(call_this(MenuScreen_SelectById, kMenu, 20u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Selected"}));
  EXPECT_EQ(ld32(item(1) + ScreenRecord::kScreenFlags), 0u);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kSelectedId), 20u);
}

// The search starts at the item with the selected ID and goes along the list. Nothing wraps round
// at the ends.
TEST_F(MenuSelectionTest, NextAndPreviousSkipDisabledItemsAndStopAtTheEnds) {
  // Items 1 and 2 are disabled; item 4 is the last.
  struct Case {
    GuestFn fn;
    int32_t selected;
    // Expected eax: 1 when another item was selected, 0 when the selection stayed.
    uint32_t moved;
    int32_t now;
  };
  // From 0, next passes 1 and 2 and lands on 3, and previous from 3 goes back to 0. IDs -1 and 7
  // belong to no item, so there is no place to start from and the stored value is kept.
  const Case cases[] = {
      {MenuScreen_SelectNext, 0, 1, 3},     {MenuScreen_SelectPrevious, 3, 1, 0},
      {MenuScreen_SelectNext, 3, 1, 4},     {MenuScreen_SelectNext, 4, 0, 4},
      {MenuScreen_SelectPrevious, 0, 0, 0}, {MenuScreen_SelectNext, -1, 0, -1},
      {MenuScreen_SelectPrevious, 7, 0, 7},
  };
  fake(item_slot(MenuEntry::kSlotDeselected), "Deselected");
  fake(item_slot(MenuEntry::kSlotSelected), "Selected");
  for (const Case& k : cases) {
    make_items(5, {}, {0, MenuEntry::kDisabled, MenuEntry::kDisabled, 0, 0});
    st32(kMenu + MenuBlock::kSelectedId, static_cast<uint32_t>(k.selected));
    EXPECT_EQ(call_this(k.fn, kMenu), 0);
    EXPECT_EQ(c.g_eax, k.moved) << k.selected;
    EXPECT_EQ(lds32(kMenu + MenuBlock::kSelectedId), k.now) << k.selected;
  }
}

// Previous is tried before next, and both can act in one call. The navigate slot then runs on the
// item that is selected after the moves, not on the one selected at the start.
TEST_F(MenuSelectionTest, NavigateMovesBothWaysThenContinuesInTheSelectedItem) {
  make_items(3);
  st32(kMenu + MenuBlock::kSelectedId, 1);
  auto& take = pad(MenuSelection::kButtonsPrevious | MenuSelection::kButtonsNext);
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  fake(item_slot(MenuEntry::kSlotDeselected), "Deselected");
  fake(item_slot(MenuEntry::kSlotSelected), "Selected");
  auto& nav = fake(item_slot(MenuEntry::kSlotNavigate), "Navigate").returns(0x77);
  EXPECT_EQ(call_this(MenuScreen_Navigate, kMenu), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Take", "Deselected", "Selected", "Sound", "Take",
                                                  "Deselected", "Selected", "Sound", "Navigate"}));
  EXPECT_EQ(take.call(0).args[0], 0x11u);
  EXPECT_EQ(take.call(0).args[1], 1u);
  EXPECT_EQ(take.call(1).args[0], 0x22u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00010u);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kSelectedId), 1u);  // 1 -> 0 -> 1
  EXPECT_EQ(nav.call(0).ecx, item(1));
  EXPECT_EQ(nav.call(0).ret, kTestReturn);  // a tail jump: the item answers the menu's caller
  EXPECT_EQ(c.g_eax, 0x77u);

  // Next on the last item: no move, no sound. Without a selection the result is 0.
  clear_calls();
  // Item 2 is the last one: the next button is still taken, but there is no item to move to.
  st32(kMenu + MenuBlock::kSelectedId, 2);
  pad(MenuSelection::kButtonsNext);
  EXPECT_EQ(call_this(MenuScreen_Navigate, kMenu), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Take", "Take", "Navigate"}));
  clear_calls();
  st32(kMenu + MenuBlock::kSelectedId, 0xFFFFFFFFu);
  // A leftover 5 in eax shows that the routine writes the 0 itself.
  c.g_eax = 5;
  EXPECT_EQ(call_this(MenuScreen_Navigate, kMenu), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Take", "Take"}));
  EXPECT_EQ(c.g_eax, 0u);
}

// Navigation runs first, which accounts for the first two takes and the navigate call in the log.
// The third take is for the choose button.
TEST_F(MenuSelectionTest, HandleInputChoosesTheGivenItemAndPlaysTheSoundWhenTaken) {
  make_items(2);
  // Item 0 is selected while item 1 is passed in, so the test can tell that the argument decides
  // what is chosen.
  st32(kMenu + MenuBlock::kSelectedId, 0);
  fake(item_slot(MenuEntry::kSlotNavigate), "Navigate");
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  // A fake has to remove its arguments as the real callee would; 4 bytes is the one item pointer.
  auto& choose = fake(menu_slot(MenuSelection::kSlotChooseItem), "Choose").pops(4).returns(1);
  auto& take = pad(MenuSelection::kButtonChoose);
  EXPECT_EQ(call_this(MenuScreen_HandleInput, kMenu, item(1)), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Take", "Take", "Navigate", "Take", "Choose",
                                                  "Sound"}));
  EXPECT_EQ(take.call(2).args[0], 0x2000u);
  EXPECT_EQ(choose.call(0).ecx, kMenu);
  EXPECT_EQ(choose.call(0).args[0], item(1));
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00017u);

  // The choose step declines: no sound. No item: the button is still taken, nothing chosen.
  clear_calls();
  choose.returns(0);
  pad(MenuSelection::kButtonChoose);
  EXPECT_EQ(call_this(MenuScreen_HandleInput, kMenu, item(1)), 4);
  EXPECT_EQ(sound.count(), 0u);
  EXPECT_EQ(choose.count(), 1u);
  clear_calls();
  // Taking the button does not depend on having an item. All three takes happen and held_ ends at
  // 0, so a later call cannot act on this press.
  auto& take2 = pad(MenuSelection::kButtonChoose);
  EXPECT_EQ(call_this(MenuScreen_HandleInput, kMenu, 0u), 4);
  EXPECT_EQ(choose.count(), 0u);
  EXPECT_EQ(take2.count(), 3u);
  EXPECT_EQ(held_, 0u);
}

// State 1 runs the menu and ends the frame with the ramp step; state 2 waits for the sub-screen. A
// back press takes the place of the item step in that frame, and the input step runs when nothing
// is selected.
TEST_F(MenuSelectionTest, StepByStateAndFlags) {
  struct Case {
    const char* what;
    int32_t state;
    uint32_t flags;
    int32_t selected;
    // Matters in state 2, where the menu looks at the flags of its sub-screen.
    bool sub_finished;
    uint32_t held;
    // The complete list of calls in order, so an extra call fails the case as well as a missing
    // one.
    std::vector<std::string> log;
  };
  // Flags 5 is active 0x01 with back 0x04, and 0x11 is active with layout reset 0x10. The back
  // mask set in the loop is 0x88000, so 0x8000 held matches it and 0x2000 does not.
  const std::vector<Case> cases = {
      {"sub-screen finished", 2, 1, 0, true, 0, {"SubDone"}},
      {"sub-screen running", 2, 1, 0, false, 0, {}},
      {"other state", 3, 1, 0, false, 0, {}},
      {"selected item steps", 1, 1, 0, false, 0, {"ItemStep", "Advance"}},
      {"inactive: no item step", 1, 0, 0, false, 0, {"Advance"}},
      {"no selection", 1, 1, -1, false, 0, {"Input", "Advance"}},
      {"back pressed", 1, 5, 0, false, 0x8000, {"Take", "Back", "Advance"}},
      {"back tested, not pressed", 1, 5, 0, false, 0x2000, {"Take", "ItemStep", "Advance"}},
      {"back not enabled", 1, 1, 0, false, 0x8000, {"ItemStep", "Advance"}},
      {"layout reset", 1, 0x11, 0, false, 0, {"SetLayout", "ItemStep", "Advance"}},
      {"layout reset needs active", 1, 0x10, 0, false, 0, {"Advance"}},
  };
  fake(menu_slot(MenuSelection::kSlotSubScreenDone), "SubDone");
  fake(menu_slot(MenuSelection::kSlotBack), "Back");
  auto& input = fake(menu_slot(MenuSelection::kSlotInput), "Input").pops(4);
  fake(item_slot(MenuEntry::kSlotStep), "ItemStep");
  // Four arguments of 4 bytes each, two margins and two anchors, make up the 16.
  auto& set = fake(guest_addr::ScreenObject_SetLayout, "SetLayout").pops(16);
  auto& advance = fake(guest_addr::ScreenObject_AdvanceRamp, "Advance").returns(0);
  for (const Case& k : cases) {
    clear_calls();
    make_items(2);
    st32(kMenu + MenuBlock::kMenuState, static_cast<uint32_t>(k.state));
    st32(kMenu + MenuBlock::kMenuFlags, k.flags);
    st32(kMenu + MenuBlock::kSelectedId, static_cast<uint32_t>(k.selected));
    st32(kMenu + MenuBlock::kSubScreen, kSub);
    st32(kSub + MenuBlock::kMenuFlags, k.sub_finished ? MenuBlock::kFinished : MenuBlock::kActive);
    st32(kMenu + MenuSelection::kBackButtons, 0x88000);
    // Non-zero x and y, so that a reset to 0 can be seen.
    put_floats(kMenu + ScreenRecord::kLayout + ScreenBox::kX, {5.0f, 6.0f});
    pad(k.held);
    // The 9 must be replaced by 0 on every path, including the states that return without a ramp
    // step.
    c.g_eax = 9;
    EXPECT_EQ(call_this(MenuScreen_Step, kMenu), 0) << k.what;
    EXPECT_EQ(c.g_eax, 0u) << k.what;
    EXPECT_EQ(call_log(), k.log) << k.what;
    if (input.count() != 0) {
      EXPECT_EQ(input.call(0).args[0], 0u);  // no selection: the input step gets no item
    }
    if (advance.count() != 0) {
      EXPECT_EQ(advance.call(0).ecx, kMenu);
      EXPECT_EQ(advance.call(0).ret, kTestReturn);  // continues on the caller's frame
    }
  }
  EXPECT_EQ(ld32(kMenu + MenuBlock::kMenuFlags), 0x10u);  // the last case keeps its bit

  // The reset: bit 0x10 cleared, the layout back to the full screen, margins 0 and anchors 0.5.
  clear_calls();
  // State 1 and selected item 0 carry over from the last case; the active bit is what is new, and
  // with it the reset runs.
  st32(kMenu + MenuBlock::kMenuFlags, 0x11);
  pad(0);
  EXPECT_EQ(call_this(MenuScreen_Step, kMenu), 0);
  // ASSERT leaves the test when there was no such call, because the lines below read call(0).
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set.call(0).ecx, kMenu);
  EXPECT_EQ(set.call(0).args[0], 0u);
  EXPECT_EQ(set.call(0).args[1], 0u);
  EXPECT_EQ(set.call(0).arg_f32(2), 0.5f);
  EXPECT_EQ(set.call(0).arg_f32(3), 0.5f);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kMenuFlags), 0x01u);
  // SetLayout is faked here and writes nothing, so the box values checked next do not come from
  // it.
  EXPECT_EQ(ldf32(kMenu + ScreenRecord::kLayout + ScreenBox::kX), 0.0f);
  EXPECT_EQ(ldf32(kMenu + ScreenRecord::kLayout + ScreenBox::kY), 0.0f);
  EXPECT_EQ(ldf32(kMenu + ScreenRecord::kLayout + ScreenBox::kWidth), 1280.0f);
  EXPECT_EQ(ldf32(kMenu + ScreenRecord::kLayout + ScreenBox::kHeight), 960.0f);
}

// The draw target is ensured last, and its result 0x33 is what Show answers.
TEST_F(MenuSelectionTest, ShowTakesHeldButtonsThenSelectsTheInitialItem) {
  struct Case {
    int32_t initial;
    std::vector<uint32_t> flags;
    int32_t selected;
  };
  // -1 picks the first item that is not disabled, here item 1. ID 7 matches none of the three
  // items, so the selection stays empty, as it does when all of them are disabled.
  const Case cases[] = {
      {-1, {MenuEntry::kDisabled, 0, 0}, 1},
      {2, {0, 0, 0}, 2},
      {-1, {MenuEntry::kDisabled, MenuEntry::kDisabled, MenuEntry::kDisabled}, -1},
      {7, {0, 0, 0}, -1},
  };
  fake(item_slot(MenuEntry::kSlotSelected), "Selected");
  auto& ensure = fake(guest_addr::ScreenObject_EnsureDrawTarget, "Ensure").returns(0x33);
  for (const Case& k : cases) {
    clear_calls();
    make_items(3, {}, k.flags);
    st32(kMenu + MenuBlock::kSelectedId, 0xFFFFFFFFu);
    st32(kMenu + MenuSelection::kInitialId, static_cast<uint32_t>(k.initial));
    auto& take = pad(0x2000);
    EXPECT_EQ(call_this(MenuScreen_Show, kMenu), 0);
    EXPECT_EQ(take.call(0).args[0], 0xFFFFFFFFu);
    EXPECT_EQ(lds32(kMenu + MenuBlock::kSelectedId), k.selected) << k.initial;
    EXPECT_EQ(call_log().front(), "Take");
    EXPECT_EQ(call_log().back(), "Ensure");
    EXPECT_EQ(c.g_eax, 0x33u);
  }
  EXPECT_EQ(ensure.call(0).ecx, kMenu);
  // A button held when the menu was shown is not newly pressed afterwards.
  EXPECT_EQ(held_, 0u);
}

// The choose slot gets the item's ID, not its address. Closing follows for an item with
// kClosesMenu, and eax is then 1.
TEST_F(MenuSelectionTest, OnItemChosenClosesAtOnceOrStartsTheClosingFade) {
  make_items(2, {4, 5}, {0, MenuEntry::kClosesMenu});
  auto& choose = fake(menu_slot(MenuSelection::kSlotChooseId), "ChooseId").pops(4);
  auto& close = fake(menu_slot(MenuSelection::kSlotClose), "Close").pops(4);
  auto& follow = fake(guest_addr::SetField80AndFlag100, "Follow").pops(4);

  EXPECT_EQ(call_this(MenuScreen_OnItemChosen, kMenu, item(0)), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(choose.call(0).args[0], 4u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ChooseId"}));

  // No child tint has been set yet, so there is nothing to fade and the close slot is called
  // straight away.
  clear_calls();
  EXPECT_EQ(call_this(MenuScreen_OnItemChosen, kMenu, item(1)), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ChooseId", "Close"}));
  EXPECT_EQ(close.call(0).args[0], 0u);

  // With a child tint: the counter is reset unless the old rate was rising or not a number.
  struct Case {
    float old_rate;
    // Expected counter afterwards; it is set to 7 before each call.
    uint32_t counter;
  };
  // This is the outcome of testing old rate <= 0: -1 and 0 set the counter to 0, while 0.5 and
  // NaN, for which the comparison is false, leave the 7.
  const Case cases[] = {{-1.0f, 0},
                        {0.0f, 0},
                        {0.5f, 7},
                        {std::numeric_limits<float>::quiet_NaN(), 7}};
  st32(kMenu + ScreenRecord::kChildTint, kTint);
  for (const Case& k : cases) {
    clear_calls();
    // The first float is the ramp's present value. It must still be 0.25 afterwards, so the fade
    // goes on from there without a jump.
    put_floats(kTint, {0.25f, k.old_rate});
    st32(kTint + TintRamp::kCounter, 7);
    EXPECT_EQ(call_this(MenuScreen_OnItemChosen, kMenu, item(1)), 4);
    EXPECT_EQ(c.g_eax, 1u);
    // With a tint the close slot is not called in this step; the menu is made to follow the tint
    // instead.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"ChooseId", "Follow"}));
    EXPECT_EQ(ld32(kTint + TintRamp::kCounter), k.counter) << k.old_rate;
    EXPECT_EQ(ldf32(kTint + TintRamp::kRate), 0.05f);
    EXPECT_EQ(ldf32(kTint), 0.25f);
  }
  EXPECT_EQ(follow.call(0).ecx, kMenu);
  EXPECT_EQ(follow.call(0).args[0], kTint);
}

// The item is looked up by ID in the menu's list, and eax is 0 when it was found and -1 when it
// was not.
TEST_F(MenuSelectionTest, ItemFlagOperations) {
  make_items(2, {8, 9}, {MenuEntry::kClosesMenu, MenuEntry::kDisabled});
  st32(item(0) + ScreenRecord::kScreenFlags, 0x80);
  EXPECT_EQ(call_this(ScreenList_HideItemById, kMenu, 8u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // 0x04 | 0x02 = 0x06. Hiding also sets 0x800 in the screen flags, so 0x80 becomes 0x880;
  // enabling item 9 further down leaves its screen flags at 0.
  EXPECT_EQ(ld32(item(0) + MenuEntry::kItemFlags), 0x06u);
  EXPECT_EQ(ld32(item(0) + ScreenRecord::kScreenFlags), 0x880u);
  EXPECT_EQ(call_this(ScreenList_FlagItemById, kMenu, 8u), 4);
  EXPECT_EQ(ld32(item(0) + MenuEntry::kItemFlags), 0x07u);
  EXPECT_EQ(call_this(ScreenList_UnflagItemById, kMenu, 9u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(item(1) + MenuEntry::kItemFlags), 0u);
  for (GuestFn fn : {ScreenList_HideItemById, ScreenList_FlagItemById, ScreenList_UnflagItemById}) {
    EXPECT_EQ(call_this(fn, kMenu, 3u), 4);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  }
  EXPECT_EQ(ld32(item(1) + ScreenRecord::kScreenFlags), 0u);
}

// A running y starts at 0 and grows by the full height of each item that is not hidden. A centred
// box gets the middle of its space and other boxes the top, while a hidden item takes no room and
// is not moved.
TEST_F(MenuSelectionTest, ArrangeItemsStacksVisibleItemsAtOnceBelowTheThreshold) {
  // Heights 10, 20 (hidden), 30 (centred), 40.
  make_items(4, {}, {0, MenuEntry::kHidden, 0, 0});
  const float heights[] = {10.0f, 20.0f, 30.0f, 40.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t box = item(i) + ScreenRecord::kLayout;
    stf32(box + ScreenBox::kHeight, heights[i]);
    stf32(box + ScreenBox::kY, 99.0f);
  }
  st32(item(2) + ScreenRecord::kLayout + ScreenBox::kFlags, ScreenBox::kCentreY);
  // 0.01 equals the threshold and still places at once. NaN does too, because it does not compare
  // greater than the threshold.
  for (float speed : {0.0f, 0.01f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(call_this(MenuScreen_ArrangeItems, kMenu, speed), 4);
    EXPECT_EQ(ldf32(item(0) + ScreenRecord::kLayout + ScreenBox::kY), 0.0f);
    EXPECT_EQ(ldf32(item(1) + ScreenRecord::kLayout + ScreenBox::kY), 99.0f);  // hidden
    EXPECT_EQ(ldf32(item(2) + ScreenRecord::kLayout + ScreenBox::kY), 25.0f);  // 10 + 30 / 2
    EXPECT_EQ(ldf32(item(3) + ScreenRecord::kLayout + ScreenBox::kY), 40.0f);  // 10 + 30
    EXPECT_EQ(ld32(item(0) + ScreenRecord::kLayout + ScreenBox::kMorphTarget), 0u);
  }
}

// Heights 0.1, 1.3, 0.3 and 0.7: the running y stays on the x87 stack between the items, so the
// fourth item's y is the sum of the first three rounded to a float only where it is stored
// (worked out apart with exact fractions, each step rounded once by the control word).
TEST_F(MenuSelectionTest, ArrangeItemsRunningSumAtBothPrecisions) {
  // The fourth height is not part of any checked sum; 0.7 would first matter to a fifth item.
  make_items(4);
  const float heights[] = {0.1f, 1.3f, 0.3f, 0.7f};
  for (uint32_t i = 0; i < 4; ++i) stf32(item(i) + ScreenRecord::kLayout + ScreenBox::kHeight, heights[i]);
  const struct {
    // x87 control word: 0x037F calculates with a 64-bit mantissa, 0x007F with 24 bits.
    uint16_t cw;
    // Compared as raw bits, because the two results for 0.1 + 1.3 + 0.3 are neighbouring floats.
    uint32_t y3;
  } cases[] = {{0x037F, 0x3FD99999}, {0x007F, 0x3FD9999A}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    call_this(MenuScreen_ArrangeItems, kMenu, 0.0f);
    // Two terms give the same bits at either precision; the difference appears with the third.
    EXPECT_EQ(ld32(item(2) + ScreenRecord::kLayout + ScreenBox::kY), 0x3FB33333u);  // 0.1 + 1.3
    EXPECT_EQ(ld32(item(3) + ScreenRecord::kLayout + ScreenBox::kY), k.y3);
  }
}

// The layout box keeps its place and gets the fit box as its morph target, with a new ramp at the
// given speed. The fit box receives the geometry with the new y.
TEST_F(MenuSelectionTest, ArrangeItemsGlidesThroughTheFitBoxAboveTheThreshold) {
  make_items(2);
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t box = item(i) + ScreenRecord::kLayout;
    put_floats(box + ScreenBox::kX, {7.0f, 99.0f, 3.0f, 100.0f, 16.0f});
    // Values left from an earlier glide. Item 0's fit box has to receive them, so they must be
    // copied before the box's own ramp is restarted at 0 with step 0.2.
    put_floats(box + ScreenBox::kMorphRamp, {0.5f, 0.25f});
    st32(box + ScreenBox::kMorphCount, 4);
  }
  st32(item(1) + ScreenRecord::kLayout + ScreenBox::kFlags, ScreenBox::kCentreY);
  EXPECT_EQ(call_this(MenuScreen_ArrangeItems, kMenu, 0.2f), 4);
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t box = item(i) + ScreenRecord::kLayout;
    uint32_t fit = item(i) + ScreenRecord::kFitLayout;
    EXPECT_EQ(ldf32(box + ScreenBox::kY), 99.0f) << i;  // the box itself does not jump
    EXPECT_EQ(ld32(box + ScreenBox::kMorphTarget), fit);
    EXPECT_EQ(ldf32(box + ScreenBox::kMorphValue), 0.0f);
    EXPECT_EQ(ldf32(box + ScreenBox::kMorphStep), 0.2f);
    EXPECT_EQ(ld32(box + ScreenBox::kMorphCount), 0u);
    EXPECT_EQ(ldf32(fit + ScreenBox::kX), 7.0f);
    EXPECT_EQ(ldf32(fit + ScreenBox::kWidth), 100.0f);
    EXPECT_EQ(ldf32(fit + ScreenBox::kHeight), 16.0f);
    EXPECT_EQ(ld32(fit + ScreenBox::kFlags), ld32(box + ScreenBox::kFlags));
  }
  // Not centred: y 0, the ramp copied from the layout box as it was.
  uint32_t fit0 = item(0) + ScreenRecord::kFitLayout;
  EXPECT_EQ(ldf32(fit0 + ScreenBox::kY), 0.0f);
  EXPECT_EQ(ldf32(fit0 + ScreenBox::kMorphValue), 0.5f);
  EXPECT_EQ(ldf32(fit0 + ScreenBox::kMorphStep), 0.25f);
  EXPECT_EQ(ld32(fit0 + ScreenBox::kMorphCount), 4u);
  // A copy made after the layout box was pointed at its fit box would leave the fit box holding
  // its own address here.
  EXPECT_EQ(ld32(fit0 + ScreenBox::kMorphTarget), 0u);
  // Centred: y 16 + 8, its own ramp (0, -0.05, 0).
  uint32_t fit1 = item(1) + ScreenRecord::kFitLayout;
  EXPECT_EQ(ldf32(fit1 + ScreenBox::kY), 24.0f);
  EXPECT_EQ(ldf32(fit1 + ScreenBox::kMorphValue), 0.0f);
  EXPECT_EQ(ldf32(fit1 + ScreenBox::kMorphStep), -0.05f);
  EXPECT_EQ(ld32(fit1 + ScreenBox::kMorphCount), 0u);
}

// Gives list positions, not IDs. It looks at the hidden bit alone, so a disabled item still counts
// as shown.
std::vector<uint32_t> shown(uint32_t n) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < n; ++i) {
    if ((ld32(item(i) + MenuEntry::kItemFlags) & MenuEntry::kHidden) == 0) out.push_back(i);
  }
  return out;
}

// Items start out visible, so the routine has to hide what lies outside the window, and it must
// leave the disabled bit in the same word alone.
TEST_F(MenuSelectionTest, ShowRangeClampsTheWindowToTheList) {
  struct Case {
    int32_t first;
    int32_t count;
    std::vector<uint32_t> visible;
  };
  // The end is first + count before any clamping: -2 with 5 covers -2 to 2 and shows 0, 1 and 2,
  // not five items. 8 with 5 is cut off after 9. A window wholly outside the list, or a negative
  // count, shows nothing.
  const std::vector<Case> cases = {
      {-2, 5, {0, 1, 2}}, {8, 5, {8, 9}}, {12, 3, {}},        {10, 1, {}},
      {3, -1, {}},        {2, 3, {2, 3, 4}}, {-20, 5, {}}, {0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& k : cases) {
    make_items(10, {}, {0, MenuEntry::kDisabled, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(call_this(MenuScreen_ShowRange, kMenu, static_cast<uint32_t>(k.first),
                        static_cast<uint32_t>(k.count)),
              8);
    EXPECT_EQ(shown(10), k.visible) << k.first << "," << k.count;
    EXPECT_EQ(ld32(item(1) + MenuEntry::kItemFlags) & MenuEntry::kDisabled, MenuEntry::kDisabled);
  }
}

// The argument is the number of items on each side of the selected one, so 2 asks for 2 * 2 + 1 =
// 5. At the ends the window is shifted, not cut.
TEST_F(MenuSelectionTest, ScrollToSelectionShowsAWindowAroundTheSelectedItem) {
  struct Case {
    uint32_t items;
    int32_t selected;
    std::vector<uint32_t> visible;
  };
  // Item 9 of 10 would give 7 to 11, moved back to 5 to 9; item 0 would give -2 to 2, moved up to
  // 0 to 4. A list of 3 is shorter than the window and is shown whole.
  const std::vector<Case> cases = {
      {10, 9, {5, 6, 7, 8, 9}}, {10, 0, {0, 1, 2, 3, 4}}, {3, 2, {0, 1, 2}}, {10, 4, {2, 3, 4, 5, 6}},
  };
  for (const Case& k : cases) {
    make_items(k.items, {}, std::vector<uint32_t>(k.items, MenuEntry::kHidden));
    for (uint32_t i = 0; i < k.items; ++i) {
      stf32(item(i) + ScreenRecord::kLayout + ScreenBox::kHeight, 10.0f);
      stf32(item(i) + ScreenRecord::kLayout + ScreenBox::kY, -1.0f);
    }
    // Items 0 and 1 are the ones on view before the scroll, so the stacking gives them y 0 and 10.
    st32(item(0) + MenuEntry::kItemFlags, 0);
    st32(item(1) + MenuEntry::kItemFlags, 0);
    st32(kMenu + MenuBlock::kSelectedId, static_cast<uint32_t>(k.selected));
    EXPECT_EQ(call_this(MenuScreen_ScrollToSelection, kMenu, 2u), 4);
    EXPECT_EQ(shown(k.items), k.visible) << k.selected;
    // The items visible before are stacked at once (no gliding) before the window changes.
    EXPECT_EQ(ldf32(item(1) + ScreenRecord::kLayout + ScreenBox::kY), 10.0f);
    EXPECT_EQ(ld32(item(1) + ScreenRecord::kLayout + ScreenBox::kMorphTarget), 0u);
    // Item 2 was hidden during the stacking and keeps -1, even where the new window shows it.
    EXPECT_EQ(ldf32(item(2) + ScreenRecord::kLayout + ScreenBox::kY), -1.0f);
  }
  // No item with the selected ID: nothing changes.
  make_items(4, {}, {MenuEntry::kHidden, 0, 0, 0});
  st32(kMenu + MenuBlock::kSelectedId, 6);
  EXPECT_EQ(call_this(MenuScreen_ScrollToSelection, kMenu, 1u), 4);
  EXPECT_EQ(shown(4), (std::vector<uint32_t>{1, 2, 3}));
  // With an empty list the call must still return and remove its argument.
  make_items(0);
  EXPECT_EQ(call_this(MenuScreen_ScrollToSelection, kMenu, 1u), 4);
}

// A forwarder finds the owner as MenuItem_GetOwner does, then calls the owner's slot of the same
// number with the item as first argument.
TEST_F(MenuSelectionTest, ItemOwnerAndForwarders) {
  make_items(1);
  uint32_t it = item(0);
  struct Fwd {
    GuestFn fn;
    uint32_t slot;
    // Bytes the forwarder itself removes: 4 for slot 37, which has a parameter to pass on, and 0
    // for the others.
    int pops;
  };
  const Fwd fwds[] = {{MenuItem_ForwardSlot33, 33, 0},
                      {MenuItem_ForwardSlot34, 34, 0},
                      {MenuItem_ForwardSlot35, 35, 0},
                      {MenuItem_ForwardSlot37, 37, 4},
                      {MenuItem_ForwardSlot40, 40, 0}};
  for (const Fwd& f : fwds) {
    // The owner's slot takes the item as an extra argument, so it removes 4 bytes more than its
    // forwarder: 8 for slot 37, 4 for the rest.
    auto& target = fake(menu_slot(f.slot), "Owner").pops(f.slot == 37 ? 8 : 4).returns(0x42);
    // itemOwner first, then the TaskNode parent, else nothing.
    const uint32_t owners[][2] = {{kOwner, kParent}, {0, kParent}, {0, 0}};
    for (const auto& o : owners) {
      clear_calls();
      target.clear();
      st32(it + MenuEntry::kItemOwner, o[0]);
      st32(it + MenuEntry::kParent, o[1]);
      EXPECT_EQ(call_this(MenuItem_GetOwner, it), 0);
      EXPECT_EQ(c.g_eax, o[0] != 0 ? o[0] : o[1]);
      c.g_eax = 9;
      // 0x1234 is passed in each case; a forwarder without parameters leaves it on the stack and
      // so still counts 0.
      EXPECT_EQ(call_this(f.fn, it, 0x1234u), f.pops) << f.slot;
      if (o[0] == 0 && o[1] == 0) {
        EXPECT_TRUE(call_log().empty());
        EXPECT_EQ(c.g_eax, 0u);
        continue;
      }
      ASSERT_EQ(target.count(), 1u) << f.slot;
      EXPECT_EQ(target.call(0).ecx, o[0] != 0 ? o[0] : o[1]);
      EXPECT_EQ(target.call(0).args[0], it);
      if (f.slot == 37) {
        EXPECT_EQ(target.call(0).args[1], 0x1234u);
      }
      // For slot 40 the owner's answer has to reach the caller of the forwarder.
      if (f.slot == 40) {
        EXPECT_EQ(c.g_eax, 0x42u);
      }
    }
  }
}

// While the pad is absent the owner's input slot is not called, even though there is a parent to
// call it on.
TEST_F(MenuSelectionTest, ForwardInputHandsTheItemToItsOwnerWhileThePadIsPresent) {
  make_items(1);
  uint32_t it = item(0);
  auto& present = fake(guest_addr::Input_IsActivePadPresent, "Present").returns(0);
  auto& input = fake(menu_slot(MenuEntry::kOwnerSlotInput), "Input").pops(4);
  st32(it + MenuEntry::kParent, kParent);
  EXPECT_EQ(call_this(MenuItem_ForwardInput, it), 0);
  EXPECT_EQ(input.count(), 0u);
  present.returns(1);
  EXPECT_EQ(call_this(MenuItem_ForwardInput, it), 0);
  ASSERT_EQ(input.count(), 1u);
  EXPECT_EQ(input.call(0).ecx, kParent);
  EXPECT_EQ(input.call(0).args[0], it);
  // The parent is still set, so this call shows that itemOwner goes before it.
  st32(it + MenuEntry::kItemOwner, kOwner);
  EXPECT_EQ(call_this(MenuItem_ForwardInput, it), 0);
  EXPECT_EQ(input.call(1).ecx, kOwner);
  // Neither owner nor parent: nothing to hand the input to.
  st32(it + MenuEntry::kItemOwner, 0);
  st32(it + MenuEntry::kParent, 0);
  EXPECT_EQ(call_this(MenuItem_ForwardInput, it), 0);
  EXPECT_EQ(input.count(), 2u);
}

}  // namespace menu_selection_test
