// The pixel shaders of the Direct3D 11 back end: the HLSL text written for a register-combiner
// configuration (the key), and the key and pixel constants the draw path builds for a draw. No
// Windows header: the texts are tested on both hosts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gpu/gpu_backend.h"

// Constant buffer P (register b1) of the pixel shaders: 25 four-float vectors, 400 bytes.
struct PixelConstants {
  float c0[8][4], c1[8][4], fc0[4], fc1[4], fog[4], misc[4], st[4][4], wz[4];
};
static_assert(sizeof(PixelConstants) == 400, "the pixel constants are 400 bytes");

// The pixel-shader key: the combiner words as 58 words, in the order of CombinerState; words
// 32-47, 50 and 51 (the constants) stay 0, words 54-57 are the draw's.
struct CombinerKey {
  uint32_t w[58];
};
static_assert(sizeof(CombinerKey) == sizeof(CombinerState), "the key mirrors the combiner words");
inline constexpr int kCombinerColourIn = 0, kCombinerAlphaIn = 8, kCombinerColourOut = 16,
                     kCombinerAlphaOut = 24, kCombinerConst0 = 32, kCombinerConst1 = 40,
                     kCombinerFinal0 = 48, kCombinerFinal1 = 49, kCombinerFinalConst0 = 50,
                     kCombinerFinalConst1 = 51, kCombinerControl = 52, kCombinerShaderModes = 53,
                     kCombinerClipModes = 54, kCombinerAlphaFunc = 55, kCombinerCubeMask = 56,
                     kCombinerFlags = 57;

// Shader flags of key word 57.
inline constexpr uint32_t kShaderCombiners = 1, kShaderPlainTexture = 2, kShaderDepthFromW = 4;
// How the shader drops a pixel that fails the alpha test or a texture stage's clip test (0 when
// the key drops none). Its colour (bits 3 and 4):
// - discard: the discard statement drops the whole pixel;
// - second target: blended with the alpha of a second colour output (1 kept, 0 dropped), for a
//   draw whose blending would store the colour as it is;
// - neutral colour: replaced by a colour the draw's blending turns into the stored one (red,
//   green and blue from bit 5, alpha from bit 6);
// - kept: left as it is, the far depth failing the depth test.
// With bit 7 its depth (the shader's own: from w, or the rasterizer's written back) becomes the
// far depth, 1 with bit 8, else 0: one that fails the depth test for every stored depth, or
// passes only where the stored depth is that same far depth (which it then writes unchanged, the
// colour dropped as above).
inline constexpr uint32_t kShaderKillShift = 3, kShaderKillMask = 3u << kShaderKillShift;
inline constexpr uint32_t kKillDiscard = 0, kKillSecondTarget = 1, kKillNeutralColour = 2,
                          kKillColourKept = 3;
inline constexpr uint32_t kShaderKillValue = 1u << 5, kShaderKillAlpha = 1u << 6;
inline constexpr uint32_t kShaderKillDepth = 1u << 7, kShaderKillDepthOne = 1u << 8;
// Bit 9: the shader writes the rasterizer's own depth (its position's z) as its depth, so that a
// kept pixel tests and stores what it would without a depth of the shader's and a dropped one
// can be given the far depth (a z-buffered draw where the compiler lacks the discard statement).
inline constexpr uint32_t kShaderDepthFromZ = 1u << 9;
// Bit 10: the draw's vertex shader passes its clip values (the near plane's and the eye
// plane's) on as an ordinary output (NEARCLIP, for a compiler that lacks the clip distance), and
// the pixel shader drops the pixels where one is negative (or not a number) as it drops those the
// alpha test fails.
inline constexpr uint32_t kShaderNearClip = 1u << 10;
inline constexpr uint32_t kShaderKillFlags = kShaderKillMask | kShaderKillValue |
                                             kShaderKillAlpha | kShaderKillDepth |
                                             kShaderKillDepthOne | kShaderDepthFromZ;

// Writes the shader text of a key into `out` (at most capacity - 1 characters and a NUL) and
// returns its length, which is capacity or more when the text did not fit.
size_t combiner_to_hlsl_text(const CombinerKey& key, char* out, size_t capacity);

// The expression of one combiner input byte, colour (`alpha` false) or alpha form.
void combiner_input_hlsl(char* out, size_t capacity, uint32_t input, bool alpha);
// A value under the output mapping `code` (bits 15-17 of an output word).
void combiner_output_hlsl(char* out, size_t capacity, const char* value, uint32_t code);

// The key and constants of a draw, without the texture stages (their scale and offset, the cube
// mask and the plain-texture flag are the draw path's): the combiner words and constants, fog
// colour, alpha reference and alpha-test function.
void pixel_key_build(const GpuDrawArgs& args, CombinerKey* key, PixelConstants* constants);
// Whether the key's shader drops pixels: the alpha test is on with a function other than
// "always" (whose line stays, never true), a texture stage of the combiners runs its clip test
// (mode 5), or it clips at the near plane.
bool pixel_key_kills(const CombinerKey& key);
// How a draw's shader drops its pixels, as pixel_kill_choose found it.
struct PixelKill {
  bool drawable = true;        // false: only the discard statement gives the draw's pixels, and
                               // the compiler lacks it; the draw is skipped
  bool second_target = false;  // the draw blends with the second colour output (its blend state
                               // is then the second target's)
};
// Chooses how the key's shader drops its pixels (after the depth-from-w flag is set), with
// `has_depth` (a depth buffer is bound), `stencil_off` (the stencil test is switched off whatever
// the state says) and `has_discard` (the compiler knows the discard statement). A draw that
// changes the stencil needs the discard statement. Otherwise its colour is dropped without it
// (by the second output or a neutral colour) when it writes no depth; a draw whose depth is the
// shader's own (from w; where the compiler lacks the discard statement, also the rasterizer's
// written back) gives a dropped pixel the far depth wherever the depth test then drops it or
// rewrites the stored depth unchanged. Where none of these gives the same pixels, the discard
// statement.
PixelKill pixel_kill_choose(const GpuStateSnapshot& s, bool has_depth, bool stencil_off,
                            bool has_discard, CombinerKey* key);
// Depth from w, for a vertex-program draw onto a depth buffer while w-buffering is on (bit 16 of
// state word 32) and depth is tested or written (words 8, 10), unless `no_wbuf`: sets the key's
// flag and the constants wz (the clip range of words 16 and 17, the depth unit of 16 or 24 bits
// by word 28, and the polygon offset units of word 31 while word 29 turns the offset on).
// Answers whether it applies.
bool pixel_depth_from_w(const GpuDrawArgs& args, bool has_depth, bool no_wbuf, CombinerKey* key,
                        PixelConstants* constants);
