// Benchmarks of the runtime's guest heap: an allocate/free mix of small and large blocks under 1
// and 8 threads, next to the host heap (calloc, since the guest heap zeroes) on the same mix. One
// iteration is one free and one allocation; with 8 threads the real time per iteration is that of
// all threads together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"

namespace {

constexpr uint32_t kRamSize = 0x4000000;
constexpr int kLiveBlocks = 64;   // blocks alive per thread at any time
constexpr int kMixLength = 4096;  // sizes in one pass of the mix

std::vector<uint32_t> s_sizes;
bool s_ready = false;

// Seven small blocks (16 to 512 bytes) for every large one (4 KB to 64 KB), from a fixed seed.
bool setup() {
  static std::once_flag once;
  std::call_once(once, [] {
    guest_base = guest_space_reserve();
    if (guest_base == nullptr || !guest_space_commit(guest_base, 0, kRamSize)) return;
    guest_alloc_configure({0x1000000, kRamSize, 0x4000, 0, 0, 0x10000, 0x400000});
    uint32_t seed = 12345;
    for (int i = 0; i < kMixLength; ++i) {
      seed = seed * 1664525u + 1013904223u;
      uint32_t r = seed >> 8;
      s_sizes.push_back(i % 8 == 7 ? 4096 + r % (60 * 1024) : 16 + r % 497);
    }
    s_ready = true;
  });
  return s_ready;
}

void BM_GuestHeapMix(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  uint32_t live[kLiveBlocks] = {};
  int i = state.thread_index() * 977;
  int failed = 0;
  for (auto _ : state) {
    int slot = i % kLiveBlocks;
    guest_heap_free(live[slot]);
    uint32_t p = guest_heap_alloc(s_sizes[static_cast<size_t>(i % kMixLength)], 16);
    failed += p == 0 ? 1 : 0;
    live[slot] = p;
    ++i;
  }
  for (uint32_t p : live) guest_heap_free(p);
  if (failed != 0) state.SkipWithError("guest heap allocations failed: the mix does not fit");
}
BENCHMARK(BM_GuestHeapMix)->Threads(1)->Threads(8)->UseRealTime();

void BM_HostHeapMix(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  void* live[kLiveBlocks] = {};
  int i = state.thread_index() * 977;
  for (auto _ : state) {
    int slot = i % kLiveBlocks;
    std::free(live[slot]);
    void* p = std::calloc(1, s_sizes[static_cast<size_t>(i % kMixLength)]);
    benchmark::DoNotOptimize(p);
    live[slot] = p;
    ++i;
  }
  for (void* p : live) std::free(p);
}
BENCHMARK(BM_HostHeapMix)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
