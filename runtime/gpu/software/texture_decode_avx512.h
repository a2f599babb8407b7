// Whole-image texel decode kernels for processors with AVX-512 (F, BW, VL, VBMI and VNNI:
// texture_decode_avx512.cpp, the one file compiled for them): texture_decode_image calls them only
// after texture_decode_avx512_supported() said yes, for the formats where they beat the AVX2 ones
// (palette, YUV, DXT1/3/5, the 16-bit formats and swizzled A8R8G8B8), and keeps the AVX2 and SSE2
// kernels for the rest and for other processors. Each writes the bytes the per-texel decode gives.
// No Windows header; nothing here reads outside the bytes it is given.
#pragma once

#include <cstdint>

// A swizzled 8-bit palette image (0x0B) at least 16 texels wide and 4 high, decoded by 4 x 4
// tiles into out[y * w + x] through the 256 table words at palette: spread[g] is the deposited x
// of texel column 4g, y_mask the swizzle's y mask.
void texture_avx512_palette_tiles(const uint8_t* base, const uint32_t* spread, uint32_t w,
                                  uint32_t h, uint32_t y_mask, const uint32_t* palette,
                                  uint32_t* out);

// A row of a YUV 4:2:2 image (0x24 or 0x25): texels 0 .. n - 1, n the largest multiple of 32 not
// above w; returns n.
uint32_t texture_avx512_yuv_row(uint32_t format, const uint8_t* src, uint32_t* row, uint32_t w);

// A row of DXT blocks (0x0C, 0x0E or 0x0F) decoded into its four texel rows (stride texels
// apart): blocks 0 .. n - 1, n the largest multiple of 16 not above count; returns n.
uint32_t texture_avx512_dxt_row(uint32_t format, const uint8_t* blocks, uint32_t count,
                                uint32_t* out, uint32_t stride);

// Linear rows of a 16-bit colour format (0x10, 0x11, 0x1C, 0x1D): texels 0 .. n - 1 of the row at
// src, n the largest multiple of 32 not above w; returns n (0 for other formats).
uint32_t texture_avx512_linear16_row(uint32_t format, const uint8_t* src, uint32_t* row,
                                     uint32_t w);

// A swizzled image of one of those formats or of A8R8G8B8 (0x12) at least 16 texels wide and 4
// high, decoded by 4 x 4 tiles into out[y * w + x] (spread and y_mask as for the palette tiles).
void texture_avx512_tiles(uint32_t format, const uint8_t* base, const uint32_t* spread,
                            uint32_t w, uint32_t h, uint32_t y_mask, uint32_t* out);
