// The runtime's clocks next to the host's own on this host: clock_gettime(CLOCK_MONOTONIC) and
// steady_clock::now, then clock_ns, clock_ms and the system time of the KeQuerySystemTime export.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "runtime/kernel/threads/clock.h"

namespace {

void BM_ClockGettimeMonotonic(benchmark::State& state) {
  for (auto _ : state) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    benchmark::DoNotOptimize(ts);
  }
}
BENCHMARK(BM_ClockGettimeMonotonic);

void BM_SteadyClockNow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockNow);

void BM_ClockNs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(clock_ns());
}
BENCHMARK(BM_ClockNs);

void BM_ClockMs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(clock_ms());
}
BENCHMARK(BM_ClockMs);

void BM_KernelQuerySystemTime(benchmark::State& state) {
  kernel_time_init();
  for (auto _ : state) {
    uint64_t t = 0;
    kernel_query_system_time(&t);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_KernelQuerySystemTime);

}  // namespace

BENCHMARK_MAIN();
