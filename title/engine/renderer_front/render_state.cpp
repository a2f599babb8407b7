// The render-state shadow's capture and the renderer operations built on it: binding the built-in
// textures, the default textures with the colour write mask, the view rectangle with its
// vertex-program constants and scissor, the render target, and the release of every binding.
#include "title/engine/renderer_front/render_state.h"

#include "runtime/core/guest.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_renderer.h"

namespace {

// Rect {x, y, width, height} of s32 (the view and scissor rectangles).
constexpr uint32_t kRectX = 0;
constexpr uint32_t kRectY = 4;
constexpr uint32_t kRectWidth = 8;
constexpr uint32_t kRectHeight = 12;

// The vertex-program registers the view rectangle loads.
constexpr uint32_t kRegisterUnit = 168;
constexpr uint32_t kRegisterViewScale = 58;
constexpr uint32_t kRegisterViewOffset = 59;

// The library's surface description: width and height.
constexpr uint32_t kSurfaceDescWidth = 20;
constexpr uint32_t kSurfaceDescHeight = 24;
constexpr uint32_t kSurfaceDescSize = 28;

constexpr uint32_t kReleasedStreams = 10;
constexpr uint32_t kReleasedStages = 3;

// 32-bit signed arithmetic that wraps as the guest's does.
int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Loads one vertex-program register with four floats from a stack record (ECX = register,
// EDX = the record).
void load_register(GuestContext& c, uint32_t ret, uint32_t reg, const float (&v)[4]) {
  GuestLocal words(c, 16);
  for (uint32_t i = 0; i < 4; ++i) stf32(words + 4 * i, v[i]);
  c.g_ecx = reg;
  c.g_edx = words.addr();
  c.icall(ret, guest_addr::Gfx_SetVertexShaderConstant4);
}

}  // namespace

// stdcall (device): keeps the device and copies the library's 166 render states and words 0 to
// 30 of each stage's states; the stage textures stay as they are.
GUEST_UNPLACED(RenderStateShadow_Capture) {
  st32(guest_data::RenderStateShadowDevice, c.arg(0));
  guest_copy(shadow_render_state(0), guest_data::Gfx_RenderStates, 4 * GfxRenderState::kCount);
  for (uint32_t s = 0; s < RenderStateShadow::kStages; ++s) {
    guest_copy(shadow_stage_state(s, 0), library_stage_state(s, 0),
               4 * RenderStateShadow::kStageWordsCopied);
  }
  c.ret(4);
}

// The renderer's font texture at stage 0, through the shadow.
GUEST_UNPLACED(Renderer_BindFontTexture) {
  shadow_set_texture(c, site(1), 0, ld32(c.g_ecx + Renderer::kFontTexture));
  c.ret(0);
}

// The renderer's white texture at stage 0, through the shadow.
GUEST_UNPLACED(Renderer_BindWhiteTexture) {
  shadow_set_texture(c, site(1), 0, ld32(c.g_ecx + Renderer::kWhiteTexture));
  c.ret(0);
}

// Makes sure the colour write mask is red, green and blue; EAX = the white texture.
GUEST_FUNCTION(0x1CFEA0, Renderer_DefaultTextureA) {
  const uint32_t self = c.g_ecx;
  shadow_set_method(c, site(1), RenderState::kColourMask, RenderState::kColourMaskMethod,
                    RenderState::kColourMaskRgb);
  c.g_eax = ld32(self + Renderer::kWhiteTexture);
  c.ret(0);
}

// Makes sure the colour write mask is red, green and blue; EAX = the black texture.
GUEST_UNPLACED(Renderer_DefaultTextureB) {
  const uint32_t self = c.g_ecx;
  shadow_set_method(c, site(1), RenderState::kColourMask, RenderState::kColourMaskMethod,
                    RenderState::kColourMaskRgb);
  c.g_eax = ld32(self + Renderer::kBlackTexture);
  c.ret(0);
}

// (view rectangle, scissor rectangle or 0): without a scissor rectangle, loads the viewport
// constants from the view rectangle and uses it as the scissor; then the scissor, clamped to the
// render target, becomes the one inclusive scissor rectangle. The rectangles given are not
// changed. AL = 1; pops 8.
GUEST_FUNCTION(0x1D0E70, Renderer_SetViewport) {
  const uint32_t self = c.g_ecx;
  const uint32_t view = c.arg(0);
  uint32_t scissor = c.arg(1);
  if (scissor == 0) {
    const double x = lds32(view + kRectX);
    const double y = lds32(view + kRectY);
    const double w = lds32(view + kRectWidth);
    const double h = lds32(view + kRectHeight);
    const double half = ldf32(guest_data::FloatHalf);
    const double offset = ldf32(guest_data::PixelCentreOffset);
    const float unit = ldf32(guest_data::FloatOne);
    const float scale = static_cast<float>(c.fprec_mul(h, half));
    const float unit4[4] = {unit, unit, unit, unit};
    load_register(c, site(1), kRegisterUnit, unit4);
    const float scale4[4] = {scale, -scale, ldf32(guest_data::DepthRangeFactor), unit};
    load_register(c, site(2), kRegisterViewScale, scale4);
    const float offset4[4] = {
        static_cast<float>(c.fprec_add(c.fprec_add(x, c.fprec_mul(w, half)), offset)),
        static_cast<float>(c.fprec_add(c.fprec_add(y, c.fprec_mul(h, half)), offset)), 0.0f, 0.0f};
    load_register(c, site(3), kRegisterViewOffset, offset4);
    scissor = view;
  }
  int32_t x = lds32(scissor + kRectX);
  int32_t y = lds32(scissor + kRectY);
  int32_t w = lds32(scissor + kRectWidth);
  int32_t h = lds32(scissor + kRectHeight);
  const int32_t target_w = lds32(self + Renderer::kTargetWidth);
  const int32_t target_h = lds32(self + Renderer::kTargetHeight);
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (x > wrap_sub(target_w, 1)) x = wrap_sub(target_w, 1);
  if (y > wrap_sub(target_h, 1)) y = wrap_sub(target_h, 1);
  if (wrap_add(x, w) > target_w) w = wrap_sub(target_w, x);
  if (wrap_add(y, h) > target_h) h = wrap_sub(target_h, y);
  {
    GuestLocal rect(c, GfxClearRect::kSize);  // the library's rectangle {left, top, right, bottom}
    st32(rect + GfxClearRect::kX1, static_cast<uint32_t>(x));
    st32(rect + GfxClearRect::kY1, static_cast<uint32_t>(y));
    st32(rect + GfxClearRect::kX2, static_cast<uint32_t>(wrap_add(x, w)));
    st32(rect + GfxClearRect::kY2, static_cast<uint32_t>(wrap_add(y, h)));
    c.icall_std(site(4), guest_addr::Gfx_SetScissors, 1u, 0u, rect.addr());
  }
  c.set_al(1);
  c.ret(8);
}

// (colour surface, depth surface or 0): binds them, takes the colour surface's size as the
// render target rectangle and applies it as the view. EAX = 1; pops 8.
GUEST_FUNCTION(0x1D0FE0, Renderer_SetRenderTarget) {
  const uint32_t self = c.g_ecx;
  const uint32_t colour = c.arg(0);
  const uint32_t depth = c.arg(1);
  c.icall_std(site(1), guest_addr::Gfx_SetRenderTarget, colour, depth);
  {
    GuestLocal desc(c, kSurfaceDescSize);
    c.icall_std(site(2), guest_addr::Gfx_GetSurfaceDesc, colour, desc.addr());
    st32(self + Renderer::kTargetRect + kRectX, 0);
    st32(self + Renderer::kTargetRect + kRectY, 0);
    st32(self + Renderer::kTargetWidth, ld32(desc + kSurfaceDescWidth));
    st32(self + Renderer::kTargetHeight, ld32(desc + kSurfaceDescHeight));
  }
  c.call_this(site(3), Renderer_SetViewport, self, self + Renderer::kTargetRect, 0u);
  c.g_eax = 1;
  c.ret(8);
}

// Before device objects are released: waits for the GPU, unbinds the indices, the ten vertex
// streams and the textures of stages 0 to 2 (through the shadow), and the three palettes.
GUEST_UNPLACED(Renderer_ReleaseBindings) {
  uint32_t n = 0;
  c.ucall(site(++n), guest_unplaced::Gfx_BlockUntilIdle);
  c.icall_std(site(++n), guest_addr::Gfx_SetIndices, 0u, 0u);
  for (uint32_t i = 0; i < kReleasedStreams; ++i) {
    c.icall_std(site(++n), guest_addr::Gfx_SetStreamSource, i, 0u, 0u);
  }
  for (uint32_t s = 0; s < kReleasedStages; ++s) {
    ++n;
    if (ld32(shadow_stage_texture(s)) != 0) {
      st32(shadow_stage_texture(s), 0);
      c.icall_std(site(n), guest_addr::Gfx_SetTexture, s, 0u);
    }
  }
  for (uint32_t s = 0; s < kReleasedStages; ++s) {
    c.icall_std(site(++n), guest_addr::Gfx_SetPalette, s, 0u);
  }
  c.ret(0);
}
