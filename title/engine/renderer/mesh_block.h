// Layout of the mesh block: drawable and collidable mesh data used in place inside a loaded
// package. Every reference inside the block is a self-relative offset (0 = none); the renderer
// writes a few runtime words (buffer headers, slot arrays, the pass layer) into the header.
#pragma once

#include <cstdint>

#include "title/platform/gfx_buffers.h"

namespace MeshBlock {
inline constexpr uint32_t kOperations = 0;            // runtime: the block's operation table
inline constexpr uint32_t kMeshFlags = 4;             // u32, bits below
inline constexpr uint32_t kSortPriority = 8;          // s16
inline constexpr uint32_t kDrawType = 10;             // byte
inline constexpr uint32_t kBoundsA = 16;              // 4 x f32
inline constexpr uint32_t kBoundsB = 32;              // 4 x f32
inline constexpr uint32_t kAttachmentTags = 64;       // tagged-block word
inline constexpr uint32_t kSphereTree = 68;           // self-relative
inline constexpr uint32_t kOwner = 76;                // runtime: the owner object
inline constexpr uint32_t kPoseBindingIndex = 82;     // u16
inline constexpr uint32_t kMaterialList = 84;         // self-relative
inline constexpr uint32_t kGroupTable = 88;           // self-relative: PrimitiveGroup entries
inline constexpr uint32_t kVertexData = 92;           // self-relative: MeshVertex entries
inline constexpr uint32_t kColourData = 96;           // self-relative: the default colour set
inline constexpr uint32_t kStripFlags = 100;          // self-relative: u16 per strip index
inline constexpr uint32_t kCollisionTriangles = 104;  // self-relative
inline constexpr uint32_t kStripIndices = 108;        // self-relative: u16 indices
inline constexpr uint32_t kPlaneCache = 112;          // runtime: plane array, 0 for none
inline constexpr uint32_t kGroupCount = 116;          // u32
inline constexpr uint32_t kVertexCount = 120;         // u32
inline constexpr uint32_t kMorphTargetCount = 132;    // u32: entries of the morph-target chunk
inline constexpr uint32_t kChunkMask = 136;           // u16: bit n = chunk kind n present
inline constexpr uint32_t kPassLayer = 138;           // u16, runtime
inline constexpr uint32_t kVertexBuffer = 140;        // runtime: address of the header below
inline constexpr uint32_t kVertexBufferHeader = 144;  // runtime: GfxBufferHeader
inline constexpr uint32_t kIndexBuffer = 156;         // runtime: address of the header below
inline constexpr uint32_t kIndexBufferHeader = 160;   // runtime: GfxBufferHeader
inline constexpr uint32_t kAnimSlots = 172;           // runtime: BufferSlot array, kinds 2 and 4
inline constexpr uint32_t kColourSetSlots = 176;      // runtime: BufferSlot array, kind 5
inline constexpr uint32_t kChunkDirectory = 184;      // ChunkEntry per present kind

// meshFlags.
inline constexpr uint32_t kInstanceMaterials = 0x1;
inline constexpr uint32_t kFixedLights = 0x2;
inline constexpr uint32_t kKeepDepthWrite = 0x8;
inline constexpr uint32_t kSubmitWithoutFog = 0x10;
inline constexpr uint32_t kSamplingTables = 0x40;
inline constexpr uint32_t kNeverSubmitted = 0x400;
inline constexpr uint32_t kNoDepthWrite = 0x800;
inline constexpr uint32_t kDepthAlways = 0x1000;
inline constexpr uint32_t kRigidOnly = 0x2000;
inline constexpr uint32_t kProjectedTexture = 0x4000;
inline constexpr uint32_t kProjectorStage = (1u << 14) | (1u << 17) | (1u << 18);
inline constexpr uint32_t kProjectorListChoice = (1u << 15) | (1u << 19);
inline constexpr uint32_t kProjectorKeepsMaterials = 0x10000;
inline constexpr uint32_t kBlended = 0xC0000000;

// Chunk kinds the renderer reads.
inline constexpr uint32_t kChunkMorphTargets = 2;
inline constexpr uint32_t kChunkVertexFrames = 4;
inline constexpr uint32_t kChunkColourSets = 5;
// The directory holds one entry per presence bit: at most one per kind 0..15.
inline constexpr uint32_t kMaxChunkEntries = 16;
}  // namespace MeshBlock

// ChunkEntry: bits 0..7 the kind, bits 8..31 a signed offset from the entry to the chunk.
namespace ChunkEntry {
inline constexpr uint32_t kSize = 4;
inline constexpr uint32_t kKindMask = 0xFF;
inline constexpr int kOffsetShift = 8;
}  // namespace ChunkEntry

// ColourSets chunk: u32 set count, one word not read, then one self-relative offset per set
// (set i, 1 <= i <= count, at chunk + 4 + 4 i).
namespace ColourSetsChunk {
inline constexpr uint32_t kSetCount = 0;
inline constexpr uint32_t kSetBase = 4;  // + 4 i: the offset of colour set i
}  // namespace ColourSetsChunk

// VertexFrames chunk: u32 frame count, then one self-relative offset per frame.
namespace VertexFramesChunk {
inline constexpr uint32_t kFrameCount = 0;
inline constexpr uint32_t kFrames = 4;
}  // namespace VertexFramesChunk

// MeshVertex: position, packed normal, eight bytes for the vertex programs.
namespace MeshVertex {
inline constexpr uint32_t kPosition = 0;  // 3 x f32
inline constexpr uint32_t kNormal = 12;   // u32: x bits 0-10, y bits 11-21, z bits 22-31, signed
inline constexpr uint32_t kSize = 24;
}  // namespace MeshVertex

// A strip of the mesh drawn with one material.
namespace PrimitiveGroup {
inline constexpr uint32_t kTriangleCount = 0;  // u32: the strip uses triangleCount + 2 indices
inline constexpr uint32_t kMaterial = 4;       // s16
inline constexpr uint32_t kMaterialHigh = 6;   // u16
inline constexpr uint32_t kGroupFlags = 12;    // u16, bits below
inline constexpr uint32_t kBlendMode = 14;     // u16: 0 normal, 1 additive, 2 reverse-subtract
inline constexpr uint32_t kSize = 20;

inline constexpr uint32_t kGroupBlend = 0x8;
inline constexpr uint32_t kGroupHidden = 0x10;
inline constexpr uint32_t kTwoSided = 0x40;
inline constexpr uint32_t kGroupUnlit = 0x200;
inline constexpr uint32_t kNoProjection = 0x400;
inline constexpr uint32_t kProjectorHidden = 0x800;
}  // namespace PrimitiveGroup

// BufferSlot: word 0 = the address of its own header, then the header.
namespace BufferSlot {
inline constexpr uint32_t kHeaderAddress = 0;
inline constexpr uint32_t kHeader = 4;
inline constexpr uint32_t kSize = 16;
}  // namespace BufferSlot

// Rewrites a slot's header for vertex data at the given address (bit 31 cleared) and points the
// slot's word 0 at it; answers the header's address.
inline uint32_t mesh_block_fill_slot(uint32_t slot, uint32_t data) {
  uint32_t header = slot + BufferSlot::kHeader;
  st32(header + GfxBufferHeader::kCommon, GfxBufferHeader::kEngineVertexData);
  st32(header + GfxBufferHeader::kData, data & GfxBufferHeader::kPhysicalMask);
  st32(header + GfxBufferHeader::kLock, 0);
  st32(slot + BufferSlot::kHeaderAddress, header);
  return ld32(slot + BufferSlot::kHeaderAddress);
}
