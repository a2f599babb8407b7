// Stand-alone timer for the NV2A device thread on Windows, run by hand under Wine:
//
//   build/windows/wine-run.sh build/windows/bench/gpu_timer.exe [samples]
//
// Builds the guest memory layout from a small test image and starts the device thread, then
// reports (1) the idle thread's share of one processor: its CPU time over 2 s of wall time with
// no pushbuffer work, and (2) the latency from a DMA_PUT write to DMA_GET catching up with it
// (median and best of `samples`, default 200), next to a plain cross-thread hand-over of one word
// between two host threads that spin on it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/gpu/nv2a_device.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

uint64_t filetime(const FILETIME& f) {
  return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime;
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 200;
  SetEnvironmentVariableA("RECOMP_WIN_PLACEHOLDER", "1");
  _putenv("RECOMP_WIN_PLACEHOLDER=1");
  const std::vector<uint8_t> image = test_xbe_write(test_xbe_small());
  layout_hooks().nv2a_start = nv2a_device_thread_start;
  layout_hooks().nv2a_stop = nv2a_device_thread_stop;
  if (!xbox_MemoryLayoutInit(image.data(), image.size())) return 1;
  std::fflush(stderr);

  // (1) Idle share.
  FILETIME c, e, k0, u0, k1, u1;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k0, &u0);
  const auto t0 = Clock::now();
  Sleep(2000);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k1, &u1);
  const double cpu =
      static_cast<double>(filetime(k1) - filetime(k0) + filetime(u1) - filetime(u0)) / 1e7;
  std::printf("idle device thread: %.1f%% of one processor (%.2f s CPU over %.2f s)\n",
              100.0 * cpu / wall, cpu, wall);

  // (2) PUT to GET latency.
  volatile uint32_t* put = nv2a_register_ptr(kNv2aRegDmaPut);
  volatile uint32_t* get = nv2a_register_ptr(kNv2aRegDmaGet);
  std::vector<double> lat;
  uint32_t value = 0x1000;
  for (int i = 0; i < samples; ++i) {
    value += 0x10;
    const auto s = Clock::now();
    *put = value;
    while (*get != value) YieldProcessor();
    lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
  }
  // The plain hand-over: a second thread copies a word as soon as it changes.
  std::atomic<uint32_t> in{0}, out{0};
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    while (!stop.load()) {
      const uint32_t v = in.load();
      if (out.load() != v) out.store(v);
      Sleep(0);
    }
  });
  std::vector<double> plain;
  for (int i = 1; i <= samples; ++i) {
    const auto s = Clock::now();
    in.store(i);
    while (out.load() != static_cast<uint32_t>(i)) YieldProcessor();
    plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
  }
  stop = true;
  echo.join();
  std::printf(
      "PUT -> GET: median %.1f us, best %.1f us; plain hand-over: median %.1f us, best "
      "%.1f us; ratio of medians %.2f\n",
      median(lat), *std::min_element(lat.begin(), lat.end()), median(plain),
      *std::min_element(plain.begin(), plain.end()), median(lat) / median(plain));
  xbox_MemoryLayoutShutdown();
  return 0;
}
