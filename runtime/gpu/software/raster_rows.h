// The row loops of plain untextured draws (no combiners, no texture, no alpha test, no blending,
// every channel, a linear 32-bit surface), shared by the rasteriser and the eight-pixel loop built
// for AVX2 in a file of its own. Plain data only: the AVX2 file includes nothing else, so that no
// inline function of a common header is compiled with AVX2 there and picked by the linker for
// every caller. No Windows header.
#pragma once

#include <cstdint>

// The per-draw values of a row loop.
struct RowDraw {
  float aby, bcy, cay, ax, bx, cx, inv_d, az, bz, cz;
  float da[4], db[4], dc[4];  // the vertices' diffuse channels
  bool depth_mask, zpass;
};

// What a row loop adds up along one row (written pixels are also stored pixels there).
struct RowCounts {
  uint32_t written, depth_failed, passed, brightest;
};

// Draws the pixels x .. end - 1 of one row eight at a time (the last group's lanes past end left
// out), with the same single-precision operations in the same order as the one-pixel path, lane
// by lane, and returns end. depth_case: 0 to 6 are the depth functions 0x200 to 0x206, 7
// any other (always passes), 8 no depth test. depth_row is null without a depth buffer. Only where
// the processor runs AVX2, for columns within +-2^22.
int raster_row8_avx2(const RowDraw& d, int depth_case, int x, int end, float row_ab, float row_bc,
                     float row_ca, float* depth_row, uint8_t* colour_row, RowCounts* rc);

// Stage 0's texture for the textured eight-pixel loop: a 32-bit A8R8G8B8 image wholly in guest
// memory whose coordinates each wrap at a power of 2 (and_u / and_v: the coordinate is masked
// with mask_u / mask_v) or clamp to the last texel, and whose byte offsets are below 2^31.
struct RowTexture {
  float rw[3], su[3], sv[3];  // 1/w and stage 0's s / w and t / w of the vertices
  const uint8_t* host;
  uint32_t width, height, pitch, mask_u, mask_v;
  bool and_u, and_v;
  int low_bits;  // swizzled: the bits of x and y interleaved (-1: linear)
};

// The textured form of raster_row8_avx2: the nearest texel at floor(s / g), floor(t / g)
// modulated by the diffuse colour.
int raster_row8_textured_avx2(const RowDraw& d, const RowTexture& t, int depth_case, int x, int end,
                              float row_ab, float row_bc, float row_ca, float* depth_row,
                              uint8_t* colour_row, RowCounts* rc);
