/*
 * Runs the menu functions against hand-built guest memory, with fakes standing in for the engine
 * calls and virtual slots they reach. Each test writes the menu, item or descriptor words it
 * needs, calls one function, and then checks the memory, EAX and the order of the recorded calls.
 * The number returned by the call helpers is the count of argument bytes the function removed from
 * the stack, so it is checked as well. Fakes with arguments declare the bytes they pop, which
 * keeps the guest stack balanced.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace menu_screen_test {

// Guest addresses for the records, spaced far enough apart that the fields written for one do not
// run into the next.
constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kDescs = 0x510000;
constexpr uint32_t kDescVtable = 0x511000;
constexpr uint32_t kItem0 = 0x520000;
constexpr uint32_t kItem1 = 0x521000;
constexpr uint32_t kItem2 = 0x522000;
constexpr uint32_t kSub = 0x530000;
constexpr uint32_t kOwner = 0x540000;

// Gives each virtual slot its own fake code address, 16 bytes apart; slot 39, for example, lands
// at 0x600270.
uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }

// Fills a table of 45 slots and gives it to both the menu and the sub-screen. A fake on one slot
// therefore catches calls on either object, and a test has to look at ECX to tell them apart.
class MenuScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 45; ++i) st32(kVtable + 4 * i, slot_addr(i));
    for (uint32_t o : {kMenu, kSub}) put_object(o, kVtable);
  }
};

TEST_F(MenuScreenTest, CreatorsBuildTheRecordOrAnswerZero) {
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  };
  const Case cases[] = {{MenuScreen_Create, guest_data::MenuScreen_vtable},
                        {MenuPageD_Create, guest_data::MenuPageD_vtable}};
  for (const Case& k : cases) {
    clear_calls();
    // Junk is placed in the list words first, so the zeros expected below can only come from the
    // creator.
    put_words(kMenu + MenuBlock::kItems, {9, 9, 9, 9});
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kMenu);
    fake(guest_addr::ScreenObject_ctor, "ctor");
    // Checked during the call: the MenuScreen table must already be in place, even for
    // MenuPageD_Create, which changes it afterwards.
    auto& init = fake(guest_addr::Init364Block, "Init").does(
        [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld32(kMenu), guest_data::MenuScreen_vtable); });
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kMenu);
    EXPECT_EQ(alloc.call(0).args[0], 436u);
    EXPECT_EQ(init.call(0).ecx, kMenu);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "ctor", "Init"}));
    EXPECT_EQ(ld32(kMenu), k.vtable);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kMenu + MenuBlock::kItems + 4 * i), 0u);
    // The same creator runs again with a failing allocation and must answer 0.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kItem0);
  // The constructor fake returns the block because MenuItem_Create passes on whatever the
  // constructor leaves in EAX.
  auto& ctor = fake(guest_addr::ListItemScreen_ctor, "ItemCtor").returns(kItem0);
  EXPECT_EQ(call_std(MenuItem_Create), 0);
  EXPECT_EQ(alloc.call(0).args[0], 752u);
  EXPECT_EQ(ctor.call(0).ecx, kItem0);
  EXPECT_EQ(c.g_eax, kItem0);
}

TEST_F(MenuScreenTest, AddItemAppendsAndNumbersItemsWithoutId) {
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  auto& insert = fake(guest_addr::ListInsert, "ListInsert").pops(8);
  const uint32_t items[] = {kItem0, kItem1, kItem2};
  // The middle item brings its own ID. The outer two ask for their positions and become 0 and 2,
  // so 77 neither shifts nor restarts the numbering.
  st32(kItem0 + MenuBlock::kObjectId, 0xFFFFFFFFu);
  st32(kItem1 + MenuBlock::kObjectId, 77);
  st32(kItem2 + MenuBlock::kObjectId, 0xFFFFFFFFu);
  for (uint32_t item : items) EXPECT_EQ(call_this(MenuScreen_AddItem, kMenu, item), 4);
  EXPECT_EQ(ld32(kItem0 + MenuBlock::kObjectId), 0u);
  EXPECT_EQ(ld32(kItem1 + MenuBlock::kObjectId), 77u);
  EXPECT_EQ(ld32(kItem2 + MenuBlock::kObjectId), 2u);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kItems), kItem0 + MenuItemBlock::kNode);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kItemsLast), kItem2 + MenuItemBlock::kNode);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kItemsCount), 3u);
  // The node words are next, previous and list head at offsets 0, 4 and 8. The checks walk the
  // chain from both ends and confirm that the middle node knows its list.
  EXPECT_EQ(ld32(kItem0 + MenuItemBlock::kNode), kItem1 + MenuItemBlock::kNode);
  EXPECT_EQ(ld32(kItem2 + MenuItemBlock::kNode + 4), kItem1 + MenuItemBlock::kNode);
  EXPECT_EQ(ld32(kItem1 + MenuItemBlock::kNode + 8), kMenu + MenuBlock::kItems);
  // The parent link is the first word of each box. The flags started at zero, so only the relative
  // bit, 4, is set.
  for (uint32_t b : {ScreenRecord::kLayout, ScreenRecord::kFitLayout}) {
    EXPECT_EQ(ld32(kItem1 + b), kMenu + ScreenRecord::kLayout);
    EXPECT_EQ(ld32(kItem1 + b + ScreenBox::kFlags), 4u);
  }
  EXPECT_EQ(add.call(1).args[0], kItem1);
  EXPECT_EQ(add.call(1).args[1], 8u);
  EXPECT_EQ(insert.call(1).ecx, kMenu + ScreenRecord::kChildList);
  EXPECT_EQ(insert.call(1).args[0], kItem1 + ScreenRecord::kSiblingLink);
}

TEST_F(MenuScreenTest, CreateItemsAddsEachCreatedItemThroughSlot38) {
  // The second descriptor answers 0, so three creations must lead to only two adds.
  const uint32_t made[] = {kItem0, 0, kItem1};
  for (uint32_t i = 0; i < 3; ++i) {
    // Each descriptor gets its own table 32 bytes after the last, with the create function in slot
    // 4, at offset 16. The descriptors themselves are 72 bytes apart, which checks the stride used
    // by the loop.
    st32(kDescVtable + 32 * i + 16, 0x610000 + 16 * i);
    put_object(kDescs + 72 * i, kDescVtable + 32 * i);
    fake(0x610000 + 16 * i, "Create").pops(4).returns(made[i]);
  }
  auto& add = fake(slot_addr(MenuBlock::kSlotAddItem), "Add").pops(4);
  EXPECT_EQ(call_this(MenuScreen_CreateItems, kMenu, kDescs, 3u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Add", "Create", "Create", "Add"}));
  EXPECT_EQ(add.call(0).args[0], kItem0);
  EXPECT_EQ(add.call(1).args[0], kItem1);
  clear_calls();
  EXPECT_EQ(call_this(MenuScreen_CreateItems, kMenu, kDescs, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MenuScreenTest, BuildCreatesItemsAndDecorThenRunsTheBaseBuild) {
  // The menu has no item descriptors yet, so this first build must do nothing but reset the
  // layout.
  fake(guest_addr::ScreenObject_ResetLayout, "Reset");
  EXPECT_EQ(call_this(MenuScreen_Build, kMenu), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset"}));

  clear_calls();
  // Decoration descriptors create through slot 3, at offset 12, unlike item descriptors, which use
  // slot 4.
  st32(kDescVtable + 12, 0x620000);
  put_object(kDescs + 0x100, kDescVtable);
  fake(0x620000, "Decor").returns(kSub);
  // The descriptor address only has to be nonzero to start the build. With an item count of 0 no
  // items are created, and the two 20s are the margins.
  put_words(kMenu + MenuBlock::kItemDescs, {kDescs, 0, 20, 20});
  put_floats(kMenu + MenuBlock::kAnchorX, {0.5f, 0.25f});
  // Only the second decoration has a descriptor, so the log shows a single creation and the child
  // ends up in the second decoration word.
  put_words(kMenu + MenuBlock::kDecorDescs, {0, kDescs + 0x100});
  fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  fake(guest_addr::ListInsert, "ListInsert").pops(8);
  auto& set = fake(guest_addr::ScreenObject_SetLayout, "SetLayout").pops(16);
  EXPECT_EQ(call_this(MenuScreen_Build, kMenu), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Decor", "AddChild", "ListInsert", "SetLayout",
                                                  "Reset"}));
  EXPECT_EQ(set.call(0).args[0], 20u);
  // Argument 3 is the vertical anchor, which shows that the floats follow the two margin words in
  // order.
  EXPECT_EQ(set.call(0).arg_f32(3), 0.25f);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kDecor + 4), kSub);
  EXPECT_EQ(ld32(kSub + ScreenRecord::kLayout), kMenu + ScreenRecord::kLayout);
  EXPECT_EQ(ldf32(kMenu + ScreenRecord::kLayout + ScreenBox::kWidth), 1280.0f);
}

TEST_F(MenuScreenTest, StartFinishAndCancel) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + MenuBlock::kOwnerDrawTarget, 0x8888);
  put_words(kMenu + MenuBlock::kDecor, {1, 2});
  // 0x0A has the finished bit, 2, set and the active bit, 1, clear. Start must turn it into 0x09,
  // leaving bit 8 alone, and Finish must bring it back to 0x0A.
  st32(kMenu + MenuBlock::kMenuFlags, 0x0A);
  // The 1 has to survive the later SetField76 call and come back as the answer of Start.
  fake(guest_addr::ClearField112, "Base").returns(1);
  auto& set76 = fake(guest_addr::SetField76, "Set76").pops(4);
  EXPECT_EQ(call_this(MenuScreen_Start, kMenu), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kMenuFlags), 0x09u);
  EXPECT_EQ(lds32(kMenu + MenuBlock::kSelectedId), -1);
  EXPECT_EQ(lds32(kMenu + MenuBlock::kMenuResult), -1);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kDecor), 0u);
  EXPECT_EQ(ld32(kMenu + ScreenRecord::kDrawTarget), 0x8888u);
  EXPECT_EQ(set76.call(0).args[0], guest_data::MenuScreen_StartRecord);
  EXPECT_EQ(ldf32(kMenu + ScreenRecord::kFitLayout + ScreenBox::kHeight), 960.0f);

  EXPECT_EQ(call_this(MenuScreen_Finish, kMenu, 5u), 4);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kMenuResult), 5u);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kMenuFlags), 0x0Au);

  auto& choose = fake(slot_addr(MenuBlock::kSlotChoose), "Choose").pops(4);
  auto& close = fake(slot_addr(MenuBlock::kSlotClose), "Close").pops(4);
  st32(kMenu + MenuBlock::kCancelId, 3);
  // The flags are still 0x0A here, which sends the cancel ID to the choose slot. With the flags
  // cleared below, the same call closes with 0 instead, and the choose count stays at 1.
  EXPECT_EQ(call_this(MenuScreen_Cancel, kMenu), 0);
  EXPECT_EQ(choose.call(0).args[0], 3u);
  st32(kMenu + MenuBlock::kMenuFlags, 0);
  EXPECT_EQ(call_this(MenuScreen_Cancel, kMenu), 0);
  EXPECT_EQ(close.call(0).args[0], 0u);
  EXPECT_EQ(choose.count(), 1u);
}

TEST_F(MenuScreenTest, SubScreenOpensAsTheLastChildAndCloses) {
  // The child list starts with one entry that is both first and last, so the append has to take
  // the path that links behind an existing tail.
  put_words(kMenu + ScreenRecord::kChildList, {kItem0 + ScreenRecord::kSiblingLink,
                                                kItem0 + ScreenRecord::kSiblingLink, 1});
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "Hold").pops(4);
  EXPECT_EQ(call_this(MenuScreen_OpenSubScreen, kMenu, kSub), 4);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kSubScreen), kSub);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kMenuState), 2u);
  // A sub-screen is linked with flags 20, where items use 8.
  EXPECT_EQ(add.call(0).args[1], 20u);
  EXPECT_EQ(hold.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kMenu + ScreenRecord::kChildLast), kSub + ScreenRecord::kSiblingLink);
  EXPECT_EQ(ld32(kMenu + ScreenRecord::kChildCount), 2u);
  EXPECT_EQ(ld32(kItem0 + ScreenRecord::kSiblingNext), kSub + ScreenRecord::kSiblingLink);

  auto& release = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "Release").pops(4);
  auto& close = fake(slot_addr(MenuBlock::kSlotClose), "Close").pops(4);
  EXPECT_EQ(call_this(MenuScreen_CloseSubScreen, kMenu), 0);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kMenuState), 1u);
  EXPECT_EQ(ld32(kMenu + MenuBlock::kSubScreen), 0u);
  EXPECT_EQ(release.call(0).ecx, kMenu);
  // Menu and sub-screen share one table, so ECX is what proves that the sub-screen was closed and
  // not the menu.
  EXPECT_EQ(close.call(0).ecx, kSub);
}

TEST_F(MenuScreenTest, ForwardersKeepTheCallersStack) {
  // The 7 shows that the forwarder leaves the callee's answer in EAX.
  auto& update = fake(guest_addr::TaskNode_UpdateChildren, "Update").pops(4).returns(7);
  EXPECT_EQ(call_this(MenuScreen_UpdateChildren, kMenu, 0x55u), 4);
  EXPECT_EQ(update.call(0).args[0], 0x55u);
  EXPECT_EQ(c.g_eax, 7u);
  // Slot 39 is the screen's message handler: (message), removes 4, answers in EAX.
  auto& slot39 = fake(slot_addr(MenuBlock::kSlotForward), "Slot39").pops(4).returns(9);
  EXPECT_EQ(call_this(ScreenObject_ForwardSlot39, kMenu, 1002u), 4);
  // The slot must see the test's own return address, which proves that the forwarder jumped and
  // pushed no return address of its own.
  EXPECT_EQ(slot39.call(0).ret, kTestReturn);
  EXPECT_EQ(slot39.call(0).args[0], 1002u);
  EXPECT_EQ(c.g_eax, 9u);
  map(slot_addr(MenuBlock::kSlotForward), nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(ScreenObject_ForwardSlot39, kMenu, 1002u), 4);
}

}  // namespace menu_screen_test
