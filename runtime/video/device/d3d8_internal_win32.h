// What the Windows modules of the Direct3D-8-style layer share: the layer's Direct3D 11 objects,
// the resource records behind the public objects and the per-draw preparation steps the device
// calls.
#pragma once

#include <d3d11.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/video/com_release_win32.h"
#include "runtime/video/device/d3d11_texture_desc_win32.h"
#include "runtime/video/device/d3d8_combiner.h"
#include "runtime/video/device/d3d8_device.h"

// The fixed-function shaders: the vertex shader compiled once per device, pixel shaders per
// texture-kind signature (16 kept), input layouts per FVF (32 kept) and three constant buffers.
struct D3D8FfpPixelShader {
  uint8_t signature;
  ID3D11PixelShader* shader;  // null: the signature failed to compile and is not tried again
};
struct D3D8FfpLayout {
  uint32_t fvf;
  ID3D11InputLayout* layout;  // null: creation failed
};
struct D3D8FfpObjects {
  ID3D11VertexShader* vs = nullptr;
  ID3D10Blob* vs_code = nullptr;
  ID3D11Buffer* transform_cb = nullptr;
  ID3D11Buffer* lighting_cb = nullptr;
  ID3D11Buffer* pixel_cb = nullptr;
  std::vector<D3D8FfpPixelShader> ps_cache;  // insertion order, at most 16 compiled shaders
  std::vector<D3D8FfpLayout> layouts;        // at most 32
  // Layouts of FVF codes beyond the 32 remembered ones: kept here, looked up too (so a draw does
  // not make a new one each time) and released at shutdown.
  std::vector<D3D8FfpLayout> extra_layouts;
};

// The state objects, rebuilt only when the states that feed them change (samplers every draw).
struct D3D8StateObjects {
  ID3D11BlendState* blend = nullptr;
  uint32_t blend_key = 0;
  ID3D11DepthStencilState* depth = nullptr;
  D3D11_DEPTH_STENCIL_DESC depth_desc{};
  ID3D11RasterizerState* raster = nullptr;
  uint32_t raster_key = 0;
  ID3D11SamplerState* samplers[4] = {};
};

// Register-combiner shaders: a 128-entry cache keyed by the configuration's hash and bytes.
inline constexpr int kD3D8CombinerEntries = 128;
struct D3D8CombinerEntry {
  bool used;
  uint32_t hash;
  D3D8CombinerConfig config;
  ID3D11PixelShader* shader;
  uint32_t stamp;
};
struct D3D8CombinerObjects {
  D3D8CombinerEntry cache[kD3D8CombinerEntries] = {};
  D3D8CombinerConfig config{};
  bool dirty = true;
  uint32_t handle = 0;
  uint32_t counter = 0;
  ID3D11Buffer* cb = nullptr;
};

// Vertex programs: translated shaders cached by program hash (64 entries), each with up to 16
// input layouts, and the constant buffer of the 192 constants.
inline constexpr int kD3D8VshEntries = 64;
struct D3D8VshEntry {
  uint32_t hash;
  bool used;
  ID3D11VertexShader* shader;
  ID3D10Blob* code;
  ID3D11InputLayout* layouts[16];
  uint32_t keys[16];
  int layout_count;
  uint32_t input_mask;
};
struct D3D8VshObjects {
  D3D8VshEntry cache[kD3D8VshEntries] = {};
  ID3D11Buffer* cb = nullptr;
};

// The gamma pass: its deferred context, shaders, ramp texture and the back buffer's copy.
struct D3D8GammaObjects {
  ID3D11DeviceContext* deferred = nullptr;
  ID3D11VertexShader* vs = nullptr;
  ID3D11PixelShader* ps = nullptr;
  ID3D11Texture2D* ramp = nullptr;
  ID3D11ShaderResourceView* ramp_srv = nullptr;
  ID3D11Texture2D* copy = nullptr;
  ID3D11ShaderResourceView* copy_srv = nullptr;
  ID3D11Texture2D* target = nullptr;  // the texture of the last applied target
  bool applied = false;
};

// A layer's Windows side (D3D8Layer::host); used by the layer's thread, as the layer is.
struct D3D8HostObjects {
  D3D8Factory factory{};
  std::atomic<uint32_t> factory_count{0};
  ID3D11Buffer* ring = nullptr;  // the dynamic vertex ring of the immediate draws
  uint32_t ring_cursor = 0;
  bool told_no_discard = false;  // the compile step said once that alpha tests pass every pixel
  D3D8FfpObjects ffp;
  D3D8StateObjects states;
  D3D8CombinerObjects combiner;
  D3D8VshObjects vsh;
  D3D8GammaObjects gamma;
};
// The current layer's Windows side.
D3D8HostObjects& d3d8_host();

enum class D3D8TexKind : uint32_t { k2D = 3, kVolume = 4, kCube = 5 };  // their resource types

struct D3D8BufferImpl {
  const D3D8BufferOps* ops;
  std::atomic<uint32_t> count;
  ID3D11Buffer* buffer;
  uint32_t length;
  uint32_t fvf_or_format;  // FVF (vertex buffer) or 101 / 102 (index buffer)
  uint32_t usage;
  uint8_t* copy;
  bool index;
  bool locked, dirty;
};

// 2D, cube and volume textures share one record.
struct D3D8TextureImpl {
  const void* ops;
  std::atomic<uint32_t> count;
  D3D8TexKind kind;
  ID3D11Resource* texture;  // ID3D11Texture2D, or ID3D11Texture3D for volumes
  ID3D11ShaderResourceView* srv;
  uint32_t width, height, depth, levels;
  uint32_t format, dxgi, usage;
  uint8_t* copy;       // all levels (six chains for a cube), title-side layout
  uint64_t face_size;  // one level chain
  uint32_t pitch0;
  bool locked, dirty;
  uint32_t palette_index;
};

struct D3D8VolumeImpl {
  const D3D8VolumeOps* ops;
  std::atomic<uint32_t> count;
  D3D8TextureImpl* parent;  // referenced
  uint32_t level;
};

struct D3D8SurfaceImpl {
  const D3D8SurfaceOps* ops;
  std::atomic<uint32_t> count;
  ID3D11Texture2D* texture;  // referenced
  ID3D11RenderTargetView* rtv;
  ID3D11DepthStencilView* dsv;
  uint32_t width, height, format, pool, kind;  // kind: bit 0 render target, bit 1 depth
  uint32_t subresource, multisample, samples;
  ID3D11Texture2D* staging;
  uint8_t* mapped;
  uint32_t mapped_pitch, origin_x, origin_y;
  bool locked, read_only;
  bool sysmem;
  uint8_t* sys_ptr;
  uint32_t sys_pitch, palette_index;
};

inline D3D8TextureImpl* d3d8_tex(D3D8BaseTexture* t) {
  return reinterpret_cast<D3D8TextureImpl*>(t);
}
inline D3D8BufferImpl* d3d8_buf(D3D8Buffer* b) { return reinterpret_cast<D3D8BufferImpl*>(b); }
inline D3D8SurfaceImpl* d3d8_surf(D3D8Surface* s) { return reinterpret_cast<D3D8SurfaceImpl*>(s); }

// Resources (d3d8_resources_win32.cpp).
D3D8Surface* d3d8_wrap_surface(ID3D11Texture2D* texture, uint32_t level, uint32_t slice,
                               uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                               uint32_t kind, uint32_t multisample, uint8_t* system_pointer,
                               uint32_t palette_index);
uint32_t d3d8_texture_add_ref(D3D8BaseTexture* t);
// SetStagePalette's upload: every level (every face) of a palettised texture bound to the stage.
void d3d8_reupload_palettised(uint32_t stage);

// Per-draw preparation and set-up of the shader and state modules.
D3D8Result d3d8_ffp_init();
void d3d8_ffp_prepare(uint32_t vertex_shader);
void d3d8_ffp_shutdown();
D3D8Result d3d8_states_init();
void d3d8_states_apply();
void d3d8_states_shutdown();
D3D8Result d3d8_combiner_init();
void d3d8_combiner_set_handle(uint32_t handle);
void d3d8_combiner_mark_dirty();
int d3d8_combiner_prepare();
void d3d8_combiner_shutdown();
D3D8Result d3d8_vsh_init();
int d3d8_vsh_prepare(uint32_t handle);
void d3d8_vsh_shutdown();
D3D8Result d3d8_gamma_apply(ID3D11RenderTargetView* target);
void d3d8_gamma_restore();
void d3d8_gamma_shutdown();

// Compiles HLSL; on failure *message holds the compiler's text (empty when it gave none).
struct ID3D10Blob;
long d3d8_compile(const char* source, size_t length, const char* name, const char* entry,
                  const char* target, unsigned flags, ID3D10Blob** code, char* message,
                  size_t message_size);
