// Around each frame: the presentation interval for the target rate, the screen-space offset, the
// optional clear, presenting, the vertical-blank wait, the safe-area outline and gamma ramp of the
// frame overlay, and one screen-space line.
#include "runtime/core/guest.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/common/layouts.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/vertex_records.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kPresentImmediate = 0x80000000;
constexpr uint8_t kDebugClear = 0x1;  // RendererDebugFlags
constexpr uint8_t kDebugGamma = 0x2;
constexpr uint32_t kClearColourDepth = 0xF1;
constexpr uint32_t kGammaEntries = 256;
constexpr uint32_t kLineVertexSize = 16;
constexpr uint32_t kLineSpecialProgram = 5;
constexpr uint32_t kPrimitiveLines = 2;
constexpr uint32_t kLineDepthOff = 0;
constexpr uint32_t kLineDepthW = 2;
constexpr int32_t kLineViewWidth = 640;
constexpr int32_t kLineViewHeight = 480;

// A colour {red, green, blue, alpha} in memory order as the word alpha << 24 | red << 16 |
// green << 8 | blue.
uint32_t rgba_colour_word(uint32_t rgba_bytes) {
  const uint32_t r = rgba_bytes & 0xFF, g = (rgba_bytes >> 8) & 0xFF, b = (rgba_bytes >> 16) & 0xFF,
                 a = rgba_bytes >> 24;
  return a << 24 | r << 16 | g << 8 | b;
}

// The presentation interval for the target rate at the refresh rate: every blank, every second
// (30 at 60 Hz, 25 at 50 Hz) or every fourth (15 at 60 Hz, up to 15 at 50 Hz).
uint32_t interval_for(uint32_t refresh, int32_t target) {
  if (refresh == 60) {
    if (target == 30) return 2;
    if (target == 15) return 4;
  } else if (refresh == 50) {
    if (target == 25) return 2;
    if (target >= 0 && target <= 15) return 4;
  }
  return 1;
}

void line_set_depth_mode(GuestContext& c, uint32_t ret, uint32_t mode) {
  if (ld32(shadow_render_state(RenderState::kDepthMode)) == mode) return;
  st32(shadow_render_state(RenderState::kDepthMode), mode);
  c.icall_std(ret, guest_addr::Gfx_SetZEnable, mode);
}

void send_ramp(GuestContext& c, uint32_t ret, const uint8_t (&ramp)[3][kGammaEntries]) {
  GuestLocal record(c, 3 * kGammaEntries);
  for (uint32_t ch = 0; ch < 3; ++ch)
    for (uint32_t i = 0; i < kGammaEntries; ++i) st8(record + ch * kGammaEntries + i, ramp[ch][i]);
  c.ucall_std(ret, guest_unplaced::Gfx_SetGammaRamp, 0u, record.addr());
}

}  // namespace

// Before the frame: the presentation interval follows the pacing and the target rate, then either
// the debug clear or the screen-space offset kept in step. EAX = 1.
GUEST_UNPLACED(Renderer_PrepareFrame) {
  const uint32_t self = c.g_ecx;
  const uint8_t sync = ld8(self + RendererBase::kVblankSync);
  const uint32_t interval = ld32(self + Renderer::kPresentationInterval);
  const uint32_t target_at = unplaced_datum(guest_unplaced_data::TargetFrameRate);
  if (sync == 0) {
    if (interval != kPresentImmediate) {
      st32(self + Renderer::kPresentationInterval, kPresentImmediate);
      c.ucall_std(site(1), guest_unplaced::Gfx_Reset, self + Renderer::kPresentParams);
    }
  } else if (sync == 1) {
    const int32_t target = lds32(target_at);
    if (interval == kPresentImmediate || target != lds32(self + Renderer::kLastTargetRate)) {
      const uint32_t next = interval_for(ld32(self + Renderer::kRefreshRate), target);
      st32(self + Renderer::kLastTargetRate, static_cast<uint32_t>(target));
      st32(self + Renderer::kPresentationInterval, next);
      c.ucall_std(site(2), guest_unplaced::Gfx_Reset, self + Renderer::kPresentParams);
    }
  }
  if ((ld8(unplaced_datum(guest_unplaced_data::RendererDebugFlags)) & kDebugClear) != 0) {
    c.ucall_std(site(3), guest_unplaced::Gfx_Clear, 0u, 0u, kClearColourDepth,
                rgba_colour_word(ld32(unplaced_datum(guest_unplaced_data::ClearColour))),
                ldf32(guest_data::FloatOne), 0u);
  } else {
    GuestLocal offset(c, 8);
    c.ucall_std(site(4), guest_unplaced::Gfx_GetScreenSpaceOffset, offset + WordPair::kFirst,
                offset + WordPair::kSecond);
    const float want_x = ldf32(self + Renderer::kScreenOffsetX);
    const float want_y = ldf32(self + Renderer::kScreenOffsetY);
    if (!(ldf32(offset + WordPair::kFirst) == want_x) ||
        !(ldf32(offset + WordPair::kSecond) == want_y)) {
      c.ucall_std(site(5), guest_unplaced::Gfx_SetScreenSpaceOffset, want_x, want_y);
    }
  }
  c.g_eax = 1;
  c.ret(0);
}

// Shows the frame. EAX = 1.
GUEST_UNPLACED(Renderer_Present) {
  c.ucall_std(site(1), guest_unplaced::Gfx_Swap, 0u);
  c.g_eax = 1;
  c.ret(0);
}

// Waits for a vertical blank when presentation itself does not (immediate presentation).
GUEST_UNPLACED(Renderer_WaitForVerticalBlank) {
  if (ld32(c.g_ecx + Renderer::kPresentationInterval) == kPresentImmediate) {
    c.ucall(site(1), guest_unplaced::Gfx_BlockUntilVerticalBlank);
  }
  c.ret(0);
}

// The end-of-frame overlay: the safe area outlined in white when asked, and the gamma ramp from
// the three gains while the debug flag asks for it (the identity ramp once when it stops). EAX = 1.
GUEST_UNPLACED(Renderer_DrawFrameOverlay) {
  const uint32_t self = c.g_ecx;
  if (ld8(self + RendererBase::kShowSafeArea) != 0) {
    // 32-bit arithmetic that wraps as the guest's does.
    const uint32_t ox = ld32(guest_data::ScreenOffsetX);
    const uint32_t oy = ld32(guest_data::ScreenOffsetY);
    const uint32_t sx = ld32(self + RendererBase::kSafeLeft);
    const uint32_t sy = ld32(self + RendererBase::kSafeTop);
    const uint32_t xl = sx + ox;
    const uint32_t yt = sy + oy;
    const uint32_t xr = sx + ld32(self + RendererBase::kSafeWidth) - 1 + ox;
    const uint32_t yb = sy + ld32(self + RendererBase::kSafeHeight) - 1 + oy;
    const uint32_t lines[4][4] = {
        {xl, yt, xr, yt}, {xr, yt, xr, yb}, {xr, yb, xl, yb}, {xl, yb, xl, yt}};
    uint32_t n = 0;
    for (const auto& l : lines) {
      c.call_cdecl(site(++n), Renderer_DrawScreenLine, 0xFFFFFFFFu, l[0], l[1], l[2], l[3]);
    }
  }
  uint8_t ramp[3][kGammaEntries];
  if ((ld8(unplaced_datum(guest_unplaced_data::RendererDebugFlags)) & kDebugGamma) != 0) {
    const float gamma_max = ldf32(unplaced_datum(guest_unplaced_data::GammaMax));
    for (uint32_t ch = 0; ch < 3; ++ch) {
      const float gain = ldf32(guest_data::RendererScales + 4 * ch);
      for (uint32_t i = 0; i < kGammaEntries; ++i) {
        float v = static_cast<float>(i) * gain;
        if (v > gamma_max) v = gamma_max;
        ramp[ch][i] = static_cast<uint8_t>(sse_cvt_to_int32(v, 0, true));
      }
    }
    send_ramp(c, site(5), ramp);
    st8(self + Renderer::kGammaRampActive, 1);
  } else if (ld8(self + Renderer::kGammaRampActive) != 0) {
    for (uint32_t ch = 0; ch < 3; ++ch)
      for (uint32_t i = 0; i < kGammaEntries; ++i) ramp[ch][i] = static_cast<uint8_t>(i);
    send_ramp(c, site(6), ramp);
    st8(self + Renderer::kGammaRampActive, 0);
  }
  c.g_eax = 1;
  c.ret(0);
}

// The renderer's end of frame: the overlay, presentation, then the vertical-blank wait. How the
// three combine is this project's choice; the overlay goes before the frame is shown.
GUEST_UNPLACED(Renderer_FinishFrame) {
  const uint32_t self = c.g_ecx;
  c.call_this(site(1), Renderer_DrawFrameOverlay, self);
  c.call_this(site(2), Renderer_Present, self);
  c.call_this(site(3), Renderer_WaitForVerticalBlank, self);
  c.g_eax = 1;
  c.ret(0);
}

// cdecl (colour {red, green, blue, alpha} by value, x1, y1, x2, y2): one screen-space line with
// depth off, over the 640 x 480 view, untextured; the depth mode goes back to w-buffering.
GUEST_UNPLACED(Renderer_DrawScreenLine) {
  const uint32_t colour = rgba_colour_word(c.arg(0));
  const float x1 = static_cast<float>(static_cast<int32_t>(c.arg(1)));
  const float y1 = static_cast<float>(static_cast<int32_t>(c.arg(2)));
  const float x2 = static_cast<float>(static_cast<int32_t>(c.arg(3)));
  const float y2 = static_cast<float>(static_cast<int32_t>(c.arg(4)));
  line_set_depth_mode(c, site(1), kLineDepthOff);
  const uint32_t vertices = unplaced_datum(guest_unplaced_data::LineVertices);
  const uint32_t near_depth = ld32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionNearDepth);
  stf32(vertices + LineVertex::kX, x1);
  stf32(vertices + LineVertex::kY, y1);
  st32(vertices + LineVertex::kZ, near_depth);
  st32(vertices + LineVertex::kColour, colour);
  stf32(vertices + kLineVertexSize + LineVertex::kX, x2);
  stf32(vertices + kLineVertexSize + LineVertex::kY, y2);
  st32(vertices + kLineVertexSize + LineVertex::kZ, near_depth);
  st32(vertices + kLineVertexSize + LineVertex::kColour, colour);
  {
    GuestLocal rect(c, 16);
    st32(rect + ViewRect::kX, 0);
    st32(rect + ViewRect::kY, 0);
    st32(rect + ViewRect::kWidth, static_cast<uint32_t>(kLineViewWidth));
    st32(rect + ViewRect::kHeight, static_cast<uint32_t>(kLineViewHeight));
    c.icall_this(site(2), guest_addr::Renderer_SetViewport, ld32(guest_data::RendererObject),
                 rect.addr(), 0u);
  }
  shadow_set_texture(c, site(3), 0, 0);
  shadow_set_texture(c, site(4), 1, 0);
  c.ucall_std(site(5), guest_unplaced::VertexProgramSet_SelectSpecial, kLineSpecialProgram);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 1);
  shadow_set_method(c, site(6), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  shadow_set_method(c, site(7), RenderState::kAlphaRef, RenderState::kAlphaRefMethod, 1);
  shadow_set_method(c, site(8), RenderState::kBlendOp, RenderState::kBlendOpMethod, 0x8006);
  shadow_set_method(c, site(9), GfxRenderState::kBlendSource, Nv2aState::kBlendSource, 0x302);
  shadow_set_method(c, site(10), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    0x303);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 1);
  c.icall_std(site(11), guest_addr::Gfx_DrawVerticesUP, kPrimitiveLines, 2u, vertices,
              kLineVertexSize);
  line_set_depth_mode(c, site(12), kLineDepthW);
  c.ret(0);
}
