// The clocks, sleeps and time exports.
#include "runtime/kernel/threads/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_alloc_test_util.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/threads/clock_os.h"

namespace {

constexpr uint64_t kMs = 1000000;  // nanoseconds

uint64_t load64(uint32_t a) { return guest_load<uint64_t>(a); }

uint64_t elapsed_ns(void (*fn)(uint64_t), uint64_t arg) {
  const uint64_t t0 = clock_ns();
  fn(arg);
  return clock_ns() - t0;
}

// Ends any kick left over by an earlier test.
void drain_kick() { precise_sleep_or_kick(1); }

class ClockTest : public KernelBridgeTest {
 protected:
  void SetUp() override {
    KernelBridgeTest::SetUp();
    stall_stats_reset_for_test(&fake_tick);
    s_tick = 1000;
  }
  void TearDown() override {
    stall_stats_reset_for_test(nullptr);
    KernelBridgeTest::TearDown();
  }
  // KeStallExecutionProcessor called from `ret`: the call path has popped the return address,
  // which stays in the word below the argument.
  uint32_t stall_from(uint32_t ret, uint32_t us, std::string* err) {
    const uint32_t esp0 = c.g_esp;
    c.push(us);
    st32(c.g_esp - 4, ret);
    ::testing::internal::CaptureStderr();
    bridge_KeStallExecutionProcessor();
    *err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.g_esp, esp0 - 4);
    c.g_esp = esp0;
    return c.g_eax;
  }
  static uint32_t fake_tick() { return s_tick; }
  static inline uint32_t s_tick = 1000;
};

TEST_F(ClockTest, BridgeTable) {
  const KernelTableRow rows[] = {
      {120, bridge_KeInterruptTime, 0},
      {125, bridge_KeQueryInterruptTime, 0},
      {126, bridge_KeQueryPerformanceCounter, 0},
      {127, bridge_KeQueryPerformanceFrequency, 0},
      {128, bridge_KeQuerySystemTime, 4},
      {151, bridge_KeStallExecutionProcessor, 4},
      {154, bridge_KeSystemTime, 0},
  };
  expect_bridge_table(kernel_bridges_clock(), rows);
}

TEST(ClockScale, SplitKeepsLargeCountsExact) {
  struct Case {
    uint64_t count, frequency, unit, expected;
  } cases[] = {
      {0, 10000000, 1000000000, 0},
      {10000000, 10000000, 1000000000, 1000000000},
      {3, 10000000, 1000000000, 300},
      {1000000000000000ull, 10000000, 1000000000, 100000000000000000ull},  // count × unit overflows
      {1000000000000000ull, 3579545, 1000, 279365114840ull},
      {14318179, 14318180, 10000000, 9999999},  // the remainder is rounded down
  };
  for (const Case& k : cases) {
    EXPECT_EQ(clock_scale(k.count, k.frequency, k.unit), k.expected)
        << k.count << "/" << k.frequency;
  }
}

TEST(Clock, NanosecondsNeverGoBackwardsAcrossThreads) {
  std::atomic<uint64_t> published{0};
  std::atomic<int> backwards{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        const uint64_t seen = published.load();
        const uint64_t now = clock_ns();
        if (now < seen) backwards.fetch_add(1);
        uint64_t cur = seen;
        while (cur < now && !published.compare_exchange_weak(cur, now)) {
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(backwards.load(), 0);
}

// Every clock a guest thread can read (clock_ns, clock_ms and the KeQuerySystemTime export, each
// thread on its own guest stack) never goes back within a thread, and what is read after the
// threads are joined is never below anything they read.
TEST_F(ClockTest, ClocksAreMonotonicWithinAndAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  struct Seen {
    uint64_t ns = 0, ms = 0, system = 0;
    int backwards = 0;
  };
  Seen seen[kThreads];
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      GuestContext& g = guest_ctx();
      const uint32_t out = 0x200000 + 16u * static_cast<uint32_t>(t);
      Seen& s = seen[t];
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      for (int i = 0; i < kRounds; ++i) {
        const uint64_t ns = clock_ns();
        const uint64_t ms = clock_ms();
        g.g_esp = 0x300000 + 0x1000u * static_cast<uint32_t>(t);
        g.push(out);
        bridge_KeQuerySystemTime();
        const uint64_t system = load64(out);
        if (ns < s.ns || ms < s.ms || system < s.system) s.backwards++;
        s.ns = ns;
        s.ms = ms;
        s.system = system;
      }
    });
  }
  for (auto& th : threads) th.join();
  const uint64_t ns = clock_ns();
  const uint64_t ms = clock_ms();
  run(bridge_KeQuerySystemTime, {0x100000});
  const uint64_t system = load64(0x100000);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t].backwards, 0) << "thread " << t;
    EXPECT_GE(ns, seen[t].ns) << "thread " << t;
    EXPECT_GE(ms, seen[t].ms) << "thread " << t;
    EXPECT_GE(system, seen[t].system) << "thread " << t;
  }
}

TEST(Clock, MillisecondsAgreeWithNanoseconds) {
  const uint64_t before = clock_ns();
  const uint64_t ms = clock_ms();
  const uint64_t after = clock_ns();
  EXPECT_LE(before / kMs, ms);
  EXPECT_LE(ms, after / kMs);
}

TEST(Clock, StallBusyWaitsItsLength) {
  EXPECT_GE(elapsed_ns([](uint64_t us) { stall_execution(static_cast<uint32_t>(us)); }, 2000),
            2 * kMs);
  // A stall of nothing returns at once (the limit is far above a loaded machine's pauses).
  EXPECT_LT(elapsed_ns([](uint64_t us) { stall_execution(static_cast<uint32_t>(us)); }, 0),
            2000 * kMs);
}

TEST(Clock, PreciseSleepWaitsAtLeastItsLength) {
  EXPECT_LT(elapsed_ns(precise_sleep, 0), 2000 * kMs);
  EXPECT_GE(elapsed_ns(precise_sleep, 3 * kMs), 3 * kMs);
  EXPECT_GE(elapsed_ns(precise_sleep, 1), 100u);  // one 100-ns unit of the timer
}

TEST(Clock, WithoutATimerSleepsWholeMillisecondsRoundedUp) {
  uint64_t slept = 0;
  std::thread([&] {
    clock_os_timers_fail_for_test();
    slept = elapsed_ns(precise_sleep, 1500000);
  }).join();
  // 1.5 ms becomes a 2 ms sleep (a little slack for the host's clock granularity).
  EXPECT_GE(slept, 1900000u);
}

TEST(Clock, KickBeforeTheSleepEndsItAtOnce) {
  drain_kick();
  timer_thread_kick();
  EXPECT_LT(elapsed_ns(precise_sleep_or_kick, 60000 * kMs), 30000 * kMs);
  // The kick was consumed: the next sleep runs its length.
  EXPECT_GE(elapsed_ns(precise_sleep_or_kick, 2 * kMs), 2 * kMs);
}

TEST(Clock, KickDuringTheSleepEndsIt) {
  for (bool timers : {true, false}) {
    drain_kick();
    uint64_t slept = 0;
    std::thread sleeper([&] {
      if (!timers) clock_os_timers_fail_for_test();
      slept = elapsed_ns(precise_sleep_or_kick, 60000 * kMs);
    });
    precise_sleep(30 * kMs);
    timer_thread_kick();
    sleeper.join();
    // Ended by the kick (before or during the sleep), long before its 60 s.
    EXPECT_LT(slept, 30000 * kMs) << (timers ? "timer" : "no timer");
  }
}

TEST_F(ClockTest, QuerySystemTimeFollowsTheHostAndNeverGoesBack) {
  const uint32_t out = 0x100000;
  EXPECT_EQ(run(bridge_KeQuerySystemTime, {out}), 0u);
  const uint64_t first = load64(out);
  const uint64_t host = clock_os_system_time();
  EXPECT_LT(first > host ? first - host : host - first, 50000000u);  // within 5 s
  for (int i = 0; i < 1000; ++i) {
    run(bridge_KeQuerySystemTime, {out});
    const uint64_t next = load64(out);
    ASSERT_GE(next, first);
  }
  EXPECT_EQ(run(bridge_KeQuerySystemTime, {0}), 0u);  // a null pointer writes nothing
}

TEST_F(ClockTest, CounterAndFrequencyAreTheHosts) {
  const uint64_t before = clock_os_counter();
  run(bridge_KeQueryPerformanceCounter, {});
  const uint64_t v = uint64_t{c.g_edx} << 32 | c.g_eax;
  EXPECT_LE(before, v);
  EXPECT_LE(v, clock_os_counter());
  run(bridge_KeQueryPerformanceFrequency, {});
  EXPECT_EQ(uint64_t{c.g_edx} << 32 | c.g_eax, clock_os_frequency());
}

TEST_F(ClockTest, InterruptTimeIsTheTickCountIn100NsUnits) {
  const uint64_t before = clock_os_tick_ms() * 10000;
  run(bridge_KeQueryInterruptTime, {});
  const uint64_t v = uint64_t{c.g_edx} << 32 | c.g_eax;
  EXPECT_EQ(v % 10000, 0u);
  EXPECT_LE(before, v);
  EXPECT_LE(v, clock_os_tick_ms() * 10000);
}

TEST_F(ClockTest, TimeVariablesLiveInTheKernelDataArea) {
  const uint32_t k = kernel_data_base();
  // The channel object's list head right after the interrupt time stays as it was.
  st32(k + 0x528, 0xA5A5A5A5);
  st32(k + 0x52C, 0x5A5A5A5A);
  EXPECT_EQ(run(bridge_KeInterruptTime, {}), k + 0x520);
  EXPECT_NE(load64(k + 0x520), 0u);
  EXPECT_EQ(load64(k + 0x520) % 10000, 0u);
  EXPECT_EQ(run(bridge_KeSystemTime, {}), k + 0x530);
  const uint64_t host = clock_os_system_time();
  EXPECT_LE(load64(k + 0x530), host);
  EXPECT_GT(load64(k + 0x530), host - 50000000u);
  EXPECT_EQ(ld32(k + 0x528), 0xA5A5A5A5u);
  EXPECT_EQ(ld32(k + 0x52C), 0x5A5A5A5Au);
}

TEST_F(ClockTest, StallCountsSixteenCallersAndStillStallsTheSeventeenth) {
  std::string err;
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(stall_from(0x11000 + i * 16, 1, &err), 0u);
  EXPECT_EQ(stall_from(0x11000, 5, &err), 0u);  // the first caller again
  EXPECT_EQ(err, "");                           // not 5 s since the last report
  StallStat s[kStallStatCount];
  stall_stats_get(s);
  EXPECT_EQ(s[0].ret, 0x11000u);
  EXPECT_EQ(s[0].calls, 2u);
  EXPECT_EQ(s[0].total_us, 6u);
  for (int i = 1; i < kStallStatCount; ++i) {
    EXPECT_EQ(s[i].ret, 0x11000u + 16u * static_cast<uint32_t>(i));
    EXPECT_EQ(s[i].calls, 1u);
  }
  // The 17th stalled all the same.
  const uint64_t t0 = clock_ns();
  stall_from(0x99999, 3000, &err);
  EXPECT_GE(clock_ns() - t0, 3 * kMs);
}

TEST_F(ClockTest, StallReportEveryFiveSecondsResetsTheCounts) {
  std::string err;
  stall_from(0x2000, 7, &err);
  stall_from(0x3000, 1, &err);
  stall_from(0x2000, 3, &err);
  EXPECT_EQ(err, "");
  s_tick = 6001;  // more than 5,000 ms after the last report (none yet: 0)
  stall_from(0x3000, 2, &err);
  EXPECT_EQ(err, "[stall] ret 00002000 x2 10 us\n[stall] ret 00003000 x2 3 us\n");
  StallStat s[kStallStatCount];
  stall_stats_get(s);
  EXPECT_EQ(s[0].calls, 0u);
  EXPECT_EQ(s[1].total_us, 0u);
  s_tick = 11001;  // exactly 5,000 later: not more
  stall_from(0x2000, 1, &err);
  EXPECT_EQ(err, "");
}

}  // namespace
