// Whole-image texel decode kernels for processors with AVX2 (texture_decode_avx2.cpp, the one file
// compiled with -mavx2): texture_decode_image calls them only after texture_decode_avx2_supported()
// said yes, and keeps its SSE2 kernels for every other processor. Each writes the bytes the
// per-texel decode gives. No Windows header; nothing here reads outside the bytes it is given.
#pragma once

#include <cstdint>

// Linear rows of a 16-bit colour format (0x10, 0x11, 0x1C, 0x1D) or Y8 (0x13): texels 0 .. n - 1
// of the row at src, n the largest multiple of 16 not above w; returns n.
uint32_t texture_avx2_linear_row(uint32_t format, const uint8_t* src, uint32_t* row, uint32_t w);

// A swizzled image of one of those formats or of A8R8G8B8 (0x12) whose sides are both at least 4,
// decoded by 4 x 4 tiles into out[y * w + x]: spread[g] is the deposited x of texel column 4g, y_mask the swizzle's y mask.
void texture_avx2_swizzled_tiles(uint32_t format, const uint8_t* base, const uint32_t* spread,
                                 uint32_t w, uint32_t h, uint32_t y_mask, uint32_t* out);

// A row of a YUV 4:2:2 image (0x24 or 0x25): texels 0 .. n - 1, n the largest multiple of 16 not
// above w; returns n.
uint32_t texture_avx2_yuv_row(uint32_t format, const uint8_t* src, uint32_t* row, uint32_t w);

// A row of DXT blocks (0x0C, 0x0E or 0x0F) decoded into its four texel rows (stride texels apart):
// blocks 0 .. n - 1, n the largest multiple of 8 not above count; returns n.
uint32_t texture_avx2_dxt_row(uint32_t format, const uint8_t* blocks, uint32_t count,
                              uint32_t* out, uint32_t stride);
