/*
 * Exercises the trial's stage start, its count sums and the group counting behind them on a small
 * layout built in guest memory: a trial with three stages, each naming a node whose object points
 * back to that node. The node walk is a fake, so its preset return value stands for a count and no
 * callback runs through it; the callbacks are called directly in the last test. Fields are reached
 * by plain byte offsets, so a change of layout has to be carried over here by hand. The tests lean
 * on the game clock, because a count is reused while its stamp equals the clock.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace trial_stages_test {

constexpr uint32_t kTrial = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kAllDone = 0x511000;
constexpr uint32_t kArray = 0x520000;
constexpr uint32_t kNodes = 0x530000;    // 0x400 apart
constexpr uint32_t kObjects = 0x540000;  // 0x1000 apart

class TrialStagesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(kVtable, {});
    // Vtable entries are 4 bytes wide; 58 is the slot StartStage calls for an index outside the
    // stage list.
    st32(kVtable + 4 * 58, kAllDone);
    put_object(kTrial, kVtable);
    all_done_ = &fake(kAllDone, "AllDone");
    // The node travels in ECX, so the 12 bytes popped are the other three arguments: callback, 0
    // and 1.
    walk_ = &fake(guest_addr::ResourceNode_WalkChildren, "Walk").pops(12).returns(walk_result_);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 50.0f);
    st32(kTrial + 324, kArray);
    st32(kTrial + 328, 3);
    st32(kTrial + 332, 0);
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t node = kNodes + 0x400 * k;
      uint32_t object = kObjects + 0x1000 * k;
      // Key, delay and node of one 12-byte entry. The zero word reads as a delay of 0.0, so stages
      // start at once unless a test sets a delay.
      put_words(kArray + 12 * k, {0x1000 + k, 0, node});
      st32(node + 188, object);
      st32(object + 16, node);
      // Initial counts are 10, 20, 30 and remaining counts 1, 2, 3, so a sum shows which field of
      // which stage went into it.
      st32(object + 1020, 10 * (k + 1));
      st32(object + 1024, k + 1);
      // Differs from the clock's 50, so the group starts out stale and a first IsCleared has to
      // walk.
      stf32(object + 1028, 0.0f);
      st8(object + 1032, 0);
    }
  }
  uint32_t node(uint32_t k) const { return kNodes + 0x400 * k; }
  uint32_t object(uint32_t k) const { return kObjects + 0x1000 * k; }
  FakeGuestFunction* all_done_;
  FakeGuestFunction* walk_;
  uint32_t walk_result_ = 0;
};

TEST_F(TrialStagesTest, StartStageReleasesAtOnceOrStartsTheDelay) {
  struct Case {
    float delay;
    uint8_t reload;
    bool waits;
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // Only a delay above zero without reload waits. NaN fails the greater-than comparison and so
  // releases at once, like 0 and -1.
  for (const Case& k : {Case{2.0f, 0, true}, Case{2.0f, 1, false}, Case{0.0f, 0, false}, Case{-1.0f, 0, false},
                        Case{kNaN, 0, false}}) {
    clear_calls();
    // The delay is read from the current stage, while the group comes from the index argument;
    // both are stage 1 here.
    st32(kTrial + 332, 1);
    stf32(kArray + 12 + 4, k.delay);
    // Neither 0 nor 1, so both the hold and the release must visibly write this byte; the 9 below
    // does the same for the waiting byte.
    st8(object(1) + 1032, 7);
    st8(kTrial + 344, 9);
    put_words(kTrial + 336, {0xAAAA, 0xBBBB});
    // The bits in 0xFF00 must not count as a reload: only the low byte of the argument is tested.
    EXPECT_EQ(call_this(TrialObject_StartStage, kTrial, 1u, 0xFF00u | k.reload), 8);
    if (k.waits) {
      EXPECT_TRUE(call_log().empty());
      EXPECT_EQ(ldf32(kTrial + 336), 2.0f);
      EXPECT_EQ(ldf32(kTrial + 340), 50.0f);
      EXPECT_EQ(ld8(object(1) + 1032), 0u);
      EXPECT_EQ(ld8(kTrial + 344), 1u);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Walk"})) << k.delay;
      EXPECT_EQ(walk_->call(0).ecx, node(1));
      EXPECT_EQ(walk_->call(0).args[0], guest_addr::GroupNode_ReleaseAndLoad);
      EXPECT_EQ(walk_->call(0).args[2], 1u);
      EXPECT_EQ(ld8(object(1) + 1032), 1u);
      EXPECT_EQ(ld8(kTrial + 344), 0u);
      // The filler word survives, since an immediate release leaves the countdown alone.
      EXPECT_EQ(ld32(kTrial + 336), 0xAAAAu);
    }
  }
}

TEST_F(TrialStagesTest, StartStagePastTheEndAndWithoutStages) {
  // 3 equals the stage count and 0xFFFFFFFF is -1 once read as signed, so these are the first
  // index past each end.
  for (uint32_t index : {3u, 0xFFFFFFFFu}) {
    clear_calls();
    EXPECT_EQ(call_this(TrialObject_StartStage, kTrial, index, 0u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"AllDone"}));
    EXPECT_EQ(all_done_->call(0).ecx, kTrial);
  }
  clear_calls();
  // The missing array is checked before the index, so even index 5 does not report all done. The
  // waiting byte is cleared ahead of both checks.
  st32(kTrial + 324, 0);
  st8(kTrial + 344, 1);
  EXPECT_EQ(call_this(TrialObject_StartStage, kTrial, 5u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld8(kTrial + 344), 0u);
}

TEST_F(TrialStagesTest, IsClearedCountsOncePerClock) {
  walk_->returns(0);
  st32(object(0) + 1024, 4);
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_this(GroupCounterObject_IsCleared, object(0)), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(walk_->call(0).ecx, node(0));
  EXPECT_EQ(walk_->call(0).args[0], guest_addr::GroupNode_CountRemaining);
  EXPECT_EQ(ldf32(object(0) + 1028), 50.0f);
  // A second walk would now give 3, so an unchanged answer proves that the stored count was used.
  walk_->returns(3);
  EXPECT_EQ(call_this(GroupCounterObject_IsCleared, object(0)), 0);
  EXPECT_EQ(c.al(), 1u);  // cached
  EXPECT_EQ(walk_->count(), 1u);
  stf32(guest_data::GameClock, 50.5f);
  EXPECT_EQ(call_this(GroupCounterObject_IsCleared, object(0)), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(object(0) + 1024), 3u);
  // Without a node: false, stamp kept.
  st32(object(1) + 16, 0);
  EXPECT_EQ(call_this(GroupCounterObject_IsCleared, object(1)), 0);
  EXPECT_EQ(c.al(), 0u);
  // The stamp is written only after the node check, so a failed call does not pass for a count
  // made at this clock value.
  EXPECT_EQ(ldf32(object(1) + 1028), 0.0f);
}

TEST_F(TrialStagesTest, StageClearedGoesToTheCurrentGroup) {
  // Stamped with the current clock and nothing remaining, so the answer is true without a walk.
  stf32(object(2) + 1028, 50.0f);
  st32(object(2) + 1024, 0);
  st32(kTrial + 332, 2);
  EXPECT_EQ(call_this(TrialObject_IsStageCleared, kTrial), 0);
  EXPECT_EQ(c.al(), 1u);
  for (uint32_t current : {3u, 0xFFFFFFFFu}) {
    st32(kTrial + 332, current);
    // Presets AL to 0xFF, so the 0 must come from the call itself.
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(TrialObject_IsStageCleared, kTrial), 0);
    EXPECT_EQ(c.al(), 0u);
  }
  st32(kTrial + 332, 0);
  st32(node(0) + 188, 0);
  EXPECT_EQ(call_this(TrialObject_IsStageCleared, kTrial), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(walk_->count(), 0u);
}

TEST_F(TrialStagesTest, SumsAndRemainingCounts) {
  EXPECT_EQ(call_this(SmallObject_SumChildValues, kTrial), 0);
  EXPECT_EQ(c.g_eax, 60u);
  st32(kArray + 12 + 8, 0);  // stage 1 unbound
  EXPECT_EQ(call_this(SmallObject_SumChildValues, kTrial), 0);
  // The unbound stage is skipped, not treated as the end of the list: 10 + 30.
  EXPECT_EQ(c.g_eax, 40u);
  st32(kArray + 12 + 8, node(1));

  // Current stage 1 not released: its full count plus stage 2's.
  st32(kTrial + 332, 1);
  EXPECT_EQ(call_this(SmallObject_UpdateChildTimers, kTrial), 0);
  EXPECT_EQ(c.g_eax, 20u + 30u);
  // Counted this frame: its remaining count.
  stf32(object(1) + 1028, 50.0f);
  EXPECT_EQ(call_this(SmallObject_UpdateChildTimers, kTrial), 0);
  EXPECT_EQ(c.g_eax, 2u + 30u);
  // Released and stale: counted again.
  stf32(object(1) + 1028, 1.0f);
  st8(object(1) + 1032, 1);
  walk_->returns(7);
  EXPECT_EQ(call_this(SmallObject_UpdateChildTimers, kTrial), 0);
  EXPECT_EQ(c.g_eax, 7u + 30u);
  // With the current stage equal to the count the loop has no stage to visit, so nothing is left.
  st32(kTrial + 332, 3);
  EXPECT_EQ(call_this(SmallObject_UpdateChildTimers, kTrial), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kTrial + 324, 0);
  EXPECT_EQ(call_this(SmallObject_SumChildValues, kTrial), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TrialStagesTest, SetupAndRelease) {
  walk_->returns(12);
  // Nonzero leftovers, the second word being 2.0 as a float, so the resets to zero can be seen.
  put_words(object(0) + 1024, {5, 0x40000000});
  st8(object(0) + 1032, 1);
  EXPECT_EQ(call_this(GroupCounterObject_Setup, object(0)), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(walk_->call(0).args[0], guest_addr::GroupNode_CountInitial);
  EXPECT_EQ(walk_->call(0).args[1], 0u);
  EXPECT_EQ(walk_->call(0).args[2], 1u);
  EXPECT_EQ(ld32(object(0) + 1020), 12u);
  EXPECT_EQ(ld32(object(0) + 1024), 0u);
  EXPECT_EQ(ldf32(object(0) + 1028), 0.0f);
  EXPECT_EQ(ld8(object(0) + 1032), 0u);
  st32(object(0) + 16, 0);
  // Without a node the initial count is not recomputed and keeps 99, though the other three fields
  // are still reset.
  st32(object(0) + 1020, 99);
  EXPECT_EQ(call_this(GroupCounterObject_Setup, object(0)), 0);
  EXPECT_EQ(ld32(object(0) + 1020), 99u);
  clear_calls();
  EXPECT_EQ(call_this(GroupCounterObject_ReleaseNodes, object(0)), 0);
  EXPECT_TRUE(call_log().empty());
  // The released byte is set only when there is a node to walk, so it stays 0.
  EXPECT_EQ(ld8(object(0) + 1032), 0u);
}

TEST_F(TrialStagesTest, NodeCallbacks) {
  constexpr uint32_t kNode = 0x560000;
  struct Initial {
    uint32_t kind, count;
  };
  st32(kNode + 88, 6);
  for (const Initial& k : {Initial{0x41000058, 0}, Initial{0x4100006E, 0}, Initial{0x410000C0, 6},
                           Initial{0x41000059, 1}}) {
    st32(kNode + 192, k.kind);
    EXPECT_EQ(call_std(GroupNode_CountInitial, kNode, 0u), 0);
    EXPECT_EQ(c.g_eax, k.count) << std::hex << k.kind;
  }

  auto& load = fake(guest_addr::ResourceNode_Load, "Load").pops(4);
  // States 1 and 4 are the two unloaded ones; the others must neither load nor lose the hold bit.
  for (uint32_t state : {0u, 1u, 2u, 3u, 4u}) {
    clear_calls();
    st32(kNode + 16, state);
    st8(kNode + 24, 0xFF);
    EXPECT_EQ(call_std(GroupNode_ReleaseAndLoad, kNode, 0u), 0);
    EXPECT_EQ(c.g_eax, 0u);
    bool loads = state == 1 || state == 4;
    EXPECT_EQ(load.count(), loads ? 1u : 0u);
    // Clearing only the hold bit 0x20 turns 0xFF into 0xDF.
    EXPECT_EQ(ld8(kNode + 24), loads ? 0xDFu : 0xFFu);
    if (loads) {
      EXPECT_EQ(load.call(0).ecx, kNode);
      EXPECT_EQ(load.call(0).args[0], 0u);
    }
  }

  // Kinds in the table: index byte 0 counts nothing, 1 follows the general rule.
  put_words(guest_data::GroupNode_CountRemaining_JumpTable, {0x0625D6, 0x0625DA});
  // One index byte for each kind from 0x41000058 to 0x4100007D: 0x7D - 0x58 + 1 = 0x26.
  for (uint32_t i = 0; i < 0x26; ++i) st8(guest_data::GroupNode_CountRemaining_CaseIndex + i, 1);
  // Offset 2 is kind 0x4100005A, which therefore counts 0 even in the loaded state 2 below.
  st8(guest_data::GroupNode_CountRemaining_CaseIndex + 2, 0);
  constexpr uint32_t kListObject = 0x570000;
  fake(guest_addr::ListNode_CountAfter, "After").pops(4).returns(4);
  put_words(kListObject + 1264, {3});
  put_words(kListObject + 1272, {8});
  struct Remaining {
    uint32_t kind, state, object, count;
  };
  // A list-counting node gives 0 when released and its carried 6 when idle or without an object;
  // otherwise its object is asked, 4 + 8 - 3 = 9. Kind 0x4100007E lies just past the table, so it
  // skips the lookup and counts 1 while loaded.
  for (const Remaining& k : {Remaining{0x4100005A, 2, 0, 0}, Remaining{0x41000059, 2, 0, 1},
                             Remaining{0x41000059, 1, 0, 0}, Remaining{0x41000059, 4, 0, 0},
                             Remaining{0x410000C0, 4, kListObject, 0}, Remaining{0x410000C0, 1, kListObject, 6},
                             Remaining{0x410000C0, 3, kListObject, 4 + 8 - 3}, Remaining{0x410000C0, 3, 0, 6},
                             Remaining{0x4100007E, 3, 0, 1}}) {
    st32(kNode + 192, k.kind);
    st32(kNode + 16, k.state);
    st32(kNode + 188, k.object);
    EXPECT_EQ(call_std(GroupNode_CountRemaining, kNode, 0u), 0);
    EXPECT_EQ(c.g_eax, k.count) << std::hex << k.kind << " " << k.state;
  }
}

}  // namespace trial_stages_test
