// A package texture's source turned into a render target: a private entry and record and a texture
// of its own in the renderer's render-target format.
#include "runtime/core/guest.h"
#include "title/engine/renderer/package_texture.h"
#include "title/engine/renderer/texture_creation.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

// this = the TextureSource part, (width, height, bits per pixel), stdcall -> AL = 1 when the
// texture was made. Without a block from the allocator nothing is filled (the entry and record
// would be written at address 0) and the answer is 0.
GUEST_FUNCTION(0x232D70, TextureSource_CreateRenderTarget) {
  uint32_t self = c.g_ecx;
  uint32_t width = c.arg(0);
  uint32_t height = c.arg(1);
  uint32_t bpp = c.arg(2);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RenderTargetBlock::kSize,
                RenderTargetBlock::kAllocFlags);
  uint32_t block = c.g_eax;
  st32(self + TextureSource::kEntry, block);
  if (block == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_this(site(2), guest_addr::RenderRecord_Fill, block + RenderTargetBlock::kEntry,
               block + RenderTargetBlock::kRecord, width, height, 0u, 0u);
  uint32_t format_index = (bpp & 0xFFu) == RenderTargetBlock::kSixteenBits
                              ? RenderTargetBlock::kFormatIndex16Bit
                              : RenderTargetBlock::kFormatIndexOther;
  c.icall_this(site(3), guest_addr::RenderRecord_FillWithFlags, block + RenderTargetBlock::kRecord,
               width, height, format_index, 0u, 0u, 0u);
  uint32_t renderer = ld32(guest_data::RendererObject);
  c.icall_cdecl(site(4), guest_addr::Renderer_CreateTexture, width & 0xFFFFu, height & 0xFFFFu,
                RenderTargetBlock::kLevels, RenderTargetBlock::kUsageRenderTarget,
                ld32(renderer + RendererObject::kRenderTargetFormat), 0u,
                self + TextureSource::kCurrent);
  c.g_eax = (c.g_eax & 0xFFFFFF00u) | (c.g_eax == 0 ? 1u : 0u);
  c.ret(12);
}

// this = the TextureSource part: frees the private block and releases the texture once. The
// entry pointer is cleared too, so a second release cannot free the block again.
GUEST_FUNCTION(0x232DF0, TextureSource_ReleaseRenderTarget) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(self + TextureSource::kEntry));
  st32(self + TextureSource::kEntry, 0);
  uint32_t texture = ld32(self + TextureSource::kCurrent);
  if (texture != 0) {
    c.icall_std(site(2), guest_addr::Gfx_Release, texture);
    st32(self + TextureSource::kCurrent, 0);
  }
  c.ret(0);
}
