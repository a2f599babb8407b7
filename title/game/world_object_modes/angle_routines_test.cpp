#include <cmath>
#include <numbers>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace angle_routines_test {

constexpr float kPi = std::numbers::pi_v<float>;

class AngleRoutinesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
  }
  // A stand-in wrap that folds the angle into (-pi, pi] by one whole turn.
  FakeGuestFunction& fake_wrap() {
    return fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& k) {
      float a = k.arg_f32(0);
      double r = a;
      if (a > kPi) r = static_cast<double>(a) - 2.0 * std::numbers::pi;
      if (a < -kPi) r = static_cast<double>(a) + 2.0 * std::numbers::pi;
      g.fpush(static_cast<float>(r));
    });
  }
  double approach(float current, float target, float rate, float max_step) {
    EXPECT_EQ(call_std(ApproachAngle, current, target, rate, max_step), 0);  // cdecl
    return c.fpop();
  }
};

TEST_F(AngleRoutinesTest, ApproachTakesTheScaledWrappedDifference) {
  auto& wrap = fake_wrap();
  struct Case { float current, target, rate, max_step; double expect; };
  const Case cases[] = {
      {0.5f, 1.0f, 0.5f, 1.0f, 0.75},         // a quarter of the way, well inside the limit
      {1.0f, 0.0f, 1.0f, 2.0f, 0.0},          // rate 1 reaches the target
      {0.0f, 3.0f, 1.0f, 0.5f, 0.5},          // limited to +maxStep
      {0.0f, -3.0f, 1.0f, 0.5f, -0.5},        // limited to -maxStep
      {0.0f, 0.5f, 1.0f, 0.5f, 0.5},          // |step| equal to the limit keeps the step
  };
  for (const Case& k : cases) {
    wrap.clear();
    EXPECT_DOUBLE_EQ(approach(k.current, k.target, k.rate, k.max_step), k.expect) << k.target;
    ASSERT_EQ(wrap.count(), 1u);
    EXPECT_EQ(wrap.call(0).arg_f32(0), k.target - k.current);
  }
}

// The difference goes to WrapAngle as a float; the step and the sum stay on the x87 stack: from 0.7
// towards 2.3 at rate 0.3 the result is current + d x rate, rounded to 53 or 24 bits per step
// (worked out with exact fractions).
TEST_F(AngleRoutinesTest, ApproachIsBitExactAtBothPrecisions) {
  auto& wrap = fake_wrap();
  c.g_fpu_cw = 0x037F;
  EXPECT_EQ(approach(0.7f, 2.3f, 0.3f, 1.0f), 0x1.2e147a851eb8p+0);
  EXPECT_EQ(wrap.call(0).args[0], 0x3FCCCCCCu);
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(approach(0.7f, 2.3f, 0.3f, 1.0f), 0x1.2e147ap+0);
}

TEST_F(AngleRoutinesTest, ApproachGoesTheShortWayAndIsNotWrappedAgain) {
  fake_wrap();
  // From 3.0 to -3.0: the wrapped difference is 2*pi - 6 (about 0.283), so the angle grows past pi.
  double r = approach(3.0f, -3.0f, 1.0f, 1.0f);
  float d = static_cast<float>(-6.0 + 2.0 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(r, static_cast<double>(d) + 3.0);
  EXPECT_GT(r, std::numbers::pi);
}

TEST_F(AngleRoutinesTest, ApproachKeepsTheStepWhenTheLimitIsNaN) {
  fake_wrap();
  EXPECT_DOUBLE_EQ(approach(0.0f, 1.0f, 1.0f, std::nanf("")), 1.0);
}

TEST_F(AngleRoutinesTest, ApproachSignTestUsesTheZeroConstant) {
  fake_wrap();
  stf32(guest_data::FloatZero, -10.0f);  // a step of -3 is then not below it: +maxStep
  EXPECT_DOUBLE_EQ(approach(0.0f, -3.0f, 1.0f, 0.5f), 0.5);
}

TEST_F(AngleRoutinesTest, ClampedArcSinHoldsTheArgument) {
  auto& asin = fake(guest_addr::Crt_asin, "asin").does([](GuestContext& g, const FakeCall&) {
    g.st(0) = std::asin(g.st(0));
  });
  struct Case { float x; double arg; };
  const Case cases[] = {{0.5f, 0.5}, {1.0f, 1.0}, {1.5f, 1.0}, {-1.0f, -1.0}, {-7.0f, -1.0}};
  for (const Case& k : cases) {
    asin.clear();
    EXPECT_EQ(call_std(ClampedArcSin, k.x), 0);
    ASSERT_EQ(asin.count(), 1u);
    EXPECT_EQ(asin.call(0).st0, k.arg) << k.x;
    EXPECT_DOUBLE_EQ(c.fpop(), std::asin(k.arg));
  }
  asin.clear();
  call_std(ClampedArcSin, std::nanf(""));
  EXPECT_TRUE(std::isnan(asin.call(0).st0));
  EXPECT_TRUE(std::isnan(c.fpop()));
}

TEST_F(AngleRoutinesTest, ClampedArcSinComparesWithTheImageBounds) {
  fake(guest_addr::Crt_asin, "asin");
  stf32(guest_data::FloatOne, 0.25f);
  call_std(ClampedArcSin, 0.5f);
  EXPECT_EQ(c.fpop(), 1.0);  // replaced by exactly 1.0, not by the bound
}

}  // namespace angle_routines_test
