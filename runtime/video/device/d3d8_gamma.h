// The device's gamma ramp: emulated at present time by a pass that draws the back buffer through
// the ramp when the ramp is not the identity (i x 257 at index i in every channel), and puts the
// uncorrected image back after the present (d3d8_gamma_win32.cpp).
#pragma once

#include <cstdint>

#include "runtime/video/device/d3d8_types.h"

// The ramp of the current layer: its entries, whether it was set or read since the last release,
// and whether it is not the identity.
struct D3D8GammaState {
  D3D8GammaRamp ramp;
  bool ready = false;
  bool non_identity = false;
};

// SetGammaRamp: copies the ramp in (none: nothing happens) and notes whether it is the identity.
void d3d8_gamma_set(const D3D8GammaRamp* ramp);
// GetGammaRamp: the identity before any set; copies out when `out` is given.
void d3d8_gamma_get(D3D8GammaRamp* out);
bool d3d8_gamma_non_identity();
// The ramp as the pass's constants: entry i = (red, green, blue) / 65535, w 0.
void d3d8_gamma_constants(float out[256][4]);
// Clears the ramp's flags (device release).
void d3d8_gamma_reset_flags();
