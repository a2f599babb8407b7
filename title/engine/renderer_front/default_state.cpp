// The renderer's baseline graphics state, set once after the device is created: every state is
// written through the render-state shadow, so only what differs reaches the library.
#include "runtime/core/guest.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// How one step writes its state.
enum class DefaultKind {
  kMethod,    // render state by an NV2A method
  kDeferred,  // render state marked dirty
  kStage,     // texture-stage state marked dirty
  kDepthMode,
  kControl,
  kOcclusion,  // render states written through a library routine
  kBorder,     // a stage's border colour through the library
  kTexture,    // a stage texture
};

struct DefaultStep {
  DefaultKind kind;
  uint32_t index;  // render state, or stage
  uint32_t word;   // texture-stage word, or the method
  uint32_t dirty;
  uint32_t value;
};

using K = DefaultKind;
namespace RS = RenderState;
namespace SS = StageState;
constexpr uint32_t kCombiner = GfxDirty::kCombiners;

// The steps, in order (rows that name several words are written word by word).
constexpr DefaultStep kDefaultSteps[] = {
    {K::kDepthMode, RS::kDepthMode, 0, 0, 2},
    {K::kMethod, RS::kDepthWrite, RS::kDepthWriteMethod, 0, 1},
    {K::kMethod, RS::kDepthFunc, RS::kDepthFuncMethod, 0, 0x203},
    {K::kMethod, GfxRenderState::kAlphaTestEnable, Nv2aState::kAlphaTestEnable, 0, 1},
    {K::kMethod, RS::kAlphaFunc, RS::kAlphaFuncMethod, 0, 0x204},
    {K::kMethod, RS::kAlphaRef, RS::kAlphaRefMethod, 0, 1},
    {K::kMethod, GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 0, 1},
    {K::kDeferred, GfxRenderState::kFogEnable, 0, GfxDirty::kFog, 0},
    {K::kMethod, RS::kBlendOp, RS::kBlendOpMethod, 0, 0x8006},
    {K::kMethod, GfxRenderState::kBlendSource, Nv2aState::kBlendSource, 0, 0x302},
    {K::kMethod, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination, 0, 0x303},
    {K::kMethod, RS::kBlendColour, RS::kBlendColourMethod, 0, 0xFFFFFFFF},
    {K::kControl, RS::kControl, 0, 0, 1},
    {K::kOcclusion, RS::kOcclusionCull, 0, 0, 1},
    {K::kDeferred, GfxRenderState::kDeferred103, 0, GfxDirty::kDeferred103, 0},
    {K::kStage, 0, SS::kColourArg1, kCombiner, 2},
    {K::kStage, 0, GfxStageState::kColourOperation, kCombiner, 5},
    {K::kStage, 0, SS::kColourArg2, kCombiner, 0},
    {K::kStage, 0, SS::kAlphaArg1, kCombiner, 2},
    {K::kStage, 0, GfxStageState::kAlphaOperation, kCombiner, 4},
    {K::kStage, 0, SS::kAlphaArg2, kCombiner, 0},
    {K::kStage, 0, SS::kMagFilter, 1, 2},
    {K::kStage, 0, SS::kMinFilter, 1, 2},
    {K::kStage, 0, SS::kMipFilter, 1, 2},
    {K::kStage, 0, SS::kAddressU, 1, 1},
    {K::kStage, 0, SS::kAddressV, 1, 1},
    {K::kStage, 1, SS::kColourArg1, kCombiner, 2},
    {K::kStage, 1, GfxStageState::kColourOperation, kCombiner, 4},
    {K::kStage, 1, SS::kColourArg2, kCombiner, 1},
    {K::kStage, 1, SS::kAlphaArg1, kCombiner, 2},
    {K::kStage, 1, GfxStageState::kAlphaOperation, kCombiner, 4},
    {K::kStage, 1, SS::kAlphaArg2, kCombiner, 1},
    {K::kStage, 1, SS::kAddressU, 2, 4},
    {K::kStage, 1, SS::kAddressV, 2, 4},
    {K::kBorder, 1, SS::kBorderColour, 0, 0xFFFFFFFF},
    {K::kStage, 1, SS::kMagFilter, 2, 2},
    {K::kStage, 1, SS::kMinFilter, 2, 2},
    {K::kStage, 1, SS::kMipFilter, 2, 2},
    {K::kTexture, 1, 0, 0, 0},
    {K::kTexture, 2, 0, 0, 0},
    {K::kBorder, 2, SS::kBorderColour, 0, 0},
    {K::kStage, 2, SS::kAddressU, 4, 4},
    {K::kStage, 2, SS::kAddressV, 4, 4},
    {K::kStage, 2, SS::kMagFilter, 4, 2},
    {K::kStage, 2, SS::kMinFilter, 4, 2},
    {K::kStage, 2, SS::kMipFilter, 4, 2},
    {K::kMethod, GfxRenderState::kBlendSource, Nv2aState::kBlendSource, 0, 0x302},
    {K::kMethod, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination, 0, 0x303},
    {K::kMethod, RS::kBlendOp, RS::kBlendOpMethod, 0, 0x8006},
    {K::kDeferred, RS::kLighting, 0, RS::kLightingDirty, 0},
    {K::kStage, 0, SS::kMipBias, 1, 0},
    {K::kMethod, RS::kDither, RS::kDitherMethod, 0, 0},
};

}  // namespace

// The baseline state, one shadowed write per step (nothing is sent for a state that already holds
// its value). Renderer method; no result.
GUEST_UNPLACED(Renderer_SetDefaultStates) {
  uint32_t n = 0;  // one call site per step that may call
  for (const DefaultStep& k : kDefaultSteps) {
    switch (k.kind) {
      case K::kMethod:
        shadow_set_method(c, site(++n), k.index, k.word, k.value);
        break;
      case K::kDeferred:
        shadow_set_deferred(k.index, k.dirty, k.value);
        break;
      case K::kStage:
        shadow_set_stage(k.index, k.word, k.dirty, k.value);
        break;
      case K::kDepthMode:
      case K::kControl:
      case K::kOcclusion: {
        ++n;
        if (ld32(shadow_render_state(k.index)) == k.value) break;
        st32(shadow_render_state(k.index), k.value);
        if (k.kind == K::kDepthMode) {
          c.icall_std(site(n), guest_addr::Gfx_SetZEnable, k.value);
        } else {
          c.ucall_std(site(n),
                      k.kind == K::kControl ? guest_unplaced::Gfx_SetControlState
                                            : guest_unplaced::Gfx_SetOcclusionCull,
                      k.value);
        }
        break;
      }
      case K::kBorder:
        ++n;
        if (ld32(shadow_stage_state(k.index, k.word)) == k.value) break;
        st32(shadow_stage_state(k.index, k.word), k.value);
        c.ucall_std(site(n), guest_unplaced::Gfx_SetTextureBorderColor, k.index, k.value);
        break;
      case K::kTexture:
        shadow_set_texture(c, site(++n), k.index, k.value);
        break;
    }
  }
  c.ret(0);
}
