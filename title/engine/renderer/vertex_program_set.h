// Layout of the vertex program set: the 512 programs indexed by feature mask, the special
// programs of the special drawing modes, the attribute-format rows and the vertex streams.
#pragma once

#include <cstdint>

#include "title/platform/gfx_buffers.h"

// VertexProgramSet, one global instance (guest_data::VertexProgramSet).
namespace VertexProgramSet {
inline constexpr uint32_t kPrograms = 0;             // 512 handles by feature mask
inline constexpr uint32_t kFeatureMask = 2048;       // u32, bits below
inline constexpr uint32_t kLoadedMask = 2052;        // s32: mask loaded in program slot 0, -1 none
inline constexpr uint32_t kSpecialSlots = 2056;      // 17 handles in creation order
inline constexpr uint32_t kAttributeRows = 2124;     // rows of 16 VertexAttributeFormat entries
inline constexpr uint32_t kCurrentSpecial = 7244;    // s32: special program last selected, -1 none
inline constexpr uint32_t kSpecialPrograms = 7248;   // 20 handles by special id
inline constexpr uint32_t kSpecialIsProgram = 7328;  // 20 bytes: 1 = load into slot 0
inline constexpr uint32_t kStreams = 7348;           // 16 StreamSlot
// Streams above stream 1 taken by blending or morph targets. Its place is not known from the
// image: the project's choice, the word after the stream slots.
inline constexpr uint32_t kExtraStreamCount = 7604;
// Written by the projection set-up: the depth scale and the near and far depths of the last
// projection applied.
inline constexpr uint32_t kProjectionDepthScale = 7624;  // f32
inline constexpr uint32_t kProjectionNearDepth = 7628;   // f32
inline constexpr uint32_t kProjectionFarDepth = 7632;    // f32
inline constexpr uint32_t kRowSize = 256;
inline constexpr uint32_t kStreamCount = 16;
inline constexpr uint32_t kNone = 0xFFFFFFFF;
// More streams in use than this take the asked attribute row; otherwise row 0.
inline constexpr uint32_t kPlainStreamLimit = 2;

// featureMask.
inline constexpr uint32_t kBlending = 0x1;
inline constexpr uint32_t kSkinning = 0x2;
inline constexpr uint32_t kFixedLights = 0x4;
inline constexpr uint32_t kPointLights = 0x8;
inline constexpr uint32_t kManyPointLights = 0x10;
inline constexpr uint32_t kSpotLights = 0x20;
inline constexpr uint32_t kManySpotLights = 0x40;
inline constexpr uint32_t kLightingBits = 0x78;
inline constexpr uint32_t kProjectedTexture = 0x80;
inline constexpr uint32_t kGeneratedTexCoords = 0x100;

// Special-program ids.
inline constexpr uint32_t kSpecialDebugLines = 4;
inline constexpr uint32_t kSpecialPrimitives2D = 5;
inline constexpr uint32_t kSpecialText = 6;
inline constexpr uint32_t kSpecialPrimitiveQueue = 7;
inline constexpr uint32_t kSpecialGlyphs = 12;
}  // namespace VertexProgramSet

// StreamSlot: one vertex stream of the set.
namespace StreamSlot {
inline constexpr uint32_t kBuffer = 0;  // GfxBufferHeader address, 0 for none
inline constexpr uint32_t kStride = 4;
inline constexpr uint32_t kIndex = 8;    // the slot's own number
inline constexpr uint32_t kActive = 12;  // byte: 1 when buffer is not 0
inline constexpr uint32_t kSize = 16;
}  // namespace StreamSlot
