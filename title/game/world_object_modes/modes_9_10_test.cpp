#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/speed_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_a_states_3.h"

namespace modes_9_10_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;

class Modes910Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_3090D0, 2.0f);
    stf32(guest_data::FloatQuarter, 1.0f);
    stf32(guest_data::FloatTenth, 0.25f);
    stf32(guest_data::Float_315088, 0.5f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatEighth, 0.125f);
    st32(kObj + 4, kScene);
    st32(guest_data::ActiveCharacter, kChar);
    moved_ = &fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(1.0);
    turn_a_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, "turnA").pops(8).returns_st0(3.0);
    turn_b_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, "turnB").pops(12).returns_st0(3.0);
    turn_c_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, "turnC").pops(8).returns_st0(3.0);
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
  }
  FakeGuestFunction *moved_, *turn_a_, *turn_b_, *turn_c_, *enter_;
};

TEST_F(Modes910Test, Mode9EnterComputesTheSpeedFirst) {
  st32(kObj + 1208, 1);
  EXPECT_EQ(call_this(ThirteenModeObject_Mode9, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"moved"}));
  EXPECT_EQ(moved_->call(0).ecx, kChar);
  EXPECT_EQ(call_this(ThirteenModeObject_Mode9, kObj, 2u), 4);
  EXPECT_EQ(moved_->count(), 2u);
  EXPECT_EQ(turn_a_->count() + turn_b_->count(), 0u);
}

// The speed is compared as the x87 holds it and stored as the float argument after the choice:
// v = (0.5 + 2^-31) x 2 lies above the floor test 1 at 53 bits and is the speed, 1.0 once stored;
// at 24 bits the product is 1.0 itself and the floor applies.
TEST_F(Modes910Test, Mode9SpeedJustAboveTheFloorAtEachPrecision) {
  moved_->returns_st0(0x1.00000001p-1);
  EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *turn_a_, 1,
                                                       [&] { call_this(ThirteenModeObject_Mode9, kObj, 0u); }),
            std::make_pair(1.0f, 0.25f));
}

TEST_F(Modes910Test, Mode9FliesThenFacesTheSecondPoint) {
  call_this(ThirteenModeObject_Mode9, kObj, 0u);
  ASSERT_EQ(turn_a_->count(), 1u);
  EXPECT_EQ(turn_a_->call(0).args[0], kObj + 3128);
  EXPECT_EQ(turn_a_->call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  turn_a_->returns_st0(0.125);  // within the arrival distance: arrived in this step
  fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0.25);  // v = 0.5: 0.25
  call_this(ThirteenModeObject_Mode9, kObj, 0u);
  EXPECT_EQ(turn_a_->call(1).arg_f32(1), 0.25f);
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  call_this(ThirteenModeObject_Mode9, kObj, 0u);
  ASSERT_EQ(turn_b_->count(), 1u);
  EXPECT_EQ(turn_b_->call(0).args[0], kObj + 3128);
  EXPECT_EQ(turn_b_->call(0).args[1], kObj + 3144);
  EXPECT_EQ(turn_a_->count(), 2u);
}

class Mode10Test : public Modes910Test {
 protected:
  void SetUp() override {
    Modes910Test::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    st32(kObj + 1188, 10);
    st32(kObj + 3060, 0x1E000005);
    init_ = &fake(guest_addr::PointListQuery_Init, "init").pops(16).returns(0);
    get_ = &fake(guest_addr::PointListQuery_GetCurrentPoint, "get").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          if (have_point_) put_floats(k.args[0], {next_x_, 0.0f, 0.0f, 0.0f});
          g.set_al(have_point_ ? 1 : 0);
        });
    advance_ = &fake(guest_addr::PointListQuery_Advance, "advance").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(can_advance_ ? 1 : 0); });
    end_ = &fake(guest_addr::PointListQuery_DistanceToEnd, "end").pops(4).returns_st0(100.0);
    approach_ = &fake(guest_addr::ApproachAngle, "approach").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(1)); });
  }
  bool have_point_ = true;
  bool can_advance_ = true;
  float next_x_ = 4.0f;
  FakeGuestFunction *init_, *get_, *advance_, *end_, *approach_;
};

TEST_F(Mode10Test, EnterTakesTheFirstPoint) {
  put_floats(kObj + 3128, {9.0f, 9.0f, 9.0f, 9.0f});
  st32(kObj + 1208, 1);
  EXPECT_EQ(call_this(ThirteenModeObject_Mode10, kObj, 1u), 4);
  EXPECT_EQ(init_->call(0).ecx, kObj + 1264);
  EXPECT_EQ(init_->call(0).args[0], 0x1E000005u);
  EXPECT_EQ(init_->call(0).args[1], 0u);
  EXPECT_EQ(get_->call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kObj + 3128, 4), (std::vector<float>{4.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(enter_->count(), 0u);
}

TEST_F(Mode10Test, AnUnusableListFallsBackToMode3) {
  init_->returns(0xFFFFFFFF);
  call_this(ThirteenModeObject_Mode10, kObj, 1u);
  EXPECT_EQ(get_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  EXPECT_EQ(enter_->count(), 1u);
  call_this(ThirteenModeObject_Mode10, kObj, 1u);  // already in mode 3: no enter
  EXPECT_EQ(enter_->count(), 1u);
  init_->returns(0);
  have_point_ = false;
  st32(kObj + 1188, 10);
  call_this(ThirteenModeObject_Mode10, kObj, 1u);
  EXPECT_EQ(enter_->count(), 2u);
}

TEST_F(Mode10Test, StepTurnsAndMovesTowardsThePoint) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kObj + 3128, {3.0f, 0.0f, 4.0f, 0.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(ThirteenModeObject_Mode10, kObj, 0u), 4);
  // d = P - target = (-3, 0, -4): heading atan2(-3, -4).
  EXPECT_NEAR(approach_->call(0).arg_f32(1), std::atan2(-3.0, -4.0), 1e-6);
  EXPECT_EQ(approach_->call(0).arg_f32(2), 0.1f);
  EXPECT_NEAR(approach_->call(0).arg_f32(3), 0.07853982f, 1e-9);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(advance_->count(), 0u);
  // Far from the end: v = 100 x 0.5 x 0.125 = 6.25 >= 0.125, limit 0.125.
  EXPECT_EQ(turn_c_->call(0).arg_f32(1), 0.125f);
  EXPECT_EQ(turn_c_->call(0).args[0], kObj + 3128);
}

// The heading is the unrounded arctangent stored once, the same at every control word: the float
// nearest atan2(-3, -4) (0xC01FE0BB, worked out with Python's atan2); the turn step is pi / 40 as
// the f32 0x3DA0D97C.
TEST_F(Mode10Test, TheHeadingIsTheStoredArctangent) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kObj + 3128, {3.0f, 0.0f, 4.0f, 0.0f});
  for (uint16_t cw : {0x037F, 0x007F}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    approach_->clear();
    call_this(ThirteenModeObject_Mode10, kObj, 0u);
    EXPECT_EQ(approach_->call(0).args[1], 0xC01FE0BBu);
    EXPECT_EQ(approach_->call(0).args[3], 0x3DA0D97Cu);
  }
}

// The distance to the point stays on the x87 stack for the compare with the reach threshold: a
// model of the steps (exact fractions, each x87 step rounded to 53 or 24 bits as the control word
// says, d kept) gives 3.26963298727... at 53 bits and 3.26963329315... at 24 bits, and the
// threshold is the float between them.
TEST_F(Mode10Test, TheDistanceIsKeptForTheReachTest) {
  put_floats(kScene + 200, {-2.29f, 2.81f, -0.55f, 0.0f});
  stf32(guest_data::Float_315088, 0x1.a28356p+1f);
  const std::pair<uint16_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, advances] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    advance_->clear();
    put_floats(kObj + 3128, {-1.49f, 0.25f, -2.42f, 0.0f});
    call_this(ThirteenModeObject_Mode10, kObj, 0u);
    EXPECT_EQ(advance_->count(), advances);
  }
}

// d = P - target is not stored: the object at z 2^-24 and the point at z 10 are 10 - 2^-24
// apart, within the reach 10 at 0x037F (the list advances); rounded to 24 bits the distance is 10,
// not below, at 0x007F.
TEST_F(Mode10Test, TheReachTakesTheDifferenceUnstored) {
  stf32(guest_data::Float_315088, 10.0f);
  const std::pair<uint16_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, advances] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    advance_->clear();
    put_floats(kScene + 200, {0.0f, 0.0f, 0x1.0p-24f, 0.0f});
    put_floats(kObj + 3128, {0.0f, 0.0f, 10.0f, 0.0f});
    call_this(ThirteenModeObject_Mode10, kObj, 0u);
    EXPECT_EQ(advance_->count(), advances);
  }
}

TEST_F(Mode10Test, NearTheLastPointTheLimitFallsWithTheDistance) {
  put_floats(kObj + 3128, {3.0f, 0.0f, 4.0f, 0.0f});
  end_->returns_st0(1.0);  // v = 0.0625
  call_this(ThirteenModeObject_Mode10, kObj, 0u);
  EXPECT_EQ(turn_c_->call(0).arg_f32(1), 0.0625f);
}

// The limit is compared as the x87 holds it and stored after the choice: with the threshold at
// 0.1f, v = (2 - 2^-29) x 0.5 x 0.1f lies just below it at 53 bits and is the limit, 0.1f once
// stored; at 24 bits the half rounds to 1 and v is 0.1f itself, so the end limit 0.125 applies.
TEST_F(Mode10Test, LimitJustBelowTheThresholdAtEachPrecision) {
  put_floats(kObj + 3128, {3.0f, 0.0f, 4.0f, 0.0f});
  stf32(guest_data::FloatEighth, 0.1f);
  end_->returns_st0(0x1.fffffffp+0);
  EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *turn_c_, 1,
                                                       [&] { call_this(ThirteenModeObject_Mode10, kObj, 0u); }),
            std::make_pair(0.1f, 0.125f));
}

TEST_F(Mode10Test, ReachingAPointAdvancesOrEnds) {
  put_floats(kScene + 200, {3.0f, 0.0f, 4.25f, 0.0f});
  put_floats(kObj + 3128, {3.0f, 0.0f, 4.0f, 0.0f});
  next_x_ = 8.0f;
  call_this(ThirteenModeObject_Mode10, kObj, 0u);
  EXPECT_EQ(advance_->count(), 1u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(ldf32(kObj + 3128), 8.0f);
  EXPECT_EQ(turn_c_->count(), 1u);
  // The last point: step 1, the point fetched again, and the move still runs.
  put_floats(kObj + 3128, {3.0f, 0.0f, 4.0f, 0.0f});
  can_advance_ = false;
  call_this(ThirteenModeObject_Mode10, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(turn_c_->count(), 2u);
  // Step 1: nothing at all.
  clear_calls();
  call_this(ThirteenModeObject_Mode10, kObj, 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Mode10Test, ALostListAfterAReachedPointFallsBack) {
  put_floats(kScene + 200, {3.0f, 0.0f, 4.25f, 0.0f});
  put_floats(kObj + 3128, {3.0f, 0.0f, 4.0f, 0.0f});
  have_point_ = false;
  call_this(ThirteenModeObject_Mode10, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  EXPECT_EQ(turn_c_->count(), 0u);
}

}  // namespace modes_9_10_test
