// The APU's host services: a critical section with two condition variables, the thread, the
// performance-counter clock.
#include <windows.h>

#include "runtime/audio/apu_host.h"

// The critical section guards both condition variables: callers enter it through apu_lock, and
// each wait leaves it while asleep and re-enters it before returning. Wait results are dropped, so
// a time-out looks like a wake and callers must recheck their condition.
struct ApuHostSync {
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE wake;
  CONDITION_VARIABLE idle;
};

ApuHostSync* apu_sync_create() {
  auto* s = new ApuHostSync;
  InitializeCriticalSection(&s->lock);
  InitializeConditionVariable(&s->wake);
  InitializeConditionVariable(&s->idle);
  return s;
}
void apu_sync_destroy(ApuHostSync* s) {
  if (s == nullptr) return;
  DeleteCriticalSection(&s->lock);
  delete s;
}
void apu_lock(ApuHostSync* s) { EnterCriticalSection(&s->lock); }
void apu_unlock(ApuHostSync* s) { LeaveCriticalSection(&s->lock); }
void apu_wake(ApuHostSync* s) { WakeAllConditionVariable(&s->wake); }
void apu_wait_wake(ApuHostSync* s, int ms) {
  SleepConditionVariableCS(&s->wake, &s->lock, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
}
void apu_signal_idle(ApuHostSync* s) { WakeAllConditionVariable(&s->idle); }
void apu_wait_idle(ApuHostSync* s) { SleepConditionVariableCS(&s->idle, &s->lock, 10); }

namespace {
struct ThreadStart {
  void (*fn)(void*);
  void* arg;
};
DWORD WINAPI thread_main(void* p) {
  // The start record is copied and freed before fn runs, so it doesn't stay allocated for the
  // thread's lifetime.
  ThreadStart start = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  start.fn(start.arg);
  return 0;
}
}  // namespace

void* apu_thread_start(void (*fn)(void*), void* arg) {
  auto* start = new ThreadStart{fn, arg};
  HANDLE h = CreateThread(nullptr, 0, thread_main, start, 0, nullptr);
  // Once created, the thread owns start; it is freed here only when no thread exists to do so.
  if (h == nullptr) delete start;
  return h;
}

int64_t apu_clock_us() {
  static const int64_t freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  const int64_t ticks = t.QuadPart;
  // Splitting off whole seconds keeps the product small; ticks * 1000000 would overflow after
  // about 10.7 days at 10 MHz. There, 25,000,000 ticks give 2,000,000 + 500,000 microseconds.
  return (ticks / freq) * 1000000 + (ticks % freq) * 1000000 / freq;
}
void apu_yield() { SwitchToThread(); }
void apu_sleep_ms(int ms) { Sleep(static_cast<DWORD>(ms)); }
