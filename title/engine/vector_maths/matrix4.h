// The title's 4x4 float matrices (rows of four floats, row vectors from the left): the steps that
// several routines of this library write inline.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

// The identity matrix at m: zeros, then the bits of the title's unit constant on the diagonal.
inline void matrix4_put_identity(uint32_t m) {
  const uint32_t one = ld32(guest_data::FloatOne);
  guest_fill32(m, 0u, 16);  // 0.0f
  for (uint32_t k = 0; k < 4; ++k) st32(m + 20 * k, one);
}

// The 16 words of the matrix at src into the matrix at dst, lowest first.
inline void matrix4_copy(uint32_t dst, uint32_t src) {
  GuestMat4{dst}.flat().copy_from(GuestMat4{src}.flat());
}
