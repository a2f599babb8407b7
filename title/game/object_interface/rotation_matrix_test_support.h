// Test support for the routines that build a rotation matrix from a scene object's angles by their
// sines and cosines: each product of the unrounded sines and cosines rounds once, and the sums of
// two terms once more, before each element is stored. The angles (0.1832, -0.4493, 0.5459) make
// the two precisions differ; the matrices were worked out with exact fractions, each step rounded
// to 53 or 24 bits, the sine and cosine the C library's and the stores rounded to float.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/guest_memory.h"

namespace rotation_matrix_test_support {

inline constexpr float kAngles[3] = {0.1832f, -0.4493f, 0.5459f};

struct MatrixCase {
  uint16_t cw;
  std::vector<uint32_t> upper;  // the nine upper elements by rows
};
inline const MatrixCase kMatrixCases[] = {
    {0x037F,
     {0x3F451401u, 0x3EE2C052u, 0x3EEB4E37u, 0xBEEF70FBu, 0x3F61A604u, 0xBD8739DDu, 0xBEDE612Cu,
      0xBE2808D1u, 0x3F62BBCBu}},
    {0x007F,
     {0x3F451401u, 0x3EE2C053u, 0x3EEB4E36u, 0xBEEF70FBu, 0x3F61A603u, 0xBD8739DEu, 0xBEDE612Cu,
      0xBE2808D1u, 0x3F62BBCBu}},
};

// The bits of the nine upper elements of the 4x4 float matrix at m, by rows.
inline std::vector<uint32_t> upper_elements(uint32_t m) {
  std::vector<uint32_t> out;
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t i = 0; i < 3; ++i) out.push_back(ld32(m + 16 * r + 4 * i));
  }
  return out;
}

}  // namespace rotation_matrix_test_support
