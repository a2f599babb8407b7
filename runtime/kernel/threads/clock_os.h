// The host-system seam of the clocks and sleeps: the performance counter, the tick count, the
// wall-clock time, per-thread high-resolution timers and the timer thread's kick event.
#pragma once

#include <cstdint>

// The host performance counter and its frequency (0 when the host has none).
uint64_t clock_os_counter();
uint64_t clock_os_frequency();
// Milliseconds of the host's monotonic tick count (64 bits, no wrap).
uint64_t clock_os_tick_ms();
// The host's wall-clock time as a FILETIME (100-ns units since 1601).
uint64_t clock_os_system_time();

// Waits `units` of 100 ns on this thread's high-resolution timer `which` (0: plain sleeps,
// 1: sleeps a kick can end), created on first use; a failed creation is remembered and not
// retried. With `with_kick` the wait also ends when the kick event is signalled (the event must
// exist). False when there is no timer or arming or waiting failed: nothing was waited for.
bool clock_os_timer_wait(int which, uint64_t units, bool with_kick);
// Sleeps whole milliseconds.
void clock_os_sleep_ms(uint64_t ms);
// Creates the automatic-reset kick event once; false when it does not exist.
bool clock_os_kick_create();
// Signals the kick event (kept until a wait consumes it).
void clock_os_kick_set();
// Waits for the kick event for at most `ms` milliseconds.
void clock_os_kick_wait_ms(uint64_t ms);
// Marks both of this thread's timers as failed (tests of the fallback sleeps).
void clock_os_timers_fail_for_test();
