// The end of the process; see process_end.h.
#include <windows.h>

#include <cstdio>

#include "runtime/core/process_end.h"

void process_end(uint32_t own) {
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), process_exit_code(own));
  for (;;) Sleep(INFINITE);  // the process ends while this thread waits
}
