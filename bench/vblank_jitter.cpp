// Period jitter of the paced vblank source: the title's vblank routine is connected on vector 3,
// the timer thread paces the interrupt at 60 Hz (RECOMP_VBLANK=paced, as the program sets it), and
// the routine reads the host performance counter each time it is delivered. Over `count`
// consecutive periods (default 600, after 30 vblanks of warm-up) it reports the mean and the 99th
// percentile of |period - 1/60 s|, the largest deviation, the mean period, and how far the last
// vblank strayed from base + n x 1/60 s (no drift: it stays within one period's jitter).
//
// Every configuration; on Windows run it under Wine by hand:
//
//   build/windows/wine-run.sh build/windows/bench/vblank_jitter.exe [count]
//
// The runtime's own report lines go to standard error.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <thread>
#include <vector>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_bridge.h"
#include "runtime/kernel/threads/clock_os.h"
#include "runtime/kernel/threads/irq.h"
#include "runtime/kernel/threads/timers.h"
#include "runtime/kernel/threads/vblank.h"

namespace {

constexpr uint32_t kRamSize = 0x04000000;
constexpr uint32_t kThreadBlock = 0x4000;
constexpr uint32_t kMainStackBase = 0x780000;  // the memory layout's main stack
constexpr uint32_t kMainStackSize = 0x800000;
constexpr uint32_t kMainEsp = kMainStackBase + kMainStackSize - 16;
constexpr uint32_t kInterrupt = 0x00100000;  // KINTERRUPT
constexpr uint32_t kTimer = 0x00100100;      // KTIMER that starts the timer thread
constexpr uint32_t kRoutine = 0x00200000;    // guest address of the vblank routine
constexpr int kWarmUp = 30;
constexpr double kPeriodNs = 1e9 / 60;

std::vector<uint64_t> g_stamps;  // performance-counter value of each delivered vblank
std::atomic<size_t> g_delivered{0};

// The title's side of a vblank: (interrupt object, context); claims it.
void vblank_routine() {
  const uint64_t now = clock_os_counter();
  const size_t i = g_delivered.load(std::memory_order_relaxed);
  if (i < g_stamps.size()) g_stamps[i] = now;
  g_delivered.store(i + 1, std::memory_order_release);
  GuestContext& c = guest_ctx();
  c.g_eax = 1;
  c.ret(8);
}

const DispatchEntry kTable[] = {{kRoutine, 0, vblank_routine}};

uint32_t call(KernelBridge bridge, std::initializer_list<uint32_t> args) {
  GuestContext& g = guest_ctx();
  const uint32_t esp0 = g.g_esp;
  uint32_t at = esp0 - 4 * static_cast<uint32_t>(args.size());
  g.g_esp = at;
  for (uint32_t a : args) {
    st32(at, a);
    at += 4;
  }
  bridge();
  g.g_esp = esp0;
  return g.g_eax;
}

bool guest_setup() {
  uint8_t* space = guest_space_reserve();
  if (space == nullptr || !guest_space_commit(space, 0, kRamSize) ||
      !guest_space_commit(space, kPmcIntrStatus & ~0xFFFu, 0x1000) ||
      !guest_space_commit(space, kPcrtcIntrStatus & ~0xFFFu, 0x1000))
    return false;
  guest_base = space;
  guest_range_ram_size_set(kRamSize);
  GuestAllocLayout layout{};
  layout.heap_start = kMainStackBase + kMainStackSize;
  layout.ram_end = kRamSize;
  layout.thread_block = kThreadBlock;
  layout.tls_data = 0x5000;
  layout.tls_size = 16;
  layout.image_start = 0x10000;
  layout.image_end = 0x20000;
  guest_alloc_configure(layout);
  guest_ctx().g_esp = kMainEsp;
  guest_ctx().g_fs_base = kThreadBlock;
  dispatch_set_table(kTable, 1);
  return true;
}

void set_paced() {
#ifdef _WIN32
  _putenv_s("RECOMP_VBLANK", "paced");
#else
  setenv("RECOMP_VBLANK", "paced", 1);
#endif
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1);
  return v[at];
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 600;
  if (count < 2) {
    std::printf("usage: vblank_jitter [periods (2 or more)]\n");
    return 2;
  }
  if (!guest_setup()) {
    std::printf("vblank_jitter: no guest space\n");
    return 1;
  }
  set_paced();
  if (vblank_mode() != 2) {
    std::printf("vblank_jitter: the vblank is not paced\n");
    return 1;
  }
  g_stamps.assign(static_cast<size_t>(kWarmUp + count + 1), 0);
  // The title connects its routine and enables the PCRTC and PMC interrupts.
  call(bridge_KeInitializeInterrupt, {kInterrupt, kRoutine, 0, kVblankVector, 0, 0, 0});
  call(bridge_KeConnectInterrupt, {kInterrupt});
  st32(kPcrtcIntrEnable, 1);
  st32(kPmcIntrEnable, 1);
  // The first timer starts the timer thread, which paces the vblank (a far-off timer: 1,000 s).
  if (timer_set(kTimer, -10000000000ll, 0, 0) == kTimerRefused) {
    std::printf("vblank_jitter: timer refused\n");
    return 1;
  }
  const size_t want = g_stamps.size();
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int64_t>(want) * 17 * 3 + 5000);
  while (g_delivered.load(std::memory_order_acquire) < want) {
    if (std::chrono::steady_clock::now() > limit) {
      std::printf("vblank_jitter: only %zu of %zu vblanks arrived\n", g_delivered.load(), want);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const VblankStats stats = vblank_stats_peek();
  timers_reset_for_test();  // stops the timer thread
  vblank_reset_for_test();

  const double f = static_cast<double>(clock_os_frequency());
  std::vector<double> dev;
  double sum_period = 0;
  double worst = 0;
  for (int i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(kWarmUp + i);
    const double period = static_cast<double>(g_stamps[k + 1] - g_stamps[k]) * 1e9 / f;
    sum_period += period;
    dev.push_back(std::fabs(period - kPeriodNs));
    worst = std::max(worst, dev.back());
  }
  double mean = 0;
  for (double d : dev) mean += d;
  mean /= static_cast<double>(dev.size());
  const double span_ns =
      static_cast<double>(g_stamps[kWarmUp + count] - g_stamps[kWarmUp]) * 1e9 / f;
  std::printf("paced vblank over %d periods (counter %.0f Hz), console period %.3f ms\n", count, f,
              kPeriodNs / 1e6);
  std::printf("  |period - console period|: mean %.1f us, p99 %.1f us, max %.1f us\n", mean / 1e3,
              percentile(dev, 0.99) / 1e3, worst / 1e3);
  std::printf("  mean period %.4f ms; %d periods in %.3f ms (schedule %.3f ms, off by %.1f us)\n",
              sum_period / count / 1e6, count, span_ns / 1e6, count * kPeriodNs / 1e6,
              (span_ns - count * kPeriodNs) / 1e3);
  std::printf("  runtime counters: declined %lld, late acks %lld, ack give-ups %lld\n",
              static_cast<long long>(stats.declined), static_cast<long long>(stats.late_acks),
              static_cast<long long>(stats.give_ups));
  return 0;
}
