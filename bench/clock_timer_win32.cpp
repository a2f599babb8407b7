// Cost of the runtime's clocks next to the Windows calls under them: QueryPerformanceCounter
// itself, then clock_ns, clock_ms, the system time the KeQuerySystemTime export hands out, and the
// host's tick count and wall clock. Windows only; run it under Wine by hand:
//
//   build/windows/wine-run.sh build/windows/bench/clock_timer.exe [runs]
//
// Per case: warm up while growing the batch until one batch takes at least 20 ms, then time `runs`
// batches (default 15) with the performance counter and report the median and the best time per
// call, and the ratio of the median to QueryPerformanceCounter's.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/clock_os.h"

namespace {

volatile uint64_t g_sink;

struct Case {
  const char* name;
  const char* what;
  void (*run)(uint64_t n);
};

void run_qpc(uint64_t n) {
  uint64_t acc = 0;
  for (uint64_t i = 0; i < n; ++i) {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    acc += static_cast<uint64_t>(v.QuadPart);
  }
  g_sink = acc;
}

template <uint64_t (*F)()>
void run_fn(uint64_t n) {
  uint64_t acc = 0;
  for (uint64_t i = 0; i < n; ++i) acc += F();
  g_sink = acc;
}

void run_system_time(uint64_t n) {
  uint64_t acc = 0;
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t t = 0;
    kernel_query_system_time(&t);
    acc += t;
  }
  g_sink = acc;
}

void run_filetime(uint64_t n) {
  uint64_t acc = 0;
  for (uint64_t i = 0; i < n; ++i) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    acc += ft.dwLowDateTime;
  }
  g_sink = acc;
}

uint64_t tick_count() { return GetTickCount64(); }
uint64_t steady_now() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

const Case kCases[] = {
    {"QueryPerformanceCounter", "the host counter itself", run_qpc},
    {"clock_os_counter", "the runtime's counter read (QueryPerformanceCounter)",
     run_fn<clock_os_counter>},
    {"clock_ns", "counter read scaled to ns", run_fn<clock_ns>},
    {"clock_ms", "counter read scaled to ms", run_fn<clock_ms>},
    {"kernel_query_system_time", "system time from the counter (KeQuerySystemTime)",
     run_system_time},
    {"GetSystemTimeAsFileTime", "the host wall clock", run_filetime},
    {"GetTickCount64", "the host tick count", run_fn<tick_count>},
    {"steady_clock::now", "the C++ library's monotonic clock", run_fn<steady_now>},
};

double now_ns() {
  static const double f = static_cast<double>(clock_os_frequency());
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return static_cast<double>(v.QuadPart) * 1e9 / f;
}

double time_batch(const Case& c, uint64_t n) {
  const double t0 = now_ns();
  c.run(n);
  return now_ns() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  if (runs < 1) {
    std::printf("usage: clock_timer [runs]\n");
    return 2;
  }
  kernel_time_init();
  std::printf("performance counter %llu Hz; %d runs per case; ns per call; ratio = median / "
              "median of QueryPerformanceCounter\n",
              static_cast<unsigned long long>(clock_os_frequency()), runs);
  std::printf("%-26s %10s %10s %7s  %s\n", "case", "median ns", "best ns", "ratio", "what");
  double base = 0;
  for (const Case& c : kCases) {
    uint64_t n = 16;
    while (time_batch(c, n) < 20e6 && n < (1ull << 32)) n *= 2;
    std::vector<double> per_call;
    for (int i = 0; i < runs; ++i) per_call.push_back(time_batch(c, n) / static_cast<double>(n));
    std::sort(per_call.begin(), per_call.end());
    const double median = per_call[per_call.size() / 2];
    if (base == 0) base = median;
    std::printf("%-26s %10.2f %10.2f %7.2f  %s\n", c.name, median, per_call.front(), median / base,
                c.what);
    std::fflush(stdout);
  }
  return 0;
}
