// Time: the runtime's clocks and sleeps, and the title's time exports.
#include "runtime/kernel/threads/clock.h"

#include <atomic>
#include <cstdio>

#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_os.h"
#include "runtime/kernel/threads/clock_os.h"

namespace {

// Captured once, on the first system-time query (or kernel_time_init).
struct TimeBase {
  uint64_t frequency;
  uint64_t counter;
  uint64_t system_time;
};

const TimeBase& time_base() {
  static const TimeBase base = [] {
    TimeBase b{};
    b.frequency = clock_os_frequency();
    if (b.frequency == 0) b.frequency = 1;
    b.counter = clock_os_counter();
    b.system_time = clock_os_system_time();
    return b;
  }();
  return base;
}

// The frequency of clock_ns and clock_ms, read on first use; UINT64_MAX stands for "not read".
std::atomic<uint64_t> s_clock_frequency{UINT64_MAX};

uint64_t clock_frequency() {
  uint64_t f = s_clock_frequency.load(std::memory_order_relaxed);
  if (f == UINT64_MAX) {
    f = clock_os_frequency();
    s_clock_frequency.store(f, std::memory_order_relaxed);
  }
  return f;
}

// Stall statistics: updated without a lock (a lost count only changes a diagnostic line).
StallStat s_stall[kStallStatCount];
std::atomic<uint32_t> s_stall_last_report{0};
uint32_t (*s_stall_tick)() = nullptr;

uint32_t stall_tick_ms() { return s_stall_tick ? s_stall_tick() : kernel_os_tick_ms(); }

void stall_count(uint32_t ret, uint32_t us) {
  for (StallStat& e : s_stall) {
    if (e.ret == ret || e.ret == 0) {
      e.ret = ret;
      e.total_us += us;
      e.calls += 1;
      return;
    }
  }
}

void stall_report() {
  const uint32_t now = stall_tick_ms();
  if (now - s_stall_last_report.load(std::memory_order_relaxed) <= 5000) return;
  s_stall_last_report.store(now, std::memory_order_relaxed);
  for (StallStat& e : s_stall) {
    if (e.ret == 0) continue;
    std::fprintf(stderr, "[stall] ret %08X x%llu %llu us\n", e.ret,
                 static_cast<unsigned long long>(e.calls),
                 static_cast<unsigned long long>(e.total_us));
    e.calls = 0;
    e.total_us = 0;
  }
}

void set_result64(GuestContext& c, uint64_t v) {
  c.g_eax = static_cast<uint32_t>(v);
  c.g_edx = static_cast<uint32_t>(v >> 32);
}

}  // namespace

uint64_t clock_scale(uint64_t count, uint64_t frequency, uint64_t unit) {
  return (count / frequency) * unit + ((count % frequency) * unit) / frequency;
}

uint64_t clock_ns() {
  const uint64_t f = clock_frequency();
  // Without a performance counter the tick count is all there is (and a division by 0 is not).
  if (f == 0) return clock_os_tick_ms() * 1000000u;
  return clock_scale(clock_os_counter(), f, 1000000000u);
}

uint64_t clock_ms() {
  const uint64_t f = clock_frequency();
  if (f == 0) return clock_os_tick_ms();
  return clock_scale(clock_os_counter(), f, 1000u);
}

void kernel_time_init() { (void)time_base(); }

void kernel_query_system_time(uint64_t* out) {
  if (out == nullptr) return;
  const TimeBase& b = time_base();
  const uint64_t elapsed = clock_os_counter() - b.counter;
  *out = clock_scale(elapsed, b.frequency, 10000000u) + b.system_time;
}

void stall_execution(uint32_t microseconds) {
  if (microseconds == 0) return;
  uint64_t f = clock_frequency();
  if (f == 0) {
    // No counter to spin on: whole milliseconds of the tick count, rounded up.
    const uint64_t end = clock_os_tick_ms() + (uint64_t{microseconds} + 999) / 1000;
    while (clock_os_tick_ms() < end) {
    }
    return;
  }
  const uint64_t ticks = uint64_t{microseconds} * f / 1000000u;
  const uint64_t start = clock_os_counter();
  while (clock_os_counter() - start < ticks) {
  }
}

void precise_sleep(uint64_t ns) {
  if (ns == 0) return;
  if (clock_os_timer_wait(0, (ns + 99) / 100, false)) return;
  clock_os_sleep_ms((ns + 999999) / 1000000);
}

void precise_sleep_or_kick(uint64_t ns) {
  const bool kick = clock_os_kick_create();
  if (ns == 0 || !kick) {
    precise_sleep(ns);
    return;
  }
  if (clock_os_timer_wait(1, (ns + 99) / 100, true)) return;
  clock_os_kick_wait_ms((ns + 999999) / 1000000);
}

void timer_thread_kick() {
  if (clock_os_kick_create()) clock_os_kick_set();
}

// --- bridges ------------------------------------------------------------------------------------

// 120: the interrupt time (100-ns units) stored in the kernel data area; its address.
void bridge_KeInterruptTime() {
  GuestContext& c = guest_ctx();
  const uint32_t at = kernel_data_base() + 0x520;
  const uint64_t t = clock_os_tick_ms() * 10000u;
  st32(at, static_cast<uint32_t>(t));
  st32(at + 4, static_cast<uint32_t>(t >> 32));
  c.g_eax = at;
}

// 125: the interrupt time in 100-ns units, from the millisecond tick count.
void bridge_KeQueryInterruptTime() { set_result64(guest_ctx(), clock_os_tick_ms() * 10000u); }

// 126, 127: the host performance counter and its frequency.
void bridge_KeQueryPerformanceCounter() { set_result64(guest_ctx(), clock_os_counter()); }
void bridge_KeQueryPerformanceFrequency() { set_result64(guest_ctx(), clock_os_frequency()); }

// 128 (CurrentTime): the system time into the guest's 64-bit variable.
void bridge_KeQuerySystemTime() {
  GuestContext& c = guest_ctx();
  const uint32_t out = kernel_arg(c, 0);
  if (out != 0) {
    uint64_t t = 0;
    kernel_query_system_time(&t);
    st32(out, static_cast<uint32_t>(t));
    st32(out + 4, static_cast<uint32_t>(t >> 32));
  }
  c.g_eax = 0;
}

// 151 (MicroSeconds): counted per caller, reported every five seconds, then a busy wait.
void bridge_KeStallExecutionProcessor() {
  GuestContext& c = guest_ctx();
  const uint32_t us = kernel_arg(c, 0);
  // The call path has popped the return address: it is the word just below the arguments.
  stall_count(ld32(c.g_esp - 4), us);
  stall_report();
  stall_execution(us);
  c.g_eax = 0;
}

// 154: the host system time stored in the kernel data area; its address.
void bridge_KeSystemTime() {
  GuestContext& c = guest_ctx();
  const uint32_t at = kernel_data_base() + 0x530;
  const uint64_t t = clock_os_system_time();
  st32(at, static_cast<uint32_t>(t));
  st32(at + 4, static_cast<uint32_t>(t >> 32));
  c.g_eax = at;
}

std::span<const KernelBridgeEntry> kernel_bridges_clock() {
  static const KernelBridgeEntry table[] = {
      {120, bridge_KeInterruptTime},
      {125, bridge_KeQueryInterruptTime},
      {126, bridge_KeQueryPerformanceCounter},
      {127, bridge_KeQueryPerformanceFrequency},
      {128, bridge_KeQuerySystemTime},
      {151, bridge_KeStallExecutionProcessor},
      {154, bridge_KeSystemTime},
  };
  return table;
}

void stall_stats_get(StallStat (&out)[kStallStatCount]) {
  for (int i = 0; i < kStallStatCount; ++i) out[i] = s_stall[i];
}

void stall_stats_reset_for_test(uint32_t (*tick_ms)()) {
  for (StallStat& e : s_stall) e = StallStat{};
  s_stall_last_report.store(0, std::memory_order_relaxed);
  s_stall_tick = tick_ms;
}
