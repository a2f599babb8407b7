/*
 * Tests the goal list in two halves: HudElement_RefreshList, which counts an active object's nodes
 * into per-goal entries, and HudElement_ListStep, which plays the taken items and completes the
 * selected goal. A common fixture supplies the display and its goal table. One derived fixture
 * builds nodes and a filled container for counting; the other builds icon items and children for
 * the flight. Both work on the element's words from +896: array, entry count, selection and next
 * open goal. Guest calls are faked, so the tests read results from memory and from the call log.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace hud_element_goal_list_test {

constexpr uint32_t kEl = 0x560000;
constexpr uint32_t kDisplay = 0x562000;
constexpr uint32_t kGoals = 0x563000;
constexpr uint32_t kCounts = 0x564000;
constexpr uint32_t kActive = 0x565000;
constexpr uint32_t kTable = 0x566000;
constexpr uint32_t kNodes = 0x570000;    // node n at kNodes + 0x400 n
constexpr uint32_t kRecords = 0x580000;  // node records: key word first
constexpr uint32_t kBox = 0x590000;
constexpr uint32_t kLinks = 0x5A0000;    // list nodes {prev, next, payload}
constexpr uint32_t kItems = 0x5B0000;    // contents objects, 0x1000 apart
constexpr uint32_t kVtables = 0x5C0000;
constexpr uint32_t kDescs = 0x5D0000;
constexpr uint32_t kDescSlot = 0x5E0000;  // fake slot-0 functions

class HudElementGoalListTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(kDisplay + 692, kGoals);
  }
  // Returns the argument bytes popped, 4 for the active object; ListStep takes no stack argument
  // and gives 0.
  int refresh() { return call_this(HudElement_RefreshList, kEl, kActive); }
};

TEST_F(HudElementGoalListTest, WithoutDisplayNothingHappens) {
  st32(guest_data::GameStateInGameScreen, 0);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc");
  EXPECT_EQ(refresh(), 4);
  EXPECT_EQ(alloc.count(), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(HudElementGoalListTest, NoGoalTableFreesTheArray) {
  st32(kDisplay + 692, 0);
  auto& free = fake(guest_addr::MemFree, "MemFree");
  // The words are array, entry count, selection and next open goal. Freeing resets the first
  // three, and the 3 in the last must survive.
  put_words(kEl + 896, {kCounts, 4, 2, 3});
  EXPECT_EQ(refresh(), 4);
  ASSERT_EQ(free.count(), 1u);
  EXPECT_EQ(free.call(0).args[0], kCounts);
  EXPECT_EQ(ld32(kEl + 896), 0u);
  EXPECT_EQ(ld32(kEl + 900), 0u);
  EXPECT_EQ(ld32(kEl + 904), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEl + 908), 3u);
}

TEST_F(HudElementGoalListTest, ArrayIsMadeZeroedOrLeftOutWhenTheHeapIsFull) {
  st32(kDisplay + 696, 3);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kCounts);
  fake(guest_addr::SmallObject_GetMember240, "GetMember240").returns(0);
  // Three goals of 12 bytes need 36 bytes, or nine words. The tenth word stands behind the array
  // and shows that the zero fill does not run over.
  put_words(kCounts, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA,
                      0xAAAAAAAA, 0xAAAAAAAA});
  refresh();
  EXPECT_EQ(alloc.call(0).args[0], 36u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kEl + 896), kCounts);
  EXPECT_EQ(ld32(kEl + 900), 3u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ld32(kCounts + 4 * i), 0u) << i;
  EXPECT_EQ(ld32(kCounts + 36), 0xAAAAAAAAu);
  // An existing array is kept.
  refresh();
  EXPECT_EQ(alloc.count(), 1u);
  // A failed allocation leaves no array and counts nothing.
  st32(kEl + 896, 0);
  alloc.returns(0);
  // With the log emptied, a lone MemAlloc entry proves that the function returned before asking
  // for the node table.
  clear_calls();
  refresh();
  EXPECT_EQ(ld32(kEl + 896), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

// Goals: 0 plain, 1 with a second key, 2 read from the collected bits, 3 a container, 4 done.
class GoalCountingTest : public HudElementGoalListTest {
 protected:
  void SetUp() override {
    HudElementGoalListTest::SetUp();
    st32(kDisplay + 696, 5);
    put_words(kEl + 896, {kCounts, 5});
    // Goal 4 shares key 0x100 with goal 0, so nodes 0 and 1 match both. Its entry stays unchanged
    // only if finished goals are skipped.
    const uint32_t keys[5] = {0x100, 0x101, 0x102, 0x103, 0x100};
    const uint32_t flags[5] = {0, 0x80, 0x400, 0x4, 0};
    for (uint32_t i = 0; i < 5; ++i) {
      st32(kGoals + 24 * i, keys[i]);
      st32(kGoals + 24 * i + 16, flags[i]);
    }
    // Goal 1 also wants second key 5, which admits node 3 and rejects node 4.
    st32(kGoals + 24 + 4, 5);
    // The low half of each word comes first in memory, so 0x4444FFFF sets remaining to -1 and
    // total to 0x4444.
    put_words(kCounts + 48, {0x22221111, 0x4444FFFF, 0x55555555});  // goal 4 is done
    // Stale values in the open entries show that the refresh starts from zero, and that it leaves
    // the third word of each entry alone.
    for (uint32_t i = 0; i < 4; ++i) put_words(kCounts + 12 * i, {0x77777777, 0x77777777, 0x77777777});
    // Only bit 1 is set, so it applies to the second node that matches the collected-bits goal,
    // node 6.
    st32(kActive + 420, 0x2);
    fake(guest_addr::SmallObject_GetMember240, "GetMember240").returns(kTable);
    // Nodes: {key, state, second key}; node 2 is an empty slot.
    struct Node {
      uint32_t key, state, second;
    } const nodes[] = {{0x100, 4, 0}, {0x100, 0, 0}, {0, 0, 0}, {0x101, 0, 5}, {0x101, 0, 6},
                       {0x102, 0, 0}, {0x102, 0, 0}, {0x102, 0, 0}, {0x103, 0, 0}, {0x999, 0, 0}};
    st32(kTable + 24, 10);
    for (uint32_t n = 0; n < 10; ++n) {
      uint32_t node = kNodes + 0x400 * n;
      st32(node + 160, kRecords + 16 * n);
      st32(kRecords + 16 * n, nodes[n].key);
      st32(node + 16, nodes[n].state);
      st32(node + 72, nodes[n].second);
    }
    // Index 2 yields a null node in the middle of the table, so the walk has to continue past it
    // rather than stop.
    fake(guest_addr::NodeTable_Get, "NodeTable_Get").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 2 ? 0 : kNodes + 0x400 * k.args[0];
    });
    // Node 8 is the one with the container goal's key; its box holds 3, has a capacity of 7 and
    // has 2 left.
    st32(kNodes + 0x400 * 8 + 188, kBox);
    st16(kBox + 1036, 3);
    st16(kBox + 1040, 7);
    st16(kBox + 1044, 2);
    // Contents: a finished path walker, a path walker, a skipped animated path object, another
    // animated path object and a plain object.
    st32(kDescs + 0x10, guest_data::PathWalker_TypeDescriptor);
    // The class descriptors are placed in the first word of the items' own descriptors, so a match
    // is found only by following the chain, not by comparing the item's descriptor itself.
    st32(kDescs + 0x20, guest_data::AnimatedPathObject_TypeDescriptor);
    const uint32_t descs[5] = {kDescs + 0x10, kDescs + 0x10, kDescs + 0x20, kDescs + 0x20, kDescs + 0x30};
    for (uint32_t i = 0; i < 5; ++i) {
      uint32_t item = kItems + 0x1000 * i;
      uint32_t desc = descs[i];
      // Each item gets its own slot-0 function and table, through which the tested code asks for
      // its descriptor.
      fake(kDescSlot + 0x10 * i).returns(desc);
      put_vtable(kVtables + 0x10 * i, {kDescSlot + 0x10 * i});
      put_object(item, kVtables + 0x10 * i);
      uint32_t link = kLinks + 0x10 * (i + 1);
      put_words(link, {0, i < 4 ? link + 0x10 : 0, item});
    }
    // The list head inside the box has only its link words written here; the first object hangs on
    // the link it points to.
    put_words(kBox + 884, {0, kLinks + 0x10});
    // Item 0 is a finished walker and item 2 has the skipped path kind, while item 3's kind
    // differs by one. Items 1, 3 and 4 therefore count, three of five.
    st8(kItems + 956, 1);
    st32(kItems + 0x2000 + 964, 0x09000073);
    st32(kItems + 0x3000 + 964, 0x09000074);
    // Answers with the payload of the following link, or 0 at the end of the list, which is what
    // ends the walk.
    fake(guest_addr::ListNode_NextPayload, "NextPayload").pops(4).does([](GuestContext& g, const FakeCall& k) {
      uint32_t next = ld32(k.args[0] + 4);
      g.g_eax = next != 0 ? ld32(next + 8) : 0;
    });
  }
  // The halves are read as signed numbers, so a finished goal's mark would show as -1.
  std::vector<int16_t> counts(uint32_t i) {
    return {static_cast<int16_t>(ld16(kCounts + 12 * i)), static_cast<int16_t>(ld16(kCounts + 12 * i + 2)),
            static_cast<int16_t>(ld16(kCounts + 12 * i + 4)), static_cast<int16_t>(ld16(kCounts + 12 * i + 6))};
  }
};

TEST_F(GoalCountingTest, CountsEveryKindOfGoal) {
  EXPECT_EQ(refresh(), 4);
  // {contents, present, remaining, total}
  EXPECT_EQ(counts(0), (std::vector<int16_t>{0, 0, 1, 2}));  // one of two taken
  EXPECT_EQ(counts(1), (std::vector<int16_t>{0, 0, 1, 1}));  // only the node with second key 5
  EXPECT_EQ(counts(2), (std::vector<int16_t>{0, 0, 2, 3}));  // the second node's collected bit is set
  EXPECT_EQ(counts(3), (std::vector<int16_t>{7, 8, 2, 8}));  // 2 + 3 held, plus three of five contents
  EXPECT_EQ(ld32(kCounts + 12 * 0 + 8), 0x77777777u);        // the shown counts are not touched
  EXPECT_EQ(ld32(kCounts + 48), 0x22221111u);                // a done goal is left alone
  EXPECT_EQ(ld32(kCounts + 52), 0x4444FFFFu);
  // A second refresh counts afresh.
  refresh();
  // Without the reset these would have doubled, for example from a total of 2 to 4.
  EXPECT_EQ(counts(0), (std::vector<int16_t>{0, 0, 1, 2}));
  EXPECT_EQ(counts(3), (std::vector<int16_t>{7, 8, 2, 8}));
}

TEST_F(GoalCountingTest, WithoutNodeTableTheCountsStay) {
  fake(guest_addr::SmallObject_GetMember240, "GetMember240").returns(0);
  refresh();
  EXPECT_EQ(ld32(kCounts), 0x77777777u);
}

constexpr uint32_t kOwner = 0x5F0000;
constexpr uint32_t kIcons = 0x600000;
constexpr uint32_t kChildren = 0x610000;  // child j at kChildren + 0x1000 j
constexpr uint32_t kIconItems = 0x620000;

class ListStepTest : public HudElementGoalListTest {
 protected:
  void SetUp() override {
    HudElementGoalListTest::SetUp();
    st32(kEl + 788, kOwner);
    // Three entries with goal 1 selected and no next open goal. Goal 2 has 2 remaining, which
    // makes it the one to be chosen after completion.
    put_words(kEl + 896, {kCounts, 3, 1, 0xFFFFFFFF});
    st16(kCounts + 12 + 6, 3);  // the selected goal has three items
    st16(kCounts + 12 + 4, 0);
    st16(kCounts + 24 + 4, 2);
    find_ = &fake(guest_addr::ScreenItemB_FindElementByKey, "FindElement").pops(4).returns(kIcons);
    // Icon items of the second chain, for goals 2, 1, 0.
    put_words(kIcons + 800, {kIconItems});
    st32(kIconItems + 808, kIconItems + 0x1000);
    st32(kIconItems + 0x1000 + 808, kIconItems + 0x2000);
    // Only the middle item, the one for goal 1, is given x = 900. The expected distance thus
    // depends on the chain being read from goal 2 down to goal 0.
    put_floats(kIconItems + 0x1000 + 204, {900.0f});
    put_floats(kEl + 204, {100.0f});
    put_floats(guest_data::ScreenLayout_InverseScaleX, {1280.0f});
    // Mapping returns its input, so the expected distance can be worked out directly from the x
    // values written above.
    fake(guest_addr::ScreenLayout_MapX, "MapX").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)));
    });
    fake(guest_addr::ScreenLayout_GetWidth, "GetWidth").returns_st0(640.0);
    hide_ = &fake(guest_addr::ScreenItemA_HideTree, "HideTree").pops(8);
    stop_ = &fake(guest_addr::ScreenItemA_Stop, "Stop");
    keys_ = &fake(guest_addr::ScreenItemA_SetKeyframesPrivate, "MakeKeysWritable").pops(4);
    keyx_ = &fake(guest_addr::ScreenItemA_SetKeyframeX, "SetKeyX").pops(8);
    play_ = &fake(guest_addr::ScreenItemA_Play, "Play").pops(8);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
  }
  // Builds one child per given state, each with three keyframes, linked through +804. State 4 is
  // finished, 1 is playing, and 0 is waiting to be started.
  void children(std::initializer_list<uint32_t> states) {
    uint32_t j = 0;
    st32(kEl + 796, states.size() != 0 ? kChildren : 0);
    for (uint32_t s : states) {
      uint32_t ch = kChildren + 0x1000 * j;
      st32(ch + 728, s);
      st32(ch + 784, 3);
      st32(ch + 804, j + 1 < states.size() ? ch + 0x1000 : 0);
      ++j;
    }
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* hide_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* keys_ = nullptr;
  FakeGuestFunction* keyx_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(ListStepTest, WithoutGoalIconsNothingHappens) {
  find_->returns(0);
  children({4});
  EXPECT_EQ(call_this(HudElement_ListStep, kEl), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindElement"}));
  EXPECT_EQ(find_->call(0).ecx, kOwner);
  EXPECT_EQ(find_->call(0).args[0], 0x6100001Eu);
}

TEST_F(ListStepTest, ItemsFlyToTheGoalIcon) {
  children({4, 0, 1, 0});  // the fourth child lies beyond the goal's three items
  EXPECT_EQ(call_this(HudElement_ListStep, kEl), 0);
  // The log fixes the order: distance first, then the finished child is hidden and stopped, then
  // the waiting child's keys are prepared before it plays. The playing third child and the fourth
  // leave no trace.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindElement", "MapX", "MapX", "GetWidth", "HideTree", "Stop",
                                                  "MakeKeysWritable", "SetKeyX", "Play", "Sound"}));
  EXPECT_EQ(hide_->call(0).ecx, kChildren);
  EXPECT_EQ(hide_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(hide_->call(0).args[1] & 0xFF, 1u);
  EXPECT_EQ(keys_->call(0).ecx, kChildren + 0x1000);
  EXPECT_EQ(keys_->call(0).args[0], 1u);
  // Three keys make index 2 the last one.
  EXPECT_EQ(keyx_->call(0).args[0], 2u);
  EXPECT_EQ(keyx_->call(0).arg_f32(1), 1600.0f);  // (900 - 100) x 1280 / 640
  EXPECT_EQ(play_->call(0).args[0], 0u);
  EXPECT_EQ(play_->call(0).args[1] & 0xFF, 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00012u);
  EXPECT_EQ(ld32(kIcons + 844), 0u);  // not complete yet
  EXPECT_EQ(ld32(kEl + 904), 1u);
}

TEST_F(ListStepTest, OneSoundForSeveralStartsAndNoKeysWithoutDistance) {
  st32(kIcons + 800, 0);  // no icon item: no distance
  children({0, 0, 0});
  call_this(HudElement_ListStep, kEl);
  // Three children start in one step, but the sound plays once for the step, not once per child.
  EXPECT_EQ(play_->count(), 3u);
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_EQ(keys_->count(), 0u);
}

TEST_F(ListStepTest, GoalCompletesWhenEveryItemHasArrived) {
  st32(kIcons + 844, 0x4);
  children({4, 4, 4});
  call_this(HudElement_ListStep, kEl);
  EXPECT_EQ(stop_->count(), 3u);
  // Goal 1 adds bit 1 to the existing 0x4, giving 0x6, so goals completed earlier keep their
  // marks.
  EXPECT_EQ(ld32(kIcons + 844), 0x6u);
  EXPECT_EQ(ld16(kCounts + 12 + 4), 0xFFFFu);
  EXPECT_EQ(ld32(kCounts + 12 + 8), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEl + 904), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEl + 908), 2u);  // the first entry with something left
}

TEST_F(ListStepTest, GoalWithoutItemsCompletesAtOnce) {
  // A total of 0 ends the child loop before its first turn, so the two waiting children are never
  // played. Goal 2's remaining count is cleared too, which leaves no open goal to choose.
  st16(kCounts + 12 + 6, 0);
  st16(kCounts + 24 + 4, 0);
  st32(kEl + 908, 7);
  children({0, 0});
  call_this(HudElement_ListStep, kEl);
  EXPECT_EQ(play_->count(), 0u);
  EXPECT_EQ(ld32(kIcons + 844), 0x2u);
  EXPECT_EQ(ld32(kEl + 908), 7u);  // no open entry: unchanged
}

TEST_F(ListStepTest, NoSelectionWritesNothing) {
  st32(kEl + 904, 0xFFFFFFFF);
  children({4});
  call_this(HudElement_ListStep, kEl);
  EXPECT_EQ(ld32(kIcons + 844), 0u);
  // This is where the remaining count of an entry with index -1 would lie, so a selection used
  // without its range check would show up here.
  EXPECT_EQ(ld32(kCounts - 12 + 4), 0u);
}

}  // namespace hud_element_goal_list_test
