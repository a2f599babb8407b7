// Time from the start of xbox_MemoryLayoutInit to its return for a 3 MB title image: the RAM
// section and its 29 views, the contiguous window and tiled alias, the apertures, the sections
// copied and zeroed, the main thread. Shutdown runs outside the timed region. The layout's lines
// go to standard error, which is sent to the null device while the benchmark runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

// 2 MB of code, 1 MB of data with a 4 MB BSS tail: 3 MB of raw data in the file.
std::vector<uint8_t> three_mb_image() {
  TestXbe x;
  x.kernel_thunk = 0x400000;
  x.sections = {
      {".text", kXbeSectionExecutable, 0x11000, 0x200000, std::vector<uint8_t>(0x200000, 0x90)},
      {".data", 0, 0x400000, 0x500000, std::vector<uint8_t>(0x100000, 0x01)}};
  return test_xbe_write(x);
}

void BM_MemoryLayoutInit(benchmark::State& state) {
  setenv("RECOMP_WIN_PLACEHOLDER", "1", 1);
  std::vector<uint8_t> image = three_mb_image();
  int saved = dup(2);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 2);
  bool ok = true;
  for (auto _ : state) {
    ok = xbox_MemoryLayoutInit(image.data(), image.size());
    state.PauseTiming();
    xbox_MemoryLayoutShutdown();
    state.ResumeTiming();
    if (!ok) break;
  }
  dup2(saved, 2);
  close(saved);
  close(null_fd);
  if (!ok) state.SkipWithError("xbox_MemoryLayoutInit failed");
  state.SetLabel("3 MB image");
}
BENCHMARK(BM_MemoryLayoutInit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
