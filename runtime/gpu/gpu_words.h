// Words of the graphics state (method parameters, shadowed registers) as the front end, the
// software renderer and the back ends read them: as floats and as colours.
#pragma once

#include <bit>
#include <cstdint>

// A 32-bit word taken as the float with those bits.
inline float word_as_float(uint32_t bits) { return std::bit_cast<float>(bits); }

// An ARGB word as four floats red, green, blue, alpha in 0..1 (each byte over 255).
inline void argb_to_floats(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}
