// Render-state objects and samplers: the rules that turn the device's loose Direct3D 8 states
// into Direct3D 11 blend, depth-stencil, rasterizer and sampler descriptions (the values are the
// Direct3D 11 enumerations' numbers). d3d8_states_win32.cpp builds, reuses and binds the objects.
#pragma once

#include <cstdint>

// Keys of the blend and rasterizer objects, from render states 168, 171, 20, 19, 27 and 8, 22.
uint32_t d3d8_blend_key(const uint32_t* rs);
uint32_t d3d8_raster_key(const uint32_t* rs);

uint32_t d3d8_map_blend(uint32_t v);        // 1, 3-11 kept; else 2 (ONE)
uint32_t d3d8_map_alpha_blend(uint32_t v);  // of a mapped colour factor: 3->5, 4->6, 9->7, 10->8
uint32_t d3d8_map_blend_op(uint32_t v);     // 2-5 kept; else 1 (ADD)
uint32_t d3d8_map_compare(uint32_t v);      // 1-8 kept; else 4 (LESS_EQUAL)
uint32_t d3d8_map_stencil_op(uint32_t v);   // 1-8 kept; else 1 (KEEP)
uint32_t d3d8_map_address(uint32_t v);      // 2-5 kept; else 1 (WRAP)
// Sampler filter from MAGFILTER, MINFILTER and MIPFILTER.
uint32_t d3d8_sampler_filter(uint32_t mag, uint32_t min, uint32_t mip);

struct D3D8BlendDesc {
  uint32_t enable, src, dest, op, src_alpha, dest_alpha, op_alpha, write_mask;
};
struct D3D8StencilFace {
  uint32_t fail, depth_fail, pass, func;
};
struct D3D8DepthDesc {
  uint32_t depth_enable, depth_write_all, depth_func;
  uint32_t stencil_enable, read_mask, write_mask;
  D3D8StencilFace front, back;
};
struct D3D8RasterDesc {
  uint32_t fill;  // 2 wireframe, 3 solid
  uint32_t cull;  // 1 none, 2 front, 3 back
};
struct D3D8SamplerDesc {
  uint32_t filter, address_u, address_v, address_w, max_anisotropy;
};

D3D8BlendDesc d3d8_blend_desc(const uint32_t* rs);
D3D8DepthDesc d3d8_depth_desc(const uint32_t* rs);
D3D8RasterDesc d3d8_raster_desc(const uint32_t* rs);
D3D8SamplerDesc d3d8_sampler_desc(const uint32_t* stage_states);
