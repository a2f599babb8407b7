// Character B's remaining state handlers: the fields of the character, its input samples and the
// camera that these handlers read beyond the character base's layout.
#pragma once

#include <cstdint>

// The stick release and sweep checks.
namespace CharacterBStickChecks {
inline constexpr uint32_t kSmoothedStick = 1712;   // f32, smoothed square of the stick magnitude
inline constexpr uint32_t kFloat2092 = 2092;       // f32; -(it / frame time) is the rate
inline constexpr uint32_t kMoveX = 2132;           // f32 x of the vector +2132..+2140
inline constexpr uint32_t kMoveZ = 2140;           // f32 z
inline constexpr uint32_t kReleaseState = 23;
inline constexpr uint32_t kAimCameraType = 3;
inline constexpr uint32_t kSweepSamples = 9;       // samples 1..9
}  // namespace CharacterBStickChecks
