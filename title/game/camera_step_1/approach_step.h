// The values the type-3 approach step writes into its rates for the character kind that moves
// them to their own targets.
#pragma once

#include <cstdint>

namespace CameraApproach {
inline constexpr uint32_t kKindOwnRates = 2;
inline constexpr float kKindDistanceRate = 0.5f;
inline constexpr uint32_t kKindYawRateBits = 0x3E20D97C;    // 0.15707964 (pi / 20)
inline constexpr uint32_t kKindPolarRateBits = 0x3E567750;  // 0.20943952 (pi / 15)
}  // namespace CameraApproach
