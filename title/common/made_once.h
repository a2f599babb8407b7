// A global object the title makes on first use and keeps: the body of its get-or-create routine.
#pragma once

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

// When the word at `slot` is 0: MemAlloc(size, 0) at site(1) and, when that gave a block, the
// constructor `ctor` (a this-call of the caller's file that answers EAX = this) at site(2); its
// EAX, or 0 when the allocation failed, goes into the slot (so the next call tries again). Then
// EAX = the slot's word. The caller returns.
inline void made_once(GuestContext& c, GuestSite site, uint32_t slot, uint32_t size, GuestFn ctor) {
  if (ld32(slot) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
    uint32_t block = c.g_eax;
    if (block != 0) {
      c.call_this(site(2), ctor, block);
      block = c.g_eax;
    }
    st32(slot, block);
  }
  c.g_eax = ld32(slot);
}
