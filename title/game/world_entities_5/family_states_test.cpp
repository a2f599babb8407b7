/*
 * Drives the two state-2 entries and the patrol continuation on a fake object and compares the
 * order of the recorded calls, plus the words left in guest memory. The fixtures give each slot
 * and engine function a default answer, and a test overrides the ones it needs. Jump tables are
 * filled by the tests themselves, so each case decides which block an animation reaches. A run
 * clears the call log but not the object, so counters, flags and answers set earlier in a test
 * still apply to later runs.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_states_test {

using namespace family_fixture;
using V = std::vector<std::string>;

// Base fixture for both entries. The answers here lead down the plain path: state 2, slot 177 says
// yes, slot 184 says no and the link chain agrees.
class StatesTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // The reference point is always 5, 6, 7, 8, so a raised Y shows up as 7 instead of 6.
    slot(33, 4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 5.0f + static_cast<float>(i));
    });
    fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(2);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    slot(34, 4).returns_st0(0.0);
    for (uint32_t n : {40u, 59u, 126u, 131u, 155u, 157u}) slot(n);
    // The second argument is the size of the slot's arguments in bytes: 4 for one word, 8 for two,
    // and 16 for slot 184, which takes a whole vector by value.
    for (uint32_t n : {77u, 128u, 133u, 140u, 150u, 156u, 161u}) slot(n, 4);
    s177_ = &slot(177, 8).returns(1);
    s184_ = &slot(184, 16).returns(0);
    fake(guest_addr::Object_ClearTargetMode, "Clear");
    fake(guest_addr::GameObject_CheckLinkChain884, "Links").returns(1);
    fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  }
  // Points the animation switch's entry for `anim` at the block at `offset`.
  void switch_block(uint32_t anim, uint32_t offset) {
    uint32_t i = anim - 0x09000002;
    st8(guest_data::EntityFamilyE_EnterState2AnimSwitch_CaseIndex + i, static_cast<uint8_t>(next_));
    st32(guest_data::EntityFamilyE_EnterState2AnimSwitch_JumpTable + 4 * next_,
         guest_addr::EntityFamilyE_EnterState2AnimSwitch + offset);
    ++next_;
  }
  // Sets the animation (+964) and the event (+588), and puts 1 in +1488 so that its clearing can
  // be seen. The expected 0 is the number of argument bytes the entry pops.
  V run(GuestFn fn, uint32_t anim, uint32_t event) {
    clear_calls();
    st32(kSelf + 964, anim);
    st32(kSelf + 588, event);
    st8(kSelf + 1488, 1);
    EXPECT_EQ(call_this(fn, kSelf), 0);
    return call_log();
  }
  uint32_t next_ = 0;
  FakeGuestFunction *s177_, *s184_;
};

// Walks through the blocks in one sequence that depends on its order: the answers of slots 177 and
// 184 and the counter at +1480 carry over from step to step.
TEST_F(StatesTest, AnimSwitchBlocks) {
  switch_block(0x09000002, 0x6C);
  switch_block(0x09000003, 0xB7);
  switch_block(0x09000004, 0x142);
  // 0x0900003C is index 58, the last one the table serves. The pair of checks further down uses
  // 0x0900003D and 0x09000001 to show that both sides fall back to the pause.
  switch_block(0x0900003C, 0x1A4);
  switch_block(0x09000005, 0x1E9);
  switch_block(0x09000006, 0x1FD);
  switch_block(0x09000007, 0x20C);
  s184_->returns(1);
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000002, 0),
            (V{"slot33", "Enter", "Axes", "slot34", "slot184", "slot131", "slot77", "slot40"}));
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(ld8(kSelf + 1488), 0u);
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000003, 0),
            (V{"slot33", "Enter", "Axes", "slot34", "slot177", "slot133", "slot77", "slot40"}));
  // A zero answer from slot 177 switches the pair of follow-up calls from slot 133 to the clear
  // and slot 150.
  s177_->returns(0);
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000003, 0),
            (V{"slot33", "Enter", "Axes", "slot34", "slot177", "Clear", "slot150", "slot77", "slot40"}));
  // At three the counter reaches its limit, so slot 177 disappears from the remaining logs and the
  // outcome depends on the event.
  st32(kSelf + 1480, 3);
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000003, 0x16000001),
            (V{"slot33", "Enter", "Axes", "slot34", "Links", "slot128", "slot77", "slot40"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000003, 0x16000002),
            (V{"slot33", "Enter", "Axes", "slot34", "slot77", "slot40"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000004, 0x16000002),
            (V{"slot33", "Enter", "Axes", "slot34", "slot77", "slot40"}));
  // The step block pauses at the limit without asking the link chain, unlike the counter block
  // above.
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000004, 0x16000008),
            (V{"slot33", "Enter", "Axes", "slot34", "slot128", "slot77", "slot40"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x0900003C, 0), (V{"slot33", "Enter", "Axes", "slot161", "slot77", "slot40"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x0900003D, 0), (V{"slot33", "Enter", "Axes", "slot128", "slot77", "slot40"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000001, 0), (V{"slot33", "Enter", "Axes", "slot128", "slot77", "slot40"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000005, 0), (V{"slot33", "Enter", "Axes", "slot156", "slot77", "slot40"}));
}

// Checks that the ramp grows by its step, stops at 1.0 while the move goes on, and that a missing
// model ends the entry early.
TEST_F(StatesTest, AnimSwitchRampAndNoModel) {
  stf32(guest_data::Float_2F0AA4, 0.25f);
  switch_block(0x09000010, 0x1B8);
  stf32(kSelf + 1440, 0.5f);
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000010, 0), (V{"slot33", "Enter", "Axes", "Move", "slot77", "slot40"}));
  EXPECT_EQ(ldf32(kSelf + 1440), 0.75f);
  // Exactly 1.0 is not below the limit, so the value has to stay unchanged.
  stf32(kSelf + 1440, 1.0f);
  run(EntityFamilyE_EnterState2AnimSwitch, 0x09000010, 0);
  EXPECT_EQ(ldf32(kSelf + 1440), 1.0f);
  no_model();
  // The log ends after the state entry, and the event is still pending because the tail that
  // clears it was not reached.
  EXPECT_EQ(run(EntityFamilyE_EnterState2AnimSwitch, 0x09000010, 0x16000008), (V{"slot33", "Enter"}));
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000008u);
}

// Adds the calls that the patrol entry alone makes. By default the reference point is out of
// range, the three hooks decline and the object is not facing its target.
class PatrolEntryTest : public StatesTest {
 protected:
  void SetUp() override {
    StatesTest::SetUp();
    in_range_ = &fake(guest_addr::EntityFamilyE_IsReferencePointInRange, "InRange").returns(0);
    fake(guest_addr::EntityFamilyE_SelectNextTarget, "Select");
    fake(guest_addr::EntityFamilyE_TurnTowardTarget, "Turn").pops(4).returns_st0(0.0);
    facing_ = &fake(guest_addr::EntityFamilyE_IsFacingTarget, "Facing").returns(0);
    motion_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(1);
    for (uint32_t n : {58u, 60u, 61u}) slot(n).returns(0);
    stf32(guest_data::Float_30039C, 0.5f);
  }
  // The two ranges have separate tables, so first and second count their rows separately. An
  // animation is turned into an index by subtracting the start of its own range.
  void first(uint32_t anim, uint32_t offset) {
    st8(guest_data::EntityFamilyE_EnterState2Patrol_CaseIndex + (anim - 0x09000002), static_cast<uint8_t>(n1_));
    st32(guest_data::EntityFamilyE_EnterState2Patrol_JumpTable + 4 * n1_, guest_addr::EntityFamilyE_EnterState2Patrol + offset);
    ++n1_;
  }
  void second(uint32_t anim, uint32_t offset) {
    st8(guest_data::EntityFamilyE_EnterState2Patrol_CaseIndexB + (anim - 0x09000129), static_cast<uint8_t>(n2_));
    st32(guest_data::EntityFamilyE_EnterState2Patrol_JumpTableB + 4 * n2_, guest_addr::EntityFamilyE_EnterState2Patrol + offset);
    ++n2_;
  }
  uint32_t n1_ = 0, n2_ = 0;
  FakeGuestFunction *in_range_, *facing_, *motion_;
};

// With the point in range, Y goes from 6 to 7 in the object's copy at +740 and also in the local
// passed to slot 161. The pointer at +736 has to refer to that copy.
TEST_F(PatrolEntryTest, ReferencePointInRangeBecomesTheRaisedTarget) {
  in_range_->returns(1);
  first(0x09000002, 0x2DE);
  auto& s161 = slot(161, 4).does([](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[0] + 4), 7.0f); });
  run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0);
  EXPECT_EQ(s161.count(), 1u);
  EXPECT_EQ(floats_at(kSelf + 740, 4), (std::vector<float>{5.0f, 7.0f, 7.0f, 8.0f}));
  EXPECT_EQ(ld32(kSelf + 736), kSelf + 740);
  EXPECT_EQ(ld8(kSelf + 1520), 1u);
}

TEST_F(PatrolEntryTest, HooksTakeOverInOrder) {
  // 0x15 sets all three hook bits. Slot 58 declines, slot 60 accepts and slot 61 is not asked,
  // which also shows that bit 0x10 comes before bit 0x04.
  st8(kSelf + 608, 0x15);
  slot(60).returns(1);
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0x16000001),
            (V{"slot33", "Enter", "InRange", "Axes", "slot58", "slot60"}));
  EXPECT_EQ(c.g_eax, 2u);
  // The event survives because a hook that takes over bypasses the common tail.
  EXPECT_EQ(ld32(kSelf + 588), 0x16000001u);
}

// Tests the last animation of each range and the one just after it, one in the gap between the
// ranges, and 0x09000117, which is handled without a table.
TEST_F(PatrolEntryTest, TablesAndRanges) {
  first(0x090000E4, 0x126);
  second(0x090001C6, 0x18B);
  first(0x09000002, 0x132);
  const V head{"slot33", "Enter", "InRange", "Axes"};
  // Blocks that finish normally end with slot 40, so the helper adds it to the calls named by each
  // case.
  auto with = [&](V tail) {
    V v = head;
    v.insert(v.end(), tail.begin(), tail.end());
    v.push_back("slot40");
    return v;
  };
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x090000E4, 0), with({"slot126"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x090000E5, 0), with({"slot128"}));
  // 0x09000120 lies between the ranges. Its index wraps to a huge value, so the pause is chosen.
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000120, 0), with({"slot128"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x090001C6, 0), with({"slot155"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x090001C7, 0), with({"slot128"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000117, 0), with({"slot34"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000117, 0x16000001), with({"slot34", "slot128"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0x16000008), with({"slot34", "Select", "slot128"}));
  EXPECT_EQ(ld32(kSelf + 588), 0u);
}

// Follows the turn block through its choices: facing or not, target in reach or not, and the two
// conditions that skip the facing test.
TEST_F(PatrolEntryTest, TurnBlockFacingAndMotion) {
  first(0x09000002, 0x260);
  const V head{"slot33", "Enter", "InRange", "Axes", "Turn"};
  auto with = [&](V tail) {
    V v = head;
    v.insert(v.end(), tail.begin(), tail.end());
    v.push_back("slot40");
    return v;
  };
  // The rate of 1.0 is above the 0.5 set in SetUp, so the facing test is asked. Its yes leads to
  // slot 133 although event 0x16000001 is pending.
  stf32(kSelf + 1452, 1.0f);
  facing_->returns(1);
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0x16000001), with({"Facing", "slot133"}));
  facing_->returns(0);
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0x16000001), with({"Facing", "Motion"}));
  // With the target out of reach, the same event now ends in a pause.
  motion_->returns(0);
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0x16000001), with({"Facing", "Motion", "slot128"}));
  stf32(kSelf + 1452, 0.5f);  // not above the constant: no facing test
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0), with({}));
  stf32(kSelf + 1452, 1.0f);
  // A nonzero character whose flag test answers yes skips the facing test even at a rate of 1.0.
  st32(guest_data::ActiveCharacter, 0x660000);
  fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(1);
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0x16000001), with({"Test", "Motion", "slot128"}));
}

// Covers slot 184 declining in both blocks, then accepting in the timer block, where slot 131
// replaces the pause and the random timer.
TEST_F(PatrolEntryTest, QueryAndTimerBlocks) {
  first(0x09000002, 0x1DF);
  first(0x09000003, 0x2F2);
  stf32(guest_data::Float_30ABEC, 2.0f);
  stf32(guest_data::FloatFour, 4.0f);
  stf32(guest_data::GameClock, 3.0f);
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  // Bit 0x20 lets the query block call slot 140 before it applies the delta and moves.
  st8(kSelf + 1348, 0x20);
  const V head{"slot33", "Enter", "InRange", "Axes"};
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000002, 0x16000001),
            (V{"slot33", "Enter", "InRange", "Axes", "slot184", "slot140", "Delta", "Move", "slot40"}));
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000003, 0x16000018),
            (V{"slot33", "Enter", "InRange", "Axes", "Delta", "slot184", "slot128", "Random", "slot40"}));
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  // 0.25 * 2 + 4 = 4.5 is the remaining time, and the word after it is the clock value 3.
  EXPECT_EQ(floats_at(kSelf + 1456, 2), (std::vector<float>{4.5f, 3.0f}));
  s184_->returns(1);
  EXPECT_EQ(run(EntityFamilyE_EnterState2Patrol, 0x09000003, 0x16000018),
            (V{"slot33", "Enter", "InRange", "Axes", "Delta", "slot184", "slot131", "slot40"}));
}

// The draw times the constant stays on the x87 stack; the timer's remaining time is the sum,
// stored. Expected bits from a model with exact fractions, each x87 step rounded to 53 or 24 bits
// as the control word says and the store rounded to f32.
TEST_F(PatrolEntryTest, TimerAddsTheBaseToTheKeptProduct) {
  first(0x09000003, 0x2F2);
  stf32(guest_data::Float_30ABEC, 0x1.2d4202p+2f);
  stf32(guest_data::FloatFour, 0x1.57ec20p+2f);
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.820268p-2);
  // The control words differ in the x87 precision bits, and 0x007F selects 24-bit rounding.
  // Rounding the product early changes the stored sum by one unit in the last place of the float.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.c97c36p+2f}, {0x007F, 0x1.c97c38p+2f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    run(EntityFamilyE_EnterState2Patrol, 0x09000003, 0x16000018);
    EXPECT_EQ(bits(ldf32(kSelf + 1456)), bits(want));
  }
}

// Fixture for the continuation, with the pause event pending, the clock at 6 and both the query
// and the path pick answering zero.
class ContinueTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::GameClock, 6.0f);
    slot(176, 8);
    s177_ = &slot(177, 8).returns(0);
    slot(143);
    slot(128, 4);
    slot(163, 4);
    pick_ = &fake(guest_addr::EntityFamilyE_PickPathPoint, "Pick").returns(0);
    st32(kSelf + 588, 0x16000017);
  }
  // The point is passed as a plain address that only the slot 177 check looks at. The expected 4
  // is its size, popped by the function.
  V run() {
    clear_calls();
    EXPECT_EQ(call_this(EntityFamilyE_ContinuePatrolToPoint, kSelf, 0x680000u), 4);
    return call_log();
  }
  FakeGuestFunction *s177_, *pick_;
};

TEST_F(ContinueTest, PauseAndPathPick) {
  // A nonzero duration skips slot 177 and starts the timer as 1.5 remaining at clock 6.
  stf32(kSelf + 1220, 1.5f);
  EXPECT_EQ(run(), (V{"slot176", "slot128"}));
  EXPECT_EQ(floats_at(kSelf + 1224, 2), (std::vector<float>{1.5f, 6.0f}));
  st32(kSelf + 1500, 11);
  pick_->returns(1);
  // The flag and a rate below 2 would allow slot 163, but a successful pick returns first, so the
  // flag is still 1. When the pick then fails, the pause and slot 163 both run and the flag is
  // cleared.
  st8(kSelf + 1516, 1);
  stf32(kSelf + 1216, 1.0f);
  EXPECT_EQ(run(), (V{"slot176", "Pick", "slot143"}));
  EXPECT_EQ(ld8(kSelf + 1516), 1u);
  pick_->returns(0);
  EXPECT_EQ(run(), (V{"slot176", "Pick", "slot128", "slot163"}));
  EXPECT_EQ(ld8(kSelf + 1516), 0u);
}

// With a duration of zero, an answer of 2 stops after the query and an answer of 1 goes on to the
// pause. The timer stays untouched.
TEST_F(ContinueTest, ZeroPauseAsksSlot177) {
  s177_->returns(2);
  EXPECT_EQ(run(), (V{"slot176", "slot177"}));
  EXPECT_EQ(s177_->call(0).args[0], 0x680000u);
  EXPECT_EQ(s177_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1224), 0.0f);
  s177_->returns(1);
  EXPECT_EQ(run(), (V{"slot176", "slot177", "slot128"}));
  // Without the pause event just the effect slot runs, and a rate of exactly 2 keeps the
  // controller from starting even though its flag is set.
  st32(kSelf + 588, 0);
  st8(kSelf + 1516, 1);
  stf32(kSelf + 1216, 2.0f);  // not below the constant
  EXPECT_EQ(run(), (V{"slot176"}));
}

}  // namespace family_states_test
