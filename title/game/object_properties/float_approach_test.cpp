#include <cmath>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_properties.h"

namespace float_approach_test {

constexpr uint32_t kValue = 0x500000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class FloatApproachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
  }
  // Runs MoveFloatTowards on a value at kValue; answers ST0 (popped), the value is left stored.
  double move(float value, float target, float max_step) {
    stf32(kValue, value);
    EXPECT_EQ(call_std(MoveFloatTowards, kValue, target, max_step), 0);
    return c.fpop();
  }
  double damped(float current, float target, float divisor, float limit) {
    EXPECT_EQ(call_std(DampedStepTowards, current, target, divisor, limit), 0);
    return c.fpop();
  }
};

struct MoveCase {
  float value, target, max_step, expected;
};

TEST_F(FloatApproachTest, MoveTakesAFixedStepOrLandsOnTheTarget) {
  const MoveCase cases[] = {
      {1.0f, 5.0f, 2.0f, 3.0f},     // two towards a far target
      {1.0f, 5.0f, -2.0f, 3.0f},    // the sign of the step size never matters
      {5.0f, 1.0f, 1.5f, 3.5f},     // downwards
      {5.0f, 1.0f, -1.5f, 3.5f},
      {1.0f, 2.0f, 3.0f, 2.0f},     // within reach: lands on the target
      {2.0f, -1.0f, 10.0f, -1.0f},
      {1.0f, 3.0f, -2.0f, 3.0f},    // exactly the distance
      {4.0f, 9.0f, 0.0f, 4.0f},     // no step
      {1.0f, 1.0f, 2.0f, 1.0f},     // already there
      {1.0f, kNaN, 0.5f, 1.5f},     // an unordered distance steps upwards
  };
  for (const MoveCase& k : cases) {
    double st0 = move(k.value, k.target, k.max_step);
    EXPECT_EQ(st0, static_cast<double>(k.expected)) << k.value << " -> " << k.target;
    EXPECT_EQ(bits(ldf32(kValue)), bits(k.expected)) << k.value << " -> " << k.target;
  }
}

TEST_F(FloatApproachTest, MoveWithNaNsStaysNaN) {
  EXPECT_TRUE(std::isnan(move(kNaN, 2.0f, 1.0f)));
  EXPECT_TRUE(std::isnan(ldf32(kValue)));
  EXPECT_TRUE(std::isnan(move(1.0f, 2.0f, kNaN)));
  EXPECT_TRUE(std::isnan(ldf32(kValue)));
}

TEST_F(FloatApproachTest, MoveRoundsAtThePrecisionTheControlWordSets) {
  // 0.1 + 1e8 needs more than 24 bits: the single-precision sum is 1e8 itself.
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(move(0.1f, 1e8f, 1e9f), 1e8);
  EXPECT_EQ(ldf32(kValue), 1e8f);
  c.g_fpu_cw = 0x037F;
  double st0 = move(0.1f, 1e8f, 1e9f);
  EXPECT_GT(st0, 1e8);
  EXPECT_LT(st0, 1e8 + 1.0);
  EXPECT_EQ(ldf32(kValue), 1e8f);  // the stored float loses it again
}

struct DampedCase {
  float current, target, divisor, limit, expected;
};

TEST_F(FloatApproachTest, DampedStepCoversAShareAndIsBounded) {
  const DampedCase cases[] = {
      {0.0f, 9.0f, 3.0f, 10.0f, 3.0f},     // a third of the way
      {0.0f, 9.0f, 3.0f, 2.0f, 2.0f},      // bounded upwards
      {10.0f, 1.0f, 3.0f, 1.0f, 9.0f},     // bounded downwards
      {10.0f, 1.0f, 3.0f, 5.0f, 7.0f},
      {2.0f, 7.0f, 1.0f, 100.0f, 7.0f},    // the whole way in one step
      {0.0f, 6.0f, 3.0f, 2.0f, 2.0f},      // a step equal to the bound
      {1.0f, 3.0f, 0.0f, 0.5f, 1.5f},      // infinite step, bounded by its sign
      {1.0f, -3.0f, 0.0f, 0.5f, 0.5f},
      {1.0f, 4.0f, 3.0f, -0.5f, 0.5f},     // a negative bound: current + limit for a rise
      {1.0f, -2.0f, 3.0f, -0.5f, 1.5f},    // and current - limit for a fall
      {0.0f, 9.0f, 3.0f, kNaN, 3.0f},      // an unordered bound never clamps
      {0.0f, 9.0f, 3.0f, kInf, 3.0f},
  };
  for (const DampedCase& k : cases) {
    EXPECT_EQ(damped(k.current, k.target, k.divisor, k.limit), static_cast<double>(k.expected))
        << k.current << " -> " << k.target << " / " << k.divisor << " limit " << k.limit;
  }
}

TEST_F(FloatApproachTest, DampedStepWithNoDistanceAndNoDivisorIsNaN) {
  EXPECT_TRUE(std::isnan(damped(2.0f, 2.0f, 0.0f, 1.0f)));
}

TEST_F(FloatApproachTest, DampedStepStoresNothing) {
  put_words(kValue, {0xA5A5A5A5u});
  damped(0.0f, 9.0f, 3.0f, 10.0f);
  EXPECT_EQ(ld32(kValue), 0xA5A5A5A5u);
}

TEST_F(FloatApproachTest, DampedStepRoundsAtThePrecisionTheControlWordSets) {
  // 1/3 rounded to a float is 0.3333333432674407958984375.
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(damped(0.0f, 1.0f, 3.0f, 10.0f), 0.3333333432674407958984375);
  c.g_fpu_cw = 0x037F;
  EXPECT_EQ(damped(0.0f, 1.0f, 3.0f, 10.0f), 1.0 / 3.0);
}

}  // namespace float_approach_test
