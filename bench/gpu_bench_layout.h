// The guest memory layout the GPU benchmarks run over, built once per program from the small test
// image with the pushbuffer executor on, and the GPU device they run on; the layout's own lines go
// to the null device.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/gpu/gpu_device.h"

// Replaces the current GPU device with a new one, the executor on.
inline void gpu_bench_new_device() {
  setenv("RECOMP_WIN_PLACEHOLDER", "1", 1);
  setenv("RECOMP_PB_EXEC", "1", 1);
  gpu_destroy(gpu_current());
  gpu_set_current(gpu_create(gpu_config_from_switches()));
}

inline bool gpu_bench_layout_up() {
  static bool ok = [] {
    gpu_bench_new_device();
    const std::vector<uint8_t> image = test_xbe_write(test_xbe_small());
    const int saved = dup(2), null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    const bool built = xbox_MemoryLayoutInit(image.data(), image.size());
    dup2(saved, 2);
    close(saved);
    close(null_fd);
    return built;
  }();
  return ok;
}
