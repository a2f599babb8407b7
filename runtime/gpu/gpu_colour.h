// Colour words of the graphics state as the back ends and the software renderer use them.
#pragma once

#include <cstdint>

// An ARGB word as four floats red, green, blue, alpha in 0..1 (each byte over 255).
inline void argb_to_floats(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}
