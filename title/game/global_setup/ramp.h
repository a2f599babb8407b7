// Ramp: a value moved between 0.0 and 1.0 by a signed rate, one step per call, counting the steps
// it spends pinned at either end. Fades and transitions of the object tree use it.
#pragma once

#include <cstdint>

namespace Ramp {
inline constexpr uint32_t kValue = 0;  // f32
inline constexpr uint32_t kRate = 4;   // f32, added at each step; the sign is the direction
inline constexpr uint32_t kCount = 8;  // u32, steps spent clamped since the direction changed
inline constexpr uint32_t kSize = 12;
}  // namespace Ramp
