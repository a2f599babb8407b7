/*
 * Drives the wanderers' pause and walk entries, the choice of the next point and the two state
 * event handlers on hand-laid guest memory. The fixture gives the object a vtable and fakes the
 * animation, state and random calls, so a test can check both the fields written and the order of
 * calls in the log. The handlers call the real pause and walk entries, which is why their effects
 * show up as state numbers, while states 11 and 12 are faked and leave the state word as it was.
 * Event and state words are seeded before a call because the code under test clears or replaces
 * them.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace wanderer_states_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kList = 0x530000;
constexpr uint32_t kListVtable = 0x531000;
constexpr uint32_t kItem = 0x532000;
constexpr uint32_t kAsset = 0x533000;
constexpr uint32_t kArea = 0x534000;
// Made-up code addresses: the first two fill slots of the object's vtable, the third a slot of the
// point list's own vtable.
constexpr uint32_t kSlot123 = 0x540000;
constexpr uint32_t kSlot131 = 0x540010;
constexpr uint32_t kListPoint = 0x540020;
// The one event id that both handlers act on themselves; other ids get the default handling alone.
constexpr uint32_t kEvent = 0x16000004;
// The bits of the largest finite float, used as the starting best distance and as the range passed
// to state 11.
const float kLargest = std::bit_cast<float>(0x7F7FFFFFu);

class WandererStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    // The highest slot used is 131, so the table needs 132 entries.
    std::vector<uint32_t> slots(132, 0);
    // Slot 123 is asked whether the object should react; slot 131 is the default event handling.
    slots[123] = kSlot123;
    slots[131] = kSlot131;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * i, slots[i]);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "EntryValue").pops(8);
    state12_ = &fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
    state11_ = &fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
    random_ = &fake(guest_addr::Random_Int, "Random");
    slot123_ = &fake(kSlot123, "Slot123").pops(4);
    // The result 0x77 has bit 2 set, which makes CheckProgress clear the yaw-follow flag unless a
    // test sets another result.
    slot131_ = &fake(kSlot131, "Slot131").returns(0x77);
  }
  FakeGuestFunction* restart_;
  FakeGuestFunction* request_;
  FakeGuestFunction* entry_;
  FakeGuestFunction* state12_;
  FakeGuestFunction* state11_;
  FakeGuestFunction* random_;
  FakeGuestFunction* slot123_;
  FakeGuestFunction* slot131_;
};

TEST_F(WandererStatesTest, EnterPauseRestartsThePauseAnimation) {
  // A duration of exactly 0 sets the yaw-follow flag (2); any other duration leaves the flag word
  // at 0.
  for (float duration : {0.0f, 1.5f}) {
    clear_calls();
    st32(kObj + 588, kEvent);
    EXPECT_EQ(call_this(WanderingBehaviourObject_EnterPause, kObj, duration, 12u), 8);
    EXPECT_EQ(ld32(kObj + 1224), duration == 0.0f ? 2u : 0u);
    EXPECT_EQ(ldf32(kObj + 1212), duration);
    EXPECT_EQ(ld32(kObj + 1216), 12u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld32(kObj + 956), 6u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "EntryValue"}));
    EXPECT_EQ(restart_->calls().back().ecx, kObj);
    EXPECT_EQ(restart_->calls().back().args[0], 0x090000AEu);
    // The callee receives the address of the duration field, not its value, so the duration has to
    // be stored before this call.
    EXPECT_EQ(entry_->calls().back().args[0], kObj + 1212);
    EXPECT_EQ(entry_->calls().back().args[1], 0u);
  }
}

TEST_F(WandererStatesTest, EnterStateRequestsTheWalkAnimation) {
  st32(kObj + 588, kEvent);
  // A leftover 4.0 shows that entering a walk state resets the state parameter to 0.
  stf32(kObj + 1212, 4.0f);
  EXPECT_EQ(call_this(WanderingBehaviourObject_EnterState, kObj, 7u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "EntryValue"}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000003u);
  EXPECT_EQ(entry_->call(0).args[0], kObj + 1212);
  EXPECT_EQ(ld32(kObj + 1212), 0u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld32(kObj + 1224), 2u);
  EXPECT_EQ(ld32(kObj + 956), 7u);
}

TEST_F(WandererStatesTest, PickNextPointAdvancesAndLoadsThePoint) {
  // The point count is reached through a chain: object to list, list to item, item to asset, then
  // offset 72 of the asset.
  st32(kObj + 1232, kList);
  st32(kList, kListVtable);
  st32(kList + 4, kItem);
  st32(kItem + 8, kAsset);
  put_words(kListVtable, {0, kListPoint});
  constexpr uint32_t kPoint = 0x550000;
  put_floats(kPoint, {1, 2, 3, 4});
  // The fake returns its own address rather than the buffer it was handed, so the code must copy
  // the point from the returned pointer.
  auto& point = fake(kListPoint, "ListPoint").pops(8).returns(kPoint);
  struct Case {
    int32_t n;
    bool random;
    uint32_t rnd;
    int32_t from;
    int32_t want;
    bool draws;
  };
  // In order, index 2 of 3 wraps to 0. At random, the step is 1 + draw % (n - 2): with n = 5, draw
  // 7 and index 4, 7 % 3 = 1 and (4 + 1 + 1) % 5 = 1. With n = 2 the span is 0, so nothing is
  // drawn and the index moves on by one. An empty list ends at index 0 in both modes, though the
  // random mode still draws.
  for (const Case& k : {Case{3, false, 0, 1, 2, false}, Case{3, false, 0, 2, 0, false},
                        Case{3, true, 0xFFFFFFFFu, 1, 2, true}, Case{2, true, 0, 0, 1, false},
                        Case{2, true, 0, 1, 0, false}, Case{5, true, 7, 4, 1, true},
                        Case{0, true, 9, 3, 0, true}, Case{0, false, 0, 3, 0, false}}) {
    clear_calls();
    random_->returns(k.rnd);
    st32(kAsset + 72, static_cast<uint32_t>(k.n));
    st32(kObj + 952, k.random ? 0x2u : 0u);
    st32(kObj + 1236, static_cast<uint32_t>(k.from));
    put_floats(kObj + 740, {0, 0, 0, 0});
    EXPECT_EQ(call_this(PointWanderer_PickNextPoint, kObj), 0);
    EXPECT_EQ(lds32(kObj + 1236), k.want) << k.n << " " << k.from;
    EXPECT_EQ(random_->count(), k.draws ? 1u : 0u);
    if (k.draws) {
      EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
    }
    ASSERT_EQ(point.count(), 1u);
    EXPECT_EQ(point.call(0).ecx, kList);
    EXPECT_EQ(point.call(0).args[1], static_cast<uint32_t>(k.want));
    EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ldf32(kObj + 1196), kLargest);
    point.clear();
  }
}

TEST_F(WandererStatesTest, OnStateEventPassesOtherEventsToTheDefaultHandling) {
  // One above the state event id, so the handler must pass it on.
  st32(kObj + 588, 0x16000005);
  EXPECT_EQ(call_this(PointWanderer_OnStateEvent, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot131"}));
  EXPECT_EQ(slot131_->call(0).ecx, kObj);
  // The default handling sees the test's own return address because the handler jumps to it
  // instead of calling it; it returns straight to the handler's caller.
  EXPECT_EQ(slot131_->call(0).ret, kTestReturn);
}

TEST_F(WandererStatesTest, OnStateEventLeavesThePauseByItsReturnState) {
  auto& near_range = fake(guest_addr::PointWanderer_IsCharacterInNearRange, "Near");
  auto& far_range = fake(guest_addr::PointWanderer_IsCharacterInFarRange, "Far");
  struct Case {
    uint32_t back;
    uint32_t in_range;
    uint32_t rnd;
    std::vector<std::string> log;
    float state12_param;
    uint32_t flags_after;
    uint32_t state_after;
  };
  // The remembered state picks the branch: 7 walks back, 11 checks the near range and 12 the far
  // range. The draw is taken modulo 100, so 149 gives 49 and parameter 1.0, while 150 gives 50 and
  // parameter 2.0. A 12 with the character out of range resumes walking in state 8.
  const std::vector<Case> cases = {
      {7, 0, 0, {"Request", "EntryValue"}, 0, 0x10, 7},
      {11, 1, 149, {"Near", "Random", "State12"}, 1.0f, 0x11, 6},
      {11, 1, 150, {"Near", "Random", "State12"}, 2.0f, 0x11, 6},
      {11, 0, 0, {"Near", "State11"}, 0, 0x10, 6},
      {12, 1, 0, {"Far", "State12"}, 3.0f, 0x11, 6},
      {12, 0, 0, {"Far", "Request", "EntryValue"}, 0, 0x11, 8},
  };
  for (const Case& k : cases) {
    clear_calls();
    near_range.returns(k.in_range);
    // Both range fakes give the same answer, so the call log is what proves which range was asked.
    far_range.returns(k.in_range);
    random_->returns(k.rnd);
    st32(kObj + 588, kEvent);
    st32(kObj + 956, 6);
    st32(kObj + 1216, k.back);
    // For state 11, bit 0 starts opposite to its expected result, so the handler has to change it;
    // for 7 and 12 it must stay as seeded. Bit 4 (0x10) must survive in all cases.
    st32(kObj + 1220, k.back == 11 ? (k.in_range ? 0x10u : 0x11u) : (k.back == 7 ? 0x10u : 0x11u));
    EXPECT_EQ(call_this(PointWanderer_OnStateEvent, kObj), 0);
    EXPECT_EQ(call_log(), k.log) << k.back;
    EXPECT_EQ(ld32(kObj + 1220), k.flags_after) << k.back;
    EXPECT_EQ(ld32(kObj + 956), k.state_after) << k.back;
    if (k.state12_param != 0) {
      EXPECT_EQ(state12_->calls().back().arg_f32(0), k.state12_param);
    }
    if (k.log.back() == "State11") {
      EXPECT_EQ(state11_->calls().back().arg_f32(0), kLargest);
      EXPECT_EQ(state11_->calls().back().args[1], 0u);
    }
  }
}

TEST_F(WandererStatesTest, CheckProgressWithoutTheEventOnlyRunsTheDefault) {
  // The two results differ in bit 2 alone: 0x77 turns the flags from 0x6 to 0x4, and 0x73 leaves
  // them at 0x6.
  for (uint32_t r : {0x77u, 0x73u}) {
    slot131_->returns(r);
    st32(kObj + 588, 0);
    st32(kObj + 1224, 0x6);
    EXPECT_EQ(call_this(PointWanderer_CheckProgress, kObj, 0u), 4);
    EXPECT_EQ(ld32(kObj + 1224), (r & 4) != 0 ? 0x4u : 0x6u);
  }
  // Without the state event, neither the react question nor the area test may run.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot131", "Slot131"}));
}

TEST_F(WandererStatesTest, CheckProgressReactsToACharacterInsideTheArea) {
  st32(kObj + 1228, kArea);
  stf32(kObj + 1240, 3.3f);
  auto& test = fake(guest_addr::TestActiveCharacterAgainstRecord, "InArea").returns(1);
  struct Case {
    double d;
    uint32_t state;
  };
  // The limit is inclusive. The first distance is widened from the float 3.3f because the double
  // 3.3 is slightly larger than that float and would fall outside.
  for (const Case& k : {Case{static_cast<double>(3.3f), 6}, Case{3.31, 8}}) {
    clear_calls();
    auto& dist = fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").returns_st0(k.d);
    slot123_->returns(1);
    // With bit 2 clear the default handling leaves the yaw-follow flag alone, so the 2 expected
    // for the far case comes from the reaction branch.
    slot131_->returns(0);
    st32(kObj + 588, kEvent);
    st32(kObj + 1220, 0);
    st32(kObj + 1224, 0);
    st32(kObj + 956, 8);
    EXPECT_EQ(call_this(PointWanderer_CheckProgress, kObj, 0u), 4);
    EXPECT_EQ(slot123_->calls().back().args[0], 1u);
    EXPECT_EQ(test.calls().back().ecx, kArea);
    EXPECT_EQ(dist.calls().back().args[0], kScene + 200);
    EXPECT_EQ(ld32(kObj + 1220) & 1, 1u);
    EXPECT_EQ(ld32(kObj + 956), k.state);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    if (k.state == 6) {
      // The pause remembers state 12, so the next state event in OnStateEvent checks the far
      // range.
      EXPECT_EQ(ld32(kObj + 1216), 12u);
      EXPECT_EQ(ldf32(kObj + 1212), 1.0f);
    } else {
      EXPECT_EQ(ld32(kObj + 1224), 2u);
    }
  }
}

TEST_F(WandererStatesTest, CheckProgressPausesWhenTheTargetStopsComingCloser) {
  put_floats(kScene + 200, {1, 99, 1, 1});
  put_floats(kObj + 740, {4, 0, 5, 1});  // 3² + 4² = 25
  auto& test = fake(guest_addr::TestActiveCharacterAgainstRecord, "InArea").returns(0);
  struct Case {
    uint32_t should_react;
    float best;
    float best_after;
    uint32_t state;
  };
  // The squared distance of 25 must be strictly below the best so far. It beats the largest float
  // and 25.01, is stored and the walk goes on; against 25.0 it is no progress, so the object
  // pauses.
  for (const Case& k : {Case{1, kLargest, 25.0f, 8}, Case{0, 25.01f, 25.0f, 8}, Case{0, 25.0f, 25.0f, 6}}) {
    clear_calls();
    slot123_->returns(k.should_react);
    st32(kObj + 588, kEvent);
    st32(kObj + 956, 8);
    stf32(kObj + 1196, k.best);
    EXPECT_EQ(call_this(PointWanderer_CheckProgress, kObj, 0u), 4);
    // The area is tested when slot 123 answers yes and skipped otherwise, so the call count equals
    // that answer.
    EXPECT_EQ(test.count(), k.should_react);
    EXPECT_EQ(ldf32(kObj + 1196), k.best_after);
    EXPECT_EQ(ld32(kObj + 956), k.state);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    if (k.state == 6) {
      // This pause remembers 11, which leads OnStateEvent to the near-range check.
      EXPECT_EQ(ld32(kObj + 1216), 11u);
    }
    test.clear();
  }
}

}  // namespace wanderer_states_test
