// Time: the runtime's own monotonic clocks and sleeps, and the title's time exports.
//
// Every time the guest sees is a host time. The system time starts at the host's wall-clock time
// at the first query and from then on advances only with the host performance counter, so that
// it never runs backwards when the host's wall clock is changed. The performance counter and its
// frequency are the host's.
//
// All functions may be called from any thread. The sleeps use per-thread high-resolution timers,
// so sleeps of different threads do not interfere.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// Monotonic nanoseconds from the host performance counter (one counter read, integer arithmetic).
uint64_t clock_ns();
// Monotonic milliseconds; the host tick count when the host has no performance counter.
uint64_t clock_ms();

// Captures the time base (performance-counter frequency and count, host system time) once.
void kernel_time_init();
// Writes the current system time (FILETIME: 100-ns units since 1601) to `out`; nothing for null.
void kernel_query_system_time(uint64_t* out);
// Busy-waits `microseconds` on the performance counter (short stalls keep their length).
void stall_execution(uint32_t microseconds);

// Sleeps `ns` nanoseconds on this thread's high-resolution timer (rounded up to 100-ns units);
// without one, whole milliseconds rounded up. 0 returns at once.
void precise_sleep(uint64_t ns);
// As precise_sleep, but ends early when timer_thread_kick is called. A kick that arrives while
// nobody sleeps is kept and ends the next sleep at once.
void precise_sleep_or_kick(uint64_t ns);
// Ends the current (or next) precise_sleep_or_kick.
void timer_thread_kick();

void bridge_KeInterruptTime();
void bridge_KeQueryInterruptTime();
void bridge_KeQueryPerformanceCounter();
void bridge_KeQueryPerformanceFrequency();
void bridge_KeQuerySystemTime();
void bridge_KeStallExecutionProcessor();
void bridge_KeSystemTime();

std::span<const KernelBridgeEntry> kernel_bridges_clock();

// --- stall statistics and tests ----------------------------------------------------------------
// One caller of KeStallExecutionProcessor (an entry is free while its address is 0).
struct StallStat {
  uint32_t ret;       // guest return address of the kernel call
  uint64_t total_us;  // microseconds asked for since the last report
  uint64_t calls;
};
inline constexpr int kStallStatCount = 16;
// A copy of the 16 entries.
void stall_stats_get(StallStat (&out)[kStallStatCount]);
// Clears the entries and the time of the last report; sets the millisecond tick source of the
// report (null: the host tick count).
void stall_stats_reset_for_test(uint32_t (*tick_ms)());
// `count` ticks of a counter running at `frequency` per second, in `unit`s per second (split so
// that the product does not overflow).
uint64_t clock_scale(uint64_t count, uint64_t frequency, uint64_t unit);
