// How an element item of the in-game display comes into being and goes away.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace HB = HudElementBuffer;

// The base constructor must run first, because the vtable stored afterwards replaces the one it
// leaves. Reset comes last, once the buffer is marked empty with entries and count 0.
GUEST_FUNCTION(0x1A20F0, HudElement_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  st32(self + HB::kSelected, HB::kNone);
  st32(self + HB::kNextOpen, HB::kNone);
  st32(self, guest_data::HudElement_vtable);
  st32(self + HB::kEntries, 0);
  st32(self + HB::kCount, 0);
  c.icall_this(site(2), guest_addr::HudElement_Reset, self, 0u);
  c.g_eax = self;
  c.ret(0);
}

// Frees the entry buffer before the base teardown. The pointer, count and selection are cleared
// only when a buffer existed; the next-open field is left as it was.
GUEST_FUNCTION(0x19DE30, HudElement_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::HudElement_vtable);
  uint32_t entries = ld32(self + HB::kEntries);
  if (entries != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, entries);
    st32(self + HB::kEntries, 0);
    st32(self + HB::kCount, 0);
    st32(self + HB::kSelected, HB::kNone);
  }
  c.icall_this(site(2), guest_addr::ScreenItemA_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x19E1B0, HudElement_DeletingDestruct) { deleting_dtor(c, site, HudElement_Destruct); }

// Returns the constructed element in eax, or 0 when the allocation fails, in which case the
// constructor is not called.
GUEST_FUNCTION(0x1A2220, HudElement_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, HudElement::kSize, 0u);
  uint32_t p = c.g_eax;
  if (p != 0) {
    c.call_this(site(2), HudElement_Construct, p);
    p = c.g_eax;
  }
  c.g_eax = p;
  c.ret(0);
}
