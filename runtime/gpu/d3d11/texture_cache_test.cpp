#include "runtime/gpu/d3d11/texture_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/host_path.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/dump_path_testing.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/software/texture_decode.h"

namespace {

class TextureCacheTest : public GpuTest {};

TEST(TextureHash, WholeWordsOnly) {
  uint8_t a[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  uint8_t b[20];
  std::memcpy(b, a, sizeof b);
  b[19] ^= 0xFF;  // a trailing byte: not hashed
  EXPECT_EQ(gpu_hash64(kTextureHashSeed, a, 20), gpu_hash64(kTextureHashSeed, b, 20));
  b[3] ^= 1;
  EXPECT_NE(gpu_hash64(kTextureHashSeed, a, 20), gpu_hash64(kTextureHashSeed, b, 20));
  EXPECT_EQ(gpu_hash64(kTextureHashSeed, a, 7), kTextureHashSeed);
  // One word by hand: h ^= w; h *= golden; h ^= h >> 29.
  uint64_t w;
  std::memcpy(&w, a, 8);
  uint64_t h = (kTextureHashSeed ^ w) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  EXPECT_EQ(gpu_hash64(kTextureHashSeed, a, 8), h);
}

TEST_F(TextureCacheTest, GuestHashStopsAtTheEndOfGuestMemory) {
  const uint32_t end = static_cast<uint32_t>(mem_ram_size());
  for (uint32_t i = 0; i < 4; ++i) wr(end - 16 + i * 4, 0x11111111u * (i + 1));
  const uint64_t inside = gpu_hash64_guest(kTextureHashSeed, end - 16, 16);
  EXPECT_EQ(inside, gpu_hash64(kTextureHashSeed, gpu_guest_ptr(end - 16), 16));
  EXPECT_EQ(gpu_hash64_guest(kTextureHashSeed, end - 16, 15),
            gpu_hash64(kTextureHashSeed, gpu_guest_ptr(end - 16), 8));  // whole words only
  EXPECT_EQ(gpu_hash64_guest(kTextureHashSeed, end - 16, 32), inside ^ 0xDEAD);
  EXPECT_EQ(gpu_hash64_guest(kTextureHashSeed, 0xFFFFFFF8u, 64), kTextureHashSeed ^ 0xDEAD);
}

TEST_F(TextureCacheTest, PaletteIsPartOfTheHash) {
  GpuTextureDesc t{};
  t.address = 0x100000;
  t.width = t.height = 16;
  t.format = 0x0B;  // 8-bit palette, swizzled
  t.palette = 0x110000;
  for (uint32_t i = 0; i < 64; ++i) wr(t.address + i * 4, i);
  const uint64_t h0 = gpu_texture_hash(t);
  EXPECT_EQ(gpu_texture_hash(t), h0);
  wr(t.palette + 40, 0xFF00FF00);
  const uint64_t h1 = gpu_texture_hash(t);
  EXPECT_NE(h1, h0);
  wr(t.address + 16 * 16, 0xABCDEF);  // past level 0 (256 bytes): not hashed
  EXPECT_EQ(gpu_texture_hash(t), h1);
  wr(t.address + 4, 0xABCDEF);
  EXPECT_NE(gpu_texture_hash(t), h1);
}

// The back end uploads the YUV formats through the shared whole-image decoder.
TEST_F(TextureCacheTest, YuvConversion) {
  GpuTextureDesc t{};
  t.address = 0x200000;
  t.width = 3;  // an odd width writes only the first pixel of the last pair
  t.height = 2;
  t.pitch = 8;
  t.format = 0x24;  // Y0 U Y1 V
  wr(t.address + 0, 235u | (0x80u << 8) | (16u << 16) | (0x80u << 24));
  wr(t.address + 4, 235u | (0x80u << 8) | (235u << 16) | (0x80u << 24));
  wr(t.address + 8, 81u | (90u << 8) | (81u << 16) | (240u << 24));
  std::vector<uint32_t> out(8, 0x12345678);
  ASSERT_TRUE(texture_decode_image(t, out.data()));
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0xFF000000u);
  EXPECT_EQ(out[2], 0xFFFFFFFFu);
  EXPECT_EQ(out[3], 0xFFFF0000u);  // row 1 starts at texel 3; red, green and blue clamped
  EXPECT_EQ(out[6], 0x12345678u);  // nothing past width × height
  // 0x25: U Y0 V Y1.
  t.format = 0x25;
  wr(t.address + 0, 0x80u | (235u << 8) | (0x80u << 16) | (16u << 24));
  ASSERT_TRUE(texture_decode_image(t, out.data()));
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0xFF000000u);
}

TEST(TextureSampler, KeyAndDescription) {
  GpuTextureDesc t{};
  t.address_u = 4;
  t.address_v = 1;
  t.border_colour = 0x80FF0000;
  t.filter = (2u << 24) | (6u << 16);
  t.levels = 3;
  SamplerKey k = sampler_key(t);
  EXPECT_EQ(k.w[0], 3u);  // border without a border source: clamp
  EXPECT_EQ(k.w[5], 0u);
  t.border_source = 1;
  k = sampler_key(t);
  EXPECT_EQ(k.w[0], 4u);
  EXPECT_EQ(k.w[5], 0x80FF0000u);
  SamplerSetup s = sampler_setup(k);
  EXPECT_EQ(s.filter, 0x15);  // MIN_MAG_MIP_LINEAR
  EXPECT_EQ(s.address_u, 4);
  EXPECT_EQ(s.address_v, 1);
  EXPECT_TRUE(s.border_used);
  EXPECT_TRUE(s.full_mip_range);
  EXPECT_FLOAT_EQ(s.border[0], 1.0f);
  struct Filter {
    uint32_t mag, min;
    int want;
  };
  for (const Filter& f : {Filter{1, 1, 0x00}, Filter{2, 1, 0x04}, Filter{1, 2, 0x10},
                          Filter{1, 4, 0x10}, Filter{1, 5, 0x01}, Filter{2, 6, 0x15},
                          Filter{3, 3, 0x00}}) {
    t.filter = (f.mag << 24) | (f.min << 16);
    EXPECT_EQ(sampler_setup(sampler_key(t)).filter, f.want) << f.mag << " " << f.min;
  }
  t.levels = 1;
  t.filter = 6u << 16;
  EXPECT_FALSE(sampler_setup(sampler_key(t)).full_mip_range);
  // Every level is sampled only with more than one level and a minifying filter above 2.
  const struct {
    uint32_t levels, min;
    bool full;
  } ranges[] = {{2, 3, true}, {2, 2, false}, {2, 1, false}};
  for (const auto& r : ranges) {
    t.levels = r.levels;
    t.filter = r.min << 16;
    EXPECT_EQ(sampler_setup(sampler_key(t)).full_mip_range, r.full) << r.levels << " " << r.min;
  }
  t.levels = 1;
  t.filter = 6u << 16;
  t.address_u = 2;
  t.address_v = 9;
  s = sampler_setup(sampler_key(t));
  EXPECT_EQ(s.address_u, 2);
  EXPECT_EQ(s.address_v, 3);
}

TEST(TextureCacheKeys, BucketsAndButtonImage) {
  GpuTextureDesc a{};
  a.address = 0x123450;
  a.width = 64;
  a.format = 6;
  EXPECT_EQ(texture_bucket(a), ((0x123450u >> 4) ^ (0x123450u >> 15) ^ (64u * 31) ^ 6u) & 0xFFF);
  std::vector<uint32_t> texels(256 * 128, 0);
  GpuTextureDesc b{};
  b.width = 256;
  b.height = 128;
  EXPECT_FALSE(is_button_image(b, texels.data()));
}

}  // namespace

namespace {

TEST(TextureCache, KeyAndAge) {
  GpuTextureDesc t{};
  t.address = 0x00C00000;
  t.width = 64;
  t.height = 32;
  t.pitch = 256;
  t.format = 0x06;
  t.palette = 0x00D00000;
  t.levels = 0;
  const TextureKey k = texture_key(t);
  EXPECT_EQ(k, (TextureKey{0x00C00000, 64, 32, 256, 0x06, 0x00D00000, 0, 1}));  // at least 1 level
  t.levels = 5;
  EXPECT_EQ(texture_key(t).levels, 5u);
  GpuTextureDesc other = t;
  other.palette = 0x00D00400;
  EXPECT_FALSE(texture_key(other) == texture_key(t));
  other = t;
  other.cube = 1;
  EXPECT_FALSE(texture_key(other) == texture_key(t));

  EXPECT_FALSE(texture_stale(0, 3600));
  EXPECT_TRUE(texture_stale(0, 3601));
  EXPECT_FALSE(texture_stale(0xFFFFFFF0u, 10));  // the frame counter wrapped: 26 frames
}

}  // namespace

namespace {

int g_mkb_starts = 0;
bool g_mkb_on = false, g_no_pad = false;

TEST(TextureCache, KeyCapsWanted) {
  GpuInputHooks in;
  in.mkb_start = [] {
    ++g_mkb_starts;
    return g_mkb_on ? 1 : 0;
  };
  in.xinput_none_connected = [] { return g_no_pad; };
  const struct {
    int mode;
    bool mkb_on, no_pad, wanted;
    int starts;  // mouse-and-keyboard input asked for (and started)
  } cases[] = {{1, false, false, true, 0},  {0, true, true, false, 0},
               {-1, true, true, true, 1},   {-1, true, false, false, 1},
               {-1, false, true, false, 1}, {-1, false, false, false, 1}};
  for (const auto& c : cases) {
    g_mkb_starts = 0;
    g_mkb_on = c.mkb_on;
    g_no_pad = c.no_pad;
    EXPECT_EQ(keycaps_wanted(c.mode, in), c.wanted) << c.mode << c.mkb_on << c.no_pad;
    EXPECT_EQ(g_mkb_starts, c.starts) << c.mode << c.mkb_on << c.no_pad;
  }
  // Services the input library did not fill: no key caps unless asked for.
  EXPECT_FALSE(keycaps_wanted(-1, GpuInputHooks{}));
  EXPECT_TRUE(keycaps_wanted(1, GpuInputHooks{}));
  in.xinput_none_connected = nullptr;
  g_mkb_on = true;
  EXPECT_FALSE(keycaps_wanted(-1, in));
}

}  // namespace

namespace {

// The back end's texture dump: one 32-bit top-down BMP per content, named by its hash, size and
// format; cube maps, small images and contents already written are skipped.
TEST(TextureDump, WritesEachNewContentOnceAsATopDownBitmap) {
  const std::filesystem::path dir = test_temp_path("texdump");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TextureDumps dumps;
  dumps.on = true;
  dumps.dir = dir.string();
  GpuTextureDesc t{};
  t.width = 16;
  t.height = 32;
  t.format = 0x12;
  std::vector<uint32_t> texels(16 * 32);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i);
  EXPECT_TRUE(gpu_texture_dump(dumps, t, texels.data()));
  EXPECT_FALSE(gpu_texture_dump(dumps, t, texels.data()));  // the same content again
  GpuTextureDesc cube = t;
  cube.cube = 1;
  texels[0] ^= 1;
  EXPECT_FALSE(gpu_texture_dump(dumps, cube, texels.data()));
  GpuTextureDesc small = t;
  small.height = 15;
  EXPECT_FALSE(gpu_texture_dump(dumps, small, texels.data()));
  texels[0] ^= 1;

  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%016llX_16x32_12.bmp",
                static_cast<unsigned long long>(
                    gpu_hash64(kTextureHashSeed, texels.data(), texels.size() * 4)));
  EXPECT_EQ(files[0].filename().string(), expected);

  std::FILE* f = std::fopen(files[0].string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(54 + texels.size() * 4 + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(got, 54 + texels.size() * 4);
  auto word = [&bytes](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(word(2), got);
  EXPECT_EQ(word(10), 54u);
  EXPECT_EQ(word(14), 40u);
  EXPECT_EQ(word(18), 16u);
  EXPECT_EQ(static_cast<int32_t>(word(22)), -32);
  EXPECT_EQ(bytes[26] | bytes[27] << 8, 1);
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 32);
  EXPECT_EQ(word(30), 0u);
  EXPECT_EQ(word(34), 0u);  // the image size, which an uncompressed bitmap may leave 0
  EXPECT_EQ(std::memcmp(bytes.data() + 54, texels.data(), texels.size() * 4), 0);

  std::filesystem::remove_all(dir);
}

// A dump's path up to the system's 259 characters is written; in a folder that makes it longer
// none is, neither there nor where a path cut short would lead, and one line says so the first
// time.
TEST(TextureDump, PathsUpToTheSystemsLimit) {
  GpuTextureDesc t{};
  t.width = 16;
  t.height = 16;
  t.format = 0x12;
  std::vector<uint32_t> texels(16 * 16, 0xFF000000u);
  TextureDumps dumps;
  // The file of the texels' content.
  auto file = [&] {
    char name[64];
    std::snprintf(name, sizeof name, "%c%016llX_16x16_12.bmp", LongFolders::kSeparator,
                  static_cast<unsigned long long>(
                      gpu_hash64(kTextureHashSeed, texels.data(), texels.size() * 4)));
    return dumps.dir + name;
  };
  dump_path_limit_cases(
      {.units = 30,  // the separator, the hash and "_16x16_12.bmp"
       .start =
           [&](const std::string& folder) {
             dumps = TextureDumps{};
             dumps.on = true;
             dumps.dir = folder;
             return folder;
           },
       .next = file,
       .dump =
           [&] {
             const std::string path = file();
             const bool written = gpu_texture_dump(dumps, t, texels.data());
             std::error_code ec;
             EXPECT_EQ(written, std::filesystem::exists(host_fs_path(path), ec)) << path;
             ++texels[0];  // a new content for the next dump
           },
       .written = [](const std::string&) { return std::string(); },
       .who = "[gpu] RECOMP_TEX_DUMP_DIR",
       .why = "a texture dump's path there passes 259 characters; the textures are not written",
       .cut = 1023},
      test_temp_path("texdump_limit").string());
}

}  // namespace
