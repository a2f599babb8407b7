// The primitive queue: small textured fans and strips in world space collected during the frame
// and drawn once by the view's frame render.
#pragma once

#include <cstdint>

namespace PrimitiveQueue {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kRecords = 4;
inline constexpr uint32_t kTextures = 8;
inline constexpr uint32_t kBlendModes = 12;
inline constexpr uint32_t kSetTexture = 16;  // [fan, strip]
inline constexpr uint32_t kSetBlend = 24;    // [fan, strip]
inline constexpr uint32_t kSelector = 32;    // 0 fan, 1 strip
inline constexpr uint32_t kSetFlags = 36;    // [fan, strip]
inline constexpr uint32_t kSize = 44;

inline constexpr uint32_t kMaxRecords = 1024;
inline constexpr uint32_t kDepthTest = 0x2;  // set flags
inline constexpr uint32_t kDepthWrite = 0x4;
inline constexpr uint32_t kStrip = 0x1;  // record flags: bit 0 is the selector
}  // namespace PrimitiveQueue

// PrimitiveRecord: flags, vertex count, 29 vertices {x, y, z, w, diffuse, u, v} of 28 bytes.
namespace PrimitiveRecord {
inline constexpr uint32_t kFlags = 0;
inline constexpr uint32_t kVertexCount = 4;
inline constexpr uint32_t kVertices = 8;
inline constexpr uint32_t kVertexBytes = 28;
// A queued vertex: the source vertex's position {x, y, z, w}, its colour, then u and v.
inline constexpr uint32_t kVertexColour = 16;
inline constexpr uint32_t kVertexUv = 20;
inline constexpr uint32_t kMaxVertices = 29;
inline constexpr uint32_t kSize = 8 + 29 * 28;
}  // namespace PrimitiveRecord

// PrimitiveSourceVertex (the callers' vertex, 32 bytes): x, y, z, w, u, v, a word, colour bytes.
namespace PrimitiveSourceVertex {
inline constexpr uint32_t kU = 16;
inline constexpr uint32_t kColour = 28;
inline constexpr uint32_t kSize = 32;
}  // namespace PrimitiveSourceVertex
