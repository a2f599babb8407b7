#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace reach_tests_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;

constexpr uint32_t kP = 0x560000;
constexpr uint32_t kChar = 0x570000;

class ReachTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kP, {0.0f, 0.0f, 5.0f, 1.0f});
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([](GuestContext& g, const FakeCall&) {
      for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    });
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = char_flags_ & k.args[0];
    });
    area_ = &fake(guest_addr::GameObject_TestPositionInArea, "Area").pops(16).returns(1);
    yaw_ = &fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.25);
    diff_ = &fake(guest_addr::AngleDifference, "Diff").returns_st0(-0.05);
  }
  uint32_t update() {
    EXPECT_EQ(call_this(GameObjectP_UpdateTargetInReach, kObj, kP), 4);
    return c.al();
  }
  uint32_t char_flags_ = 0;
  FakeGuestFunction *matrix_, *flags_, *area_, *yaw_, *diff_;
};

TEST_F(ReachTest, AdvanceLimits) {
  struct Case {
    uint32_t options;
    int32_t count_a, limit_a, count_b, limit_b;
    uint32_t a, b;
  };
  for (const Case& k : {Case{0x0, 9, 1, 9, 1, 1, 1}, Case{0x4, 0, 1, 0, 1, 0, 1}, Case{0x8, 0, 1, 1, 1, 1, 0},
                        Case{0x8, 1, 1, 0, 1, 0, 1}, Case{0x8, -2, -1, -3, 5, 1, 1}, Case{0xC, 0, 1, 9, 1, 0, 0}}) {
    st32(kObj + 1280, k.options);
    put_words(kObj + 1468, {static_cast<uint32_t>(k.limit_a), 0, static_cast<uint32_t>(k.limit_b),
                            static_cast<uint32_t>(k.count_a), static_cast<uint32_t>(k.count_b)});
    EXPECT_EQ(call_this(GameObjectP_TestAdvanceLimitA, kObj, 1u), 4);
    EXPECT_EQ(c.al(), k.a);
    EXPECT_EQ(call_this(GameObjectP_TestAdvanceLimitB, kObj, 1u), 4);
    EXPECT_EQ(c.al(), k.b);
  }
}

TEST_F(ReachTest, UpdateGates) {
  put_floats(kObj + 1368, {10.0f});
  st8(kObj + 1166, 2);
  EXPECT_EQ(update(), 1u);
  EXPECT_TRUE(call_log().empty());
  st8(kObj + 1166, 0);
  st32(kObj + 952, 0x800);
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(ld8(kObj + 1346), 0);  // the status bit is not touched by the early answers
  st32(kObj + 952, 0);
  st32(guest_data::ActiveCharacter, kChar);
  char_flags_ = 0x200;
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(flags_->call(0).args[0], 0x203u);
  char_flags_ = 0x100;
  st32(kObj + 1280, 1u << 17);
  area_->returns(0);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(area_->call(0).arg_f32(2), 5.0f);
  EXPECT_EQ(ld8(kObj + 1346), 0);
  st32(kObj + 1280, 0);
  clear_calls();
  update();
  EXPECT_EQ(area_->count(), 0u);  // with bit 17 clear the area is not asked
}

TEST_F(ReachTest, ZeroReachCountsEveryTargetAsInReach) {
  st16(kObj + 1346, 0);
  put_floats(kP, {100.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(ld8(kObj + 1346), 2);
}

TEST_F(ReachTest, UpdateStepsAlongTheFacing) {
  // Reach 3 from a point 3 ahead (-z by the step): the target at z = 5 is 2 + ... away.
  put_floats(kObj + 1360, {100.0f, 1.0f, 6.0f, 3.0f});  // +1360, +1364, +1368, +1372
  put_floats(kP, {0.0f, 0.0f, -5.0f, 1.0f});
  EXPECT_EQ(update(), 1u);  // probe at z = -3: 2 away < 6
  EXPECT_EQ(matrix_->call(0).args[0], kScene + 216);
  EXPECT_EQ(matrix_->call(0).args[1], 4u);
  EXPECT_EQ(ld8(kObj + 1346), 2);
  put_floats(kP, {0.0f, 0.0f, -9.0f, 1.0f});
  EXPECT_EQ(update(), 0u);  // exactly 6 away: out of reach
  EXPECT_EQ(ld8(kObj + 1346), 0);
  put_floats(kP, {0.0f, 0.0f, -3.0f, 8.0f});
  EXPECT_EQ(update(), 0u);  // the w difference counts: 7 away
}

TEST_F(ReachTest, UpdateWithoutStep) {
  put_floats(kObj + 1360, {4.0f, 0.0f, 6.0f, 3.0f});
  EXPECT_EQ(update(), 1u);  // +1364 zero: no step, 5 < 6
  EXPECT_EQ(matrix_->count(), 0u);
  st32(kObj + 1280, 0x4);   // hold: the radius +1360
  EXPECT_EQ(update(), 0u);
  st32(kObj + 1280, 0x8);   // limit reached
  put_words(kObj + 1468, {1});
  put_words(kObj + 1480, {1});
  EXPECT_EQ(update(), 0u);
  put_floats(kObj + 1360, {5.5f});
  EXPECT_EQ(update(), 1u);
}

// d = E - P is kept unrounded into the distance: from (-2.32, -1.45, 2.95, 1) to (-7.9, 2.2,
// -2.2, 1.3) the distance is 8.43038572 at 0x037F and the reach 0x4106E2DC itself at 0x007F,
// both not below the reach; with d rounded to floats it would be 8.43038557 at 0x037F, in reach.
// Worked out with exact fractions, each step rounded to 53 or 24 bits.
TEST_F(ReachTest, UpdateMeasuresTheUnroundedDifference) {
  put_floats(kScene + 200, {-2.32f, -1.45f, 2.95f, 1.0f});
  put_floats(kP, {-7.9f, 2.2f, -2.2f, 1.3f});
  put_floats(kObj + 1364, {0.0f});
  st32(kObj + 1368, 0x4106E2DCu);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(update(), 0u) << std::hex << cw;
  }
}

TEST_F(ReachTest, StepReach) {
  put_floats(kObj + 1356, {3.0f, 7.0f, 2.0f});  // +1356 step radius, +1360, +1364 step
  put_floats(kP, {0.0f, 0.0f, -4.0f, 1.0f});
  EXPECT_EQ(call_this(GameObjectP_TestStepReach, kObj, kP), 4);
  EXPECT_EQ(c.al(), 1u);  // probe at -2: 2 < 3
  st32(kObj + 1280, 0x4);
  EXPECT_EQ(call_this(GameObjectP_TestStepReach, kObj, kP), 4);
  EXPECT_EQ(c.al(), 1u);  // no step: 4 < 7
  put_floats(kObj + 1360, {4.0f});
  EXPECT_EQ(call_this(GameObjectP_TestStepReach, kObj, kP), 4);
  EXPECT_EQ(c.al(), 0u);
  st32(kObj + 952, 0x800);
  EXPECT_EQ(call_this(GameObjectP_TestStepReach, kObj, kP), 4);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(ReachTest, HomeReachFromTheHomePoint) {
  put_floats(kObj + 672, {0.0f, 0.0f, 10.0f, 1.0f});
  put_floats(kObj + 1400, {2.0f, 4.0f});
  st32(guest_data::ActiveCharacter, kChar);
  char_flags_ = 0x203;  // no character gate here
  EXPECT_EQ(call_this(GameObjectP_TestHomeReach, kObj, 0.0f, 0.0f, 5.0f, 1.0f), 16);
  EXPECT_EQ(c.al(), 1u);  // the probe 4 back from the home point, at 6: 1 away < 2
  put_floats(kObj + 1400, {1.0f});
  EXPECT_EQ(call_this(GameObjectP_TestHomeReach, kObj, 0.0f, 0.0f, 5.0f, 1.0f), 16);
  EXPECT_EQ(c.al(), 0u);
  put_floats(kObj + 1400, {1.5f});
  EXPECT_EQ(call_this(GameObjectP_TestHomeReach, kObj, 0.0f, 0.0f, 5.0f, 1.0f), 16);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(flags_->count(), 0u);
}

TEST_F(ReachTest, HomePointAsksTheHomeReach) {
  put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 4.0f});
  auto& home = fake(guest_addr::GameObjectP_TestHomeReach, "Home").pops(16).returns(1);
  EXPECT_EQ(call_this(GameObjectP_TestHomePoint, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(home.call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(home.call(0).arg_f32(3), 4.0f);
}

TEST_F(ReachTest, BeyondReachRatesTheFacing) {
  put_floats(kObj + 1380, {5.0f});
  put_floats(kScene + 220, {0.5f});
  EXPECT_EQ(call_this(GameObjectP_RateTargetBeyondReach, kObj, kP), 4);
  EXPECT_EQ(c.g_eax, 0u);  // exactly at the radius: inside
  put_floats(kObj + 1380, {4.0f});
  struct Case {
    double diff;
    uint32_t code;
  };
  for (const Case& k : {Case{-0.05, 3}, Case{0.5, 2}, Case{-1.0, 1}}) {
    diff_->returns_st0(k.diff);
    EXPECT_EQ(call_this(GameObjectP_RateTargetBeyondReach, kObj, kP), 4);
    EXPECT_EQ(c.g_eax, k.code);
  }
  EXPECT_EQ(yaw_->call(0).args[0], kP);
  EXPECT_EQ(diff_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(diff_->call(0).arg_f32(1), 0.25f);
}

// The distances are compared as the x87 holds them. "Below": d = (2 - 2^-22, 0, 2^-10 - 2^-34, 0),
// whose squared length is 4 - 2^-44 with 53-bit steps (the root below 2) and rounds to 4 with
// 24-bit steps (the root 2). "Above": d = (2, 0, 2^-11, 0), 4 + 2^-22 with 53-bit steps (the root
// above 2), a tie that 24-bit steps round to 4 (the root 2). Worked out with exact fractions.
constexpr float kBelowX = 0x1.000004p+0f, kBelowZ = 0x1.fffffep-11f, kAboveZ = 0x1p-11f;

TEST_F(ReachTest, StepAndHomeReachCompareTheKeptLength) {
  put_floats(kObj + 1356, {2.0f, 7.0f, 0.0f});  // step radius 2, no step
  put_floats(kObj + 672, {3.0f, 0.0f, kBelowZ, 1.0f});
  put_floats(kObj + 1400, {2.0f, 0.0f});  // home radius 2, no step
  put_floats(kScene + 200, {3.0f, 0.0f, kBelowZ, 1.0f});
  put_floats(kP, {kBelowX, 0.0f, 0.0f, 1.0f});
  for (auto [cw, in] : {std::pair<uint16_t, uint8_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(GameObjectP_TestStepReach, kObj, kP), 4);
    EXPECT_EQ(c.al(), in) << std::hex << cw;
    EXPECT_EQ(call_this(GameObjectP_TestHomeReach, kObj, kBelowX, 0.0f, 0.0f, 1.0f), 16);
    EXPECT_EQ(c.al(), in) << std::hex << cw;
  }
}

TEST_F(ReachTest, BeyondReachComparesTheKeptLength) {
  put_floats(kObj + 1380, {2.0f, 0.0f});
  put_floats(kScene + 200, {3.0f, 0.0f, kAboveZ, 1.0f});
  put_floats(kP, {1.0f, 0.0f, 0.0f, 1.0f});
  for (auto [cw, code] : {std::pair<uint16_t, uint32_t>{0x037F, 3}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(GameObjectP_RateTargetBeyondReach, kObj, kP), 4);
    EXPECT_EQ(c.g_eax, code) << std::hex << cw;
  }
}

TEST_F(ReachTest, EnterState2) {
  auto& hook = slot(43).does([](GuestContext&, const FakeCall&) { st32(kObj + 944, 7); });
  auto& survey = fake(guest_addr::GameObjectP_SurveyGroup, "Survey");
  auto& s71 = slot(71);
  EXPECT_EQ(call_this(GameObjectP_EnterState2, kObj), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot43", "Survey"}));
  st8(kObj + 1488, 1);
  st8(kObj + 608, 0x08);
  hook.does([](GuestContext&, const FakeCall&) {});
  clear_calls();
  EXPECT_EQ(call_this(GameObjectP_EnterState2, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot43", "slot71"}));
  EXPECT_EQ(survey.count(), 0u);
  EXPECT_EQ(s71.call(0).ecx, kObj);
}

TEST_F(ReachTest, TimedFlagAnswersOnce) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  EXPECT_EQ(call_this(GameObjectP_CheckTimedFlag, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(timer.count(), 0u);
  st8(kObj + 1345, 0x03);
  timer.returns(0x100);
  call_this(GameObjectP_CheckTimedFlag, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(timer.call(0).ecx, kObj + 1232);
  timer.returns(1);
  call_this(GameObjectP_CheckTimedFlag, kObj);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(kObj + 1345), 0x02);
  call_this(GameObjectP_CheckTimedFlag, kObj);
  EXPECT_EQ(c.al(), 0u);
}

class RatingTest : public ReachTest {
 protected:
  void SetUp() override {
    ReachTest::SetUp();
    cooldown_ = &fake(guest_addr::CountdownTimer_TickRunning, "Cooldown").returns(0);
    put_floats(kObj + 1412, {1.0f});
  }
  uint32_t rate(GuestFn fn, float range, bool ranged = true) {
    EXPECT_EQ(ranged ? call_this(fn, kObj, kP, range) : call_this(fn, kObj, kP), ranged ? 8 : 4);
    return c.g_eax;
  }
  FakeGuestFunction* cooldown_;
};

TEST_F(RatingTest, SteppedOptionsAndHeight) {
  put_floats(kObj + 1376, {3.0f});
  EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 2.0f), 3u);  // 5 < 6, facing 0.05
  EXPECT_EQ(ld8(kObj + 1346), 4);
  EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 1.0f), 0u);  // 5 >= 3
  EXPECT_EQ(ld8(kObj + 1346), 0);
  st32(kObj + 1280, 0x10);
  put_floats(kP, {99.0f, 99.0f, 99.0f, 1.0f});
  EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 1.0f), 3u);
  EXPECT_EQ(ld8(kObj + 1346), 4);
  st32(kObj + 1280, 0x8);
  put_words(kObj + 1472, {1});
  put_words(kObj + 1480, {1});
  EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 1.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 4);  // left set
  st32(kObj + 1280, 0);
  put_floats(kP, {0.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 2.0f), 3u);  // |d.y| = 1 passes
  put_floats(kP, {0.0f, 1.5f, 1.0f, 1.0f});
  EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 2.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 4);  // the height failure keeps the bit
  cooldown_->returns(1);
  st8(kObj + 1346, 0);
  EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 2.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 4);
  EXPECT_EQ(cooldown_->call(0).ecx, kObj + 1224);
}

// The height difference is tested unrounded: 7.7f - 0.3f lies just above its float 0x40ECCCCC,
// the tolerance here, so at 0x037F the target is too high (0, the bit kept), while at 0x007F the
// difference rounds to the tolerance itself, which passes, and the facing rates it 3.
TEST_F(RatingTest, SteppedTestsTheHeightUnrounded) {
  const struct {
    uint16_t cw;
    uint32_t answer;
  } cases[] = {{0x037F, 0u}, {0x007F, 3u}};
  put_floats(kObj + 1376, {30.0f});
  st32(kObj + 1412, 0x40ECCCCCu);
  put_floats(kScene + 200, {0.0f, 7.7f, 0.0f, 1.0f});
  put_floats(kP, {0.0f, 0.3f, 1.0f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st8(kObj + 1346, 0);
    EXPECT_EQ(rate(GameObjectP_RateTargetStepped, 1.0f), k.answer) << std::hex << k.cw;
    EXPECT_EQ(ld8(kObj + 1346), 4) << std::hex << k.cw;
  }
}

TEST_F(RatingTest, RangesAAndB) {
  put_floats(kObj + 1380, {3.0f});
  put_floats(kObj + 1408, {3.0f});
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeA, 2.0f), 0u);  // not enabled
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeB, 2.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
  st32(kObj + 952, 0x4080);
  diff_->returns_st0(0.5);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeA, 2.0f), 2u);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeB, 2.0f), 2u);
  cooldown_->returns(1);
  st8(kObj + 1346, 0);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeB, 2.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);  // B: the cooldown comes before the engaged bit
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeA, 2.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 4);  // A sets it first
  cooldown_->returns(0);
  put_floats(kObj + 1380, {0.0f});
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeB, 2.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
  st32(guest_data::ActiveCharacter, kChar);
  char_flags_ = 0x100;
  st8(kObj + 1346, 0);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRangeA, 2.0f), 0u);
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
}

TEST_F(RatingTest, RangesAndFixedReachCompareTheKeptLength) {
  // The "below" offset of the reach tests against reaches of 2: range 1 × 2 for A and B, 0.5 × 4
  // for the fixed reach.
  st32(kObj + 952, 0x4088);
  put_floats(kObj + 1380, {2.0f});
  put_floats(kObj + 1408, {2.0f});
  put_floats(guest_data::FloatFour, {4.0f});
  put_floats(kObj + 1376, {0.5f});
  put_floats(kScene + 200, {3.0f, 0.0f, kBelowZ, 1.0f});
  put_floats(kP, {kBelowX, 0.0f, 0.0f, 1.0f});
  for (auto [cw, code] : {std::pair<uint16_t, uint32_t>{0x037F, 3}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(rate(GameObjectP_RateTargetInRangeA, 1.0f), code) << std::hex << cw;
    EXPECT_EQ(rate(GameObjectP_RateTargetInRangeB, 1.0f), code) << std::hex << cw;
    EXPECT_EQ(rate(GameObjectP_RateTargetFixedReach, 0.0f, false), code) << std::hex << cw;
  }
}

TEST_F(RatingTest, FixedReach) {
  put_floats(guest_data::FloatFour, {4.0f});
  put_floats(kObj + 1376, {1.5f});  // reach 6
  EXPECT_EQ(rate(GameObjectP_RateTargetFixedReach, 0.0f, false), 0u);
  st32(kObj + 952, 0x8);
  diff_->returns_st0(2.0);
  EXPECT_EQ(rate(GameObjectP_RateTargetFixedReach, 0.0f, false), 1u);
  st32(kObj + 1280, 0x20);
  area_->returns(0);
  st8(kObj + 1346, 0);
  EXPECT_EQ(rate(GameObjectP_RateTargetFixedReach, 0.0f, false), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
  area_->returns(1);
  put_floats(kP, {0.0f, -1.25f, 1.0f, 1.0f});
  EXPECT_EQ(rate(GameObjectP_RateTargetFixedReach, 0.0f, false), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);  // the height failure clears the bit
  EXPECT_EQ(cooldown_->count(), 0u);
}

TEST_F(RatingTest, Ring) {
  auto& elevation = fake(guest_addr::GameObject_ElevationToPoint, "Elevation").pops(4).returns_st0(0.1);
  put_floats(guest_data::Float_2F61A8, {0.5f});
  put_floats(kObj + 1388, {3.0f, 1.0f, 1.0f});  // outer, inner, step +1
  st32(kObj + 952, 0x40);
  put_floats(kP, {0.0f, 50.0f, 4.0f, 9.0f});    // only x and z count: 3 from the probe at z = 1
  EXPECT_EQ(rate(GameObjectP_RateTargetInRing, 2.0f), 3u);
  EXPECT_EQ(ld8(kObj + 1346), 8);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRing, 1.0f), 0u);  // 3 is not below 3
  EXPECT_EQ(ld8(kObj + 1346), 0);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRing, 3.0f), 0u);  // 3 is not above the inner 3
  diff_->returns_st0(1.6);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRing, 2.0f), 1u);
  elevation.returns_st0(-0.5);
  EXPECT_EQ(rate(GameObjectP_RateTargetInRing, 2.0f), 0u);
  EXPECT_EQ(ld8(kObj + 1346), 0);
}

// The ratings keep the stepped probe point on the x87 stack: from (0.13, 0, -0.84) stepped 4.13
// along z to the target (0.1, 0, 3.7) the ground distance is 0.411096003 at 0x037F, above the
// inner bound 0x3ED27B2B (in the ring: 3), and at 0x007F the bound itself (not above it: 0); with
// the probe rounded to a float first it would be 0.411095943 at 0x037F, inside the inner bound.
// Worked out with exact fractions, each step rounded to 53 or 24 bits.
TEST_F(RatingTest, RingFromTheUnroundedProbe) {
  const struct {
    uint16_t cw;
    uint32_t answer;
  } cases[] = {{0x037F, 3u}, {0x007F, 0u}};
  fake(guest_addr::GameObject_ElevationToPoint, "Elevation").pops(4).returns_st0(0.1);
  put_floats(guest_data::Float_2F61A8, {0.5f});
  put_floats(kObj + 1388, {9.0f});
  st32(kObj + 1392, 0x3ED27B2Bu);
  put_floats(kObj + 1396, {4.13f});
  st32(kObj + 952, 0x40);
  put_floats(kScene + 200, {0.13f, 0.0f, -0.84f, 1.0f});
  put_floats(kP, {0.1f, 0.0f, 3.7f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(rate(GameObjectP_RateTargetInRing, 1.0f), k.answer) << std::hex << k.cw;
  }
}

}  // namespace reach_tests_test
