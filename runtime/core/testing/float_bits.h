// The bit pattern of a float, for tests that compare floats exactly (signed zeros, NaN payloads,
// last-bit rounding) or hand them over as words. The guest fixture's kit includes it; tests
// without the fixture include it alone.
#pragma once

#include <bit>
#include <cstdint>

inline uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
