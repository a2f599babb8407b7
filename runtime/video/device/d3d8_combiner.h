// Register-combiner pixel shading: the configuration record built from a pixel shader handle and
// render states 200 to 253, its hash, and the HLSL pixel shader generated from it.
// d3d8_combiner_win32.cpp caches compiled shaders by configuration and binds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/fnv1a.h"

struct D3D8CombinerInput {
  uint32_t reg, alpha_replicate, mapping;
};
struct D3D8CombinerOutput {
  uint32_t ab, cd, sum, ab_dot, cd_dot, mux, mapping;
};
struct D3D8CombinerStage {
  D3D8CombinerInput colour[4], alpha[4];  // A, B, C, D
  D3D8CombinerOutput colour_out, alpha_out;
};
struct D3D8CombinerConfig {
  uint32_t stage_count;
  D3D8CombinerStage stages[8];
  D3D8CombinerInput final_inputs[7];  // A to G
  uint32_t c0[8], c1[8];              // ARGB
  uint32_t fc0, fc1;
  uint32_t texture_modes[4];  // 0 2D, 1 3D, 2 cube, 3 none
  uint32_t handle_high;       // handle bits 24 to 31
};
static_assert(sizeof(D3D8CombinerStage) == 152);
static_assert(sizeof(D3D8CombinerConfig) == 1396);

// Builds the configuration of a handle from the render states (zero bytes everywhere else).
void d3d8_combiner_build(uint32_t handle, const uint32_t* render_states, D3D8CombinerConfig* out);
// The shader's HLSL (entry "main", ps_5_0); the length, or 0 when it does not fit.
size_t d3d8_combiner_hlsl(const D3D8CombinerConfig& config, char* out, size_t size);

struct D3D8CombinerCB {
  float c0[8][4], c1[8][4], fc0[4], fc1[4], fog_color[4];
  float alpha_ref;
  uint32_t alpha_func, alpha_test_enable, fog_enable;
  uint32_t alpha_only[4];
};
static_assert(sizeof(D3D8CombinerCB) == 336);
void d3d8_combiner_fill_cb(const D3D8CombinerConfig& config, const uint32_t* render_states,
                           const uint32_t alpha_only[4], D3D8CombinerCB* out);
