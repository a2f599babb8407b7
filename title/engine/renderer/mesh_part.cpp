// The graphics resources of a mesh part: the vertex and index headers built at load, and their
// release at unload, which waits until the graphics processor has finished with every block
// before the buffer records are freed.
#include "runtime/core/guest.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

// this = the part, (a, b), stdcall: the base load, then the vertex and index headers and the
// buffer records of chunks 2, 4 and 5.
GUEST_FUNCTION(0x232060, MeshPart_Load) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaggedObjects_Create, self, c.arg(0), c.arg(1));
  uint32_t vertex = self + MeshBlock::kVertexBufferHeader;
  st32(vertex + GfxBufferHeader::kCommon, GfxBufferHeader::kEngineVertexData);
  st32(vertex + GfxBufferHeader::kData,
       guest_self_relative(self + MeshBlock::kVertexData) & GfxBufferHeader::kPhysicalMask);
  st32(vertex + GfxBufferHeader::kLock, 0);
  st32(self + MeshBlock::kVertexBuffer, vertex);
  uint32_t index = self + MeshBlock::kIndexBufferHeader;
  st32(index + GfxBufferHeader::kCommon, GfxBufferHeader::kIndexData);
  st32(index + GfxBufferHeader::kData, guest_self_relative(self + MeshBlock::kStripIndices));
  st32(index + GfxBufferHeader::kLock, 0);
  st32(self + MeshBlock::kIndexBuffer, index);
  c.icall_this(site(2), guest_addr::MeshBlock_BuildMorphTargetSlots, self);
  c.icall_this(site(3), guest_addr::MeshBlock_BuildVertexFrameSlots, self);
  c.icall_this(site(4), guest_addr::MeshBlock_BuildColourSetSlots, self);
  st16(self + MeshBlock::kPassLayer, 255);
  c.ret(8);
}

// this = the part: every chunk-5 block is unbound and waited on, then the records are freed. The
// freed pointer is cleared so that a second unload cannot free it again.
GUEST_FUNCTION(0x2320F0, MeshPart_ReleaseChunk5Buffers) {
  uint32_t self = c.g_ecx;
  if (ld32(self + MeshBlock::kColourSetSlots) == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::ChunkDirectory_Find, self, MeshBlock::kChunkColourSets);
  int32_t n = c.g_eax != 0 ? lds32(c.g_eax + ColourSetsChunk::kSetCount) : 1;
  for (int32_t i = 0; i < n; ++i) {
    c.icall_this(site(2), guest_addr::MeshBlock_GetColourSetBuffer, self,
                 static_cast<uint32_t>(i));
    c.icall_cdecl(site(3), guest_addr::VertexBuffer_UnbindAndWait, c.g_eax);
  }
  c.icall_cdecl(site(4), guest_addr::MemFree, ld32(self + MeshBlock::kColourSetSlots));
  st32(self + MeshBlock::kColourSetSlots, 0);
  c.ret(0);
}

// this = the part: each chunk-2 record is rebuilt from its offset (not tested for 0), unbound and
// waited on, then the records are freed and the pointer cleared.
GUEST_FUNCTION(0x232140, MeshPart_ReleaseChunk2Buffers) {
  uint32_t self = c.g_ecx;
  uint32_t records = ld32(self + MeshBlock::kAnimSlots);
  if (records == 0) {
    c.ret(0);
    return;
  }
  for (uint32_t i = 0; i < ld32(self + MeshBlock::kMorphTargetCount); ++i) {
    c.icall_this(site(1), guest_addr::ChunkDirectory_Find, self, MeshBlock::kChunkMorphTargets);
    uint32_t word = c.g_eax + 4 * i;
    uint32_t r = ld32(self + MeshBlock::kAnimSlots) + i * BufferSlot::kSize;
    uint32_t header = r + BufferSlot::kHeader;
    st32(header + GfxBufferHeader::kCommon, GfxBufferHeader::kEngineVertexData);
    st32(header + GfxBufferHeader::kData, (word + ld32(word)) & GfxBufferHeader::kPhysicalMask);
    st32(header + GfxBufferHeader::kLock, 0);
    st32(r + BufferSlot::kHeaderAddress, header);
    c.icall_cdecl(site(2), guest_addr::VertexBuffer_UnbindAndWait, header);
  }
  c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + MeshBlock::kAnimSlots));
  st32(self + MeshBlock::kAnimSlots, 0);
  c.ret(0);
}

// this = the part, (a, b), stdcall: frees the part's own block, runs the base unload, lets go of
// the vertex and index data once the graphics processor is done, then the buffer records.
GUEST_FUNCTION(0x2321D0, MeshPart_Unload) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + MeshBlock::kPlaneCache);
  if (block != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, block);
    st32(self + MeshBlock::kPlaneCache, 0);
  }
  c.icall_this(site(2), guest_addr::TaggedObjects_BroadcastSlot2, self, c.arg(0), c.arg(1));
  c.icall_this(site(3), guest_addr::MeshBlock_ReleaseVertexBuffer, self);
  c.icall_std(site(4), guest_addr::Gfx_SetIndices, 0u, 0u);
  c.icall_std(site(5), guest_addr::Gfx_BlockUntilNotBusy, self + MeshBlock::kIndexBufferHeader);
  st32(self + MeshBlock::kIndexBuffer, 0);
  c.call_this(site(6), MeshPart_ReleaseChunk2Buffers, self);
  c.call_this(site(7), MeshPart_ReleaseChunk5Buffers, self);
  c.ret(8);
}
