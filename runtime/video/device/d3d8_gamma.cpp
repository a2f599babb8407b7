// The gamma ramp's storage and identity test.
#include "runtime/video/device/d3d8_gamma.h"

#include <cstring>

#include "runtime/video/device/d3d8_record.h"

namespace {

// Keeps the gamma ramp in the current layer's state and scales it to floats for the present pass.
// A set stores the ramp and marks it ready; a get before any set first fills in the identity.
D3D8GammaState& gamma() { return d3d8_layer_current()->gamma; }

void identity(D3D8GammaRamp& ramp) {
  for (int i = 0; i < 256; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 257);
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
  }
}
}  // namespace

void d3d8_gamma_set(const D3D8GammaRamp* ramp) {
  if (!ramp) return;
  D3D8GammaState& g = gamma();
  std::memcpy(&g.ramp, ramp, sizeof g.ramp);
  g.ready = true;
  g.non_identity = false;
  for (int i = 0; i < 256; ++i) {
    // The factor 257 spreads 0-255 over the full 16 bits: 255 x 257 = 65535. A single differing
    // entry in one channel is enough to need the pass.
    const uint16_t v = static_cast<uint16_t>(i * 257);
    if (g.ramp.red[i] != v || g.ramp.green[i] != v || g.ramp.blue[i] != v) g.non_identity = true;
  }
}

void d3d8_gamma_get(D3D8GammaRamp* out) {
  D3D8GammaState& g = gamma();
  if (!g.ready) {
    identity(g.ramp);
    g.ready = true;
  }
  if (out) std::memcpy(out, &g.ramp, sizeof g.ramp);
}

bool d3d8_gamma_non_identity() { return gamma().non_identity; }

void d3d8_gamma_constants(float out[256][4]) {
  const D3D8GammaRamp& ramp = gamma().ramp;
  for (int i = 0; i < 256; ++i) {
    out[i][0] = static_cast<float>(ramp.red[i]) / 65535.0f;
    out[i][1] = static_cast<float>(ramp.green[i]) / 65535.0f;
    out[i][2] = static_cast<float>(ramp.blue[i]) / 65535.0f;
    out[i][3] = 0.0f;
  }
}

// The entries stay in place, but with ready false the next get overwrites them with the identity.
void d3d8_gamma_reset_flags() {
  D3D8GammaState& g = gamma();
  g.ready = false;
  g.non_identity = false;
}
