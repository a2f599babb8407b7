// The host services the APU model needs: its lock with the two condition variables, the APU
// thread, the clock and yields. apu_host_win32.cpp (critical section, condition variables,
// performance counter) and apu_host_posix.cpp (the standard library, for the host tests).
#pragma once

#include <cstdint>

struct ApuHostSync;

ApuHostSync* apu_sync_create();
void apu_sync_destroy(ApuHostSync* s);
void apu_lock(ApuHostSync* s);
void apu_unlock(ApuHostSync* s);
// The wake condition: broadcast (without the lock) and wait (with the lock; ms < 0: no time-out).
void apu_wake(ApuHostSync* s);
void apu_wait_wake(ApuHostSync* s, int ms);
// The idle condition: signalled when the thread parks.
void apu_signal_idle(ApuHostSync* s);
void apu_wait_idle(ApuHostSync* s);

// Starts a host thread running fn(arg); its handle, null on failure.
void* apu_thread_start(void (*fn)(void*), void* arg);
// Microseconds of the monotonic host clock.
int64_t apu_clock_us();
void apu_yield();
void apu_sleep_ms(int ms);
