// The host threads of the guest threads on Windows.
#include <windows.h>

#include <new>

#include "runtime/kernel/threads/threads_os.h"

namespace {

// Carries the entry point and its argument through the single pointer that CreateThread hands on.
// thread_os_start allocates it and the new thread frees it.
struct ThreadStart {
  uint32_t (*entry)(void*);
  void* arg;
};

// Copies the start record to its own stack and frees it before calling entry, so nothing leaks
// even if entry ends the thread without returning.
DWORD WINAPI thread_proc(LPVOID p) {
  ThreadStart start = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  return start.entry(start.arg);
}

// Does nothing on purpose: the delivery of an APC is itself what ends an alertable wait.
void CALLBACK no_op_apc(ULONG_PTR) {}

HANDLE as_handle(uint64_t h) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(h)); }

}  // namespace

uint64_t thread_os_start(uint32_t (*entry)(void*), void* arg) {
  auto* start = new (std::nothrow) ThreadStart{entry, arg};
  if (start == nullptr) return 0;
  HANDLE h = CreateThread(nullptr, 0, thread_proc, start, 0, nullptr);
  if (h == nullptr) {
    // No thread will run thread_proc, so the record still belongs to this function.
    delete start;
    return 0;
  }
  return reinterpret_cast<uintptr_t>(h);
}

void thread_os_sleep(uint32_t ms) { Sleep(ms); }

// True when an APC cut the sleep short, false when the full time passed.
bool thread_os_sleep_alertable(uint32_t ms) { return SleepEx(ms, TRUE) == WAIT_IO_COMPLETION; }

void thread_os_yield() { SwitchToThread(); }

bool thread_os_alert(uint64_t thread, uint32_t* error) {
  if (QueueUserAPC(no_op_apc, as_handle(thread), 0) != 0) return true;
  *error = GetLastError();
  return false;
}

bool thread_os_suspend(uint64_t thread, uint32_t* previous, uint32_t* error) {
  DWORD r = SuspendThread(as_handle(thread));
  // On success the result is the suspend count before the call, so only the all-ones value means
  // failure.
  if (r == static_cast<DWORD>(-1)) {
    *error = GetLastError();
    return false;
  }
  *previous = r;
  return true;
}

bool thread_os_resume(uint64_t thread, uint32_t* previous, uint32_t* error) {
  DWORD r = ResumeThread(as_handle(thread));
  if (r == static_cast<DWORD>(-1)) {
    *error = GetLastError();
    return false;
  }
  *previous = r;
  return true;
}

int64_t thread_os_system_time() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

bool thread_os_process_mask(uint64_t* mask) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
  *mask = process;
  return true;
}

bool thread_os_set_affinity(uint64_t mask) {
  return SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask)) != 0;
}
