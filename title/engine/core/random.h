// Layout and constants of the title's random-number generator (Random_* functions).
#pragma once

#include <cstdint>

// Random: one 32-bit seed.
inline constexpr uint32_t kRandomSeed = 0x0;
inline constexpr uint32_t kRandomSize = 4;

// seed' = seed x 214013 + 2531011 (mod 2^32).
inline constexpr uint32_t kRandomMultiplier = 0x343FD;
inline constexpr uint32_t kRandomIncrement = 0x269EC3;

// Guest addresses: the game's shared generator, and the float scale of Random_Float in the title
// image.
inline constexpr uint32_t kSharedRandom = 0x34ED20;
inline constexpr uint32_t kRandomFloatScale = 0x2F3014;
