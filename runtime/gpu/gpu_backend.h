// The GPU back end as the executor sees it: a table of its operations (clear, draw, present,
// prepare vertex program, and the device thread's idle) and the records the executor builds for
// them, and the draw pipeline that every closed primitive goes to. Both are registered by later parts of the GPU; while a
// point is null it is skipped. No Windows header.
#pragma once

#include <cstdint>

struct GpuSurfaceDesc {
  uint32_t address;  // guest address of the colour surface
  uint32_t width, height, pitch, bytes_per_pixel;
  uint32_t x_factor, y_factor;  // 2 when the anti-aliasing scale exceeds 1.5, else 1
  uint32_t format;              // the raw surface-format word
};

// Forty words copied from the graphics state (see nv2a_state_snapshot).
struct GpuStateSnapshot {
  uint32_t v[40];
};

// One texture stage as the back end sees it (fifteen words).
struct GpuTextureDesc {
  uint32_t address;  // guest address
  uint32_t width, height, pitch;
  uint32_t format;  // NV2A texture format code
  uint32_t address_u, address_v;  // 1 wrap, 2 mirror, 3 clamp, 4 border, other values clamp
  uint32_t levels;  // mipmap levels for swizzled and compressed formats, else 1
  uint32_t filter;  // minification filter in bits 16-23, magnification in bits 24-27
  uint32_t palette;  // guest address of the 256-entry palette, 0 when none
  uint32_t cube;
  uint32_t normalized;  // 1: coordinates run from 0 to 1; 0: in texels
  uint32_t border_source;
  uint32_t border_colour;  // ARGB
  uint32_t alpha_kill;
};
static_assert(sizeof(GpuTextureDesc) == 15 * 4);

// The register-combiner words of the graphics state (58 words).
struct CombinerState {
  uint32_t color_input[8];
  uint32_t alpha_input[8];
  uint32_t color_output[8];
  uint32_t alpha_output[8];
  uint32_t constant0[8];
  uint32_t constant1[8];
  uint32_t final0, final1;
  uint32_t final_constant0, final_constant1;
  uint32_t control;
  uint32_t stage_program;  // texture-shader stage modes, five bits per stage
  uint32_t clip_plane_modes;
  uint32_t alpha_func;
  uint32_t cube_mask;
  uint32_t shader_flags;
};
static_assert(sizeof(CombinerState) == 58 * 4);

// One pre-transformed vertex (25 words).
struct GpuVertex {
  float x, y, z, rhw;
  uint32_t diffuse;   // A8R8G8B8
  float u, v;         // stage-0 coordinates in texels (software renderer)
  uint32_t specular;  // A8R8G8B8
  float fog;          // 0..1
  float tex[4][4];    // coordinate sets 0 to 3 (s, t, r, q)
};
static_assert(sizeof(GpuVertex) == 100);

// A draw through a vertex program that the back end accepted.
struct VertexProgramBatch {
  uint64_t program_hash;
  const float* vertices;  // per vertex the enabled attributes in attribute order, four floats each
  uint32_t vertex_count;
  uint32_t attribute_count;
  uint32_t input_mask;
  const uint32_t* indices;  // rebased to the lowest index, three per triangle
  uint32_t index_count;
  const float* constants;  // 192 constants, four floats each
  float defaults[16][4];
  float x_factor, y_factor;
  float near_z;
  float fog[4];  // bias, scale, exponent kind, enabled
  uint32_t fog_absolute;
};

struct GpuDrawArgs {
  const GpuVertex* vertices;
  uint32_t vertex_count;
  const GpuTextureDesc* simple_texture;
  const GpuStateSnapshot* state;
  const GpuTextureDesc* stages[4];
  const CombinerState* combiners;
  float fog_colour[3];
  uint32_t clip_plane_modes;
  const VertexProgramBatch* batch;
};

struct GpuBackendOps {
  int (*clear)(const GpuSurfaceDesc* surface, const GpuStateSnapshot* state, uint32_t flags,
               uint32_t color, uint32_t zs) = nullptr;
  int (*draw)(const GpuSurfaceDesc* surface, const GpuDrawArgs* args) = nullptr;
  void (*present)() = nullptr;
  int (*prepare_vertex_program)(uint64_t hash, const uint32_t* words, uint32_t count,
                                uint32_t input_mask) = nullptr;
  // Called by the device thread at the end of every pass, whether anything was walked or not: the
  // back end answers its window's messages there while no present comes.
  void (*idle)() = nullptr;
};

// Installs the back end (null removes it).
void gpu_set_backend(const GpuBackendOps* ops);
// The back end hands over the guest address of the title's semaphore; from then on method 0x1D70
// of subchannel 0 stores its parameter there.
void gpu_set_semaphore(uint32_t guest_address);

// The draw pipeline: called for every draw on the current state. The software pipeline or the
// back end's batch builder registers itself here; null skips drawing.
void gpu_set_draw_pipeline(void (*draw)());

// Fills the clear's surface and state records from the graphics state.
void nv2a_surface_desc(GpuSurfaceDesc* out, uint32_t bytes_per_pixel);
void nv2a_state_snapshot(GpuStateSnapshot* out);

// Back-end statistics point: counts device-thread passes (null: not counted).
void gpu_set_mirror_pass_counter(void (*note)());
