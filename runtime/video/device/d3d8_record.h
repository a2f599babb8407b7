// The Direct3D-8-style layer as one record: the device record, the accessors through which the
// resource, format, shader, state and gamma modules read it, the four stage palettes, the gamma
// ramp, the vertex-program store and the Windows side's objects. The functions below work on the
// current layer. The device operations that fill it are in d3d8_device_win32.cpp. No Windows
// header: the Direct3D 11 objects are held by their forward-declared types.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/video/device/d3d8_gamma.h"
#include "runtime/video/device/d3d8_types.h"
#include "runtime/video/device/d3d8_vsh.h"

struct ID3D11Device;
struct ID3D11DeviceContext;
struct IDXGISwapChain;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;
struct ID3D11Texture2D;

// What CreateDevice zeroes and sets up again (items 1 to 9 of the record).
struct D3D8DeviceState {
  ID3D11Device* device;
  ID3D11DeviceContext* context;
  IDXGISwapChain* swap_chain;
  ID3D11RenderTargetView* backbuffer_rtv;
  ID3D11DepthStencilView* default_dsv;
  ID3D11Texture2D* default_depth;
  void* window;
  uint32_t width, height;
  uint32_t render_states[kD3D8RenderStates];
  uint32_t stage_states[kD3D8Stages][kD3D8StageStates];
  D3D8Matrix transforms[kD3D8Transforms];
  D3D8Viewport viewport;
  D3D8Material material;
  D3D8Light lights[kD3D8Lights];
  uint32_t light_enabled[kD3D8Lights];
  uint32_t vertex_shader;  // 0xFFFF or less: an FVF code; 0x10000-0x1007F: a vertex program
  uint32_t pixel_shader;   // nonzero: register-combiner shading
  uint32_t in_scene;
};

struct D3D8Stats {
  uint32_t begin, end, clear, draw, transform, render_state, texture, present;
};

struct D3D8DeviceRecord {
  D3D8DeviceState s;
  std::atomic<uint32_t> refcount{0};
  D3D8DeviceObject object{};
  uint32_t live = 0;
  D3D8Buffer* stream0 = nullptr;  // not referenced: the caller keeps it alive while bound
  uint32_t stream0_stride = 0;
  D3D8Buffer* indices = nullptr;
  uint32_t base_vertex_index = 0;
  D3D8BaseTexture* stage_textures[kD3D8Stages] = {};
  D3D8Surface* render_target = nullptr;  // held with a reference
  D3D8Surface* depth_surface = nullptr;  // held with a reference
  D3D8Stats stats{};
  uint64_t last_report_tick = 0;
  bool report_tick_set = false;
};

// The Windows side's objects of a layer: the factory, the vertex ring, shaders, caches, state
// objects and the gamma pass (d3d8_internal_win32.h).
struct D3D8HostObjects;

// The host services of a layer: the Windows side makes and frees its objects (a device still live
// when the layer is destroyed is released first, with the layer current). Null entries on the
// host: the layer then holds the portable state only.
struct D3D8LayerOps {
  D3D8HostObjects* (*host_create)() = nullptr;
  void (*host_destroy)(D3D8HostObjects* host) = nullptr;
};

// Who touches what: a layer is used by one thread at a time, the one that made it current and
// created its device (the movie player's); only the reference counts are atomic. ops is set at
// creation and only read after.
struct D3D8Layer {
  D3D8LayerOps ops;
  D3D8DeviceRecord device;
  D3D8PaletteEntry palettes[kD3D8Stages][256];  // each a grey ramp (i, i, i, 255) at first
  D3D8GammaState gamma;
  D3D8VshStore vsh;
  D3D8HostObjects* host = nullptr;
};

// A new layer with its host services; not current.
D3D8Layer* d3d8_layer_create(const D3D8LayerOps& ops);
// Destroys a layer, releasing its device first if still live; it is not current afterwards.
void d3d8_layer_destroy(D3D8Layer* layer);
void d3d8_layer_set_current(D3D8Layer* layer);
D3D8Layer* d3d8_layer_current();

// The current layer's device record (a second CreateDevice reuses it). There must be a current
// layer for this and the accessors below.
D3D8DeviceRecord& d3d8_record();

// Zeroes items 1 to 9 and writes the default states of a fresh device of width x height:
// ZENABLE 1, FILLMODE 3, SHADEMODE 2, ZWRITEENABLE 1, SRCBLEND 2, DESTBLEND 1, CULLMODE 3,
// ZFUNC 4, ALPHAFUNC 8, COLORWRITEENABLE 15; TEXCOORDINDEX of stage s = s; the viewport
// (0, 0, width, height, 0, 1); identity transforms.
void d3d8_record_reset(uint32_t width, uint32_t height);

// These two answer null without a current layer.
D3D8DeviceObject* d3d8_device_get();     // the device object while live, else null
D3D8DeviceObject* d3d8_device_object();  // the device object whether live or not
uint32_t d3d8_backbuffer_width();
uint32_t d3d8_backbuffer_height();
ID3D11Device* d3d8_d3d11_device();
ID3D11DeviceContext* d3d8_context();
uint32_t d3d8_stream0_fvf();  // the FVF of the vertex buffer on stream 0, or 0 (resources module)
D3D8BaseTexture* d3d8_texture_on_stage(uint32_t stage);
const uint32_t* d3d8_render_states();
const uint32_t (*d3d8_stage_states())[kD3D8StageStates];
const D3D8Matrix* d3d8_transform(uint32_t index);  // null for 512 or more
const D3D8Material* d3d8_material();
const D3D8Light* d3d8_light(uint32_t index);  // null above 7
int d3d8_light_enabled(uint32_t index);
inline constexpr uint32_t d3d8_light_count() { return kD3D8Lights; }

// Stage palettes: 256 entries each; in a new layer every palette is a grey ramp (entry i is
// i, i, i, 255). Setting none resets a palette to the ramp.
D3D8PaletteEntry* d3d8_stage_palette(uint32_t stage);
void d3d8_stage_palette_set(uint32_t stage, const D3D8PaletteEntry* entries);
