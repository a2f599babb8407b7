// The scratch stack's two operations on a caller's mark.
#include "title/engine/large_routine_driver/scratch_stack.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_large_routine_driver.h"

// (mark): lowers the top by the mark's size and empties the mark; an empty mark does nothing.
GUEST_FUNCTION(0x2523C0, ScratchStack_Free) {
  uint32_t mark = c.g_ecx;
  if (ld32(mark + ScratchMark::kBlock) != 0) {
    st32(guest_data::ScratchArenaTop, ld32(guest_data::ScratchArenaTop) - ld32(mark + ScratchMark::kBytes));
    st32(mark + ScratchMark::kBlock, 0);
  }
  c.ret(0);
}

// (mark, size): a block of size rounded to 16 when at least one granule stays free; EAX = the
// block or 0 (the mark untouched).
GUEST_FUNCTION(0x2523E0, ScratchStack_Alloc) {
  uint32_t mark = c.g_ecx;
  uint32_t size = c.arg(0);
  uint32_t top = ld32(guest_data::ScratchArenaTop);
  int32_t used = static_cast<int32_t>(top - guest_data::ScratchArena) >> ScratchArena::kGranuleShift;
  int32_t free_granules = ScratchArena::kGranules - used;
  uint32_t needed = (size + (ScratchArena::kGranule - 1)) >> ScratchArena::kGranuleShift;
  // A size whose rounding passes 2^32 would wrap to a tiny block: refused.
  bool wraps = size > 0xFFFFFFFFu - (ScratchArena::kGranule - 1);
  if (!wraps && free_granules > static_cast<int32_t>(needed)) {
    st32(mark + ScratchMark::kBlock, top);
    st32(mark + ScratchMark::kBytes, needed * ScratchArena::kGranule);
    st32(guest_data::ScratchArenaTop, top + needed * ScratchArena::kGranule);
    c.g_eax = top;
  } else {
    c.g_eax = 0;
  }
  c.ret(4);
}
