// The destructor bodies that this library's deleting destructors run inline, as functions of their
// file for deleting_dtor (title/common/deleting_dtor.h):
//
//   INLINE_DTOR(animated_model_dtor, AnimatedModel_DeletingDtor) { ...; c.ret(0); }
//   GUEST_FUNCTION(0x1FC5A0, AnimatedModel_DeletingDtor) { deleting_dtor(c, site,
//   animated_model_dtor); }
//
// The body sees `c` and `site` as a translated function does. Its call sites return into the
// deleting destructor after deleting_dtor's own two: its site(1) is the destructor's site(3).
#pragma once

#include "runtime/core/guest.h"

#define INLINE_DTOR(name, deleting)                                              \
  void name##_body(GuestContext& c, GuestSite site);                             \
  void name() { name##_body(guest_ctx(), GuestSite{guest_addr::deleting + 2}); } \
  void name##_body([[maybe_unused]] GuestContext& c, [[maybe_unused]] GuestSite site)
