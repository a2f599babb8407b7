// The POSIX side of the kernel's host seam. Guest RAM here is always plain read-write memory (the
// layout maps read-write views, the test fixture commits read-write pages), so the thunk table
// needs no protection change and there is nothing to restore.
#include <time.h>

#include "runtime/kernel/kernel_os.h"

KernelProtectSave kernel_os_make_writable(uint32_t, uint32_t) { return {}; }

void kernel_os_restore(const KernelProtectSave&) {}

uint32_t kernel_os_tick_ms() {
  timespec ts{};
  // A millisecond tick needs no more than the coarse clock (read on every kernel call).
#if defined(CLOCK_MONOTONIC_COARSE)
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
  clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
