// The title's 4x4 float matrices (rows of four floats, row vectors from the left): the steps that
// several routines of this library write inline.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// The unit constant in the title image that the title stores into matrices (1.0f).
inline constexpr uint32_t kMatrix4One = 0x2EF21C;

// The identity matrix at m: zeros, then the unit constant's bits on the diagonal.
inline void matrix4_put_identity(uint32_t m) {
  const uint32_t one = ld32(kMatrix4One);
  for (uint32_t k = 0; k < 64; k += 4) stf32(m + k, 0.0f);
  for (uint32_t k = 0; k < 4; ++k) st32(m + 20 * k, one);
}
