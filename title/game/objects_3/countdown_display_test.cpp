/*
 * Tests the countdown display object through its whole life: creation, message, setup, update and
 * deletion. Guest memory holds the object and a screen reached through the game-state global, and
 * the engine calls are faked. The object's duration is at +1020, its pending message at +1024 and
 * its running flag at +1028; the screen has the remaining time at +568 and its two flags at +582
 * and +586. Tests set these directly, so each step can be checked without running the earlier
 * ones.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_screen_objects_1.h"

namespace countdown_display_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kScreen = 0x530000;
constexpr uint32_t kVtable = 0x540000;

class CountdownDisplayTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kScreen);
    stf32(guest_data::FloatZero, 0.0f);
  }
};

TEST_F(CountdownDisplayTest, CreateBuildsTheDefaultsOrAnswersZero) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& ctor = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  for (GuestFn fn : {CountdownDisplayObject_Create, CountdownDisplayObject_CreateStub}) {
    // Needed on the second pass, because the first one left the fake answering kObj.
    alloc.returns(0);
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
    EXPECT_EQ(alloc.call(0).args[0], 1032u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    alloc.returns(kObj);
    // The message and the running flag start dirty, so the zeros checked below must have been
    // written by Create.
    st32(kObj + 1024, 7);
    st8(kObj + 1028, 1);
    call_std(fn);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ctor.calls().back().ecx, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::CountdownDisplayObject_vtable);
    EXPECT_EQ(ld32(kObj + 1024), 0u);
    EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 60.0f);
    EXPECT_EQ(ld8(kObj + 1028), 0u);
  }
}

TEST_F(CountdownDisplayTest, ReceiveKeepsTheLatestMessage) {
  EXPECT_EQ(call_this(CountdownDisplayObject_Receive, kObj, 8u, 99u), 8);
  EXPECT_EQ(c.g_eax, 8u);
  call_this(CountdownDisplayObject_Receive, kObj, 16u, 0u);
  EXPECT_EQ(ld32(kObj + 1024), 16u);
}

TEST_F(CountdownDisplayTest, SetupReadsTheDurationWordWhenNonZero) {
  // Each row gives the inputs and the expected result. In the first, 0x41200000 (10.0) is on
  // offer, but without a scene object Setup answers -1 and both the duration 0x42700000 (60.0) and
  // the word at +952 stay as they were.
  struct Case {
    bool scene, node;
    uint32_t word52;
    uint32_t want_eax, want_duration, want_952;
    size_t slot_calls;
  } cases[] = {
      {false, true, 0x41200000u, 0xFFFFFFFFu, 0x42700000u, 0xAAu, 0},
      {true, false, 0, 2, 0x42700000u, 0xAAu, 1},
      {true, true, 0, 2, 0x42700000u, 0x1234u, 1},
      {true, true, 0xC1200000u, 2, 0xC1200000u, 0x1234u, 1},  // -10.0 replaces it too
  };
  for (const Case& k : cases) {
    auto& slot = fake(0x600000, "Slot37").pops(8);
    put_vtable(kVtable, {});
    // Setup calls its handler through the vtable, so the fake goes in slot 37, at byte offset 148.
    st32(kVtable + 4 * 37, 0x600000);
    st32(kObj, kVtable);
    st32(kObj + 4, k.scene ? kScene : 0);
    st32(kObj + 16, k.node ? kNode : 0);
    st32(kObj + 952, 0xAA);
    st32(kObj + 1020, 0x42700000u);
    st32(kNode + 36, 0x1234);
    st32(kNode + 52, k.word52);
    EXPECT_EQ(call_this(CountdownDisplayObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want_eax);
    EXPECT_EQ(ld32(kObj + 1020), k.want_duration);
    EXPECT_EQ(ld32(kObj + 952), k.want_952);
    ASSERT_EQ(slot.calls().size(), k.slot_calls);
    if (k.slot_calls != 0) {
      EXPECT_EQ(slot.call(0).args[0], 0u);
      EXPECT_EQ(slot.call(0).args[1], 0u);
    }
  }
}

TEST_F(CountdownDisplayTest, MessageEightArmsAndShowsTheCountdown) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  // The fake puts 30 in the screen's remaining time. Without that the end check in the same update
  // would see zero and finish the countdown. The object's duration is 45, which shows that it is
  // only passed on and the screen's own time decides the end.
  auto& arm = fake(guest_addr::ScreenObject_SetScaledFloat568B, "Arm").pops(4).does(
      [](GuestContext&, const FakeCall&) { stf32(kScreen + 568, 30.0f); });
  auto& select = fake(guest_addr::ScreenGroup_SelectElement, "Select").pops(4);
  st32(kObj + 1024, 8);
  stf32(kObj + 1020, 45.0f);
  EXPECT_EQ(call_this(CountdownDisplayObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Arm", "Select"}));
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 0u);
  EXPECT_EQ(arm.call(0).ecx, kScreen);
  EXPECT_EQ(arm.call(0).args[0], bits(45.0f));
  EXPECT_EQ(select.call(0).ecx, kScreen);
  EXPECT_EQ(select.call(0).args[0], 5u);
  EXPECT_EQ(ld8(kScreen + 586), 1u);
  EXPECT_EQ(ld8(kObj + 1028), 1u);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
}

// Here the Arm fake writes nothing, so the remaining time is still zero when the end check runs.
// The second Notify is the report of the end, and both the running flag and the shown flag are
// down again.
TEST_F(CountdownDisplayTest, ArmingWithZeroTimeFinishesInTheSameUpdate) {
  fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  fake(guest_addr::ScreenObject_SetScaledFloat568B, "Arm").pops(4);
  fake(guest_addr::ScreenGroup_SelectElement, "Select").pops(4);
  st32(kObj + 1024, 8);
  call_this(CountdownDisplayObject_Update, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Arm", "Select", "Notify"}));
  EXPECT_EQ(ld8(kObj + 1028), 0u);
  EXPECT_EQ(ld8(kScreen + 586), 0u);
}

// Three updates: at 0.5 nothing is reported, at zero the end is reported with mask 2, and the
// third stays silent although the time is still zero, because the running flag is down.
TEST_F(CountdownDisplayTest, RunningCountdownReportsItsEndOnce) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  st8(kObj + 1028, 1);
  st8(kScreen + 586, 1);
  stf32(kScreen + 568, 0.5f);
  call_this(CountdownDisplayObject_Update, kObj);
  EXPECT_TRUE(notify.calls().empty());
  stf32(kScreen + 568, -0.0f);  // equal to the title's zero
  call_this(CountdownDisplayObject_Update, kObj);
  ASSERT_EQ(notify.calls().size(), 1u);
  EXPECT_EQ(notify.call(0).args[1], 2u);
  EXPECT_EQ(ld8(kObj + 1028), 0u);
  EXPECT_EQ(ld8(kScreen + 586), 0u);
  call_this(CountdownDisplayObject_Update, kObj);
  EXPECT_EQ(notify.calls().size(), 1u);
}

// The call log is checked after both messages, so neither 16 nor 9 may notify a listener or call
// the screen.
TEST_F(CountdownDisplayTest, MessageSixteenRaisesTheSecondFlagAndOthersAreDropped) {
  st32(kObj + 1024, 16);
  call_this(CountdownDisplayObject_Update, kObj);
  EXPECT_EQ(ld8(kScreen + 582), 1u);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
  st32(kObj + 1024, 9);
  call_this(CountdownDisplayObject_Update, kObj);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 1024), 0u);
}

TEST_F(CountdownDisplayTest, DeleteHidesARunningCountdown) {
  for (bool running : {false, true}) {
    auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
    // Resets the object and both screen flags to a known state. The vtable word starts at 0, so
    // finding the class's table later proves that the destructor wrote it; flags still at 1 prove
    // that an idle object left the screen alone.
    auto place = [&] {
      st32(kObj, 0);
      st8(kObj + 1028, running ? 1 : 0);
      st8(kScreen + 586, 1);
      st8(kScreen + 582, 1);
      return kObj;
    };
    expect_deleting_dtor(CountdownDisplayObject_Delete, guest_addr::MemFree, place, [&](uint32_t self, uint32_t) {
      EXPECT_EQ(ld32(self), guest_data::CountdownDisplayObject_vtable);
      EXPECT_EQ(ld8(kScreen + 586), running ? 0u : 1u);
      EXPECT_EQ(ld8(kScreen + 582), running ? 0u : 1u);
      EXPECT_EQ(base.calls().back().ecx, self);
    });
  }
}

}  // namespace countdown_display_test
