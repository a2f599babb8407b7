// The sampling profiler's Windows side, driven step by step against a busy thread.
#include <windows.h>

// After windows.h:
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/dispatch.h"
#include "runtime/core/exe_dir.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/sampler.h"
#include "runtime/core/testing/test_wait.h"

// A translated function as the table holds it (a host function without arguments, outside any
// namespace): busy in its own code until told.
std::atomic<bool> g_guest_spin{false};
__attribute__((noinline)) void SamplerTest_GuestSpin() {
  volatile uint64_t x = 0;
  while (g_guest_spin.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 1000; ++i) x = x + 1;
  }
}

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

// The report names the program's own functions from the symbol table of its image file (the
// system's symbol services name none of them under Wine), and a function of the guest-function
// table by its guest function's name and address; the callers' switch finds a function by the name
// the report shows.
__attribute__((noinline)) void host_spin() {
  volatile uint64_t x = 0;
  while (!g_stop.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 1000; ++i) x = x + 1;
  }
}

TEST(SamplerWin32Test, TheReportNamesTheProgramsFunctionsAndTranslatedOnesWithTheirGuestAddress) {
  size_t saved_count = 0;
  const DispatchEntry* saved = dispatch_table(&saved_count);
  const DispatchEntry table[] = {{0x00123450, 0, &SamplerTest_GuestSpin}};
  dispatch_set_table(table, 1);
  // A function named as the report names it is found for RECOMP_SAMPLE_CALLERS too.
  _putenv_s("RECOMP_SAMPLE_CALLERS", "SamplerTest_GuestSpin");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(sampler_prepare());
  const std::string watching = testing::internal::GetCapturedStderr();
  _putenv_s("RECOMP_SAMPLE_CALLERS", "");
  sampler_watch(0, 0);
  char want[80];
  std::snprintf(want, sizeof want, "[SAMPLE] watching SamplerTest_GuestSpin at %llX-",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&SamplerTest_GuestSpin)));
  EXPECT_EQ(watching.rfind(want, 0), 0u) << watching;
  g_stop = false;
  g_guest_spin = true;
  std::atomic<int> started{0};
  std::thread host_busy([&] {
    ++started;
    host_spin();
  });
  std::thread guest_busy([&] {
    ++started;
    GuestFn fn = table[0].fn;
    fn();
  });
  ASSERT_TRUE(wait_until([&] { return started.load() == 2; }));
  sampler_refresh_threads();
  EXPECT_TRUE(wait_until([] {
    sampler_sweep();
    return sampler_sample_count() >= 200;
  }));
  testing::internal::CaptureStderr();
  sampler_period_end();
  const std::string out = testing::internal::GetCapturedStderr();
  g_stop = true;
  g_guest_spin = false;
  host_busy.join();
  guest_busy.join();
  dispatch_set_table(saved, saved_count);

  EXPECT_NE(out.find("%  (anonymous namespace)::host_spin ("), std::string::npos) << out;
  EXPECT_NE(out.find("%  SamplerTest_GuestSpin [guest 0x00123450] ("), std::string::npos) << out;
}

// The program's own symbols are taken in by symbols_init, which start-up calls before it installs
// the fault handlers, and not left to the first lookup: under Wine the search for the symbol file
// that the program's build id names faults inside the system heap (which catches the fault), and
// the access-violation report, installed by then, would print it as a crash.
TEST(SamplerWin32Test, SymbolServicesTakeInTheProgramsOwnSymbolsAtOnce) {
  ASSERT_TRUE(symbols_init());
  IMAGEHLP_MODULE64 info;
  std::memset(&info, 0, sizeof info);
  info.SizeOfStruct = sizeof info;
  ASSERT_TRUE(SymGetModuleInfo64(GetCurrentProcess(),
                                 reinterpret_cast<DWORD64>(GetModuleHandleW(nullptr)), &info));
  EXPECT_NE(info.SymType, SymDeferred);
}

// Access violations anywhere in the process, also those that a handler further on settles: the
// program's access-violation report prints each one as it happens, as a crash.
std::atomic<int> g_faults{0};
std::atomic<uint64_t> g_fault_ip{0};
std::atomic<uint64_t> g_fault_address{0};
LONG WINAPI count_faults(EXCEPTION_POINTERS* ep) {
  if (ep->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
      g_faults.fetch_add(1) == 0) {
    g_fault_ip = ep->ContextRecord->Rip;
    g_fault_address = ep->ExceptionRecord->NumberParameters >= 2
                          ? ep->ExceptionRecord->ExceptionInformation[1]
                          : 0;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// A guest-like routine: works on its thread's guest registers, called through a pointer.
__attribute__((noinline)) void guest_like_step() {
  GuestContext& c = guest_ctx();
  c.g_eax = c.g_eax * 3 + 1;
  c.g_esp ^= c.g_eax;
}

// The sampler sweeps, refreshes its table and reports (with the symbol services started as the
// program starts them, before its fault handlers) while other threads allocate and free from the
// heaps in tight loops, hand blocks to each other to free, start and end, and run guest-like code.
// Nothing it does while a thread is suspended waits for what that thread holds, its reports meet
// no fault, and ended threads leave its table. The run ends on counts, not on time, and the counts
// are what shows that, no more: under Wine a suspended thread's context can be read only once the
// thread itself has run to take the suspension, so on a loaded machine each sample of a busy thread
// waits for that thread's next turn on a core (some 13 ms on two loaded cores, against 0.1 ms on an
// idle machine). A hundred sweeps still take four hundred samples of the allocators, nearly all of
// them in the system heap's code: a sampler that allocated while one is suspended stops at once.
TEST(SamplerWin32Test, SamplesWhileThreadsAllocateComeAndGoAndRunGuestCode) {
  symbols_init();
  ASSERT_TRUE(sampler_prepare());
  testing::internal::CaptureStderr();
  sampler_refresh_threads();
  sampler_period_end();  // an empty buffer, and the threads of earlier tests gone from the table
  testing::internal::GetCapturedStderr();
  g_faults = 0;
  void* handler = AddVectoredExceptionHandler(1, count_faults);

  std::atomic<bool> stop{false};
  constexpr int kAllocators = 4;
  constexpr int kGuestLike = 2;
  constexpr int kCounted = kAllocators + kGuestLike;
  std::atomic<uint64_t> rounds[kCounted] = {};
  std::atomic<DWORD> ids[kCounted] = {};
  std::atomic<uint64_t> threads_ended{0};
  // Blocks handed from one allocator to the next, so that many are freed by another thread.
  std::atomic<void*> handed[kAllocators] = {};
  std::vector<std::thread> threads;
  for (int k = 0; k < kAllocators; ++k) {
    threads.emplace_back([&, k] {
      ids[k] = GetCurrentThreadId();
      HANDLE heap = GetProcessHeap();
      size_t size = 16 + 40 * static_cast<size_t>(k);
      while (!stop.load(std::memory_order_relaxed)) {
        void* a = std::malloc(size);
        void* b = HeapAlloc(heap, 0, size * 3);
        auto text = std::make_unique<std::string>(size, 'x');
        if (a != nullptr) std::memset(a, k, size);
        std::free(handed[(k + 1) % kAllocators].exchange(a));
        HeapFree(heap, 0, b);
        size = 16 + (size * 7 + 13) % 4000;
        rounds[k].fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (int k = kAllocators; k < kCounted; ++k) {
    threads.emplace_back([&, k] {
      ids[k] = GetCurrentThreadId();
      void (*volatile step)() = guest_like_step;
      while (!stop.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 64; ++i) step();
        rounds[k].fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  // Threads that come and go.
  threads.emplace_back([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      std::thread([&] {
        std::vector<int> v(1000, 1);
        threads_ended.fetch_add(v[0], std::memory_order_relaxed);
      }).join();
    }
  });
  ASSERT_TRUE(wait_until([&] {
    for (const auto& id : ids) {
      if (id.load() == 0) return false;
    }
    return true;
  }));

  uint64_t start[kCounted];
  for (int k = 0; k < kCounted; ++k) start[k] = rounds[k].load();
  auto every_thread_went_on = [&] {
    for (int k = 0; k < kCounted; ++k) {
      if (rounds[k].load() < start[k] + 2000) return false;
    }
    return true;
  };
  const uint64_t ended_at_start = threads_ended.load();
  int sweeps = 0;
  int reports = 0;
  bool all_known = false;
  testing::internal::CaptureStderr();
  while (sweeps < 100 || reports < 3 || !every_thread_went_on() ||
         threads_ended.load() < ended_at_start + 20) {
    if (sweeps % 10 == 0) {
      sampler_refresh_threads();
      bool known = true;
      for (const auto& id : ids) {
        bool found = false;
        for (size_t i = 0; i < sampler_thread_count(); ++i) {
          found = found || (sampler_thread_id(i) == id.load() && sampler_thread_live(i));
        }
        known = known && found;
      }
      all_known = all_known || known;
    }
    sampler_sweep();
    ++sweeps;
    if (sweeps % 30 == 0) {
      sampler_period_end();
      ++reports;
    }
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  for (auto& block : handed) std::free(block.exchange(nullptr));
  // The threads have ended: the refresh stops sampling them, the period's end drops them.
  sampler_refresh_threads();
  for (size_t i = 0; i < sampler_thread_count(); ++i) {
    for (const auto& id : ids) {
      if (sampler_thread_id(i) == id.load()) {
        EXPECT_FALSE(sampler_thread_live(i));
      }
    }
  }
  sampler_period_end();
  const std::string out = testing::internal::GetCapturedStderr();
  RemoveVectoredExceptionHandler(handler);

  EXPECT_EQ(g_faults.load(), 0) << std::hex << "the first at 0x" << g_fault_ip.load()
                                << ", address 0x" << g_fault_address.load();
  EXPECT_TRUE(all_known) << "every working thread was in the table at once";
  EXPECT_NE(out.find("[SAMPLE] thread "), std::string::npos) << "the reports listed threads";
  for (size_t i = 0; i < sampler_thread_count(); ++i) {
    EXPECT_TRUE(sampler_thread_live(i));
    for (const auto& id : ids) EXPECT_NE(sampler_thread_id(i), id.load());
  }
}

// In caller mode a thread in the watched function has its callers unwound from a copy of its
// stack: the function that called the watched one is found at depth 0.
std::atomic<bool> g_spin{true};
std::atomic<int> g_spun{0};
__attribute__((noinline)) void watched_spin() {
  while (g_spin.load(std::memory_order_relaxed)) {
  }
}
__attribute__((noinline)) void watched_spin_caller() {
  watched_spin();
  g_spun.fetch_add(1);  // keeps the call from being a jump: its return address lies here
}

TEST(SamplerWin32Test, CallersOfTheWatchedFunctionAreUnwoundAfterTheThreadRunsAgain) {
  DWORD64 base = 0;
  const auto spin = reinterpret_cast<DWORD64>(&watched_spin);
  const auto caller = reinterpret_cast<DWORD64>(&watched_spin_caller);
  PRUNTIME_FUNCTION spin_fn = RtlLookupFunctionEntry(spin, &base, nullptr);
  PRUNTIME_FUNCTION caller_fn = RtlLookupFunctionEntry(caller, &base, nullptr);
  ASSERT_NE(spin_fn, nullptr);
  ASSERT_NE(caller_fn, nullptr);
  ASSERT_TRUE(sampler_prepare());
  sampler_watch(base + spin_fn->BeginAddress, base + spin_fn->EndAddress);
  g_spin = true;
  std::atomic<bool> started{false};
  std::thread thread([&] {
    started = true;
    watched_spin_caller();
  });
  ASSERT_TRUE(wait_until([&] { return started.load(); }));
  sampler_refresh_threads();
  EXPECT_TRUE(wait_until([] {
    sampler_sweep();
    return sampler_caller_count() >= 4;
  })) << "the thread was sampled in the watched function";
  g_spin = false;
  thread.join();

  bool found = false;
  for (size_t i = 0; i < sampler_caller_count(); ++i) {
    const SamplerSample& s = sampler_callers()[i];
    if (s.thread == 0) {
      EXPECT_GE(s.address, base + caller_fn->BeginAddress) << std::hex << s.address;
      EXPECT_LT(s.address, base + caller_fn->EndAddress) << std::hex << s.address;
      found = true;
    }
  }
  EXPECT_TRUE(found);
  testing::internal::CaptureStderr();
  sampler_period_end();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("[SAMPLE] callers of the watched function"), std::string::npos) << out;
  sampler_watch(0, 0);
}

}  // namespace
