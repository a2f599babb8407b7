// Test support for the falls to a rest height (the step drop and the staged spawner): one case of
// the new height tested before it is rounded.
#pragma once

#include <cstdint>

namespace fall_test_support {

// 0x406CCCCE - 11 x 2^-25 lies below the rest height 3.7f but rounds to it: at 0x037F the fall
// stops there (speed 0), at 0x007F the rounded height is not below the rest height and the speed
// is kept. Worked out with exact fractions.
inline constexpr uint32_t kHeightAboveRest = 0x406CCCCEu;
inline constexpr float kRestHeight = 3.7f;
inline constexpr uint32_t kSpeedStep = 0x34B00000u;  // 11 x 2^-25

struct FallCase {
  uint16_t cw;
  uint32_t speed;  // the fall speed after the step
};
inline constexpr FallCase kFallCases[] = {{0x037F, 0u}, {0x007F, kSpeedStep}};

}  // namespace fall_test_support
