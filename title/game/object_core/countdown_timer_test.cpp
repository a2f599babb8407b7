#include "title/game/object_core/countdown_timer.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace countdown_timer_test {

constexpr uint32_t kTimer = 0x500000;
constexpr uint32_t kTimer2 = 0x500010;

class CountdownTimerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
  }
  void start(uint32_t timer, float duration, float clock) {
    stf32(timer, duration);
    stf32(timer + 4, clock);
  }
  uint8_t update(uint32_t timer) {
    c.g_eax = 0xFFFFFF55u;
    EXPECT_EQ(call_this(CountdownTimer_Update, timer), 0);
    return c.al();
  }
};

TEST_F(CountdownTimerTest, RunOutTimerKeepsItsClockWord) {
  start(kTimer, 0.0f, 1.5f);
  stf32(guest_data::GameClock, 9.0f);
  EXPECT_EQ(update(kTimer), 1u);
  EXPECT_EQ(ldf32(kTimer + 4), 1.5f);
  // Minus zero equals the title's zero as well.
  start(kTimer, -0.0f, 1.5f);
  EXPECT_EQ(update(kTimer), 1u);
  EXPECT_EQ(ldf32(kTimer + 4), 1.5f);
}

TEST_F(CountdownTimerTest, ElapsedPastTheDurationClampsToZero) {
  start(kTimer, 0.2f, 10.0f);
  stf32(guest_data::GameClock, 10.25f);
  EXPECT_EQ(update(kTimer), 1u);
  EXPECT_EQ(ld32(kTimer), 0u);
  EXPECT_EQ(ldf32(kTimer + 4), 10.25f);
}

TEST_F(CountdownTimerTest, RunningTimerCountsDown) {
  start(kTimer, 1.0f, 2.0f);
  stf32(guest_data::GameClock, 2.25f);
  EXPECT_EQ(update(kTimer), 0u);
  EXPECT_EQ(ldf32(kTimer), 0.75f);
  // Same frame again: nothing subtracted.
  EXPECT_EQ(update(kTimer), 0u);
  EXPECT_EQ(ldf32(kTimer), 0.75f);
}

// remaining - (clock - last) with the elapsed time kept on the x87 stack and only the remaining time
// stored: 100.3 - (100.9 - 0.7) from the float inputs, worked out with exact fractions rounding to
// 53 or 24 bits at each step and to float at the store.
TEST_F(CountdownTimerTest, ElapsedTimeIsKeptAtTheControlWordsPrecision) {
  const struct {
    uint16_t cw;
    uint32_t left;
  } cases[] = {{0x037F, 0x3DCCCD98u}, {0x007F, 0x3DCCCC00u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    start(kTimer, 100.3f, 0.7f);
    stf32(guest_data::GameClock, 100.9f);
    EXPECT_EQ(update(kTimer), 0u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kTimer), k.left) << std::hex << k.cw;
  }
}

TEST_F(CountdownTimerTest, NegativeIsClampedAndNaNIsNot) {
  start(kTimer, -3.0f, 1.0f);
  stf32(guest_data::GameClock, 1.0f);
  EXPECT_EQ(update(kTimer), 1u);
  EXPECT_EQ(ld32(kTimer), 0u);
  st32(kTimer, 0x7FC00000u);
  stf32(kTimer + 4, 0.5f);
  EXPECT_EQ(update(kTimer), 0u);
  EXPECT_NE(ldf32(kTimer), ldf32(kTimer));
  EXPECT_EQ(ldf32(kTimer + 4), 1.0f);
}

// Each update subtracts the whole time since its own last one, so a timer updated every frame and
// one updated only at the end run out in the same frame.
TEST_F(CountdownTimerTest, FrequentAndRareUpdatesAgree) {
  start(kTimer, 1.0f, 0.0f);
  start(kTimer2, 1.0f, 0.0f);
  const float frames[] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (float clock : frames) {
    stf32(guest_data::GameClock, clock);
    uint8_t out = update(kTimer);
    EXPECT_EQ(out, clock == 1.0f ? 1u : 0u) << clock;
  }
  EXPECT_EQ(update(kTimer2), 1u);
}

TEST_F(CountdownTimerTest, AdvanceGivesNoAnswer) {
  start(kTimer, 1.0f, 2.0f);
  stf32(guest_data::GameClock, 2.5f);
  c.g_eax = 0x12345678u;
  EXPECT_EQ(call_this(CountdownTimer_Advance, kTimer), 0);
  EXPECT_EQ(ldf32(kTimer), 0.5f);
  EXPECT_EQ(ldf32(kTimer + 4), 2.5f);
}

}  // namespace countdown_timer_test
