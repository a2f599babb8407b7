// The timer thread's host services on Windows.
#include <windows.h>

#include "runtime/kernel/threads/timers_os.h"

uint64_t timers_os_tick_ms() { return GetTickCount64(); }

bool timers_os_time_begin_period(uint32_t ms) {
  // winmm is looked up at run time so that the program does not depend on it being present.
  using TimeBeginPeriod = UINT(WINAPI*)(UINT);
  HMODULE winmm = LoadLibraryW(L"winmm.dll");
  if (winmm == nullptr) return false;
  auto begin = reinterpret_cast<TimeBeginPeriod>(
      reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
  if (begin == nullptr) return false;
  return begin(ms) == 0;  // TIMERR_NOERROR; the module stays loaded while the period is raised
}

uint64_t timers_os_waitable_create(uint32_t* error) {
  HANDLE h = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  if (h == nullptr) {
    if (error != nullptr) *error = GetLastError();
    return 0;
  }
  return reinterpret_cast<uintptr_t>(h);
}

bool timers_os_waitable_cancel(uint64_t timer) {
  return timer != 0 &&
         CancelWaitableTimer(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(timer))) != 0;
}
