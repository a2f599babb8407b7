/*
 * Runs the leader's state planner and step program on hand-filled guest memory and checks which
 * state they request. A test sets the leader's words through states(), fakes the guest routines
 * the update would consult, makes one call and reads the fields back. The tables that steer the
 * planner lie in guest memory as well, so a test can redirect a branch by writing them before the
 * call. Leader fields are addressed by byte offset: 1384 is the current state, 1388 the pending
 * one, 1396 the planned one and 1028 the phase.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_float_objects.h"

namespace group_leader_plan_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;

// The starting point is a leader with nothing to react to: the flag test answers 0 and turning is
// off, so a request seen later comes from what the test itself wrote.
class GroupLeaderPlanTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kCharacter);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::GameClock, {3.0f});
    // The fake is kept in test_ so that a test can change its answer between two calls.
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    // Phase 0 lists {5, 6, 7}.
    put_words(guest_data::GroupLeaderObject_StateLists, {3, 0x560000});
    // The pair written just before is a length and the address of this list. With the cursor at
    // 1408 equal to 0, an advance moves to entry 1, which is 6.
    put_words(0x560000, {5, 6, 7});
    const uint32_t b = guest_addr::GroupLeaderObject_UpdateState;
    // The entries are addresses inside UpdateState itself, so these offsets must agree with the
    // layout of that routine.
    const uint32_t blocks[9] = {b + 0x18E, b + 0x1BA, b + 0x1D2, b + 0x1ED, b + 0x214, b + 0x22C, b + 0x29B, b + 0x2C1, b + 0x2DA};
    for (uint32_t i = 0; i < 9; ++i) st32(guest_data::GroupLeaderObject_UpdateState_PlanTable + 4 * i, blocks[i]);
    // Planned state p takes block p mod 9.
    for (uint32_t p = 0; p <= 32; ++p) st8(guest_data::GroupLeaderObject_UpdateState_PlanIndex + p, p % 9);
    st32(kSelf + 964, 0);  // no turning
  }
  // Four consecutive words are written from 1384, so the word at 1392 is cleared on each use and
  // the planned state lands at 1396.
  void states(int32_t current, int32_t pending, int32_t planned) {
    put_words(kSelf + 1384, {static_cast<uint32_t>(current), static_cast<uint32_t>(pending), 0,
                             static_cast<uint32_t>(planned)});
  }
  FakeGuestFunction* test_ = nullptr;
};

TEST_F(GroupLeaderPlanTest, PlanAdvancesWhenTheCounterIsReached) {
  // Planned 10 takes block 1 (counter 3 or more): advance to the next listed state and request it.
  states(1, 1, 10);
  st32(kSelf + 1356, 3);
  st32(kSelf + 1408, 0);
  // The 8 is the number of argument bytes the routine takes off the stack, four for each of its
  // two arguments.
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1396), 6u);  // next listed (cursor 1)
  // The advance restarts the counter, which is why the wait of state 6 holds within the same call
  // and the plan does not run on to 7.
  EXPECT_EQ(ld32(kSelf + 1356), 0u);
  // Block 6 (state 6) waits for a non-zero counter; so the loop ends and 6 is requested.
  EXPECT_EQ(ld32(kSelf + 1388), 6u);
  EXPECT_EQ(ld8(kSelf + 1400), 0u);  // not touched
  // Block 0 (planned 9) below the threshold: the current state goes back to 1.
  put_words(guest_data::GroupLeaderObject_PlanThresholds, {2});
  states(4, 1, 9);
  // A counter of 1 lies below the threshold of 2 written above, so block 0 does not advance.
  st32(kSelf + 1356, 1);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1384), 1u);
  EXPECT_EQ(ld32(kSelf + 1388), 9u);
  // Planned 33 and above: the last block.
  states(1, 1, 40);
  // Planned state 40 lies beyond the index bytes, which end at 32, so no index entry is needed for
  // it.
  st32(kSelf + 1356, 0);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1396), 40u);
}

TEST_F(GroupLeaderPlanTest, LoadedResourcesMakeNoRequest) {
  // The fake stands in front of the real count, which needs a resource set. With two nodes
  // reported, block 3 holds the plan: pending stays 1 and planned stays 3.
  fake(guest_addr::GroupLeaderObject_CountLoadedResources, "Loaded").returns(2);
  states(1, 1, 3);  // block 3
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1388), 1u);
  EXPECT_EQ(ld32(kSelf + 1396), 3u);
}

// Two outside causes override the plan: a set character flag requests 33, and a noted member
// requests 30.
TEST_F(GroupLeaderPlanTest, CharacterFlagsAndMemberInRange) {
  test_->returns(1);
  states(1, 1, 40);
  // Cleared first, so that the 1 read afterwards must have been written by this call.
  st8(kSelf + 1324, 0);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1388), 33u);
  EXPECT_EQ(ld8(kSelf + 1324), 1u);
  // The flag has to be off again, or its request for 33 could hide the member case.
  test_->returns(0);
  // A member in range while the pending state is 22 waits.
  states(1, 22, 40);
  st8(kSelf + 1326, 1);
  st8(kSelf + 1324, 0);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld8(kSelf + 1326), 1u);
  // The notice at 1326 is still set from the previous call. With pending 1 instead of 22 it is now
  // consumed, and the leader is closed to hits through 1325.
  states(1, 1, 40);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld8(kSelf + 1326), 0u);
  EXPECT_EQ(ld32(kSelf + 1388), 30u);
  EXPECT_EQ(ld8(kSelf + 1325), 0u);
  EXPECT_EQ(ld8(kSelf + 1324), 1u);
}

// In state 36 the phase decides: phase 0 restarts its list at the first entry, 5, while phase 3
// requests 35 and sets the word at 1024.
TEST_F(GroupLeaderPlanTest, State36ChoosesThePhasesFirstState) {
  st32(kVtable + 4 * 119, 0x600000);
  fake(0x600000, "Running").returns(0);
  auto& slot = fake(guest_addr::ListenerRegistry_NotifySlot, "Slot").pops(12);
  states(36, 36, 36);
  st32(kSelf + 1028, 0);
  // A cursor of 2 makes the reset to 0 visible.
  st32(kSelf + 1408, 2);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1396), 5u);
  EXPECT_EQ(ld32(kSelf + 1388), 5u);
  EXPECT_EQ(ld32(kSelf + 1408), 0u);
  EXPECT_EQ((std::vector<uint32_t>(slot.call(0).args, slot.call(0).args + 3)), (std::vector<uint32_t>{kSelf, 2, 3}));
  // The first call changed the planned and pending words, so they are set again before the phase
  // is changed.
  states(36, 36, 36);
  st32(kSelf + 1028, 3);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1388), 35u);
  EXPECT_EQ(ld32(kSelf + 1024), 1u);
}

// The float argument is tried first with the angle at zero: 0.5 requests 14. At 2.0 the angle
// decides, with -0.2 giving 15, 1.0 giving 16 and 2.0 no request. At 5.0 nothing is requested.
TEST_F(GroupLeaderPlanTest, TurningAsksByTheArgumentAndTheAngle) {
  put_floats(guest_data::Float_30ABE8, {1.0f});
  put_floats(guest_data::Float_30ADDC, {5.0f});
  put_floats(guest_data::Float_3090CC, {0.5f});
  put_floats(guest_data::FloatHalfPi, {1.5f});
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(0);
  fake(guest_addr::GameObject_YawFromTarget, "Yaw").returns_st0(0.0);
  double diff = 0.0;
  // The lambda holds diff by reference, so each case below changes the answer without a new fake.
  // The result goes on the x87 stack, where the caller expects a floating-point return.
  fake(guest_addr::AngleDifference, "Diff").does([&](GuestContext& g, const FakeCall&) { g.fpush(diff); });
  st32(kSelf + 964, 0x0900018B);
  struct Case { float a; double d; int32_t want; };
  for (const Case& k : {Case{0.5f, 0.0, 14}, Case{2.0f, -0.2, 15}, Case{2.0f, 1.0, 16}, Case{2.0f, 2.0, 1}, Case{5.0f, 0.0, 1}}) {
    diff = k.d;
    states(1, 1, 1);  // the plan asks for nothing
    // The 9 is a marker: it survives when no turn is requested and is replaced by 1.5 when one is.
    stf32(kSelf + 1332, 9.0f);
    EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, k.a, 0u), 8);
    EXPECT_EQ(lds32(kSelf + 1388), k.want) << k.a << " " << k.d;
    EXPECT_EQ(ldf32(kSelf + 1332), k.want != 1 ? 1.5f : 9.0f);
  }
  // 0x090001CB turns only with the flag.
  st32(kSelf + 964, 0x090001CB);
  states(1, 1, 1);  // the plan asks for nothing
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.5f, 0u), 8);
  EXPECT_EQ(ld32(kSelf + 1388), 1u);
  // No reset is needed here, since the call before left the pending state at 1.
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.5f, 1u), 8);
  EXPECT_EQ(ld32(kSelf + 1388), 14u);
}

// The first notice only counts; the second arms 1326, restarts the count and copies the scene
// position to 1340. In phase 2 a notice leaves the count at 0.
TEST_F(GroupLeaderPlanTest, MemberNoticeArmsEverySecondCall) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kSelf + 1028, 1);
  st32(kSelf + 1360, 0);
  EXPECT_EQ(call_this(GroupLeaderObject_NoteMemberInRange, kSelf), 0);
  EXPECT_EQ(ld8(kSelf + 1326), 0u);
  EXPECT_EQ(call_this(GroupLeaderObject_NoteMemberInRange, kSelf), 0);
  EXPECT_EQ(ld8(kSelf + 1326), 1u);
  EXPECT_EQ(ld32(kSelf + 1360), 0u);
  EXPECT_EQ(floats_at(kSelf + 1340, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  st32(kSelf + 1028, 2);
  EXPECT_EQ(call_this(GroupLeaderObject_NoteMemberInRange, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1360), 0u);
  auto& key = fake(guest_addr::ListenerRegistry_NotifyKey, "Key").pops(16);
  st8(kSelf + 1328, 1);
  EXPECT_EQ(call_this(GroupLeaderObject_NotifyKeyedListeners, kSelf), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(key.call(0).args[3], 3u);
}

TEST_F(GroupLeaderPlanTest, StepProgramRunsUntilAWait) {
  const uint32_t b = guest_addr::GroupLeaderObject_RunScript;
  const uint32_t blocks[13] = {0, b + 0x40, b + 0x6D, b + 0x9A, b + 0xD2, b + 0x10A, b + 0x186, b + 0x22B, b + 0x23C,
                               b + 0x24D, b + 0x25E, b + 0x26F, b + 0x273};
  // Operation numbers start at 1, so entry 0 of the array is a filler and is not written.
  for (uint32_t i = 1; i <= 12; ++i) st32(guest_data::GroupLeaderObject_RunScript_OpTable + 4 * i, blocks[i]);
  // Steps 1..5: notify, notify, set target 0 to 2.5, wait for mover 0's value <= ... , end.
  const uint32_t steps = guest_data::GroupLeaderObject_ScriptSteps;
  // A step is two words, an operation and its operand, and step n lies at 8 * n. The operands
  // 0x40200000 and 0x40000000 are the floats 2.5 and 2.0. Operation 13 lies past the twelve table
  // entries.
  put_words(steps + 8, {7, 0, 10, 0, 1, 0x40200000, 5, 0x40000000, 13, 0});
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  constexpr uint32_t kMover = 0x570000;
  fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0x571000);
  st32(0x571000 + 188, kMover);
  put_object(kMover, 0x572000);
  st32(0x572000, 0x601000);
  fake(0x601000, "Descriptor").returns(guest_data::RotatingAssemblyObject_TypeDescriptor);
  auto& target = fake(guest_addr::RotatingAssembly_SetRate1036, "Target").pops(4);
  stf32(kMover + 1036, 1.0f);
  // The program stops at step 4 while this value is 1.0, and the next call resumes there instead
  // of repeating the notifications.
  stf32(kMover + 1068, 1.0f);   // not yet at 2.0
  st32(kSelf + 1404, 1);
  EXPECT_EQ(call_this(GroupLeaderObject_RunScript, kSelf), 0);
  EXPECT_EQ(notify.count(), 2u);
  EXPECT_EQ(notify.call(1).args[1], 1u);
  EXPECT_EQ(notify.call(1).args[2], 1u);
  EXPECT_EQ(target.call(0).arg_f32(0), 2.5f);
  EXPECT_EQ(ld32(kSelf + 1404), 4u);
  stf32(kMover + 1068, 2.0f);
  EXPECT_EQ(call_this(GroupLeaderObject_RunScript, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1404), 5u);  // the end mark stops the program
  EXPECT_EQ(call_this(GroupLeaderObject_RunScript, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1404), 5u);
  // No child: no mover.
  fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0);
  EXPECT_EQ(call_this(GroupLeaderObject_GetMoverInSlot, kSelf, 1u), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

// Guards against an endless plan: the states 5, 6 and 7 would follow one another for ever, so the
// update has to limit its passes itself.
TEST_F(GroupLeaderPlanTest, APlanThatAlwaysAdvancesStillEnds) {
  // Every planned state takes the members block and there are no members: each pass advances.
  const uint32_t b = guest_addr::GroupLeaderObject_UpdateState;
  for (uint32_t i = 0; i < 9; ++i) st32(guest_data::GroupLeaderObject_UpdateState_PlanTable + 4 * i, b + 0x1D2);
  auto& count = fake(guest_addr::GroupLeaderObject_CountMembers, "Count").returns(0);
  states(1, 1, 5);
  EXPECT_EQ(call_this(GroupLeaderObject_UpdateState, kSelf, 0.0f, 0u), 8);
  // One member count is made per pass, so this fixes the limit at 256 passes.
  EXPECT_EQ(count.count(), 256u);
}

}  // namespace group_leader_plan_test
