// Stand-ins for the graphics library's texture creation and its texture library's header fill:
// a texture is a 20-byte header (GfxTextureHeader) whose format word is the NV2A format word the
// stage binder hands to the GPU, and whose size word describes a linear texture's rows.
#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_resources.h"
#include "title/platform/gfx_texture_stage.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kLinearFormats[] = {0x10, 0x11, 0x12, 0x13, 0x16, 0x17, 0x1B, 0x1C,
                                       0x1D, 0x1E, 0x1F, 0x20, 0x24, 0x25, 0x2E, 0x2F,
                                       0x30, 0x31, 0x35, 0x36, 0x37, 0x3F, 0x40, 0x41};
constexpr uint32_t kByteFormats[] = {0x00, 0x01, 0x0B, 0x13, 0x19, 0x1B, 0x1F};
constexpr uint32_t kWordPairFormats[] = {0x06, 0x07, 0x12, 0x1E, 0x2A, 0x2B, 0x2E, 0x2F,
                                         0x36, 0x3A, 0x3B, 0x3C, 0x3F, 0x40, 0x41};
constexpr uint32_t kDxt1 = 0x0C;
constexpr uint32_t kDxt3 = 0x0E;
constexpr uint32_t kDxt5 = 0x0F;
constexpr uint32_t kBlockEdge = 4;
constexpr uint32_t kPitchAlign = GfxTextureSizeWord::kPitchUnit;
constexpr uint32_t kMaxEdge = GfxTextureSizeWord::kWidthMask + 1;  // what the size word holds
constexpr uint32_t kMaxLevels = Nv2aTextureFormat::kLevelsMask;
constexpr uint64_t kMaxTexels = 64u << 20;  // bytes: all the contiguous memory there is

template <size_t N>
bool listed(const uint32_t (&list)[N], uint32_t format) {
  for (uint32_t f : list)
    if (f == format) return true;
  return false;
}

uint32_t at_least_one(uint32_t v) { return v != 0 ? v : 1; }

}  // namespace

bool gfx_format_is_linear(uint32_t format) { return listed(kLinearFormats, format); }

bool gfx_format_is_compressed(uint32_t format) {
  return format == kDxt1 || format == kDxt3 || format == kDxt5;
}

uint32_t gfx_format_bits(uint32_t format) {
  if (format == kDxt1) return 4;
  if (format == kDxt3 || format == kDxt5 || listed(kByteFormats, format)) return 8;
  if (listed(kWordPairFormats, format)) return 32;
  return 16;
}

uint32_t gfx_level_pitch(uint32_t format, uint32_t width) {
  uint32_t bits = gfx_format_bits(format);
  if (gfx_format_is_compressed(format))
    return at_least_one((width + kBlockEdge - 1) / kBlockEdge) * bits * 2;
  uint32_t pitch = width * bits / 8;
  if (gfx_format_is_linear(format)) pitch = (pitch + kPitchAlign - 1) & ~(kPitchAlign - 1);
  return pitch;
}

uint32_t gfx_level_bytes(uint32_t format, uint32_t height, uint32_t pitch) {
  if (gfx_format_is_compressed(format))
    return pitch * at_least_one((height + kBlockEdge - 1) / kBlockEdge);
  return pitch * height;
}

GfxLevel gfx_texture_level(uint32_t texture, uint32_t level) {
  GfxLevel out{false, 0, 0, 0, 0};
  uint32_t word = ld32(texture + GfxTextureHeader::kFormat);
  uint32_t size = ld32(texture + GfxTextureHeader::kSizeWord);
  uint32_t format = (word >> Nv2aTextureFormat::kFormatShift) & Nv2aTextureFormat::kFormatMask;
  uint32_t levels =
      at_least_one((word >> Nv2aTextureFormat::kLevelsShift) & Nv2aTextureFormat::kLevelsMask);
  if (level >= levels) return out;
  if (size != 0) {  // linear: one level, as the size word says
    out.width = (size & GfxTextureSizeWord::kWidthMask) + 1;
    out.height =
        ((size >> GfxTextureSizeWord::kHeightShift) & GfxTextureSizeWord::kHeightMask) + 1;
    out.pitch = ((size >> GfxTextureSizeWord::kPitchShift) + 1) * GfxTextureSizeWord::kPitchUnit;
    out.exists = true;
    return out;
  }
  uint32_t width = 1u << ((word >> Nv2aTextureFormat::kLogWidthShift) & Nv2aTextureFormat::kLogMask);
  uint32_t height =
      1u << ((word >> Nv2aTextureFormat::kLogHeightShift) & Nv2aTextureFormat::kLogMask);
  for (uint32_t i = 0; i < level; ++i) {
    out.offset += gfx_level_bytes(format, height, gfx_level_pitch(format, width));
    width = at_least_one(width >> 1);
    height = at_least_one(height >> 1);
  }
  out.width = width;
  out.height = height;
  out.pitch = gfx_level_pitch(format, width);
  out.exists = true;
  return out;
}

void gfx_fill_texture_header(uint32_t header, uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t format, uint32_t data, uint32_t pitch) {
  uint32_t word = Nv2aTextureFormat::kTwoDimensions |
                  ((format & Nv2aTextureFormat::kFormatMask) << Nv2aTextureFormat::kFormatShift);
  uint32_t size = 0;
  width = at_least_one(width);
  height = at_least_one(height);
  if (gfx_format_is_linear(format)) {
    if (pitch == 0) pitch = gfx_level_pitch(format, width);
    word |= 1u << Nv2aTextureFormat::kLevelsShift;
    size = ((width - 1) & GfxTextureSizeWord::kWidthMask) |
           (((height - 1) & GfxTextureSizeWord::kHeightMask) << GfxTextureSizeWord::kHeightShift) |
           ((pitch / GfxTextureSizeWord::kPitchUnit - 1) << GfxTextureSizeWord::kPitchShift);
  } else {
    uint32_t log_w = gfx_log2_floor(width);
    uint32_t log_h = gfx_log2_floor(height);
    uint32_t chain = (log_w > log_h ? log_w : log_h) + 1;
    if (levels == 0 || levels > chain) levels = chain;
    if (levels > kMaxLevels) levels = kMaxLevels;
    word |= (levels << Nv2aTextureFormat::kLevelsShift) |
            ((log_w & Nv2aTextureFormat::kLogMask) << Nv2aTextureFormat::kLogWidthShift) |
            ((log_h & Nv2aTextureFormat::kLogMask) << Nv2aTextureFormat::kLogHeightShift);
  }
  st32(header + GfxBufferHeader::kCommon, (GfxCommon::kKindTexture << GfxCommon::kKindShift) | 1);
  st32(header + GfxBufferHeader::kData, data);
  st32(header + GfxBufferHeader::kLock, 0);
  st32(header + GfxTextureHeader::kFormat, word);
  st32(header + GfxTextureHeader::kSizeWord, size);
}

// (width, height, levels, usage, format, pool, header, data offset, pitch), stdcall: fills the
// caller's header for a two-dimensional texture whose texels lie at the data offset. Usage and
// pool do not change the header.
GUEST_FUNCTION(0x2B4C8A, Xgx_SetTextureHeader) {
  gfx_fill_texture_header(c.arg(6), c.arg(0), c.arg(1), c.arg(2), c.arg(4), c.arg(7), c.arg(8));
  c.ret(36);
}

// (width, height, depth, levels, usage, format, kind), stdcall -> a new two-dimensional texture
// with one reference, its header and texels in one block of contiguous memory; 0 when the size
// cannot be a texture or there is no memory. The texels are not cleared. Depth and the shape
// kinds of cube and volume textures are not made: every texture is flat.
GUEST_FUNCTION(0x287D70, Gfx_CreateTexture) {
  uint32_t width = c.arg(0);
  uint32_t height = c.arg(1);
  uint32_t levels = c.arg(3);
  uint32_t format = c.arg(5);
  uint32_t texture = 0;
  if (width != 0 && height != 0 && width <= kMaxEdge && height <= kMaxEdge) {
    uint64_t bytes = 0;
    bool linear = gfx_format_is_linear(format);
    if (linear) {
      bytes = uint64_t{gfx_level_pitch(format, width)} * height;
    } else {
      uint32_t w = width, h = height;
      uint32_t chain = gfx_log2_floor(width > height ? width : height) + 1;
      uint32_t n = levels == 0 || levels > chain ? chain : levels;
      if (n > kMaxLevels) n = kMaxLevels;
      for (uint32_t i = 0; i < n; ++i) {
        bytes += gfx_level_bytes(format, h, gfx_level_pitch(format, w));
        w = at_least_one(w >> 1);
        h = at_least_one(h >> 1);
      }
    }
    if (bytes <= kMaxTexels) {
      texture = gfx_alloc_physical(c, site(1),
                                   static_cast<uint32_t>(GfxTextureBlock::kTexelOffset + bytes),
                                   GfxTextureBlock::kAlign);
    }
    if (texture != 0) {
      gfx_fill_texture_header(
          texture, width, height, levels, format,
          (texture + GfxTextureBlock::kTexelOffset) & GfxBufferHeader::kPhysicalMask, 0);
      st32(texture + GfxBufferHeader::kCommon,
           ld32(texture + GfxBufferHeader::kCommon) | GfxCommon::kOwnMemory);
    }
  }
  c.g_eax = texture;
  c.ret(28);
}
