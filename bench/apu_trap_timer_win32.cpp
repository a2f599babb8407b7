// A trapped APU register read (access violation, decode, register file, resume) next to a plain
// load of guest memory: a plain timer, run by hand under Wine or on Windows.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_register.h"
#include "runtime/core/mmio_decode_win32_probe.h"
#include "runtime/core/device_traps.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/watch.h"

namespace {
// Returning continue-execution resumes the thread at the context the watch handler leaves, while
// faults it does not claim pass on to the next handler.
LONG CALLBACK device_handler(EXCEPTION_POINTERS* ep) {
  return watch_exception_handler(ep) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}
// The sum is widened to 64 bits so that a guest address near 4 GB cannot wrap round and pass the
// limit.
bool ram_ok(uint32_t guest, uint32_t size) { return guest >= 0x10000 && uint64_t{guest} + size <= 0x100000; }

// Mean time per call; the loop and the two clock reads are included, so n must be above zero and
// large enough to dilute them.
template <class F>
double ns_per(int n, F f) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
}
}  // namespace

int main() {
  uint8_t* space = guest_space_reserve();
  if (space == nullptr || !guest_space_commit(space, 0, 0x100000)) return 1;
  guest_base = space;
  MCPXAPUState* s = apu_state_create(space);
  s->guest_ok = ram_ok;
  apu_register(nullptr);
  device_trap_hooks().apu_state = s;
  // Has to be installed before the first trapped access below, which would otherwise end the
  // process; the 1 puts it ahead of handlers already registered.
  AddVectoredExceptionHandler(1, device_handler);
  apu_reg_set(s, kApuIntPeriod, 7);
  st32(0x20000, 7);
  volatile uint32_t sink = 0;
  const int n = 200000;
  const double plain = ns_per(n, [&] { sink = sink + mmio_probe::ld32_at(0x20000); });
  // A tenth of the passes, 20000, as each one takes a fault; ns_per divides by that same count.
  const double trapped = ns_per(n / 10, [&] { sink = sink + mmio_probe::ld32_at(kApuMmioBase + kApuIntPeriod); });
  const double written = ns_per(n / 10, [&] { mmio_probe::st32_at(kApuMmioBase + 0x3000, 1); });
  std::printf("plain guest load:       %10.1f ns\n", plain);
  std::printf("trapped register read:  %10.1f ns\n", trapped);
  std::printf("trapped register write: %10.1f ns\n", written);
  return sink == 0xFFFFFFFF ? 2 : 0;
}
