/*
 * Runs the region creature's animation step with fakes in its virtual slots and helper calls, and
 * checks which of them are called and in what order. The fixture gives the creature a model link,
 * so a step goes through to its tail unless a test stops it. A test sets the current animation at
 * 964 and the last event at 588, and writes the switch table entries it needs into guest memory.
 * The early exits are told from a full step by the return value and by whether the event survives.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"

namespace animation_step_test {

constexpr uint32_t kCreature = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;

class AnimationStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kCreature, kVtable);
    st32(kCreature + 4, kScene);
    // Neither 0 nor 4, the two values the step takes as no model.
    st32(kScene + 316, 0x530004);
    // Gives slots 30 to 189 separate addresses, so a fake set on one slot is not hit through
    // another. slot_addr must use the same formula.
    for (uint32_t slot = 30; slot < 190; ++slot) st32(kVtable + 4 * slot, 0x600000 + 0x10 * slot);
    fake(slot_addr(33), "Goal").pops(4);
    // A test that needs another result replaces this fake; the 2 is what a full step returns by
    // default.
    fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(2);
    fake(guest_addr::RegionCreature_KeepApart, "Apart").pops(8);
    fake(slot_addr(40), "Slot40");
  }
  static uint32_t slot_addr(uint32_t slot) { return 0x600000 + 0x10 * slot; }
  // Points the first switch table's entry for animation a at the body at offset.
  void route_first(uint32_t a, uint32_t offset) {
    // The byte picks word 3, which lies 12 bytes into the jump table.
    st8(guest_data::RegionCreature_AnimationStep_CaseIndex + (a - 0x09000002u), 3);
    st32(guest_data::RegionCreature_AnimationStep_JumpTable + 12, guest_addr::RegionCreature_AnimationStep + offset);
  }
};

// The log ends before the body and the tail, so the event must still be there afterwards.
TEST_F(AnimationStepTest, WithoutModelItReturnsMinusOne) {
  st32(kScene + 316, 0);
  st32(kCreature + 588, 0x16000001);
  EXPECT_EQ(call_this(RegionCreature_AnimationStep, kCreature), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kCreature + 588), 0x16000001u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Goal", "Enter"}));
}

TEST_F(AnimationStepTest, HookEndsTheStep) {
  // Bits 0x04 and 0x01: slot 61 comes first and returns 1, so slot 58 must not be called.
  st8(kCreature + 608, 0x05);
  fake(slot_addr(61), "Hook61").returns(1);
  // A 7 shows that the result comes from the state entry and not from the 2 stored before it.
  fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(7);
  call_this(RegionCreature_AnimationStep, kCreature);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Goal", "Enter", "Hook61"}));
}

TEST_F(AnimationStepTest, DefaultBodyOutsideTheTables) {
  auto& s128 = fake(slot_addr(128), "Slot128").pops(4);
  // One value for each way past the tables: just after the second table (k = 182), between the
  // pause and the third table, just after the third (k = 65), and below the first, where k wraps.
  for (uint32_t a : {0x09000118u, 0x09000150u, 0x090001C7u, 0x09000001u}) {
    clear_calls();
    st32(kCreature + 964, a);
    st32(kCreature + 588, 5);
    EXPECT_EQ(call_this(RegionCreature_AnimationStep, kCreature), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Goal", "Enter", "Slot128", "Apart", "Slot40"})) << std::hex << a;
    EXPECT_EQ(ld32(kCreature + 588), 0u);
  }
  EXPECT_EQ(s128.call(0).args[0], 0u);
}

TEST_F(AnimationStepTest, TableRoutesToItsBody) {
  st32(kCreature + 964, 0x09000010);
  // 0x224 is the offset of the body that calls slot 161.
  route_first(0x09000010, 0x224);
  auto& s161 = fake(slot_addr(161), "Slot161").pops(4);
  call_this(RegionCreature_AnimationStep, kCreature);
  ASSERT_EQ(s161.count(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Goal", "Enter", "Slot161", "Apart", "Slot40"}));
}

TEST_F(AnimationStepTest, ApproachEndAndPause) {
  st32(kCreature + 964, 0x09000061);
  st32(kCreature + 588, 0x16000001);
  fake(slot_addr(187), "Slot187").returns_st0(0.0);
  auto& s136 = fake(slot_addr(136), "Slot136").pops(4);
  fake(guest_addr::RegionCreature_MoveByModelDelta, "Move");
  call_this(RegionCreature_AnimationStep, kCreature);
  EXPECT_EQ(s136.call(0).args[0], 0xBF800000u);
  // Slot 136 comes before the move, and the tail still follows.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Goal", "Enter", "Slot187", "Slot136", "Move", "Apart", "Slot40"}));
  // The pause animation: restart and a random pause on the restart event.
  clear_calls();
  st32(kCreature + 964, 0x09000129);
  st32(kCreature + 588, 0x16000004);
  stf32(guest_data::FloatOne, 1.0f);
  fake(guest_addr::RegionCreature_RestartAnimation2A, "Restart");
  fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  call_this(RegionCreature_AnimationStep, kCreature);
  // The fake's 0.5 plus FloatOne.
  EXPECT_EQ(ldf32(kCreature + 1220), 1.5f);
}

TEST_F(AnimationStepTest, GuardBodyEndsAFinishedCreature) {
  st32(kCreature + 964, 0x09000186);
  // Animation 0x09000186 has k = 0, so the first index byte counts; its 1 picks the word 4 bytes
  // into the third table.
  st8(guest_data::RegionCreature_AnimationStep_CaseIndex3, 1);
  st32(guest_data::RegionCreature_AnimationStep_JumpTable3 + 4, guest_addr::RegionCreature_AnimationStep + 0x556);
  st32(kCreature + 588, 0x16000004);
  // A 0 from the timer is what makes the body play its animation, once, before the state bit ends
  // the step.
  fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  auto& play = fake(guest_addr::RegionCreature_PlayAnimation1BC, "Play");
  st32(kCreature + 956, 8);
  call_this(RegionCreature_AnimationStep, kCreature);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(play.count(), 1u);
  // The event survives because the exit skips the tail.
  EXPECT_EQ(ld32(kCreature + 588), 0x16000004u);
}


TEST_F(AnimationStepTest, SeekBodyTakesTheRegionShortcutOnlyWithAllFour) {
  st32(kCreature + 964, 0x09000010);
  route_first(0x09000010, 0x10D);
  fake(slot_addr(34), "Slot34").pops(4).returns_st0(0.0);
  fake(slot_addr(183), "Slot183").pops(4).returns(1);
  auto& s148 = fake(slot_addr(148), "Slot148");
  auto& s177 = fake(slot_addr(177), "Slot177").pops(8).returns(0);
  // The parameter is 10.0, the counter 8 and the region nonzero; with slot 183 returning 1, all
  // four conditions hold.
  st32(kCreature + 1452, 0x41200000);
  st32(kCreature + 1500, 8);
  st32(kCreature + 1176, 0x1234);
  call_this(RegionCreature_AnimationStep, kCreature);
  EXPECT_EQ(s148.count(), 1u);
  EXPECT_EQ(ld8(kCreature + 560) & 0x10u, 0x10u);
  EXPECT_EQ(s177.count(), 0u);
  // Only the counter changes, to one below the bound, so the same set-up now goes on to slot 177
  // with 1.0.
  st32(kCreature + 1500, 7);
  call_this(RegionCreature_AnimationStep, kCreature);
  EXPECT_EQ(s148.count(), 1u);
  EXPECT_EQ(s177.count(), 1u);
  EXPECT_EQ(s177.call(0).args[1], 0x3F800000u);
}

}  // namespace animation_step_test
