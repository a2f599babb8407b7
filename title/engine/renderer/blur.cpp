// The resampling blur between two textures and the tap blur into a texture.
#include <cstring>

#include "runtime/core/guest.h"
#include "runtime/core/guest_helpers.h"
#include "title/engine/renderer/blur.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace {

// One half of a resampling pass: `texture` drawn into level 0 of `target` between the usual
// target switch and restore, the depth test off for the draw. Call sites n to n + 9.
void resample_half(GuestContext& c, GuestSite site, uint32_t n, uint32_t target, uint32_t texture,
                   float width, int32_t texels, uint32_t flags) {
  c.icall(site(n), guest_addr::Gfx_GetRenderTarget);
  uint32_t colour = c.g_eax;
  c.icall(site(n + 1), guest_addr::Gfx_GetDepthStencilSurface);
  uint32_t depth = c.g_eax;
  if (target != 0) {
    c.icall_std(site(n + 2), guest_addr::Gfx_GetSurfaceLevel, target, 0u);
    uint32_t level = c.g_eax;
    if (level != 0 && depth != 0)
      c.icall_this(site(n + 3), guest_addr::Renderer_SetRenderTarget,
                   ld32(guest_data::RendererObject), level, 0u);
    if (ld32(guest_data::RenderStateShadowDepthMode) != BlurResample::kDepthOff) {
      st32(guest_data::RenderStateShadowDepthMode, BlurResample::kDepthOff);
      c.icall_std(site(n + 4), guest_addr::Gfx_SetZEnable, BlurResample::kDepthOff);
    }
    c.icall_cdecl(site(n + 5), guest_addr::RenderSubmit, texture, 0.0f, 0.0f, width, width, flags,
                  0.0f, static_cast<uint32_t>(texels), static_cast<uint32_t>(texels), 0.0f, 0.0f,
                  ScreenCapture::kGrey);
    if (ld32(guest_data::RenderStateShadowDepthMode) != BlurResample::kDepthUsual) {
      st32(guest_data::RenderStateShadowDepthMode, BlurResample::kDepthUsual);
      c.icall_std(site(n + 6), guest_addr::Gfx_SetZEnable, BlurResample::kDepthUsual);
    }
    c.icall_this(site(n + 7), guest_addr::Renderer_SetRenderTarget,
                 ld32(guest_data::RendererObject), colour, depth);
    // A level the library did not give is not released.
    if (level != 0) c.icall_std(site(n + 8), guest_addr::Gfx_Release, level);
  }
  if (colour != 0) c.icall_std(site(n + 9), guest_addr::Gfx_Release, colour);
  if (depth != 0) c.icall_std(site(n + 10), guest_addr::Gfx_Release, depth);
}

}  // namespace

// (small, large, size f32, passes, flags), stdcall: each pass draws the large texture reduced
// into the small one, then the small one back over the large one at full size.
GUEST_FUNCTION(0x234950, Renderer_BlurByResampling) {
  uint32_t small = c.arg(0);
  uint32_t large = c.arg(1);
  float size = c.arg_f32(2);
  int32_t passes = static_cast<int32_t>(c.arg(3));
  uint32_t flags = c.arg(4);
  if (passes <= 0) {
    c.ret(20);
    return;
  }
  for (int32_t left = passes; left != 0; --left) {
    float half = ldf32(guest_data::FloatHalf);
    int32_t n = sse_cvt_to_int32(static_cast<double>(size), c.g_mxcsr, true);
    float r = static_cast<float>(c.fprec(static_cast<double>(size) * static_cast<double>(half)));
    resample_half(c, site, 1, small, large, r, n, flags);
    r = static_cast<float>(c.fprec(static_cast<double>(size) * static_cast<double>(half)));
    int32_t m = sse_cvt_to_int32(static_cast<double>(r), c.g_mxcsr, true);
    resample_half(c, site, 12, large, small, size, m, flags);
  }
  c.ret(20);
}

// (source, destination, source shift, destination shift), stdcall: the source drawn into level 0
// of the destination once per tap, the first tap replacing and the later ones adding. The level
// stays the render target. A destination whose level the library does not give is left alone:
// nothing is drawn into the previous target and nothing released.
GUEST_FUNCTION(0x234690, Renderer_BlurTexture) {
  uint32_t source = c.arg(0);
  uint32_t destination = c.arg(1);
  uint32_t s = c.arg(2) & 31u;
  uint32_t d = c.arg(3) & 31u;
  uint32_t renderer = ld32(guest_data::RendererObject);
  uint32_t w = ld16(renderer + RendererScreen::kWidth);
  uint32_t h = ld16(renderer + RendererScreen::kHeight);
  uint32_t source_width = w >> s;
  uint32_t source_height = h >> s;
  float width = static_cast<float>(static_cast<int32_t>(w >> d));
  float height = static_cast<float>(static_cast<int32_t>(h >> d));
  c.icall_std(site(1), guest_addr::Gfx_GetSurfaceLevel, destination, 0u);
  uint32_t level = c.g_eax;
  if (level == 0) {
    c.ret(16);
    return;
  }
  c.icall_this(site(2), guest_addr::Renderer_SetRenderTarget, ld32(guest_data::RendererObject),
               level, 0u);
  uint32_t flags = BlurTap::kFirstFlags;
  uint32_t tap = guest_data::BlurTapTable;
  float parameter;
  uint32_t bits = BlurTap::kParameterBits;
  std::memcpy(&parameter, &bits, sizeof parameter);
  for (;;) {
    float scale = ldf32(guest_data::BlurTapScale);
    float x = static_cast<float>(
        c.fprec(static_cast<double>(scale) * static_cast<double>(ldf32(tap + BlurTap::kX))));
    float y = static_cast<float>(
        c.fprec(static_cast<double>(scale) * static_cast<double>(ldf32(tap + BlurTap::kY))));
    c.icall_cdecl(site(3), guest_addr::RenderSubmit, source, x, y, width, height, flags, parameter,
                  source_width, source_height, 0.0f, 0.0f, ScreenCapture::kGrey);
    tap += BlurTap::kSize;
    flags |= BlurTap::kAdditive;
    if (!(static_cast<double>(ldf32(guest_data::Float_2F0D9C)) >
          static_cast<double>(ldf32(tap + BlurTap::kX))))
      break;
  }
  c.icall_std(site(4), guest_addr::Gfx_Release, level);
  c.ret(16);
}
