// The device record and the stage palettes.
#include "runtime/video/device/d3d8_record.h"

#include <cstring>

namespace {
D3D8DeviceRecord g_record;
D3D8PaletteEntry g_palettes[kD3D8Stages][256];
bool g_palettes_ready = false;

void grey_ramp(D3D8PaletteEntry* p) {
  for (int i = 0; i < 256; ++i) {
    p[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
  }
}
void palettes_ready() {
  if (g_palettes_ready) return;
  for (auto& p : g_palettes) grey_ramp(p);
  g_palettes_ready = true;
}
}  // namespace

D3D8DeviceRecord& d3d8_record() { return g_record; }

void d3d8_record_reset(uint32_t width, uint32_t height) {
  D3D8DeviceState& s = g_record.s;
  std::memset(&s, 0, sizeof s);
  s.render_states[kRsZEnable] = 1;
  s.render_states[kRsFillMode] = 3;
  s.render_states[kRsShadeMode] = 2;
  s.render_states[kRsZWriteEnable] = 1;
  s.render_states[kRsSrcBlend] = 2;
  s.render_states[kRsDestBlend] = 1;
  s.render_states[kRsCullMode] = 3;
  s.render_states[kRsZFunc] = 4;
  s.render_states[kRsAlphaFunc] = 8;
  s.render_states[kRsColorWriteEnable] = 15;
  for (uint32_t stage = 0; stage < kD3D8Stages; ++stage) {
    s.stage_states[stage][kTssTexCoordIndex] = stage;
  }
  s.width = width;
  s.height = height;
  s.viewport = {0, 0, width, height, 0.0f, 1.0f};
  for (D3D8Matrix& m : s.transforms) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
    }
  }
}

D3D8DeviceObject* d3d8_device_get() { return g_record.live ? &g_record.object : nullptr; }
D3D8DeviceObject* d3d8_device_object() { return &g_record.object; }
uint32_t d3d8_backbuffer_width() { return g_record.s.width; }
uint32_t d3d8_backbuffer_height() { return g_record.s.height; }
ID3D11Device* d3d8_d3d11_device() { return g_record.s.device; }
ID3D11DeviceContext* d3d8_context() { return g_record.s.context; }
D3D8BaseTexture* d3d8_texture_on_stage(uint32_t stage) {
  return stage < kD3D8Stages ? g_record.stage_textures[stage] : nullptr;
}
const uint32_t* d3d8_render_states() { return g_record.s.render_states; }
const uint32_t (*d3d8_stage_states())[kD3D8StageStates] { return g_record.s.stage_states; }
const D3D8Matrix* d3d8_transform(uint32_t index) {
  return index < kD3D8Transforms ? &g_record.s.transforms[index] : nullptr;
}
const D3D8Material* d3d8_material() { return &g_record.s.material; }
const D3D8Light* d3d8_light(uint32_t index) {
  return index < kD3D8Lights ? &g_record.s.lights[index] : nullptr;
}
int d3d8_light_enabled(uint32_t index) {
  return index < kD3D8Lights && g_record.s.light_enabled[index] ? 1 : 0;
}

D3D8PaletteEntry* d3d8_stage_palette(uint32_t stage) {
  palettes_ready();
  return g_palettes[stage & 3];
}
void d3d8_stage_palette_set(uint32_t stage, const D3D8PaletteEntry* entries) {
  palettes_ready();
  if (entries) {
    std::memcpy(g_palettes[stage & 3], entries, sizeof g_palettes[0]);
  } else {
    grey_ramp(g_palettes[stage & 3]);
  }
}
