// Texel decoding against texels worked out by hand: every decoded format, swizzle addressing,
// DXT1/3/5 with both alpha tables, palettes, YUV, addressing modes with the border colour, image
// sizes with levels, reads outside guest memory and the whole-image decode.
#include "runtime/gpu/software/texture_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_test_fixture.h"

namespace {

constexpr uint32_t kTex = 0x80100000u;      // texture data in the contiguous window
constexpr uint32_t kPalette = 0x80180000u;  // a palette

void put_bytes(uint32_t a, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) *gpu_guest_ptr(a++) = b;
}

Nv2aTextureStage linear_stage(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch) {
  Nv2aTextureStage st{};
  st.address = kTex;
  st.format = format;
  st.width = width;
  st.height = height;
  st.pitch = pitch;
  st.usable = 1;
  st.address_u = st.address_v = 3;
  return st;
}

uint32_t fetch(const Nv2aTextureStage& st, int x, int y) {
  uint32_t out = 0xDEADBEEF;
  EXPECT_TRUE(texel_fetch_stage(st, 0, x, y, &out)) << "format 0x" << std::hex << st.format;
  return out;
}

// Random words for the random-image tests (xorshift).
struct XorShift {
  uint32_t seed;
  uint32_t operator()() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  }
};

class TextureDecodeTest : public GpuTest {};

// One element of each format at texel 0 of a linear texture (swizzled ones through their twin).
TEST_F(TextureDecodeTest, EveryFormatDecodesItsElement) {
  struct Case {
    uint32_t format;
    std::initializer_list<uint8_t> bytes;
    uint32_t expected;
  };
  const Case cases[] = {
      // A1R5G5B5: alpha bit, r 16, g 8, b 4 -> 131, 65, 32.
      {0x10, {0x04, 0xC1}, 0xFF834120},
      {0x02, {0x04, 0x41}, 0x00834120},  // swizzled twin, alpha bit clear
      // R5G6B5: r 16, g 32, b 4 -> 131, 129, 32.
      {0x11, {0x04, 0x84}, 0xFF838120},
      {0x05, {0x04, 0x84}, 0xFF838120},
      {0x12, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {0x06, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {0x13, {0x5A}, 0xFF5A5A5A},
      {0x00, {0x5A}, 0xFF5A5A5A},
      // X1R5G5B5: the top bit is ignored, alpha is opaque.
      {0x1C, {0x00, 0x7C}, 0xFFFF0000},
      {0x03, {0x00, 0x7C}, 0xFFFF0000},
      {0x1D, {0x21, 0x84}, 0x88442211},
      {0x04, {0x21, 0x84}, 0x88442211},
      {0x1E, {0x56, 0x34, 0x12, 0x00}, 0xFF123456},
      {0x07, {0x56, 0x34, 0x12, 0x00}, 0xFF123456},
      {0x1F, {0x7F}, 0x7FFFFFFF},
      {0x19, {0x7F}, 0x7FFFFFFF},
      {0x3F, {0x44, 0x33, 0x22, 0x11}, 0x11443322},
      {0x40, {0x44, 0x33, 0x22, 0x11}, 0x44332211},
      {0x41, {0x44, 0x33, 0x22, 0x11}, 0x44112233},
      // YUV pairs: Y 0x10 is black, Y 0xEB white (U = V = 0x80).
      {0x24, {0x10, 0x80, 0xEB, 0x80}, 0xFF000000},
      {0x25, {0x80, 0x10, 0x80, 0xEB}, 0xFF000000},
  };
  for (const Case& c : cases) {
    std::memset(gpu_guest_ptr(kTex), 0, 64);
    put_bytes(kTex, c.bytes);
    const bool pow2 = tex_format_pow2(c.format);
    Nv2aTextureStage st = linear_stage(c.format, pow2 ? 4 : 2, pow2 ? 4 : 1, pow2 ? 0 : 16);
    EXPECT_EQ(fetch(st, 0, 0), c.expected) << "format 0x" << std::hex << c.format;
  }
  // The odd pixel of a YUV pair takes Y1.
  put_bytes(kTex, {0x10, 0x80, 0xEB, 0x80});
  EXPECT_EQ(fetch(linear_stage(0x24, 2, 1, 16), 1, 0), 0xFFFFFFFFu);
  put_bytes(kTex, {0x80, 0x10, 0x80, 0xEB});
  EXPECT_EQ(fetch(linear_stage(0x25, 2, 1, 16), 1, 0), 0xFFFFFFFFu);
  // Codes without a decoder fail; so does an unusable stage (a linear one with pitch 0).
  uint32_t out;
  for (uint32_t format : {0x01u, 0x14u, 0x2Au, 0x80u})
    EXPECT_FALSE(texel_fetch_stage(linear_stage(format, 4, 4, 16), 0, 0, 0, &out)) << format;
  Nv2aTextureStage unusable = linear_stage(0x12, 4, 4, 0);
  unusable.usable = 0;
  EXPECT_FALSE(texel_fetch_stage(unusable, 0, 0, 0, &out));
}

TEST_F(TextureDecodeTest, PaletteFormatReadsThePaletteWord) {
  wr(kPalette + 4 * 0x42, 0x80FF2010);
  put_bytes(kTex, {0x42});
  Nv2aTextureStage st = linear_stage(0x0B, 4, 4, 0);
  st.palette = kPalette;
  EXPECT_EQ(fetch(st, 0, 0), 0x80FF2010u);
  st.palette = 0;
  uint32_t out;
  EXPECT_FALSE(texel_fetch_stage(st, 0, 0, 0, &out));
}

TEST_F(TextureDecodeTest, SwizzleInterleavesTheCoordinates) {
  struct Case {
    uint32_t width, height, x, y, index;
  };
  const Case cases[] = {
      {256, 256, 1, 0, 1},   {256, 256, 0, 1, 2},     {256, 256, 1, 1, 3},
      {256, 256, 2, 0, 4},   {256, 64, 64, 0, 4096},  {256, 64, 128, 0, 8192},
      {256, 64, 0, 63, 0xAAA}, {4, 16, 0, 4, 16},     {4, 16, 3, 15, 63},
  };
  for (const Case& c : cases)
    EXPECT_EQ(swizzle_index(c.x, c.y, c.width, c.height), c.index)
        << c.width << "x" << c.height << " (" << c.x << ", " << c.y << ")";
  // A fetch from a swizzled 32-bit texture reads that element.
  for (uint32_t i = 0; i < 16; ++i) wr(kTex + 4 * i, 0xFF000000u | i);
  const Nv2aTextureStage st = linear_stage(0x06, 4, 4, 0);
  EXPECT_EQ(fetch(st, 2, 1), 0xFF000000u | swizzle_index(2, 1, 4, 4));
  EXPECT_EQ(fetch(st, 3, 3), 0xFF00000Fu);
}

TEST_F(TextureDecodeTest, AddressModesAndBorder) {
  struct Case {
    int a, n;
    uint32_t mode;
    int expected;
  };
  const Case cases[] = {
      {-1, 4, 2, 0}, {4, 4, 2, 3},  {8, 4, 2, 0},  {5, 4, 2, 2},  // mirror
      {-1, 4, 1, 3}, {9, 4, 1, 1},  {-8, 4, 1, 0},                // wrap
      {-1, 4, 3, 0}, {9, 4, 3, 3},  {2, 4, 3, 2},  {9, 4, 4, 3},  // clamp (border clamps too)
      {5, 0, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(texcoord_wrap(c.a, c.n, c.mode), c.expected)
        << c.a << " over " << c.n << " mode " << c.mode;

  for (uint32_t i = 0; i < 4; ++i) wr(kTex + 4 * i, 0x11000000u * (i + 1));
  Nv2aTextureStage st = linear_stage(0x12, 4, 1, 16);
  st.address_u = 4;
  st.border_color = 0xAABBCCDD;
  st.border_source = 1;
  EXPECT_EQ(fetch(st, -1, 0), 0xAABBCCDDu);
  EXPECT_EQ(fetch(st, 4, 0), 0xAABBCCDDu);
  EXPECT_EQ(fetch(st, 3, 0), 0x44000000u);
  st.border_source = 0;
  EXPECT_EQ(fetch(st, -1, 0), 0x11000000u);
}

TEST_F(TextureDecodeTest, DxtBlocks) {
  // DXT1, c0 red > c1 blue: four colours; indices 0, 1, 2, 3 on the first row.
  put_bytes(kTex, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});
  // DXT1, c0 = c1 green: three colours and transparent black for index 3.
  put_bytes(kTex + 8, {0xE0, 0x07, 0xE0, 0x07, 0xE4, 0, 0, 0});
  Nv2aTextureStage st = linear_stage(0x0C, 8, 4, 0);
  const uint32_t dxt1[8] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA,
                            0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0x00000000};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(fetch(st, x, 0), dxt1[x]) << "DXT1 texel " << x;
  uint32_t block[16];
  dxt_block_decode(gpu_guest_ptr(kTex), 0x0C, block);
  EXPECT_EQ(block[5], 0xFFFF0000u);  // index 0 of the second row

  // DXT3 with the same colours: four colours; alpha nibbles 1, 2, 3, 4.
  put_bytes(kTex, {0x21, 0x43, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0xE4, 0, 0, 0});
  st = linear_stage(0x0E, 4, 4, 0);
  const uint32_t dxt3[4] = {0x1100FF00, 0x2200FF00, 0x3300FF00, 0x4400FF00};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(fetch(st, x, 0), dxt3[x]) << "DXT3 texel " << x;

  // DXT5: texels 0-7 take alpha indices 0-7; both tables.
  const uint64_t bits = 0 | 1ull << 3 | 2ull << 6 | 3ull << 9 | 4ull << 12 | 5ull << 15 |
                        6ull << 18 | 7ull << 21;
  struct Table {
    uint8_t a0, a1;
    uint8_t alpha[8];
  };
  const Table tables[] = {{200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
                          {100, 200, {100, 200, 120, 140, 160, 180, 0, 255}}};
  for (const Table& t : tables) {
    uint8_t raw[16] = {t.a0, t.a1};
    for (int k = 0; k < 6; ++k) raw[2 + k] = static_cast<uint8_t>(bits >> (8 * k));
    const uint8_t colour[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};  // blue, index 0 everywhere
    std::memcpy(raw + 8, colour, 8);
    std::memcpy(gpu_guest_ptr(kTex), raw, 16);
    st = linear_stage(0x0F, 4, 4, 0);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(fetch(st, i % 4, i / 4), uint32_t{t.alpha[i]} << 24 | 0xFF)
          << "DXT5 a0 " << int{t.a0} << " texel " << i;
  }
  // The block cache notices a block rewritten at the same address.
  put_bytes(kTex, {0xFF});
  EXPECT_EQ(fetch(st, 0, 0) >> 24, 0xFFu);
}

TEST_F(TextureDecodeTest, ImageBytesCountLevelsAndBlocks) {
  struct Case {
    uint32_t format, width, height, pitch, levels;
    uint64_t bytes;
  };
  const Case cases[] = {
      {0x12, 100, 3, 400, 5, 1280},                      // linear: height x pitch, to 128
      {0x06, 4, 4, 0, 1, 128},                           // 64 bytes, raised to 128
      {0x06, 64, 64, 0, 3, (4096 + 1024 + 256) * 4},     // three levels
      {0x02, 8, 2, 0, 4, 128},                           // 32 + 8 + 4 + 2 bytes
      // The other swizzled 16-bit formats, 2 bytes a texel: the faces of a 16 x 16 cube map of
      // A4R4G4B4 lie 512 bytes apart.
      {0x03, 16, 16, 0, 1, 512},
      {0x04, 16, 16, 0, 1, 512},
      {0x05, 16, 8, 0, 2, 384},                          // 256 + 64 bytes, raised to 384
      {0x0C, 16, 16, 0, 5, 256},  // DXT1: 16 + 4 + 1 + 1 + 1 blocks of 8
      {0x0F, 8, 4, 0, 1, 128},                           // DXT5: two 16-byte blocks
      {0x0F, 64, 64, 0, 0, 4096},                        // levels 0 counts as one
  };
  for (const Case& c : cases) {
    GpuTextureDesc d{};
    d.address = kTex;
    d.format = c.format;
    d.width = c.width;
    d.height = c.height;
    d.pitch = c.pitch;
    d.levels = c.levels;
    EXPECT_EQ(texture_image_bytes_of(d), c.bytes) << "format 0x" << std::hex << c.format;
  }
}

// Elements, palettes and blocks outside guest memory read as zero bytes instead of faulting.
TEST_F(TextureDecodeTest, ReadsOutsideGuestMemoryAreZero) {
  Nv2aTextureStage st = linear_stage(0x12, 4, 4, 16);
  st.address = 0x03FFFFFE;  // the element ends past the 64 MB of RAM
  EXPECT_EQ(fetch(st, 0, 0), 0u);
  st.address = 0x90000000u;
  EXPECT_EQ(fetch(st, 3, 3), 0u);
  st.format = 0x0F;
  EXPECT_EQ(fetch(st, 1, 1), 0u);  // an all-zero DXT5 block is transparent black
  st = linear_stage(0x0B, 4, 4, 0);
  put_bytes(kTex, {0x10});
  st.palette = 0xA0000000u;
  EXPECT_EQ(fetch(st, 0, 0), 0u);

  GpuTextureDesc d{};
  d.address = 0x03FFFF00;  // the last rows lie past RAM
  d.format = 0x12;
  d.width = 16;
  d.height = 16;
  d.pitch = 64;
  std::memset(gpu_guest_ptr(0x03FFFF00), 0x7F, 0x100);
  std::vector<uint32_t> out(256, 1);
  ASSERT_TRUE(texture_decode_image(d, out.data()));
  EXPECT_EQ(out[0], 0x7F7F7F7Fu);
  EXPECT_EQ(out[3 * 16 + 15], 0x7F7F7F7Fu);
  EXPECT_EQ(out[4 * 16], 0u);
  EXPECT_EQ(out[255], 0u);
}

// The whole-image decode gives what the texel fetch gives, for every layout; sizes from the
// title's methods are bounded before they size anything.
TEST_F(TextureDecodeTest, ImageDecodeMatchesTexelFetch) {
  for (uint32_t i = 0; i < 0x4000; ++i) *gpu_guest_ptr(kTex + i) = static_cast<uint8_t>(i * 37 + (i >> 7));
  for (uint32_t i = 0; i < 256; ++i) wr(kPalette + 4 * i, 0x01010101u * i ^ 0x80000000u);
  struct Case {
    uint32_t format, width, height, pitch;
  };
  const Case cases[] = {{0x06, 16, 8, 0},   {0x02, 8, 16, 0},  {0x00, 32, 4, 0},  {0x0B, 8, 8, 0},
                        {0x12, 10, 5, 64},  {0x11, 7, 3, 20},  {0x1F, 5, 5, 8},   {0x24, 6, 4, 16},
                        {0x25, 5, 2, 12},   {0x40, 3, 3, 16},  {0x0C, 8, 8, 0},   {0x0E, 12, 8, 0},
                        {0x0F, 16, 16, 0},  {0x06, 3, 5, 0},   {0x0B, 16, 4, 0}};
  for (const Case& c : cases) {
    GpuTextureDesc d{};
    d.address = kTex;
    d.format = c.format;
    d.width = c.width;
    d.height = c.height;
    d.pitch = c.pitch;
    d.levels = 1;
    d.palette = kPalette;
    std::vector<uint32_t> out(c.width * c.height, 0xCDCDCDCD);
    ASSERT_TRUE(texture_decode_image(d, out.data())) << "format 0x" << std::hex << c.format;
    const Nv2aTextureStage st = texture_stage_of(d);
    for (uint32_t y = 0; y < c.height; ++y)
      for (uint32_t x = 0; x < c.width; ++x)
        ASSERT_EQ(out[y * c.width + x], fetch(st, static_cast<int>(x), static_cast<int>(y)))
            << "format 0x" << std::hex << c.format << std::dec << " (" << x << ", " << y << ")";
  }
  GpuTextureDesc d{};
  d.address = kTex;
  d.format = 0x12;
  d.pitch = 64;
  d.width = 4097;
  d.height = 1;
  uint32_t one;
  EXPECT_FALSE(texture_decode_image(d, &one));
  d.width = 1;
  d.height = 0xFFFF;
  EXPECT_FALSE(texture_decode_image(d, &one));
  d.height = 1;
  d.format = 0x14;  // no decoder
  EXPECT_FALSE(texture_decode_image(d, &one));
  d.format = 0x0B;
  d.palette = 0;
  EXPECT_FALSE(texture_decode_image(d, &one));
}

// The whole-image decode of swizzled, compressed, linear 16-bit, Y8 and YUV images (read by
// groups of four texels or whole tiles, by whole blocks, eight or sixteen texels at a time) gives
// what the texel fetch gives, on random texels and random sizes from 1 to 64 on each side.
TEST_F(TextureDecodeTest, ImageDecodeOfRandomImagesMatchesTexelFetch) {
  XorShift next{0x9E3779B9u};
  for (uint32_t i = 0; i < 256; ++i) wr(kPalette + 4 * i, next());
  const uint32_t formats[] = {0x06, 0x07, 0x05, 0x02, 0x03, 0x04, 0x00, 0x19, 0x0B,
                              0x0C, 0x0E, 0x0F, 0x10, 0x11, 0x1C, 0x1D, 0x13, 0x24, 0x25};
  for (int round = 0; round < 640; ++round) {
    const uint32_t format = formats[round % (sizeof formats / sizeof formats[0])];
    GpuTextureDesc d{};
    d.address = kTex;
    d.format = format;
    d.width = 1u << (next() % 7);
    d.height = 1u << (next() % 7);
    if (format >= 0x0C && format <= 0x0F && round % 3 == 0) {  // sides not multiples of 4
      d.width = 1 + next() % 64;
      d.height = 1 + next() % 64;
    }
    if (!tex_format_swizzled(format)) {  // linear: any width, a pitch of at least a row
      d.width = 1 + next() % 64;
      d.pitch = d.width * 2 + 2 * (next() % 4);
    }
    d.levels = 1;
    d.palette = kPalette;
    const uint32_t bytes = static_cast<uint32_t>(texture_image_bytes_of(d));
    for (uint32_t i = 0; i < bytes; i += 4) wr(kTex + i, next());
    std::vector<uint32_t> out(d.width * d.height, 0xCDCDCDCD);
    ASSERT_TRUE(texture_decode_image(d, out.data())) << "format 0x" << std::hex << format;
    const Nv2aTextureStage st = texture_stage_of(d);
    for (uint32_t y = 0; y < d.height; ++y)
      for (uint32_t x = 0; x < d.width; ++x)
        ASSERT_EQ(out[y * d.width + x], fetch(st, static_cast<int>(x), static_cast<int>(y)))
            << "format 0x" << std::hex << format << std::dec << " " << d.width << "x" << d.height
            << " (" << x << ", " << y << ")";
  }
}

// Every set of kernels of the whole-image decode (AVX-512 and AVX2 where the processor has them,
// SSE2, none)
// gives what the texel fetch gives on random texels of every format they take, at sizes that
// cover whole vectors, pairs of tiles, rows of eight blocks and the texels left over.
TEST_F(TextureDecodeTest, EveryKernelSetMatchesTexelFetch) {
  XorShift next{0x2545F491u};
  for (uint32_t i = 0; i < 256; ++i) wr(kPalette + 4 * i, next());
  if (!texture_decode_avx2_supported())
    std::printf("[ note ] this processor has no AVX2: the AVX2 kernels are not run\n");
  if (!texture_decode_avx512_supported())
    std::printf("[ note ] this processor lacks AVX-512 F/BW/VL/VBMI/VNNI: those kernels are not run\n");
  const struct {
    TextureDecodePath path;
    const char* name;
  } paths[] = {{TextureDecodePath::kBest, "best"},
               {TextureDecodePath::kAvx2, "AVX2"},
               {TextureDecodePath::kSse2, "SSE2"},
               {TextureDecodePath::kScalar, "scalar"}};
  const uint32_t formats[] = {0x02, 0x03, 0x04, 0x05, 0x10, 0x11, 0x1C, 0x1D, 0x00, 0x13,
                              0x24, 0x25, 0x0C, 0x0E, 0x0F, 0x0B, 0x06, 0x12};
  constexpr int kFormats = sizeof formats / sizeof formats[0];
  for (const auto& p : paths) {
    texture_decode_path_for_test(p.path);
    for (int round = 0; round < 24 * kFormats; ++round) {
      const uint32_t format = formats[round % kFormats];
      GpuTextureDesc d{};
      d.address = kTex;
      d.format = format;
      d.levels = 1;
      d.palette = kPalette;
      if (tex_format_compressed(format)) {  // up to 40 blocks a row, sometimes not whole blocks
        d.width = 4 * (1 + next() % 40);
        d.height = 4 * (1 + next() % 8);
        if (round % 5 == 0) d.width -= next() % 4;
      } else if (tex_format_swizzled(format)) {
        d.width = 1u << (next() % 8);
        d.height = 1u << (next() % 7);
      } else {  // linear: any width up to 80, a pitch of at least a row
        d.width = 1 + next() % 80;
        d.height = 1 + next() % 8;
        d.pitch = d.width * tex_bytes_per_texel(format) + 2 * (next() % 4);
      }
      const uint32_t bytes = static_cast<uint32_t>(texture_image_bytes_of(d));
      for (uint32_t i = 0; i < bytes; i += 4) wr(kTex + i, next());
      std::vector<uint32_t> out(d.width * d.height, 0xCDCDCDCD);
      ASSERT_TRUE(texture_decode_image(d, out.data())) << p.name << " format 0x" << std::hex << format;
      const Nv2aTextureStage st = texture_stage_of(d);
      for (uint32_t y = 0; y < d.height; ++y)
        for (uint32_t x = 0; x < d.width; ++x)
          ASSERT_EQ(out[y * d.width + x], fetch(st, static_cast<int>(x), static_cast<int>(y)))
              << p.name << " format 0x" << std::hex << format << std::dec << " " << d.width
              << "x" << d.height << " (" << x << ", " << y << ")";
    }
  }
  texture_decode_path_for_test(TextureDecodePath::kBest);
}

}  // namespace
