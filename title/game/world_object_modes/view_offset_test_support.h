// Test support of the companion's view offset point A + 2 d, d = A - B normalised: a camera whose
// difference needs more than 24 bits in its squared length, length and reciprocal, and the point
// those steps give under each control word.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/core/guest.h"

namespace view_offset_testing {

// Stores the camera's A (+644) and B (+660).
inline void put_camera(uint32_t camera) {
  const float a[4] = {2.19f, 0.65f, -2.17f, 1.0f};
  const float b[4] = {-0.82f, 1.61f, 0.14f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(camera + 644 + 4 * i, a[i]);
    stf32(camera + 660 + 4 * i, b[i]);
  }
}

// (control word, A + 2 d) for that camera. Worked out with a model of the steps with exact
// fractions, each x87 step rounded to 53 or 24 bits as the control word says, d kept and the point
// rounded to f32 where it is stored; d stored as floats would give (0x1.dd33f8p+1, 0x1.468204p-3,
// -0x1.acdb36p+1) at 0x037F.
inline std::vector<std::pair<uint16_t, std::vector<float>>> offset_points() {
  return {{0x037F, {0x1.dd33fap+1f, 0x1.468202p-3f, -0x1.acdb36p+1f, 1.0f}},
          {0x007F, {0x1.dd33f8p+1f, 0x1.468204p-3f, -0x1.acdb34p+1f, 1.0f}}};
}

}  // namespace view_offset_testing
