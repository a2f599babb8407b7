// Format table, conversions and unswizzling against known texels.
#include "runtime/video/device/d3d8_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/video/device/d3d8_record.h"
#include "runtime/video/device/d3d8_test_layer.h"

namespace {

class D3D8Formats : public D3D8LayerTest {};

TEST_F(D3D8Formats, TableRowsAndSizes) {
  struct Case {
    uint32_t code, dxgi, bits, upload_bits;
    int compressed, depth, swizzled, converted;
  };
  const Case cases[] = {
      {0x12, kDxgiB8G8R8A8Unorm, 32, 32, 0, 0, 0, 0},  // the movie player's texture
      {0x06, kDxgiB8G8R8A8Unorm, 32, 32, 0, 0, 1, 0},
      {0x07, kDxgiB8G8R8X8Unorm, 32, 32, 0, 0, 1, 0},
      {0x0B, kDxgiB8G8R8A8Unorm, 8, 32, 0, 0, 1, 1},
      {0x01, kDxgiR8G8Unorm, 8, 16, 0, 0, 1, 1},
      {0x24, kDxgiB8G8R8A8Unorm, 16, 32, 0, 0, 0, 1},
      {0x0C, kDxgiBc1Unorm, 4, 4, 1, 0, 0, 0},
      {0x0E, kDxgiBc2Unorm, 8, 8, 1, 0, 0, 0},
      {0x2A, kDxgiD24UnormS8Uint, 32, 32, 0, 1, 0, 0},
      {0x2C, kDxgiD16Unorm, 16, 16, 0, 1, 0, 0},
      {0x40, kDxgiB8G8R8A8Unorm, 32, 32, 0, 0, 0, 0},  // uploaded as they are
      {0x41, kDxgiR8G8B8A8Unorm, 32, 32, 0, 0, 0, 0},
      {0x45, kDxgiR32G32B32A32Float, 128, 128, 0, 0, 1, 1},
      {0x34, kDxgiR16G16B16A16Float, 64, 64, 0, 0, 1, 1},
      {0x4D, kDxgiR8G8B8A8Unorm, 32, 32, 0, 0, 0, 0},  // no row
      {0x65, kDxgiR16Uint, 16, 16, 0, 0, 0, 0},
      {0x66, kDxgiR32Uint, 32, 32, 0, 0, 0, 0},
      {0x7A, kDxgiR32G32Float, 64, 64, 0, 0, 0, 0},
      {0x75, kDxgiBc5Unorm, 8, 8, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(d3d8_format_to_dxgi(c.code), c.dxgi);
    EXPECT_EQ(d3d8_format_bits(c.code), c.bits);
    EXPECT_EQ(d3d8_format_upload_bits(c.code), c.upload_bits);
    EXPECT_EQ(d3d8_format_is_compressed(c.code), c.compressed);
    EXPECT_EQ(d3d8_format_is_depth(c.code), c.depth);
    EXPECT_EQ(d3d8_format_is_swizzled(c.code), c.swizzled);
    EXPECT_EQ(d3d8_format_needs_conversion(c.code), c.converted);
  }
}

TEST_F(D3D8Formats, UnknownCodeLogsAndFallsBack) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(d3d8_format_to_dxgi(0x14), kDxgiR8G8B8A8Unorm);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "D3D8: Unknown format 0x14, using R8G8B8A8\n");
  EXPECT_EQ(d3d8_format_bits(0x14), 32u);
}

TEST_F(D3D8Formats, Pitch) {
  EXPECT_EQ(d3d8_format_pitch(0x0C, 5), 16u);
  EXPECT_EQ(d3d8_format_pitch(0x0E, 5), 32u);
  EXPECT_EQ(d3d8_format_pitch(0x12, 640), 2560u);
  EXPECT_EQ(d3d8_format_pitch(0x05, 3), 6u);
}

TEST_F(D3D8Formats, Conversions) {
  struct Case {
    uint32_t code, width;
    std::vector<uint8_t> src, want;
  };
  const Case cases[] = {
      // Nibbles replicated into bytes, low nibble first.
      {0x01, 2, {0x3A, 0xF0}, {0xAA, 0x33, 0x00, 0xFF}},
      // Low five bits and top five bits scaled by 8, the middle six dropped.
      {0x09, 1, {0xFF, 0x07}, {0xF8, 0x00}},
      {0x18, 1, {0x01, 0xF8}, {0x08, 0xF8}},
      // Studio-range YUV: Y0 U Y1 V and U Y0 V Y1.
      {0x24, 2, {81, 90, 145, 240}, {0x00, 0x00, 0xFF, 0xFF, 0x4A, 0x4A, 0xFF, 0xFF}},
      {0x25, 2, {90, 81, 240, 145}, {0x00, 0x00, 0xFF, 0xFF, 0x4A, 0x4A, 0xFF, 0xFF}},
      // An odd width repeats the last full texel.
      {0x24,
       3,
       {81, 90, 145, 240, 16, 128},
       {0x00, 0x00, 0xFF, 0xFF, 0x4A, 0x4A, 0xFF, 0xFF, 0x4A, 0x4A, 0xFF, 0xFF}},
      // Alpha from bit 0 to bit 15, from bits 0-3 to 12-15.
      {0x38, 1, {0x01, 0x00}, {0x00, 0x80}},
      {0x3D, 1, {0x02, 0x00}, {0x01, 0x00}},
      {0x39, 1, {0x1F, 0x00}, {0x01, 0xF0}},
      // Channels reversed.
      {0x44, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 8, 5, 6, 3, 4, 1, 2}},
      {0x45,
       1,
       {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4},
       {4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}},
      // 10-bit fields at 0-9 and 20-29 exchanged, the rest kept.
      {0x4C, 1, {0x01, 0x00, 0x00, 0xC0}, {0x00, 0x00, 0x10, 0xC0}},
      // Unconverted codes copy.
      {0x12, 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<uint8_t> out(c.want.size(), 0xCD);
    d3d8_convert_texels(c.code, c.width, 1, c.src.data(), out.data(), 0);
    EXPECT_EQ(out, c.want);
  }
}

TEST_F(D3D8Formats, PalettisedTexelsUseTheStagePalette) {
  const uint8_t idx[2] = {7, 200};
  uint8_t out[8];
  d3d8_stage_palette_set(2, nullptr);
  d3d8_convert_texels(0x0B, 2, 1, idx, out, 2);
  const uint8_t grey[8] = {7, 7, 7, 0xFF, 200, 200, 200, 0xFF};
  EXPECT_EQ(0, std::memcmp(out, grey, 8));

  D3D8PaletteEntry pal[256] = {};
  pal[7] = {10, 20, 30, 40};  // red, green, blue, alpha
  d3d8_stage_palette_set(2, pal);
  d3d8_convert_texels(0x0B, 1, 1, idx, out, 2);
  const uint8_t bgra[4] = {30, 20, 10, 40};
  EXPECT_EQ(0, std::memcmp(out, bgra, 4));
  // Palette 1 was not touched.
  d3d8_convert_texels(0x0B, 1, 1, idx, out, 1);
  EXPECT_EQ(0, std::memcmp(out, grey, 4));
  d3d8_stage_palette_set(2, nullptr);
}

TEST_F(D3D8Formats, Unswizzle2D) {
  uint32_t xm, ym;
  d3d8_swizzle_masks(4, 2, &xm, &ym);
  EXPECT_EQ(xm, 0b101u);
  EXPECT_EQ(ym, 0b010u);
  // Source texel i holds i; the linear result names each texel's source index.
  uint8_t src[8], dst[8];
  for (int i = 0; i < 8; ++i) src[i] = static_cast<uint8_t>(i);
  d3d8_unswizzle_2d(dst, src, 4, 2, 1);
  const uint8_t want[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  EXPECT_EQ(0, std::memcmp(dst, want, 8));
  EXPECT_EQ(dst[1 * 4 + 1], 3);  // texel (1, 1)
  EXPECT_EQ(dst[0 * 4 + 2], 4);  // texel (2, 0)

  // A wider texel is moved whole; 8x8 of 4 bytes agrees with the per-texel index.
  std::vector<uint32_t> s(64), d(64);
  for (uint32_t i = 0; i < 64; ++i) s[i] = 0x1000u + i;
  d3d8_unswizzle_2d(reinterpret_cast<uint8_t*>(d.data()), reinterpret_cast<uint8_t*>(s.data()), 8,
                    8, 4);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(d[y * 8 + x], 0x1000u + d3d8_swizzle_index(x, y, 0, 8, 8, 1));
    }
  }
}

TEST_F(D3D8Formats, UnswizzleOfAnOddSizeStaysInsideTheSource) {
  // 3x3 texels: swizzled places reach index 15, the source holds 9; nothing is read past it
  // (the sanitizers catch a read) and texels without a source are zero.
  std::vector<uint8_t> src(9, 0xAB), dst(9, 0xCD);
  d3d8_unswizzle_2d(dst.data(), src.data(), 3, 3, 1);
  EXPECT_EQ(dst[0], 0xAB);
  EXPECT_EQ(dst[2 * 3 + 2], 0);  // index 12
}

TEST_F(D3D8Formats, Unswizzle3D) {
  // 2x2x2: x, y, z bits in that order.
  uint8_t src[8], dst[8];
  for (int i = 0; i < 8; ++i) src[i] = static_cast<uint8_t>(i);
  d3d8_unswizzle_3d(dst, src, 2, 2, 2, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], i);
  // 4x2x2: bits x0 y0 z0 x1.
  EXPECT_EQ(d3d8_swizzle_index(2, 0, 0, 4, 2, 2), 8u);
  EXPECT_EQ(d3d8_swizzle_index(1, 1, 1, 4, 2, 2), 7u);
  EXPECT_EQ(d3d8_swizzle_index(3, 1, 0, 4, 2, 2), 11u);
}

TEST_F(D3D8Formats, LevelChains) {
  EXPECT_EQ(d3d8_full_level_count(640, 480, 1), 10u);
  EXPECT_EQ(d3d8_full_level_count(4096, 4096, 1), 12u);
  EXPECT_EQ(d3d8_full_level_count(1, 1, 1), 1u);
  EXPECT_EQ(d3d8_full_level_count(3, 1, 1), 2u);
  EXPECT_EQ(d3d8_full_level_count(4, 1, 1), 3u);
  EXPECT_EQ(d3d8_full_level_count(256, 1, 1), 9u);
  // BC1 8x8: level 0 two rows of 16 bytes, level 1 one row of 8, level 2 one row of 8.
  EXPECT_EQ(d3d8_level_shape(0x0C, 8, 8, 1, 0).size, 32u);
  EXPECT_EQ(d3d8_level_shape(0x0C, 8, 8, 1, 1).size, 8u);
  EXPECT_EQ(d3d8_level_offset(0x0C, 8, 8, 1, 2), 40u);
  EXPECT_EQ(d3d8_chain_size(0x0C, 8, 8, 1, 4), 56u);
  // A volume of 4x4x4 32-bit texels: 256 bytes, then 2x2x2 = 32.
  EXPECT_EQ(d3d8_level_shape(0x06, 4, 4, 4, 1).size, 32u);
  EXPECT_EQ(d3d8_chain_size(0x06, 4, 4, 4, 3), 256u + 32u + 4u);
}

}  // namespace
