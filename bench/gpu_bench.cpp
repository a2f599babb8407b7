// The GPU front end on the build host: the scan walker with the real executor over a 16 MB
// pushbuffer in words per second, next to a plain read of the same bytes; and the vertex-program
// interpreter in nanoseconds per vertex for programs of 1, 20 and 136 instructions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/gpu_bench_layout.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/gpu/pb_walker.h"
#include "runtime/gpu/vsh.h"

namespace {

constexpr uint32_t kBuffer = 0x1000000;  // the pushbuffer's physical offset
constexpr uint32_t kBytes = 0x1000000;   // 16 MB

uint32_t* buffer() { return reinterpret_cast<uint32_t*>(mem_guest_base() + 0x80000000u + kBuffer); }

// A frame's worth of methods, repeated: render state, a block of program constants, and a draw.
void fill_pushbuffer() {
  uint32_t* w = buffer();
  const uint32_t n = kBytes / 4;
  uint32_t i = 0;
  auto put = [&](uint32_t v) {
    if (i < n) w[i++] = v;
  };
  while (i < n) {
    put((3u << 18) | 0x344);  // blend factors and colour
    put(0x302);
    put(0x303);
    put(0xFF000000);
    put((1u << 18) | 0x1EA4);  // constant load index
    put(96);
    put((32u << 18) | 0x0B80);  // eight constants
    for (int k = 0; k < 32; ++k) put(0x3F800000);
    put((1u << 18) | 0x17FC);
    put(5);
    put(0x40000000 | (4u << 18) | 0x1810);  // four DRAW_ARRAYS parameters
    for (int k = 0; k < 4; ++k) put(0x2F000000 | (k * 48));
    put((1u << 18) | 0x17FC);
    put(0);
  }
}

void BM_PlainRead16MB(benchmark::State& state) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  fill_pushbuffer();
  for (auto _ : state) {
    uint32_t sum = 0;
    const uint32_t* w = buffer();
    for (uint32_t i = 0; i < kBytes / 4; ++i) sum += w[i];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kBytes / 4));
}
BENCHMARK(BM_PlainRead16MB)->Unit(benchmark::kMillisecond);

void BM_WalkExecute16MB(benchmark::State& state) {
  if (!gpu_bench_layout_up()) return state.SkipWithError("layout");
  fill_pushbuffer();
  const int saved = dup(2), null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 2);
  for (auto _ : state)
    for (uint32_t at = 0; at < kBytes; at += 0x400000)
      pb_walk_segment(0x80000000u | (kBuffer + at), 0x80000000u | (kBuffer + at + 0x400000));
  dup2(saved, 2);
  close(saved);
  close(null_fd);
  state.SetItemsProcessed(state.iterations() * (kBytes / 4));
}
BENCHMARK(BM_WalkExecute16MB)->Unit(benchmark::kMillisecond);

// A program of n instructions: a dp4 chain over the inputs and constants, the last one FINAL
// writing the position.
void BM_VshRun(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  gpu_bench_new_device();
  vsh_program_load(0);
  for (uint32_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    const uint32_t w1 = 0x1B | ((i % 16) << 9) | ((i % 96) << 13) | (7u << 21);  // dp4 v, c
    const uint32_t w2 = (0x1Bu << 17) | (0x1Bu << 2) | (2u << 26);               // A input, B const
    const uint32_t w3 = (last ? 1u : 0u) | (last ? (1u << 11) | (0xFu << 12) : 0u) |
                        ((i % 12) << 20) | (0x8u << 24);
    for (uint32_t w : {0u, w1, w2, w3}) vsh_program_upload(w);
  }
  vsh_program_start(0);
  float in[16][4];
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 4; ++c) in[r][c] = 0.25f * static_cast<float>(r + c);
  float out[8][4];
  for (auto _ : state) {
    benchmark::DoNotOptimize(vsh_run(in, out));
    benchmark::DoNotOptimize(out[0][0]);
  }
  state.SetLabel(std::to_string(n) + " instructions");
}
BENCHMARK(BM_VshRun)->Arg(1)->Arg(20)->Arg(136);

}  // namespace

BENCHMARK_MAIN();
