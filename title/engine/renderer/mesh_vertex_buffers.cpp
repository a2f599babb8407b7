// Vertex buffers of mesh blocks: the engine builds the graphics library's buffer headers itself
// over the vertex arrays a loaded block carries (colour sets, morph targets, vertex frames), hands
// out a ring of three deformed vertex copies per instance, and takes buffers out of use before
// their memory is freed or rewritten.
#include "runtime/core/guest.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

// The streams the record draw may bind; all are unbound before vertex data goes away.
constexpr uint32_t kVertexStreamCount = 10;

// {1, data with bit 31 cleared, 0}.
void vertex_header_write(uint32_t header, uint32_t data) {
  st32(header + GfxBufferHeader::kCommon, GfxBufferHeader::kEngineVertexData);
  st32(header + GfxBufferHeader::kData, data & GfxBufferHeader::kPhysicalMask);
  st32(header + GfxBufferHeader::kLock, 0);
}

// Slot k of an array: its handle and its header over data.
void vertex_slot_write(uint32_t slots, uint32_t k, uint32_t data) {
  uint32_t slot = slots + k * BufferSlot::kSize;
  st32(slot + BufferSlot::kHeaderAddress, slot + BufferSlot::kHeader);
  vertex_header_write(slot + BufferSlot::kHeader, data);
}

// A zero-filled array of count slots from the second heap; 0 when the heap has no room.
uint32_t vertex_slots_alloc(GuestContext& c, GuestSite site, int n, uint32_t count) {
  uint32_t size = count * BufferSlot::kSize;
  c.icall_this(site(n), guest_addr::Heap_Alloc, ld32(guest_data::HeapTableSlot1), size, 0u);
  uint32_t slots = c.g_eax;
  if (slots != 0) guest_fill(slots, 0, size);
  return slots;
}

void vertex_streams_unbind(GuestContext& c, GuestSite site, int n) {
  for (uint32_t s = 0; s < kVertexStreamCount; ++s)
    c.icall_std(site(n), guest_addr::Gfx_SetStreamSource, s, 0u, 0u);
}

}  // namespace

// One slot per morph target (chunk kind 2) in animSlots; a zero chunk word gives the word's own
// address. Nothing without morph targets. When the heap has no room animSlots stays 0 and no
// slot is written.
GUEST_FUNCTION(0x22D840, MeshBlock_BuildMorphTargetSlots) {
  uint32_t mesh = c.g_ecx;
  uint32_t count = ld32(mesh + MeshBlock::kMorphTargetCount);
  if (count != 0) {
    uint32_t slots = vertex_slots_alloc(c, site, 1, count);
    st32(mesh + MeshBlock::kAnimSlots, slots);
    c.icall_this(site(2), guest_addr::ChunkDirectory_Find, mesh, MeshBlock::kChunkMorphTargets);
    uint32_t chunk = c.g_eax;
    if (slots != 0)
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t word = chunk + 4 * k;
        vertex_slot_write(slots, k, word + ld32(word));
      }
  }
  c.ret(0);
}

// One slot per vertex frame (chunk kind 4) in animSlots, replacing the morph-target slots.
GUEST_FUNCTION(0x22D8E0, MeshBlock_BuildVertexFrameSlots) {
  uint32_t mesh = c.g_ecx;
  c.icall_this(site(1), guest_addr::ChunkDirectory_Find, mesh, MeshBlock::kChunkVertexFrames);
  uint32_t chunk = c.g_eax;
  uint32_t count = chunk != 0 ? ld32(chunk + VertexFramesChunk::kFrameCount) : 0;
  if (count != 0) {
    uint32_t slots = vertex_slots_alloc(c, site, 2, count);
    st32(mesh + MeshBlock::kAnimSlots, slots);
    if (slots != 0)
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t word = chunk + VertexFramesChunk::kFrames + 4 * k;
        vertex_slot_write(slots, k, word + ld32(word));
      }
  }
  c.ret(0);
}

// setCount + 1 slots (2 without chunk kind 5): slot 0 over the default colours, slot k over
// colour set k; the last slot stays zero.
GUEST_FUNCTION(0x22D790, MeshBlock_BuildColourSetSlots) {
  uint32_t mesh = c.g_ecx;
  c.icall_this(site(1), guest_addr::ChunkDirectory_Find, mesh, MeshBlock::kChunkColourSets);
  uint32_t chunk = c.g_eax;
  uint32_t count = chunk != 0 ? ld32(chunk + ColourSetsChunk::kSetCount) : 1;
  uint32_t slots = vertex_slots_alloc(c, site, 2, count + 1);
  st32(mesh + MeshBlock::kColourSetSlots, slots);
  if (slots != 0)
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t data = k == 0 ? guest_self_relative(mesh + MeshBlock::kColourData)
                             : guest_self_relative(chunk + ColourSetsChunk::kSetBase + 4 * k);
      vertex_slot_write(slots, k, data);
    }
  c.ret(0);
}

// (instance, a word not read) -> the data of the copy locked for writing, or 0. The first call
// makes the instance's three copies of the block's vertices. When the second heap cannot give
// all three, the blocks it gave are freed again and the answer is 0 with the instance unchanged,
// so that nothing is written through a missing block.
GUEST_UNPLACED(MeshBlock_GetInstanceVertices) {
  uint32_t mesh = c.g_ecx;
  uint32_t instance = c.arg(0);
  uint32_t flags = ld32(instance + MeshInstance::kInstanceFlags);
  if ((flags & MeshInstance::kHasCopies) == 0) {
    uint32_t size = ld32(mesh + MeshBlock::kVertexCount) * MeshVertex::kSize;
    uint32_t blocks[MeshInstance::kCopyCount];
    for (uint32_t k = 0; k < MeshInstance::kCopyCount; ++k) {
      c.icall_this(site(1 + static_cast<int>(k)), guest_addr::Heap_Alloc,
                   ld32(guest_data::HeapTableSlot1), size, 1u);
      blocks[k] = c.g_eax;
      st32(instance + MeshInstance::kCopyBlocks + 4 * k, blocks[k]);
    }
    if (blocks[0] == 0 || blocks[1] == 0 || blocks[2] == 0) {
      for (uint32_t k = 0; k < MeshInstance::kCopyCount; ++k) {
        if (blocks[k] != 0) c.icall_cdecl(site(4), guest_addr::MemFree, blocks[k]);
        st32(instance + MeshInstance::kCopyBlocks + 4 * k, 0);
      }
      c.g_eax = 0;
      c.ret(8);
      return;
    }
    uint32_t vertices = guest_self_relative(mesh + MeshBlock::kVertexData);
    for (uint32_t k = 0; k < MeshInstance::kCopyCount; ++k) guest_copy(blocks[k], vertices, size);
    for (uint32_t k = 0; k < MeshInstance::kCopyCount; ++k) {
      uint32_t header = instance + MeshInstance::kCopyHeaders + k * GfxBufferHeader::kSize;
      vertex_header_write(header, blocks[k]);
      st32(instance + MeshInstance::kCopyHandles + 4 * k, header);
    }
    st32(instance + MeshInstance::kCopyCursor, 0);
    flags |= MeshInstance::kHasCopies;
  }
  st32(instance + MeshInstance::kInstanceFlags, flags | MeshInstance::kVerticesChanged);
  uint32_t cursor = ld32(instance + MeshInstance::kCopyCursor);
  uint32_t data = 0;
  if (cursor < MeshInstance::kCopyCount) {
    uint32_t next = cursor == MeshInstance::kCopyCount - 1 ? 0 : cursor + 1;
    uint32_t handle = ld32(instance + MeshInstance::kCopyHandles + 4 * cursor);
    c.ucall_std(site(5), guest_unplaced::Gfx_LockVertexBuffer, handle, 0u);
    data = c.g_eax;
    st32(instance + MeshInstance::kCurrentCopy, handle);
    st32(instance + MeshInstance::kNextCopy,
         ld32(instance + MeshInstance::kCopyHandles + 4 * next));
  }
  c.g_eax = data;
  c.ret(8);
}

// (instance): clears bit 2 of its flags.
GUEST_UNPLACED(MeshBlock_ClearInstanceFlag4) {
  uint32_t instance = c.arg(0);
  st32(instance + MeshInstance::kInstanceFlags,
       ld32(instance + MeshInstance::kInstanceFlags) & ~MeshInstance::kFlag4);
  c.ret(4);
}

// Unbinds every stream, rebuilds the base vertex header, waits until the GPU is done with it and
// forgets it.
GUEST_FUNCTION(0x22BE80, MeshBlock_ReleaseVertexBuffer) {
  uint32_t mesh = c.g_ecx;
  vertex_streams_unbind(c, site, 1);
  vertex_header_write(mesh + MeshBlock::kVertexBufferHeader,
                      guest_self_relative(mesh + MeshBlock::kVertexData));
  st32(mesh + MeshBlock::kVertexBuffer, mesh + MeshBlock::kVertexBufferHeader);
  c.icall_std(site(2), guest_addr::Gfx_BlockUntilNotBusy, ld32(mesh + MeshBlock::kVertexBuffer));
  st32(mesh + MeshBlock::kVertexBuffer, 0);
  c.ret(0);
}

// (resource), cdecl: streams 0 to 9 unbound, then the wait until the GPU is done with it.
GUEST_FUNCTION(0x22B7B0, VertexBuffer_UnbindAndWait) {
  uint32_t resource = c.arg(0);
  vertex_streams_unbind(c, site, 1);
  c.icall_std(site(2), guest_addr::Gfx_BlockUntilNotBusy, resource);
  c.ret(0);
}

// (header, data, out handle): a vertex header over data; the handle is the header's address.
GUEST_FUNCTION(0x22BE50, VertexBuffer_InitHeader) {
  uint32_t header = c.arg(0);
  vertex_header_write(header, c.arg(1));
  st32(c.arg(2), header);
  c.ret(12);
}

// (size, flags), cdecl -> a block of the second heap, or 0.
GUEST_FUNCTION(0x22B780, SecondHeap_Alloc) {
  c.icall_this(site(1), guest_addr::Heap_Alloc, ld32(guest_data::HeapTableSlot1), c.arg(0),
               c.arg(1));
  c.ret(0);
}
