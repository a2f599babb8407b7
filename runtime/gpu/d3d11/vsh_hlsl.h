// NV2A vertex programs translated into HLSL vertex shaders (shader model 5.0) for the Direct3D 11
// back end: the program's instructions, then the screen mapping the NV2A does after the program,
// the near-plane clip, the w value for w-buffered depth and the fog factor. No Windows header:
// the texts are tested on both hosts.
//
// This translation follows its own rules where it meets values the processor-side interpreter
// treats otherwise: the reciprocal of -0 is -infinity (HLSL division), max of +0 and -0 is the
// second operand when they compare equal (a >= b ? a : b), the logarithm of 0 gives the exponent
// and mantissa of floor(log2(0)) (-infinity), the clamped reciprocal keeps the sign of 1/x (so
// -0 and -infinity give the negative clamp) with the clamps 5.42101e-20 and 1.884467e19, and the
// address register is floor(x + 0.001) with constant indices outside 0..191 reading c[0].
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/gpu/gpu_backend.h"

// Constant buffer V of the translated programs: 211 four-float vectors, 3,376 bytes.
struct VertexProgramConstants {
  float vp[4], aa[4], fg[4];
  float imm[16][4];
  float c[192][4];
};
static_assert(sizeof(VertexProgramConstants) == 3376, "cbuffer V is 3,376 bytes");

// Whether a vertex-program batch can be drawn: some attributes, vertices and indices, its vertices
// (16 bytes per attribute) within 32 MB and its indices (4 bytes each) within 8 MB.
bool program_batch_fits(const VertexProgramBatch& b);
// The constant buffer of a batch drawn onto a target of guest width × height with a depth buffer
// of `depth_bits` (16 or 24, state word 28): the mapping onto the target with the depth buffer's
// unit and the near plane, the anti-aliasing factors, fog, the attributes' defaults and the 192
// constants (zero when the batch has none).
void program_constants(const VertexProgramBatch& b, uint32_t target_w, uint32_t target_h,
                       uint32_t depth_bits, VertexProgramConstants* out);

// How a translated program clips at the near plane and at the eye plane (w at 0.001, a w of +0
// taken as 1 and -0 as itself, as the software renderer clips): by the vertex shader's two clip
// distances, or (for a compiler that lacks that output, Wine's) by the same two values passed on
// as an ordinary output, NEARCLIP, where the pixel shader drops the pixels at which one is
// negative.
enum class VshNearClip { kClipDistance, kPixelShader };

// The HLSL text of a program of `count` instructions for the inputs of `input_mask`; the pixel
// shift is added to both screen coordinates before the mapping.
std::string vsh_to_hlsl(const uint32_t* words, uint32_t count, uint32_t input_mask,
                        double pixel_shift, VshNearClip near_clip = VshNearClip::kClipDistance);

// Whether some vertex of a batch lies before the near plane or the eye plane, where one of its
// clip values (the position's z less the batch's near depth, times w; w less 0.001, a w of +0
// taken as 1) is negative or not a number, as the program in the vertex-program store (which
// must be the batch's) computes it on the processor: a vertex of the batch, or true when the
// store holds another program or one that writes its constants (a run here would change them).
bool program_batch_reaches_near_plane(const VertexProgramBatch& b);
