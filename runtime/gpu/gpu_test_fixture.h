// The fixture of the GPU front end's tests: the real guest memory layout built from a small test
// image (so the register window and the contiguous window exist on the host too), a GPU device of
// its own made current (the executor on, every other switch off) and destroyed afterwards, and a
// recording executor and draw pipeline.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gpu/gpu_device.h"

struct ExecutedMethod {
  uint32_t subchannel, method, param;
  bool operator==(const ExecutedMethod&) const = default;
};

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The switches of the fixture's device: the executor on, nothing else.
  static GpuConfig default_config();
  // Replaces the current device with a new one made with these switches.
  static void use_device(const GpuConfig& config);

  // Guest words.
  static uint32_t rd(uint32_t a);
  static void wr(uint32_t a, uint32_t v);
  // Pushbuffer words at physical offset p (through the contiguous window).
  static void pb(uint32_t p, std::initializer_list<uint32_t> words);
  static uint32_t reg(uint32_t offset);
  static void set_reg(uint32_t offset, uint32_t v);

  // The walkers hand their methods to a recorder instead of the executor.
  void record_methods();
  static std::vector<ExecutedMethod>& executed();

  std::string log_;
};

// A method header: count parameters, subchannel, method.
constexpr uint32_t pb_header(uint32_t count, uint32_t subchannel, uint32_t method) {
  return (count << 18) | (subchannel << 13) | method;
}

// A float's bits, as method parameters carry them.
inline uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }
