/*
 * Drives the forager's create and update functions with faked guest calls and checks the guest
 * memory they leave behind. The fixture lays out an object, a target, their scene objects and a
 * vtable at fixed addresses, then fills the two dispatch tables so that a state number picks a
 * known body. Each update test sets the target fields and fake results it needs, calls run with a
 * state, and reads back fields, call counts and arguments. Object memory carries over between runs
 * within a test, and some tests rely on that.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_2.h"

namespace path_forager_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kTargetScene = 0x521000;
constexpr uint32_t kVt = 0x5E0000;
// The order gives the state numbers used in these tests: 0 picks, 3 walks, 4 reports, 5 is empty,
// 9 returns home and 10 finishes. The addresses must equal the update's own body constants, e.g.
// 0x69550 + 0xD4 = 0x69624.
constexpr uint32_t kBodies[] = {0x69624, 0x69686, 0x6969F, 0x696B8, 0x697BE, 0x69874,
                                0x69886, 0x6989F, 0x698B8, 0x698D1, 0x698F5};

// Sets up a forager that has no target by default, since the lookup returns 0; tests that need one
// make the lookup return kTarget and store an id at offset 1228.
class PathForagerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    // Virtual slots are 4 bytes each, so slots 43 and 121 receive the addresses of the step and
    // lost fakes.
    st32(kVt + 4 * 43, 0x5E1000);
    st32(kVt + 4 * 121, 0x5E2000);
    fake(0x5E1000, "Step");
    lost_ = &fake(0x5E2000, "Lost");
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(guest_data::GameClock, {9.0f});
    // Set to 1.0 here, so the target's y of 2 must reach the steering query as 3.
    put_floats(guest_data::FloatFive, {1.0f});
    // State k selects body k (k < 11); others the empty body.
    for (uint32_t k = 0; k <= 100; ++k) st8(guest_data::PathForager_Update_CaseIndex + k, k < 11 ? k : 5);
    for (uint32_t k = 0; k < 11; ++k) st32(guest_data::PathForager_Update_JumpTable + 4 * k, kBodies[k]);
    find_ = &fake(guest_addr::FindObjectByIdOfClass, "Find").returns(0);
    owner_ = &fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
    forward_ = &fake(guest_addr::WorldEntity_ForwardToSlot40, "Forward");
    st32(kTarget + 4, kTargetScene);
    put_floats(kTargetScene + 200, {3.0f, 2.0f, 4.0f, 1.0f});
  }
  // Stores the state at offset 956 and returns the update's EAX, which is 2 normally and
  // 0xFFFFFFFF when the object has ended.
  uint32_t run(int32_t state) {
    st32(kObj + 956, static_cast<uint32_t>(state));
    EXPECT_EQ(call_this(PathForager_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction* lost_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* owner_ = nullptr;
  FakeGuestFunction* forward_ = nullptr;
};

TEST_F(PathForagerTest, CreateStartsTheTimer) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& ctor = fake(guest_addr::WorldEntity_Construct, "Ctor");
  EXPECT_EQ(call_std(PathForager_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PathForager_vtable);
  // The pair is the remaining time followed by the clock base, which matches the 9.0 placed in the
  // game clock.
  EXPECT_EQ(floats_at(kObj + 1232, 2), (std::vector<float>{0.0f, 9.0f}));
}

TEST_F(PathForagerTest, LostTargetIsDropped) {
  st32(kObj + 1228, 0x41000055);
  find_->returns(kTarget);
  // A zero amount fails the held test although the lookup succeeds and the owner fake would return
  // 1.
  st32(kTarget + 1020, 0);  // used up
  st16(kTarget + 1024, 2);
  // State 101 lies past the case table, so no body runs and the changes come from the target check
  // alone: reservations go from 2 to 1, and forwarding still happens.
  EXPECT_EQ(run(101), 2u);
  EXPECT_EQ(ld32(kObj + 1228), 0u);
  EXPECT_EQ(ld16(kTarget + 1024), 1u);
  EXPECT_EQ(lost_->count(), 1u);
  EXPECT_EQ(forward_->count(), 1u);
}

TEST_F(PathForagerTest, PickBodyReserves) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  auto& pick = fake(guest_addr::PickRandomTargetByKeys, "Pick").returns(0x41000066);
  auto& approach = fake(guest_addr::WorldEntity_EnterState5, "Approach");
  find_->returns(kTarget);
  st32(guest_data::CreatureSearchArgument, 4);
  EXPECT_EQ(run(0), 2u);
  EXPECT_EQ(timer.call(0).ecx, kObj + 1232);
  EXPECT_EQ(pick.call(0).args[2], 4u);
  EXPECT_EQ(ld32(kObj + 1228), 0x41000066u);
  EXPECT_EQ(ld16(kTarget + 1024), 1u);
  EXPECT_EQ(approach.call(0).ecx, kObj);
  // With the timer not yet elapsed the pick must not be repeated, so its call count stays at 1.
  timer.returns(0);
  EXPECT_EQ(run(0), 2u);
  EXPECT_EQ(pick.count(), 1u);
}

// These bodies only hand the object to one step function. The states are positions in kBodies, not
// the numbers in the update's constant names: state 1 reaches the body named Step3.
TEST_F(PathForagerTest, StepBodies) {
  struct Case {
    int32_t state;
    uint32_t addr;
  } cases[] = {{1, guest_addr::WorldEntity_FaceTargetStep}, {2, guest_addr::WorldEntity_WalkTowardAimStep},
               {6, guest_addr::WorldEntity_TurnToHeadingStep}, {7, guest_addr::WorldEntity_MoveToTargetPointStep},
               {8, guest_addr::WorldEntity_EnterState11OnEnd}};
  for (const Case& k : cases) {
    auto& step = fake(k.addr, "Body");
    EXPECT_EQ(run(k.state), 2u);
    EXPECT_EQ(step.count(), 1u) << k.state;
    EXPECT_EQ(step.call(0).ecx, kObj);
  }
}

TEST_F(PathForagerTest, WalkBody) {
  st32(kObj + 1228, 0x41000055);
  find_->returns(kTarget);
  st32(kTarget + 1020, 100);
  // Offset 1020 holds the path asset on the forager but the amount on the target.
  st32(kObj + 1020, 0x5A0000);
  put_floats(kObj + 1188, {0.5f});
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease");
  std::vector<float> t;
  // The aim point is copied during the call because it lives in the update's guest stack frame,
  // which is gone once run returns. The 16 bytes popped are the query's four stack arguments.
  auto& steer = fake(guest_addr::PathAsset_SteerQuery, "Steer").pops(16).returns(0).does(
      [&](GuestContext&, const FakeCall& k) { t = floats_at(k.args[1], 4); });
  // 0.1 is below the 0.25 threshold set further down, so this walk ends in state 100 with a rest
  // of 1.0.
  auto& stepto = fake(guest_addr::Object_StepPositionTowards, "StepTo").returns_st0(0.1);
  auto& turn = fake(guest_addr::Object_EaseRotationY, "Turn");
  put_floats(guest_data::FloatQuarter, {0.25f});
  EXPECT_EQ(run(3), 2u);
  EXPECT_EQ(ease.call(0).args[0], kObj + 1188);
  EXPECT_EQ(steer.call(0).ecx, 0x5A0000u);
  EXPECT_EQ(t, (std::vector<float>{3.0f, 3.0f, 4.0f, 1.0f}));  // y raised by 1
  // The easing fake leaves the speed alone, so the 0.5 stored at offset 1188 arrives unchanged.
  EXPECT_EQ(stepto.call(0).arg_f32(2), 0.5f);
  EXPECT_EQ(ld32(kObj + 956), 100u);
  EXPECT_EQ(floats_at(kObj + 1232, 2), (std::vector<float>{1.0f, 9.0f}));
  EXPECT_NEAR(turn.call(0).arg_f32(1), std::atan2(-3.0f, -4.0f), 1e-6);
  EXPECT_EQ(turn.call(0).args[2], bits(10.0f));
}

TEST_F(PathForagerTest, WalkBodyTakesTheDifferencesIntoTheArctangentUnstored) {
  // The two differences go from the x87 stack into FPATAN; only the angle is stored. Expected
  // bits: each difference rounded to 53 or 24 bits (exact fractions), atan2 of the C library, the
  // angle rounded to a float.
  st32(kObj + 1228, 0x41000055);
  find_->returns(kTarget);
  st32(kTarget + 1020, 100);
  st32(kObj + 1020, 0x5A0000);
  fake(guest_addr::EaseFloatTowards, "Ease");
  fake(guest_addr::PathAsset_SteerQuery, "Steer").pops(16).returns(0);
  // 1.0 is above the threshold, so the rest branch stays out of this test.
  fake(guest_addr::Object_StepPositionTowards, "StepTo").returns_st0(1.0);
  auto& turn = fake(guest_addr::Object_EaseRotationY, "Turn");
  // Hexadecimal floats fix the exact bits, since the two expected angles differ only in their last
  // bit.
  put_floats(kScene + 200, {0x1.5b3be4p-2f, 0.0f, 0x1.b448f8p-3f, 1.0f});
  put_floats(kTargetScene + 200, {0x1.017edp+2f, 2.0f, 0x1.20d6aep+2f, 1.0f});
  put_floats(guest_data::FloatQuarter, {0.25f});
  // The precision control bits of the control word differ: 0x007F selects 24-bit results, so the
  // differences are rounded before the arctangent.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0xC01BB909}, {0x007F, 0xC01BB908}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(3), 2u);
    // The fake keeps its calls across both passes, so the latest one is read.
    EXPECT_EQ(turn.call(turn.count() - 1).args[1], want) << std::hex << cw;
  }
}

TEST_F(PathForagerTest, ReportAndFinish) {
  st32(kObj + 1228, 0x41000055);
  find_->returns(kTarget);
  st32(kTarget + 1020, 100);
  fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  fake(guest_addr::SmallRecord28_Create, "Rec").pops(4).returns(0x5B0000);
  auto& append = fake(guest_addr::PairArray_AppendB, "Append").pops(8);
  auto& notify = fake(guest_addr::Object_NotifyAttachmentsWithRecord, "Notify").pops(4);
  auto& del = fake(guest_addr::SmallRecord28_Delete, "Delete").pops(4);
  // 0.25 + 0.25 + 1.0 gives the 1.5 expected on the timer.
  fake(guest_addr::Random_Float, "RandomF").returns_st0(0.25);
  put_floats(guest_data::FloatOne, {1.0f});
  EXPECT_EQ(run(4), 2u);
  // Call 0 appends the position, so the target id is in call 1.
  EXPECT_EQ(append.call(1).args[0], 0x41000055u);
  EXPECT_EQ(notify.call(0).args[0], 0x5B0000u);
  EXPECT_EQ(del.call(0).args[0], 0x5B0000u);
  EXPECT_EQ(floats_at(kObj + 1232, 2), (std::vector<float>{1.5f, 9.0f}));
  EXPECT_EQ(ld32(kObj + 1228), 0u);
  EXPECT_EQ(lost_->count(), 1u);
  // The finishing body: the reservation released; the despawn ends the object without the
  // attachment step.
  st32(kObj + 1228, 0x41000055);
  auto& release = fake(guest_addr::ReservableTarget_ReleaseReservation, "Release");
  auto& despawn = fake(guest_addr::WorldEntity_SpawnOnEndStep, "Despawn").returns(1);
  // The report run has already forwarded once, so the count is compared with this value rather
  // than with zero.
  size_t before = forward_->count();
  EXPECT_EQ(run(10), 0xFFFFFFFFu);
  EXPECT_EQ(release.call(0).ecx, kTarget);
  EXPECT_EQ(ld32(kObj + 1228), 0u);
  EXPECT_EQ(forward_->count(), before);
  despawn.returns(0);
  // The id was cleared by the run before, so this one has no target; a zero result from the ending
  // step keeps the object going and forwarding resumes.
  EXPECT_EQ(run(10), 2u);
  EXPECT_EQ(forward_->count(), before + 1);
}

}  // namespace path_forager_test
