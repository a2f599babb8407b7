// The Windows side of the clocks and sleeps: QueryPerformanceCounter, GetTickCount64, the system
// time, high-resolution waitable timers and an automatic-reset event for the kick.
#include <windows.h>

#include <mutex>

#include "runtime/kernel/threads/clock_os.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// This thread's two timers, closed when the thread ends.
struct ThreadTimers {
  HANDLE timer[2] = {nullptr, nullptr};
  bool failed[2] = {false, false};
  ~ThreadTimers() {
    for (HANDLE h : timer) {
      if (h != nullptr) CloseHandle(h);
    }
  }
};
thread_local ThreadTimers t_timers;

std::once_flag s_kick_once;
HANDLE s_kick = nullptr;

// A failed creation is remembered per thread and slot, so later calls return null at once instead
// of trying again; which must be 0 or 1.
HANDLE thread_timer(int which) {
  ThreadTimers& t = t_timers;
  if (t.timer[which] == nullptr && !t.failed[which]) {
    t.timer[which] = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            TIMER_ALL_ACCESS);
    if (t.timer[which] == nullptr) t.failed[which] = true;
  }
  return t.failed[which] ? nullptr : t.timer[which];
}

}  // namespace

uint64_t clock_os_counter() {
  LARGE_INTEGER v;
  if (!QueryPerformanceCounter(&v)) return 0;
  return static_cast<uint64_t>(v.QuadPart);
}

uint64_t clock_os_frequency() {
  LARGE_INTEGER v;
  if (!QueryPerformanceFrequency(&v) || v.QuadPart <= 0) return 0;
  return static_cast<uint64_t>(v.QuadPart);
}

uint64_t clock_os_tick_ms() { return GetTickCount64(); }

uint64_t clock_os_system_time() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // The widening comes before the shift, as a 32-bit value would lose the high half: high 1 and
  // low 5 give 0x100000005.
  return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

bool clock_os_timer_wait(int which, uint64_t units, bool with_kick) {
  HANDLE timer = thread_timer(which);
  if (timer == nullptr) return false;
  LARGE_INTEGER due;
  // Units are 100 ns steps, so 10,000 becomes -10,000, a wait of 1 ms from now.
  due.QuadPart = -static_cast<LONGLONG>(units);  // negative: relative
  if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) return false;
  if (with_kick && s_kick != nullptr) {
    // When both are signalled the wait reports the lowest index, so the kick wins. True covers
    // either wake-up, and the caller cannot tell which it was.
    HANDLE both[2] = {s_kick, timer};
    const DWORD r = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) CancelWaitableTimer(timer);  // kicked: the timer is not needed
    return r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1;
  }
  return WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
}

void clock_os_sleep_ms(uint64_t ms) {
  while (ms > 0) {
    // Each part stays below INFINITE, which would never return: 0x100000000 ms is slept as
    // 0xFFFFFFF0 and then 16.
    const DWORD part = ms > 0xFFFFFFF0ull ? 0xFFFFFFF0u : static_cast<DWORD>(ms);
    Sleep(part);
    ms -= part;
  }
}

bool clock_os_kick_create() {
  // Creation is tried once, so a failure is final. The event resets itself: a set with nobody
  // waiting is kept for the next wait, and several sets before it count as one.
  std::call_once(s_kick_once, [] { s_kick = CreateEventW(nullptr, FALSE, FALSE, nullptr); });
  return s_kick != nullptr;
}

void clock_os_kick_set() {
  if (s_kick != nullptr) SetEvent(s_kick);
}

void clock_os_kick_wait_ms(uint64_t ms) {
  if (s_kick == nullptr) return;
  // A long wait is capped one below INFINITE so that it still ends.
  const DWORD wait = ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
  WaitForSingleObject(s_kick, wait);
}

void clock_os_timers_fail_for_test() {
  ThreadTimers& t = t_timers;
  for (int i = 0; i < 2; ++i) {
    if (t.timer[i] != nullptr) CloseHandle(t.timer[i]);
    // Clearing the handle keeps the thread-exit destructor from closing it twice.
    t.timer[i] = nullptr;
    t.failed[i] = true;
  }
}
