// Layout of the mesh instance: the per-object instance of a mesh block with its ring of three
// deformed vertex copies.
#pragma once

#include <cstdint>

#include "title/platform/gfx_buffers.h"

// MeshInstance. The image gives no offsets for it: this layout is the project's own, the fields
// in the order in which they lie.
namespace MeshInstance {
inline constexpr uint32_t kInstanceFlags = 0;   // u32, bits below
inline constexpr uint32_t kIndexBuffer = 4;     // the mesh's index buffer header (record draw)
inline constexpr uint32_t kVertexBuffer = 8;    // the mesh's vertex buffer header (record draw)
inline constexpr uint32_t kMaterialTable = 12;  // the per-instance material table
inline constexpr uint32_t kCopyHandles = 16;    // 3 handles
inline constexpr uint32_t kCurrentCopy = 28;    // handle locked by the last hand-out
inline constexpr uint32_t kNextCopy = 32;       // handle after it in the ring
inline constexpr uint32_t kCopyHeaders = 36;    // 3 x GfxBufferHeader
inline constexpr uint32_t kCopyBlocks = 72;     // 3 data blocks
inline constexpr uint32_t kCopyCursor = 84;     // u32: 0, 1 or 2, the copy the next lock takes
inline constexpr uint32_t kSize = 88;
inline constexpr uint32_t kCopyCount = 3;

// instanceFlags.
inline constexpr uint32_t kVerticesChanged = 0x1;
inline constexpr uint32_t kFlag4 = 0x4;
inline constexpr uint32_t kPosed = 0x8;
inline constexpr uint32_t kAlphaDouble = 0x80;
inline constexpr uint32_t kHasCopies = 0x100;
}  // namespace MeshInstance
