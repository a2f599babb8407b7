#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"

namespace countdown_tick_test {

constexpr uint32_t kTimer = 0x500000;

class CountdownTickTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
  }
  void arm(float remaining, float last, float clock) {
    stf32(kTimer, remaining);
    stf32(kTimer + 4, last);
    stf32(guest_data::GameClock, clock);
  }
  uint8_t tick() {
    EXPECT_EQ(call_this(CountdownTimer_TickRunning, kTimer), 0);
    return c.al();  // only AL is the answer
  }
};

TEST_F(CountdownTickTest, IdleTimerAnswersStoppedAndKeepsItsClock) {
  for (float zero : {0.0f, -0.0f}) {
    arm(zero, 1.5f, 9.0f);
    EXPECT_EQ(tick(), 0u) << zero;
    EXPECT_EQ(ldf32(kTimer + 4), 1.5f);  // stale clock left alone
    EXPECT_EQ(std::signbit(ldf32(kTimer)), std::signbit(zero));
  }
}

struct TickCase {
  float remaining, last, clock;
  float after;
  uint8_t running;
};

TEST_F(CountdownTickTest, StepsByTheGameTimeSinceTheLastUpdate) {
  const TickCase cases[] = {
      {1.0f, 2.0f, 2.25f, 0.75f, 1},   // counts down
      {1.0f, 2.0f, 2.0f, 1.0f, 1},     // no time passed
      {0.2f, 10.0f, 10.25f, 0.0f, 0},  // crosses zero: clamped to +0.0 in the same call
      {0.5f, 3.0f, 3.5f, 0.0f, 0},     // exactly zero
      {1.0f, 5.0f, 4.0f, 2.0f, 1},     // clock behind the last update: gains time
      {-3.0f, 1.0f, 1.0f, 0.0f, 0},    // negative remaining is clamped
  };
  for (const auto& k : cases) {
    arm(k.remaining, k.last, k.clock);
    EXPECT_EQ(tick(), k.running) << k.remaining << " " << k.last << " " << k.clock;
    EXPECT_EQ(ldf32(kTimer), k.after);
    EXPECT_FALSE(std::signbit(ldf32(kTimer)));
    EXPECT_EQ(ldf32(kTimer + 4), k.clock);
  }
}

TEST_F(CountdownTickTest, RunsOutOnceThenStaysStopped) {
  arm(0.5f, 0.0f, 0.25f);
  EXPECT_EQ(tick(), 1u);
  stf32(guest_data::GameClock, 1.0f);
  EXPECT_EQ(tick(), 0u);
  EXPECT_EQ(ld32(kTimer), 0u);
  stf32(guest_data::GameClock, 2.0f);
  EXPECT_EQ(tick(), 0u);
  EXPECT_EQ(ldf32(kTimer + 4), 1.0f);  // untouched once stopped
}

TEST_F(CountdownTickTest, NaNKeepsRunning) {
  st32(kTimer, 0x7FC00000u);
  stf32(kTimer + 4, 0.0f);
  stf32(guest_data::GameClock, 4.0f);
  EXPECT_EQ(tick(), 1u);
  EXPECT_TRUE(std::isnan(ldf32(kTimer)));
  EXPECT_EQ(ldf32(kTimer + 4), 4.0f);
  EXPECT_EQ(tick(), 1u);
}

// The subtraction of the elapsed time is rounded per the precision control before the store.
TEST_F(CountdownTickTest, ElapsedTimeFollowsThePrecisionControl) {
  // clock - last = 16777217 - 0.5 needs more than 24 bits; under single precision it rounds to
  // 16777216 and the timer loses exactly that.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    arm(16777220.0f, 0.5f, 16777216.0f);
    tick();
    double elapsed = x87_rounded(cw, 16777216.0 - 0.5);
    float want = static_cast<float>(x87_rounded(cw, 16777220.0 - elapsed));
    EXPECT_EQ(ldf32(kTimer), want) << cw;
  }
}

}  // namespace countdown_tick_test
