// The engine's deleting destructor, shared by its classes (virtual slot 0, thiscall (flags),
// pops 4): the class's destructor body, then MemFree(this) when bit 0 of flags is set; EAX = this.
#pragma once

#include "runtime/core/guest.h"
#include "title/table/engine_core_functions.h"

// Body of the deleting destructor entered at guest address `entry`, whose destructor is `dtor`
// (a function of the same file). Its two call sites return to entry + 1 and entry + 2.
inline void deleting_dtor(GuestContext& c, uint32_t entry, GuestFn dtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  c.call_this(entry + 1, dtor, self);
  if ((flags & 1) != 0) c.icall_cdecl(entry + 2, guest_addr::MemFree, self);
  c.g_eax = self;
  c.ret(4);
}
