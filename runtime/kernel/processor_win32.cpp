// The host side of the processor services: the performance counter, the debugger and sleeping.
#include <windows.h>

#include "runtime/kernel/processor.h"

uint64_t processor_host_counter() {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return static_cast<uint64_t>(v.QuadPart);
}

uint64_t processor_host_frequency() {
  LARGE_INTEGER f;
  if (!QueryPerformanceFrequency(&f)) return 0;
  return static_cast<uint64_t>(f.QuadPart);
}

void processor_host_debug_break() {
  if (IsDebuggerPresent()) DebugBreak();
}

void processor_host_sleep_ms(uint32_t ms) { Sleep(ms); }
