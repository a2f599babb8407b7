// The software renderer: without a Direct3D 11 back end the GPU's draws are carried out on the
// processor into the colour surface in guest memory. This header holds what its parts share: the
// transformed vertex, the bound colour surface, the fragment operations (register combiners, fog,
// alpha and depth tests, blending, colour mask and the pixel store), texture sampling and the
// renderer's counters for the executor's summary. Device thread, except where a function says it
// also runs on the raster workers. No Windows header.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_words.h"

// One vertex after the transform: screen x, y (anti-alias factors applied), z in depth-buffer
// units, clip w, diffuse, specular, fog (word 12 the coordinate), four coordinate sets.
struct TransformedVertex {
  float x, y, z, w;
  float diffuse[4];
  float specular[4];
  float fog[4];
  float tex[4][4];
};
static_assert(sizeof(TransformedVertex) == 32 * 4);

// ---- counters -----------------------------------------------------------------------------------

inline constexpr const char* kCpuTransformReasonNames[8] = {
    "fixed-function",   "inline",          "primitive",         "invalid program",
    "writes constants", "backend refused", "too many vertices", "no inputs"};

struct SwStats {
  uint32_t triangles_rasterised;
  uint32_t triangles_off_surface;
  uint32_t batches_not_screen_space;
  uint32_t batches_textured, batches_no_texcoords, batches_no_usable_stage;
  uint32_t program_batches, program_vertices;
  uint32_t ffp_batches;
  uint32_t tri_behind_eye, tri_degenerate, tri_off_surface, tri_drawn;
  uint64_t pixels_written, pixels_depth_failed;
  uint64_t pixels_stored;
  uint32_t brightest;
  bool range_set;
  float x_min, x_max, y_min, y_max, z_min, z_max;
  uint32_t cpu_transform_reasons[8][2];  // primitives, vertices
  uint32_t blend_pairs[16], blend_pair_count;
  uint32_t attr_formats[16], attr_format_count;
};
SwStats& sw_stats();

// What one thread's pixels added during a raster run; added to the totals after the run.
struct PixelCounts {
  uint64_t written, depth_failed, stored;
  uint32_t passed;
  uint32_t brightest;
};

// ---- colour surface (binding and guard) ---------------------------------------------------------

struct BoundSurface {
  uint8_t* host;  // first byte
  uint32_t guest;
  uint32_t bytes_per_pixel, pitch;
  bool swizzled;
  uint32_t x_mask, y_mask;
  uint32_t swizzle_width, swizzle_height;  // pixels at or beyond these are not written
  uint32_t clip_x, clip_y, clip_w, clip_h;
};

// Bytes per pixel of the colour surface: 1, 2, 3 and 10 -> 2; 4 to 8 -> 4; 9 -> 1; otherwise
// pitch / clip width (0 for a clip width of 0).
uint32_t surface_bytes_per_pixel();
// RECOMP_SWIZZLED_RT: on unless it begins with "0" (read once).
bool swizzled_rt_enabled();
// Sets the swizzle state of out for the current surface format.
void swizzled_rt_setup(BoundSurface* out);
// The bytes a draw into the current surface can write, from its start: every row up to the
// clip's last, the last row to the clip's right edge, a swizzled surface's whole footprint.
uint64_t surface_footprint_bytes(uint32_t bytes_per_pixel);
// Binds the current colour surface; false when the guard refuses it (nothing is printed).
bool surface_bind_colour();
const BoundSurface& bound_surface();

// ---- fragment operations (raster workers too) ---------------------------------------------------

float clampf(float x, float lo, float hi);
inline void argb_to_float4(uint32_t v, float out[4]) { argb_to_floats(v, out); }
// Each component clamped to 0..1 (negative and NaN give 0), x 255 + 0.5, truncated.
inline uint32_t float4_to_argb(const float c[4]) {
  uint32_t b[4];
  for (int k = 0; k < 4; ++k) {
    float x = c[k] > 0.0f ? c[k] : 0.0f;  // NaN gives 0
    x = x < 1.0f ? x : 1.0f;
    b[k] = static_cast<uint32_t>(static_cast<int32_t>(x * 255.0f + 0.5f));
  }
  return b[3] << 24 | b[0] << 16 | b[1] << 8 | b[2];
}
uint32_t argb_modulate(uint32_t texel, const float colour[4]);
float combiner_map_input(float value, uint32_t input_byte);
float combiner_output_op(float value, uint32_t op);
void combiner_evaluate(const uint32_t* block, const float diffuse[4], const float specular[4],
                       const float fog[4], const float textures[4][4], float out[4]);
float fog_factor(float c);
bool alpha_test_pass(float a);
bool depth_test_pass(float z, float stored);
// The depth comparison of a depth function code (0x200 never ... 0x207 always).
inline bool depth_compare(uint32_t func, float z, float stored) {
  switch (func) {
    case 0x200:
      return false;
    case 0x201:
      return z < stored;
    case 0x202:
      return z == stored;
    case 0x203:
      return z <= stored;
    case 0x204:
      return z > stored;
    case 0x205:
      return !(z == stored);
    case 0x206:
      return z >= stored;
    default:
      return true;
  }
}
void blend_factor(uint32_t code, const float src[4], const float dst[4], float out[4]);
// Writes one pixel of the bound surface (clip, swizzle limits, blending, colour mask); counts it
// in counts (or in the totals when null).
void pixel_write(const BoundSurface& s, uint32_t x, uint32_t y, uint32_t colour,
                 PixelCounts* counts);

// ---- texture sampling (raster workers too) ------------------------------------------------------

// Stage s of the texture-shader program on (s, t, r, q); false when a clip-plane stage kills.
bool texture_stage_sample(uint32_t stage, const float coords[4], float out[4]);
void texture_sample_2d(uint32_t stage, uint32_t face, float u, float v, float out[4]);
bool texel_fetch(uint32_t stage, uint32_t face, int x, int y, uint32_t* out);
bool tex0_texel_fetch(int x, int y, uint32_t* out);

