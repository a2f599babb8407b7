#include <bit>
#include <cmath>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace input_easing_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kValue = 0x510000;

class InputEasingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
  }
  float step(float current, float target, float divisor, float max_step) {
    stf32(kValue, current);
    EXPECT_EQ(call_std(CharacterA_StepTowardsClamped, kValue, target, divisor, max_step), 0);
    EXPECT_EQ(ldf32(kValue), current);  // only read
    return static_cast<float>(c.fpop());
  }
};

// The difference, the quotient, the step and the sum all stay on the x87 stack, and the sum is
// the ST0 answer: its double shows each rounding. Expected doubles from a model of the steps with
// exact fractions, each rounded to 53 or 24 bits as the control word says.
TEST_F(InputEasingTest, StepTowardsKeepsEveryStep) {
  const std::pair<uint16_t, double> cases[] = {{0x037F, 0x1.94781df0bcc36p-2},
                                               {0x007F, 0x1.94781cp-2}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    stf32(kValue, 0x1.f18ebcp-3f);
    EXPECT_EQ(call_std(CharacterA_StepTowardsClamped, kValue, 0x1.b68034p-1f, 0x1.023eb2p+2f, 1.0f), 0);
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), std::bit_cast<uint64_t>(want));
  }
}

TEST_F(InputEasingTest, Action1ActiveAsksPressedOrHeld) {
  auto& pressed = fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
  auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0x00000102u);
  // Held but not newly pressed: pressed asks 0, held asks 1.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_IsAction1Active, kChar, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  ASSERT_EQ(pressed.count(), 1u);
  EXPECT_EQ(pressed.call(0).ecx, kChar);
  EXPECT_EQ(pressed.call(0).args[0], 1u);
  EXPECT_EQ(pressed.call(0).ret, guest_addr::Character_IsAction1Active + 1);
  EXPECT_EQ(held.count(), 0u);

  EXPECT_EQ(call_this(Character_IsAction1Active, kChar, 0u), 4);
  EXPECT_EQ(c.al(), 1u);  // AL 2 normalised to 1
  ASSERT_EQ(held.count(), 1u);
  EXPECT_EQ(held.call(0).args[0], 1u);
  EXPECT_EQ(held.call(0).ret, guest_addr::Character_IsAction1Active + 2);
  EXPECT_EQ(pressed.count(), 1u);
}

TEST_F(InputEasingTest, HeldWithBit1000IsGuardedByBothProgressValues) {
  struct Case {
    uint32_t bits;
    float value;
    uint32_t held;
    uint8_t answer;
    size_t asks;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0xFFFFEFFFu, 5.0f, 1, 0, 0},  // bit clear: never asks
      {0x1000u, 0.001f, 1, 0, 0},    // equal to the bound is not above it
      {0x1000u, nan, 1, 0, 0},       // unordered counts as not above
      {0x1000u, 0.5f, 0, 0, 1},
      {0x1000u, 0.5f, 0x80u, 1, 1},
  };
  for (const Case& k : cases) {
    auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(k.held);
    st32(guest_data::ProgressDerivedBits, k.bits);
    stf32(guest_data::ProgressCountdown1, k.value);
    c.g_eax = 0x55u;
    EXPECT_EQ(call_this(CharacterA_IsAction1HeldWithBit1000, kChar), 0);
    EXPECT_EQ(c.al(), k.answer) << k.bits << " " << k.value;
    ASSERT_EQ(held.count(), k.asks);
    if (k.asks) {
      EXPECT_EQ(held.call(0).ecx, kChar);
      EXPECT_EQ(held.call(0).args[0], 1u);
    }
  }
}

TEST_F(InputEasingTest, StepTowardsClampedLimitsTheStep) {
  struct Case {
    float current, target, divisor, max_step, result;
  };
  const Case cases[] = {
      {1.0f, 5.0f, 2.0f, 10.0f, 3.0f},   // (5-1) x (1/2) = 2
      {1.0f, 5.0f, 2.0f, 2.0f, 3.0f},    // step equal to the limit is not clamped
      {1.0f, 5.0f, 2.0f, 1.5f, 2.5f},    // clamped to +max
      {1.0f, -5.0f, 2.0f, 1.0f, 0.0f},   // step -3 clamped to -max
      {2.0f, 2.0f, 4.0f, 0.0f, 2.0f},    // no difference
      {0.0f, 1.0f, 4.0f, 1.0f, 0.25f},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(step(k.current, k.target, k.divisor, k.max_step), k.result)
        << k.current << " " << k.target << " " << k.max_step;
  }
}

TEST_F(InputEasingTest, StepTowardsClampedSignComesFromTheZeroReference) {
  // The sign test compares against the title's constant, not against 0.
  stf32(guest_data::FloatZero, 5.0f);
  EXPECT_EQ(step(0.0f, 4.0f, 1.0f, 1.0f), -1.0f);
}

TEST_F(InputEasingTest, StepTowardsClampedPassesANaNStep) {
  float r = step(1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);
  EXPECT_TRUE(std::isnan(r));
}

}  // namespace input_easing_test
