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
// Depth from w, for a vertex-program draw onto a depth buffer while w-buffering is on (bit 16 of
// state word 32) and depth is tested or written (words 8, 10), unless `no_wbuf`: sets the key's
// flag and the constants wz (the clip range of words 16 and 17, the depth unit of 16 or 24 bits
// by word 28, and the polygon offset units of word 31 while word 29 turns the offset on).
// Answers whether it applies.
bool pixel_depth_from_w(const GpuDrawArgs& args, bool has_depth, bool no_wbuf, CombinerKey* key,
                        PixelConstants* constants);
