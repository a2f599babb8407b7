// The sampling profiler's Windows side, driven step by step against a busy thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/core/sampler.h"
#include "runtime/core/testing/test_wait.h"

namespace {

std::atomic<bool> g_stop{false};

__attribute__((noinline)) void busy_spin() {
  volatile uint64_t x = 0;
  while (!g_stop.load(std::memory_order_relaxed)) x = x + 1;
}

TEST(SamplerWin32Test, SweepsSampleOtherThreadsAndTheReportListsTheBusyOne) {
  _putenv_s("RECOMP_SAMPLE_CALLERS", "no_such_function_anywhere");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(sampler_prepare());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[SAMPLE] watching no_such_function_anywhere at 0-0\n");
  _putenv_s("RECOMP_SAMPLE_CALLERS", "");

  g_stop = false;
  std::atomic<DWORD> busy_id{0};
  std::thread busy([&] {
    busy_id = GetCurrentThreadId();
    busy_spin();
  });
  EXPECT_TRUE(wait_until([&] { return busy_id.load() != 0; })) << "the busy thread's start";

  sampler_refresh_threads();
  bool has_busy = false;
  for (size_t i = 0; i < sampler_thread_count(); ++i) {
    EXPECT_NE(sampler_thread_id(i), GetCurrentThreadId());  // never itself
    has_busy = has_busy || sampler_thread_id(i) == busy_id.load();
  }
  ASSERT_TRUE(has_busy);

  for (int n = 0; n < 20; ++n) {
    sampler_sweep();
    Sleep(1);
  }
  EXPECT_GE(sampler_sample_count(), 20u);
  EXPECT_EQ(sampler_caller_count(), 0u);

  testing::internal::CaptureStderr();
  sampler_period_end();
  std::string out = testing::internal::GetCapturedStderr();
  g_stop = true;
  busy.join();

  const std::string line = "[SAMPLE] thread " + std::to_string(busy_id.load()) + ": ";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_EQ(out.find("callers of the watched function"), std::string::npos) << out;
  EXPECT_EQ(sampler_sample_count(), 0u);
}

}  // namespace
