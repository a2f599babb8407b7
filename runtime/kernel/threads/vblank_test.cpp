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
  g_pcrtc_seen = ld32(kPcrtcIntrStatus);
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
  }
  // The title's side: its routine connected on vector 3, PCRTC and PMC interrupts enabled.
  void title_ready() {
    connect(kVblankVector, kRoutine, 0, kObj);
    st32(kPcrtcIntrEnable, 1);
    st32(kPmcIntrEnable, 1);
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
  EXPECT_TRUE(wait_for([] { return (reg_load(kPmcIntrStatus) & kPmcPcrtcBit) == 0; }));
  EXPECT_EQ(reg_load(kPcrtcIntrStatus) & 1, 0u);
}

TEST_F(VblankTest, HeldAndDeclinedVblanks) {
  test_setenv("RECOMP_VBLANK", "paced");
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

// Paced vblanks from the timer thread over a short wall-clock window: about 60 per second.
// Only generous bounds are asserted (a loaded machine may starve the thread).
TEST_F(VblankTest, TimerThreadPacesVblanks) {
  test_setenv("RECOMP_VBLANK", "paced");
  title_ready();
  ::testing::internal::CaptureStderr();
  timer_set(kObj + 0x100, -100000000, 0, 0);  // the first timer starts the timer thread
  ASSERT_TRUE(wait_for([] { return vblank_count() >= 1; }));
  const uint32_t first = vblank_count();
  const uint64_t t0 = clock_ns();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const uint32_t n = vblank_count() - first;
  const double seconds = static_cast<double>(clock_ns() - t0) / 1e9;
  timers_reset_for_test();
  ::testing::internal::GetCapturedStderr();
  const double expected = seconds * 60;
  EXPECT_GE(n, expected * 0.5) << n << " vblanks in " << seconds << " s";
  EXPECT_LE(n, expected * 1.2 + 2) << n << " vblanks in " << seconds << " s";
  EXPECT_GE(g_isr_calls.load(), static_cast<int>(n));
}

TEST_F(VblankTest, TickModeCountsTicks) {
  test_setenv("RECOMP_VBLANK", "tick");
  title_ready();
  ::testing::internal::CaptureStderr();
  timer_set(kObj + 0x100, -100000000, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  timers_reset_for_test();
  ::testing::internal::GetCapturedStderr();
  // One tick per 16 ms as the 10-ms loop allows: about 15 in 300 ms when not starved.
  EXPECT_GE(vblank_count(), 3u);
  EXPECT_LE(vblank_count(), 20u);
  EXPECT_EQ(g_isr_calls.load(), static_cast<int>(vblank_count()));
}

}  // namespace
