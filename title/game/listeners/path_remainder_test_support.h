// Test support for the rerolling paths: the distance left past the start when a path is walked
// backward, (length + closing) - distance, rounds once more than the sum. With the distance
// 33.8241, the length 29.7391 and the closing 5.2262 (floats) the two precisions differ; worked
// out with exact fractions, each step rounded to 53 or 24 bits and the argument to float.
#pragma once

#include <cstdint>

namespace path_remainder_test_support {

inline constexpr float kDistanceLengthClosing[3] = {33.8241f, 29.7391f, 5.2262f};

struct RemainderCase {
  uint16_t cw;
  uint32_t rest;  // the bits of the float passed on
};
inline constexpr RemainderCase kRemainderCases[] = {{0x037F, 0x3F9212D0u}, {0x007F, 0x3F9212E0u}};

}  // namespace path_remainder_test_support
