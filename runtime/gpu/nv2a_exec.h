// The NV2A method executor: every (subchannel, method, parameter) the walkers read updates the
// graphics-state record, assembles primitives from index lists, inline arrays and immediate-mode
// vertices, and starts clears, draws and flips. No method fails: methods not handled are counted.
// Device thread only. No Windows header.
#pragma once

#include <cstdint>

void nv2a_method_execute(uint32_t subchannel, uint32_t method, uint32_t param);

// The guest address an NV2A device address denotes.
uint32_t nv2a_dma_to_guest(uint32_t a);

// The colour-surface guard: refused when [a, a + n) is not inside guest RAM or the contiguous
// window, overlaps the main guest stack or overlaps the loaded title image (n = 0: not refused).
bool surface_range_refused(uint32_t a, uint32_t n);
// The same, and at the first refusal of the run the guard's message with the operation word.
bool surface_guard_report(uint32_t a, uint32_t n, const char* operation);

// Bytes per pixel of the colour surface (2, 4, 1, or pitch / clip width; 0 when unknown).
uint32_t nv2a_surface_bytes_per_pixel();

void nv2a_surface_update();
void nv2a_clear(uint32_t flags);
void nv2a_draw();
void nv2a_draw_inline_array();
void nv2a_draw_immediate();
bool nv2a_vertex_data_method(uint32_t m, uint32_t v);
void nv2a_emit_immediate_vertex();
void nv2a_texture_method(uint32_t m, uint32_t v);
void nv2a_unhandled_note(uint32_t m, uint32_t v);
void nv2a_soft_depth_clear();

// Attribute 0 of a draw index (the vertex fetch of the draw pipeline, registered with it); false
// when it cannot be read. Null: the executor's own float fetch.
void gpu_set_vertex_fetch(bool (*fetch)(uint32_t index, float out[4]));

// Attribute 0 of a draw index through the registered fetch (or the executor's own).
bool nv2a_fetch_position(uint32_t index, float out[4]);
