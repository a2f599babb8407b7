#include "title/game/global_setup/ramp.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"

namespace ramp_test {

constexpr uint32_t kRamp = 0x500000;
constexpr float kMinRate = 0.001f;  // the smallest rate magnitude that moves the value (test value)
constexpr float kTopLevel = 0.99f;  // the level Ramp_IsAbove requires (test value)
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class RampTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, kMinRate);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::RampTopLevel, kTopLevel);
  }
  void put_ramp(float value, float rate, uint32_t count) {
    stf32(kRamp + Ramp::kValue, value);
    stf32(kRamp + Ramp::kRate, rate);
    st32(kRamp + Ramp::kCount, count);
  }
};

struct SetCase {
  float old_rate;
  uint32_t count_after_set;       // Ramp_Set(0.05) from count 5
  uint32_t count_after_directed;  // Ramp_SetDirected(0.05) from count 5
};

TEST_F(RampTest, ADirectionChangeRestartsTheCount) {
  const SetCase cases[] = {
      {-0.05f, 0, 5},  // falling: Set restarts, SetDirected keeps
      {0.05f, 5, 0},   // rising: Set keeps, SetDirected restarts
      {0.0f, 0, 0},    // at the threshold both restart
      {kNaN, 5, 5},    // unordered: neither restarts
  };
  for (const SetCase& k : cases) {
    put_ramp(0.5f, k.old_rate, 5);
    EXPECT_EQ(call_this(Ramp_Set, kRamp, 0.05f), 4);
    EXPECT_EQ(ld32(kRamp + Ramp::kCount), k.count_after_set) << k.old_rate;
    EXPECT_EQ(ldf32(kRamp + Ramp::kRate), 0.05f);

    put_ramp(0.5f, k.old_rate, 5);
    EXPECT_EQ(call_this(Ramp_SetDirected, kRamp, 0.05f), 4);
    EXPECT_EQ(ld32(kRamp + Ramp::kCount), k.count_after_directed) << k.old_rate;
    EXPECT_EQ(ldf32(kRamp + Ramp::kRate), -0.05f);
    EXPECT_EQ(ldf32(kRamp + Ramp::kValue), 0.5f);
  }
}

TEST_F(RampTest, SetCopiesTheRateBitsAndSetDirectedAlwaysNegates) {
  put_ramp(0.0f, 0.0f, 0);
  c.g_ecx = kRamp;
  c.push(0x7FC01234u);  // a NaN with a payload
  c.call(kTestReturn, Ramp_Set);
  EXPECT_EQ(ld32(kRamp + Ramp::kRate), 0x7FC01234u);

  put_ramp(0.0f, -1.0f, 3);
  call_this(Ramp_SetDirected, kRamp, -0.1f);  // a negative argument moves the ramp up
  EXPECT_EQ(ldf32(kRamp + Ramp::kRate), 0.1f);
  EXPECT_EQ(ld32(kRamp + Ramp::kCount), 3u);
  // A second call in a row keeps the count that the first one kept.
  put_ramp(0.0f, -1.0f, 3);
  call_this(Ramp_SetDirected, kRamp, 0.05f);
  call_this(Ramp_SetDirected, kRamp, 0.05f);
  EXPECT_EQ(ld32(kRamp + Ramp::kCount), 3u);
}

struct AdvanceCase {
  float value, rate;
  uint32_t count;
  float value_after;
  uint32_t count_after;
};

TEST_F(RampTest, AdvanceStepsAndPinsAtTheEnds) {
  const AdvanceCase cases[] = {
      {0.5f, 0.25f, 0, 0.75f, 0},    // a plain step up
      {0.5f, -0.25f, 2, 0.25f, 2},   // a plain step down
      {0.9f, 0.2f, 0, 1.0f, 1},      // past the top
      {1.0f, 0.05f, 1, 1.0f, 2},     // stays pinned: counts on
      {0.1f, -0.2f, 4, 0.0f, 5},     // past the bottom
      {0.5f, kMinRate, 7, 0.5f, 7},  // rate magnitude equal to the minimum: no step
      {0.5f, -kMinRate, 7, 0.5f, 7}, {0.5f, kNaN, 7, 0.5f, 7},  // unordered: no step
      {1.0f, 0.0f, 1, 1.0f, 1},
  };
  for (const AdvanceCase& k : cases) {
    put_ramp(k.value, k.rate, k.count);
    EXPECT_EQ(call_this(Ramp_Advance, kRamp), 0);
    EXPECT_EQ(ldf32(kRamp + Ramp::kValue), k.value_after) << k.value << " " << k.rate;
    EXPECT_EQ(ld32(kRamp + Ramp::kCount), k.count_after) << k.value << " " << k.rate;
  }
}

TEST_F(RampTest, AdvanceTestsTheSumAsTheX87HoldsIt) {
  // 1.0 + 2^-30 is above 1.0 at 53-bit precision but rounds to 1.0 at 24-bit precision.
  const float tiny = std::ldexp(1.0f, -30);
  stf32(guest_data::NormaliseMinLength, 0.0f);
  put_ramp(1.0f, tiny, 0);
  call_this(Ramp_Advance, kRamp);
  EXPECT_EQ(ldf32(kRamp + Ramp::kValue), 1.0f);
  EXPECT_EQ(ld32(kRamp + Ramp::kCount), 1u);

  c.g_fpu_cw = 0x007F;
  put_ramp(1.0f, tiny, 0);
  call_this(Ramp_Advance, kRamp);
  EXPECT_EQ(ldf32(kRamp + Ramp::kValue), 1.0f);
  EXPECT_EQ(ld32(kRamp + Ramp::kCount), 0u);
}

TEST_F(RampTest, TwoStepsPastTheTopMakeItAbove) {
  put_ramp(0.9f, 0.0f, 9);
  call_this(Ramp_Set, kRamp, 0.2f);  // was not rising: count restarts
  const uint32_t expected[] = {0, 0, 1};
  for (uint32_t step = 0; step < 3; ++step) {
    call_this(Ramp_IsAbove, kRamp);
    EXPECT_EQ(c.g_eax, expected[step]) << step;
    call_this(Ramp_Advance, kRamp);
  }
  call_this(Ramp_IsAbove, kRamp);
  EXPECT_EQ(c.g_eax, 1u);
}

struct AboveCase {
  float value;
  uint32_t count;
  uint32_t eax;
};

TEST_F(RampTest, IsAboveNeedsTheLevelAndTwoPinnedSteps) {
  const AboveCase cases[] = {
      {1.0f, 2, 1}, {kTopLevel, 2, 1},      {0.98f, 2, 0},
      {1.0f, 1, 0}, {1.0f, 0xFFFFFFFFu, 1},  // unsigned: a huge count is still at least 2
      {kNaN, 5, 0},
  };
  for (const AboveCase& k : cases) {
    put_ramp(k.value, 0.05f, k.count);
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(Ramp_IsAbove, kRamp), 0);
    EXPECT_EQ(c.g_eax, k.eax) << k.value << " " << k.count;
  }
}

}  // namespace ramp_test
