// The mesh block's chunk directory and the accessors that turn a morph-target or colour-set
// chunk entry into a vertex-buffer header the graphics library can bind.
#include "title/engine/renderer/mesh_block.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_renderer.h"

// (kind) -> the chunk's address, 0 when the kind's presence bit is clear. The directory has one
// entry per presence bit and no end marker; a block whose directory lacks the entry for a set
// bit is malformed, and the scan stops after the largest possible directory and answers 0
// instead of reading on past it.
GUEST_FUNCTION(0x22C0E0, ChunkDirectory_Find) {
  uint32_t mesh = c.g_ecx;
  uint32_t kind = c.arg(0) & 0xFFu;
  uint32_t result = 0;
  if ((ld16(mesh + MeshBlock::kChunkMask) & (1u << (kind % 32))) != 0) {
    for (uint32_t i = 0; i < MeshBlock::kMaxChunkEntries; ++i) {
      uint32_t entry = mesh + MeshBlock::kChunkDirectory + i * ChunkEntry::kSize;
      uint32_t word = ld32(entry);
      if ((word & ChunkEntry::kKindMask) == kind) {
        result =
            entry + static_cast<uint32_t>(static_cast<int32_t>(word) >> ChunkEntry::kOffsetShift);
        break;
      }
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// (index) -> the header of morph target index's slot, rewritten for that target.
GUEST_UNPLACED(MeshBlock_GetMorphTargetBuffer) {
  uint32_t mesh = c.g_ecx;
  uint32_t index = c.arg(0);
  c.call_this(site(1), ChunkDirectory_Find, mesh, MeshBlock::kChunkMorphTargets);
  uint32_t entry = c.g_eax + 4 * index;
  uint32_t target = entry + ld32(entry);  // no test for 0
  uint32_t slot = ld32(mesh + MeshBlock::kAnimSlots) + index * BufferSlot::kSize;
  c.g_eax = mesh_block_fill_slot(slot, target);
  c.ret(4);
}

// (index) -> the header of colour set index's slot: set 0 (or any set without the chunk) is the
// block's default colours; an empty entry gives data 0.
GUEST_FUNCTION(0x22D9D0, MeshBlock_GetColourSetBuffer) {
  uint32_t mesh = c.g_ecx;
  uint32_t index = c.arg(0);
  c.call_this(site(1), ChunkDirectory_Find, mesh, MeshBlock::kChunkColourSets);
  uint32_t chunk = c.g_eax;
  uint32_t source;
  if (index == 0 || chunk == 0)
    source = guest_self_relative(mesh + MeshBlock::kColourData);
  else
    source = guest_self_relative(chunk + ColourSetsChunk::kSetBase + 4 * index);
  uint32_t slot = ld32(mesh + MeshBlock::kColourSetSlots) + index * BufferSlot::kSize;
  c.g_eax = mesh_block_fill_slot(slot, source);
  c.ret(4);
}
