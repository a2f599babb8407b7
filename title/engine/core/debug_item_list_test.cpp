/*
 * Runs the list's guest functions on hand-laid guest memory, with the title routines they call
 * replaced by fakes that record each call's ecx and arguments. One fixture builds lists and
 * supplies a deleting destructor that really unlinks, which the destruction walk depends on. A
 * second fixture adds a settings table for the installation tests. The shared call log checks the
 * order of calls, and the count or arguments kept by a single fake check who was called with what.
 * The value returned by call_this and call_std is the number of argument bytes the function
 * popped.
 */
#include "title/engine/core/debug_item_list.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_b.h"

namespace debug_item_list_test {

// Fixed guest addresses, spaced so that the blocks the tests write do not overlap. An item needs
// the wide step because its name sits at offset 636, while a node's last used word ends at offset
// 12 and fits in 16 bytes.
constexpr uint32_t kList = 0x500000;        // a DebugItemList
constexpr uint32_t kNodes = 0x501000;       // list nodes, 16 bytes apart
constexpr uint32_t kItems = 0x510000;       // items, 0x1000 apart
constexpr uint32_t kItemVt = 0x520000;      // the items' vtable
constexpr uint32_t kItemDelete = 0x600000;  // its slot 0
constexpr uint32_t kRenderer = 0x530000;    // the published renderer
constexpr uint32_t kTable = 0x540000;       // the settings table
// One record per group number, so group 3 starts at 0x541000 + 3 * 48 = 0x541090.
constexpr uint32_t kGroups = 0x541000;      // its 48-byte group records

using Log = std::vector<std::string>;

// item(2) is 0x512000. The result is not 0, so it cannot be mistaken for the 0 that marks a node
// without an item.
uint32_t item(uint32_t i) { return kItems + 0x1000 * i; }
uint32_t node(uint32_t i) { return kNodes + 0x10 * i; }

// Lists are written straight into guest memory, not built by title code, so a test can set up
// layouts such as nodes without an item.
class DebugItemListTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Slot 0 is the slot DebugItemList_Destroy calls through, so a fake placed at kItemDelete
    // receives the deletions.
    put_vtable(kItemVt, {kItemDelete});
    st32(guest_data::RendererObject, kRenderer);
  }

  // A list whose nodes hold the given items in order (0 = a node without an item).
  void make_list(const std::vector<uint32_t>& items, int32_t first_number = 0) {
    st32(kList + DebugItemList::kFirst, items.empty() ? 0 : node(0));
    // The second word is set to the last node for a plausible list, although the walks under test
    // follow only the first word and the next links.
    st32(kList + DebugItemList::kSecond,
         items.empty() ? 0 : node(static_cast<uint32_t>(items.size() - 1)));
    // A value other than 0, so that a test can tell whether DebugItemList_Destroy cleared this
    // word.
    st32(kList + DebugItemList::kThird, 0x33);
    st32(kList + DebugItemList::kFirstNumber, static_cast<uint32_t>(first_number));
    for (uint32_t i = 0; i < items.size(); ++i) {
      // The last node links to 0, which is what ends the walks in DebugItemList_ShowItem and
      // DebugItemList_Destroy.
      st32(node(i) + DebugItemList::kNodeNext, i + 1 < items.size() ? node(i + 1) : 0);
      st32(node(i) + DebugItemList::kNodeItem, items[i]);
      if (items[i] != 0) put_object(items[i], kItemVt);
    }
  }

  // The items' deleting destructor: unlinks the item's node from the list at kList.
  FakeGuestFunction& unlinking_delete() {
    // Pops the one flag argument. The lambda captures nothing, so it stays valid after this helper
    // has returned.
    return fake(kItemDelete, "item_delete").pops(4).does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(ld32(kList + DebugItemList::kThird), 0u);  // cleared before the first deletion
      // link is the address of the word that points at node n: the list's first word to begin
      // with, later the next field of the node before. One store therefore unlinks a head node and
      // a later node alike. With {0, item(0), item(1)}, deleting item(0) stores node(2) = 0x501020
      // at 0x501004, the next field of node(0).
      uint32_t link = kList + DebugItemList::kFirst;
      for (uint32_t n = ld32(link); n != 0; link = n + DebugItemList::kNodeNext, n = ld32(link)) {
        if (ld32(n + DebugItemList::kNodeItem) == k.ecx) {
          st32(link, ld32(n + DebugItemList::kNodeNext));
          return;
        }
      }
      ADD_FAILURE() << "deleted an item that is not in the list";
    });
  }
};

// --- construction and installation -------------------------------------------------------------

TEST_F(DebugItemListTest, InitClearsAllFourWords) {
  // Fills five words although the list has four; the fifth, at offset 16, is a guard that shows a
  // write past the end.
  for (uint32_t i = 0; i < 5; ++i) st32(kList + 4 * i, 0x51515151);
  EXPECT_EQ(call_this(DebugItemList_Init, kList), 0);
  EXPECT_EQ(c.g_eax, kList);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kList + 4 * i), 0u) << i;
  EXPECT_EQ(ld32(kList + 16), 0x51515151u);
}

// named_table_show_group is not faked here: it works on the records at kGroups, so its effect is
// read back from memory and it does not appear in the call log.
class DebugItemListInstallTest : public DebugItemListTest {
 protected:
  // A settings table with the root at 2 and groups found by their texts.
  void SetUp() override {
    DebugItemListTest::SetUp();
    st32(guest_data::NamedTableObject, kTable);
    st32(kTable + NamedTable::kRecords, kGroups);
    // Answers 2 for any text, so the tests check the text that was asked for separately.
    find_ = &fake(guest_addr::NamedTable_Find, "Find").pops(8).returns(2);
    build_ = &fake(guest_addr::NamedTable_AddGroup, "BuildPath")
                  .pops(8)
                  .does([this](GuestContext& g, const FakeCall& k) {
                    if (k.args[0] == guest_data::TextDebugItemsGroup) g.g_eax = path_;
                    if (k.args[0] == guest_data::TextDebugItemsSubgroup1) g.g_eax = 4;
                    if (k.args[0] == guest_data::TextDebugItemsSubgroup2) g.g_eax = 5;
                  });
    register_ = &fake(guest_addr::NamedTable_Register, "Register")
                     .pops(16)
                     .does([](GuestContext& g, const FakeCall& k) {
                       // Makes each entry number distinct, so expect_toggles can tie a ResetEntry
                       // call to the Register call whose result it must use.
                       g.g_eax = 100 + k.args[3];  // an entry number derived from the variable
                     });
    reset_ = &fake(guest_addr::NamedTable_ResetEntry, "ResetEntry").pops(8);
  }
  // Reads the 16-bit shown mark in the group's record.
  uint16_t shown(uint32_t group) const {
    return ld16(kGroups + NamedTable::kRecordSize * group + NamedTable::kRecordShown);
  }
  // The expected toggles are the same with and without a path group, because only the parent of
  // the subgroups changes, not their numbers 4 and 5.
  void expect_toggles() {
    struct Toggle {
      uint32_t name;
      uint32_t group;
      uint32_t variable;
    };
    const Toggle toggles[] = {
        {guest_data::TextDebugItemsToggle1, 4, guest_data::DebugItemsToggleA1},
        {guest_data::TextDebugItemsToggle2, 4, guest_data::DebugItemsToggleA2},
        {guest_data::TextDebugItemsToggle3, 4, guest_data::PackageTraceFlag},
        {guest_data::TextDebugItemsToggle1, 5, guest_data::DebugItemsToggleB1},
        {guest_data::TextDebugItemsToggle2, 5, guest_data::DebugItemsToggleB2}};
    // The counts are asserted before the loop, since it reads calls by index. A failed ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_EQ(register_->count(), 5u);
    ASSERT_EQ(reset_->count(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(register_->call(i).ecx, kTable);
      EXPECT_EQ(register_->call(i).args[0], toggles[i].name);
      EXPECT_EQ(register_->call(i).args[1], toggles[i].group);
      // The kind argument, which the code passes as NamedTable::kKindByte, is written here as a
      // plain number, so a changed constant would show up.
      EXPECT_EQ(register_->call(i).args[2], 8u);
      EXPECT_EQ(register_->call(i).args[3], toggles[i].variable);
      EXPECT_EQ(reset_->call(i).ecx, kTable);
      EXPECT_EQ(reset_->call(i).args[0], 100 + toggles[i].variable);
      EXPECT_EQ(reset_->call(i).args[1], 1u);
    }
  }

  // The group number the fake returns for the path; 0 stands for no path group and makes the code
  // look up the root again.
  uint32_t path_ = 3;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  FakeGuestFunction* register_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
};

TEST_F(DebugItemListInstallTest, PublishesTheListAndRegistersTheToggles) {
  c.g_eax = 0;
  EXPECT_EQ(call_std(DebugItemList_Install, kList), 0);  // caller pops
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(guest_data::DebugItemListPointer), kList);
  // Find appears once: with path 3, parent_group returns the path without a lookup. Each Register
  // is followed directly by its ResetEntry, three pairs for the first subgroup and two for the
  // second.
  EXPECT_EQ(call_log(), (Log{"Find", "BuildPath", "BuildPath", "Register", "ResetEntry", "Register",
                             "ResetEntry", "Register", "ResetEntry", "BuildPath", "Register",
                             "ResetEntry", "Register", "ResetEntry"}));
  EXPECT_EQ(find_->call(0).args[0], guest_data::TextSettingsRootGroup);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  // The path under the root, both toggle groups under the path.
  ASSERT_EQ(build_->count(), 3u);
  EXPECT_EQ(build_->call(0).args[0], guest_data::TextDebugItemsGroup);
  EXPECT_EQ(build_->call(0).args[1], 2u);
  EXPECT_EQ(build_->call(1).args[0], guest_data::TextDebugItemsSubgroup1);
  EXPECT_EQ(build_->call(1).args[1], 3u);
  EXPECT_EQ(build_->call(2).args[0], guest_data::TextDebugItemsSubgroup2);
  EXPECT_EQ(build_->call(2).args[1], 3u);
  // The path and both subgroups are marked. The root, 2, must stay unmarked, and the other numbers
  // catch a mark written to the wrong record.
  for (uint32_t g = 0; g < 8; ++g) EXPECT_EQ(shown(g), (g >= 3 && g <= 5) ? 1 : 0) << g;
  expect_toggles();
}

TEST_F(DebugItemListInstallTest, WithoutAPathGroupBothGroupsGoUnderTheRootFoundAgain) {
  path_ = 0;
  // A list of 0 is published as it is and does not stop the registration, so the toggles exist
  // even without a list.
  EXPECT_EQ(call_std(DebugItemList_Install, 0u), 0);  // a list that could not be allocated
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(guest_data::DebugItemListPointer), 0u);
  // One lookup for the root at the start, then one more for each of the two subgroups, because
  // parent_group gets 0 both times.
  EXPECT_EQ(find_->count(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(find_->call(i).args[0], guest_data::TextSettingsRootGroup);
  EXPECT_EQ(build_->call(1).args[1], 2u);
  EXPECT_EQ(build_->call(2).args[1], 2u);
  EXPECT_EQ(shown(0), 1);  // group 0 is marked like any other
  expect_toggles();
}

// --- picking an item ---------------------------------------------------------------------------

struct PickCase {
  // Signed, so that the cases can include numbers below zero; the test casts it to the unsigned
  // argument word.
  int32_t number;
  uint8_t al;
  uint32_t shown_item;  // 0: none
};

TEST_F(DebugItemListTest, ShowItemPicksTheNthItemFromTheFirstNumber) {
  // The first number is 5, and the second node has no item, so the numbers 5, 6 and 7 fall on the
  // first, third and fourth nodes.
  make_list({item(0), 0, item(1), item(2)}, 5);
  // The renderer holds nothing, so every item that is picked must be handed over and described.
  auto& has = fake(guest_addr::Window_IsInRendererTree, "Renderer_HasItem").returns(0);
  auto& add = fake(guest_addr::Renderer_AddItem, "Renderer_AddItem").pops(4);
  // The first routine DebugItem_Describe calls, and ShowItem does not call it itself, so its count
  // tells how often an item was described.
  auto& concat = fake(guest_addr::RefString_ConcatCStrString, "ConcatCStrString");
  fake(guest_addr::RefString_ConcatStringCStr, "ConcatStringCStr");
  fake(guest_addr::NamedObject_ctor, "NamedObject_ctor").pops(4);
  fake(guest_addr::NamedObject_dtor, "NamedObject_dtor");
  fake(guest_addr::RefString_Release, "RefString_Release");
  fake(guest_addr::RefString_InitFromCStr, "RefString_InitFromCStr").pops(4);
  fake(guest_addr::Character_EmptyStateHandler, "Character_EmptyStateHandler").pops(8);
  // Number 6 gives k = 6 - 5 = 1: item(0) lowers it to 0, the node without an item is passed
  // without counting, and item(1) is picked. Number 4 gives -1 and is refused. Number 8 gives 3,
  // which the three items use up without a pick.
  const PickCase cases[] = {
      {4, 0, 0},          {-100, 0, 0},     // below the first number
      {5, 1, item(0)},    {6, 1, item(1)},  // the node without an item is not counted
      {7, 1, item(2)},    {8, 1, 0},        // past the end: nothing, still true
      {0x7FFFFFFF, 1, 0},
  };
  for (const PickCase& k : cases) {
    SCOPED_TRACE(k.number);
    // The fakes keep counting through all the cases, so each case compares against the counts
    // taken just before its call.
    size_t adds = add.count();
    size_t describes = concat.count();
    // Fills EAX with ones, so an AL of 0 or 1 has to come from the function and cannot be left
    // over.
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(DebugItemList_ShowItem, kList, static_cast<uint32_t>(k.number)), 4);
    EXPECT_EQ(c.al(), k.al);
    if (k.shown_item == 0) {
      EXPECT_EQ(add.count(), adds);
      EXPECT_EQ(concat.count(), describes);
      continue;
    }
    ASSERT_EQ(add.count(), adds + 1);
    // A pick asks the renderer twice, once in ShowItem and once in DebugItem_Describe; the last
    // call recorded here is the one from the description.
    EXPECT_EQ(has.calls().back().ecx, k.shown_item);
    EXPECT_EQ(add.call(adds).ecx, kRenderer);
    EXPECT_EQ(add.call(adds).args[0], k.shown_item);
    ASSERT_EQ(concat.count(), describes + 1);  // described once
    // The description gets the address of the item's name field, not of the item itself: for
    // item(1) that is 0x511000 + 636 = 0x51127C.
    EXPECT_EQ(concat.call(describes).args[2], k.shown_item + DebugItem::kName);
  }
}

TEST_F(DebugItemListTest, ShowItemLeavesAnItemTheRendererAlreadyHolds) {
  make_list({item(0)});
  auto& has = fake(guest_addr::Window_IsInRendererTree, "Renderer_HasItem").returns(1);
  auto& add = fake(guest_addr::Renderer_AddItem, "Renderer_AddItem").pops(4);
  auto& concat = fake(guest_addr::RefString_ConcatCStrString, "ConcatCStrString");
  EXPECT_EQ(call_this(DebugItemList_ShowItem, kList, 0u), 4);
  EXPECT_EQ(c.al(), 1);
  // Exactly one question to the renderer: the second would come from DebugItem_Describe, which
  // must not run for an item already held.
  EXPECT_EQ(has.count(), 1u);
  EXPECT_EQ(add.count(), 0u);
  EXPECT_EQ(concat.count(), 0u);
}

// With no first node the loop body never runs, so the renderer is not asked, and the result is
// still 1 because number 0 is not below the first number 0.
TEST_F(DebugItemListTest, ShowItemOnTheEmptyListChangesNothing) {
  make_list({});
  auto& has = fake(guest_addr::Window_IsInRendererTree, "Renderer_HasItem");
  EXPECT_EQ(call_this(DebugItemList_ShowItem, kList, 0u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(has.count(), 0u);
}

// --- describing an item ------------------------------------------------------------------------

TEST_F(DebugItemListTest, DescribeHandsEachLabelledValueToTheEmptyRoutine) {
  const uint32_t it = item(0);
  // The four value fields lie next to each other from offset 24 to 36, so one run of words fills
  // them all. Distinct values reveal a swapped field.
  put_words(it + DebugItem::kValueA, {0xA0, 0xB0, 0xC0, 0xD0});
  auto& concat1 = fake(guest_addr::RefString_ConcatCStrString, "ConcatCStrString");
  auto& concat2 = fake(guest_addr::RefString_ConcatStringCStr, "ConcatStringCStr");
  auto& ctor = fake(guest_addr::NamedObject_ctor, "NamedObject_ctor").pops(4);
  auto& dtor = fake(guest_addr::NamedObject_dtor, "NamedObject_dtor");
  auto& release = fake(guest_addr::RefString_Release, "Release");
  auto& init = fake(guest_addr::RefString_InitFromCStr, "Init").pops(4);
  auto& handler = fake(guest_addr::Character_EmptyStateHandler, "Handler").pops(8);
  // Only AL counts as the answer. The upper bits are set so that passing EAX on unchanged would
  // give 0xFFFFFF01 instead of the expected 1.
  auto& has = fake(guest_addr::Window_IsInRendererTree, "Renderer_HasItem").returns(0xFFFFFF01);

  EXPECT_EQ(call_this(DebugItem_Describe, it), 0);
  // The stack pointer is back where it began, so the local frame was released and the arguments
  // pushed for each call match what its fake pops.
  EXPECT_EQ(c.g_esp, kStackTop);
  // The two name strings are released only after the constructor has used them, and the object is
  // destroyed last because all five Handler calls run on it.
  EXPECT_EQ(call_log(), (Log{"ConcatCStrString",
                             "ConcatStringCStr",
                             "NamedObject_ctor",
                             "Release",
                             "Release",
                             "Init",
                             "Handler",
                             "Release",
                             "Init",
                             "Handler",
                             "Release",
                             "Init",
                             "Handler",
                             "Release",
                             "Init",
                             "Handler",
                             "Release",
                             "Renderer_HasItem",
                             "Init",
                             "Handler",
                             "Release",
                             "NamedObject_dtor"}));

  // name = prefix + item name + suffix, built in two temporaries on the stack.
  const uint32_t first = concat1.call(0).args[0];
  EXPECT_EQ(concat1.call(0).args[1], guest_data::TextDebugItemNamePrefix);
  EXPECT_EQ(concat1.call(0).args[2], it + DebugItem::kName);
  const uint32_t name = concat2.call(0).args[0];
  EXPECT_EQ(concat2.call(0).args[1], first);
  EXPECT_EQ(concat2.call(0).args[2], guest_data::TextDebugItemNameSuffix);
  const uint32_t object = ctor.call(0).ecx;
  EXPECT_EQ(ctor.call(0).args[0], name);
  // The temporaries are released in reverse order of creation, the full name before the prefixed
  // one.
  EXPECT_EQ(release.call(0).ecx, name);
  EXPECT_EQ(release.call(1).ecx, first);
  for (uint32_t a : {first, name, object}) {
    EXPECT_LT(a, kStackTop);
    EXPECT_GT(a, kStackTop - 0x100);
  }
  EXPECT_NE(first, name);
  // The name string takes one 4-byte word, so a smaller distance would mean that it overlaps the
  // object. Subtracting the smaller address from the larger avoids unsigned wrap-around.
  EXPECT_GE(object > name ? object - name : name - object, 4u);

  const uint32_t labels[] = {guest_data::TextDebugItemLabelA, guest_data::TextDebugItemLabelB,
                             guest_data::TextDebugItemLabelC, guest_data::TextDebugItemLabelD,
                             guest_data::TextDebugItemLabelShown};
  // The fifth value is the held flag, reduced to 1 from the 0xFFFFFF01 the renderer fake returned.
  const uint32_t values[] = {0xA0, 0xB0, 0xC0, 0xD0, 1};
  ASSERT_EQ(handler.count(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Each label must be built, handed over and released at the same address within its round.
    const uint32_t label = init.call(i).ecx;
    EXPECT_EQ(init.call(i).args[0], labels[i]);
    EXPECT_EQ(handler.call(i).args[0], label);
    EXPECT_EQ(handler.call(i).args[1], values[i]);
    // The first two releases belonged to the name strings, so the label of round i is release 2 +
    // i.
    EXPECT_EQ(release.call(2 + i).ecx, label);
  }
  EXPECT_EQ(has.call(0).ecx, it);
  EXPECT_EQ(dtor.call(0).ecx, object);
}

TEST_F(DebugItemListTest, DescribeShowsZeroForAnItemTheRendererDoesNotHold) {
  fake(guest_addr::RefString_ConcatCStrString);
  fake(guest_addr::RefString_ConcatStringCStr);
  fake(guest_addr::NamedObject_ctor).pops(4);
  fake(guest_addr::NamedObject_dtor);
  fake(guest_addr::RefString_Release);
  fake(guest_addr::RefString_InitFromCStr).pops(4);
  auto& handler = fake(guest_addr::Character_EmptyStateHandler, "Handler").pops(8);
  // AL is 0 although EAX is not, so a test of the whole register would wrongly report the item as
  // held.
  fake(guest_addr::Window_IsInRendererTree).returns(0x00000100);
  call_this(DebugItem_Describe, item(0));
  ASSERT_EQ(handler.count(), 5u);
  EXPECT_EQ(handler.call(4).args[1], 0u);
}

// --- destruction -------------------------------------------------------------------------------

TEST_F(DebugItemListTest, DestroyDeletesEveryItemThenFreesTheList) {
  // Without empty nodes the walk keeps taking the list's first node, which moves on only because
  // the fake destructor unlinks each item: node(0), node(1), node(2), then 0.
  make_list({item(0), item(1), item(2)});
  st32(guest_data::DebugItemListPointer, kList);
  auto& del = unlinking_delete();
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_std(DebugItemList_Destroy), 0);
  EXPECT_EQ(call_log(), (Log{"item_delete", "item_delete", "item_delete", "MemFree"}));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(del.call(i).ecx, item(i)) << i;
    // The flag argument the code passes to the deleting destructor.
    EXPECT_EQ(del.call(i).args[0], 1u) << i;
  }
  EXPECT_EQ(mem_free.call(0).args[0], kList);
  EXPECT_EQ(ld32(guest_data::DebugItemListPointer), kList);  // the global keeps its value
}

TEST_F(DebugItemListTest, DestroyOfTheEmptyListOnlyFreesIt) {
  make_list({});
  st32(guest_data::DebugItemListPointer, kList);
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_std(DebugItemList_Destroy), 0);
  EXPECT_EQ(call_log(), (Log{"MemFree"}));
  EXPECT_EQ(mem_free.call(0).args[0], kList);
  // make_list put 0x33 here, so the word is cleared even when there is no item to delete.
  EXPECT_EQ(ld32(kList + DebugItemList::kThird), 0u);
}

// No list is published here: the test relies on the global reading 0, and even MemFree must then
// not be called.
TEST_F(DebugItemListTest, DestroyWithoutAListDoesNothing) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_std(DebugItemList_Destroy), 0);
  EXPECT_EQ(mem_free.count(), 0u);
  EXPECT_EQ(ld32(0 + DebugItemList::kThird), 0u);
}

TEST_F(DebugItemListTest, DestroyStepsOverNodesWithoutAnItem) {
  // The title's walk kept re-reading such a node and never ended.
  const std::vector<uint32_t> layouts[] = {
      {0, item(0), item(1)}, {item(0), 0, item(1)}, {item(0), item(1), 0}, {0, 0}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.size());
    // Rebuilds the links the previous round unlinked and sets the third word to 0x33 again, so the
    // check inside the fake destructor has something to catch in every round.
    make_list(layout);
    st32(guest_data::DebugItemListPointer, kList);
    // The call log runs on through all the layouts, so only the part from this position is
    // compared.
    size_t from = call_log().size();
    auto& del = unlinking_delete();
    fake(guest_addr::MemFree, "MemFree");
    EXPECT_EQ(call_std(DebugItemList_Destroy), 0);
    std::vector<std::string> expected;
    // Empty nodes add nothing to the expected log; {0, 0} therefore expects MemFree alone.
    for (uint32_t it : layout) {
      if (it != 0) expected.push_back("item_delete");
    }
    expected.push_back("MemFree");
    EXPECT_EQ(std::vector<std::string>(call_log().begin() + static_cast<std::ptrdiff_t>(from),
                                       call_log().end()),
              expected);
    // Counts deletions, not nodes, so it falls behind the position in the layout after each empty
    // node.
    size_t n = 0;
    for (uint32_t it : layout) {
      if (it != 0) {
        EXPECT_EQ(del.call(n++).ecx, it);
      }
    }
  }
}

}  // namespace debug_item_list_test
