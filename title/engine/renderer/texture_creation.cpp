// The engine's one routine that makes a texture in the graphics library.
#include "title/engine/renderer/texture_creation.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

// (width, height, levels, usage, format, pool, out), cdecl -> 0, or 0x8007000E when the library
// had no texture to give. The out slot takes the library's answer either way; only a made texture
// adds its top level (bytes per texel of its format x width x height, wrapping) to the count.
// The pool is not read.
GUEST_FUNCTION(0x232790, Renderer_CreateTexture) {
  uint32_t width = c.arg(0);
  uint32_t height = c.arg(1);
  uint32_t format = c.arg(4);
  uint32_t out = c.arg(6);
  c.icall_std(site(1), guest_addr::Gfx_CreateTexture, width, height, TextureCreation::kDepth,
              c.arg(2), c.arg(3), format, TextureCreation::kPlainTextureKind);
  uint32_t texture = c.g_eax;
  st32(out, texture);
  if (texture == 0) {
    c.g_eax = TextureCreation::kOutOfMemory;
    c.ret(0);
    return;
  }
  uint32_t bytes_per_texel = 0;
  for (uint32_t i = 0;; ++i) {
    uint32_t entry = ld32(guest_data::TextureFormatTable + 4 * i);
    if (entry == TextureFormatTable::kEnd) break;
    if (entry == format) {
      bytes_per_texel = ld32(guest_data::TextureBytesPerPixel + 4 * i);
      break;
    }
  }
  uint32_t renderer = ld32(guest_data::RendererObject);
  st32(renderer + RendererObject::kTextureBytes,
       ld32(renderer + RendererObject::kTextureBytes) + bytes_per_texel * width * height);
  c.g_eax = 0;
  c.ret(0);
}
