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
