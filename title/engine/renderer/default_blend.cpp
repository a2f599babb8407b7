// The renderer's default blend state: alpha blending with source alpha over one minus source
// alpha, alpha testing on, stage 0's default operations and deferred render state 103 off. Every
// write goes through the state shadow and costs nothing when the shadow already holds the value.
#include "title/engine/renderer/default_blend.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

// A render state carried by its own NV2A method: shadow, method, library copy.
void blend_method_state(GuestContext& c, GuestSite site, int n, uint32_t shadow, uint32_t state,
                        uint32_t method, uint32_t value) {
  uint32_t word = shadow + RenderStateShadow::kRenderStates + 4 * state;
  if (ld32(word) == value) return;
  st32(word, value);
  c.g_ecx = Nv2aVertexArray::kOneWordHeader | method;
  c.g_edx = value;
  c.icall(site(n), guest_addr::Gfx_PushMethod);
  st32(guest_data::Gfx_RenderStates + 4 * state, value);
}

// A deferred state: shadow, the library's dirty bits, then its copy.
void blend_deferred_state(uint32_t word, uint32_t library_word, uint32_t dirty, uint32_t value) {
  if (ld32(word) == value) return;
  st32(word, value);
  st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | dirty);
  st32(library_word, value);
}

}  // namespace

// On the state shadow.
GUEST_UNPLACED(RenderStateShadow_SetDefaultBlend) {
  uint32_t shadow = c.g_ecx;
  blend_method_state(c, site, 1, shadow, GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  blend_method_state(c, site, 2, shadow, GfxRenderState::kAlphaTestEnable,
                     Nv2aState::kAlphaTestEnable, 1);
  blend_method_state(c, site, 3, shadow, GfxRenderState::kBlendSource, Nv2aState::kBlendSource,
                     DefaultBlend::kSourceAlpha);
  blend_method_state(c, site, 4, shadow, GfxRenderState::kBlendDestination,
                     Nv2aState::kBlendDestination, DefaultBlend::kInverseSourceAlpha);
  uint32_t stage0 = shadow + RenderStateShadow::kStageStates;
  blend_deferred_state(stage0 + 4 * GfxStageState::kAlphaOperation,
                       guest_data::Gfx_TextureStageStates + 4 * GfxStageState::kAlphaOperation,
                       GfxDirty::kCombiners, DefaultBlend::kAlphaOperation);
  blend_deferred_state(stage0 + 4 * GfxStageState::kColourOperation,
                       guest_data::Gfx_TextureStageStates + 4 * GfxStageState::kColourOperation,
                       GfxDirty::kCombiners, DefaultBlend::kColourOperation);
  blend_deferred_state(shadow + RenderStateShadow::kRenderStates + 4 * GfxRenderState::kDeferred103,
                       guest_data::Gfx_RenderStates + 4 * GfxRenderState::kDeferred103,
                       GfxDirty::kDeferred103, 0);
  c.ret(0);
}
