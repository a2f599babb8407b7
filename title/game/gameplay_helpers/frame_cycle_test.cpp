#include <cstdint>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace frame_cycle_test {

class FrameCycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatZero, 0.0f);
  }
  double delay(int32_t counter, int32_t phase, int32_t period) {
    st32(guest_data::SteppedFrameCount, static_cast<uint32_t>(counter));
    EXPECT_EQ(call_std(FramesUntilCyclePoint, static_cast<uint32_t>(phase), static_cast<uint32_t>(period)), 0);
    return c.fpop();
  }
};

TEST_F(FrameCycleTest, DelayCases) {
  // 0.1f = 0.100000001490116; 300 x 0.1f x 3 = 90.0000013411045 at 64 bits, and 90 at 24 bits,
  // where 300 x 0.1f rounds to 30.
  constexpr double kTarget64 = 90.0000013411045;
  struct Case {
    uint16_t cw;
    int32_t counter, phase, period;
    double want;
  };
  const Case cases[] = {
      {0x037F, 0, 3, 300, kTarget64},
      {0x037F, 600, 3, 300, kTarget64},             // an exact multiple: as at 0
      {0x037F, 650, 3, 300, kTarget64 - 50},        // 50 frames into the cycle
      {0x037F, 250, 3, 300, kTarget64 - 250 + 300}, // the point is behind: one period on
      {0x037F, 10, 0, 300, 290},                    // phase 0
      {0x037F, 0, -7, 300, 300 - 210.0000031292439},
      {0x037F, 0, 15, 300, 450.000006705523},       // no upper bound
      {0x007F, 0, 3, 300, 90},
      {0x007F, 650, 3, 300, 40},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.counter);
    c.g_fpu_cw = k.cw;
    EXPECT_NEAR(delay(k.counter, k.phase, k.period), k.want, 1e-9);
  }
}

TEST_F(FrameCycleTest, ResultsAreExactAt24Bits) {
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(delay(250, 3, 300), 140.0);
}

TEST_F(FrameCycleTest, PeriodsWithoutACycleReturn) {
  for (int32_t period : {0, -300}) {
    SCOPED_TRACE(period);
    delay(10, 3, period);
  }
  // A far-negative point that a one-frame period cannot move at 24 bits.
  c.g_fpu_cw = 0x007F;
  EXPECT_LT(delay(0, INT32_MIN, 1), 0.0);
}

}  // namespace frame_cycle_test
