#include "runtime/kernel/threads/timers.h"

#include <atomic>
#include <string>

#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/interrupts_test_fixture.h"
#include "runtime/kernel/threads/sync_os.h"

namespace {

struct DpcCall {
  uint32_t dpc, context, argument1, argument2;
  uint8_t irql;
};
DpcCall g_last{};
std::atomic<int> g_runs{0};

// A DPC routine: stdcall (dpc, context, argument 1, argument 2); trashes registers.
void dpc_routine() {
  GuestContext& c = guest_ctx();
  g_last = {c.arg(0), c.arg(1), c.arg(2), c.arg(3), irql_current()};
  g_runs++;
  c.g_eax = c.g_ebx = c.g_esi = c.g_edi = c.g_ecx = c.g_edx = 0xDDDDDDDD;
  c.ret(16);
}

class TimersTest : public InterruptsTest {
 protected:
  static constexpr uint32_t kTimer = kObj;          // KTIMERs, 0x40 apart
  static constexpr uint32_t kDpc = kObj + 0x10000;  // KDPCs, 0x40 apart
  static constexpr uint32_t kDpcRoutine = kRoutine;

  void SetUp() override {
    InterruptsTest::SetUp();
    g_last = {};
    g_runs = 0;
    map(kDpcRoutine, dpc_routine);
    timer_thread_autostart_set(false);  // the tests drive expiry themselves unless they start it
  }
  uint32_t timer(int i) const { return kTimer + 0x40 * static_cast<uint32_t>(i); }
  uint32_t dpc(int i) const { return kDpc + 0x40 * static_cast<uint32_t>(i); }
  uint32_t init_dpc(int i, uint32_t context) {
    run(bridge_KeInitializeDpc, {dpc(i), kDpcRoutine, context});
    return dpc(i);
  }
  uint32_t set_timer(uint32_t t, int64_t due, uint32_t d) {
    return run(bridge_KeSetTimer, {t, static_cast<uint32_t>(due),
                                   static_cast<uint32_t>(static_cast<uint64_t>(due) >> 32), d});
  }
  uint32_t set_timer_ex(uint32_t t, int64_t due, int32_t period, uint32_t d) {
    return run(bridge_KeSetTimerEx, {t, static_cast<uint32_t>(due),
                                     static_cast<uint32_t>(static_cast<uint64_t>(due) >> 32),
                                     static_cast<uint32_t>(period), d});
  }
  static int64_t next_after(int64_t now) {
    int64_t next = 0;
    timer_expire_due(now, &next);
    return next;
  }
};

TEST_F(TimersTest, BridgeTable) {
  static const KernelTableRow rows[] = {
      {97, bridge_KeCancelTimer, 4},        {107, bridge_KeInitializeDpc, 12},
      {113, bridge_KeInitializeTimerEx, 8}, {119, bridge_KeInsertQueueDpc, 12},
      {121, bridge_KeIsExecutingDpc, 0},    {137, bridge_KeRemoveQueueDpc, 4},
      {149, bridge_KeSetTimer, 16},         {150, bridge_KeSetTimerEx, 20},
      {185, bridge_NtCancelTimer, 8},       {194, bridge_NtCreateTimer, 12},
      {216, bridge_NtQueryTimer, 20},       {229, bridge_NtSetTimerEx, 32},
  };
  expect_bridge_table(kernel_bridges_timers(), rows);
}

TEST_F(TimersTest, DueTimesRelativeAbsoluteAndAtOnce) {
  uint64_t system_now = 0;
  kernel_query_system_time(&system_now);
  struct Case {
    const char* what;
    int64_t due;
    int64_t lo, hi;  // expected due time relative to the clock at the set, in ms
  };
  const Case cases[] = {
      {"relative 0.5 ms", -5000, 0, 0},
      {"relative 20 ms", -200000, 20, 20},
      {"relative 1.9999 ms", -19999, 1, 1},
      {"at once", 0, 0, 0},
      {"absolute in the past", static_cast<int64_t>(system_now - 10000000), 0, 0},
      // Absolute times fire at their due time, not at once.
      {"absolute 300 ms ahead", static_cast<int64_t>(system_now + 3000000), 250, 301},
  };
  for (const Case& k : cases) {
    timers_reset_for_test();
    timer_thread_autostart_set(false);
    const int64_t before = timer_clock_ms();
    EXPECT_EQ(set_timer(timer(0), k.due, 0), 0u) << k.what;
    const int64_t after = timer_clock_ms();
    int64_t next = 0;
    const int expired = timer_expire_due(before - 1, &next);
    EXPECT_EQ(expired, 0) << k.what;
    EXPECT_GE(next, before + k.lo) << k.what;
    EXPECT_LE(next, after + k.hi) << k.what;
    EXPECT_EQ(timer_expire_due(next, &next), 1) << k.what;
    EXPECT_EQ(next, -1) << k.what;  // one-shot: the slot is free again
  }
}

TEST_F(TimersTest, PeriodicTimerReArmsFromTheMomentOfExpiry) {
  const uint32_t d = init_dpc(0, 0xC7);
  EXPECT_EQ(set_timer_ex(timer(0), -10000, 16, d), 0u);
  const int64_t now = timer_clock_ms();
  // Expired 4 ms late: the next due time is that moment + 16, so lateness accumulates.
  EXPECT_EQ(next_after(now + 5), now + 21);
  EXPECT_EQ(g_runs.load(), 1);
  EXPECT_EQ(next_after(now + 30), now + 46);
  EXPECT_EQ(g_runs.load(), 2);
  EXPECT_EQ(g_last.dpc, d);
  EXPECT_EQ(g_last.context, 0xC7u);
  EXPECT_EQ(g_last.irql, kIrqlDispatch);
  EXPECT_EQ(run(bridge_KeCancelTimer, {timer(0)}), 1u);
  EXPECT_EQ(next_after(now + 100), -1);
  EXPECT_EQ(g_runs.load(), 2);
  EXPECT_EQ(run(bridge_KeCancelTimer, {timer(0)}), 0u);
}

TEST_F(TimersTest, CancelBeforeAnyTimerWasSetAnswersZero) {
  EXPECT_EQ(run(bridge_KeCancelTimer, {timer(0)}), 0u);
}

TEST_F(TimersTest, SettingAnArmedTimerReplacesIt) {
  const uint32_t d0 = init_dpc(0, 1), d1 = init_dpc(1, 2);
  EXPECT_EQ(set_timer_ex(timer(0), -1000000, 50, d0), 0u);  // 100 ms, periodic
  EXPECT_EQ(set_timer(timer(0), -20000, d1), 1u);           // now 2 ms, one-shot, other DPC
  const int64_t now = timer_clock_ms();
  EXPECT_EQ(next_after(now + 3), -1);
  EXPECT_EQ(g_runs.load(), 1);
  EXPECT_EQ(g_last.context, 2u);
}

// A period below 1 ms makes a one-shot timer; a period of 1 ms keeps it armed.
TEST_F(TimersTest, APeriodOfOneMillisecondRearms) {
  const int32_t periods[] = {0, -5, 1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(set_timer_ex(timer(i), -10000, periods[i], 0), 0u);
  const int64_t t = timer_clock_ms() + 2;
  EXPECT_EQ(timer_expire_due(t, nullptr), 3);
  EXPECT_EQ(timer_expire_due(t + 1, nullptr), 1);
  EXPECT_EQ(run(bridge_KeCancelTimer, {timer(2)}), 1u);
  EXPECT_EQ(run(bridge_KeCancelTimer, {timer(0)}), 0u);
}

TEST_F(TimersTest, TimerBeyondTheTableIsRefusedWithAStatus) {
  for (int i = 0; i < kTimerSlots; ++i) EXPECT_EQ(set_timer(timer(i), -10000, 0), 0u) << i;
  std::string err;
  const uint32_t eax = run_err(
      bridge_KeSetTimer, {timer(kTimerSlots), static_cast<uint32_t>(-10000), 0xFFFFFFFF, 0}, &err);
  EXPECT_EQ(eax, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(err,
            "  [KERNEL] KeSetTimer: timer table full (32 armed), timer 0x00100800 not armed "
            "(1 refused)\n");
  // The armed ones still expire and re-arming one of them still works.
  EXPECT_EQ(set_timer(timer(3), -10000, 0), 1u);
  EXPECT_EQ(timer_expire_due(timer_clock_ms() + 5, nullptr), kTimerSlots);
  // Now there is room again.
  EXPECT_EQ(set_timer(timer(kTimerSlots), -10000, 0), 0u);
}

TEST_F(TimersTest, TimerSignalStateAndHostEvent) {
  run(bridge_KeInitializeTimerEx, {timer(0), 0});
  EXPECT_EQ(ld8(timer(0)), 8);
  EXPECT_EQ(ld8(timer(0) + 2), 40);
  run(bridge_KeInitializeTimerEx, {timer(1), 1});
  EXPECT_EQ(ld8(timer(1)), 9);
  const uint64_t event = ke_shadow_lookup(timer(0));
  ASSERT_NE(event, 0u);
  set_timer(timer(0), -10000, 0);
  EXPECT_EQ(os_wait(&event, 1, false, 0, false), kOsWaitTimeout);
  timer_expire_due(timer_clock_ms() + 2, nullptr);
  EXPECT_EQ(ld32(timer(0) + kKTimerSignalState), 1u);
  EXPECT_EQ(os_wait(&event, 1, false, 0, false), 0u);
  // Setting it again resets the host event; the guest word stays 1.
  set_timer(timer(0), -10000, 0);
  EXPECT_EQ(ld32(timer(0) + kKTimerSignalState), 1u);
  EXPECT_EQ(os_wait(&event, 1, false, 0, false), kOsWaitTimeout);
}

TEST_F(TimersTest, DpcRingHoldsSixtyThree) {
  for (int i = 0; i < 63; ++i) {
    init_dpc(i, static_cast<uint32_t>(i));
    EXPECT_EQ(run(bridge_KeInsertQueueDpc, {dpc(i), 1, 2}), 1u) << i;
  }
  init_dpc(63, 63);
  std::string err;
  EXPECT_EQ(run_err(bridge_KeInsertQueueDpc, {dpc(63), 1, 2}, &err), 0u);
  EXPECT_EQ(err, "  [KERNEL] DPC queue full, dropping 0x00110FC0\n");
  EXPECT_EQ(ld8(dpc(63) + kKDpcQueued), 0);
  EXPECT_EQ(dpc_drain_all(), 63);
  EXPECT_EQ(g_runs.load(), 63);
  EXPECT_EQ(g_last.context, 62u);
  EXPECT_EQ(g_last.argument1, 1u);
  EXPECT_EQ(g_last.argument2, 2u);
  EXPECT_EQ(ld32(dpc(5) + kKDpcArgument1), 1u);
  EXPECT_FALSE(dpc_ring_pending());
}

TEST_F(TimersTest, QueuedDpcIsQueuedOnceAndCanBeRemoved) {
  const uint32_t a = init_dpc(0, 10), b = init_dpc(1, 11);
  EXPECT_EQ(run(bridge_KeInsertQueueDpc, {a, 1, 2}), 1u);
  EXPECT_EQ(run(bridge_KeInsertQueueDpc, {a, 7, 8}), 0u);
  EXPECT_EQ(run(bridge_KeInsertQueueDpc, {b, 3, 4}), 1u);
  EXPECT_EQ(run(bridge_KeInsertQueueDpc, {0, 3, 4}), 0u);
  EXPECT_EQ(run(bridge_KeRemoveQueueDpc, {a}), 1u);
  EXPECT_EQ(run(bridge_KeRemoveQueueDpc, {a}), 0u);
  EXPECT_EQ(run(bridge_KeRemoveQueueDpc, {0}), 0u);
  int count = 0;
  EXPECT_EQ(dpc_drain(&count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(g_last.dpc, b);
  EXPECT_EQ(g_last.argument1, 3u);
}

TEST_F(TimersTest, DpcRunKeepsTheRegistersAndRefusesUnknownRoutines) {
  const uint32_t d = init_dpc(0, 0x99);
  EXPECT_EQ(ld16(d), kKDpcType);
  c.g_eax = 1;
  c.g_ebx = 2;
  c.g_esi = 3;
  c.g_edi = 4;
  const uint32_t esp = c.g_esp;
  EXPECT_EQ(dpc_run(d, 5, 6), 1);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(c.g_ebx, 2u);
  EXPECT_EQ(c.g_esi, 3u);
  EXPECT_EQ(c.g_edi, 4u);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(irql_current(), 0);
  run(bridge_KeInitializeDpc, {d, kDpcRoutine + 0x10, 0});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dpc_run(d, 0, 0), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [KERNEL] DPC routine 0x00200010 not in dispatch\n");
  std::string err;
  run_err(bridge_KeInitializeDpc, {0x10, kDpcRoutine, 0}, &err);
  EXPECT_NE(err.find("KeInitializeDpc: buffer 0x00000010 length 32"), std::string::npos);
}

// A timer's DPC whose routine is an unplaced function, by its synthetic address, runs when the
// timer expires, with the DPC's context and arguments.
TEST_F(TimersTest, ExpiredTimerRunsAnUnplacedDpcRoutine) {
  auto& routine = fake_unplaced("Timers_TestUnplacedDpc").pops(16);
  const uint32_t address = unplaced_guest_address("Timers_TestUnplacedDpc");
  ASSERT_NE(address, 0u);
  run(bridge_KeInitializeDpc, {dpc(0), address, 0x55});
  EXPECT_EQ(set_timer(timer(0), -10000, dpc(0)), 0u);  // 1 ms
  EXPECT_EQ(next_after(timer_clock_ms() + 5), -1);
  ASSERT_EQ(routine.count(), 1u);
  EXPECT_EQ(routine.call(0).args[0], dpc(0));
  EXPECT_EQ(routine.call(0).args[1], 0x55u);
}

TEST_F(TimersTest, HandleTimersAreCreatedAndCancelled) {
  EXPECT_EQ(run(bridge_NtCreateTimer, {kObj + 0x8000, 0, 1}), 0u);
  const uint32_t handle = ld32(kObj + 0x8000);
  EXPECT_TRUE(guest_handle_valid(handle));
  EXPECT_EQ(run(bridge_NtCancelTimer, {handle, kObj + 0x8004}), 0u);
  EXPECT_EQ(run(bridge_NtSetTimerEx, {handle, 0, 0, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(run(bridge_NtQueryTimer, {handle, 0, kObj, 4, 0}), 0u);
  EXPECT_EQ(run(bridge_NtCreateTimer, {0, 0, 0}), 0u);
}

// The timer thread (simple loop here: neither the gate nor a paced vblank) expires a relative
// timer and a periodic one and runs their DPCs on itself.
TEST_F(TimersTest, TimerThreadRunsDpcs) {
  timer_thread_autostart_set(true);
  const uint32_t d = init_dpc(0, 0x44);
  EXPECT_EQ(set_timer_ex(timer(0), -200000, 20, d), 0u);  // 20 ms, then every 20 ms
  EXPECT_TRUE(timer_thread_running());
  EXPECT_TRUE(wait_for_count("DPC runs", [] { return g_runs.load(); }, 3));
  EXPECT_EQ(run(bridge_KeCancelTimer, {timer(0)}), 1u);
  timers_reset_for_test();
  EXPECT_FALSE(timer_thread_running());
  EXPECT_EQ(g_last.context, 0x44u);
}

// An image without a TLS directory: the timer thread still gets a thread block of its own (its
// exception chain ended, its TLS area empty) and runs the DPCs on it.
TEST_F(TimersTest, TimerThreadRunsDpcsWithoutTheTitlesTls) {
  GuestAllocLayout layout = guest_alloc_layout();
  layout.tls_size = 0;
  guest_alloc_configure(layout);
  static std::atomic<uint32_t> fs_base{0};
  fs_base = 0;
  map(kDpcRoutine, [] {
    fs_base = guest_ctx().g_fs_base;
    dpc_routine();
  });
  timer_thread_autostart_set(true);
  const uint32_t d = init_dpc(0, 0x46);
  set_timer_ex(timer(0), -10000, 5, d);
  // The DPC runs, unless the thread ended without one.
  EXPECT_TRUE(wait_until([](std::string& seen) {
    seen = "no DPC has run; the timer thread " +
           std::string(timer_thread_running() ? "runs" : "has ended");
    return g_runs.load() >= 1 || !timer_thread_running();
  }));
  EXPECT_GE(g_runs.load(), 1);
  timers_reset_for_test();
  const uint32_t block = fs_base.load();
  ASSERT_NE(block, 0u);
  EXPECT_NE(block, kThreadBlock);
  EXPECT_EQ(ld32(block), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(block + 4), block + 64);
}

// With the gate on, the timer thread runs the precise loop; a queued DPC is drained there.
TEST_F(TimersTest, PreciseLoopDrainsQueuedDpcs) {
  test_setenv("RECOMP_DISPATCH_GATE", "1");
  timer_thread_autostart_set(true);
  EXPECT_TRUE(timer_precise_mode());
  set_timer(timer(1), -100000000, 0);  // starts the thread; due in 10 s
  const uint32_t d = init_dpc(0, 0x55);
  EXPECT_EQ(run(bridge_KeInsertQueueDpc, {d, 9, 10}), 1u);
  EXPECT_TRUE(wait_for_count("DPC runs", [] { return g_runs.load(); }, 1));
  timers_reset_for_test();
  EXPECT_EQ(g_last.argument1, 9u);
}

}  // namespace
