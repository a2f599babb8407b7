// The screen capture pass: the back buffer recorded, copied into a texture and, when asked, the
// capture texture blurred through the black scratch texture.
#include "runtime/core/guest.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// One draw into level 0 of the texture, between saving the depth buffer and render target and
// putting them back; the draw runs only when the library gives the level's surface. Call sites
// n to n + 8 of the caller, the draw's own at n + 4. A surface the library did not give (0) is
// not released.
template <class Draw>
void draw_into_level(GuestContext& c, GuestSite site, uint32_t n, uint32_t texture, Draw draw) {
  c.icall(site(n), guest_addr::Gfx_GetDepthStencilSurface);
  uint32_t depth = c.g_eax;
  c.icall(site(n + 1), guest_addr::Gfx_GetRenderTarget);
  uint32_t colour = c.g_eax;
  c.icall_std(site(n + 2), guest_addr::Gfx_GetSurfaceLevel, texture, 0u);
  uint32_t level = c.g_eax;
  if (level != 0) {
    c.icall_this(site(n + 3), guest_addr::Renderer_SetRenderTarget,
                 ld32(guest_data::RendererObject), level, 0u);
    draw(site(n + 4));
    c.icall_std(site(n + 5), guest_addr::Gfx_Release, level);
  }
  c.icall_this(site(n + 6), guest_addr::Renderer_SetRenderTarget, ld32(guest_data::RendererObject),
               colour, depth);
  if (depth != 0) c.icall_std(site(n + 7), guest_addr::Gfx_Release, depth);
  if (colour != 0) c.icall_std(site(n + 8), guest_addr::Gfx_Release, colour);
}

}  // namespace

// this = ScreenPassObject, (texture or 0, width, height, flags, unused), stdcall. The render
// target and depth buffer are put back as they were; a surface the library did not give (0) is
// not released.
GUEST_FUNCTION(0x235170, Renderer_DrawScreenPass) {
  uint32_t self = c.g_ecx;
  uint32_t texture = c.arg(0);
  int32_t width = lds32(c.arg_addr(1));
  int32_t height = lds32(c.arg_addr(2));
  uint32_t flags = c.arg(3);

  c.icall_std(site(1), guest_addr::Gfx_GetBackBuffer, 0u);
  uint32_t back = c.g_eax;
  st32(self + ScreenPassObject::kBackBuffer, back);
  c.icall_std(site(2), guest_addr::Gfx_Release, back);

  if (texture != 0) {
    draw_into_level(c, site, 3, texture, [&](uint32_t ret) {
      c.icall_cdecl(ret, guest_addr::RenderSubmit, ld32(self + ScreenPassObject::kBackBuffer),
                    0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                    ScreenCapture::kSubmitTextureExtent, 0.0f, ScreenCapture::kBackBufferWidth,
                    ScreenCapture::kBackBufferHeight, 0.0f, 0.0f, ScreenCapture::kGrey);
    });
  }

  if ((flags & ScreenCapture::kBlur) != 0) {
    uint32_t slot = self + ScreenPassObject::kScratchTexture;
    if (ld32(slot) == 0) {
      uint32_t n = ScreenCapture::kScratchSize;
      c.icall_cdecl(site(12), guest_addr::Renderer_CreateTexture, n, n, 1u, 1u,
                    ScreenPassTexture::kSwizzledArgb, 0u, slot);
      uint32_t scratch = ld32(slot);
      if (scratch != 0) {
        GuestLocal lock(c, TextureLock::kSize);
        c.icall_std(site(13), guest_addr::Gfx_LockTextureRect, scratch, 0u, lock.addr(), 0u,
                    ScreenPassTexture::kLockNoWait);
        uint32_t texels = ld32(lock + TextureLock::kTexels);
        lock.release();
        if (texels != 0) guest_fill32(texels, ScreenPassTexture::kBlack, n * n);
      }
    }
    c.icall_std(site(14), guest_addr::Renderer_BlurByResampling, ld32(slot),
                ld32(self + ScreenPassObject::kCaptureTexture), ScreenCapture::kBlurSize,
                ScreenCapture::kBlurRepetitions, 0u);
  }
  c.ret(20);
}

// this = ScreenPassObject, (texture or 0, x, y, width, height), stdcall: records the back buffer
// and copies the rectangle of it, stretched over the texture's whole top level. The render target
// and depth buffer are put back; a surface the library did not give is not released.
GUEST_FUNCTION(0x2347C0, Renderer_CaptureScreenRect) {
  uint32_t self = c.g_ecx;
  uint32_t texture = c.arg(0);
  int32_t x = lds32(c.arg_addr(1));
  int32_t y = lds32(c.arg_addr(2));
  uint32_t width = c.arg(3);
  uint32_t height = c.arg(4);
  c.icall_std(site(1), guest_addr::Gfx_GetBackBuffer, 0u);
  uint32_t back = c.g_eax;
  st32(self + ScreenPassObject::kBackBuffer, back);
  c.icall_std(site(2), guest_addr::Gfx_Release, back);
  if (texture == 0) {
    c.ret(20);
    return;
  }
  {
    GuestLocal desc(c, TextureLevelDesc::kSize);
    c.icall_std(site(3), guest_addr::Gfx_GetLevelDesc, texture, 0u, desc.addr());
    uint32_t level_width = ld32(desc + TextureLevelDesc::kWidth);
    uint32_t level_height = ld32(desc + TextureLevelDesc::kHeight);
    draw_into_level(c, site, 4, texture, [&](uint32_t ret) {
      c.icall_cdecl(ret, guest_addr::RenderSubmit, back, 0.0f, 0.0f,
                    static_cast<float>(level_width), static_cast<float>(level_height),
                    ScreenCapture::kSubmitTextureExtent, 1.0f, width, height,
                    static_cast<float>(x), static_cast<float>(y), ScreenCapture::kGrey);
    });
  }
  c.ret(20);
}
