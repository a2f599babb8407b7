// The GPU back end as the executor sees it: a table of four operations (clear, draw, present,
// prepare vertex program) and the records the executor builds for them, and the draw pipeline
// that every closed primitive goes to. Both are registered by later parts of the GPU; while a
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

struct GpuDrawArgs;

struct GpuBackendOps {
  int (*clear)(const GpuSurfaceDesc* surface, const GpuStateSnapshot* state, uint32_t flags,
               uint32_t color, uint32_t zs) = nullptr;
  int (*draw)(const GpuSurfaceDesc* surface, const GpuDrawArgs* args) = nullptr;
  void (*present)() = nullptr;
  int (*prepare_vertex_program)(uint64_t hash, const uint32_t* words, uint32_t count,
                                uint32_t input_mask) = nullptr;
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

// One vertex transformed on the processor, as the draw operation reads it (100 bytes): x, y in
// surface pixels, z in depth units and the reciprocal of the clip w; the diffuse colour (ARGB,
// read as B8G8R8A8); the renderer's own stage-0 texel coordinates; the specular colour; the fog
// factor; four texture coordinates of four floats.
struct GpuVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float soft_uv[2];
  uint32_t specular;
  float fog;
  float tex[4][4];
};
static_assert(sizeof(GpuVertex) == 100, "the back end's vertex layout is 100 bytes");

// The texture of one stage.
struct GpuTextureDesc {
  uint32_t address;
  uint32_t width, height;
  uint32_t pitch;
  uint32_t format;                // texture format code (format word bits 8-15)
  uint32_t address_u, address_v;  // 1 wrap, 2 mirror, 3 clamp, 4 border, else clamp
  uint32_t levels;
  uint32_t filter;  // minification filter in bits 16-23, magnification in bits 24-27
  uint32_t palette;
  uint32_t cube;
  uint32_t normalized;  // 1: coordinates run from 0 to 1; 0: coordinates are texels
  uint32_t border_source;
  uint32_t border_colour;
  uint32_t alpha_kill;
};

// The register-combiner words of the executor's state (58 words; the last four are filled by
// the back end in its copy, which keys the pixel-shader cache).
struct CombinerState {
  uint32_t w[58];
};
inline constexpr int kCombinerColourIn = 0, kCombinerAlphaIn = 8, kCombinerColourOut = 16,
                     kCombinerAlphaOut = 24, kCombinerConst0 = 32, kCombinerConst1 = 40,
                     kCombinerFinal0 = 48, kCombinerFinal1 = 49, kCombinerFinalConst0 = 50,
                     kCombinerFinalConst1 = 51, kCombinerControl = 52, kCombinerShaderModes = 53,
                     kCombinerClipModes = 54, kCombinerAlphaFunc = 55, kCombinerCubeMask = 56,
                     kCombinerFlags = 57;

// A draw through a vertex program that the back end accepted.
struct VertexProgramBatch {
  uint64_t program_hash;
  const float* vertices;  // per vertex, the enabled attributes in order, four floats each
  uint32_t vertex_count;
  uint32_t attribute_count;
  uint32_t input_mask;
  const uint32_t* indices;  // rebased so that the lowest is 0; three per triangle
  uint32_t index_count;
  const float* constants;  // 192 four-float constants
  float defaults[16][4];
  float x_factor, y_factor;
  float near_z;
  float fog[4];
  uint32_t fog_absolute;
};

// The second argument of the draw operation.
struct GpuDrawArgs {
  const GpuVertex* vertices;  // fixed path: three per triangle
  uint32_t vertex_count;
  const GpuTextureDesc* simple_texture;  // stage 0 for draws without combiners, may be null
  const GpuStateSnapshot* state;
  const GpuTextureDesc* stages[4];   // null where the stage has no texture
  const CombinerState* combiners;    // null until the title wrote the combiner control
  float fog_colour[3];
  uint32_t clip_plane_modes;
  const VertexProgramBatch* batch;  // set: a vertex-program draw; vertices are not used
};
