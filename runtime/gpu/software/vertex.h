// Vertex fetch and the fixed-function transform of the software draw pipeline: attributes read
// from guest memory (or the executor's inline words) in the NV2A vertex-array formats, and one
// vertex turned into a TransformedVertex through the vertex-program interpreter or a
// fixed-function transform with simple lighting. Device thread. No Windows header.
#pragma once

#include <cstdint>

#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/sw_render.h"

// Whether n bytes at a lie in the 64 MB of RAM from guest 0 (its first pages included, unlike
// gpu_guest_range_ok) or in the contiguous window (when it exists), and guest memory exists.
bool guest_phys_range_ok(uint32_t a, uint32_t n);
uint32_t vertex_attr_element_bytes(const Nv2aVertexArray& array);
// Writes (0, 0, 0, 1), then the components the array holds; false when it cannot be read.
bool vertex_attr_fetch(const Nv2aVertexArray& array, uint32_t index, float out[4]);
// count consecutive vertices from first, four floats each, out_stride bytes apart.
void vertex_attr_fetch_run(const Nv2aVertexArray& array, uint32_t first, uint32_t count,
                           float* out, uint32_t out_stride);
const Nv2aVertexArray& diffuse_array();
const Nv2aVertexArray& texcoord0_array();
// The diffuse colour packed A8R8G8B8 (products truncated); 0xFFFFFFFF when it cannot be fetched.
uint32_t vertex_diffuse_argb(uint32_t index);
// Stage-0 s, t, in texels for a power-of-two stage-0 format.
bool texcoord0_texels(uint32_t index, float* u, float* v);
float aa_factor_x();
float aa_factor_y();
float method_last_float(uint32_t method);
bool sw_transform_vertex(uint32_t index, TransformedVertex* out);
bool ffp_transform_vertex(uint32_t index, TransformedVertex* out);
bool ffp_light_vertex(uint32_t index, float out[4]);
// Whether a vertex program runs the transform (mode bits 2, the device's RECOMP_NO_VSH unset).
bool vertex_program_active();
