// The software draw pipeline: every primitive the executor closes comes here. A vertex-program
// draw goes to the back end as a batch when it accepts the program; otherwise the vertices are
// transformed on the processor (interpreter or fixed-function transform), clipped and either
// handed to the back end as pre-transformed vertices or rasterised into guest memory; without a
// transform, positions are taken as screen coordinates. Device thread. No Windows header.
#pragma once

#include <cstdint>

#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/software/sw_render.h"

inline constexpr uint32_t kPendingVertexCapacity = 0x30000;
inline constexpr uint32_t kBatchIndexCapacity = 393216;
inline constexpr uint32_t kBatchVertexRange = 0x20000;

// Registers the pipeline with the executor (draws and its vertex fetch).
void sw_pipeline_register();

void sw_draw();
void sw_batch_flush(bool textured);
bool backend_can_draw();
bool ffp_transform_applicable();
void gpu_vertex_from_transformed(const TransformedVertex& v, GpuVertex* out);
// Three free pending records, or null when fewer than three remain.
GpuVertex* gpu_vertex_alloc();
void gpu_vertex_pending_add(uint32_t n);
void present_candidate_note();
void viewport_offset_note();
void semaphore_address_set(uint32_t address);

// The triangles of a primitive as index-list positions (turn: strips alternate their winding as
// the vertex-program road draws them). Returns the number of positions written (3 per triangle).
uint32_t primitive_triangles(uint32_t primitive, uint32_t n, bool turn, uint32_t* out,
                             uint32_t capacity);

// The first three transformed positions of the last processor-transformed primitive, and whether
// there is one (for the frame trace).
bool sw_last_positions(float out[3][4]);

// For tests: vertex-program draws go to the back end (as the device's RECOMP_GPU_VSH).
void sw_pipeline_gpu_vsh_for_test(bool on);

