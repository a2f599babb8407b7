// The movie player's colour conversion: one 640 x 480 NV12 frame to 32-bit pixels, in ns per
// pixel, next to a memcpy of the same bytes (the floor any conversion stands on).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/video/fmv_player.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;

std::vector<uint8_t> nv12_frame() {
  std::vector<uint8_t> b(kW * kH * 3 / 2);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  return b;
}

void BM_Nv12ToRgb(benchmark::State& state) {
  const std::vector<uint8_t> b = nv12_frame();
  std::vector<uint32_t> frame(kW * kH);
  for (auto _ : state) {
    fmv_convert_nv12({b.data(), b.size(), kW}, kW, kH, frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kW) * kH, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_Nv12ToRgb);

void BM_MemcpyNv12Bytes(benchmark::State& state) {
  const std::vector<uint8_t> b = nv12_frame();
  std::vector<uint8_t> copy(b.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), b.data(), b.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kW) * kH, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyNv12Bytes);

}  // namespace

BENCHMARK_MAIN();
