// The kernel call path and the kernel log.
//
// A kernel call round trip is what translated code does for every kernel export it calls: an
// indirect call through the title's thunk slot (here one that the installation rewrote to its
// synthetic address), the lookup chain down to the kernel entry, the dispatcher's bookkeeping, a
// trivial bridge and the stdcall pops. It is measured next to a plain indirect call of a
// translated function through the flat table. The log is measured per suppressed message (above
// the threshold) and per written line (to the null device).
//
// The dispatcher prints a call summary to standard error every 2 s once past 200 calls; standard
// error goes to the null device while the call benchmarks run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest.h"
#include "runtime/core/guest_space.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_log.h"

namespace {

constexpr uint32_t kTable = 0x20000;
constexpr uint32_t kStackTop = 0x1F0000;
constexpr uint32_t kReturn = 0x11100;
constexpr uint32_t kPlainTarget = 0x11000;

// RET: what a trivial translated function does.
void plain_target() {
  GuestContext& c = guest_ctx();
  c.g_eax = 1;
  c.g_esp += 4;
}
void trivial_bridge() { guest_ctx().g_eax = 1; }

const DispatchEntry kEntries[] = {{kPlainTarget, 0, plain_target}};

// Stderr to the null device for the lifetime of the holder.
struct QuietStderr {
  int saved = dup(2);
  int null_fd = open("/dev/null", O_WRONLY);
  QuietStderr() {
    std::fflush(stderr);
    dup2(null_fd, 2);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(null_fd);
  }
};

bool setup() {
  static bool ready = false;
  if (ready) return true;
  uint8_t* space = guest_space_reserve();
  if (space == nullptr || !guest_space_commit(space, 0, 0x800000)) return false;
  guest_base = space;
  dispatch_set_table(kEntries, 1);
  if (!dispatch_build_flat_table()) return false;
  setenv("RECOMP_KERNEL_LOG_BUDGET", "0", 1);
  st32(kTable, 0x80000000u | 376);  // MmDbgQueryAvailablePages: no arguments
  st32(kTable + 4, 0);
  kernel_thunk_table_set(kTable, 1);
  {
    QuietStderr quiet;
    kernel_thunk_bridge_install();
  }
  kernel_slot_bridge_set(0, trivial_bridge);
  guest_ctx().g_esp = kStackTop;
  ready = true;
  return true;
}

void BM_PlainIndirectCall(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no guest space");
  GuestContext& c = guest_ctx();
  for (auto _ : state) {
    c.icall(kReturn, kPlainTarget);
    benchmark::DoNotOptimize(c.g_eax);
  }
  if (c.g_esp != kStackTop) state.SkipWithError("stack out of balance");
}
BENCHMARK(BM_PlainIndirectCall);

void BM_KernelCallRoundTrip(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no guest space");
  GuestContext& c = guest_ctx();
  QuietStderr quiet;
  for (auto _ : state) {
    c.icall(kReturn, ld32(kTable));  // the title reads its thunk slot and calls through it
    benchmark::DoNotOptimize(c.g_eax);
  }
  if (c.g_esp != kStackTop) state.SkipWithError("stack out of balance");
}
BENCHMARK(BM_KernelCallRoundTrip);

void BM_KernelLogSuppressed(benchmark::State& state) {
  kernel_log_threshold_set(kKernelLogInfo);
  int i = 0;
  for (auto _ : state) {
    kernel_log(kKernelLogTrace, "SYNC", "wait on 0x%08X (%d)", 0x1234u, ++i);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KernelLogSuppressed);

void BM_KernelLogLine(benchmark::State& state) {
  kernel_log_threshold_set(kKernelLogInfo);
  setenv("XBOX_KERNEL_LOG", "/dev/null", 1);
  kernel_log_open();
  int i = 0;
  for (auto _ : state) kernel_log(kKernelLogInfo, "SYNC", "wait on 0x%08X (%d)", 0x1234u, ++i);
  kernel_log_close();
}
BENCHMARK(BM_KernelLogLine);

}  // namespace

BENCHMARK_MAIN();
