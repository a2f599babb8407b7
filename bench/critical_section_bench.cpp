// Uncontended guest critical-section enter/leave (table lookup under the shared table lock, the
// host lock, the holder bookkeeping) next to the host locks used directly.
#include <benchmark/benchmark.h>

#include <mutex>

#include "runtime/kernel/threads/critical_section.h"

namespace {

constexpr uint32_t kLock = 0x00123450;

void BM_GuestCsEnterLeave(benchmark::State& state) {
  guest_cs_lookup(kLock);
  for (auto _ : state) {
    guest_cs_enter(kLock);
    guest_cs_leave(kLock);
  }
}
BENCHMARK(BM_GuestCsEnterLeave);

void BM_GuestCsRecursiveEnterLeave(benchmark::State& state) {
  guest_cs_enter(kLock);
  for (auto _ : state) {
    guest_cs_enter(kLock);
    guest_cs_leave(kLock);
  }
  guest_cs_leave(kLock);
}
BENCHMARK(BM_GuestCsRecursiveEnterLeave);

void BM_GuestCsTryEnterLeave(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(guest_cs_try_enter(kLock));
    guest_cs_leave(kLock);
  }
}
BENCHMARK(BM_GuestCsTryEnterLeave);

void BM_HostRecursiveMutex(benchmark::State& state) {
  std::recursive_mutex m;
  for (auto _ : state) {
    m.lock();
    m.unlock();
  }
}
BENCHMARK(BM_HostRecursiveMutex);

void BM_HostMutex(benchmark::State& state) {
  std::mutex m;
  for (auto _ : state) {
    m.lock();
    m.unlock();
  }
}
BENCHMARK(BM_HostMutex);

}  // namespace

BENCHMARK_MAIN();
