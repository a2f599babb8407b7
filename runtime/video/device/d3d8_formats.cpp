// Format table, texel conversions and unswizzling of the Direct3D-8-style layer.
#include "runtime/video/device/d3d8_formats.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "runtime/video/device/d3d8_record.h"
#include "runtime/video/yuv601.h"

namespace {

// A format code is classified by membership in short lists and ranges, and the answers drive the
// rest: bits per texel give pitches, pitches give level sizes, and level sizes add up to offsets
// in a mip chain. Texel data takes two independent steps, unswizzling into plain rows and
// converting rows to a layout that DXGI has. The functions keep no state between calls; the
// palette for indexed texels is fetched from the device record.
bool in(uint32_t code, std::initializer_list<uint32_t> codes) {
  for (uint32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}
bool range(uint32_t code, uint32_t lo, uint32_t hi) { return code >= lo && code <= hi; }

// One DXGI format serves several codes, so a row holds the target and the codes that map to it.
struct FormatRow {
  uint32_t dxgi;
  std::initializer_list<uint32_t> codes;
};

// A row names the format after conversion, not always the source layout. Code 0x0B, for example,
// is one index byte per texel but sits in the B8G8R8A8 row because `convert_row` expands it
// through the palette.
const FormatRow kRows[] = {
    {kDxgiR8Unorm, {0x00, 0x13}},
    {kDxgiR8G8Unorm, {0x01, 0x16, 0x17, 0x1A, 0x1B, 0x20, 0x28, 0x29}},
    {kDxgiR8G8Snorm, {0x09, 0x0A, 0x15, 0x18}},
    {kDxgiA8Unorm, {0x19, 0x1F}},
    {kDxgiB5G6R5Unorm, {0x05, 0x11, 0x27, 0x37}},
    {kDxgiB5G5R5A1Unorm, {0x02, 0x03, 0x10, 0x1C, 0x38, 0x3D}},
    {kDxgiB4G4R4A4Unorm, {0x04, 0x1D, 0x39, 0x3E}},
    {kDxgiB8G8R8A8Unorm, {0x06, 0x0B, 0x12, 0x24, 0x25, 0x3B, 0x40}},
    {kDxgiB8G8R8X8Unorm, {0x07, 0x1E}},
    {kDxgiR8G8B8A8Unorm, {0x3A, 0x3C, 0x3F, 0x41}},
    {kDxgiR8G8B8A8Snorm, {0x08, 0x0D}},
    {kDxgiR16Unorm, {0x32, 0x35}},
    {kDxgiR16Float, {0x21, 0x2D, 0x31, 0x5B}},
    {kDxgiR16Uint, {0x65}},
    {kDxgiR16G16Unorm, {0x42, 0x43, 0x61, 0x62}},
    {kDxgiR16G16Snorm, {0x33, 0x36}},
    {kDxgiR16G16Float, {0x23, 0x5D}},
    {kDxgiR32Float, {0x22, 0x47, 0x5C, 0x67}},
    {kDxgiR32Uint, {0x66}},
    {kDxgiR10G10B10A2Unorm, {0x4C, 0x4E, 0x4F, 0x50, 0x6C, 0x6D, 0x6E, 0x6F}},
    {kDxgiR11G11B10Float, {0x52, 0x53, 0x70, 0x71}},
    {kDxgiR16G16B16A16Unorm, {0x44, 0x63}},
    {kDxgiR16G16B16A16Snorm, {0x4A, 0x6A}},
    {kDxgiR16G16B16A16Float, {0x34, 0x5F}},
    {kDxgiR32G32Float, {0x26, 0x46, 0x48, 0x49, 0x5E, 0x68, 0x69, 0x7A}},
    {kDxgiR32G32B32A32Float, {0x45, 0x4B, 0x60, 0x79}},
    {kDxgiR32G32B32A32Sint, {0x51, 0x6B}},
    {kDxgiD24UnormS8Uint, {0x2A, 0x2B, 0x2E, 0x2F, 0x54, 0x55, 0x72, 0x73}},
    {kDxgiD16Unorm, {0x2C, 0x30}},
    {kDxgiD32Float, {0x56, 0x74}},
    {kDxgiBc1Unorm, {0x0C, 0x58, 0x78}},
    {kDxgiBc2Unorm, {0x0E, 0x59, 0x76}},
    {kDxgiBc3Unorm, {0x0F, 0x5A, 0x77}},
    {kDxgiBc5Unorm, {0x57, 0x75}},
};

// One studio-range BT.601 texel as blue, green, red, alpha.
void yuv_texel(int y, int u, int v, uint8_t* out) {
  const Yuv601Rgb rgb = yuv601_studio_rgb(y, u, v);
  out[0] = rgb.b;
  out[1] = rgb.g;
  out[2] = rgb.r;
  out[3] = 255;
}

// Copying bytes instead of casting the pointer keeps these loads valid at odd addresses.
uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Converts one tightly packed row. The expanding cases write more bytes than they read, so `d`
// needs room for `d3d8_format_upload_bits` per texel and must not overlap `s`. The palette is read
// in case 0x0B alone and may be null otherwise.
void convert_row(uint32_t code, uint32_t width, const uint8_t* s, uint8_t* d,
                 const D3D8PaletteEntry* palette) {
  switch (code) {
    case 0x01:
    case 0x1B:
      // Multiplying by 17 spreads a nibble over the full byte range, 15 becoming 255. The byte
      // 0xA3 gives 3 * 17 = 51 and then 10 * 17 = 170, low nibble first.
      for (uint32_t x = 0; x < width; ++x) {
        d[2 * x] = static_cast<uint8_t>((s[x] & 0x0F) * 17);
        d[2 * x + 1] = static_cast<uint8_t>((s[x] >> 4) * 17);
      }
      return;
    case 0x09:
    case 0x18:
      // The two five-bit fields at the bottom and top of the word move to the top of their bytes,
      // which keeps their sign bits in place for the SNORM target. Bits 5 to 10 are dropped:
      // 0xF801 gives 0x08 and 0xF8.
      for (uint32_t x = 0; x < width; ++x) {
        const uint16_t h = load16(s + 2 * x);
        d[2 * x] = static_cast<uint8_t>((h << 3) & 0xFF);
        d[2 * x + 1] = static_cast<uint8_t>(((h >> 11) << 3) & 0xFF);
      }
      return;
    case 0x0B:
      // An index can be anything from 0 to 255, so the palette must have 256 entries.
      for (uint32_t x = 0; x < width; ++x) {
        const D3D8PaletteEntry& e = palette[s[x]];
        d[4 * x] = e.blue;
        d[4 * x + 1] = e.green;
        d[4 * x + 2] = e.red;
        d[4 * x + 3] = e.alpha;
      }
      return;
    case 0x24:
    case 0x25: {
      // Each 4-byte group holds two texels; the source row is width x 2 bytes.
      const bool yuyv = code == 0x24;
      // Both texels of a group share its u and v. The bound `x + 1 < width` leaves out an unpaired
      // last column: at width 5 the loop handles columns 0 to 3.
      for (uint32_t x = 0; x + 1 < width; x += 2) {
        const uint8_t* g = s + 2 * x;
        const int y0 = yuyv ? g[0] : g[1], u = yuyv ? g[1] : g[0];
        const int y1 = yuyv ? g[2] : g[3], v = yuyv ? g[3] : g[2];
        yuv_texel(y0, u, v, d + 4 * x);
        yuv_texel(y1, u, v, d + 4 * x + 4);
      }
      if (width & 1) {
        // The last column has half a group: it repeats the texel before it.
        uint8_t* last = d + 4 * (width - 1);
        if (width > 1) {
          std::memcpy(last, last - 4, 4);
        } else {
          // A one-texel row has no neighbour to copy, so it uses its own luma with the neutral
          // chroma 128 and comes out grey.
          yuv_texel(yuyv ? s[0] : s[1], 128, 128, last);
        }
      }
      return;
    }
    case 0x38:
    case 0x3D:
      // Rotates right by one bit, moving the lowest bit to bit 15, where B5G5R5A1 has its alpha:
      // 0x0001 becomes 0x8000.
      for (uint32_t x = 0; x < width; ++x) {
        const uint16_t h = load16(s + 2 * x);
        store16(d + 2 * x, static_cast<uint16_t>((h >> 1) | (h << 15)));
      }
      return;
    case 0x39:
    case 0x3E:
      // Rotates right by four bits, so the lowest nibble becomes the top one, the alpha of
      // B4G4R4A4: 0x1234 becomes 0x4123.
      for (uint32_t x = 0; x < width; ++x) {
        const uint16_t h = load16(s + 2 * x);
        store16(d + 2 * x, static_cast<uint16_t>((h >> 4) | (h << 12)));
      }
      return;
    case 0x34:
    case 0x44:
    case 0x5F:
    case 0x63:
      // Reverses the order of the four 16-bit components; the bytes inside a component stay as
      // they are. The next group of cases does the same with 32-bit components.
      for (uint32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) std::memcpy(d + 8 * x + 2 * c, s + 8 * x + 2 * (3 - c), 2);
      }
      return;
    case 0x45:
    case 0x4B:
    case 0x60:
    case 0x79:
      for (uint32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) std::memcpy(d + 16 * x + 4 * c, s + 16 * x + 4 * (3 - c), 4);
      }
      return;
    case 0x4C:
    case 0x4E:
    case 0x6C:
    case 0x6D:
      // Swaps the ten-bit fields at bits 0 and 20, and leaves the middle field and the top two
      // bits alone: 0x00000001 becomes 0x00100000.
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t t = load32(s + 4 * x);
        const uint32_t lo = t & 0x3FFu, hi = (t >> 20) & 0x3FFu;
        store32(d + 4 * x, (t & ~((0x3FFu << 20) | 0x3FFu)) | (lo << 20) | hi);
      }
      return;
    default:
      std::memcpy(d, s, static_cast<size_t>(width) * d3d8_format_bits(code) / 8);
      return;
  }
}

}  // namespace

// An unlisted code is logged on every call and treated as R8G8B8A8. That agrees with
// `d3d8_format_bits`, which gives 32 for codes it does not list.
uint32_t d3d8_format_to_dxgi(uint32_t code) {
  for (const FormatRow& row : kRows) {
    if (in(code, row.codes)) return row.dxgi;
  }
  std::fprintf(stderr, "D3D8: Unknown format 0x%X, using R8G8B8A8\n", code);
  return kDxgiR8G8B8A8Unorm;
}

// These are the bits of the source data, before conversion. For block-compressed codes the figure
// is an average, 4 or 8 bits per texel, and `d3d8_format_pitch` counts blocks instead.
uint32_t d3d8_format_bits(uint32_t code) {
  if (in(code, {0x0C, 0x58, 0x78})) return 4;
  if (in(code, {0x00, 0x01, 0x0B, 0x0E, 0x0F, 0x13, 0x19, 0x1B, 0x1F, 0x57, 0x59, 0x5A}) ||
      range(code, 0x75, 0x77))
    return 8;
  if (range(code, 0x02, 0x05) || range(code, 0x15, 0x18) || range(code, 0x27, 0x29) ||
      range(code, 0x30, 0x32) || range(code, 0x37, 0x39) ||
      in(code, {0x09, 0x0A, 0x10, 0x11, 0x1A, 0x1C, 0x1D, 0x20, 0x21, 0x24, 0x25, 0x2C, 0x2D, 0x35,
                0x3D, 0x3E, 0x5B, 0x65}))
    return 16;
  if (range(code, 0x48, 0x4A) || range(code, 0x68, 0x6A) ||
      in(code, {0x26, 0x34, 0x44, 0x46, 0x5E, 0x5F, 0x63, 0x7A}))
    return 64;
  if (in(code, {0x45, 0x4B, 0x51, 0x60, 0x6B, 0x79})) return 128;
  return 32;
}

// Differs from the source size just where `convert_row` widens texels: nibble pairs go from 8 to
// 16 bits, palette indices from 8 to 32 and YUV from 16 to 32.
uint32_t d3d8_format_upload_bits(uint32_t code) {
  if (code == 0x01 || code == 0x1B) return 16;
  if (code == 0x0B || code == 0x24 || code == 0x25) return 32;
  return d3d8_format_bits(code);
}

// Gives the source pitch, not the pitch after conversion. For compressed codes it is the bytes in
// one row of 4x4 blocks, with partial blocks rounded up: width 5 in code 0x0C needs 2 blocks of 8
// bytes, so 16.
uint32_t d3d8_format_pitch(uint32_t code, uint32_t width) {
  if (d3d8_format_is_compressed(code)) {
    const uint32_t block = in(code, {0x0C, 0x58, 0x78}) ? 8 : 16;
    return (width + 3) / 4 * block;
  }
  // The product is formed in 64 bits because width times up to 128 bits can pass 32 bits before
  // the division by 8.
  return static_cast<uint32_t>(static_cast<uint64_t>(width) * d3d8_format_bits(code) / 8);
}

int d3d8_format_is_compressed(uint32_t code) {
  return in(code, {0x0C, 0x0E, 0x0F}) || range(code, 0x57, 0x5A) || range(code, 0x75, 0x78);
}
int d3d8_format_is_depth(uint32_t code) {
  return range(code, 0x2A, 0x31) || range(code, 0x54, 0x56) || range(code, 0x72, 0x74);
}
// No block-compressed or depth code is in this set, so the unswizzlers, which work on whole-byte
// texels, are not asked for blocks.
int d3d8_format_is_swizzled(uint32_t code) {
  return range(code, 0x00, 0x0B) || in(code, {0x0D, 0x19, 0x1A}) || range(code, 0x21, 0x23) ||
         range(code, 0x26, 0x29) || range(code, 0x32, 0x34) || range(code, 0x38, 0x3C) ||
         range(code, 0x42, 0x4C) || range(code, 0x4E, 0x53);
}
// This list must match the cases of `convert_row`. A code with a case there but missing here would
// be reported as ready to upload in its source layout.
int d3d8_format_needs_conversion(uint32_t code) {
  return in(code, {0x01, 0x09, 0x0B, 0x18, 0x1B, 0x24, 0x25, 0x34, 0x38, 0x39, 0x3D, 0x3E,
                   0x44, 0x45, 0x4B, 0x4C, 0x4E, 0x5F, 0x60, 0x63, 0x6C, 0x6D, 0x79});
}
int d3d8_format_is_palettised(uint32_t code) { return code == kD3D8FmtPalettised; }

// Both images are tightly packed, with no padding between rows. The palette index is taken modulo
// 4, so 5 selects palette 1.
void d3d8_convert_texels(uint32_t code, uint32_t width, uint32_t height, const uint8_t* src,
                         uint8_t* dst, uint32_t palette_index) {
  const D3D8PaletteEntry* palette =
      code == kD3D8FmtPalettised ? d3d8_stage_palette(palette_index & 3) : nullptr;
  const size_t src_pitch = static_cast<size_t>(width) * d3d8_format_bits(code) / 8;
  const size_t dst_pitch = static_cast<size_t>(width) * d3d8_format_upload_bits(code) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    convert_row(code, width, src + y * src_pitch, dst + y * dst_pitch, palette);
  }
}

// Deals index bits out in turn, x before y, until a dimension has no bits left; the longer one
// takes the rest. For 8x4 the x mask is binary 10101 and the y mask 01010. A dimension of 1 gets
// an empty mask.
void d3d8_swizzle_masks(uint32_t width, uint32_t height, uint32_t* x_mask, uint32_t* y_mask) {
  uint32_t bit = 1, xm = 0, ym = 0;
  // The 64-bit counter can pass any 32-bit size, so the loop ends even for sizes above 2^31.
  for (uint64_t m = 1; m < width || m < height; m <<= 1) {
    if (m < width) {
      xm |= bit;
      bit <<= 1;
    }
    if (m < height) {
      ym |= bit;
      bit <<= 1;
    }
  }
  *x_mask = xm;
  *y_mask = ym;
}

// Interleaves the coordinate bits in the order x, y, z, dropping a dimension once its size is down
// to 1. In an 8x4x1 image, x = 3 and y = 1 give 1 + 2 + 4 = 7, the same place the two masks give.
uint32_t d3d8_swizzle_index(uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height,
                            uint32_t depth) {
  uint32_t index = 0, bit = 0;
  while ((width > 1 || height > 1 || depth > 1) && bit < 32) {
    if (width > 1) {
      index |= (x & 1u) << bit++;
      x >>= 1;
      width >>= 1;
    }
    if (height > 1) {
      index |= (y & 1u) << bit++;
      y >>= 1;
      height >>= 1;
    }
    if (depth > 1) {
      index |= (z & 1u) << bit++;
      z >>= 1;
      depth >>= 1;
    }
  }
  return index;
}

namespace {
// The constant sizes let the compiler turn the usual copies into single moves inside the per-texel
// loops.
inline void copy_texel(uint8_t* d, const uint8_t* s, uint32_t bytes) {
  switch (bytes) {
    case 1:
      *d = *s;
      break;
    case 2:
      std::memcpy(d, s, 2);
      break;
    case 4:
      std::memcpy(d, s, 4);
      break;
    default:
      std::memcpy(d, s, bytes);
      break;
  }
}
}  // namespace

// Walks the destination in plain row order and looks up each texel's swizzled place. Both buffers
// hold width x height texels of `bytes` bytes and must not overlap.
void d3d8_unswizzle_2d(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height,
                       uint32_t bytes) {
  uint32_t xm, ym;
  d3d8_swizzle_masks(width, height, &xm, &ym);
  const size_t total = static_cast<size_t>(width) * height;
  uint32_t yo = 0;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t xo = 0;
    uint8_t* row = dst + static_cast<size_t>(y) * width * bytes;
    for (uint32_t x = 0; x < width; ++x) {
      // A size that is not a power of two has swizzled places beyond width x height texels;
      // they are not in the source, so such texels stay zero instead of reading past it.
      const size_t index = static_cast<size_t>(xo) + yo;
      if (index < total) {
        copy_texel(row + static_cast<size_t>(x) * bytes, src + index * bytes, bytes);
      } else {
        std::memset(row + static_cast<size_t>(x) * bytes, 0, bytes);
      }
      // Subtracting the mask and masking again adds one to the number spread over the mask's bits,
      // without touching the bits of y. With the mask 10101 the offsets run 0, 1, 4, 5, 16 and so
      // on.
      xo = (xo - xm) & xm;
    }
    yo = (yo - ym) & ym;
  }
}

// Computes the full index for each texel instead of stepping masks. The output is slice after
// slice, rows packed within a slice, and places outside the source are zeroed as in the 2D
// version.
void d3d8_unswizzle_3d(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height,
                       uint32_t depth, uint32_t bytes) {
  const size_t total = static_cast<size_t>(width) * height * depth;
  for (uint32_t z = 0; z < depth; ++z) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const size_t d = ((static_cast<size_t>(z) * height + y) * width + x) * bytes;
        const size_t index = d3d8_swizzle_index(x, y, z, width, height, depth);
        if (index < total) {
          copy_texel(dst + d, src + index * bytes, bytes);
        } else {
          std::memset(dst + d, 0, bytes);
        }
      }
    }
  }
}

D3D8LevelShape d3d8_level_shape(uint32_t code, uint32_t width, uint32_t height, uint32_t depth,
                                uint32_t level) {
  D3D8LevelShape s{};
  auto shrink = [level](uint32_t v) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels are given 0 here,
    // which the next line raises to 1 like any other exhausted dimension.
    const uint32_t r = level >= 32 ? 0 : v >> level;
    return r ? r : 1u;
  };
  s.width = shrink(width);
  s.height = shrink(height);
  s.depth = shrink(depth ? depth : 1);
  // For compressed codes a row is a row of blocks. A 16x16 image in code 0x0C is 2x2 at level 3,
  // which still takes one whole block: 1 row, pitch 8, size 8.
  s.rows = d3d8_format_is_compressed(code) ? (s.height + 3) / 4 : s.height;
  s.pitch = d3d8_format_pitch(code, s.width);
  s.size = static_cast<uint64_t>(s.rows) * s.pitch * s.depth;
  return s;
}

// Counts the halvings of the largest dimension down to 1, plus the base level: 256x64 has 9
// levels. The cap of 12 is reached at 2048, so 4096 also gives 12.
uint32_t d3d8_full_level_count(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = width > height ? width : height;
  if (depth > largest) largest = depth;
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels > 12 ? 12 : levels;
}

// Levels lie one after another without padding, so the offset is the sum of the sizes before it,
// and level 0 is at 0. Sizes are those of the source data, before any conversion.
uint64_t d3d8_level_offset(uint32_t code, uint32_t width, uint32_t height, uint32_t depth,
                           uint32_t level) {
  uint64_t offset = 0;
  for (uint32_t l = 0; l < level; ++l)
    offset += d3d8_level_shape(code, width, height, depth, l).size;
  return offset;
}

uint64_t d3d8_chain_size(uint32_t code, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels) {
  // The offset of the level just past the last one equals the size of the chain. Three levels of a
  // 4x4 image at 32 bits take 64 + 16 + 4 = 84 bytes.
  return d3d8_level_offset(code, width, height, depth, levels);
}
