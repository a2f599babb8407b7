// Benchmarks of the engine core services over the program's guest-function table: the title heap
// (MemAlloc / MemFree on a mix of small and large blocks, next to the host's malloc / free on the
// same mix) and the pad manager's poll of four ports.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "runtime/core/guest.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/usb_pad_feed.h"
#include "title/engine/core/heap.h"
#include "title/engine/core/heap_standins.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/table/guest_function_table.h"

namespace {

constexpr uint32_t kRamSize = 0x4000000;
constexpr uint32_t kStackTop = 0xF7FFF0;
constexpr uint32_t kRegion0 = 0x1000000;  // the default heap: 16 MB
constexpr uint32_t kRegionSize0 = 0x1000000;
constexpr uint32_t kRegion1 = 0x2000000;  // the second heap: 4 MB
constexpr uint32_t kRegionSize1 = 0x400000;
constexpr uint32_t kPadManager = 0x500000;
constexpr uint32_t kBenchReturn = 0x00C0FFEE;

constexpr int kLiveBlocks = 256;  // blocks alive at any time in the mix
constexpr int kMixLength = 4096;  // sizes in one pass of the mix

std::vector<DispatchEntry> s_table;
std::vector<uint32_t> s_sizes;

// The mix: seven small blocks (16 to 512 bytes) for every large one (4 KB to 64 KB), from a
// fixed-seed generator so every run and both allocators see the same sequence.
void make_mix() {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < kMixLength; ++i) {
    s_sizes.push_back(i % 8 == 7 ? 4096 + next() % (60 * 1024) : 16 + next() % 497);
  }
}

void init_heap(GuestContext& c, uint32_t heap, uint32_t base, uint32_t size, uint32_t slot) {
  for (uint32_t kind = 0; kind < 3; ++kind) {
    uint32_t pool = heap_pool(heap, kind);
    st32(pool + 0, 0);
    st32(pool + 4, 4);  // growth step of the tracking pools' chunk arrays
    st32(pool + 8, 0);
    st32(pool + 12, 0);
  }
  c.call_this(kBenchReturn, Heap_Init, heap, base, size, slot, guest_data::TextHeapName0);
}

bool setup() {
  static bool ready = false;
  if (ready) return true;
  guest_base = guest_space_reserve();
  if (guest_base == nullptr || !guest_space_commit(guest_base, 0, kRamSize)) return false;
  GuestContext& c = guest_ctx();
  c.g_esp = kStackTop;

  // The program's table plus the heap's stand-ins for routines of subsystems not built yet.
  s_table.assign(guest_function_table, guest_function_table + guest_function_count);
  for (const auto& s : heap_testing::kHeapStandIns) s_table.push_back({s.guest, 0, s.fn});
  std::sort(s_table.begin(), s_table.end(),
            [](const DispatchEntry& a, const DispatchEntry& b) { return a.guest < b.guest; });
  dispatch_set_table(s_table.data(), s_table.size());
  if (!dispatch_build_flat_table()) return false;

  // Title-image tables the heap reads: the alignment of each class.
  const uint32_t align[7] = {0, 32, 64, 128, 256, 16, 512};
  for (uint32_t i = 0; i < 7; ++i) st32(guest_data::HeapAlignTable + 4 * i, align[i]);
  guest_write_string(guest_data::TextHeapName0, "main");
  st32(guest_data::HeapRegionSize0, kRegionSize0);
  st32(guest_data::HeapRegionSize1, kRegionSize1);
  st32(guest_data::HeapRegionBase0, kRegion0);
  st32(guest_data::HeapRegionBase1, kRegion1);
  init_heap(c, guest_data::HeapSlot0, kRegion0, kRegionSize0, 0);
  init_heap(c, guest_data::HeapSlot1, kRegion1, kRegionSize1, 1);
  st32(guest_data::HeapDefault, ld32(guest_data::HeapTable));

  // Pad constants of the title image, as the title holds them in spirit: scales and dead zones.
  stf32(guest_data::PadPressureScale, 1.0f / 255.0f);
  stf32(guest_data::PadTriggerThreshold, 30.0f);
  stf32(guest_data::PadStickScale, 1.0f / 32768.0f);
  stf32(guest_data::PadStickClampHigh, 1.0f);
  stf32(guest_data::PadStickClampLow, -1.0f);
  stf32(guest_data::PadDeadZone, 0.25f);
  stf32(guest_data::PadDeadZoneRescale, 1.0f / 0.75f);
  stf32(guest_data::PadRadialThreshold, 0.0625f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::PadAxisLowerBound, -0.25f);
  stf32(guest_data::PadAxisScaleY, -1.0f);
  stf32(guest_data::PadPlainScaleX, 1.0f);
  stf32(guest_data::PadPlainScaleY, -1.0f);
  make_mix();
  ready = true;
  return true;
}

void BM_TitleHeapMix(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  GuestContext& c = guest_ctx();
  uint32_t live[kLiveBlocks] = {};
  int i = 0;
  int failed = 0;
  for (auto _ : state) {
    int slot = i % kLiveBlocks;
    c.call_cdecl(kBenchReturn, MemFree, live[slot]);
    c.call_cdecl(kBenchReturn, MemAlloc, s_sizes[static_cast<size_t>(i % kMixLength)], 0u);
    // The guest calls are opaque to the compiler: nothing here can be optimised away. (Keeping
    // live[] away from DoNotOptimize also matters: its "+m,r" operand on an array element lets
    // GCC drop the element's store.)
    live[slot] = c.g_eax;
    failed += live[slot] == 0 ? 1 : 0;
    ++i;
  }
  for (uint32_t p : live) c.call_cdecl(kBenchReturn, MemFree, p);
  if (failed != 0) state.SkipWithError("title heap allocations failed: the mix does not fit");
  state.counters["per_op"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TitleHeapMix);

void BM_HostMallocMix(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  void* live[kLiveBlocks] = {};
  int i = 0;
  for (auto _ : state) {
    int slot = i % kLiveBlocks;
    std::free(live[slot]);
    void* p = std::malloc(s_sizes[static_cast<size_t>(i % kMixLength)]);
    benchmark::DoNotOptimize(p);
    live[slot] = p;
    ++i;
  }
  for (void* p : live) std::free(p);
  state.counters["per_op"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostMallocMix);

// One PadManager_Poll with a pad in each of the four ports. With new_state the feed brings a new
// packet for every port before each poll, so every poll decodes four states; otherwise the
// packets stay the same and the poll only finds nothing new.
void pad_poll(benchmark::State& state, bool new_state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  GuestContext& c = guest_ctx();
  usb_pad_feed_reset();
  c.call_this(kBenchReturn, PadManager_ctor, kPadManager);
  UsbPadGamepad pad{};
  pad.analog[0] = 200;
  pad.left_x = 12000;
  pad.left_y = -20000;
  uint32_t packet = 1;
  for (int port = 0; port < 4; ++port) usb_pad_feed_set(port, packet, pad);
  for (auto _ : state) {
    if (new_state) {
      ++packet;
      pad.right_x = static_cast<int16_t>(packet * 97);
      for (int port = 0; port < 4; ++port) usb_pad_feed_set(port, packet, pad);
    }
    c.call_this(kBenchReturn, PadManager_Poll, kPadManager);
    benchmark::DoNotOptimize(ld32(kPadManager + PadManagerBase::kHeld));
  }
  usb_pad_feed_reset();
}

void BM_PadManagerPoll4(benchmark::State& state) { pad_poll(state, false); }
void BM_PadManagerPoll4NewState(benchmark::State& state) { pad_poll(state, true); }
BENCHMARK(BM_PadManagerPoll4);
BENCHMARK(BM_PadManagerPoll4NewState);

}  // namespace

BENCHMARK_MAIN();
