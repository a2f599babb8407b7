#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_resources.h"
#include "title/symbols/platform.h"

namespace gfx_textures_test {

constexpr uint32_t kHeader = 0x520000;
constexpr uint32_t kBlock = 0x600000;

class GfxTexturesTest : public GuestTest {};

struct HeaderCase {
  uint32_t width, height, levels, format, data, pitch;
  uint32_t format_word, size_word;
};

// Linear formats: one level, width - 1, height - 1, pitch / 64 - 1. Swizzled ones: their level
// count (0: the whole chain) and log2 of each side, no size word.
TEST_F(GfxTexturesTest, HeaderFillWritesTheFormatAndSizeWords) {
  const HeaderCase cases[] = {
      // The depth texture: 640 x 480, four bytes a texel, pitch 2560.
      {640, 480, 1, 0x3F, 0x03000000, 2560, 0x13F29, (39u << 24) | (479u << 12) | 639u},
      // A movie frame in YUY2, pitch twice the width.
      {320, 240, 1, 0x24, 0, 640, 0x12429, (9u << 24) | (239u << 12) | 319u},
      // Linear A8R8G8B8 without a pitch: its rows, 100 * 4 rounded up to 448.
      {100, 10, 1, 0x12, 0, 0, 0x11229, (6u << 24) | (9u << 12) | 99u},
      // Swizzled A8R8G8B8 256 x 128 with 9 levels.
      {256, 128, 9, 6, 0x1000, 0, (7u << 24) | (8u << 20) | (9u << 16) | 0x629, 0},
      // Swizzled luminance 16 x 16 with the whole chain asked for: 5 levels.
      {16, 16, 0, 0, 0, 0, (4u << 24) | (4u << 20) | (5u << 16) | 0x029, 0},
      // A level count beyond the chain stops at the chain.
      {4, 2, 8, 11, 0, 0, (1u << 24) | (2u << 20) | (3u << 16) | 0xB29, 0},
  };
  for (const HeaderCase& k : cases) {
    SCOPED_TRACE(k.format);
    put_words(kHeader, {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0x5A5A});
    EXPECT_EQ(call_std(Xgx_SetTextureHeader, k.width, k.height, k.levels, 0u, k.format, 0u,
                       kHeader, k.data, k.pitch),
              36);
    EXPECT_EQ(ld32(kHeader + 0), 0x40001u);
    EXPECT_EQ(ld32(kHeader + 4), k.data);
    EXPECT_EQ(ld32(kHeader + 8), 0u);
    EXPECT_EQ(ld32(kHeader + 12), k.format_word);
    EXPECT_EQ(ld32(kHeader + 16), k.size_word);
    EXPECT_EQ(ld32(kHeader + 20), 0x5A5Au);  // nothing past the header
  }
}

// The header fill's words are what the stage binder reads back: a level of 640 x 480, pitch 2560.
TEST_F(GfxTexturesTest, HeaderFillReadsBackAsOneLevel) {
  call_std(Xgx_SetTextureHeader, 640u, 480u, 1u, 0u, 0x12u, 0u, kHeader, 0u, 2560u);
  GfxLevel level = gfx_texture_level(kHeader, 0);
  EXPECT_TRUE(level.exists);
  EXPECT_EQ(level.width, 640u);
  EXPECT_EQ(level.height, 480u);
  EXPECT_EQ(level.pitch, 2560u);
  EXPECT_FALSE(gfx_texture_level(kHeader, 1).exists);
}

struct CreateCase {
  uint32_t width, height, levels, format;
  uint32_t texel_bytes;  // of all levels
  uint32_t format_word, size_word;
};

TEST_F(GfxTexturesTest, CreateAllocatesTheHeaderAndTexelsInOneBlock) {
  const CreateCase cases[] = {
      // 128 x 128 A8R8G8B8 swizzled, one level.
      {128, 128, 1, 6, 65536, (7u << 24) | (7u << 20) | (1u << 16) | 0x629, 0},
      // 256 x 256 linear A8R8G8B8 render target.
      {256, 256, 1, 0x12, 262144, 0x11229, (15u << 24) | (255u << 12) | 255u},
      // 16 x 16 luminance with three levels: 256 + 64 + 16.
      {16, 16, 3, 0, 336, (4u << 24) | (4u << 20) | (3u << 16) | 0x029, 0},
      // 8 x 8 DXT1 with two levels: 4 blocks of 8 bytes, then one.
      {8, 8, 2, 0x0C, 40, (3u << 24) | (3u << 20) | (2u << 16) | 0xC29, 0},
  };
  for (const CreateCase& k : cases) {
    SCOPED_TRACE(k.format);
    auto& alloc = fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
                      .pops(16)
                      .returns(kBlock);
    EXPECT_EQ(call_std(Gfx_CreateTexture, k.width, k.height, 1u, k.levels, 1u, k.format, 3u),
              28);
    EXPECT_EQ(c.g_eax, kBlock);
    ASSERT_EQ(alloc.count(), 1u);
    EXPECT_EQ(alloc.call(0).args[0], 128 + k.texel_bytes);
    EXPECT_EQ(alloc.call(0).args[2], 128u);
    // One reference, kind texture, memory of its own; texels 128 bytes in, as a physical address.
    EXPECT_EQ(ld32(kBlock + 0), 0x840001u);
    EXPECT_EQ(ld32(kBlock + 4), kBlock + 128);
    EXPECT_EQ(ld32(kBlock + 12), k.format_word);
    EXPECT_EQ(ld32(kBlock + 16), k.size_word);
  }
}

TEST_F(GfxTexturesTest, CreateAnswersNothingWithoutMemory) {
  fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory").pops(16).returns(0);
  c.g_eax = 0x1234;
  EXPECT_EQ(call_std(Gfx_CreateTexture, 64u, 64u, 1u, 1u, 0u, 6u, 3u), 28);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GfxTexturesTest, CreateRefusesSizesNoHeaderCanHold) {
  auto& alloc = fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
                    .pops(16)
                    .returns(kBlock);
  const uint32_t sizes[][2] = {{0, 16}, {16, 0}, {4097, 16}, {16, 5000}};
  for (const auto& s : sizes) {
    EXPECT_EQ(call_std(Gfx_CreateTexture, s[0], s[1], 1u, 1u, 0u, 6u, 3u), 28);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(alloc.count(), 0u);
}

}  // namespace gfx_textures_test
