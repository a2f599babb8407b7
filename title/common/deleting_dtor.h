// The title's deleting destructor, shared by the classes of every library (virtual slot 0,
// thiscall (flags), pops 4): the class's destructor body, then MemFree(this) when bit 0 of flags
// is set; EAX = this.
#pragma once

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

// Body of the deleting destructor whose own call sites are `site` and whose destructor is `dtor`
// (a function of the caller's file):
//   GUEST_FUNCTION(0x1C10B0, NamedObject_DeletingDtor) { deleting_dtor(c, site, NamedObject_dtor); }
inline void deleting_dtor(GuestContext& c, GuestSite site, GuestFn dtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  c.call_this(site(1), dtor, self);
  if ((flags & 1) != 0) c.icall_cdecl(site(2), guest_addr::MemFree, self);
  c.g_eax = self;
  c.ret(4);
}
