/*
 * Runs the guest routines on a placed object in guest memory, with fakes standing in for the
 * functions and slots they call. StepsTest seeds the fields that the point tests read, and two
 * derived fixtures add fakes for the target steps and the update step. A test sets fields or fake
 * answers, calls the routine, then checks the bytes popped, the result registers, changed memory
 * and the order of slot calls. Calls build up between runs, so tests that run a step again clear
 * the log first.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace entity_steps_test {

using placed_fixture::kItem;
using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kPoint = 0x600000;
constexpr uint32_t kChar = 0x610000;
constexpr uint32_t kPath = 0x620000;
// Jump table entries are built as this address plus an offset, because UpdateStep subtracts its
// entry before picking a case.
constexpr uint32_t kEntry = guest_addr::Entity324E50_UpdateStep;

// Four equal floats at an address.
void put_floats_at_test(uint32_t at, float v) {
  for (uint32_t k = 0; k < 4; ++k) stf32(at + 4 * k, v);
}

// Base fixture: a height band of 2.5, a unit of 4.0 and a count of 1, so the counter field at
// +1480 allows one go while it is 0 and none once a test sets it to 1.
class StepsTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // The value a restarted hold timer must copy as its last clock.
    put_floats(guest_data::GameClock, {12.5f});
    put_floats(guest_data::FloatSixTenths, {0.6f});
    // The height band that the hold tests compare with the second component.
    put_floats(kObj + 1412, {2.5f});
    // The unit that multiplies the factor: a factor of 1.0 gives a limit of 4 in the plain test
    // and 8 in the wide one.
    put_floats(kObj + 1544, {4.0f});
    st32(kObj + 1472, 1);
  }
  // Keeps the log entries whose name begins with "slot", in call order. Fakes with names such as
  // "Tick" or "Snap" drop out, so the expected lists show the virtual calls alone.
  std::vector<std::string> slots_called() const {
    std::vector<std::string> out;
    for (const auto& n : call_log())
      if (n.rfind("slot", 0) == 0) out.push_back(n);
    return out;
  }
};

// A height of 2.5 is not beyond the band and passes by distance, while 3.0 and -2.6 pass by the
// band alone. A distance of 8 fails because the comparison is strict.
TEST_F(StepsTest, HoldWideByHeightAndDistance) {
  struct Case {
    float x, y;
    bool want;
  };
  // Limit 2 x 1.0 x 4.0 = 8.
  const Case cases[] = {{0.0f, 2.5f, true}, {0.0f, 3.0f, true}, {7.0f, 0.0f, true}, {8.0f, 0.0f, false},
                        {100.0f, 0.0f, false}, {0.0f, -2.6f, true}};
  for (const Case& k : cases) {
    put_floats(kPoint, {k.x, k.y, 0.0f, 0.0f});
    // call_this gives the number of argument bytes popped: two four-byte arguments make 8.
    EXPECT_EQ(call_this(Entity324E50_CheckPointHoldWide, kObj, kPoint, 1.0f), 8);
    EXPECT_EQ(c.al() != 0, k.want) << k.x << " " << k.y;
  }
}

// The differences are stored; the sum of squares, its root and the limit 2f x unit stay on the
// x87 stack. The points and the unit put the limit just above the distance at 53 bits, while at
// 24 bits the distance rounds up to the rounded limit: within at 0x037F, not at 0x007F (a stored
// sum or a stored limit would not be within either). Worked out with exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says.
TEST_F(StepsTest, HoldWideComparesTheKeptDistanceWithTheKeptLimit) {
  // The distance and the limit both come to about 2.0264. The height difference is about 0.05,
  // well inside the band, so the last bits of the comparison decide the answer.
  put_floats(kScene + 200, {-0x1.c52a30p-5f, -0x1.bbc848p-2f, -0x1.e077dcp+1f, -0x1.000614p-1f});
  put_floats(kPoint, {0x1.cf33fcp+0f, -0x1.840f90p-2f, -0x1.7f9b8ap+1f, -0x1.134e7ep-2f});
  put_floats(kObj + 1544, {0x1.871d30p+0f});
  for (const auto& [cw, within] : {std::pair<uint16_t, bool>{0x037F, true}, {0x007F, false}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(Entity324E50_CheckPointHoldWide, kObj, kPoint, 0x1.538b04p-1f), 8);
    EXPECT_EQ(c.al() != 0, within) << cw;
  }
}

TEST_F(StepsTest, HoldWhileTheTimerRunsElseWithinTheUnit) {
  // While the tick answers 1 even a point 100 away is held, which shows that the distance is
  // skipped.
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  put_floats(kPoint, {100.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(Entity324E50_CheckPointHold, kObj, kPoint, 1.0f), 8);
  EXPECT_EQ(c.al(), 1);
  // The timer is passed by address as the object pointer; +1224 is where its remaining time sits.
  EXPECT_EQ(tick.call(0).ecx, kObj + 1224);
  tick.returns(0);
  EXPECT_EQ(call_this(Entity324E50_CheckPointHold, kObj, kPoint, 1.0f), 8);
  EXPECT_EQ(c.al(), 0);
  put_floats(kPoint, {0.0f, 0.0f, 4.0f, 0.0f});
  EXPECT_EQ(call_this(Entity324E50_CheckPointHold, kObj, kPoint, 1.0f), 8);
  EXPECT_EQ(c.al(), 0);  // exactly at the limit
  put_floats(kPoint, {0.0f, 0.0f, 3.0f, 2.0f});  // the fourth component counts: 3.6
  EXPECT_EQ(call_this(Entity324E50_CheckPointHold, kObj, kPoint, 1.0f), 8);
  EXPECT_EQ(c.al(), 1);
  put_floats(kPoint, {0.0f, 0.0f, 3.0f, 3.0f});  // 4.24
  EXPECT_EQ(call_this(Entity324E50_CheckPointHold, kObj, kPoint, 1.0f), 8);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(StepsTest, SteerPointTakesTheAnsweredPoints) {
  put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
  // The path record is still unset here, so the empty log proves that neither query ran.
  EXPECT_EQ(call_this(Entity324E50_SteerPoint, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(call_log().empty());
  // A nonzero path record switches both queries on.
  st32(kObj + 1176, kPath);
  // The fake writes at offset 32 of the record in its third argument, where SteerPoint looks for
  // the answer.
  auto& avoid = fake(guest_addr::GameObject_AvoidGroupMembers, "Avoid").pops(16).returns(1).does(
      [](GuestContext&, const FakeCall& k) { put_floats_at_test(k.args[2] + 32, 9.0f); });
  // Writes 7s but answers 0, so they must be ignored and the 9s from the group query must remain.
  auto& path = fake(guest_addr::PathAsset_SteerQuery, "Path").pops(16).returns(0).does(
      [](GuestContext&, const FakeCall& k) { put_floats_at_test(k.args[2] + 32, 7.0f); });
  EXPECT_EQ(call_this(Entity324E50_SteerPoint, kObj, kPoint), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(avoid.call(0).args[0], kScene);
  EXPECT_EQ(avoid.call(0).args[1], kPoint);
  EXPECT_EQ(avoid.call(0).args[3], 1u);
  EXPECT_EQ(path.call(0).ecx, kPath);
  // Now both queries answer, and the later one wins.
  path.returns(1);
  EXPECT_EQ(call_this(Entity324E50_SteerPoint, kObj, kPoint), 4);
  EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{7.0f, 7.0f, 7.0f, 7.0f}));
}

// By default the steps pass the alarm and target checks, find nothing near or in reach, and end
// without a request. Tests then change one answer at a time to open a branch.
class TargetStepTest : public StepsTest {
 protected:
  void SetUp() override {
    StepsTest::SetUp();
    // Must be nonzero, or the flag tests answer false without calling the fake.
    st32(guest_data::ActiveCharacter, kChar);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    // Returns a value on the x87 stack because the step pops one after the turn.
    fake(guest_addr::GameObject_TurnTowardsTargetGuarded, "Yaw").pops(8).returns_st0(0.0);
    // Sets the bit without which the step requests the mode and stops before steering.
    st16(kObj + 560, 0x10);
    mode_ = &slot(128, 4);
    lead_ = &slot(149, 4);
    reach_ = &slot(177, 8).returns(0);
    prepare_ = &slot(176, 8).returns(0);
    snap_ = &fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap").returns(0);
    fake(guest_addr::GameObject_TestPositionInArea, "InRecord").pops(16).returns(0);
    motion_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(1);
  }
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* mode_ = nullptr;
  FakeGuestFunction* lead_ = nullptr;
  FakeGuestFunction* reach_ = nullptr;
  FakeGuestFunction* prepare_ = nullptr;
  FakeGuestFunction* snap_ = nullptr;
  FakeGuestFunction* motion_ = nullptr;
};

// Both early exits must request the mode and nothing else; the alarm exit also sets bit 0x10 at
// +1348.
TEST_F(TargetStepTest, AlarmAndMissingTargetRequestTheMode) {
  flags_->returns(0x200);
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(flags_->call(0).args[0], 0x203u);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot128"}));
  // 0x41200000 is 10.0 as a float.
  EXPECT_EQ(mode_->call(0).args[0], 0x41200000u);
  flags_->returns(0);
  // Leaves bit 0x10 clear, so the step takes the missing target exit.
  st16(kObj + 560, 0x20);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStepWide, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot128"}));
}

TEST_F(TargetStepTest, TargetEventRequests) {
  st32(kObj + 588, 0x16000008);
  // The alarm bit is already set, so the mode is requested although the flags fake answers 0.
  st8(kObj + 1348, 0x10);
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot128"}));
  st8(kObj + 1348, 0);
  // The character near: lead with 1.0.
  flags_->does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x103u ? 1u : 0u; });
  flags_->returns(0);
  // Answers by mask: nonzero for 0x103 and zero for 0x203. A fixed nonzero answer would end the
  // step at the alarm check.
  auto& flags2 = fake(guest_addr::Character_TestFlags, "Flags").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x103u ? 1u : 0u; });
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot149"}));
  EXPECT_EQ(lead_->call(0).args[0], 0x3F800000u);
  flags2.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // Both reach tests pass while the counter allows: lead with 2.0.
  reach_->returns(1);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot177", "slot177", "slot149"}));
  // The first query uses 4.0 (0x40800000) and the second 1.0 (0x3F800000); the lead then gets 2.0
  // (0x40000000).
  EXPECT_EQ(reach_->call(0).args[1], 0x40800000u);
  EXPECT_EQ(reach_->call(1).args[1], 0x3F800000u);
  EXPECT_EQ(lead_->call(0).args[0], 0x40000000u);
  // The counter used up: nothing.
  st32(kObj + 1480, 1);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot177"}));
}

// Walks down the fallbacks of the plain step in order, turning off the earlier answer each time so
// that the next one is reached.
TEST_F(TargetStepTest, OtherEventsReachThenTimerThenSnap) {
  // A reach answer above 2 on the first query leads with 2.0.
  reach_->returns(3);
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot177", "slot149"}));
  // An answer of 1 needs the second query.
  reach_->returns(1);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot177", "slot177", "slot149"}));
  // No reach: the prepare slot and the hold timer.
  reach_->returns(0);
  prepare_->returns(1);
  // The hold duration. It must be nonzero for the prepare answer to restart the timer.
  put_floats(kObj + 1220, {0.5f});
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot177", "slot177", "slot176", "slot149"}));
  EXPECT_EQ(prepare_->call(0).args[0], 32u);
  // Remaining time is copied from the duration and last clock from the game clock.
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.5f, 12.5f}));
  EXPECT_EQ(lead_->call(0).args[0], 0x3F800000u);
  // A zero duration never restarts the timer: the snapping step decides.
  put_floats(kObj + 1220, {0.0f});
  // Clears what the restart above wrote, so the check on +1224 below can tell whether the timer
  // was touched.
  put_floats(kObj + 1224, {0.0f, 0.0f});
  // The move now answers and the area fake still says the character is outside, so the step gets
  // as far as the final reach update.
  snap_->returns(1);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(call_log().back(), "slot149");
  EXPECT_EQ(lead_->call(0).args[0], 0x40000000u);
  EXPECT_EQ(motion_->call(0).args[0], kPoint);
  EXPECT_EQ(ldf32(kObj + 1224), 0.0f);
  // A failed reach update turns the same path from a lead into a mode request.
  motion_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStep, kObj, kPoint), 4);
  EXPECT_EQ(call_log().back(), "slot128");
}

// The plain step would need two queries for an answer of 1; the wide step leads after one.
TEST_F(TargetStepTest, WideMakesOneReachQuery) {
  reach_->returns(1);
  EXPECT_EQ(call_this(Entity324E50_TargetStepWide, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot177", "slot149"}));
  EXPECT_EQ(reach_->call(0).args[1], 0x3F666666u);  // 0.9 while the counter allows
  st32(kObj + 1480, 1);
  reach_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_TargetStepWide, kObj, kPoint), 4);
  // With the counter used up the factor rises from 0.9 to 2.0. The zero answer then takes the step
  // on to the prepare slot.
  EXPECT_EQ(reach_->call(0).args[1], 0x40000000u);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot177", "slot176"}));
}

// Fills small dispatch tables and fakes what the step calls on the way, so a test picks a case by
// choosing an animation id.
class UpdateStepTest : public StepsTest {
 protected:
  void SetUp() override {
    StepsTest::SetUp();
    // The step needs a first item; without one it returns 0xFFFFFFFF before the dispatch.
    attach_item();
    // Low table: IDs 0x09000004.. pick cases 0..7 of the jump table below.
    const uint32_t low[] = {0xD8, 0xEC, 0x274, 0x299, 0x2AD, 0x366, 0x3F3, 0x452};
    for (uint32_t k = 0; k < 8; ++k) st32(guest_data::Entity324E50_UpdateStep_JumpTable + 4 * k, kEntry + low[k]);
    for (uint32_t k = 0; k < 8; ++k) st8(guest_data::Entity324E50_UpdateStep_CaseIndex + k, static_cast<uint8_t>(k));
    // The same for ids from 0x090000E0: 0x090000E3 runs entry 3, offset 0x3DB.
    const uint32_t high[] = {0x2DA, 0x2E6, 0x366, 0x3DB, 0x3E7, 0x3F3, 0x452};
    for (uint32_t k = 0; k < 7; ++k)
      st32(guest_data::Entity324E50_UpdateStep_JumpTableHigh + 4 * k, kEntry + high[k]);
    for (uint32_t k = 0; k < 7; ++k) st8(guest_data::Entity324E50_UpdateStep_CaseIndexHigh + k, static_cast<uint8_t>(k));
    slot(33, 4);
    // The 2 becomes the life state, which a normal step returns.
    fake(guest_addr::GameObjectP_EnterState2, "State").returns(2);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    spread_ = &fake(guest_addr::GameObject_SeparateFromGroup, "Spread").pops(4);
    for (uint32_t s : {40u, 59u, 155u, 157u, 187u}) slot(s);
    for (uint32_t s : {128u, 133u, 149u, 150u, 156u, 161u}) slot(s, 4);
    slot(34, 4).returns_st0(0.0);
    slot(176, 8);
    // An event that matches none of the cases, yet is nonzero, so the tests can see whether the
    // tail cleared it. The step flag at +1488 is set for the same reason.
    st32(kObj + 588, 0x16000099);
    st8(kObj + 1488, 1);
  }
  // Clears the log after setting the animation, so call(0) on a fake belongs to the latest run.
  void run(uint32_t anim) {
    st32(kObj + 964, anim);
    clear_calls();
    EXPECT_EQ(call_this(Entity324E50_UpdateStep, kObj), 0);
  }
  FakeGuestFunction* spread_ = nullptr;
};

TEST_F(UpdateStepTest, HookThatAnswersEndsTheStep) {
  // 0x15 sets the three hook bits. Slot 60 declines, slot 61 answers, and slot 58 must then not be
  // called.
  st8(kObj + 608, 0x15);
  slot(60).returns(0);
  slot(61).returns(1);
  slot(58).returns(1);
  run(0x09000004);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot60", "slot61"}));
  // The event and the flag survive because a hook's exit skips the tail.
  EXPECT_EQ(ld32(kObj + 588), 0x16000099u);
  EXPECT_EQ(ld8(kObj + 1488), 1);
}

// The life state at +944 is 2 although the result is minus one, since it is stored before the item
// test.
TEST_F(UpdateStepTest, NoModelAnswersMinusOne) {
  st32(kScene + 316, 0);
  run(0x09000004);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 588), 0x16000099u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
}

// The last id, 0x090001D0, has index 240, past the high table's last index of 230, and so falls
// back to the mode request.
TEST_F(UpdateStepTest, DispatchByAnimation) {
  struct Case {
    uint32_t anim;
    std::vector<std::string> slots;
  };
  const std::vector<Case> cases = {
      {0x09000004, {"slot33", "slot128", "slot187"}},                       // no group step
      {0x09000007, {"slot33", "slot156", "slot40", "slot187"}},
      {0x09000008, {"slot33", "slot157", "slot40", "slot187"}},
      {0x09000006, {"slot33", "slot34", "slot161", "slot40", "slot187"}},
      {0x0900000A, {"slot33", "slot128", "slot40", "slot187"}},
      {0x0900000B, {"slot33", "slot155", "slot40", "slot187"}},
      {0x09000073, {"slot33", "slot155", "slot40", "slot187"}},
      {0x09000070, {"slot33", "slot128", "slot40", "slot187"}},            // beyond the low table
      {0x09000100, {"slot33", "slot128", "slot40", "slot187"}},            // the high table's mode case
      {0x090000E3, {"slot33", "slot59", "slot40", "slot187"}},
      {0x090000E4, {"slot33", "slot40", "slot187"}},                        // event mode without the event
      {0x09000117, {"slot33", "slot128", "slot187"}},                       // mode case, no group step
      {0x090001D0, {"slot33", "slot128", "slot40", "slot187"}}};
  // Points these two ids at entry 5, offset 0x3F3, the mode case.
  st8(guest_data::Entity324E50_UpdateStep_CaseIndexHigh + (0x09000100 - 0x090000E0), 5);
  st8(guest_data::Entity324E50_UpdateStep_CaseIndexHigh + (0x09000117 - 0x090000E0), 5);
  for (const Case& k : cases) {
    run(k.anim);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(slots_called(), k.slots) << std::hex << k.anim;
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld8(kObj + 1488), 0);
    // The step has just cleared the event, so it is set again for the next id.
    st32(kObj + 588, 0x16000099);
  }
  // 0x3FC00000 is 1.5, the spread passed to the group step.
  EXPECT_EQ(spread_->call(0).args[0], 0x3FC00000u);
}

TEST_F(UpdateStepTest, GrowCaseCallsTheGrowStep) {
  auto& grow = fake(guest_addr::Entity324E50_GrowStep, "Grow");
  run(0x090000E0);
  EXPECT_EQ(grow.call(0).ecx, kObj);
}

TEST_F(UpdateStepTest, CameraCase) {
  // Pops 4 bytes for the single key argument.
  auto& notify = fake(guest_addr::GameObject_NotifyCameraOwner, "Notify").pops(4);
  fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap").returns(0);
  st32(kObj + 588, 0x16000018);
  // Below the 0.6 stored by the base fixture, so the owner is notified and slot 150 is called.
  put_floats(kObj + 1440, {0.5f});
  run(0x09000009);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot34", "slot150", "slot176", "slot40", "slot187"}));
  EXPECT_EQ(notify.call(0).args[0], 0x1900000Au);
  st32(kObj + 588, 0x16000018);
  // Equal to the limit, which is not below it: the mode is requested and bit 0x10 is set at +1347.
  put_floats(kObj + 1440, {0.6f});
  run(0x09000009);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot34", "slot128", "slot176", "slot40", "slot187"}));
  EXPECT_EQ(ld8(kObj + 1347), 0x10);
}

// The timer and the move both answer while the reach update fails twice, so one step makes two
// mode requests.
TEST_F(UpdateStepTest, TimedCaseCanRequestTwice) {
  fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap").returns(1);
  auto& motion = fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(0);
  st32(kObj + 588, 0x16000001);
  run(0x090000E1);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot128", "slot128", "slot40", "slot187"}));
  EXPECT_EQ(motion.calls().size(), 2u);
}

TEST_F(UpdateStepTest, ApproachCaseWithTheCharacterNear) {
  st32(guest_data::ActiveCharacter, kChar);
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(1);
  fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(0);
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  // The point is 100 away at the same height; the limit is 5.0 x 4.0 = 20, so the hold test lets
  // the approach go on to the claim.
  slot(33, 4).does([](GuestContext&, const FakeCall& k) {  // far ahead on the ground: no hold
    put_floats_at_test(k.args[0], 0.0f);
    stf32(k.args[0], 100.0f);
  });
  slot(183, 4).returns(1);
  auto& claim = fake(guest_addr::Entity324E50_TryClaimGroupTurn, "Claim").returns(1);
  auto& clear_target = fake(guest_addr::Object_ClearTargetMode, "Clear");
  slot(148);
  run(0x09000005);
  // One tick shows that the step used CheckPointHold, which ticks the timer, and not the wide
  // test.
  EXPECT_EQ(tick.calls().size(), 1u);
  EXPECT_EQ(claim.calls().size(), 1u);
  EXPECT_EQ(clear_target.calls().size(), 1u);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot34", "slot183", "slot148", "slot40", "slot187"}));
  // The approach is suppressed by bit 2 of +1280.
  st32(kObj + 1280, 4);
  run(0x09000005);
  // The turn in slot 34 still runs, since the bit is tested after it.
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot34", "slot40", "slot187"}));
}

// With no character set the near test is false and the reach slot decides. The second step also
// needs the right event, so 0x16000002 stops after the query.
TEST_F(UpdateStepTest, ApproachCaseReachedPointTakesTheSecondStep) {
  slot(177, 8).returns(1);
  fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(0);
  st32(kObj + 588, 0x16000001);
  run(0x09000005);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot34", "slot177", "slot133", "slot40", "slot187"}));
  st32(kObj + 588, 0x16000002);
  run(0x09000005);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot33", "slot34", "slot177", "slot40", "slot187"}));
}

}  // namespace entity_steps_test
