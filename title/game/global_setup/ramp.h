// Ramp: a value moved between 0.0 and 1.0 by a signed rate, one step per call, counting the steps
// it spends pinned at either end. Fades and transitions of the object tree use it.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/engine_vector_maths.h"

namespace Ramp {
inline constexpr uint32_t kValue = 0;  // f32
inline constexpr uint32_t kRate = 4;   // f32, added at each step; the sign is the direction
inline constexpr uint32_t kCount = 8;  // u32, steps spent clamped since the direction changed
inline constexpr uint32_t kSize = 12;
}  // namespace Ramp

// The turns that the title's routines also make inline on a ramp: upward at rate (the count
// restarts unless the ramp was already rising) and downward at -rate (the count restarts unless it
// was already falling). The comparison is the x87's against the title's zero constant.
inline void ramp_turn_up(uint32_t ramp, float rate) {
  if (static_cast<double>(ldf32(ramp + Ramp::kRate)) <=
      static_cast<double>(ldf32(guest_data::FloatZero))) {
    st32(ramp + Ramp::kCount, 0);
  }
  stf32(ramp + Ramp::kRate, rate);
}

inline void ramp_turn_down(uint32_t ramp, float rate) {
  if (static_cast<double>(ldf32(ramp + Ramp::kRate)) >=
      static_cast<double>(ldf32(guest_data::FloatZero))) {
    st32(ramp + Ramp::kCount, 0);
  }
  stf32(ramp + Ramp::kRate, -rate);
}
