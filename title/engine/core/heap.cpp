// The title's heap: one contiguous region carved into blocks with 16-byte headers, free blocks
// on five size-class lists ending at tail sentinels, three placement strategies (size classes,
// lowest address, from the top), aligned carving, and merging with free neighbours on release.
// Nothing here takes a lock or checks its inputs: a header that is not a block of the heap
// corrupts the lists, as it did on the console.
#include "title/engine/core/heap.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"

namespace {

// List node operations of the engine's intrusive lists, by guest address.
void insert_after(GuestContext& c, uint32_t ret, uint32_t node, uint32_t block) {
  c.icall_this(ret, guest_addr::ListNode_InsertAfter, node, block);  // ListNode_InsertAfter
}
void insert_before(GuestContext& c, uint32_t ret, uint32_t node, uint32_t block) {
  c.icall_this(ret, guest_addr::ListNode_InsertBefore, node, block);  // ListNode_InsertBefore
}

bool block_fits(uint32_t h, uint32_t need) {
  return (ld32(h + HeapBlockHeader::kSizeWord) >> 4) >= (need >> 4);
}

// The leading fragment b keeps its header and list place with payload `lead`; the new header
// behind it takes the rest (free, on no list). Returns the new header, or b when the rest would be
// too small for a block of its own.
uint32_t carve_after_lead(uint32_t b, uint32_t lead) {
  uint32_t payload = block_payload(b);
  uint32_t rest = payload - lead;
  if (rest < 32) return b;
  block_set_payload(b, lead);
  uint32_t n = b + HeapBlockHeader::kSize + lead;
  st32(n + HeapBlockHeader::kSizeWord, (rest - HeapBlockHeader::kSize) | HeapBlockHeader::kFree);
  block_set_prev_size(n, lead);
  block_set_prev_size(b + HeapBlockHeader::kSize + payload, rest - HeapBlockHeader::kSize);
  return n;
}

// Heap_Free's work on header h; `ret` is the return address of its call of Heap_ReleaseBlock.
void free_block(GuestContext& c, uint32_t ret, uint32_t heap, uint32_t h) {
  uint32_t sw = ld32(h + HeapBlockHeader::kSizeWord);
  if (sw & HeapBlockHeader::kNeverFreed) return;
  if (sw & HeapBlockHeader::kTracked) {
    uint32_t rec = ld32(h + HeapBlockHeader::kUser);
    st32(h + HeapBlockHeader::kUser, ld32(rec + TrackRecord::kSavedUser));
    st32(h + HeapBlockHeader::kSizeWord,
         ld32(h + HeapBlockHeader::kSizeWord) & ~HeapBlockHeader::kTracked);
    st32(rec + TrackRecord::kBlock, 0);
    st16(rec + TrackRecord::kCount, 0);
  }
  uint32_t owner = ld32(h + HeapBlockHeader::kOwner);
  if (owner != 0) st32(owner, 0);
  c.call_this(ret, Heap_ReleaseBlock, heap, h);
}

}  // namespace

// (base, size, slot, name): fills the region with 0x51 bytes, makes it one free block on list 0
// ending at the five tail sentinels, and enters the heap in its slot.
GUEST_FUNCTION(0x1D8090, Heap_Init) {
  uint32_t heap = c.g_ecx;
  uint32_t base = c.arg(0);
  uint32_t size = c.arg(1);
  uint32_t slot = c.arg(2);
  uint32_t name = c.arg(3);

  // REP STOSD (it follows the direction flag); the registers it uses are the routine's own.
  {
    uint32_t eax = c.g_eax, ecx = c.g_ecx, edi = c.g_edi;
    c.g_eax = Heap::kFillWord;
    c.g_ecx = size >> 2;
    c.g_edi = base;
    x86_rep_stosd(c);
    c.g_eax = eax;
    c.g_ecx = ecx;
    c.g_edi = edi;
  }

  uint32_t first = (base + 15) & ~15u;
  uint32_t payload = (size - Heap::kInitOverhead) & ~15u;
  st32(heap + Heap::kBase, base);
  st32(heap + Heap::kSlotIndex, slot);
  st32(heap + Heap::kName, name);
  st32(heap + Heap::kFirst, first);
  st32(heap + Heap::kRegionSize, size);
  st32(guest_data::HeapTable + 4 * slot, heap);

  st32(first + HeapBlockHeader::kSizeWord, payload | HeapBlockHeader::kFree);
  st32(first + HeapBlockHeader::kPrevSize, 0);
  uint32_t end = first + HeapBlockHeader::kSize + payload;
  st32(heap + Heap::kEnd, end);
  for (uint32_t b = 0; b < Heap::kSizeClassCount; ++b) {
    uint32_t head = heap_list_head(heap, b);
    uint32_t sentinel = end + HeapBlockHeader::kSize * b;
    st32(head + HeapBlockHeader::kListPrev, 0);
    st32(head + HeapBlockHeader::kListNext, sentinel);
    st32(sentinel + HeapBlockHeader::kListPrev, head);
    st32(sentinel + HeapBlockHeader::kListNext, 0);
    st32(sentinel + HeapBlockHeader::kSizeWord, HeapBlockHeader::kSentinelSizeWord);
    st32(sentinel + HeapBlockHeader::kPrevSize, 0);
  }
  st32(end + HeapBlockHeader::kPrevSize, payload);
  uint32_t head0 = heap_list_head(heap, 0);
  st32(first + HeapBlockHeader::kListPrev, head0);
  st32(first + HeapBlockHeader::kListNext, end);
  st32(head0 + HeapBlockHeader::kListNext, first);
  st32(end + HeapBlockHeader::kListPrev, first);
  c.ret(16);
}

// (size, flags): the block header of a new allocation, or 0. Chooses a free block by the placement
// flags, falls back to first fit and to reclaiming tracked blocks (unless 0x40), carves the
// (aligned) block and returns the rest to a list.
GUEST_FUNCTION(0x1D91F0, Heap_AllocBlock) {
  uint32_t heap = c.g_ecx;
  uint32_t size = c.arg(0);
  uint32_t flags = c.arg(1);

  uint32_t cls = flags & Heap::kAllocClassMask;
  uint32_t align = 0;
  if (cls != 0) {
    align = ld32(guest_data::HeapAlignTable + 4 * cls);
    if (size < 16) size = 16;
  }
  uint32_t r = (size + 15) & ~15u;
  uint32_t need = r + 2 * align;

  if (flags & Heap::kAllocLowest) {
    c.call_this(site(1), Heap_FindFirstFit, heap, need);
  } else if (flags & Heap::kAllocHigh) {
    c.call_this(site(2), Heap_FindFromTop, heap, need);
  } else {
    c.call_this(site(3), Heap_FindInClasses, heap, need);
  }
  uint32_t b = c.g_eax;
  if (b == 0) {
    if (flags & Heap::kAllocNoFallback) {
      c.g_eax = 0;
      c.ret(8);
      return;
    }
    c.call_this(site(4), Heap_FindFirstFit, heap, need);
    b = c.g_eax;
    if (b == 0) {
      c.icall_this(site(5), guest_addr::Heap_Reclaim, heap, need);
      b = c.g_eax;
      if (b == 0) {
        st8(guest_data::HeapExhausted, 1);
        c.g_eax = 0;
        c.ret(8);
        return;
      }
    }
  }

  uint32_t a;
  uint32_t m;
  if (cls == 0) {
    block_unlink(b);
    c.call_this(site(6), Block_Split, b, r, flags & Heap::kAllocHigh);
    uint32_t p = c.g_eax;
    if (flags & Heap::kAllocHigh) {
      a = p;
      m = b;
    } else {
      a = b;
      m = p;
    }
  } else {
    if (flags & Heap::kAllocHigh) {
      c.call_this(site(7), Heap_CarveAlignedHigh, heap, b, align, r);
    } else {
      c.call_this(site(8), Heap_CarveAlignedLow, heap, b, align);
    }
    a = c.g_eax;
    uint32_t payload = block_payload(a);
    uint32_t excess = payload - r;
    m = a;
    if (excess >= 32) {
      block_set_payload(a, r);
      uint32_t t = a + HeapBlockHeader::kSize + r;
      st32(t + HeapBlockHeader::kSizeWord,
           (excess - HeapBlockHeader::kSize) | HeapBlockHeader::kFree);
      block_set_prev_size(t, r);
      block_set_prev_size(a + HeapBlockHeader::kSize + payload, excess - HeapBlockHeader::kSize);
      m = t;
    }
  }

  st32(a + HeapBlockHeader::kPrevSize,
       (ld32(a + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask) |
           (flags & Heap::kAllocRememberedMask));
  st32(a + HeapBlockHeader::kSizeWord,
       ld32(a + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kSizeMask);
  st32(a + HeapBlockHeader::kOwner, 0);
  st32(a + HeapBlockHeader::kUser, 0);

  if (m != a) {
    st32(m + HeapBlockHeader::kSizeWord,
         (ld32(m + HeapBlockHeader::kSizeWord) & ~0xEu) | HeapBlockHeader::kFree);
    uint32_t list = heap_size_class(block_payload(m));
    if (flags & Heap::kAllocHigh) {
      insert_before(c, site(9), heap_sentinel(heap, list), m);
    } else {
      insert_after(c, site(10), heap_list_head(heap, list), m);
    }
  }
  c.g_eax = a;
  c.ret(8);
}

// (size, flags): the user pointer of a new allocation (not cleared), or 0.
GUEST_FUNCTION(0x1D93E0, Heap_Alloc) {
  uint32_t heap = c.g_ecx;
  uint32_t size = c.arg(0);
  uint32_t flags = c.arg(1);
  c.call_this(site(1), Heap_AllocBlock, heap, size, flags);
  c.g_eax = heap_plain_allocation(c.g_eax);
  c.ret(8);
}

// (need): the first free block in address order whose payload holds need bytes, or 0.
GUEST_FUNCTION(0x1D83C0, Heap_FindFirstFit) {
  uint32_t heap = c.g_ecx;
  uint32_t need = c.arg(0);
  uint32_t end = ld32(heap + Heap::kEnd);
  uint32_t found = 0;
  for (uint32_t h = ld32(heap + Heap::kFirst); h < end; h = block_next(h)) {
    if (block_is_free(h) && block_fits(h, need)) {
      found = h;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (need): the highest free block that holds need bytes. The block at heap +0x04 ends the walk
// unexamined, which the compaction relies on to search only above a block.
GUEST_FUNCTION(0x1D8400, Heap_FindFromTop) {
  uint32_t heap = c.g_ecx;
  uint32_t need = c.arg(0);
  uint32_t first = ld32(heap + Heap::kFirst);
  uint32_t found = 0;
  uint32_t h = ld32(heap + Heap::kEnd);
  for (;;) {
    h = block_prev(h);
    if (h == first) break;
    if (block_is_free(h) && block_fits(h, need)) {
      found = h;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (need): first fit in list order, from the list of need's size class down to list 0.
GUEST_FUNCTION(0x1D8440, Heap_FindInClasses) {
  uint32_t heap = c.g_ecx;
  uint32_t need = c.arg(0);
  uint32_t end = ld32(heap + Heap::kEnd);
  uint32_t found = 0;
  for (int32_t list = static_cast<int32_t>(heap_size_class(need)); list >= 0 && found == 0;
       --list) {
    uint32_t head = heap_list_head(heap, static_cast<uint32_t>(list));
    for (uint32_t n = ld32(head + HeapBlockHeader::kListNext); n < end;
         n = ld32(n + HeapBlockHeader::kListNext)) {
      if (block_fits(n, need)) {
        found = n;
        break;
      }
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// this = block; (size, high: 8-bit): splits off what lies beyond size (the requested size goes to
// the upper block when high) when the excess is 32 bytes or more. Returns the upper header, or the
// block itself when nothing was split. Links nothing.
GUEST_FUNCTION(0x1D8570, Block_Split) {
  uint32_t b = c.g_ecx;
  uint32_t r = c.arg(0);
  uint8_t high = static_cast<uint8_t>(c.arg(1));
  uint32_t s = block_payload(b);
  uint32_t excess = s - r;
  if (excess < 32) {
    c.g_eax = b;
    c.ret(8);
    return;
  }
  uint32_t lower = r;
  uint32_t upper = excess - HeapBlockHeader::kSize;
  if (high != 0) {
    lower = excess - HeapBlockHeader::kSize;
    upper = r;
  }
  block_set_payload(b, lower);
  uint32_t u = b + HeapBlockHeader::kSize + lower;
  st32(u + HeapBlockHeader::kSizeWord, upper | HeapBlockHeader::kFree);
  block_set_prev_size(u, lower);
  block_set_prev_size(b + HeapBlockHeader::kSize + s, upper);
  c.g_eax = u;
  c.ret(8);
}

// (block, alignment): places an aligned block as low as possible in a listed free block. The
// leading fragment stays on its list; the aligned block is on no list.
GUEST_FUNCTION(0x1D85E0, Heap_CarveAlignedLow) {
  uint32_t b = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t u = b + HeapBlockHeader::kSize;
  uint32_t down = u & (0u - a);
  if (down == u) {
    block_unlink(b);
    c.g_eax = b;
    c.ret(8);
    return;
  }
  uint32_t pos = down + a;
  if (pos - u < 16) pos += a;  // room for the leading fragment's header
  c.g_eax = carve_after_lead(b, pos - u - HeapBlockHeader::kSize);
  c.ret(8);
}

// (block, alignment, size): places an aligned block of size bytes as high as possible in a listed
// free block.
GUEST_FUNCTION(0x1D8670, Heap_CarveAlignedHigh) {
  uint32_t b = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t r = c.arg(2);
  uint32_t u = b + HeapBlockHeader::kSize;
  uint32_t pos = (u + block_payload(b) - r) & (0u - a);
  if (pos == u) {
    block_unlink(b);
    c.g_eax = b;
    c.ret(12);
    return;
  }
  if (pos - u < 16) pos += a;
  c.g_eax = carve_after_lead(b, pos - u - HeapBlockHeader::kSize);
  c.ret(12);
}

// (block): merges the block with a free successor, marks it free and lists it: at the end of its
// class's list when it was allocated with high placement, else at the front. EAX = the block.
GUEST_FUNCTION(0x1D82B0, Heap_LinkFree) {
  uint32_t heap = c.g_ecx;
  uint32_t b = c.arg(0);
  uint32_t n = block_next(b);
  if (block_is_free(n)) {
    block_unlink(n);
    uint32_t payload = block_payload(b) + block_payload(n) + HeapBlockHeader::kSize;
    block_set_payload(b, payload);
    block_set_prev_size(block_next(b), payload);
  }
  st32(b + HeapBlockHeader::kSizeWord,
       (ld32(b + HeapBlockHeader::kSizeWord) & ~0xEu) | HeapBlockHeader::kFree);
  uint32_t list = heap_size_class(block_payload(b));
  if (ld32(b + HeapBlockHeader::kPrevSize) & Heap::kAllocHigh) {
    insert_before(c, site(1), heap_sentinel(heap, list), b);
  } else {
    insert_after(c, site(2), heap_list_head(heap, list), b);
  }
  c.g_eax = b;
  c.ret(4);
}

// (block): merges the block with a free predecessor (never below the first block), then
// Heap_LinkFree. EAX = the merged block.
GUEST_FUNCTION(0x1D8700, Heap_ReleaseBlock) {
  uint32_t heap = c.g_ecx;
  uint32_t b = c.arg(0);
  if (b != ld32(heap + Heap::kFirst)) {
    uint32_t p = block_prev(b);
    if (p != 0 && block_is_free(p)) {
      block_unlink(p);
      uint32_t payload = block_payload(p) + block_payload(b) + HeapBlockHeader::kSize;
      block_set_payload(p, payload);
      block_set_prev_size(block_next(p), payload);
      b = p;
    }
  }
  // Tail jump: Heap_LinkFree takes the same one argument and returns for us.
  st32(c.arg_addr(0), b);
  c.g_ecx = heap;
  Heap_LinkFree();
}

// (block header): releases an allocated block. Never-freed blocks stay; a tracking record is
// detached (it stays in its pool, released); the owner slot is cleared.
GUEST_FUNCTION(0x1D8770, Heap_Free) {
  free_block(c, site(1), c.g_ecx, c.arg(0));
  c.ret(4);
}

// (user pointer): Heap_Free of the header 16 bytes in front of it.
GUEST_FUNCTION(0x1D87C0, Heap_FreeUser) {
  free_block(c, site(1), c.g_ecx, c.arg(0) - HeapBlockHeader::kSize);
  c.ret(4);
}

namespace {

// One bubble pass by address over list `list` of the heap.
void sort_pass(uint32_t heap, uint32_t list) {
  uint32_t n = ld32(heap_list_head(heap, list) + HeapBlockHeader::kListNext);
  while (n != 0 && n < ld32(heap + Heap::kEnd)) {
    uint32_t m = ld32(n + HeapBlockHeader::kListNext);
    if (m != 0 && n > m) {
      // n and m exchange places: ... prev, m, n, after ...; the walk goes on at m.
      uint32_t prev = ld32(n + HeapBlockHeader::kListPrev);
      uint32_t after = ld32(m + HeapBlockHeader::kListNext);
      st32(prev + HeapBlockHeader::kListNext, m);
      st32(m + HeapBlockHeader::kListPrev, prev);
      st32(m + HeapBlockHeader::kListNext, n);
      st32(n + HeapBlockHeader::kListPrev, m);
      st32(n + HeapBlockHeader::kListNext, after);
      st32(after + HeapBlockHeader::kListPrev, n);
    }
    n = m;
  }
}

}  // namespace

// One bubble pass by address over each free list; repeated passes sort the lists.
GUEST_FUNCTION(0x1D84C0, Heap_SortFreeLists) {
  uint32_t heap = c.g_ecx;
  for (uint32_t list = 0; list < Heap::kSizeClassCount; ++list) sort_pass(heap, list);
  c.ret(0);
}

// The free block with the greatest size word of the first non-empty list (lists 0 to 4), or 0.
GUEST_FUNCTION(0x1D8370, Heap_LargestFree) {
  uint32_t heap = c.g_ecx;
  uint32_t end = ld32(heap + Heap::kEnd);
  uint32_t best = 0;
  for (uint32_t list = 0; list < Heap::kSizeClassCount && best == 0; ++list) {
    uint32_t best_size = 0;
    for (uint32_t n = ld32(heap_list_head(heap, list) + HeapBlockHeader::kListNext);
         n != 0 && n < end; n = ld32(n + HeapBlockHeader::kListNext)) {
      uint32_t sw = ld32(n + HeapBlockHeader::kSizeWord);
      if (sw > best_size) {
        best = n;
        best_size = sw;
      }
    }
  }
  c.g_eax = best;
  c.ret(0);
}
GUEST_ENTRY(0x1D8550, Heap_LargestFree_Entry1D8550, Heap_LargestFree);

// this = block header: the title's per-class value for the block's class bits (debug page).
GUEST_FUNCTION(0x1D8560, Block_ClassValue) {
  c.g_eax =
      ld32(guest_data::HeapClassValueTable + 4 * (ld32(c.g_ecx + HeapBlockHeader::kPrevSize) & 7));
  c.ret(0);
}
