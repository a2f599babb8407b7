// Easing a float or an angle a share of the way to a goal, and stepping a point towards one.
#pragma once

#include <cstdint>

// StepVectorTowards: what its mode argument asks it to answer.
namespace StepVectorMode {
inline constexpr uint32_t kDistanceXZ = 1;  // the XZ distance left after the move
inline constexpr uint32_t kLengthLeft = 2;  // the length before the move less the step
}  // namespace StepVectorMode
