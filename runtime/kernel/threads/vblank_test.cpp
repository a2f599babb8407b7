#include "runtime/kernel/threads/vblank.h"

#include <atomic>
#include <string>

#include "runtime/kernel/processor.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/interrupts_test_fixture.h"

namespace {

constexpr uint64_t kMs = 1000000;

std::atomic<int> g_isr_calls{0};
std::atomic<uint32_t> g_pcrtc_seen{0};
std::atomic<uint32_t> g_answer{1};

// The title's accesses to the interrupt registers while the acknowledgement thread runs, written
// as the atomic accesses that thread makes.
uint32_t reg_load(uint32_t address) {
  return __atomic_load_n(reinterpret_cast<uint32_t*>(guest_ptr(address)), __ATOMIC_SEQ_CST);
}
void reg_store(uint32_t address, uint32_t value) {
  __atomic_store_n(reinterpret_cast<uint32_t*>(guest_ptr(address)), value, __ATOMIC_SEQ_CST);
}

// The title's vblank routine: (interrupt object, context); reads the PCRTC status, answers.
void vblank_routine() {
  GuestContext& c = guest_ctx();
  g_isr_calls++;
  g_pcrtc_seen = reg_load(kPcrtcIntrStatus);
  c.g_eax = g_answer.load();
  c.ret(8);
}

class VblankTest : public InterruptsTest {
 protected:
  void SetUp() override {
    InterruptsTest::SetUp();
    g_isr_calls = 0;
    g_pcrtc_seen = 0;
    g_answer = 1;
    map(kRoutine, vblank_routine);
    // The tests deliver the blanks themselves, unless they start the timer thread: connecting
    // the routine would start it, and its blanks would come between theirs.
    timer_thread_autostart_set(false);
  }
  // The title's side: PCRTC and PMC interrupts enabled, its routine connected on vector 3. The
  // registers are written first: connecting starts the timer thread, which reads them.
  void title_ready() {
    st32(kPcrtcIntrEnable, 1);
    st32(kPmcIntrEnable, 1);
    connect(kVblankVector, kRoutine, 0, kObj);
  }
};

TEST_F(VblankTest, ModeFromTheSwitches) {
  struct Case {
    const char* vblank;
    const char* gate;
    const char* flip;
    int mode;
  };
  static const Case cases[] = {
      {nullptr, nullptr, nullptr, 0}, {"paced", nullptr, nullptr, 2}, {"tick", nullptr, nullptr, 1},
      {"tick", "1", nullptr, 2},      {"tick", nullptr, "1", 2},      {"tick", nullptr, "0", 1},
      {nullptr, "1", "1", 0},
  };
  for (const Case& k : cases) {
    test_setenv("RECOMP_VBLANK", k.vblank);
    test_setenv("RECOMP_DISPATCH_GATE", k.gate);
    test_setenv("RECOMP_FLIP_PACING", k.flip);
    vblank_reset_for_test();
    irq_reset_for_test();
    EXPECT_EQ(vblank_mode(), k.mode)
        << (k.vblank ? k.vblank : "-") << (k.gate ? " gate" : "") << (k.flip ? k.flip : "");
  }
}

TEST_F(VblankTest, NoVblankWithoutTheSwitch) {
  uint64_t next = 1;
  EXPECT_EQ(vblank_paced_step(5 * kMs, &next), 0);
  EXPECT_EQ(next, 0u);
  vblank_tick();
  EXPECT_EQ(vblank_count(), 0u);
  EXPECT_EQ(vblank_is_live(), 0);
}

// The schedule is base + n x 1/60 s in integer nanoseconds: after 60 vblanks the next one is due
// exactly one second after the first, however the steps were rounded.
TEST_F(VblankTest, PacedScheduleDoesNotDrift) {
  test_setenv("RECOMP_VBLANK", "paced");
  const uint64_t t0 = 1000 * kMs;
  uint64_t next = 0;
  EXPECT_EQ(vblank_paced_step(t0, &next), 1);
  EXPECT_EQ(next, t0 + 16666666);
  EXPECT_EQ(vblank_paced_step(t0 + kMs, &next), 0);
  EXPECT_EQ(next, t0 + 16666666);
  for (int i = 1; i < 60; ++i) {
    const uint64_t due = next;
    EXPECT_EQ(vblank_paced_step(due + 100000, &next), 1) << i;  // each 0.1 ms late
  }
  EXPECT_EQ(next, t0 + 1000000000);
  EXPECT_EQ(vblank_count(), 60u);
}

// The gaps of the statistics are those between the passes that delivered the vblanks: a clock that
// has moved on meanwhile (someone who waited for the count went on) changes nothing.
TEST_F(VblankTest, StatisticsTakeTheTimesOfTheDeliveringPasses) {
  test_setenv("RECOMP_VBLANK", "paced");
  use_fake_clock(7 * kMs);  // the clock stands elsewhere all along
  const uint64_t t0 = 1000 * kMs;
  uint64_t next = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vblank_paced_step(t0, &next), 1);
  EXPECT_EQ(vblank_paced_step(next, &next), 1);
  EXPECT_EQ(vblank_paced_step(next + 2 * kMs, &next), 1);
  ::testing::internal::GetCapturedStderr();
  const VblankStats stats = vblank_stats_peek();
  EXPECT_DOUBLE_EQ(stats.min_gap_ms, 16.666666);
  EXPECT_DOUBLE_EQ(stats.max_gap_ms, 18.666667);
}

TEST_F(VblankTest, FarBehindScheduleRestartsInsteadOfCatchingUp) {
  test_setenv("RECOMP_VBLANK", "paced");
  const uint64_t t0 = 1000 * kMs;
  uint64_t next = 0;
  vblank_paced_step(t0, &next);
  const uint64_t late = next + 150 * kMs;
  EXPECT_EQ(vblank_paced_step(late, &next), 1);
  EXPECT_EQ(next, late + 16666666);
  EXPECT_EQ(vblank_paced_step(late + kMs, &next), 0);
  EXPECT_EQ(vblank_count(), 2u);
  // 50 ms late is caught up vblank by vblank.
  const uint64_t lag = next + 50 * kMs;
  EXPECT_EQ(vblank_paced_step(lag, &next), 1);
  EXPECT_EQ(next, late + 2 * 16666666 + 1);  // 2 x 10^9 / 60 = 33,333,333
  EXPECT_EQ(vblank_paced_step(lag, &next), 1);
  // The edge: exactly 100 ms late keeps the schedule (the next blank one period on), a
  // nanosecond more restarts it.
  const uint64_t on_edge = next + 100 * kMs;
  const uint64_t due = next;
  EXPECT_EQ(vblank_paced_step(on_edge, &next), 1);
  EXPECT_GE(next, due + 16666666);
  EXPECT_LE(next, due + 16666667);
  const uint64_t past_edge = next + 100 * kMs + 1;
  EXPECT_EQ(vblank_paced_step(past_edge, &next), 1);
  EXPECT_EQ(next, past_edge + 16666666);
}

TEST_F(VblankTest, DeliveryRunsTheRoutineAndTheAcknowledgementStarts) {
  test_setenv("RECOMP_VBLANK", "paced");
  title_ready();
  uint64_t next = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vblank_paced_step(clock_ns(), &next), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("  [NV2A] vblank -> ISR claimed it\n"), std::string::npos);
  EXPECT_EQ(g_isr_calls.load(), 1);
  EXPECT_EQ(g_pcrtc_seen.load() & 1, 1u);
  EXPECT_EQ(ld32(kPmcIntrStatus) & kPmcPcrtcBit, kPmcPcrtcBit);
  EXPECT_EQ(ld32(kPcrtcIntrStatus) & 1, 0u);  // cleared for the title's acknowledgement
  EXPECT_EQ(vblank_is_live(), 1);
  // The title acknowledges: the acknowledgement thread clears both pending bits.
  reg_store(kPcrtcIntrStatus, 1);
  EXPECT_TRUE(wait_until([](std::string& seen) {
    const uint32_t status = reg_load(kPmcIntrStatus);
    seen = "PMC interrupt status " + std::to_string(status);
    return (status & kPmcPcrtcBit) == 0;
  }));
  EXPECT_EQ(reg_load(kPcrtcIntrStatus) & 1, 0u);
}

// The graphics stand-in connects an unplaced function's synthetic address as the vertical-blank
// routine: the vblank reaches it, and the frame pacing sees a live vblank.
TEST_F(VblankTest, UnplacedVblankRoutineIsDeliveredTo) {
  test_setenv("RECOMP_VBLANK", "paced");
  // The test delivers the blank itself. The timer thread, which connecting would start, would
  // print its thread block's allocation at a moment of its own and deliver blanks of its own.
  timer_thread_autostart_set(false);
  FakeGuestFunction& isr = fake_unplaced("Vblank_TestUnplacedRoutine").pops(8).returns(1);
  connect(kVblankVector, unplaced_guest_address("Vblank_TestUnplacedRoutine"), 0, kObj);
  st32(kPcrtcIntrEnable, 1);
  st32(kPmcIntrEnable, 1);
  ::testing::internal::CaptureStderr();
  vblank_deliver();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "  [NV2A] vblank -> ISR claimed it\n");
  EXPECT_EQ(isr.count(), 1u);
  EXPECT_EQ(vblank_is_live(), 1);
}

TEST_F(VblankTest, HeldAndDeclinedVblanks) {
  test_setenv("RECOMP_VBLANK", "paced");
  timer_thread_autostart_set(false);  // the test delivers the blanks itself (see above)
  connect(kVblankVector, kRoutine, 0, kObj);
  ::testing::internal::CaptureStderr();
  vblank_deliver();
  vblank_deliver();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [NV2A] vblank held: PCRTC_INTR_EN_0 off\n");
  EXPECT_EQ(g_isr_calls.load(), 0);
  // PMC interrupts off: only the pending bit, counted as declined.
  st32(kPcrtcIntrEnable, 1);
  vblank_deliver();
  EXPECT_EQ(g_isr_calls.load(), 0);
  EXPECT_EQ(ld32(kPmcIntrStatus), kPmcPcrtcBit);
  EXPECT_EQ(vblank_stats_peek().declined, 1);
  // A routine that declines is counted too.
  st32(kPmcIntrEnable, 1);
  g_answer = 0;
  ::testing::internal::CaptureStderr();
  vblank_deliver();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "  [NV2A] vblank -> ISR declined it\n");
  EXPECT_EQ(g_isr_calls.load(), 1);
  EXPECT_EQ(vblank_stats_peek().declined, 2);
}

TEST_F(VblankTest, GateHolderRunsThePostedVblank) {
  test_setenv("RECOMP_VBLANK", "paced");
  test_setenv("RECOMP_DISPATCH_GATE", "1");
  title_ready();
  irql_set_raise(2);  // this thread holds the gate
  std::thread([] { vblank_deliver(); }).join();
  EXPECT_EQ(g_isr_calls.load(), 0);
  EXPECT_EQ(irq_pending_mask(), 1u);
  ::testing::internal::CaptureStderr();
  irq_safe_point();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_isr_calls.load(), 1);
  irql_set_lower(0);
}

TEST_F(VblankTest, ProcessorReadsTheCount) {
  test_setenv("RECOMP_VBLANK", "paced");
  vblank_register_hooks();
  vblank_paced_step(clock_ns(), nullptr);
  ASSERT_NE(processor_hooks().vblank_count, nullptr);
  EXPECT_EQ(processor_hooks().vblank_count(), 1u);
  processor_hooks().vblank_count = nullptr;
}

// Paced vblanks from the timer thread on a fake clock: one at each due time of the schedule
// (the first at the thread's first pass, then every 10^9 / 60 ns from it), none a nanosecond
// before, the routine run for each and the gaps of the statistics exactly 1/60 s.
TEST_F(VblankTest, TimerThreadPacesVblanks) {
  timer_thread_autostart_set(true);
  test_setenv("RECOMP_VBLANK", "paced");
  const uint64_t t0 = 1000 * kMs;
  use_fake_clock(t0);
  ::testing::internal::CaptureStderr();
  title_ready();  // connecting the routine starts the timer thread
  timer_set(kObj + 0x100, -100000000, 0, 0);  // a timer of the title's changes nothing here
  ASSERT_TRUE(wait_for_count("vblank count", vblank_count, 1, true));
  for (uint64_t n = 1; n <= 30; ++n) {
    const uint64_t due = t0 + n * 1000000000ull / 60;
    if (n % 10 == 1) {  // now and then a pass just before the due time: nothing yet
      set_fake_clock(due - 1);
      ASSERT_TRUE(wait_for_reads(8));
      EXPECT_EQ(vblank_count(), n) << "a nanosecond early, vblank " << n;
    }
    set_fake_clock(due);
    ASSERT_TRUE(wait_for_count("vblank count", vblank_count, n + 1)) << "vblank " << n;
  }
  ASSERT_TRUE(wait_for_reads(8));
  const VblankStats stats = vblank_stats_peek();
  timers_reset_for_test();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(vblank_count(), 31u);
  EXPECT_EQ(g_isr_calls.load(), 31);
  EXPECT_NEAR(stats.min_gap_ms, 1000.0 / 60, 1e-5);
  EXPECT_NEAR(stats.max_gap_ms, 1000.0 / 60, 1e-5);
}

// A title whose libraries set no kernel timer still gets its blanks: connecting the routine on
// the vertical-blank vector starts the timer thread, which delivers them.
TEST_F(VblankTest, ConnectingTheRoutineStartsTheBlanksWithoutATimer) {
  timer_thread_autostart_set(true);
  test_setenv("RECOMP_VBLANK", "paced");
  const uint64_t t0 = 1000 * kMs;
  use_fake_clock(t0);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(timer_thread_running());
  title_ready();
  EXPECT_TRUE(timer_thread_running());
  ASSERT_TRUE(wait_for_count("vblank count", vblank_count, 1, true));
  set_fake_clock(t0 + 1000000000ull / 60);
  ASSERT_TRUE(wait_for_count("vblank count", vblank_count, 2));
  timers_reset_for_test();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_isr_calls.load(), 2);
}

// Another vector connected starts nothing.
TEST_F(VblankTest, AnotherVectorStartsNoTimerThread) {
  timer_thread_autostart_set(true);
  test_setenv("RECOMP_VBLANK", "paced");
  connect(kVblankVector + 1, kRoutine, 0, kObj);
  EXPECT_FALSE(timer_thread_running());
}

// The tick mode on a fake tick count: the timer thread's 10-ms loop delivers a vblank when 16 ms
// of the tick count have passed since the last one, not before.
TEST_F(VblankTest, TickModeCountsTicks) {
  timer_thread_autostart_set(true);
  test_setenv("RECOMP_VBLANK", "tick");
  const uint64_t t0 = 1000 * kMs;
  use_fake_clock(t0);
  ::testing::internal::CaptureStderr();
  title_ready();
  timer_set(kObj + 0x100, -100000000, 0, 0);
  ASSERT_TRUE(wait_for_count("vblank count", vblank_count, 1, true));
  for (uint32_t n = 1; n <= 5; ++n) {  // the loop's passes are 10 ms of the host clock apart
    const uint64_t due = t0 + n * 16 * kMs;
    set_fake_clock(due - kMs);  // 15 ms after the last
    ASSERT_TRUE(wait_for_reads(4));
    EXPECT_EQ(vblank_count(), n) << "15 ms after vblank " << n;
    set_fake_clock(due);
    ASSERT_TRUE(wait_for_count("vblank count", vblank_count, n + 1)) << "vblank " << n;
  }
  ASSERT_TRUE(wait_for_reads(4));
  timers_reset_for_test();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(vblank_count(), 6u);
  EXPECT_EQ(g_isr_calls.load(), 6);
}

}  // namespace
