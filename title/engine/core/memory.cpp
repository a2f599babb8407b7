// The memory entry points of the whole title: MemAlloc, MemRealloc and MemFree choose the heap
// (the default heap, or the heap whose region holds the pointer) and hand the work to it; four
// setters write a block's owner slot, movable flag, user word and tracking count. Two console
// operations that lie between them in the title image close the file.
#include "title/engine/core/memory.h"

#include "runtime/core/guest.h"
#include "title/engine/core/heap.h"
#include "title/symbols/engine_core.h"

namespace {

// The heap that owns user pointer p: the first set slot (0 to 3) whose first block header and end
// area enclose it (unsigned, both ends included); 0 when none does.
uint32_t heap_owning(uint32_t p) {
  for (uint32_t slot = 0; slot < Heap::kSlotCount; ++slot) {
    uint32_t heap = ld32(guest_data::HeapTable + 4 * slot);
    if (heap != 0 && ld32(heap + Heap::kFirst) <= p && p <= ld32(heap + Heap::kEnd)) return heap;
  }
  return 0;
}

}  // namespace

// cdecl (size, flags): a user pointer of the default heap, or 0.
GUEST_FUNCTION(0x1B7D20, MemAlloc) {
  uint32_t size = c.arg(0);
  uint32_t flags = c.arg(1);
  c.icall_this(site(1), guest_addr::Heap_Alloc, ld32(guest_data::HeapDefault), size, flags);
  c.ret(0);
}

// cdecl (user pointer or 0, new size): resizes in place or moves the block; 0 when that fails
// (the old block stays valid).
GUEST_FUNCTION(0x1B7D40, MemRealloc) {
  uint32_t p = c.arg(0);
  uint32_t size = c.arg(1);
  uint32_t heap = p == 0 ? ld32(guest_data::HeapDefault) : heap_owning(p);
  if (heap == 0) {
    // A pointer that no heap owns: the title never passes one, and the resize would run on a heap
    // record at address 0. Answer a failed resize and touch nothing.
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::Heap_Resize, heap, p, size);
  c.ret(0);
}

// cdecl (user pointer or 0): frees the block in the heap that owns it.
GUEST_FUNCTION(0x1B7D90, MemFree) {
  uint32_t p = c.arg(0);
  if (p != 0) {
    uint32_t heap = heap_owning(p);
    // A pointer that no heap owns: the title's thread spins here for good.
    if (heap == 0) title_precondition_stop("MemFree of a pointer that no heap owns", site.entry);
    c.icall_this(site(1), guest_addr::Heap_Free, heap, p - HeapBlockHeader::kSize);
  }
  c.ret(0);
}

// cdecl (user pointer, owner slot or 0): the block's owner slot; the slot gets the pointer. Freeing
// the block clears the slot, moving it rewrites the slot.
GUEST_FUNCTION(0x1B7DD0, MemSetOwnerSlot) {
  uint32_t p = c.arg(0);
  uint32_t slot = c.arg(1);
  st32(p - HeapBlockHeader::kSize + HeapBlockHeader::kOwner, slot);
  if (slot != 0) st32(slot, p);
  c.ret(0);
}

// cdecl (user pointer, on: low byte): sets or clears the movable flag.
GUEST_FUNCTION(0x1B7DF0, MemSetBlockFlag) {
  uint32_t p = c.arg(0);
  uint8_t on = static_cast<uint8_t>(c.arg(1));
  uint32_t sw = p - HeapBlockHeader::kSize + HeapBlockHeader::kSizeWord;
  if (on != 0) {
    st32(sw, ld32(sw) | HeapBlockHeader::kMovable);
  } else {
    st32(sw, ld32(sw) & ~HeapBlockHeader::kMovable);
  }
  c.ret(0);
}

// cdecl (user pointer, word): the block's user word (its relocation callback), kept in the tracking
// record while one is attached.
GUEST_FUNCTION(0x1B7E10, MemSetUserWord) {
  uint32_t p = c.arg(0);
  uint32_t w = c.arg(1);
  uint32_t h = p - HeapBlockHeader::kSize;
  if (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked) {
    st32(ld32(h + HeapBlockHeader::kUser) + TrackRecord::kSavedUser, w);
  } else {
    st32(h + HeapBlockHeader::kUser, w);
  }
  c.ret(0);
}

// cdecl (user pointer, count: signed low half): restarts a tracked block's lifetime with |count|.
// Untracked blocks are left as they are.
GUEST_FUNCTION(0x1B7E30, MemSetRecordCount) {
  uint32_t p = c.arg(0);
  int32_t count = static_cast<int16_t>(c.arg(1));
  uint32_t h = p - HeapBlockHeader::kSize;
  if (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked) {
    uint32_t magnitude =
        count < 0 ? 0u - static_cast<uint32_t>(count) : static_cast<uint32_t>(count);
    st16(ld32(h + HeapBlockHeader::kUser) + TrackRecord::kCount, static_cast<uint16_t>(magnitude));
  }
  c.ret(0);
}

// this = console; (x, y: low 16 bits each): the cursor, without clamping.
GUEST_FUNCTION(0x1B7E50, Console_SetCursorRaw) {
  uint32_t console = c.g_ecx;
  st32(console + TextConsole::kCursorX, c.arg(0) & 0xFFFFu);
  st32(console + TextConsole::kCursorY, c.arg(1) & 0xFFFFu);
  c.ret(8);
}

// this = console: frees the cell grid and leaves an empty console with the default attribute.
GUEST_FUNCTION(0x1B7E70, Console_FreeGrid) {
  uint32_t console = c.g_ecx;
  uint32_t grid = ld32(console + TextConsole::kGrid);
  if (grid != 0) {
    c.call_cdecl(site(1), MemFree, grid);
    st32(console + TextConsole::kGrid, 0);
  }
  st16(console + TextConsole::kAttribute, TextConsole::kDefaultAttribute);
  st16(console + TextConsole::kColumns, 0);
  st16(console + TextConsole::kRows, 0);
  c.ret(0);
}
