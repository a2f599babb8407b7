// The graphics library's texture and surface records as its texture routines make them, the
// NV2A texture format word they carry, and the frame's surfaces the device keeps.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "runtime/core/kernel_imports.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_texture_stage.h"
#include "title/symbols/platform.h"

// The common word of a resource: reference count in bits 0-15, kind in bits 16-18, the stage bind
// count in bits 19-22 (GfxTextureHeader), and bit 23 set on records this library allocated
// itself (their memory goes back at the last release).
namespace GfxCommon {
inline constexpr uint32_t kRefMask = 0xFFFF;
inline constexpr uint32_t kKindShift = 16;
inline constexpr uint32_t kKindMask = 0x7;
inline constexpr uint32_t kKindTexture = 4;
inline constexpr uint32_t kKindSurface = 5;
inline constexpr uint32_t kOwnMemory = 0x00800000;
}  // namespace GfxCommon

// The NV2A texture format word: DMA context A, border from the texture, two dimensions (0x29),
// the format number in bits 8-15, the level count in bits 16-19 and, for swizzled formats, the
// base-2 logarithms of width and height in bits 20-23 and 24-27.
namespace Nv2aTextureFormat {
inline constexpr uint32_t kTwoDimensions = 0x29;
inline constexpr int kFormatShift = 8;
inline constexpr uint32_t kFormatMask = 0xFF;
inline constexpr int kLevelsShift = 16;
inline constexpr uint32_t kLevelsMask = 0xF;
inline constexpr int kLogWidthShift = 20;
inline constexpr int kLogHeightShift = 24;
inline constexpr uint32_t kLogMask = 0xF;
}  // namespace Nv2aTextureFormat

// A surface record: the 20-byte texture header's words (GfxTextureHeader: its data word points
// at the level's texels, its size word describes the level), then the texture it belongs to,
// which holds a reference while the surface lives.
namespace GfxSurface {
inline constexpr uint32_t kParent = 20;
inline constexpr uint32_t kSize = 24;
}  // namespace GfxSurface

// A texture the library allocates: the header, then the texels from kTexelOffset on, in one
// block of contiguous memory.
namespace GfxTextureBlock {
inline constexpr uint32_t kTexelOffset = 128;
inline constexpr uint32_t kAlign = 128;
}  // namespace GfxTextureBlock

// The surfaces of the frame: the back buffer, the render target and the depth-stencil surface
// (0 when none is set), filled when the device and its targets are set up.
namespace GfxFrameSurfaces {
inline constexpr uint32_t kBackBuffer = 0;
inline constexpr uint32_t kRenderTarget = 4;
inline constexpr uint32_t kDepthSurface = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace GfxFrameSurfaces

// The lock routine's two-word answer.
namespace GfxLockedRect {
inline constexpr uint32_t kPitch = 0;
inline constexpr uint32_t kTexels = 4;
inline constexpr uint32_t kNoOverwrite = 0x20;  // lock flag: the GPU is not waited on
inline constexpr uint32_t kSize = 8;
}  // namespace GfxLockedRect

// The 28-byte level description the level-description query fills.
namespace GfxLevelDesc {
inline constexpr uint32_t kFormat = 0;   // format number
inline constexpr uint32_t kType = 4;
inline constexpr uint32_t kUsage = 8;
inline constexpr uint32_t kBytes = 12;   // bytes of the level
inline constexpr uint32_t kMultiSample = 16;
inline constexpr uint32_t kWidth = 20;   // texels
inline constexpr uint32_t kHeight = 24;  // texels
inline constexpr uint32_t kSize = 28;
}  // namespace GfxLevelDesc

// Texel layout of a format number: whether it is linear, its bits per texel, and the bytes of
// one level of a texture (power-of-two levels for swizzled formats, 4 x 4 blocks for compressed
// ones, rows of `pitch` bytes for linear ones).
bool gfx_format_is_linear(uint32_t format);
uint32_t gfx_format_bits(uint32_t format);
bool gfx_format_is_compressed(uint32_t format);
// Pitch of a level in bytes: a linear texture's rows round up to 64 bytes.
uint32_t gfx_level_pitch(uint32_t format, uint32_t width);
uint32_t gfx_level_bytes(uint32_t format, uint32_t height, uint32_t pitch);

// One level of a texture as its header describes it: byte offset from the texels, size and
// pitch. `exists` is false for a level beyond the texture's last.
struct GfxLevel {
  bool exists;
  uint32_t offset;
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
};
GfxLevel gfx_texture_level(uint32_t texture, uint32_t level);

// Fills a 20-byte texture header (one reference, kind texture) for a texture of that size, level
// count (0: the whole chain) and format number, at that data word. A linear format has one level
// and its size word; a pitch of 0 takes the rows' own.
void gfx_fill_texture_header(uint32_t header, uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t format, uint32_t data, uint32_t pitch);

// Kernel export through which a record of the library's own goes back at its last release.
inline constexpr uint32_t kGfxMmFreeContiguousMemory = 171;

// How the library asks for physical memory of its own (surfaces, textures): anywhere below the
// highest address, readable and writable.
inline constexpr uint32_t kGfxPhysicalHighestAddress = 0xFFFFFFFFu;
inline constexpr uint32_t kGfxPhysicalPageReadWrite = 0x04;

// The format number a texture or surface record's format word carries.
inline uint32_t gfx_format_number(uint32_t record) {
  return (ld32(record + GfxTextureHeader::kFormat) >> Nv2aTextureFormat::kFormatShift) &
         Nv2aTextureFormat::kFormatMask;
}

// One more reference on a record (none on 0); the count stays within its sixteen bits.
inline void gfx_add_reference(uint32_t object) {
  if (object == 0) return;
  uint32_t common = ld32(object + GfxBufferHeader::kCommon);
  if ((common & GfxCommon::kRefMask) != GfxCommon::kRefMask)
    st32(object + GfxBufferHeader::kCommon, common + 1);
}

// The base-2 logarithm of v, rounded down (0 for 0 and 1).
inline uint32_t gfx_log2_floor(uint32_t v) {
  uint32_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Physical memory of the library's own, asked of the system library (returning to `ret`): the
// block, or 0 when none can be had.
inline uint32_t gfx_alloc_physical(GuestContext& c, uint32_t ret, uint32_t bytes, uint32_t align) {
  c.icall_std(ret, guest_addr::Xapi_AllocatePhysicalMemory, bytes, kGfxPhysicalHighestAddress,
              align, kGfxPhysicalPageReadWrite);
  return c.g_eax;
}

// A block of the library's own given back to the kernel (returning to `ret`); nothing for 0 or
// when the title does not import the export.
inline void gfx_free_physical(GuestContext& c, uint32_t ret, uint32_t block) {
  uint32_t slot = kernel_import_slot(kGfxMmFreeContiguousMemory);
  if (block != 0 && slot != 0) c.icall_std(ret, ld32(slot), block);
}
