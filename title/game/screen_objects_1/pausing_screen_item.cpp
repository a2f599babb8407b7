// The pausing screen item, whose opening may pause the game and hide the in-game display, and
// the static routine that halts the timer pop-up.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace PSI = PausingScreenItem;

GUEST_FUNCTION(0x1A3490, PausingScreenItem_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  st32(self, guest_data::PausingScreenItem_vtable);
  c.g_eax = self;
  c.ret(0);
}

// The constructor's two steps are repeated here instead of calling it, so a change to construction
// must be made in both places. A failed allocation returns 0 with nothing constructed.
GUEST_FUNCTION(0x1A3510, PausingScreenItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PSI::kSize, 0u);
  uint32_t p = c.g_eax;
  if (p != 0) {
    c.icall_this(site(2), guest_addr::ScreenItemA_Construct, p);
    st32(p, guest_data::PausingScreenItem_vtable);
  }
  c.g_eax = p;
  c.ret(0);
}

GUEST_FUNCTION(0x1A34B0, PausingScreenItem_Open) {
  uint32_t self = c.g_ecx;
  // Any nonzero byte selects the pausing flags. The word is stored before the jump below, so the
  // base's activation already finds it in place.
  st32(self + PSI::kActionFlags, ld8(self + PSI::kPauses) != 0 ? PSI::kFlagsPausing : PSI::kFlagsPlain);
  st8(self + PSI::kByte418, 0);
  st8(self + PSI::kByte419, 0);
  c.g_ecx = self;
  // This is a jump, not a call: the base receives the same self and its result becomes that of
  // Open.
  c.ijump(guest_addr::ScreenItemB_Activate);
}

GUEST_FUNCTION(0x1A3500, GetClassRecord_335C5C) {
  c.g_eax = guest_data::PausingScreenItem_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1A34E0, TimerPopup_Halt) {
  uint32_t popup = ld32(guest_data::TimerPopupInstance);
  // The pop-up may not exist, and reading a vtable through a null pointer must be avoided.
  if (popup != 0) c.vcall(site(1), popup, TimerPopupSlots::kHalt, 0u);
  c.ret(0);
}
