// The screen-space quad of RenderSubmit: its flags, its vertex record and the state it sets and
// puts back.
#pragma once

#include <cstdint>

// RenderSubmit's flag word.
namespace QuadFlag {
inline constexpr uint32_t kExtentFromQuad = 0x1;  // extent = quad size, clamp, control word on
inline constexpr uint32_t kExtentFromArgs = 0x2;  // extent = texel width and height, clamp
inline constexpr uint32_t kAlphaBlack = 0x4;
inline constexpr uint32_t kRandomOrigin = 0x8;
inline constexpr uint32_t kAdditive = 0x10;
inline constexpr uint32_t kDepthEffect = 0x20;  // effect path B
inline constexpr uint32_t kAlphaWhite = 0x40;
inline constexpr uint32_t kBackBufferEffect = 0x80;  // effect path A
inline constexpr uint32_t kConsoleShaderA = 0x100;
inline constexpr uint32_t kConsoleShaderB = 0x200;
inline constexpr uint32_t kPlainShader = 0x400;
inline constexpr uint32_t kGreyAtOrigin = 0x800;
inline constexpr uint32_t kColourArgument = 0x1000;
inline constexpr uint32_t kMultiplicative = 0x2000;
}  // namespace QuadFlag

// One vertex of the quad (40 bytes); the four lie one after another.
namespace SubmitVertex {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kColour = 12;
inline constexpr uint32_t kSet0 = 16;  // u, v
inline constexpr uint32_t kSet1 = 24;
inline constexpr uint32_t kSet2 = 32;
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kCount = 4;
}  // namespace SubmitVertex

// The console fields the quad reads (CurrentConsole).
namespace QuadConsole {
inline constexpr uint32_t kColour = 236;          // u32, bytes to shader constant 1
inline constexpr uint32_t kEffectDistance = 244;  // f32, path B
inline constexpr uint32_t kIntensity = 252;       // f32
inline constexpr uint32_t kCaptureU = 256;        // f32 u, v, width and height extent
inline constexpr uint32_t kCaptureV = 260;
inline constexpr uint32_t kCaptureExtentU = 264;
inline constexpr uint32_t kCaptureExtentV = 268;
inline constexpr uint32_t kCaptureX = 272;  // f32 x, y, width, height in screen units
inline constexpr uint32_t kCaptureY = 276;
inline constexpr uint32_t kCaptureWidth = 280;
inline constexpr uint32_t kCaptureHeight = 284;
inline constexpr uint32_t kNoiseExtentU = 296;  // f32, the noise texture's extent
inline constexpr uint32_t kNoiseExtentV = 300;
}  // namespace QuadConsole

// The two points of the screen-effect paths and the values beside them (ScreenPassObject).
namespace ScreenEffectPoints {
inline constexpr uint32_t kPointA = 0x0;  // three f32
inline constexpr uint32_t kPointB = 0xC;
inline constexpr uint32_t kProjectedDepth = 0x58;  // f32
inline constexpr uint32_t kDepthSecond = 0x5C;     // f32
}  // namespace ScreenEffectPoints

// Render states the quad writes through the state shadow: the render-state number (the shadow
// word and the library's copy word are the number's words of each block) and its NV2A method.
namespace QuadState {
inline constexpr uint32_t kDepthFunc = 57;
inline constexpr uint32_t kDepthFuncMethod = 0x354;
inline constexpr uint32_t kBlendEnable = 59;
inline constexpr uint32_t kBlendEnableMethod = 0x304;
inline constexpr uint32_t kAlphaTest = 60;
inline constexpr uint32_t kAlphaTestMethod = 0x300;
inline constexpr uint32_t kAlphaRef = 61;
inline constexpr uint32_t kAlphaRefMethod = 0x340;
inline constexpr uint32_t kBlendSource = 62;
inline constexpr uint32_t kBlendSourceMethod = 0x344;
inline constexpr uint32_t kBlendDest = 63;
inline constexpr uint32_t kBlendDestMethod = 0x348;
inline constexpr uint32_t kDepthWrite = 64;
inline constexpr uint32_t kDepthWriteMethod = 0x35C;
inline constexpr uint32_t kBlendOp = 74;
inline constexpr uint32_t kBlendOpMethod = 0x350;
inline constexpr uint32_t kDepthMode = 143;            // through the library's depth-mode routine
inline constexpr uint32_t kCullMode = 147;             // through its cull-mode routine
inline constexpr uint32_t kControl = 160;              // through its control-word switch
inline constexpr uint32_t kMethodHeader = 1u << 18;  // one data word

inline constexpr uint32_t kCompareAlways = 0x207;
inline constexpr uint32_t kCompareLessEqual = 0x203;
inline constexpr uint32_t kBlendAdd = 0x8006;
inline constexpr uint32_t kZero = 0;
inline constexpr uint32_t kOne = 1;
inline constexpr uint32_t kSourceAlpha = 0x302;
inline constexpr uint32_t kInverseSourceAlpha = 0x303;
inline constexpr uint32_t kDestColour = 0x306;
inline constexpr uint32_t kCullCounterClockwise = 0x901;
inline constexpr uint32_t kDepthW = 2;

// Texture-stage states (the library's numbering) and the dirty bits they raise.
inline constexpr uint32_t kAddressU = 0;
inline constexpr uint32_t kAddressV = 1;
inline constexpr uint32_t kWrap = 1;
inline constexpr uint32_t kClamp = 3;
inline constexpr uint32_t kBorder = 4;
inline constexpr uint32_t kCombinerDirty = 0x800;  // states 12 to 19

// Vertex-program selection entries.
inline constexpr uint32_t kProgramQuad = 6;
inline constexpr uint32_t kProgramEffect = 11;
inline constexpr uint32_t kZeroConstant = 125;
inline constexpr uint32_t kViewConstant = 107;
inline constexpr uint32_t kQuadPrimitive = 8;
inline constexpr uint32_t kCaptureSize = 256;
}  // namespace QuadState
