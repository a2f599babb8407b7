// The fixed-function pipeline of the Direct3D-8-style device as shaders: the vertex shader's
// source, the pixel shader generated per combination of texture kinds, the three constant
// buffers filled from the device record, the input layout of an FVF code and the 4x4 matrix
// operations. d3d8_ffp_win32.cpp compiles, caches and binds them before each draw.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/video/device/d3d8_types.h"

void d3d8_matrix_multiply(D3D8Matrix* out, const D3D8Matrix& a, const D3D8Matrix& b);
// Cofactors over the determinant; when |determinant| < 1e-12 the transpose of the input.
void d3d8_matrix_inverse(D3D8Matrix* out, const D3D8Matrix& m);
void d3d8_matrix_transpose(D3D8Matrix* out, const D3D8Matrix& m);

// The vertex shader's source (entry "main", vs_5_0).
extern const char kD3D8VsFfpSource[];

// Texture kinds of a signature: 1 cube, 2 volume, 0 a 2D texture or none, two bits per stage.
uint8_t d3d8_ffp_signature(const uint32_t kinds[4]);
// The pixel shader's source for a signature (entry "main", ps_5_0); the length written, or 0
// when it does not fit.
size_t d3d8_ffp_ps_source(uint8_t signature, char* out, size_t size);

// One element of an FVF's input layout.
struct D3D8InputElement {
  const char* semantic;
  uint32_t index;
  uint32_t dxgi;
  uint32_t offset;
};
// The eight elements, always in the order POSITION, NORMAL, COLOR 0, COLOR 1, TEXCOORD 0-3.
void d3d8_ffp_layout(uint32_t fvf, D3D8InputElement out[8]);

struct D3D8TransformCB {
  float world_view_proj[16], world[16], world_inv_transpose[16];
  float screen_size[2];
  uint32_t flags;  // 1 pre-transformed, 2 diffuse, 4 specular, 8 normal, 16 lighting
  float pad0;
  float eye_pos[4];
  float fog_params[4];
  float world_view[16], world_view_inv_transpose[16];
  float tex_mat[4][16];
  uint32_t tex_coord_index[4];
};
static_assert(sizeof(D3D8TransformCB) == 640);
struct D3D8LightCB {
  float pos_type[4], dir_range[4], diffuse[4], ambient[4], specular[4], atten[4], spot[4];
};
struct D3D8LightingCB {
  float global_ambient[4], mat_diffuse[4], mat_ambient[4], mat_specular[4], mat_emissive[4];
  float mat_power;
  uint32_t num_lights;
  float pad[2];
  D3D8LightCB lights[8];
};
static_assert(sizeof(D3D8LightingCB) == 992);
struct D3D8PixelCB {
  float tex_factor[4], fog_color[4], fog_params[4];
  float alpha_ref;
  uint32_t alpha_func, ps_flags, pad0;
  uint32_t stage_color[4][4];  // COLOROP, COLORARG1, COLORARG2, ALPHAOP
  uint32_t stage_alpha[4][4];  // ALPHAARG1, ALPHAARG2, 0, 0
  uint32_t alpha_only[4];
};
static_assert(sizeof(D3D8PixelCB) == 208);

// The constant buffers' contents from the device record for a draw with this FVF;
// `alpha_only[s]` tells that stage s's texture is an alpha-only format.
void d3d8_ffp_fill_transform(uint32_t fvf, D3D8TransformCB* out);
void d3d8_ffp_fill_lighting(D3D8LightingCB* out);
void d3d8_ffp_fill_pixel(const uint32_t alpha_only[4], D3D8PixelCB* out);
// An ARGB colour as (red, green, blue, alpha), each byte / 255.
void d3d8_argb_to_float4(uint32_t argb, float out[4]);
