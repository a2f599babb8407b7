/*
 * Exercises the three movement steps with faked steering, path, easing and distance calls, and
 * checks call order, arguments and the fields left behind. A common fixture places the entity, its
 * target point and its path record in guest memory; two derived fixtures add what the turn and the
 * final move need. Several tests sit right on a comparison limit, because an equal value has a
 * defined outcome in each step. Expected positions and angles follow from the small round
 * coordinates set up in the fixtures, except for one test that compares exact float bits.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_1.h"

namespace movement_steps_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// Guest address of the path record; its byte at +8 switches steering on, which only some tests do.
constexpr uint32_t kRec = 0x580000;
constexpr uint32_t kChar = 0x590000;

// Shared setup for all three steps. By default nothing stops the approach and no steering query is
// made, so each test changes only the condition it is about.
class MovementStepsTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    st32(kEnt + 1020, kRec);
    st32(guest_data::ActiveCharacter, kChar);
    // The entity stands at (1, 2, 3) and its target at (4, 2, 7), which makes the differences 3, 0
    // and 4 and the squared distance 25.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kEnt + 740, {4.0f, 2.0f, 7.0f, 1.0f});
    // The reach that the approach compares its distance with.
    stf32(kEnt + 1212, 5.0f);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    clear_ = &fake(guest_addr::PathAsset_TestNotClear, "TestPath").pops(16).returns(0);
    ease_ = &fake(guest_addr::EaseFloatTowards, "EaseF");
    steer_ = &fake(guest_addr::WorldEntity_SteerStep, "Steer").pops(32);
    // The distance is a chosen number and is not computed from the points, so the reach limit can
    // be tested exactly.
    dist_ = &fake(guest_addr::Distance3D, "Dist").does([this](GuestContext& g, const FakeCall&) { g.fpush(dist_value_); });
    // Slot 124 delivers the aim point through the address it is given; it differs from the target
    // point, so a mix-up of the two would show.
    aim_ = &slot(124, 4).does([this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {6.0f, 1.0f, 8.0f, 1.0f}); });
    s121_ = &slot(121);
    s122_ = &slot(122, 4);
  }
  FakeGuestFunction *flags_ = nullptr, *clear_ = nullptr, *ease_ = nullptr, *steer_ = nullptr, *dist_ = nullptr,
                    *aim_ = nullptr, *s121_ = nullptr, *s122_ = nullptr;
  double dist_value_ = 9.0;
};

TEST_F(MovementStepsTest, ApproachStopsWhenTheCharacterIsBusyOrThePointLeavesTheZone) {
  // Any nonzero answer stops the approach, not just the full mask. The path test must then be
  // missing from the log.
  flags_->returns(0x2);
  call_this(WorldEntity_ApproachTargetStep, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Flags", "slot121"}));
  EXPECT_EQ(flags_->call(0).args[0], 0x203u);
  clear_calls();
  flags_->returns(0);
  // Now the character lets the approach go on and the path test stops it, so both tests appear
  // before the closing hook.
  clear_->returns(1);
  call_this(WorldEntity_ApproachTargetStep, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Flags", "TestPath", "slot121"}));
  EXPECT_EQ(clear_->call(0).ecx, kRec);
  EXPECT_EQ(clear_->call(0).arg_f32(0), 6.0f);
  EXPECT_EQ(clear_->call(0).arg_f32(2), 8.0f);
}

TEST_F(MovementStepsTest, ApproachEasesSteersAndReportsTheReach) {
  // Above, at and just below the reach of 5.0: only 4.999 may report 0.
  for (double d : {9.0, 5.0, 4.999}) {
    clear_calls();
    dist_value_ = d;
    EXPECT_EQ(call_this(WorldEntity_ApproachTargetStep, kEnt), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Flags", "TestPath", "EaseF", "Steer", "Dist", "slot122"}));
    EXPECT_EQ(ease_->call(0).args[0], kEnt + 1188);
    EXPECT_EQ(ease_->call(0).args[1], ld32(kEnt + 1200));
    EXPECT_EQ(ease_->call(0).arg_f32(2), 30.0f);
    std::vector<float> sargs;
    // The eight words are the point's x, y, z and w followed by the weights 2, 5, 5 and 0.
    for (int i = 0; i < 8; ++i) sargs.push_back(steer_->call(0).arg_f32(i));
    EXPECT_EQ(sargs, (std::vector<float>{6.0f, 1.0f, 8.0f, 1.0f, 2.0f, 5.0f, 5.0f, 0.0f}));
    EXPECT_EQ(dist_->call(0).args[0], kScene + 200);
    EXPECT_EQ(s122_->call(0).args[0], d < 5.0 ? 0u : 1u);
  }
}

TEST_F(MovementStepsTest, ApproachTakesTheSteeredPoint) {
  st8(kRec + 8, 1);
  auto& q = fake(guest_addr::PathAsset_SteerQuery, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    // The steered point lies 32 bytes into the answer record, where the code under test copies it
    // from.
    put_floats(k.args[2] + 32, {9.0f, 9.5f, 10.0f, 1.0f});
    g.g_eax = 1;
  });
  call_this(WorldEntity_ApproachTargetStep, kEnt);
  EXPECT_EQ(q.call(0).ecx, kRec);
  EXPECT_EQ(q.call(0).args[0], kScene);
  EXPECT_EQ(q.call(0).args[3], 1u);
  EXPECT_EQ(steer_->call(0).arg_f32(0), 9.0f);
  EXPECT_EQ(steer_->call(0).arg_f32(1), 9.5f);
  // The distance must be measured to the very buffer that was handed to the query, since that is
  // where the steered point was copied.
  EXPECT_EQ(dist_->call(0).args[1], q.call(0).args[1]);
}

// Adds the yaw fields and fakes for the calls that follow a finished turn or an ended animation.
class TurnHeadingTest : public MovementStepsTest {
 protected:
  void SetUp() override {
    MovementStepsTest::SetUp();
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([this](GuestContext& g, const FakeCall&) { g.fpush(wrapped_); });
    plan_ = &fake(guest_addr::WorldEntity_SetTargetFromHomeOffset, "Plan");
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    // Target yaw 1.0 less the scene yaw 0.25 set below gives the 0.75 that WrapAngle must receive.
    stf32(kEnt + 1208, 1.0f);
    stf32(kScene + 220, 0.25f);
  }
  FakeGuestFunction *wrap_ = nullptr, *plan_ = nullptr, *anim_ = nullptr;
  double wrapped_ = 0.5;
};

TEST_F(TurnHeadingTest, KeepsTheSmallestErrorThenPlans) {
  struct Case {
    double wrapped;
    uint32_t best;
    bool plans;
    float best_after;
  };
  // The best value starts either at the largest finite float or at 0.5 (0x3F000000). A smaller
  // magnitude replaces it without planning; an equal one, a larger one and NaN all plan and leave
  // it unchanged.
  for (const Case& k : {Case{0.5, 0x7F7FFFFFu, false, 0.5f}, Case{-0.25, 0x3F000000u, false, 0.25f},
                        Case{0.5, 0x3F000000u, true, 0.5f}, Case{-0.75, 0x3F000000u, true, 0.5f},
                        Case{std::nan(""), 0x3F000000u, true, 0.5f}}) {
    clear_calls();
    wrapped_ = k.wrapped;
    st32(kEnt + 1220, k.best);
    st32(kEnt + 956, 8);
    EXPECT_EQ(call_this(WorldEntity_TurnToHeadingStep, kEnt), 0);
    EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.75f);
    EXPECT_EQ(plan_->count(), k.plans ? 1u : 0u);
    EXPECT_EQ(ldf32(kEnt + 1220), k.best_after);
    std::vector<float> sargs;
    for (int i = 0; i < 8; ++i) sargs.push_back(steer_->call(0).arg_f32(i));
    EXPECT_EQ(sargs, (std::vector<float>{4.0f, 2.0f, 7.0f, 1.0f, 2.0f, 10.0f, 5.0f, 0.0f}));
  }
}

// The faked plan stores state 9 to show that the animation end, handled later in the same step,
// has the last word with state 8.
TEST_F(TurnHeadingTest, AnimationEndRestartsTheTurnAnimationAfterThePlan) {
  st32(kEnt + 1220, 0);  // any error plans
  st32(kEnt + 588, 0x16000004);
  plan_->does([](GuestContext&, const FakeCall&) { st32(kEnt + 956, 9); });
  call_this(WorldEntity_TurnToHeadingStep, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Steer", "Wrap", "Plan", "Anim", "Entry"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000025u);
  EXPECT_EQ(ldf32(kEnt + 1192), 1.0f);
  EXPECT_EQ(ld8(kEnt + 1225), 0x80u);
  EXPECT_EQ(ld32(kEnt + 956), 8u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
}

TEST_F(TurnHeadingTest, LinkedPositionMovesTheEntityFirst) {
  st8(kRec + 8, 1);
  // Writes the pushed-out position through its second argument and reports success, which makes
  // the step copy it into the scene node.
  auto& push = fake(guest_addr::AssetRefB_PushOutForObject, "Push").pops(8).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {5.0f, 6.0f, 7.0f, 1.0f});
    g.g_eax = 1;
  });
  // Set beforehand, so that the check for 0 proves the position write cleared it.
  st8(kScene + 126, 1);
  call_this(WorldEntity_TurnToHeadingStep, kEnt);
  EXPECT_EQ(push.call(0).ecx, kRec);
  EXPECT_EQ(push.call(0).args[0], kScene);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// Puts the home position at the origin, so the arrival yaw depends on the target coordinates
// alone.
class MoveToPointTest : public MovementStepsTest {
 protected:
  void SetUp() override {
    MovementStepsTest::SetUp();
    start_ = &fake(guest_addr::WorldEntity_StartAnim25, "Start25").pops(8);
    yaw_ = &fake(guest_addr::WorldEntity_EaseToTargetYaw, "EaseYaw");
    put_floats(kEnt + 672, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  FakeGuestFunction *start_ = nullptr, *yaw_ = nullptr;
};

TEST_F(MoveToPointTest, KeepsTheSmallestSquaredDistance) {
  // S - L = (1 - 4, 2 - 2, 3 - 7): q = 9 + 0 + 16 = 25.
  for (uint32_t event : {0u, 0x16000004u}) {
    clear_calls();
    // Reset in each round: with the 25 left by the first one, an equal distance would count as
    // arrival.
    st32(kEnt + 1216, 0x7F7FFFFFu);
    st32(kEnt + 588, event);
    EXPECT_EQ(call_this(WorldEntity_MoveToTargetPointStep, kEnt), 0);
    EXPECT_EQ(ldf32(kEnt + 1216), 25.0f);
    EXPECT_EQ(ease_->call(0).args[1], ld32(kEnt + 1204));
    std::vector<float> sargs;
    for (int i = 0; i < 8; ++i) sargs.push_back(steer_->call(0).arg_f32(i));
    EXPECT_EQ(sargs, (std::vector<float>{4.0f, 2.0f, 7.0f, 1.0f, 2.0f, 2.0f, 2.0f, 0.0f}));
    // The animation is started again only when its end was reported; the distance is recorded in
    // both rounds.
    EXPECT_EQ(start_->count(), event != 0 ? 1u : 0u);
    if (start_->count() == 1) {
      EXPECT_EQ(start_->call(0).args[0], 0x3F800000u);
      EXPECT_EQ(start_->call(0).args[1], 9u);
    }
  }
}

TEST_F(MoveToPointTest, HeightCountsAndANotSmallerDistanceArrives) {
  // Only y differs, by 5 - 2 = 3. Its square equals the stored best of 9, so this also shows that
  // an equal distance arrives.
  put_floats(kScene + 200, {4.0f, 5.0f, 7.0f, 1.0f});  // q = 9 from the height alone
  stf32(kEnt + 1216, 9.0f);
  st8(kScene + 126, 1);
  call_this(WorldEntity_MoveToTargetPointStep, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EaseF", "Steer", "EaseYaw"}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{4.0f, 2.0f, 7.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Home is at the origin, so the yaw is the arctangent of target x 4 over z 7, stored as a float.
  EXPECT_EQ(ldf32(kEnt + 1208), static_cast<float>(std::atan2(4.0, 7.0)));
  EXPECT_EQ(ld32(kEnt + 956), 10u);
}

// On arrival the two differences from the home point stay on the x87 stack and the target yaw is
// FPATAN's result stored as a float. Expected bits from a model with exact fractions, each
// difference rounded to 53 or 24 bits as the control word says, the angle from the C library's
// atan2 and rounded to f32.
TEST_F(MoveToPointTest, ArrivalYawFromTheKeptHomeOffset) {
  put_floats(kEnt + 740, {-0x1.eca80ep+2f, 2.0f, -0x1.675c9cp+1f, 1.0f});
  put_floats(kEnt + 672, {0x1.609d8cp+1f, 0.0f, -0x1.8ffc62p-4f, 1.0f});
  // The two control words lead to neighbouring floats, so dropping or adding a rounding step would
  // be noticed.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, -0x1.d31020p+0f}, {0x007F, -0x1.d3101ep+0f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // No square sum is below zero, so each round arrives at once, even though the first one has
    // already moved the entity onto the target.
    stf32(kEnt + 1216, 0.0f);
    call_this(WorldEntity_MoveToTargetPointStep, kEnt);
    // Compared as bits, because the two expected values are only one float step apart.
    EXPECT_EQ(bits(ldf32(kEnt + 1208)), bits(want));
  }
}

// Steering may bend the way but not the end: the steered point decides the distance and feeds the
// steering call, while the final position must be the entity's own target (4, 2, 7).
TEST_F(MoveToPointTest, ArrivalSnapsToTheUnsteeredTarget) {
  st8(kRec + 8, 1);
  fake(guest_addr::PathAsset_SteerQuery, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[2] + 32, {1.0f, 2.0f, 3.0f, 1.0f});  // exactly the entity: q = 0
    g.g_eax = 1;
  });
  // With q = 0 and a best of 0 the strict compare fails, which leads to arrival.
  stf32(kEnt + 1216, 0.0f);
  call_this(WorldEntity_MoveToTargetPointStep, kEnt);
  EXPECT_EQ(steer_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{4.0f, 2.0f, 7.0f, 1.0f}));
  EXPECT_EQ(ld32(kEnt + 956), 10u);
}

}  // namespace movement_steps_test
