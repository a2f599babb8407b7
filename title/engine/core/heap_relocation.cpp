// Moving blocks of the title heap: the resize behind MemRealloc (in place when it can, else a move
// to a new block) and the compaction that the recovery runs on heap 1, which slides movable
// blocks towards the end of the heap they were placed at (low-placed ones down, high-placed ones
// up) so that free space gathers in the middle. A moved block keeps its flags, class, user word
// and owner slot; the owner slot gets the new user pointer, and the block's relocation callback
// (its user word) hears event 1 before and event 2 after the move.
#include "runtime/core/guest.h"
#include "title/engine/core/heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/platform.h"

namespace {

// The relocation callback of a block: its user word, kept in the tracking record while one is
// attached.
uint32_t reloc_callback(uint32_t h) {
  uint32_t w = ld32(h + HeapBlockHeader::kUser);
  if (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked)
    return ld32(w + TrackRecord::kSavedUser);
  return w;
}

void notify(GuestContext& c, uint32_t ret, uint32_t h, uint32_t event) {
  uint32_t callback = reloc_callback(h);
  if (callback != 0)
    c.icall_cdecl(ret, callback, h + HeapBlockHeader::kSize, event);  // HeapRelocCallback
}

// A tracking record follows its block to the new header. (The record's block word would otherwise
// keep the old header, and the next aging or free would write through it.)
void carry_record(uint32_t h2) {
  if (ld32(h2 + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked)
    st32(ld32(h2 + HeapBlockHeader::kUser) + TrackRecord::kBlock, h2);
}

// The move of block h (payload L) to the allocated block h2: callback 1, copy, header copy, the old
// header's owner and user words cleared, callback 2, the old block freed: call sites n to n + 3 of
// the moving function.
void move_block(GuestContext& c, GuestSite site, uint32_t n, uint32_t heap, uint32_t h, uint32_t h2,
                uint32_t payload) {
  notify(c, site(n), h, 1);
  guest_copy(h2 + HeapBlockHeader::kSize, h + HeapBlockHeader::kSize, payload);
  c.call_this(site(n + 1), Block_CopyHeader, h2, h);
  carry_record(h2);
  // The old header no longer has the record: freeing it must not detach the record again.
  st32(h + HeapBlockHeader::kSizeWord,
       ld32(h + HeapBlockHeader::kSizeWord) & ~HeapBlockHeader::kTracked);
  st32(h + HeapBlockHeader::kOwner, 0);
  st32(h + HeapBlockHeader::kUser, 0);
  notify(c, site(n + 2), h2, 2);
  c.icall_this(site(n + 3), guest_addr::Heap_Free, heap, h);
}

// Block_Split of h to `payload`; a block split off goes back to the lists through Heap_LinkFree:
// call sites n and n + 1 of the calling function.
void split_and_release(GuestContext& c, GuestSite site, uint32_t n, uint32_t heap, uint32_t h,
                       uint32_t payload) {
  c.icall_this(site(n), guest_addr::Block_Split, h, payload, 0u);
  uint32_t m = c.g_eax;
  if (m != h) c.icall_this(site(n + 1), guest_addr::Heap_LinkFree, heap, m);
}

}  // namespace

// this = destination header; (source header): the flag bits of both header words, the user word
// and the owner slot move over (the payload sizes stay the destination's); the owner slot gets the
// destination's user pointer.
GUEST_FUNCTION(0x1D8040, Block_CopyHeader) {
  uint32_t d = c.g_ecx;
  uint32_t s = c.arg(0);
  st32(d + HeapBlockHeader::kPrevSize,
       (ld32(d + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask) |
           (ld32(s + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kFlagMask));
  st32(d + HeapBlockHeader::kSizeWord,
       (ld32(d + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kSizeMask) |
           (ld32(s + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kFlagMask));
  st32(d + HeapBlockHeader::kUser, ld32(s + HeapBlockHeader::kUser));
  uint32_t owner = ld32(s + HeapBlockHeader::kOwner);
  st32(d + HeapBlockHeader::kOwner, owner);
  if (owner != 0) st32(owner, d + HeapBlockHeader::kSize);
  c.ret(4);
}

// this = heap; (user pointer or 0, new size): allocates for 0; keeps or shrinks in place; grows
// into a free successor when the result is strictly larger than needed; else moves the block.
// Answers the user pointer, or 0 when the move found no block (the old one stays as it was).
GUEST_FUNCTION(0x1D9510, Heap_Resize) {
  uint32_t heap = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t size = c.arg(1);

  if (p == 0) {
    c.icall_this(site(1), guest_addr::Heap_AllocBlock, heap, size, 0u);
    c.g_eax = heap_plain_allocation(c.g_eax);
    c.ret(8);
    return;
  }

  uint32_t h = p - HeapBlockHeader::kSize;
  uint32_t payload = block_payload(h);
  uint32_t r = (size + 15) & ~15u;
  if (r == payload) {
    c.g_eax = p;
    c.ret(8);
    return;
  }
  if (r < payload) {
    split_and_release(c, site, 2, heap, h, r);
    c.g_eax = p;
    c.ret(8);
    return;
  }
  uint32_t n = block_next(h);
  if (block_is_free(n) && r < payload + HeapBlockHeader::kSize + block_payload(n)) {
    block_unlink(n);
    uint32_t grown = payload + HeapBlockHeader::kSize + block_payload(n);
    block_set_payload(h, grown);
    block_set_prev_size(block_next(h), grown);
    split_and_release(c, site, 4, heap, h, r);
    c.g_eax = p;
    c.ret(8);
    return;
  }

  // A tracked block is not moved: the allocation for the move may reclaim tracked blocks, this
  // one among them, and its record would be left pointing at the old header. The resize fails and
  // the block stays as it was.
  if (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(
      site(6), guest_addr::Heap_AllocBlock, heap, size,
      ld32(h + HeapBlockHeader::kPrevSize) & Heap::kAllocRememberedMask);  // Heap_AllocBlock
  uint32_t h2 = c.g_eax;
  if (h2 == 0) {
    c.ret(8);
    return;
  }
  move_block(c, site, 7, heap, h, h2, payload);
  c.g_eax = h2 + HeapBlockHeader::kSize;
  c.ret(8);
}

// this = heap: slides every movable block towards the end of the heap it was placed at, low-placed
// blocks down (upward pass), high-placed blocks up (downward pass); the first block is examined by
// neither. AL = 1 when a block moved; the free lists are then sorted once.
GUEST_FUNCTION(0x1D9AE0, Heap_Compact) {
  uint32_t heap = c.g_ecx;
  uint8_t moved = 0;
  for (uint32_t b = block_next(ld32(heap + Heap::kFirst)); b < ld32(heap + Heap::kEnd);
       b = block_next(b)) {
    if ((ld32(b + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kMovable) &&
        !(ld32(b + HeapBlockHeader::kPrevSize) & Heap::kAllocHigh)) {
      c.call_this(site(1), Heap_SlideDown, heap, b);
      if (c.g_eax != 0) {
        b = c.g_eax;
        moved = 1;
      }
    }
  }
  uint32_t end = ld32(heap + Heap::kEnd);
  for (uint32_t b = end - HeapBlockHeader::kSize -
                    (ld32(end + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask);
       b > ld32(heap + Heap::kFirst); b = block_prev(b)) {
    if ((ld32(b + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kMovable) &&
        (ld32(b + HeapBlockHeader::kPrevSize) & Heap::kAllocHigh)) {
      c.call_this(site(2), Heap_SlideUp, heap, b);
      if (c.g_eax != 0) {
        b = c.g_eax;
        moved = 1;
      }
    }
  }
  if (moved) c.icall_this(site(3), guest_addr::Heap_SortFreeLists, heap);
  c.set_al(moved);
  c.ret(0);
}

// this = heap; (block header): moves a low-placed block down, into the lowest free block below it
// that fits, or else by merging it into a free predecessor. Answers the new header or 0.
GUEST_FUNCTION(0x1D9690, Heap_SlideDown) {
  uint32_t heap = c.g_ecx;
  uint32_t h = c.arg(0);
  uint32_t payload = block_payload(h);
  uint32_t cls = ld32(h + HeapBlockHeader::kPrevSize) & Heap::kAllocClassMask;

  // Only free blocks below h: the end area is h for the one search.
  uint32_t end = ld32(heap + Heap::kEnd);
  st32(heap + Heap::kEnd, h);
  c.icall_this(site(1), guest_addr::Heap_AllocBlock, heap, payload,
               cls | Heap::kAllocNoFallback | Heap::kAllocLowest);  // Heap_AllocBlock
  st32(heap + Heap::kEnd, end);
  uint32_t h2 = c.g_eax;
  if (h2 != 0) {
    move_block(c, site, 2, heap, h, h2, payload);
    c.g_eax = h2;
    c.ret(4);
    return;
  }

  uint32_t p = block_prev(h);
  uint32_t align = ld32(guest_data::HeapAlignTable + 4 * cls);
  if (p == 0 || !block_is_free(p) || block_payload(p) < align) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  {
    GuestLocal saved(c, HeapBlockHeader::kSize);
    guest_copy(saved.addr(), h, HeapBlockHeader::kSize);
    notify(c, site(6), h, 1);

    // p takes in h and a free block behind it; it stays on its list meanwhile.
    uint32_t merged = block_payload(p) + HeapBlockHeader::kSize + payload;
    block_set_payload(p, merged);
    block_set_prev_size(block_next(p), merged);
    uint32_t n = block_next(p);
    if (block_is_free(n)) {
      block_unlink(n);
      merged += HeapBlockHeader::kSize + block_payload(n);
      block_set_payload(p, merged);
      block_set_prev_size(block_next(p), merged);
    }

    if (align != 0) {
      c.icall_this(site(7), guest_addr::Heap_CarveAlignedLow, heap, p, align);
      h2 = c.g_eax;
    } else {
      block_unlink(p);
      h2 = p;
    }
    if (h2 != h) guest_copy(h2 + HeapBlockHeader::kSize, h + HeapBlockHeader::kSize, payload);

    c.icall_this(site(8), guest_addr::Block_Split, h2, payload, 0u);
    uint32_t m = c.g_eax;
    if (m != h2) {
      st32(m + HeapBlockHeader::kSizeWord,
           (ld32(m + HeapBlockHeader::kSizeWord) & ~0xEu) | HeapBlockHeader::kFree);
      c.icall_this(site(9), guest_addr::ListNode_InsertAfter,
                   heap_list_head(heap, heap_size_class(block_payload(m))),
                   m);  // ListNode_InsertAfter
    }
    c.call_this(site(10), Block_CopyHeader, h2, saved.addr());
    carry_record(h2);
    notify(c, site(11), h2, 2);
  }
  c.g_eax = h2;
  c.ret(4);
}

// this = heap; (block header): moves a high-placed block up, into the highest free block above it
// that fits, or else by merging it with a free successor and carving it at the top. Answers the
// new header or 0.
GUEST_FUNCTION(0x1D9920, Heap_SlideUp) {
  uint32_t heap = c.g_ecx;
  uint32_t h = c.arg(0);
  uint32_t payload = block_payload(h);
  uint32_t cls = ld32(h + HeapBlockHeader::kPrevSize) & Heap::kAllocClassMask;

  // Only free blocks above h: the search from the top stops at heap +0x04, which is h for it.
  uint32_t first = ld32(heap + Heap::kFirst);
  st32(heap + Heap::kFirst, h);
  c.icall_this(site(1), guest_addr::Heap_AllocBlock, heap, payload,
               cls | Heap::kAllocNoFallback | Heap::kAllocHigh);  // Heap_AllocBlock
  st32(heap + Heap::kFirst, first);
  uint32_t h2 = c.g_eax;
  if (h2 != 0) {
    move_block(c, site, 2, heap, h, h2, payload);
    c.g_eax = h2;
    c.ret(4);
    return;
  }

  uint32_t n = block_next(h);
  if (!block_is_free(n)) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t align = ld32(guest_data::HeapAlignTable + 4 * cls);
  // A table entry of 0 (class 0) has no top position: the title computed the user position 0 and
  // moved the payload to guest address 0 and a header to 0xFFFFFFF0. Blocks are 16-aligned, so
  // the class slides on 16.
  if (align == 0) align = 16;
  c.call_this(site(6), Heap_TopAlignedPos, heap, h, align, payload);
  uint32_t top = c.g_eax;
  if (top == h) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  block_unlink(n);
  uint32_t merged = payload + HeapBlockHeader::kSize + block_payload(n);
  block_set_payload(h, merged);
  block_set_prev_size(block_next(h), merged);
  notify(c, site(7), h, 1);
  c.icall_cdecl(site(8), guest_addr::Crt_memmove, top + HeapBlockHeader::kSize,
                h + HeapBlockHeader::kSize,
                payload);  // memmove
  c.icall_this(site(9), guest_addr::Heap_CarveAlignedHigh, heap, h, align, payload);
  h2 = c.g_eax;
  c.call_this(site(10), Block_CopyHeader, h2, h);
  carry_record(h2);
  notify(c, site(11), h2, 2);
  // When nothing could be carved below it (an empty payload), h is the moved block itself and
  // must not be released.
  if (h2 != h) c.icall_this(site(12), guest_addr::Heap_ReleaseBlock, heap, h);
  split_and_release(c, site, 13, heap, h2, payload);
  c.g_eax = h2;
  c.ret(4);
}

// this = heap (not used); (block header, alignment, size): the header position of the highest
// aligned user position whose size bytes end within the block and its successor together; the
// block itself when that is its own user position.
GUEST_FUNCTION(0x1D8260, Heap_TopAlignedPos) {
  uint32_t h = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t size = c.arg(2);
  uint32_t together = block_payload(h) + block_payload(block_next(h));
  uint32_t u = h + HeapBlockHeader::kSize;
  uint32_t pos = (u + HeapBlockHeader::kSize + together - size) & (0u - a);
  if (pos == u) {
    c.g_eax = h;
  } else {
    if (pos - u < 16) pos += a;
    c.g_eax = pos - HeapBlockHeader::kSize;
  }
  c.ret(12);
}
