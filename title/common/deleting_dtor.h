// The title's deleting destructor, shared by the classes of every library (virtual slot 0,
// thiscall (flags), pops 4): the class's destructor body, then MemFree(this) when bit 0 of flags
// is set; EAX = this.
#pragma once

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

// The frame of every form below: destroy(this), then MemFree(this) at `free_site` when bit 0 of
// flags is set; EAX = this, pops 4.
template <class Destroy>
inline void deleting_dtor_frame(GuestContext& c, uint32_t free_site, Destroy destroy) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  destroy(self);
  if ((flags & 1) != 0) c.icall_cdecl(free_site, guest_addr::MemFree, self);
  c.g_eax = self;
  c.ret(4);
}

// A deleting destructor whose destructor steps are written out by the caller (a check, a vtable
// store and a base destructor called at site(1)): destroy(this), then MemFree at site(2).
template <class Destroy>
inline void deleting_dtor_with(GuestContext& c, GuestSite site, Destroy destroy) {
  deleting_dtor_frame(c, site(2), destroy);
}

// Body of the deleting destructor whose own call sites are `site` and whose destructor is `dtor`
// (a function of the caller's file):
//   GUEST_FUNCTION(0x1C10B0, NamedObject_DeletingDtor) { deleting_dtor(c, site, NamedObject_dtor); }
inline void deleting_dtor(GuestContext& c, GuestSite site, GuestFn dtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) { c.call_this(site(1), dtor, self); });
}

// The same for a destructor that lives in another library, reached by its guest address:
//   GUEST_FUNCTION(0x..., Widget_DeletingDtor) { deleting_dtor(c, site, guest_addr::Widget_dtor); }
inline void deleting_dtor(GuestContext& c, GuestSite site, uint32_t dtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) { c.icall_this(site(1), dtor, self); });
}

// The deleting destructor of a class with nothing to release, whose destructor the guest inlined
// as one store: the class's virtual table at this+0, then MemFree(this) at site(1) (the only call)
// when bit 0 of flags is set; EAX = this, pops 4.
//   GUEST_FUNCTION(0x115B0, TaskNode_DeletingDtor) {
//     deleting_dtor_vtable(c, site, guest_data::TaskNode_vtable);
//   }
inline void deleting_dtor_vtable(GuestContext& c, GuestSite site, uint32_t vtable) {
  deleting_dtor_frame(c, site(1), [&](uint32_t self) { st32(self, vtable); });
}

// A destructor body that the guest's deleting destructor runs inline (the class has no destructor
// function of its own), written as a function of the file for deleting_dtor:
//
//   DELETING_DTOR_BODY(animated_model_dtor, AnimatedModel_DeletingDtor) { ...; c.ret(0); }
//   GUEST_FUNCTION(0x1FC5A0, AnimatedModel_DeletingDtor) {
//     deleting_dtor(c, site, animated_model_dtor);
//   }
//
// The body sees `c` and `site` as a translated function does. Its call sites return into the
// deleting destructor after deleting_dtor's own two: its site(1) is the destructor's site(3).
#define DELETING_DTOR_BODY(name, deleting)                                              \
  static void name##_body(GuestContext& c, GuestSite site);                             \
  static void name() { name##_body(guest_ctx(), GuestSite{guest_addr::deleting + 2}); } \
  static void name##_body([[maybe_unused]] GuestContext& c, [[maybe_unused]] GuestSite site)
