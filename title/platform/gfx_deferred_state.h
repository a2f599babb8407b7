// The graphics library's deferred states: texture-stage and fog states that callers store in the
// library's copies and mark with a dirty bit, turned into NV2A methods before the next draw.
#pragma once

#include <cstdint>

// Words of one stage in the library's texture-stage states (the sampler words carry the stage's
// own dirty bit, the operation words the combiners' bit).
namespace GfxStageWord {
inline constexpr uint32_t kAddressU = 0;
inline constexpr uint32_t kAddressV = 1;
inline constexpr uint32_t kMagFilter = 3;
inline constexpr uint32_t kMinFilter = 4;
inline constexpr uint32_t kMipFilter = 5;
inline constexpr uint32_t kColourOperation = 12;
inline constexpr uint32_t kColourArgument1 = 14;
inline constexpr uint32_t kColourArgument2 = 15;
inline constexpr uint32_t kAlphaOperation = 16;
inline constexpr uint32_t kAlphaArgument1 = 18;
inline constexpr uint32_t kAlphaArgument2 = 19;
inline constexpr uint32_t kBorderColour = 29;
}  // namespace GfxStageWord

// The stage operations the library turns into combiner stages.
namespace GfxStageOp {
inline constexpr uint32_t kDisable = 1;
inline constexpr uint32_t kSelectArgument1 = 2;
inline constexpr uint32_t kSelectArgument2 = 3;
inline constexpr uint32_t kModulate = 4;
inline constexpr uint32_t kModulate2x = 5;
inline constexpr uint32_t kModulate4x = 6;
inline constexpr uint32_t kAdd = 7;
inline constexpr uint32_t kAddSigned = 8;
inline constexpr uint32_t kAddSigned2x = 9;
inline constexpr uint32_t kSubtract = 10;
inline constexpr uint32_t kAddSmooth = 11;
inline constexpr uint32_t kBlendDiffuseAlpha = 12;
inline constexpr uint32_t kBlendTextureAlpha = 13;
inline constexpr uint32_t kBlendFactorAlpha = 14;
inline constexpr uint32_t kBlendCurrentAlpha = 16;
}  // namespace GfxStageOp

// A stage argument: the source in the low bits, then two modifiers.
namespace GfxStageArg {
inline constexpr uint32_t kDiffuse = 0;
inline constexpr uint32_t kCurrent = 1;
inline constexpr uint32_t kTexture = 2;
inline constexpr uint32_t kFactor = 3;
inline constexpr uint32_t kSpecular = 4;
inline constexpr uint32_t kTemporary = 5;
inline constexpr uint32_t kSourceMask = 0xF;
inline constexpr uint32_t kComplement = 0x10;
inline constexpr uint32_t kAlphaReplicate = 0x20;
}  // namespace GfxStageArg

// NV2A register-combiner methods and the words they take.
namespace Nv2aCombinerProgram {
inline constexpr uint32_t kColourInput = 0x0AC0;   // + 4 stage
inline constexpr uint32_t kAlphaInput = 0x0260;    // + 4 stage
inline constexpr uint32_t kColourOutput = 0x1E40;  // + 4 stage
inline constexpr uint32_t kAlphaOutput = 0x0AA0;   // + 4 stage
inline constexpr uint32_t kFinal0 = 0x0288;        // inputs a, b, c, d
inline constexpr uint32_t kFinal1 = 0x028C;        // inputs e, f, g
inline constexpr uint32_t kControl = 0x1E60;       // stage count in the low byte
inline constexpr uint32_t kStageProgram = 0x1E70;  // five bits of texture mode per stage
inline constexpr uint32_t kStageProgramBits = 5;
inline constexpr uint32_t kTexture2d = 1;  // the stage's texture sampled at (s/q, t/q)

// Registers an input names.
inline constexpr uint32_t kZero = 0;
inline constexpr uint32_t kConstant0 = 1;
inline constexpr uint32_t kFog = 3;
inline constexpr uint32_t kDiffuse = 4;
inline constexpr uint32_t kSpecular = 5;
inline constexpr uint32_t kTexture0 = 8;
inline constexpr uint32_t kSpare0 = 12;
inline constexpr uint32_t kSpare1 = 13;
// An input byte: the register, the alpha (or replicated alpha) bit and the mapping.
inline constexpr uint32_t kAlphaComponent = 0x10;
inline constexpr uint32_t kInvert = 1u << 5;  // 1 - clamp(x, 0, 1)
inline constexpr uint32_t kNegate = 7u << 5;  // -x
inline constexpr uint32_t kMappingMask = 7u << 5;
inline constexpr uint32_t kOne = kZero | kInvert;
// An output word: destinations of a*b (bits 4-7), c*d (bits 0-3) and the sum (bits 8-11), and
// the operation on all three (bits 15-17).
inline constexpr int kProductAbShift = 4;
inline constexpr int kSumShift = 8;
inline constexpr int kOperationShift = 15;
inline constexpr uint32_t kBias = 1;          // x - 0.5
inline constexpr uint32_t kScale2 = 2;        // x * 2
inline constexpr uint32_t kBiasScale2 = 3;    // (x - 0.5) * 2
inline constexpr uint32_t kScale4 = 4;        // x * 4
}  // namespace Nv2aCombinerProgram

// NV2A fog methods, texture-sampler methods of a stage, and the values the library gives them.
namespace Nv2aDeferred {
inline constexpr uint32_t kFogMode = 0x029C;
inline constexpr uint32_t kFogEnable = 0x02A4;
inline constexpr uint32_t kFogBias = 0x09C0;
inline constexpr uint32_t kFogScale = 0x09C4;
inline constexpr uint32_t kFogLinearAbsolute = 0x804;  // factor = |scale * c + bias - 1|
inline constexpr uint32_t kFloatOne = 0x3F800000;
inline constexpr uint32_t kTextureAddress = 0x08;  // within a stage: U | V << 8
inline constexpr uint32_t kTextureFilter = 0x14;   // within a stage: min << 16 | mag << 24
inline constexpr int kAddressVShift = 8;
inline constexpr int kMinFilterShift = 16;
inline constexpr int kMagFilterShift = 24;
}  // namespace Nv2aDeferred
