// Tests of the guest CPU lock: off by default, mutual exclusion, ticket handovers at kernel calls
// (yield, eager waiters, used-up quanta), guest calls, traces and the report.
#include "runtime/core/cpu_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"

namespace {

constexpr uint32_t kOrdinalYield = 238;
constexpr uint32_t kOrdinalWaitSingle = 159;
constexpr uint32_t kOrdinalPlain = 42;  // a call that never blocks

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits (bounded) until one waiter is queued for the lock.
::testing::AssertionResult one_waiter_queued() {
  return wait_until([](std::string& seen) {
    seen = "waiters " + std::to_string(cpu_lock_waiters());
    return cpu_lock_waiters() == 1;
  });
}

class CpuLockTest : public ::testing::Test {
 protected:
  void configure(const char* lock, const char* quantum = nullptr, const char* trace = nullptr) {
    test_setenv("RECOMP_GUEST_LOCK", lock);
    test_setenv("RECOMP_GUEST_QUANTUM", quantum);
    test_setenv("RECOMP_GUEST_CPU_TRACE", trace);
    testing::internal::CaptureStderr();
    cpu_lock_reset();
    banner_ = testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    test_setenv("RECOMP_GUEST_LOCK", nullptr);
    test_setenv("RECOMP_GUEST_QUANTUM", nullptr);
    test_setenv("RECOMP_GUEST_CPU_TRACE", nullptr);
    cpu_lock_reset();
  }
  std::string banner_;
};

TEST_F(CpuLockTest, OffByDefaultEveryHookReturnsAtOnce) {
  for (const char* value : {static_cast<const char*>(nullptr), "0", "yes"}) {
    configure(value);
    EXPECT_FALSE(cpu_lock_enabled()) << (value ? value : "(unset)");
    EXPECT_EQ(banner_, "");
    cpu_lock_thread_start();
    EXPECT_FALSE(cpu_lock_held());
    EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalWaitSingle), 0);
    cpu_lock_at_kernel_call();
    EXPECT_EQ(cpu_lock_enter_guest_call(), 0);
    cpu_lock_leave_guest_call(0);
    cpu_lock_release_for_wait();
    testing::internal::CaptureStderr();
    cpu_lock_report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    cpu_lock_thread_end();
  }
}

TEST_F(CpuLockTest, SettingsGiveTheQuantumOfTheBanner) {
  struct Case {
    const char* quantum;
    const char* expected;
  } cases[] = {
      {nullptr, "4 ms quantum"}, {"-5", "4 ms quantum"}, {"10", "10 ms quantum"},
      {"0", "0 ms quantum"},
      // The most milliseconds whose nanoseconds fit, and one more (the default).
      {"9223372036854", "9223372036854 ms quantum"}, {"9223372036855", "4 ms quantum"},
  };
  for (const Case& k : cases) {
    // A trace threshold past the 64-bit nanoseconds too: both are read without overflow.
    configure("1", k.quantum, "1e13");
    EXPECT_TRUE(cpu_lock_enabled());
    EXPECT_EQ(banner_,
              std::string("  [KERNEL] guest CPU lock on: one guest thread runs guest code at a "
                          "time, ") +
                  k.expected + "\n")
        << (k.quantum ? k.quantum : "(unset)");
  }
}

TEST_F(CpuLockTest, OneThreadRunsGuestCodeAtATime) {
  configure("1", "1");
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> total{0};
  auto guest = [&] {
    cpu_lock_thread_start();
    for (int i = 0; i < 300; ++i) {
      if (inside.fetch_add(1) != 0) overlaps++;
      total++;
      inside.fetch_sub(1);
      const uint32_t ordinal = (i % 3 == 0) ? kOrdinalYield : kOrdinalPlain;
      if (cpu_lock_after_kernel_call(0, ordinal) != 0) cpu_lock_at_kernel_call();
      EXPECT_TRUE(cpu_lock_held());
    }
    cpu_lock_thread_end();
    EXPECT_FALSE(cpu_lock_held());
    EXPECT_FALSE(cpu_lock_is_guest_thread());
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(guest);
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(total.load(), 1200);
}

// The holder's yield gives the lock to the waiter even within its quantum; the holder then waits
// its turn.
TEST_F(CpuLockTest, YieldHandsTheLockToAWaiter) {
  configure("1", "1000");
  cpu_lock_thread_start();
  ASSERT_TRUE(cpu_lock_held());
  std::atomic<int> stage{0};
  std::thread waiter([&] {
    cpu_lock_thread_start();  // blocks until handed over
    stage = 1;
    sleep_ms(20);
    stage = 2;
    cpu_lock_thread_end();
  });
  ASSERT_TRUE(one_waiter_queued());
  EXPECT_EQ(stage.load(), 0);
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalYield), 1);
  cpu_lock_at_kernel_call();  // waits until the waiter ends its turn
  EXPECT_EQ(stage.load(), 2);
  EXPECT_TRUE(cpu_lock_held());
  waiter.join();
  cpu_lock_thread_end();
}

// Within the quantum and without a request, the holder's kernel calls do not hand over; an eager
// waiter's request makes the next one do so.
TEST_F(CpuLockTest, EagerWaiterPreemptsAtTheNextKernelCall) {
  configure("1", "1000");
  std::atomic<bool> other_holds{false};
  std::atomic<bool> other_release{false};
  std::atomic<bool> other_started{false};
  std::atomic<bool> other_done{false};
  std::thread other([&] {
    cpu_lock_thread_start();
    // Gives the lock up for a blocking call, then wants it back eagerly.
    EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalWaitSingle), 1);
    other_started = true;
    EXPECT_TRUE(wait_until([&] { return other_release.load(); })) << "the main thread's go-ahead";
    cpu_lock_at_kernel_call();
    other_holds = true;
    sleep_ms(5);
    // Marked while the lock is still held: the main thread can only get it back after this.
    other_done = true;
    cpu_lock_thread_end();
  });
  ASSERT_TRUE(wait_until([&] { return other_started.load(); })) << "the other thread's start";
  cpu_lock_thread_start();  // free: taken at once
  ASSERT_TRUE(cpu_lock_held());
  // A plain call without waiters: the lock comes straight back.
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalPlain), 1);
  cpu_lock_at_kernel_call();
  EXPECT_TRUE(cpu_lock_held());
  other_release = true;
  ASSERT_TRUE(wait_until([](std::string& seen) {
    seen = "preempts " + std::to_string(cpu_lock_stats().preempts);
    return cpu_lock_stats().preempts > 0;
  })) << "the eager request";
  EXPECT_FALSE(other_holds.load());
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalPlain), 1);
  EXPECT_FALSE(cpu_lock_held());
  ASSERT_TRUE(wait_until([&] { return other_holds.load(); })) << "the other thread's turn";
  cpu_lock_at_kernel_call();
  EXPECT_TRUE(other_done.load());  // the other thread's turn ended before this one came back
  other.join();
  cpu_lock_thread_end();
}

// A waiter that did not ask eagerly gets the lock at the holder's first kernel call after one
// quantum.
TEST_F(CpuLockTest, UsedUpQuantumHandsOver) {
  configure("1", "4");
  cpu_lock_thread_start();
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    cpu_lock_thread_start();
    got = true;
    cpu_lock_thread_end();
  });
  // The waiter queues (a thread may take long to start on a busy machine), then the quantum runs
  // out.
  EXPECT_TRUE(one_waiter_queued());
  sleep_ms(10);
  EXPECT_FALSE(got.load());
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalPlain), 1);
  cpu_lock_at_kernel_call();
  EXPECT_TRUE(got.load());
  waiter.join();
  cpu_lock_thread_end();
}

TEST_F(CpuLockTest, GuestCallsTakeAndGiveTheLockOnGuestThreadsOnly) {
  configure("1");
  // Not a guest thread: nothing.
  EXPECT_EQ(cpu_lock_enter_guest_call(), 0);
  EXPECT_FALSE(cpu_lock_held());
  cpu_lock_thread_start();
  EXPECT_EQ(cpu_lock_enter_guest_call(), 0);  // already held
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalWaitSingle), 1);
  EXPECT_FALSE(cpu_lock_held());
  const int taken = cpu_lock_enter_guest_call();  // a callback during the kernel call
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(cpu_lock_held());
  cpu_lock_leave_guest_call(taken);
  EXPECT_FALSE(cpu_lock_held());
  cpu_lock_at_kernel_call();
  EXPECT_TRUE(cpu_lock_held());
  cpu_lock_thread_end();
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalPlain), 0);  // not held
}

TEST_F(CpuLockTest, TerminationOrdinalReleasesForGood) {
  configure("1");
  cpu_lock_thread_start();
  EXPECT_EQ(cpu_lock_after_kernel_call(0, 258), 1);
  EXPECT_FALSE(cpu_lock_held());
  // Another thread takes it at once: the release was complete.
  std::thread other([] {
    cpu_lock_thread_start();
    EXPECT_TRUE(cpu_lock_held());
    cpu_lock_thread_end();
  });
  other.join();
  cpu_lock_thread_end();
}

TEST_F(CpuLockTest, LongTurnsAreTracedAndReported) {
  configure("1", nullptr, "1");
  cpu_lock_thread_start();
  sleep_ms(3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalYield), 1);
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("  [GUEST] cpu held "), std::string::npos) << trace;
  EXPECT_NE(trace.find(", released at ordinal 238\n"), std::string::npos) << trace;
  cpu_lock_at_kernel_call();
  cpu_lock_thread_end();

  testing::internal::CaptureStderr();
  cpu_lock_report();
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report.rfind("  [GUEST] cpu: turns 2 (preempts 0), kernel calls 0 of which switched 0, "
                         "waits 0; longest turn ",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("(ordinal 238), longest wait 0.00 ms\n"), std::string::npos) << report;
  // Read and reset at once: nothing left for the next report.
  testing::internal::CaptureStderr();
  cpu_lock_report();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A turn that a callback's end released (the lock taken for a guest call during a kernel call,
// then given back) is told as such once it closes: when its thread takes the lock again after
// another thread had it.
TEST_F(CpuLockTest, ATurnReleasedAtACallbacksEndIsToldSo) {
  configure("1", nullptr, "1");
  cpu_lock_thread_start();
  EXPECT_EQ(cpu_lock_after_kernel_call(0, kOrdinalWaitSingle), 1);
  const int taken = cpu_lock_enter_guest_call();
  ASSERT_EQ(taken, 1);
  sleep_ms(3);  // the turn passes the trace's millisecond
  cpu_lock_leave_guest_call(taken);
  std::atomic<bool> other_holds{false};
  std::thread other([&] {
    cpu_lock_thread_start();
    other_holds = true;
    EXPECT_TRUE(one_waiter_queued());
    cpu_lock_thread_end();
  });
  EXPECT_TRUE(wait_until([&](std::string& seen) {
    seen = other_holds.load() ? "held by the other thread" : "not yet held";
    return other_holds.load();
  }));
  testing::internal::CaptureStderr();
  cpu_lock_at_kernel_call();  // waits for the other thread's end
  const std::string trace = testing::internal::GetCapturedStderr();
  other.join();
  EXPECT_NE(trace.find(", released at callback end\n"), std::string::npos) << trace;
  cpu_lock_thread_end();
}

#if !defined(_WIN32)
// (Windows' C runtime cannot hold an empty variable.)
TEST_F(CpuLockTest, EmptyTraceSettingTracesTurnsOfOneMillisecond) {
  configure("1", nullptr, "");
  cpu_lock_thread_start();
  sleep_ms(2);
  testing::internal::CaptureStderr();
  cpu_lock_thread_end();
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find(", released at thread end\n"), std::string::npos) << trace;
}
#endif

}  // namespace
