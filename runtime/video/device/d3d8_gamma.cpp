// The gamma ramp's storage and identity test.
#include "runtime/video/device/d3d8_gamma.h"

#include <cstring>

namespace {
D3D8GammaRamp g_ramp;
bool g_ready = false;
bool g_non_identity = false;

void identity() {
  for (int i = 0; i < 256; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 257);
    g_ramp.red[i] = g_ramp.green[i] = g_ramp.blue[i] = v;
  }
}
}  // namespace

void d3d8_gamma_set(const D3D8GammaRamp* ramp) {
  if (!ramp) return;
  std::memcpy(&g_ramp, ramp, sizeof g_ramp);
  g_ready = true;
  g_non_identity = false;
  for (int i = 0; i < 256; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 257);
    if (g_ramp.red[i] != v || g_ramp.green[i] != v || g_ramp.blue[i] != v) g_non_identity = true;
  }
}

void d3d8_gamma_get(D3D8GammaRamp* out) {
  if (!g_ready) {
    identity();
    g_ready = true;
  }
  if (out) std::memcpy(out, &g_ramp, sizeof g_ramp);
}

bool d3d8_gamma_non_identity() { return g_non_identity; }

void d3d8_gamma_constants(float out[256][4]) {
  for (int i = 0; i < 256; ++i) {
    out[i][0] = static_cast<float>(g_ramp.red[i]) / 65535.0f;
    out[i][1] = static_cast<float>(g_ramp.green[i]) / 65535.0f;
    out[i][2] = static_cast<float>(g_ramp.blue[i]) / 65535.0f;
    out[i][3] = 0.0f;
  }
}

void d3d8_gamma_reset_flags() {
  g_ready = false;
  g_non_identity = false;
}
