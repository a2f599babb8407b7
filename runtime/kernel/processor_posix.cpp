// The host side of the processor services on hosts other than Windows (used by the tests): the
// monotonic clock in nanoseconds, a tracer found through /proc, and sleeping.
#include <errno.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/kernel/processor.h"

uint64_t processor_host_counter() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t processor_host_frequency() { return 1000000000ull; }

void processor_host_debug_break() {
  bool traced = false;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::strncmp(line, "TracerPid:", 10) == 0) {
        traced = std::strtol(line + 10, nullptr, 10) != 0;
        break;
      }
    }
    std::fclose(f);
  }
  if (traced) raise(SIGTRAP);
}

void processor_host_sleep_ms(uint32_t ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}
