/*
 * Checks how a game object picks its next waypoint, runs the action tied to a waypoint and answers
 * contacts under a hit timer. The tests write guest memory at fixed offsets, call one guest
 * method, then compare the return register, the object's fields and the log of faked calls. One
 * SetUp builds a three-waypoint list that both later fixtures inherit. The methods share state in
 * the object: +1208 holds the current waypoint index, +1212 the index whose action is pending, and
 * +736 a pointer to the target point. In both index words 0xFFFFFFFF means none.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace waypoints_test {

using objects6_fixture::kObj;
using objects6_fixture::put_floats_at;

constexpr uint32_t kRef = 0x560000;
constexpr uint32_t kRefVt = 0x561000;
constexpr uint32_t kItem = 0x562000;
constexpr uint32_t kData = 0x563000;
constexpr uint32_t kTable = kData + 80;

class WaypointsTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    // The list is reached in three steps, and a test that needs no list only has to clear the
    // first: object +1168 to kRef, kRef + 4 to kItem, kItem + 8 to kData.
    st32(kObj + 1168, kRef);
    st32(kRef, kRefVt);
    st32(kRef + 4, kItem);
    st32(kItem + 8, kData);
    st32(kData + 72, 3);
    // The value equals the distance from this word to kTable (76 + 4 = 80). PointAndDwellCopied
    // stores 0 here for a list without an entry array.
    st32(kData + 76, 4);
    st32(kObj + 1208, 0xFFFFFFFFu);
    st32(kObj + 1212, 0xFFFFFFFFu);
    st32(kObj + 1424, 1);
    put_floats(kObj + 1420, {4.0f});
    // Each entry takes 40 bytes with its dwell time at +12. The dwell equals the index, so a
    // copied value tells which entry it came from, and entry 0 has the 0.0 that falls back to the
    // default 4.0 at +1420.
    for (uint32_t i = 0; i < 3; ++i) put_floats(kTable + 40 * i + 12, {static_cast<float>(i)});
    st32(kRefVt + 4, 0x564000);
    // Stands in for the second virtual slot of kRef. It gets an output address and a waypoint
    // index, and writes the index as x, so the point stored at +740 shows which waypoint was asked
    // for.
    point_ = &fake(0x564000, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) {
      put_floats_at(k.args[0], {static_cast<float>(k.args[1]), 1.0f, 2.0f, 3.0f});
      g.g_eax = k.args[0];
    });
  }
  // Makes one real pick and returns the new index. Both checks hold even when the pick gives up:
  // EAX is the address of the object's own point at +740.
  int32_t pick() {
    EXPECT_EQ(call_this(GameObjectP_PickWaypoint, kObj), 0);
    EXPECT_EQ(c.g_eax, kObj + 740);
    return static_cast<int32_t>(ld32(kObj + 1208));
  }
  FakeGuestFunction* point_;
};

// Without a list the method returns the pointer already at +736, so 0x77 must come back untouched
// and no fake may run.
TEST_F(WaypointsTest, NoListChangesNothing) {
  st32(kObj + 1168, 0);
  st32(kObj + 736, 0x77);
  EXPECT_EQ(call_this(GameObjectP_PickWaypoint, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_TRUE(call_log().empty());
}

// Bit 14 of +1280 selects ordered picking. From none the first pick is 0, and at either end the
// direction turns without repeating the end point.
TEST_F(WaypointsTest, OrderedBackAndForthAndCyclic) {
  st32(kObj + 1280, 1u << 14);
  std::vector<int32_t> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(pick());
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 1, 0, 1, 2}));
  // Bit 30 of the word at +16 of the list makes the order cyclic, so 2 is followed by 0 instead of
  // 1. The index goes back to none to start the second run from the beginning.
  st32(kData + 16, 0x40000000);
  st32(kObj + 1208, 0xFFFFFFFFu);
  seen.clear();
  for (int i = 0; i < 5; ++i) seen.push_back(pick());
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0, 1}));
}

TEST_F(WaypointsTest, PointAndDwellCopied) {
  st32(kObj + 1280, 1u << 14);
  st32(kObj + 1208, 1);
  pick();  // waypoint 2: dwell 2.0
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{2.0f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(ldf32(kObj + 1416), 2.0f);
  EXPECT_EQ(point_->call(0).ecx, kRef);
  EXPECT_EQ(point_->call(0).args[1], 2u);
  pick();  // back to 1
  pick();  // 0: dwell 0.0 is not above zero: the default
  EXPECT_EQ(ldf32(kObj + 1416), 4.0f);
  st32(kData + 76, 0);
  // 9.0 differs from both the default 4.0 and the 1.0 of the next entry, so finding it afterwards
  // proves that the dwell was not written at all.
  put_floats(kObj + 1416, {9.0f});
  pick();
  EXPECT_EQ(ldf32(kObj + 1416), 9.0f);  // no entry array: kept
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
}

// With bit 14 clear the index is a random draw modulo the waypoint count. Here 1 and 4 both give
// the current waypoint 1, 5 gives 2, which the fake reports as taken, and 3 gives the free 0.
TEST_F(WaypointsTest, RandomChoiceSkipsTheCurrentAndTakenPoints) {
  std::vector<uint32_t> draws = {1, 4, 5, 3};  // mod 3: 1 (current), 1 (taken), 2 (taken), 0
  size_t next = 0;
  auto& rnd = fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = draws[next++];
  });
  fake(guest_addr::GameObjectP_GroupMemberAtPoint, "Taken").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 2 ? 1 : 0;
  });
  st32(kObj + 1208, 1);
  EXPECT_EQ(pick(), 0);
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
}

// The draws go on until another free waypoint comes, however many give the current one first.
TEST_F(WaypointsTest, RandomChoiceDrawsUntilAnotherPointComes) {
  uint32_t misses = 0, drawn = 0;
  fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = drawn++ < misses ? 1u : 2u;
  });
  fake(guest_addr::GameObjectP_GroupMemberAtPoint, "Taken").pops(4).returns(0);
  // The counts lie on both sides of 1024 and well past it, so a loop that stopped after a fixed
  // 1024 draws would fail. Each round needs n misses plus the one draw that succeeds.
  for (uint32_t n : {1023u, 1024u, 1025u, 3000u}) {
    misses = n;
    drawn = 0;
    st32(kObj + 1208, 1);
    EXPECT_EQ(pick(), 2) << n;
    EXPECT_EQ(drawn, n + 1) << n;
    EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{2.0f, 1.0f, 2.0f, 3.0f})) << n;
    EXPECT_EQ(ldf32(kObj + 1416), 2.0f) << n;
  }
}

// Every other waypoint taken: no draw can give one, and the object keeps its own.
TEST_F(WaypointsTest, RandomChoiceWithEveryOtherPointTakenGivesUp) {
  uint32_t drawn = 0;
  fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
    // Consecutive draws cover all three remainders within three calls, so the method has met every
    // waypoint before it may give up. The check on drawn sets only that lower bound.
    g.g_eax = drawn++;
  });
  fake(guest_addr::GameObjectP_GroupMemberAtPoint, "Taken")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] != 1 ? 1 : 0; });
  st32(kObj + 1208, 1);
  EXPECT_EQ(pick(), 1);
  EXPECT_GE(drawn, 3u);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.0f, 1.0f, 2.0f, 3.0f}));
}

// With a count of 1 the draw 5 gives 5 mod 3 = 2 no longer but 5 mod 1 = 0, the current waypoint.
// The pick must still end, and still point +736 at the object's own point.
TEST_F(WaypointsTest, RandomChoiceWithoutAnotherPointGivesUp) {
  st32(kData + 72, 1);
  st32(kObj + 1208, 0);
  fake(guest_addr::Random_Int, "Random").returns(5);
  fake(guest_addr::GameObjectP_GroupMemberAtPoint, "Taken").pops(4).returns(0);
  EXPECT_EQ(pick(), 0);
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
}

TEST_F(WaypointsTest, ChooseNextWaypoint) {
  auto& s131 = slot(131).returns(0x131);
  auto& s136 = slot(136, 4).returns(0x136);
  auto& s128 = slot(128, 4).returns(0x128);
  auto& pick = fake(guest_addr::GameObjectP_PickWaypoint, "Pick");
  fake(guest_addr::GameObjectP_ClassifyTargetBearing, "Bearing").returns_st0(3.0);
  st16(kObj + 606, 0x1000);
  EXPECT_EQ(call_this(GameObjectP_ChooseNextWaypoint, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x131u);
  EXPECT_EQ(ld8(kObj + 1348), 0x80);
  EXPECT_EQ(s131.count(), 1u);
  st16(kObj + 606, 0);
  st32(kObj + 1280, 1u << 15);
  clear_calls();
  call_this(GameObjectP_ChooseNextWaypoint, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pick", "Bearing", "slot136"}));
  EXPECT_EQ(s136.call(0).arg_f32(0), 3.0f);
  EXPECT_EQ(c.g_eax, 0x136u) << "the result of the slot it ends in";
  st32(kObj + 1280, 0);
  clear_calls();
  call_this(GameObjectP_ChooseNextWaypoint, kObj);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot128"});
  EXPECT_EQ(s128.call(0).arg_f32(0), 10.0f);
  EXPECT_EQ(c.g_eax, 0x128u);
  // clear_calls also resets the counts, so this covers the last call alone; the call before it did
  // pick.
  EXPECT_EQ(pick.count(), 0u);
}

class PointActionTest : public WaypointsTest {
 protected:
  void SetUp() override {
    WaypointsTest::SetUp();
    put_floats(guest_data::GameClock, {30.0f});
    s139_ = &slot(139, 4);
    s128_ = &slot(128, 4);
    s129_ = &slot(129, 4);
    s130_ = &slot(130, 4);
  }
  // Fills the action part of entry i: the wait's minimum and maximum in whole units, a parameter
  // word and the flags that choose the kinds. The dwell at +12 keeps its value from SetUp.
  void entry(uint32_t i, uint32_t flags, uint16_t lo, uint16_t hi, uint16_t param) {
    uint32_t e = kTable + 40 * i;
    st16(e + 20, lo);
    st16(e + 22, hi);
    st16(e + 24, param);
    st32(e + 28, flags);
  }
  FakeGuestFunction *s139_, *s128_, *s129_, *s130_;
};

// Follows the pending index through both methods. Flag 0x8000 makes Begin call slot 139 and store
// the index at +1212, and Run then clears it. Flag 0x0100 makes Begin pick a new waypoint instead
// and return the pointer at +736.
TEST_F(PointActionTest, BeginAnnouncesOrPicks) {
  auto& pick = fake(guest_addr::GameObjectP_PickWaypoint, "Pick").does([](GuestContext&, const FakeCall&) {
    st32(kObj + 736, kObj + 740);
  });
  entry(1, 0x8000, 0, 0, 0);
  st32(kObj + 1208, 1);
  st32(kObj + 736, 0x99);
  EXPECT_EQ(call_this(GameObjectP_BeginPointAction, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(s139_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(ld32(kObj + 1212), 1u);
  EXPECT_EQ(call_this(GameObjectP_RunPointAction, kObj), 0);
  EXPECT_EQ(c.al(), 0u);  // 0x8000 runs nothing
  EXPECT_EQ(ld32(kObj + 1212), 0xFFFFFFFFu);
  entry(1, 0x0100, 0, 0, 0);
  EXPECT_EQ(call_this(GameObjectP_BeginPointAction, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj + 740);
  EXPECT_EQ(pick.count(), 1u);
  st32(kObj + 1208, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(GameObjectP_BeginPointAction, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(pick.count(), 1u);
  // Bit 8 of +956 stops Begin before it changes anything. The two marker values below make a stray
  // write visible.
  st8(kObj + 956, 8);
  st32(kObj + 736, 0x55);
  st32(kObj + 1212, 2);
  EXPECT_EQ(call_this(GameObjectP_BeginPointAction, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 736), 0x55u);
  EXPECT_EQ(ld32(kObj + 1212), 2u);
}

// 0x7000 sets three action bits at once, which fixes their order as slots 128, 130 and 129. The
// parameter 9 reaches slot 128 as a float.
TEST_F(PointActionTest, RunKindsInOrderWithRandomWaits) {
  entry(2, 0x7000, 2, 6, 9);
  st32(kObj + 1212, 2);
  EXPECT_EQ(call_this(GameObjectP_RunPointAction, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot128", "slot130", "slot129"}));
  EXPECT_EQ(s128_->call(0).arg_f32(0), 9.0f);
  // This is the first generator step from a seed of 0. The stored seed must be the second step, so
  // two waits were drawn and the last one stays at +1456. It is 4 × 0.27857 + 2, about 3.114.
  uint32_t s1 = 0x3C6EF35Fu;
  uint32_t s2 = s1 * 1664525u + 1013904223u;
  EXPECT_EQ(ld32(guest_data::RandomSeed), s2);
  double expect = static_cast<double>(4.656613e-10f) * (4.0 * static_cast<double>(s2 >> 1)) + 2.0;
  EXPECT_NEAR(ldf32(kObj + 1456), expect, 1e-5);
  EXPECT_EQ(ldf32(kObj + 1460), 30.0f);
  EXPECT_EQ(ld32(kObj + 1212), 0xFFFFFFFFu);
}

TEST_F(PointActionTest, RandomWaitKeepsTheSpanOnTheX87Stack) {
  // (hi - lo) × (seed >> 1), times the scale 2^-31, plus lo: only the sum is stored. From the seed
  // 0xCD613E30 the next seed's 31-bit draw makes 5 × draw need more than 24 bits. Expected bits
  // from exact fractions, each step rounded to 53 or 24 bits, the store to a float.
  entry(0, 0x1000, 2, 7, 1);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x408D65E5}, {0x007F, 0x408D65E6}}) {
    c.g_fpu_cw = cw;
    // Run advances the seed and clears the pending index, so both are set again for each control
    // word. 0x007F selects 24-bit precision, and the two results, about 4.4187, differ only in the
    // last bit.
    st32(guest_data::RandomSeed, 0xCD613E30u);
    st32(kObj + 1212, 0);
    EXPECT_EQ(call_this(GameObjectP_RunPointAction, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1456), want) << std::hex << cw;
  }
}

// A span of zero cancels the draw, so the wait is exactly 3.0 for any seed. With no pending index
// Run returns 0 in AL.
TEST_F(PointActionTest, EqualMinimumAndMaximumGiveThatWait) {
  entry(0, 0x1000, 3, 3, 1);
  st32(kObj + 1212, 0);
  call_this(GameObjectP_RunPointAction, kObj);
  EXPECT_EQ(ldf32(kObj + 1456), 3.0f);
  st32(kObj + 1212, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(GameObjectP_RunPointAction, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(WaypointsTest, HitTimerAnswers) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  EXPECT_EQ(call_this(GameObjectP_TimerCode936, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(timer.call(0).ecx, kObj + 936);
  EXPECT_EQ(call_this(GameObjectP_TimerExpired936, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
  // 0x100 has a zero low byte, so the code 1 shows that only AL of the timer's answer counts.
  timer.returns(0x100);
  EXPECT_EQ(call_this(GameObjectP_TimerCode936, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  st8(kObj + 956, 8);
  EXPECT_EQ(call_this(GameObjectP_TimerExpired936, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
  // Of the four calls only three reach the timer, because bit 8 of +956 makes the last one answer
  // 0 first.
  EXPECT_EQ(timer.count(), 3u);
}

// Sets up an object with 3.0 left in the counter at +1436 and a timer that reports its interval as
// over. A test changes one of these conditions and compares which slots are called.
class ContactTest : public WaypointsTest {
 protected:
  static constexpr uint32_t kHit = 0x570000;
  void SetUp() override {
    WaypointsTest::SetUp();
    put_floats(guest_data::GameClock, {20.0f});
    put_floats(kObj + 1436, {3.0f});
    st32(kObj + 1324, 2);
    category_ = &fake(guest_addr::GameObject_TestHitMask, "Category").pops(4).returns(1);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
    hit_ = &slot(153, 12);
    slot(53);
    slot(54);
    uncounted_ = &slot(185, 4).returns(0x185);
  }
  // Sends one contact whose kind bits lie at +64 of the record. The log and counts are cleared
  // first, so call(0) and count() refer to the latest contact.
  uint32_t contact(uint32_t flags) {
    st32(kHit + 64, flags);
    clear_calls();
    EXPECT_EQ(call_this(GameObjectP_OnContactWithHitTimer, kObj, kHit), 4);
    return c.g_eax;
  }
  FakeGuestFunction *category_, *timer_, *hit_, *uncounted_;
};

TEST_F(ContactTest, SpentIgnoresEverything) {
  st8(kObj + 956, 8);
  EXPECT_EQ(contact(0x01), 0u);
  EXPECT_TRUE(call_log().empty());
}

// A counted hit takes 1.0 from the counter and restarts the timer at +936 with 1.0 and the current
// clock. While the timer still runs, the same contact goes to slot 185 and its result is returned.
TEST_F(ContactTest, CountedHitThenUncountedWithinTheInterval) {
  EXPECT_EQ(contact(0x01), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Category", "Timer", "slot153"}));
  EXPECT_EQ(hit_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(hit_->call(0).args[1], 0u);
  EXPECT_EQ(hit_->call(0).args[2], 1u);
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.0f, 20.0f}));
  EXPECT_EQ(ldf32(kObj + 1436), 2.0f);
  timer_->returns(0);
  EXPECT_EQ(contact(0x01), 0x185u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Category", "Timer", "slot185"}));
  EXPECT_EQ(uncounted_->call(0).args[0], kHit);
}

TEST_F(ContactTest, KindsOfEEAreReportedWithoutCounting) {
  // 5.0 differs from the clock's 20.0, so a restarted timer would show at +940.
  put_floats(kObj + 936, {0.0f, 5.0f});
  EXPECT_EQ(contact(0x02), 0u);
  EXPECT_EQ(ldf32(kObj + 1436), 3.0f);
  EXPECT_EQ(ldf32(kObj + 940), 5.0f);
  EXPECT_EQ(hit_->count(), 1u);
}

// 0.5 less 1.0 would be -0.5; the counter stops at 0.0 instead.
TEST_F(ContactTest, CounterNeverBelowZero) {
  put_floats(kObj + 1436, {0.5f});
  contact(0x01);
  EXPECT_EQ(ldf32(kObj + 1436), 0.0f);
}

// Bits of +608 filter contacts by kind before they are counted. With 0x01 set, 0x11 goes to slot
// 53 and starts the timer, 0x300 goes to slot 54, and 0x02 and 0x1000 end without a call. With
// 0x04 set, 0x01 and 0x1000 are dropped but 0x20 passes; with 0x10 set, 0x02 is dropped.
TEST_F(ContactTest, GuardsOfTheFlagByte) {
  st8(kObj + 608, 0x01);
  EXPECT_EQ(contact(0x11), 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot53"});
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.0f, 20.0f}));
  EXPECT_EQ(contact(0x02), 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(contact(0x300), 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot54"});
  EXPECT_EQ(contact(0x1000), 0u);
  EXPECT_TRUE(call_log().empty());
  st8(kObj + 608, 0x04);
  EXPECT_EQ(contact(0x01), 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(contact(0x1000), 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(contact(0x20), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Category", "Timer", "slot153"}));
  st8(kObj + 608, 0x10);
  EXPECT_EQ(contact(0x02), 0u);
  EXPECT_TRUE(call_log().empty());
}

// A contact of kind 0x1000 counts with strength 0.5 and answers 2. Bit 0x0800 of +1346 keeps the
// answer but skips slot 153 and the counter, and a failed category test leads to slot 185.
TEST_F(ContactTest, PlainContactCountsOrAnswersQuietly) {
  EXPECT_EQ(contact(0x1000), 2u);
  EXPECT_EQ(hit_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(hit_->call(0).args[1], 1u);
  EXPECT_EQ(hit_->call(0).args[2], 0x1000u);
  EXPECT_EQ(ldf32(kObj + 1436), 2.0f);
  st16(kObj + 1346, 0x0800);
  EXPECT_EQ(contact(0x1000), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Category", "Timer"}));
  EXPECT_EQ(ldf32(kObj + 1436), 2.0f);
  category_->returns(0);
  EXPECT_EQ(contact(0x1000), 0x185u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Category", "slot185"}));
}

}  // namespace waypoints_test
