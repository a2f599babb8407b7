// Flip pacing with a fake clock and a fake vblank count: holds, their ends and the statistics.
#include "runtime/gpu/flip_pacing.h"

#include <gtest/gtest.h>

#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_device.h"

namespace {

uint64_t s_now = 0;
uint32_t s_vblank = 0;

class FlipPacingTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    s_now = 1000000000;
    s_vblank = 100;
    install_fakes();
  }
  // The fake clock and vblank count, in the current device.
  static void install_fakes() {
    gpu_clocks().now_ns = [] { return s_now; };
    flip_pacing_set_vblank_source_for_test([] { return s_vblank; });
  }
  // The vblank moves to v at the current time (the tracker sees it).
  static void vblank(uint32_t v) {
    s_vblank = v;
    vblank_tracker(s_now);
  }
  static void advance_ms(uint64_t ms) { s_now += ms * 1000000; }
  // A first flip at vblank 100 so that the previous flip is known.
  static void first_flip() {
    vblank(100);
    EXPECT_EQ(flip_hold_begin(100, s_now, 1), 0);
  }
};

TEST_F(FlipPacingTest, TheModeAndItsLine) {
  struct Case {
    const char* value;
    int mode;
    const char* line;
  } cases[] = {{nullptr, 0, ""},
               {"0", 0, "  [GPU] flip pacing off (RECOMP_FLIP_PACING=0)\n"},
               {"1", 1, "  [GPU] flip pacing on (RECOMP_FLIP_PACING=1)\n"},
               {"edge", 2, "  [GPU] flip pacing edge (RECOMP_FLIP_PACING=edge)\n"}};
  for (const Case& c : cases) {
    test_setenv("RECOMP_FLIP_PACING", c.value);
    use_device(gpu_config_from_switches());
    test_setenv("RECOMP_FLIP_PACING", nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(flip_pacing_mode(), c.mode);
    EXPECT_EQ(flip_pacing_mode(), c.mode);  // read once, logged once
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
  test_setenv("RECOMP_FLIP_PACING", nullptr);
}

TEST_F(FlipPacingTest, IntervalOneHoldsUntilTheNextVblank) {
  first_flip();
  EXPECT_EQ(flip_param_parse(0x21), 1);  // interval 1
  EXPECT_EQ(flip_hold_begin(100, s_now, 1), 1);
  EXPECT_EQ(flip_hold().target_vblank, 101u);
  advance_ms(5);
  EXPECT_EQ(flip_hold_poll(), 1);
  advance_ms(5);
  vblank(101);
  EXPECT_EQ(flip_hold_poll(), 0);
  EXPECT_EQ(flip_hold().last_flip_vblank, 101u);
  EXPECT_EQ(flip_hold().held_ns, 10000000u);
}

TEST_F(FlipPacingTest, ImmediateFlipsAndUnknownParameters) {
  first_flip();
  EXPECT_EQ(flip_param_parse(0x101), 1);  // interval 0, immediate
  EXPECT_EQ(flip_hold_begin(100, s_now, 1), 0);
  EXPECT_EQ(flip_hold().interval_counts[0], 1u);
  // Low five bits other than 1: ignored; the flip counts as nonop with interval 1 and holds.
  EXPECT_EQ(flip_param_parse(0x22), 0);
  EXPECT_EQ(flip_hold_begin(100, s_now, 1), 1);
  EXPECT_EQ(flip_hold().nonop, 2u);  // the first flip had no parameter either
  // Not live or inside a call: no hold.
  EXPECT_EQ(flip_hold_begin(100, s_now, 0), 0);
}

TEST_F(FlipPacingTest, EdgeModeWaitsForTheNextVblankAtLeast) {
  test_setenv("RECOMP_FLIP_PACING", "edge");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_FLIP_PACING", nullptr);
  install_fakes();
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(flip_pacing_mode(), 2);
  ::testing::internal::GetCapturedStderr();
  test_setenv("RECOMP_FLIP_PACING", nullptr);
  first_flip();
  // The target 101 has passed (walk vblank 105): the flip waits for 106.
  vblank(105);
  EXPECT_EQ(flip_hold_begin(105, s_now, 1), 1);
  EXPECT_EQ(flip_hold().target_vblank, 106u);
}

TEST_F(FlipPacingTest, AStoppedVblankEndsTheHold) {
  first_flip();
  EXPECT_EQ(flip_hold_begin(100, s_now, 1), 1);
  advance_ms(50);
  EXPECT_EQ(flip_hold_poll(), 1);
  advance_ms(60);  // no vblank for 110 ms: not live any more
  EXPECT_EQ(flip_hold_poll(), 0);
  EXPECT_EQ(flip_hold().clock_stops, 1u);
  // A live vblank that does not reach the target times out after 100 ms.
  vblank(102);
  EXPECT_EQ(flip_param_parse(0x61), 1);  // interval 3: from the last flip at 101 to 104
  EXPECT_EQ(flip_hold_begin(102, s_now, 1), 1);
  advance_ms(60);
  vblank(103);
  EXPECT_EQ(flip_hold_poll(), 1);
  advance_ms(50);
  EXPECT_EQ(flip_hold_poll(), 0);
  ::testing::internal::CaptureStderr();
  flip_hold_report();
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(line,
            "[GPU] flip hold: holds 2 held_ms 220.0 hold_timeouts 1 clock_stops 1 iv0 0 iv1 2 iv2 "
            "0 iv3 1 nonop 2 counters_owned 0\n");
  EXPECT_EQ(flip_hold().holds, 0u);
}

TEST_F(FlipPacingTest, AHoldStopsTheDeviceThreadFromWalking) {
  set_reg(kNv2aRegDmaPut, 0x1000);
  nv2a_device_pass();
  first_flip();
  ASSERT_EQ(flip_hold_begin(100, s_now, 1), 1);
  set_reg(kNv2aRegPfb410, 0x10000);
  set_reg(kNv2aRegDmaPut, 0x1008);
  ::testing::internal::CaptureStderr();
  nv2a_device_pass();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(reg(kNv2aRegDmaGet), 0x1000u);
  EXPECT_EQ(reg(kNv2aRegPfb410), 0x10000u);
  vblank(101);
  nv2a_device_pass();
  EXPECT_EQ(reg(kNv2aRegDmaGet), 0x1008u);
  EXPECT_EQ(reg(kNv2aRegPfb410), 0u);
}

}  // namespace
