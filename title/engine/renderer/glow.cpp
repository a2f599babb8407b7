// The glow passes of the screen-pass object.
#include "title/engine/renderer/glow.h"
#include "runtime/core/guest.h"
#include "title/engine/renderer/blur.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/engine/renderer/screen_quad.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace {

// Reloads the renderer pointer and its 16-bit width at each call, so no copy of the size is held
// across guest calls.
uint32_t screen_width() { return ld16(ld32(guest_data::RendererObject) + RendererScreen::kWidth); }
uint32_t screen_height() {
  return ld16(ld32(guest_data::RendererObject) + RendererScreen::kHeight);
}

// RenderSubmit takes some of its sizes as float words and others as plain integers; this converts
// the float ones.
float as_float(uint32_t v) { return static_cast<float>(v); }

// A render state turned off through its shadow word.
void state_off(GuestContext& c, uint32_t ret, uint32_t state, uint32_t method) {
  uint32_t shadow = guest_data::RenderStateShadow + RenderStateShadow::kRenderStates + 4 * state;
  // A shadow word of 0 means the state is already off, so nothing is pushed.
  if (ld32(shadow) == 0) return;
  st32(shadow, 0u);
  // Gfx_PushMethod gets the method header in ECX and the value in EDX. The shadow word and the
  // Gfx_RenderStates entry are both set to 0 to agree with the value pushed.
  c.g_ecx = QuadState::kMethodHeader + method;
  c.g_edx = 0;
  c.icall(ret, guest_addr::Gfx_PushMethod);
  st32(guest_data::Gfx_RenderStates + 4 * state, 0u);
}

// An empty member gets a width x height texture, its level 0 opaque black row by row.
void ensure_texture(GuestContext& c, GuestSite site, uint32_t slot, uint32_t width,
                    uint32_t height) {
  if (ld32(slot) != 0) return;
  c.icall_cdecl(site(3), guest_addr::Renderer_CreateTexture, width, height, 1u,
                GlowTextures::kUsage, GlowTextures::kFormat, 0u, slot);
  uint32_t texture = ld32(slot);
  // Success is judged by the slot, not by a return value. After a failure the slot stays 0, which
  // the later passes test before they draw into the texture.
  if (texture == 0) return;
  GuestLocal lock(c, TextureLock::kSize);
  c.icall_std(site(4), guest_addr::Gfx_LockTextureRect, texture, 0u, lock.addr(), 0u,
              ScreenPassTexture::kLockNoWait);
  uint32_t texels = ld32(lock + TextureLock::kTexels);
  // A long chain shifts the width down to 0: at a screen width of 640, level 8 gets 160 >> 8 = 0
  // and has no row to fill.
  if (texels == 0 || static_cast<int32_t>(width) <= 0) return;
  // Rows lie width * 4 bytes apart with no padding: in a 160 x 120 texture, row 119 starts at byte
  // 119 * 640 = 76160.
  for (uint32_t row = 0; row < height; ++row)
    guest_fill32(texels + row * width * 4, GlowPass::kOpaque, width);
}

void release(GuestContext& c, uint32_t ret, uint32_t object) {
  if (object != 0) c.icall_std(ret, guest_addr::Gfx_Release, object);
}

}  // namespace

// this = ScreenPassObject, (count), stdcall: the alpha test and reference off, the textures made
// on first use, the back buffer reduced into +0xB8, then the rest from the second entry.
GUEST_FUNCTION(0x234D30, Renderer_DrawGlowPasses) {
  uint32_t self = c.g_ecx;
  uint32_t count = c.arg(0);
  state_off(c, site(1), QuadState::kAlphaTest, QuadState::kAlphaTestMethod);
  state_off(c, site(2), QuadState::kAlphaRef, QuadState::kAlphaRefMethod);

  if (count != 0) {
    // Each level halves the one before, rounding down. A 640 x 480 screen with count 5 gives 160 x
    // 120, 80 x 60, 40 x 30, 20 x 15 and 10 x 7.
    uint32_t w = screen_width() >> 2;
    uint32_t h = screen_height() >> 2;
    for (uint32_t i = 0; i < count; ++i) {
      ensure_texture(c, site, self + GlowTextures::kLevels + 4 * i, w, h);
      w >>= 1;
      h >>= 1;
    }
  }
  ensure_texture(c, site, self + GlowTextures::kSum, screen_width() >> 1, screen_height() >> 1);
  ensure_texture(c, site, self + GlowTextures::kReduced, (screen_width() >> 1) >> 1,
                 screen_height() >> 2);

  // The 12-byte frame goes directly below the return address, so the return address is at frame +
  // 12 and count at frame + 16, which is kCount. The second entry reads the frame by these offsets
  // and also removes it.
  c.g_esp -= GlowFrame::kSize;
  uint32_t frame = c.g_esp;
  st32(frame + GlowFrame::kSelf, self);
  c.icall(site(5), guest_addr::Gfx_GetDepthStencilSurface);
  st32(frame + GlowFrame::kDepth, c.g_eax);
  c.icall(site(6), guest_addr::Gfx_GetRenderTarget);
  st32(frame + GlowFrame::kColour, c.g_eax);
  c.icall_std(site(7), guest_addr::Gfx_GetBackBuffer, 0u);
  st32(self + ScreenPassObject::kBackBuffer, c.g_eax);
  uint32_t reduced = ld32(self + GlowTextures::kReduced);
  // A level of 0 tells the second entry to skip the reduction.
  uint32_t level = 0;
  if (reduced != 0) {  // no level of a texture that could not be made
    c.icall_std(site(8), guest_addr::Gfx_GetSurfaceLevel, reduced, 0u);
    level = c.g_eax;
  }
  c.g_eax = level;
  c.g_ecx = ld32(guest_data::RendererObject);
  // A plain C++ call that pushes no guest return address, so the second entry's own return is also
  // the return of this routine.
  Renderer_DrawGlowPassesTail();
}

// Entered with EAX = the reduced screen's level surface, ECX = the renderer and the glow's frame
// at ESP: the reduction drawn, the chain blurred and summed, the targets put back and the sum
// added over the screen. Returns as the glow does. A texture or surface that is missing is not
// drawn, asked for or released.
GUEST_FUNCTION(0x234F22, Renderer_DrawGlowPassesTail) {
  // EAX and ECX are read first because the guest calls below may overwrite them.
  uint32_t level = c.g_eax;
  uint32_t renderer = c.g_ecx;
  uint32_t frame = c.g_esp;
  uint32_t self = ld32(frame + GlowFrame::kSelf);
  uint32_t depth = ld32(frame + GlowFrame::kDepth);
  uint32_t colour = ld32(frame + GlowFrame::kColour);
  uint32_t count = ld32(frame + GlowFrame::kCount);

  if (level != 0) {
    c.icall_this(site(1), guest_addr::Renderer_SetRenderTarget, renderer, level, 0u);
    c.icall_cdecl(site(2), guest_addr::RenderSubmit, ld32(self + ScreenPassObject::kBackBuffer),
                  0.0f, 0.0f, as_float(screen_width() >> 2), as_float(screen_height() >> 2),
                  GlowPass::kReduceFlags, 0.0f, GlowPass::kScreenWidth, GlowPass::kScreenHeight,
                  0.0f, 0.0f, ScreenCapture::kGrey);
  }
  release(c, site(3), level);
  // Only the reference is given up: the member keeps the surface's address.
  release(c, site(4), ld32(self + ScreenPassObject::kBackBuffer));

  auto blur = [&](uint32_t ret, uint32_t source, uint32_t destination, uint32_t s, uint32_t d) {
    if (destination == 0) return;
    c.icall_this(ret, guest_addr::Renderer_BlurTexture, self, source, destination, s, d);
  };
  blur(site(5), ld32(self + GlowTextures::kReduced), ld32(self + GlowTextures::kLevels),
       GlowPass::kReducedBlurShift, GlowPass::kReducedBlurShift);
  // Level i is the screen size >> (i + 2), so source k - 2 has shift k and destination k - 1 has
  // shift k + 1. With count 5 this makes four blurs; with 0 or 1, none.
  for (uint32_t k = 2; k <= count; ++k) {
    blur(site(6), ld32(self + GlowTextures::kLevels + 4 * (k - 2)),
         ld32(self + GlowTextures::kLevels + 4 * (k - 1)), k, k + 1);
  }

  // The first level is drawn without kAdditive, so it does not add to the sum left from the
  // previous frame; the later ones add to it.
  uint32_t flags = GlowPass::kSumFlags;
  uint32_t sum = ld32(self + GlowTextures::kSum);
  if (sum != 0) {
    c.icall_std(site(7), guest_addr::Gfx_GetSurfaceLevel, sum, 0u);
    uint32_t sum_level = c.g_eax;
    if (sum_level != 0) {
      c.icall_this(site(8), guest_addr::Renderer_SetRenderTarget, ld32(guest_data::RendererObject),
                   sum_level, 0u);
      float width = as_float(screen_width() >> 1);
      float height = as_float(screen_height() >> 1);
      for (uint32_t i = 0; i < count; ++i) {
        // Recomputes the size ensure_texture was given for level i. The mask keeps the shift below
        // 32, as C++ leaves larger shifts of a 32-bit value undefined.
        uint32_t sw = (static_cast<uint32_t>(screen_width()) >> 2) >> (i & 31u);
        uint32_t sh = (static_cast<uint32_t>(screen_height()) >> 2) >> (i & 31u);
        c.icall_cdecl(site(9), guest_addr::RenderSubmit, ld32(self + GlowTextures::kLevels + 4 * i),
                      0.0f, 0.0f, width, height, flags, 0.5f, sw, sh, 0.0f, 0.0f,
                      ScreenCapture::kGrey);
        flags |= GlowPass::kAdditive;
      }
      release(c, site(10), sum_level);
    }
  }
  // Depends on count alone, so the last pass is additive even when the sum loop was skipped for
  // want of a texture.
  if (count != 0) flags |= GlowPass::kAdditive;

  // The saved targets must be bound again before the last submit, which draws to the screen and
  // not into the sum.
  c.icall_this(site(11), guest_addr::Renderer_SetRenderTarget, ld32(guest_data::RendererObject),
               colour, depth);
  // The colour's top byte is forced to FF: 0x12345678 becomes 0xFF345678.
  uint32_t tint =
      ld32(ld32(guest_data::CurrentConsole) + GlowPass::kConsoleColour) | GlowPass::kOpaque;
  c.icall_cdecl(site(12), guest_addr::RenderSubmit, sum, 0.0f, 0.0f,
                as_float(GlowPass::kScreenWidth), as_float(GlowPass::kScreenHeight),
                flags | GlowPass::kColourArgument, 0.5f, screen_width() >> 1, screen_height() >> 1,
                0.0f, 0.0f, tint);
  release(c, site(13), depth);
  release(c, site(14), colour);
  // ESP is back at the return address, so ret(4) also drops the count argument.
  c.g_esp += GlowFrame::kSize;
  c.ret(4);
}
