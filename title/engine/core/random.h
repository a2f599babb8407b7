// Layout and constants of the title's random-number generator (Random_* functions). The game's
// shared generator is guest_data::GameRandomSeed; Random_Float's scale is the title image's
// guest_data::RandomFloatScale.
#pragma once

#include <cstdint>

// Random: one 32-bit seed.
namespace Random {
inline constexpr uint32_t kSeed = 0x0;
inline constexpr uint32_t kSize = 4;

// seed' = seed x 214013 + 2531011 (mod 2^32).
inline constexpr uint32_t kMultiplier = 0x343FD;
inline constexpr uint32_t kIncrement = 0x269EC3;
}  // namespace Random
