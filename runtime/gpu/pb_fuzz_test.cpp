// Random pushbuffers through both walkers and the real executor: whatever the words say, nothing
// is read or written outside guest memory (the host build runs this under the address sanitizer)
// and every walk ends. A fixed number of inputs from fixed seeds, so every run checks the same.
#include <gtest/gtest.h>

#include <random>

#include "runtime/core/memory_layout.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/pb_walker.h"

namespace {

class PushbufferFuzz : public GpuTest {};

// Words that favour the grammar: headers of real methods, jumps and calls near the buffer, and
// plain random words.
uint32_t random_word(std::mt19937& rng) {
  static constexpr uint32_t kMethods[] = {0x17FC, 0x1810, 0x1800, 0x1818, 0x1D94, 0x17D0, 0x200,
                                          0x204,  0x208,  0x20C,  0x210,  0x1B00, 0x1B04, 0x1B1C,
                                          0x1518, 0x12C,  0x130,  0x0B00, 0x0B80, 0x1E9C, 0x1EA0,
                                          0x1720, 0x1760, 0x100,  0x1D70, 0x310};
  switch (rng() % 8) {
    case 0:
    case 1:
    case 2: {
      const uint32_t m = kMethods[rng() % (sizeof kMethods / sizeof kMethods[0])];
      return ((rng() % 6) << 18) | ((rng() % 8) << 13) | m | (rng() % 4 == 0 ? 0x40000000 : 0);
    }
    case 3:
      return 0x20000000 | (0x100000 + (rng() % 0x1000) * 4);  // jump into the buffer
    case 4:
      return (0x100000 + (rng() % 0x1000) * 4) | 2;  // call into the buffer
    case 5:
      return 0x00020000;
    default:
      return rng();
  }
}

void fuzz_one(uint32_t seed) {
  std::mt19937 rng(seed);
  for (uint32_t i = 0; i < 0x1000; ++i)
    *reinterpret_cast<uint32_t*>(mem_guest_base() + 0x80100000 + 4 * i) = random_word(rng);
  // A few scan segments, wraps and DMA walks over the buffer, and DMA_GET moved now and then.
  for (int step = 0; step < 8; ++step) {
    const uint32_t from = 0x100000 + (rng() % 0x1000) * 4;
    const uint32_t to = 0x100000 + (rng() % 0x1000) * 4;
    switch (rng() % 3) {
      case 0:
        pb_walk_segment(0x80000000 | from, 0x80000000 | to);
        break;
      case 1:
        pb_walk_wrap(0x80000000 | from, 0x100000);
        break;
      default:
        if (rng() % 2) {
          *nv2a_register_ptr(kNv2aRegDmaGet) = from;
          pb_walk_reset(from);
        }
        pb_walk(to);
        break;
    }
  }
}

TEST_F(PushbufferFuzz, RandomPushbuffersStayInGuestMemory) {
  ::testing::internal::CaptureStderr();
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    fuzz_one(seed);
    if (seed % 50 == 0) {
      for (const bool dma : {true, false}) {
        GpuConfig walk = default_config();
        walk.dma_walk = dma;
        use_device(walk);
        fuzz_one(seed * 7);
      }
    }
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_GT(pb_stats().words, 0u);
}

}  // namespace
