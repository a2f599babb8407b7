// The random step that the title's own code takes inline on a seed word of its data (most often
// guest_data::RandomSeed): seed' = seed x 1664525 + 1013904223, modulo 2^32. (The Random_*
// functions of the engine core use another generator, with their own constants.)
#pragma once

#include <cstdint>

inline constexpr uint32_t next_random_seed(uint32_t seed) { return seed * 1664525u + 1013904223u; }
