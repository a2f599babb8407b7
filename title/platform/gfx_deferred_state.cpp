// Stand-in for the graphics library's deferred-state flush: before a draw, the states callers
// have only stored and marked (sampler states of a stage, the stage operations, fog) become NV2A
// methods, so the GPU draws with them.
#include "title/platform/gfx_deferred_state.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_state.h"
#include "title/platform/gfx_texture_stage.h"
#include "title/symbols/platform.h"

namespace {

namespace CP = Nv2aCombinerProgram;

uint32_t stage_word(uint32_t stage, uint32_t word) {
  return ld32(gfx_stage_state_address(stage, word));
}

// An operation word of 0 (never given) leaves the stage off, as disable does.
bool stage_off(uint32_t op) { return op == 0 || op == GfxStageOp::kDisable; }

// The combiner register an argument names in stage s, with its modifiers as an input byte.
// Alpha inputs always read the register's alpha.
uint32_t stage_input(uint32_t stage, uint32_t arg, bool alpha) {
  uint32_t reg = CP::kZero;
  switch (arg & GfxStageArg::kSourceMask) {
    case GfxStageArg::kDiffuse: reg = CP::kDiffuse; break;
    case GfxStageArg::kCurrent: reg = stage == 0 ? CP::kDiffuse : CP::kSpare0; break;
    case GfxStageArg::kTexture: reg = CP::kTexture0 + stage; break;
    case GfxStageArg::kFactor: reg = CP::kConstant0; break;
    case GfxStageArg::kSpecular: reg = CP::kSpecular; break;
    case GfxStageArg::kTemporary: reg = CP::kSpare1; break;
    default: break;
  }
  if (alpha || (arg & GfxStageArg::kAlphaReplicate) != 0) reg |= CP::kAlphaComponent;
  if ((arg & GfxStageArg::kComplement) != 0) reg |= CP::kInvert;
  return reg;
}

struct CombinerStage {
  uint32_t input;
  uint32_t output;
};

uint32_t inputs(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

// One half (colour or alpha) of a stage: op on (arg1, arg2) into spare 0. Operations the
// combiners cannot express in one stage take the modulate form.
CombinerStage combine(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha) {
  uint32_t one = CP::kOne | (alpha ? CP::kAlphaComponent : 0u);
  uint32_t x = stage_input(stage, arg1, alpha);
  uint32_t y = stage_input(stage, arg2, alpha);
  uint32_t to_ab = CP::kSpare0 << CP::kProductAbShift;
  uint32_t to_sum = CP::kSpare0 << CP::kSumShift;
  auto scaled = [](uint32_t out, uint32_t operation) { return out | operation << CP::kOperationShift; };
  // The alpha of a source as a blend weight, and its complement.
  auto blend = [&](uint32_t reg) {
    uint32_t w = reg | CP::kAlphaComponent;
    return CombinerStage{inputs(x, w, y, w | CP::kInvert), to_sum};
  };
  switch (op) {
    case GfxStageOp::kSelectArgument1: return {inputs(x, one, 0, 0), to_ab};
    case GfxStageOp::kSelectArgument2: return {inputs(y, one, 0, 0), to_ab};
    case GfxStageOp::kModulate2x: return {inputs(x, y, 0, 0), scaled(to_ab, CP::kScale2)};
    case GfxStageOp::kModulate4x: return {inputs(x, y, 0, 0), scaled(to_ab, CP::kScale4)};
    case GfxStageOp::kAdd: return {inputs(x, one, y, one), to_sum};
    case GfxStageOp::kAddSigned: return {inputs(x, one, y, one), scaled(to_sum, CP::kBias)};
    case GfxStageOp::kAddSigned2x: return {inputs(x, one, y, one), scaled(to_sum, CP::kBiasScale2)};
    case GfxStageOp::kSubtract:
      // The second argument negated (its complement modifier does not combine with that).
      return {inputs(x, one, (y & ~CP::kMappingMask) | CP::kNegate, one), to_sum};
    case GfxStageOp::kAddSmooth:
      // arg1 + arg2 (1 - arg1)
      return {inputs(x, one, y, (x & ~CP::kMappingMask) | CP::kInvert), to_sum};
    case GfxStageOp::kBlendDiffuseAlpha: return blend(CP::kDiffuse);
    case GfxStageOp::kBlendTextureAlpha: return blend(CP::kTexture0 + stage);
    case GfxStageOp::kBlendFactorAlpha: return blend(CP::kConstant0);
    case GfxStageOp::kBlendCurrentAlpha: return blend(stage == 0 ? CP::kDiffuse : CP::kSpare0);
    default: return {inputs(x, y, 0, 0), to_ab};
  }
}

// The library's minification filter with its mip filter folded in, as the NV2A codes it:
// 1 point, 2 linear; + 2 with point mip levels, + 4 with linear ones.
uint32_t min_filter(uint32_t min, uint32_t mip) {
  uint32_t base = min >= 2 ? 2u : 1u;
  if (mip == 1) return base + 2;
  if (mip >= 2) return base + 4;
  return base;
}

// The stage program: a 2D texture for each enabled stage that has one bound.
uint32_t stage_program(uint32_t stages) {
  uint32_t program = 0;
  uint32_t textures = unplaced_datum(guest_unplaced_data::Gfx_StageTextures);
  for (uint32_t s = 0; s < stages && s < Nv2aTexture::kStages; ++s)
    if (ld32(textures + 4 * s) != 0) program |= CP::kTexture2d << (CP::kStageProgramBits * s);
  return program;
}

}  // namespace

// No arguments: the deferred states marked in the library's dirty word are pushed and their bits
// cleared; other bits stay. Sampler states of stage s (bit 1 << s): addressing and filters. The
// stage operations (bit 0x800): without a pixel shader, one combiner stage per enabled texture
// stage (up to the first disabled one; at least one, which passes the diffuse colour when stage
// 0 is off) leaving its result in spare 0, the final combiner, the stage count and which
// stages sample a texture; a pixel shader brings its own program. Fog (bit 0x2000): enable, and
// with fog on the vertex program's fog value as the factor; the final combiner blends the fog
// colour in by it (with fog off the output is spare 0 as it stands).
GUEST_UNPLACED(Gfx_ApplyDeferredStates) {
  uint32_t dirty = ld32(guest_data::Gfx_DirtyFlags);
  uint32_t applied = 0;
  for (uint32_t s = 0; s < Nv2aTexture::kStages; ++s) {
    if ((dirty & (1u << s)) == 0) continue;
    uint32_t base = Nv2aTexture::kStage + s * Nv2aTexture::kStageStride;
    gfx_push_method(c, site(1), base + Nv2aDeferred::kTextureAddress,
                  stage_word(s, GfxStageWord::kAddressU) |
                      stage_word(s, GfxStageWord::kAddressV) << Nv2aDeferred::kAddressVShift);
    uint32_t min = min_filter(stage_word(s, GfxStageWord::kMinFilter),
                              stage_word(s, GfxStageWord::kMipFilter));
    uint32_t mag = stage_word(s, GfxStageWord::kMagFilter) >= 2 ? 2u : 1u;
    gfx_push_method(c, site(2), base + Nv2aDeferred::kTextureFilter,
                  min << Nv2aDeferred::kMinFilterShift | mag << Nv2aDeferred::kMagFilterShift);
    applied |= 1u << s;
  }
  bool fog = ld32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogEnable) != 0;
  if ((dirty & GfxDirty::kFog) != 0) {
    gfx_push_method(c, site(3), Nv2aDeferred::kFogEnable, fog ? 1u : 0u);
    if (fog) {
      gfx_push_method(c, site(4), Nv2aDeferred::kFogMode, Nv2aDeferred::kFogLinearAbsolute);
      gfx_push_method(c, site(5), Nv2aDeferred::kFogBias, Nv2aDeferred::kFloatOne);
      gfx_push_method(c, site(6), Nv2aDeferred::kFogScale, Nv2aDeferred::kFloatOne);
    }
    applied |= GfxDirty::kFog;
  }
  bool shader = ld32(unplaced_datum(guest_unplaced_data::Gfx_CurrentPixelShader)) != 0;
  if ((dirty & (GfxDirty::kCombiners | GfxDirty::kFog)) != 0 && !shader) {
    if ((dirty & GfxDirty::kCombiners) != 0) {
      uint32_t stages = 0;
      for (uint32_t s = 0; s < Nv2aTexture::kStages; ++s) {
        uint32_t op = stage_word(s, GfxStageWord::kColourOperation);
        if (stage_off(op)) break;
        CombinerStage colour =
            combine(s, op, stage_word(s, GfxStageWord::kColourArgument1),
                    stage_word(s, GfxStageWord::kColourArgument2), false);
        // An alpha half that is off passes on the alpha the stages before made.
        uint32_t alpha_op = stage_word(s, GfxStageWord::kAlphaOperation);
        CombinerStage alpha =
            stage_off(alpha_op)
                ? combine(s, GfxStageOp::kSelectArgument1, GfxStageArg::kCurrent, 0, true)
                : combine(s, alpha_op, stage_word(s, GfxStageWord::kAlphaArgument1),
                          stage_word(s, GfxStageWord::kAlphaArgument2), true);
        gfx_push_method(c, site(7), CP::kColourInput + 4 * s, colour.input);
        gfx_push_method(c, site(8), CP::kAlphaInput + 4 * s, alpha.input);
        gfx_push_method(c, site(9), CP::kColourOutput + 4 * s, colour.output);
        gfx_push_method(c, site(10), CP::kAlphaOutput + 4 * s, alpha.output);
        ++stages;
      }
      uint32_t program = stage_program(stages);
      if (stages == 0) {
        CombinerStage colour = combine(0, GfxStageOp::kSelectArgument1, GfxStageArg::kDiffuse, 0,
                                       false);
        CombinerStage alpha = combine(0, GfxStageOp::kSelectArgument1, GfxStageArg::kDiffuse, 0,
                                      true);
        gfx_push_method(c, site(7), CP::kColourInput, colour.input);
        gfx_push_method(c, site(8), CP::kAlphaInput, alpha.input);
        gfx_push_method(c, site(9), CP::kColourOutput, colour.output);
        gfx_push_method(c, site(10), CP::kAlphaOutput, alpha.output);
        stages = 1;
      }
      gfx_push_method(c, site(11), CP::kControl, stages);
      gfx_push_method(c, site(12), CP::kStageProgram, program);
    }
    uint32_t spare0 = CP::kSpare0;
    uint32_t final0 = fog ? inputs(CP::kFog | CP::kAlphaComponent, spare0, CP::kFog, CP::kZero) : 0u;
    uint32_t final1 = fog ? inputs(0, 0, spare0 | CP::kAlphaComponent, 0) : 0u;
    gfx_push_method(c, site(13), CP::kFinal0, final0);
    gfx_push_method(c, site(14), CP::kFinal1, final1);
  }
  applied |= dirty & GfxDirty::kCombiners;
  st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) & ~applied);
  c.ret(0);
}
