// Test fixture of the interrupt, timer and vblank code: guest RAM with a guest heap (so the timer
// thread gets a thread block), the NV2A interrupt registers committed, a clean environment, and
// all process state of these modules forgotten before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/guest_space.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/irq.h"
#include "runtime/kernel/threads/threads.h"
#include "runtime/kernel/threads/timers.h"
#include "runtime/kernel/threads/vblank.h"

class InterruptsTest : public KernelBridgeTest {
 protected:
  static constexpr uint32_t kObj = 0x00100000;      // KINTERRUPT, KTIMER, KDPC records
  static constexpr uint32_t kRoutine = 0x00200000;  // guest addresses of test routines
  static constexpr uint32_t kRegsPage = 0xFD000000;
  static constexpr uint32_t kPcrtcPage = 0xFD600000;

  static constexpr const char* kSwitches[] = {"RECOMP_DISPATCH_GATE",  "RECOMP_IRQ_SAFE_POINTS",
                                              "RECOMP_IRQ_SAFE_FORCE", "RECOMP_IRQ_SAFE_MS",
                                              "RECOMP_DPC_ON_RAISE",   "RECOMP_IRQL_TRACE",
                                              "RECOMP_VBLANK",         "RECOMP_FLIP_PACING"};

  void SetUp() override {
    KernelBridgeTest::SetUp();
    for (const char* name : kSwitches) test_setenv(name, nullptr);
    reset_all();
    guest_range_ram_size_set(kRamSize);
    GuestAllocLayout layout{};
    layout.heap_start = kStackBase + kStackSize;
    layout.ram_end = kRamSize;
    layout.thread_block = kThreadBlock;
    layout.tls_data = 0x5000;
    layout.tls_size = 16;
    layout.image_start = 0x10000;
    layout.image_end = 0x20000;
    guest_alloc_configure(layout);
    ASSERT_TRUE(guest_space_commit(guest_base, kRegsPage, 0x1000));
    ASSERT_TRUE(guest_space_commit(guest_base, kPcrtcPage, 0x1000));
  }

  void TearDown() override {
    reset_all();
    guest_space_decommit(guest_base, kRegsPage, 0x1000);
    guest_space_decommit(guest_base, kPcrtcPage, 0x1000);
    for (const char* name : kSwitches) test_setenv(name, nullptr);
    guest_range_ram_size_set(0);
    KernelBridgeTest::TearDown();
  }

  static void reset_all() {
    timers_reset_for_test();
    sched_clocks() = SchedClocks{};
    timer_thread_autostart_set(true);
    vblank_reset_for_test();
    irq_reset_for_test();
    handles_reset_for_test();
    guest_buffers_reset_for_test();
    threads_reset_for_test();
  }

  // A KINTERRUPT for the routine at `routine` connected on `vector`.
  uint32_t connect(uint32_t vector, uint32_t routine, uint32_t context, uint32_t object) {
    run(bridge_KeInitializeInterrupt, {object, routine, context, vector, 0, 0, 0});
    run(bridge_KeConnectInterrupt, {object});
    return object;
  }

  // A fake scheduling clock that only the test moves; its tick count is its milliseconds.
  static inline std::atomic<uint64_t> fake_ns{0};
  static inline std::atomic<uint64_t> fake_reads{0};
  static void use_fake_clock(uint64_t start_ns) {
    fake_ns = start_ns;
    fake_reads = 0;
    sched_clocks().now_ns = [] {
      fake_reads++;
      return fake_ns.load();
    };
    sched_clocks().tick_ms = [] {
      fake_reads++;
      return fake_ns.load() / 1000000;
    };
  }
  // Sets the fake clock and wakes a sleeping timer thread.
  static void set_fake_clock(uint64_t ns) {
    fake_ns = ns;
    if (timer_thread_running()) timer_thread_kick();
  }
  // Waits until the fake clock has been read `reads` more times (by the timer thread: a few reads
  // a pass, so enough reads mean whole passes at the clock's present time).
  static ::testing::AssertionResult wait_for_reads(uint64_t reads) {
    const uint64_t start = fake_reads.load();
    return wait_until([start, reads](std::string& seen) {
      if (timer_thread_running()) timer_thread_kick();
      const uint64_t read = fake_reads.load() - start;
      seen = "the fake clock read " + std::to_string(read) + " of " + std::to_string(reads) +
             " times more";
      return read >= reads;
    });
  }

  // Waits until the count that `read` gives (one another thread moves) reaches n, or is exactly n
  // with `exact`; a failure names the count and its last value.
  template <class Read>
  static ::testing::AssertionResult wait_for_count(const char* name, Read read, uint64_t n,
                                                   bool exact = false) {
    return wait_until([&](std::string& seen) {
      const uint64_t now = read();
      seen = std::string(name) + " " + std::to_string(now) + ", awaited " + (exact ? "" : "at least ") +
             std::to_string(n);
      return exact ? now == n : now >= n;
    });
  }
};
