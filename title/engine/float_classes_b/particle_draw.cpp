// The draw entry of a particle node (quads in the second render pass, models in the first) and the
// blend state its quads are drawn with.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// ParticleNode, the fields its draw entry reads.
namespace ParticleDraw {
inline constexpr uint32_t kPackage = 16;    // PackageRef: the PackageFile first
inline constexpr uint32_t kDrawKind = 100;  // 0 quads, else models
inline constexpr uint32_t kFlags = 120;     // u16; low byte 0x08 additive, 0x10 reverse-subtract
inline constexpr uint32_t kItems = 440;     // non-zero for anything to be drawn
inline constexpr uint8_t kAdditive = 0x08;
inline constexpr uint8_t kReverseSubtract = 0x10;
inline constexpr uint32_t kQuadPass = 1;
inline constexpr uint32_t kModelPass = 0;
}  // namespace ParticleDraw

// The renderer object, as this entry uses it.
namespace ParticleRenderer {
inline constexpr uint32_t kDrawWord = 156;  // handed to the draw routines, not read by them
inline constexpr uint32_t kSlotEnd = 6;
inline constexpr uint32_t kSlotBegin = 8;
}  // namespace ParticleRenderer

inline constexpr uint32_t kBlendEquationAdd = 0x8006;
inline constexpr uint32_t kBlendEquationReverseSubtract = 0x800B;
inline constexpr uint32_t kFactorOne = 1;
inline constexpr uint32_t kFactorSourceAlpha = 0x302;
inline constexpr uint32_t kFactorOneMinusSourceAlpha = 0x303;

}  // namespace

// Depth writes off, no alpha reference, no culling, alpha test and blending on, then the blend by
// the node's flags; each state only when the renderer's shadow holds another value.
GUEST_FUNCTION(0x2178F0, ParticleNode_SetBlendState) {
  uint8_t flags = static_cast<uint8_t>(ld16(c.g_ecx + ParticleDraw::kFlags));
  shadow_set_method(c, site(1), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 0);
  shadow_set_method(c, site(2), RenderState::kAlphaRef, RenderState::kAlphaRefMethod, 0);
  if (ld32(shadow_render_state(RenderState::kCullMode)) != 0) {
    st32(shadow_render_state(RenderState::kCullMode), 0);
    c.icall_std(site(3), guest_addr::Gfx_SetCullMode, 0u);
  }
  shadow_set_method(c, site(4), GfxRenderState::kAlphaTestEnable, Nv2aState::kAlphaTestEnable, 1);
  shadow_set_method(c, site(5), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  shadow_set_method(c, site(6), RenderState::kBlendOp, RenderState::kBlendOpMethod, kBlendEquationAdd);
  shadow_set_method(c, site(7), GfxRenderState::kBlendSource, Nv2aState::kBlendSource, kFactorSourceAlpha);
  shadow_set_method(c, site(8), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    kFactorOneMinusSourceAlpha);
  if ((flags & ParticleDraw::kAdditive) != 0)
    shadow_set_method(c, site(9), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination, kFactorOne);
  if ((flags & ParticleDraw::kReverseSubtract) != 0) {
    shadow_set_method(c, site(10), RenderState::kBlendOp, RenderState::kBlendOpMethod, kBlendEquationReverseSubtract);
    shadow_set_method(c, site(11), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination, kFactorOne);
  }
  c.ret(4);
}

// The renderer's end slot runs on every call that finds the node's data loaded and items to draw.
GUEST_FUNCTION(0x219850, ParticleNode_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t pass = c.arg(0);
  uint32_t renderer = ld32(guest_data::RendererObject);
  uint32_t word = ld32(renderer + ParticleRenderer::kDrawWord);
  uint32_t root = package_file_root(ld32(self + ParticleDraw::kPackage));
  if (root == 0 || ld32(self + ParticleDraw::kItems) == 0) {
    c.ret(4);
    return;
  }
  if (ld32(self + ParticleDraw::kDrawKind) != 0) {
    if (pass == ParticleDraw::kModelPass) c.icall_this(site(1), guest_addr::ParticleNode_DrawModels, self, word, root);
  } else if (pass == ParticleDraw::kQuadPass) {
    c.vcall(site(2), renderer, ParticleRenderer::kSlotBegin);
    c.call_this(site(3), ParticleNode_SetBlendState, self, 0u);
    c.icall_this(site(4), guest_addr::ParticleNode_DrawBillboards, self, word, root);
  }
  c.vcall(site(5), renderer, ParticleRenderer::kSlotEnd);
  c.ret(4);
}
