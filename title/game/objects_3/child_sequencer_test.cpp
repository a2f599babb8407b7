/*
 * Drives the child sequencer's create, setup and update functions against faked engine calls, then
 * checks the object's words and the messages sent. The fixture supplies an object with a scene, a
 * vtable and a clock of 12.5. Its helpers decide which children exist or have finished and whether
 * the timer has run out. Tests write the count, slot and state words directly, so an update can be
 * checked without running Setup first.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace child_sequencer_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot37 = 0x600000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kChildData = 0x580000;  // child data objects, 0x1000 apart

class ChildSequencerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 12.5f);
    // Setup calls through table entry 37, and entries are four bytes wide, so a fake must be
    // reachable at this address.
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
  }
  // Data objects present in the given slots; their +956 from `finished`.
  void children(std::vector<uint32_t> present, std::vector<uint32_t> finished = {}) {
    fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).does(
        [present, finished](GuestContext& g, const FakeCall& k) {
          // Slots not listed as present answer 0, which the sequencer reads as no child.
          g.g_eax = 0;
          for (uint32_t s : present) {
            if (s == k.args[0]) {
              g.g_eax = kChildData + 0x1000 * s;
              bool done = false;
              for (uint32_t f : finished) done = done || f == s;
              // 8 is the finished bit in the child's own behaviour state at +956.
              st32(g.g_eax + 956, done ? 8 : 0);
            }
          }
        });
  }
  FakeGuestFunction& timer(bool run_out) {
    return fake(guest_addr::CountdownTimer_Update, "Timer").does(
        [run_out](GuestContext& g, const FakeCall&) { g.set_al(run_out ? 1 : 0); });
  }
};

TEST_F(ChildSequencerTest, ConstructAndCreate) {
  // The allocation fails first, so the call log must show no constructor after MemAlloc.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  EXPECT_EQ(call_std(ChildSequencerObject_CreateStub), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1044u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  alloc.returns(kObj);
  // Junk in all six words from +1020 to +1040 shows that the values checked below were written by
  // the constructor.
  for (uint32_t off = 1020; off < 1044; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  call_std(ChildSequencerObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::ChildSequencerObject_vtable);
  // Remaining time, last clock and period lie side by side from +1032.
  EXPECT_EQ(floats_at(kObj + 1032, 3), (std::vector<float>{0.0f, 12.5f, 0.085f}));
  EXPECT_EQ(ld32(kObj + 1040), 0x3DAE147Bu);
  for (uint32_t off : {1020u, 1024u, 1028u}) EXPECT_EQ(ld32(kObj + off), 0u);
  EXPECT_EQ(call_std(EmptyReturn52409), 0);
}

TEST_F(ChildSequencerTest, SetupCountsChildrenAndArmsADoublePeriod) {
  fake(kSlot37, "Slot37").pops(8);
  auto& child = fake(guest_addr::ResourceNode_GetChild, "GetChild").pops(4).does([](GuestContext& g, const FakeCall& k) {
    // Gaps at slots 1, 3 and 4 check that counting goes on past an empty slot.
    g.g_eax = (k.args[0] == 0 || k.args[0] == 2 || k.args[0] == 5) ? 0x700000 : 0;
  });
  st32(kObj + 16, kNode);
  // The word at +944 is what Setup returns, so a distinct value makes it recognisable.
  st32(kObj + 944, 0x77);
  // 3 does not contain the finished bit 8, so Setup goes on and clears the word to 0.
  st32(kObj + 956, 3);
  stf32(kObj + 1040, 0.25f);
  EXPECT_EQ(call_this(ChildSequencerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(ld32(kObj + 1024), 3u);
  ASSERT_EQ(child.calls().size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(child.call(i).ecx, kNode);
    EXPECT_EQ(child.call(i).args[0], i);
  }
  // Twice the 0.25 period, stamped with the fixture's clock.
  EXPECT_EQ(floats_at(kObj + 1032, 2), (std::vector<float>{0.5f, 12.5f}));
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(call_log().back(), "Slot37");
}

TEST_F(ChildSequencerTest, SetupRefusesWithoutSceneAndAnnouncesWhenFinished) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  // Both refusals apply here. The scene is tested first, so nothing may be announced.
  st32(kObj + 4, 0);
  st32(kObj + 956, 8);
  call_this(ChildSequencerObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 4, kScene);
  call_this(ChildSequencerObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  ASSERT_EQ(notify.calls().size(), 1u);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 8u);
  // The finished state must survive the refused setup.
  EXPECT_EQ(ld32(kObj + 956), 8u);
}

// Children in slots 0, 2 and 5 count 3: only slots 0..2 are tried, the empty slot 1 skipped.
TEST_F(ChildSequencerTest, TriggersCountedSlotsInTurn) {
  children({0, 2, 5});
  timer(true);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
  st32(kObj + 1024, 3);
  stf32(kObj + 1040, 0.3f);
  std::vector<uint32_t> fired;
  // Update 1 fires slot 0 and moves to 1. Update 2 passes the empty slot 1, fires 2 and wraps to
  // 0. Updates 3 and 4 repeat this, which leaves the next slot at 0.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(call_this(ChildSequencerObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    fired.push_back(notify.calls().back().args[2]);
    EXPECT_EQ(notify.calls().back().args[1], 1u);
    EXPECT_EQ(notify.calls().back().ecx, guest_data::ListenerRegistry);
  }
  EXPECT_EQ(fired, (std::vector<uint32_t>{0, 2, 0, 2}));
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(floats_at(kObj + 1032, 2), (std::vector<float>{0.3f, 12.5f}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
}

TEST_F(ChildSequencerTest, WaitsForTimerAndUnblockedCharacter) {
  children({0});
  auto& t = timer(false);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
  auto& flags = fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0x100);
  // The sequencer only asks whether the answer is nonzero, so any set bit blocks it.
  st32(kObj + 1024, 1);
  st32(guest_data::ActiveCharacter, kChar);
  call_this(ChildSequencerObject_Update, kObj);
  EXPECT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.call(0).ecx, kObj + 1032);
  // The character is not asked while the timer is still running.
  EXPECT_TRUE(flags.calls().empty());
  t.does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  call_this(ChildSequencerObject_Update, kObj);
  ASSERT_EQ(flags.calls().size(), 1u);
  EXPECT_EQ(flags.call(0).ecx, kChar);
  EXPECT_EQ(flags.call(0).args[0], 259u);
  EXPECT_TRUE(notify.calls().empty());
  // The turn was kept while blocked, so the child fires as soon as the flags clear.
  flags.returns(0);
  call_this(ChildSequencerObject_Update, kObj);
  EXPECT_EQ(notify.calls().size(), 1u);
}

TEST_F(ChildSequencerTest, NoChildLeftMovesToClosingThenSendsTheClosingRound) {
  children({0, 1}, {0, 1});
  timer(true);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
  st32(kObj + 1024, 2);
  // Starting at slot 1 makes the search wrap, showing that it covers the whole round and not just
  // the slots up to the end.
  st32(kObj + 1028, 1);
  call_this(ChildSequencerObject_Update, kObj);
  EXPECT_TRUE(notify.calls().empty());
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  EXPECT_EQ(ld32(kObj + 1028), 1u);  // two advances: 1 -> 0 -> 1
  call_this(ChildSequencerObject_Update, kObj);
  ASSERT_EQ(notify.calls().size(), 4u);
  // Message 1 for slot 7, then message 1024 for 0, 1 and 2, in this order.
  const uint32_t want[4][2] = {{1, 7}, {1024, 0}, {1024, 1}, {1024, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(notify.call(i).args[0], kObj);
    EXPECT_EQ(notify.call(i).args[1], want[i][0]);
    EXPECT_EQ(notify.call(i).args[2], want[i][1]);
  }
  EXPECT_EQ(ld32(kObj + 956), 8u);
  // The finished bit ends this update at once, so the count of messages stays at four.
  call_this(ChildSequencerObject_Update, kObj);
  EXPECT_EQ(notify.calls().size(), 4u);
}

TEST_F(ChildSequencerTest, NoChildrenCloseAtTheFirstPeriodAndUnknownStatesReset) {
  timer(true);
  // The child count is left at zero, so no child data is asked for and the first elapsed period
  // moves to closing.
  call_this(ChildSequencerObject_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  // State 2 is a resting state: the update still overwrites the life word 5 with 2 but leaves the
  // state alone.
  st32(kObj + 1020, 2);
  st32(kObj + 944, 5);
  call_this(ChildSequencerObject_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1020), 2u);
  // 9 matches no state, so it falls back to 0, the running state.
  st32(kObj + 1020, 9);
  call_this(ChildSequencerObject_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
}

}  // namespace child_sequencer_test
