/*
 * Checks the three-entry switch on a hand-built object whose scene has one attached item. The
 * fixture writes the links, the item's vtable and the jump table that Update reads, and replaces
 * the outside calls with fakes. The tests go from the factory through the single entry methods to
 * Update, where each state is set directly and run for one call.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace entry_switch_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x530000;
constexpr uint32_t kShow = 0x540000;
constexpr uint32_t kBlock = 0x550000;

// Each test starts with an item attached. Tests of the empty list clear the head pointer
// themselves.
class EntrySwitchTest : public GuestTest {
 protected:
  static constexpr uint32_t kBase = guest_addr::WorldEntity3303F0_Update;
  void SetUp() override {
    GuestTest::SetUp();
    // A clock other than zero lets the tests tell the stored clock apart from a cleared timer.
    stf32(guest_data::GameClock, 5.0f);
    st32(kObj + 4, kScene);
    // The list head points at the node 4 bytes into the item, so the code has to subtract 4 to
    // reach kItem.
    st32(kScene + 316, kItem + 4);
    put_object(kItem, kItemVtable);
    put_vtable(kItemVtable, {});
    st32(kItemVtable + 4 * 6, kShow);
    // The word at offset 28 is what the item's slot 6 should receive as its first argument.
    st32(kItem + 28, 0x88);
    // Seven targets in state order, so state 3 reaches the branch at base + 0x58.
    put_words(guest_data::WorldEntity3303F0_Update_JumpTable,
              {kBase + 0x1A, kBase + 0x2A, kBase + 0x41, kBase + 0x58, kBase + 0x6F, kBase + 0x8E,
               kBase + 0x9E});
  }
  FakeGuestFunction& show_ = fake(kShow, "Show").pops(8).returns(0x66);
  FakeGuestFunction& notify_ = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  FakeGuestFunction& timer_ = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
};

TEST_F(EntrySwitchTest, FactoryBuildsTheSwitch) {
  fake(guest_addr::SegmentObject_Construct, "Base");
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  // The block is filled with junk first. The expected 0xFFFF0000 later shows that just the low 16
  // bits are cleared for the state.
  put_words(kBlock + 1032, {0xFFFFFFFF, 9, 9});
  // Going through the stub tests the factory and the forwarding together.
  EXPECT_EQ(call_std(WorldEntity3303F0_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.calls()[0].args[0], 1044u);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity3303F0_vtable);
  EXPECT_EQ(ld32(kBlock + 1032), 0xFFFF0000u);
  EXPECT_EQ(floats_at(kBlock + 1036, 2), (std::vector<float>{0.0f, 5.0f}));
}

TEST_F(EntrySwitchTest, EntriesPassTheirIdToTheModelItem) {
  const std::pair<void (*)(), uint32_t> cases[] = {{WorldEntity3303F0_ShowEntry19E, 0x0400019E},
                                                   {WorldEntity3303F0_ShowEntry1A0, 0x040001A0}};
  for (auto [fn, entry] : cases) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(show_.calls().back().ecx, kItem);
    EXPECT_EQ(show_.calls().back().args[0], 0x88u);
    EXPECT_EQ(show_.calls().back().args[1], entry);
  }
  st32(kScene + 316, 0);
  call_this(WorldEntity3303F0_ShowEntry19E, kObj);
  // The count stays at the two calls from the loop, so the empty list caused no third one.
  EXPECT_EQ(show_.calls().size(), 2u);
}

TEST_F(EntrySwitchTest, ActivateArmsTheTimerAndNotifiesEvenWithoutAnItem) {
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(WorldEntity3303F0_Activate, kObj), 0);
  EXPECT_TRUE(show_.calls().empty());
  // The remaining time of 4.0 and the clock of 5.0 lie next to each other, and both are written
  // without an item.
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{4.0f, 5.0f}));
  EXPECT_EQ(notify_.calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_.calls()[0].args[0], kObj);
  EXPECT_EQ(notify_.calls()[0].args[1], 3u);
  EXPECT_EQ(notify_.calls()[0].args[2], 0u);
}

TEST_F(EntrySwitchTest, UpdateRunsTheBodyOfEachState) {
  struct Case { uint32_t state; bool run_out; uint32_t after; uint32_t entry; };
  // State 4 appears twice, with the timer running and run out. State 6 does nothing, and 9 lies
  // beyond the table, so both must stay as they are.
  const Case cases[] = {{0, false, 1, 0}, {1, false, 2, 0x0400019E}, {2, false, 0, 0x040001A0},
                        {3, false, 4, 0x0400019F}, {4, false, 4, 0}, {4, true, 5, 0},
                        {5, false, 2, 0x0400019E}, {6, false, 6, 0}, {9, false, 9, 0}};
  for (const Case& k : cases) {
    st16(kObj + 1032, static_cast<uint16_t>(k.state));
    timer_.returns(k.run_out ? 1 : 0);
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity3303F0_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld16(kObj + 1032), k.after) << k.state;
    if (k.entry != 0) {
      EXPECT_EQ(show_.calls().back().args[1], k.entry);
    } else {
      EXPECT_TRUE(show_.calls().empty());
    }
    // The timer may be advanced in state 4 alone, once per update.
    EXPECT_EQ(timer_.calls().size(), k.state == 4 ? 1u : 0u);
  }
}

}  // namespace entry_switch_test
