/*
 * Runs the waypoint list routines, the mode 3 position offset, the character state test and the
 * progress cap against guest memory laid out by hand. The fixture links the object to its scene;
 * each test then writes the words a routine reads at raw offsets, calls it, and checks memory and
 * registers. The value returned by the call helpers is the number of argument bytes the routine
 * pops, so it is 4 for one stack argument and 0 for none.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace waypoints_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPoint = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x540000;

class WaypointsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
  }
  uint32_t count() { return ld32(kObj + 3056); }
  // Points are 16 bytes apart, so slot 100 would start at 1456 + 1600 = 3056, which is the count
  // word itself.
  uint32_t waypoint(uint32_t k) { return kObj + 1456 + 16 * k; }
  // Fills the list with n points whose x is 10 k.
  void fill(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) put_floats(waypoint(k), {10.0f * k, 1.0f, 2.0f, 3.0f});
    st32(kObj + 3056, n);
  }
};

TEST_F(WaypointsTest, PushAppendsUntilTheListIsFull) {
  // One slot is left free: the first push takes slot 99 and the second meets the limit.
  fill(99);
  put_words(kPoint, {0x11111111, 0x7FC00001, 0x33333333, 0x44444444});  // raw words, a NaN too
  c.g_eax = 0xFFFFFF00;
  EXPECT_EQ(call_this(ThirteenModeObject_PushWaypoint, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(count(), 100u);
  // Compared as a word, because a NaN is unequal to itself as a float.
  EXPECT_EQ(ld32(waypoint(99) + 4), 0x7FC00001u);
  EXPECT_EQ(ld32(waypoint(99) + 12), 0x44444444u);
  EXPECT_EQ(call_this(ThirteenModeObject_PushWaypoint, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(count(), 100u);
  EXPECT_EQ(ld32(kObj + 1456 + 1600), 100u);  // nothing written past the list (the count word)
}

TEST_F(WaypointsTest, ResetThenPopLeavesAnEmptyList) {
  fill(5);
  put_floats(kPoint, {7.0f, 8.0f, 9.0f, 1.0f});
  EXPECT_EQ(call_this(ThirteenModeObject_ResetWaypoints, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(floats_at(waypoint(0), 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(call_this(ThirteenModeObject_PopWaypoint, kObj), 0);
  EXPECT_EQ(count(), 0u);
  call_this(ThirteenModeObject_PopWaypoint, kObj);  // empty: nothing happens
  EXPECT_EQ(count(), 0u);
}

TEST_F(WaypointsTest, PopOfTwoKeepsTheFirst) {
  fill(2);
  call_this(ThirteenModeObject_PopWaypoint, kObj);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(ldf32(waypoint(0)), 0.0f);
  // The copy loop needs more than two points, so only the count changes here.
  EXPECT_EQ(ldf32(waypoint(1)), 10.0f);  // not moved
}

TEST_F(WaypointsTest, PopOfFiveMovesTheRestDown) {
  fill(5);
  call_this(ThirteenModeObject_PopWaypoint, kObj);
  EXPECT_EQ(count(), 4u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ldf32(waypoint(k)), 10.0f * (k + 1)) << k;
  // The last copy is slot 4 into slot 3; slot 4 keeps its old value, now outside the count.
  EXPECT_EQ(ldf32(waypoint(4)), 40.0f);
}

TEST_F(WaypointsTest, OffsetOnlyInMode3) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kPoint, {0.5f, -1.0f, 0.25f, 2.0f});
  // Starts at 1 so that the clearing in mode 3 shows, and so does its absence in mode 4.
  st8(kScene + 126, 1);
  st32(kObj + 1188, 4);
  EXPECT_EQ(call_this(ThirteenModeObject_OffsetPositionInMode3, kObj, kPoint), 4);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
  st32(kObj + 1188, 3);
  EXPECT_EQ(call_this(ThirteenModeObject_OffsetPositionInMode3, kObj, kPoint), 4);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, 1.0f, 3.25f, 6.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(WaypointsTest, StateTestTable) {
  struct Case { bool character; uint32_t kind, state, anim; uint8_t expect; };
  // The first row would qualify by kind and state, so only the null character makes it 0. The last
  // row has the matching animation, which counts in state 49 alone.
  const Case cases[] = {
      {false, 1, 17, 0, 0},
      {true, 1, 17, 0, 1},          {true, 7, 18, 0, 1},
      {true, 8, 49, 0x0900008A, 1}, {true, 8, 49, 0x0900008B, 0},
      {true, 2, 17, 0, 0},          {true, 4, 18, 0, 0},
      {true, 1, 19, 0, 0},          {true, 1, 61, 0x0900008A, 0},
  };
  for (const Case& k : cases) {
    st32(guest_data::ActiveCharacter, k.character ? kChar : 0);
    st32(kChar + 4, kCharScene);
    st32(kChar + 1352, k.kind);
    st32(kChar + 2028, k.state);
    st32(kCharScene + 376, k.anim);
    EXPECT_EQ(call_std(ActiveCharacter_IsInState17Or18Or49), 0);
    EXPECT_EQ(c.al(), k.expect) << k.kind << " " << k.state;
  }
}

TEST_F(WaypointsTest, CapAt32) {
  // The fake stores nothing, so the 32 in EAX comes from the routine and not from rereading the
  // counter.
  auto& set = fake(guest_addr::GameProgress_SetClampedInt4, "set").pops(4);
  struct Case { uint32_t value; uint32_t result; size_t writes; };
  // The compare is unsigned: 0xFFFFFFFF is capped, where a signed reading would take it as -1 and
  // let it through.
  for (Case k : {Case{33, 32, 1}, Case{160, 32, 1}, Case{32, 32, 0}, Case{0, 0, 0},
                 Case{0xFFFFFFFF, 32, 1}}) {
    set.clear();
    st32(guest_data::ProgressClampedValue, k.value);
    EXPECT_EQ(call_std(GameProgress_CapInt4At32), 0);
    EXPECT_EQ(c.g_eax, k.result);
    ASSERT_EQ(set.count(), k.writes);
    if (k.writes) {
      EXPECT_EQ(set.call(0).ecx, guest_data::GameProgressRecord);
      EXPECT_EQ(set.call(0).args[0], 32u);
    }
  }
}

}  // namespace waypoints_test
