#include "title/game/gameplay_helpers/easing.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_2.h"

namespace easing_test {

constexpr uint32_t kValue = 0x500000;
constexpr uint32_t kCurrent = 0x500100;
constexpr uint32_t kTarget = 0x500200;
constexpr uint32_t kObject = 0x510000;
constexpr uint32_t kObjectAngle = kObject + 220;
constexpr uint32_t kObjectPosition = kObject + 200;
constexpr uint32_t kObjectMatrixValid = kObject + 126;
constexpr float kTurn = 6.2831855f;
constexpr float kSentinel = 1.0e10f;

class EasingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::NormaliseMinLength, 1.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::LargeDistanceSentinel, kSentinel);
  }

  // WrapAngle: the argument folded by one turn when it lies beyond half a turn.
  FakeGuestFunction& fake_wrap() {
    return fake(guest_addr::WrapAngle, "WrapAngle").does([this](GuestContext& g, const FakeCall& k) {
      float a = k.arg_f32(0);
      float r = a;
      if (a > 3.1415927f) r = a - kTurn;
      if (a < -3.1415927f) r = a + kTurn;
      wrap_results.push_back(r);
      g.fpush(r);
    });
  }

  std::vector<float> wrap_results;
};

TEST_F(EasingTest, EaseFloatTowardsCases) {
  struct Case {
    float value, target, divisor;
    float after;
    uint8_t al;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 10.0f, 4.0f, 2.5f, 0},        // a quarter of the way
      {0.0f, 10.0f, 1.0f, 10.0f, 0},       // the whole way, yet the step was large
      {0.0f, 0.002f, 2.0f, 0.001f, 0},     // a step exactly K1 does not snap
      {0.0f, 0.0015f, 2.0f, 0.0015f, 1},   // a step below K1 snaps onto the target
      {5.0f, 4.998f, 1.0f, 4.998f, 0},     // |step| of about 0.002: no snap
      {5.0f, 4.999f, 1.0f, 4.999f, 1},     // |step| just below 0.001 as floats: snaps
      {0.0f, 1.0f, 0.0f, inf, 0},          // divisor 0: the value goes infinite
      {-1.0f, -1.0004f, 1.0f, -1.0004f, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.target);
    stf32(kValue, k.value);
    EXPECT_EQ(call_std(EaseFloatTowards, kValue, k.target, k.divisor), 0);
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(bits(ldf32(kValue)), bits(k.after));
  }
}

// The difference and the step stay on the x87 stack for the sum: -2.6158 toward 1.5494 by 6.1377,
// worked out with exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(EasingTest, EaseFloatTowardsBitExact) {
  struct Case {
    uint16_t cw;
    uint32_t value;
  } cases[] = {{0x037F, 0xBFF7F555u}, {0x007F, 0xBFF7F554u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kValue, -2.6158f);
    EXPECT_EQ(call_std(EaseFloatTowards, kValue, 1.5494f, 6.1377f), 0);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(bits(ldf32(kValue)), k.value) << k.cw;
  }
}

TEST_F(EasingTest, EaseFloatTowardsAtTheTargetWritesNothing) {
  stf32(kValue, 0.0f);
  EXPECT_EQ(call_std(EaseFloatTowards, kValue, -0.0f, 4.0f), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kValue), 0u);  // still +0.0, not the target's -0.0
}

TEST_F(EasingTest, EaseAngleTowardsAtTheTargetCallsNothing) {
  auto& wrap = fake_wrap();
  stf32(kValue, 0.0f);
  EXPECT_EQ(call_std(EaseAngleTowards, kValue, -0.0f, 4.0f), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kValue), 0u);
  EXPECT_TRUE(wrap.calls().empty());
}

TEST_F(EasingTest, EaseAngleTowardsSnapsOntoTheTargetItself) {
  auto& wrap = fake_wrap();
  stf32(kValue, 0.0f);
  EXPECT_EQ(call_std(EaseAngleTowards, kValue, kTurn, 4.0f), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(bits(ldf32(kValue)), bits(kTurn));  // one turn away, not wrapped
  ASSERT_EQ(wrap.calls().size(), 1u);
  EXPECT_EQ(wrap.call(0).arg_f32(0), kTurn);
  EXPECT_EQ(wrap.call(0).ret, guest_addr::EaseAngleTowards + 1);
}

TEST_F(EasingTest, EaseAngleTowardsEasesAndWrapsThreeTimes) {
  auto& wrap = fake_wrap();
  stf32(kValue, 0.0f);
  EXPECT_EQ(call_std(EaseAngleTowards, kValue, 1.0f, 4.0f), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kValue), 0.25f);
  ASSERT_EQ(wrap.calls().size(), 3u);
  EXPECT_EQ(wrap.call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(wrap.call(1).arg_f32(0), 1.0f);
  EXPECT_EQ(wrap.call(2).arg_f32(0), 0.25f);
  EXPECT_EQ(wrap.call(2).ret, guest_addr::EaseAngleTowards + 3);
}

TEST_F(EasingTest, EaseAngleTowardsTakesTheShortWayAndStoresAWrappedAngle) {
  fake_wrap();
  stf32(kValue, 3.0f);
  EXPECT_EQ(call_std(EaseAngleTowards, kValue, -3.0f, 1.0f), 0);
  EXPECT_EQ(c.al(), 0);
  ASSERT_EQ(wrap_results.size(), 3u);
  // d = -6 wraps to 0.2831855; added to 3.0 it crosses half a turn and is folded back.
  float w = -6.0f + kTurn;
  float eased = 3.0f + w;
  EXPECT_GT(eased, 3.1415927f);
  EXPECT_EQ(bits(ldf32(kValue)), bits(wrap_results[2]));
  EXPECT_EQ(bits(ldf32(kValue)), bits(eased - kTurn));
  EXPECT_NEAR(ldf32(kValue), -3.0f, 1e-5f);
}

TEST_F(EasingTest, StepVectorTowardsCases) {
  struct Case {
    const char* name;
    float target[3];
    float step;
    uint32_t mode;
    float after[3];
    double result;
  };
  const Case cases[] = {
      {"normalised", {3, 0, 4}, 1.0f, 2, {0.6f, 0, 0.8f}, 4.0},
      {"overshoot", {3, 0, 4}, 10.0f, 2, {6, 0, 8}, -5.0},
      {"short", {0.25f, 0.5f, 0.5f}, 2.0f, 2, {0.5f, 1.0f, 1.0f}, 0.75 - 2.0},
      {"at target", {0, 0, 0}, 1.5f, 2, {0, 0, 0}, -1.5},
      {"sentinel", {3, 0, 4}, 1.0f, 0, {0.6f, 0, 0.8f}, kSentinel},
      {"sentinel 3", {3, 0, 4}, 1.0f, 3, {0.6f, 0, 0.8f}, kSentinel},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_floats(kCurrent, {0, 0, 0, 7});
    put_floats(kTarget, {k.target[0], k.target[1], k.target[2], 99});
    EXPECT_EQ(call_std(StepVectorTowards, kCurrent, kTarget, k.step, k.mode), 0);
    EXPECT_DOUBLE_EQ(c.fpop(), k.result);
    EXPECT_EQ(floats_at(kCurrent, 4), (std::vector<float>{k.after[0], k.after[1], k.after[2], 7}));
  }
}

TEST_F(EasingTest, StepVectorTowardsMode1MeasuresAfterTheMove) {
  float x_at_call = -1;
  auto& dist = fake(guest_addr::DistanceXZ, "DistanceXZ").does([&](GuestContext& g, const FakeCall&) {
    x_at_call = ldf32(kCurrent);
    g.fpush(2.5);
  });
  put_floats(kCurrent, {1, 2, 3, 0});
  put_floats(kTarget, {4, 2, 7, 0});
  EXPECT_EQ(call_std(StepVectorTowards, kCurrent, kTarget, 2.0f, 1u), 0);
  EXPECT_EQ(c.fpop(), 2.5);
  ASSERT_EQ(dist.calls().size(), 1u);
  EXPECT_EQ(dist.call(0).args[0], kCurrent);
  EXPECT_EQ(dist.call(0).args[1], kTarget);
  EXPECT_EQ(x_at_call, 1.0f + 0.6f * 2.0f);
}

TEST_F(EasingTest, ObjectEaseRotationYWritesBackAndMarksTheMatrixStale) {
  fake_wrap();
  stf32(kObjectAngle, 0.5f);
  st8(kObjectMatrixValid, 1);
  EXPECT_EQ(call_std(Object_EaseRotationY, kObject, 0.5f, 4.0f), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ldf32(kObjectAngle), 0.5f);
  EXPECT_EQ(ld8(kObjectMatrixValid), 0u);
  st8(kObjectMatrixValid, 1);
  EXPECT_EQ(call_std(Object_EaseRotationY, kObject, 1.5f, 4.0f), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kObjectAngle), 0.75f);
  EXPECT_EQ(ld8(kObjectMatrixValid), 0u);
  EXPECT_EQ(ldf32(kObject + 216), 0.0f);
}

TEST_F(EasingTest, ObjectStepPositionTowardsCopiesAllSixteenBytes) {
  put_floats(kObjectPosition, {0, 0, 0});
  st32(kObjectPosition + 12, 0x7FA00001u);  // a signalling NaN in w survives bit for bit
  put_floats(kTarget, {3, 0, 4, 0});
  st8(kObjectMatrixValid, 1);
  EXPECT_EQ(call_std(Object_StepPositionTowards, kObject, kTarget, 1.0f, 2u), 0);
  EXPECT_DOUBLE_EQ(c.fpop(), 4.0);
  EXPECT_EQ(floats_at(kObjectPosition, 3), (std::vector<float>{0.6f, 0, 0.8f}));
  EXPECT_EQ(ld32(kObjectPosition + 12), 0x7FA00001u);
  EXPECT_EQ(ld8(kObjectMatrixValid), 0u);
}

// The eased angle at the two control words: the difference stored as a float, w / divisor kept
// on the x87 stack at 0x037F and rounded at 0x007F, the sum stored as a float. StepVectorTowards
// likewise, with dz and the length stored as floats. Expected bits from the steps evaluated apart,
// each x87 result rounded once (a double at 0x037F, a float at 0x007F).
TEST_F(EasingTest, EaseAngleAndStepVectorAtBothPrecisions) {
  fake_wrap();
  const struct {
    uint32_t cw, angle;
    uint32_t point[3];
    uint64_t left;
  } cases[] = {{0x037F, 0x3E53A06B, {0x3DF79D31, 0x3EB6AD23, 0xBD0D3FBC}, 0x40095BB290000000},
               {0x007F, 0x3E53A06C, {0x3DF79D32, 0x3EB6AD23, 0xBD0D3FC0}, 0x40095BB280000000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(kValue, -0.73f);
    EXPECT_EQ(call_std(EaseAngleTowards, kValue, 2.08f, 3.0f), 0);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(ld32(kValue), k.angle);
    put_floats(kCurrent, {0.1f, 0.2f, 0.3f, 7});
    put_floats(kTarget, {0.3f, 1.7f, -2.9f, 99});
    EXPECT_EQ(call_std(StepVectorTowards, kCurrent, kTarget, 0.37f, 2u), 0);
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), k.left);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kCurrent + 4 * i), k.point[i]) << i;
  }
}

}  // namespace easing_test
