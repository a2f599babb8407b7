// The bit patterns of a row of floats held by the test (a fake's arguments, a recorded vector), for
// exact compares; a row in guest memory is the fixture's words_at.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/testing/float_bits.h"

inline std::vector<uint32_t> float_words(const std::vector<float>& v) {
  std::vector<uint32_t> w;
  w.reserve(v.size());
  for (float f : v) w.push_back(bits(f));
  return w;
}
