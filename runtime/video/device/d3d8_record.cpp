// The layer record, the device record and the stage palettes.
#include "runtime/video/device/d3d8_record.h"

#include <cstring>

namespace {

// Holds the pointer to the current layer and serves the state stored in it: the accessors load
// that pointer afresh and read or write the layer's device record or palettes. A layer is created
// with grey palettes and optional host objects, and must be made current with
// d3d8_layer_set_current before the accessors are used. d3d8_device_get and d3d8_device_object
// answer null when there is no current layer; the other accessors follow the pointer unchecked.
std::atomic<D3D8Layer*> s_current{nullptr};

// The acquire load pairs with the release store in d3d8_layer_set_current, so whoever sees the
// pointer also sees what was written to the layer before it was made current.
D3D8Layer& layer() { return *s_current.load(std::memory_order_acquire); }

void grey_ramp(D3D8PaletteEntry* p) {
  for (int i = 0; i < 256; ++i) {
    p[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
  }
}

}  // namespace

D3D8Layer* d3d8_layer_create(const D3D8LayerOps& ops) {
  auto* l = new D3D8Layer();
  l->ops = ops;
  for (auto& p : l->palettes) grey_ramp(p);
  if (ops.host_create != nullptr) l->host = ops.host_create();
  return l;
}

void d3d8_layer_destroy(D3D8Layer* l) {
  if (l == nullptr) return;
  if (l->ops.host_destroy != nullptr && l->host != nullptr) {
    // The Windows side releases through the current layer.
    D3D8Layer* before = s_current.exchange(l, std::memory_order_acq_rel);
    l->ops.host_destroy(l->host);
    l->host = nullptr;
    D3D8Layer* expected = l;
    // Puts the earlier layer back only if the callback left this one current. When this layer was
    // itself the earlier one the slot becomes null, so it does not keep pointing at the memory
    // deleted below.
    s_current.compare_exchange_strong(expected, before == l ? nullptr : before);
  } else {
    D3D8Layer* expected = l;
    s_current.compare_exchange_strong(expected, nullptr);
  }
  delete l;
}

void d3d8_layer_set_current(D3D8Layer* l) { s_current.store(l, std::memory_order_release); }

D3D8Layer* d3d8_layer_current() { return s_current.load(std::memory_order_acquire); }

D3D8DeviceRecord& d3d8_record() { return layer().device; }

void d3d8_record_reset(uint32_t width, uint32_t height) {
  D3D8DeviceState& s = layer().device.s;
  // Only the nested state is cleared; the reference count, live flag, bound stream and stage
  // textures lie outside it and keep their values. The COM pointers inside are zeroed without a
  // Release, so their owner must have dealt with them before.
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

D3D8DeviceObject* d3d8_device_get() {
  D3D8Layer* l = d3d8_layer_current();
  return l != nullptr && l->device.live ? &l->device.object : nullptr;
}
D3D8DeviceObject* d3d8_device_object() {
  D3D8Layer* l = d3d8_layer_current();
  return l != nullptr ? &l->device.object : nullptr;
}
uint32_t d3d8_backbuffer_width() { return layer().device.s.width; }
uint32_t d3d8_backbuffer_height() { return layer().device.s.height; }
ID3D11Device* d3d8_d3d11_device() { return layer().device.s.device; }
ID3D11DeviceContext* d3d8_context() { return layer().device.s.context; }
D3D8BaseTexture* d3d8_texture_on_stage(uint32_t stage) {
  return stage < kD3D8Stages ? layer().device.stage_textures[stage] : nullptr;
}
const uint32_t* d3d8_render_states() { return layer().device.s.render_states; }
const uint32_t (*d3d8_stage_states())[kD3D8StageStates] { return layer().device.s.stage_states; }
const D3D8Matrix* d3d8_transform(uint32_t index) {
  return index < kD3D8Transforms ? &layer().device.s.transforms[index] : nullptr;
}
const D3D8Material* d3d8_material() { return &layer().device.s.material; }
const D3D8Light* d3d8_light(uint32_t index) {
  return index < kD3D8Lights ? &layer().device.s.lights[index] : nullptr;
}
int d3d8_light_enabled(uint32_t index) {
  return index < kD3D8Lights && layer().device.s.light_enabled[index] ? 1 : 0;
}

// The mask folds the stage into 0 to 3: stage 5 gives 5 & 3 = 1, the second palette.
D3D8PaletteEntry* d3d8_stage_palette(uint32_t stage) { return layer().palettes[stage & 3]; }
void d3d8_stage_palette_set(uint32_t stage, const D3D8PaletteEntry* entries) {
  D3D8PaletteEntry* p = layer().palettes[stage & 3];
  if (entries) {
    // Copies one whole palette, so entries must point to 256 of them.
    std::memcpy(p, entries, sizeof layer().palettes[0]);
  } else {
    grey_ramp(p);
  }
}
