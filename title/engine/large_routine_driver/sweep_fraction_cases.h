// Test cases of the sweep fraction that the swept proxy's samples and the sweep against the
// scene share: the sample at k / (n + 1) of the step is position - (ONE - k / (n + 1)) x d, each
// step on the x87 stack until the position is stored, and the angle -(ONE - k / (n + 1)) x the
// rotation angle is stored for the axis-angle call. Worked out with exact fractions, each x87
// step rounded to 53 or 24 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace sweep_fraction_cases {

// The first sample (k = 1) of a plain owner: its x at 0x037F and at 0x007F. The second case has
// the same bits at both words; with the fraction stored as a float it would be 0x40F22222 at
// 0x037F.
struct Plain {
  float position, d;
  uint32_t n, wide, single;
};
inline constexpr Plain kPlain[] = {{3.3f, 0.7f, 6, 0x402CCCCD, 0x402CCCCC},
                                   {10.3f, 4.1f, 2, 0x40F22223, 0x40F22223}};

// n = 2 and the rotation angle 1.3f: the angles of k = 1 and 2, at 0x037F, then at 0x007F.
inline constexpr float kAngle = 1.3f;
inline constexpr uint32_t kAngleSteps = 2;
inline const std::vector<uint32_t> kAnglesWide = {0xBF5DDDDD, 0xBEDDDDDD};
inline const std::vector<uint32_t> kAnglesSingle = {0xBF5DDDDC, 0xBEDDDDDC};

}  // namespace sweep_fraction_cases
