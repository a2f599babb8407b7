// The renderer front end's list of 8 KB blocks for variable-size records: append, ageing pass and
// release of everything.
#include "title/engine/scene_base/block_list.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"

namespace {

uint32_t block_slot(uint32_t owner, uint32_t i) { return ld32(owner + BlockList::kBlocks) + 4 * i; }

void block_list_clear(uint32_t owner) {
  st32(owner + BlockList::kBlocks, 0);
  st32(owner + BlockList::kCapacity, 0);
  st32(owner + BlockList::kCount, 0);
}

}  // namespace

// Every block freed (zero slots too; MemFree ignores them), then the pointer array.
GUEST_FUNCTION(0x1E4930, BlockList_FreeAll) {
  uint32_t owner = c.g_ecx;
  uint32_t count = ld32(owner + BlockList::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(block_slot(owner, i)));
    st32(block_slot(owner, i), 0);
  }
  uint32_t blocks = ld32(owner + BlockList::kBlocks);
  if (blocks != 0) c.icall_cdecl(site(2), guest_addr::MemFree, blocks);
  block_list_clear(owner);
  c.ret(0);
}

// One ageing pass: every block is emptied, or freed when it has aged out; one trailing empty slot
// is dropped, and the array goes with the last slot.
GUEST_FUNCTION(0x1E49A0, BlockList_Age) {
  uint32_t owner = c.g_ecx;
  uint32_t count = ld32(owner + BlockList::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t block = ld32(block_slot(owner, i));
    if (block == 0) continue;
    int32_t old = lds32(block + DataBlock::kAge);
    st32(block + DataBlock::kAge, static_cast<uint32_t>(old - 1));
    if (old <= 0) {
      c.icall_cdecl(site(1), guest_addr::MemFree, block);
      st32(block_slot(owner, i), 0);
    } else {
      st32(block + DataBlock::kUsed, 0);
      st8(block + DataBlock::kFull, 0);
    }
  }
  if (count > 0 && ld32(block_slot(owner, count - 1)) == 0) {
    count -= 1;
    st32(owner + BlockList::kCount, count);
    if (count == 0) {
      uint32_t blocks = ld32(owner + BlockList::kBlocks);
      if (blocks != 0) c.icall_cdecl(site(2), guest_addr::MemFree, blocks);
      block_list_clear(owner);
    }
  }
  c.ret(0);
}

// (source, size); pops 8: the record into the first open block with strictly more room, else a new
// block in the first empty slot, else a new block behind the last.
GUEST_FUNCTION(0x1E4A80, BlockList_Append) {
  uint32_t owner = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t size = c.arg(1);
  if (ld8(guest_data::BlockListAppended) == 0) st8(guest_data::BlockListAppended, 1);
  // A record of a whole data area or more fits no block: the title would copy it past the end of
  // a fresh block. It is dropped.
  if (size >= DataBlock::kDataSize) {
    c.ret(8);
    return;
  }
  uint32_t count = ld32(owner + BlockList::kCount);
  uint32_t chosen = 0;
  for (uint32_t i = 0; i < count && chosen == 0; ++i) {
    uint32_t block = ld32(block_slot(owner, i));
    if (block == 0 || ld8(block + DataBlock::kFull) != 0) continue;
    if (DataBlock::kDataSize - ld32(block + DataBlock::kUsed) > size) {
      chosen = block;
    } else {
      st8(block + DataBlock::kFull, 1);
    }
  }
  if (chosen == 0) {
    uint32_t slot = 0;
    bool have_slot = false;
    for (uint32_t i = 0; i < count; ++i) {
      if (ld32(block_slot(owner, i)) == 0) {
        slot = block_slot(owner, i);
        have_slot = true;
        break;
      }
    }
    c.icall_cdecl(site(1), guest_addr::MemAlloc, DataBlock::kSize, DataBlock::kAllocFlags);
    chosen = c.g_eax;
    // The title uses the new block untested; without one the record is dropped.
    if (chosen == 0) {
      c.ret(8);
      return;
    }
    st32(chosen + DataBlock::kUsed, 0);
    st32(chosen + DataBlock::kAge, 0);
    st8(chosen + DataBlock::kFull, 0);
    if (!have_slot) {
      int32_t capacity = lds32(owner + BlockList::kCapacity);
      int32_t needed = static_cast<int32_t>(count + 1);
      if (capacity < needed) {
        int32_t step = lds32(owner + BlockList::kStep);
        int32_t grown = capacity + step;
        while (grown < needed) grown += step;
        c.icall_cdecl(site(2), guest_addr::MemRealloc, ld32(owner + BlockList::kBlocks),
                      static_cast<uint32_t>(grown) * 4);
        // Likewise a failed resize of the pointer array: it stays as it was, the new block is
        // freed and the record dropped.
        if (c.g_eax == 0) {
          c.icall_cdecl(site(3), guest_addr::MemFree, chosen);
          c.ret(8);
          return;
        }
        st32(owner + BlockList::kBlocks, c.g_eax);
        st32(owner + BlockList::kCapacity, static_cast<uint32_t>(grown));
      }
      slot = block_slot(owner, count);
      st32(owner + BlockList::kCount, count + 1);
    }
    st32(slot, chosen);
  }
  uint32_t used = ld32(chosen + DataBlock::kUsed);
  guest_copy(chosen + DataBlock::kData + used, source, size);
  st32(chosen + DataBlock::kUsed, used + size);
  st32(chosen + DataBlock::kAge, static_cast<uint32_t>(DataBlock::kFreshAge));
  c.ret(8);
}
