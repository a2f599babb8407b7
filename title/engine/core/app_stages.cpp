// The application base class: the start-up stage that creates the engine's singletons through
// the create hooks, the shut-down stage that runs the destroy hooks, the per-frame stage that
// runs the frame hooks (some of them throttled), and the base destructors. The hooks are virtual
// slots of the application, so a game class can replace any of them.
#include "title/engine/core/app_stages.h"

#include "runtime/core/guest.h"
#include "title/engine/core/deleting_dtor.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/table/engine_core_functions.h"

namespace {}  // namespace

// Creates the subsystems: slots 15, 13 and 8 (one of them makes the renderer), the renderer's
// start-up step, then slots 9, 10, 11, 12 and 14; the first hook that answers false stops the
// stage with false, and nothing made so far is undone. Otherwise the answer is slot 16's.
GUEST_FUNCTION(0x1C09E0, Application_CreateSubsystems) {
  uint32_t self = c.g_ecx;
  uint32_t next_site = 0x1C09E0;  // return addresses: one call next_site per slot, in order
  for (uint32_t slot : kAppCreateFirstSlots) {
    c.vcall(++next_site, self, slot);
    if (c.al() == 0) {
      c.ret(0);
      return;
    }
  }
  c.vcall(++next_site, ld32(kRendererObject), kRendererSlotStartUp);  // answer ignored
  for (uint32_t slot : kAppCreateLaterSlots) {
    c.vcall(++next_site, self, slot);
    if (c.al() == 0) {
      c.ret(0);
      return;
    }
  }
  c.vcall(++next_site, self, kAppCreateLastSlot);
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// Runs the destroy hooks in shut-down order, whatever they answer; EAX = 0.
GUEST_FUNCTION(0x1C0A60, Application_DestroySubsystems) {
  uint32_t self = c.g_ecx;
  uint32_t next_site = 0x1C0A60;
  for (uint32_t slot : kAppDestroySlots) c.vcall(++next_site, self, slot);
  c.g_eax = 0;
  c.ret(0);
}

// One frame: the frame hooks in their fixed order. With the throttle on, mode 0 runs the
// throttled hooks (slots 30 and 36) every frame, mode 2 on every twelfth frame, any other mode
// never; with the throttle off they run every frame.
GUEST_FUNCTION(0x1C0D00, Application_FrameStep) {
  uint32_t self = c.g_ecx;
  c.vcall(0x1C0D01, self, kAppFrameSlotFirst);
  c.vcall(0x1C0D02, self, kAppFrameSlotSecond);

  st8(self + kApplicationThrottledFrame, 1);
  if (ld8(self + kApplicationThrottleOn) != 0) {
    uint32_t mode = ld32(self + kApplicationThrottleMode);
    st8(self + kApplicationThrottledFrame, mode == kThrottleEveryFrame ? 1 : 0);
    if (mode == kThrottleOneInTwelve) {
      uint32_t count = ld32(self + kApplicationThrottleCount);
      st32(self + kApplicationThrottleCount, count + 1);
      if (count > kThrottleCountLimit) {
        st8(self + kApplicationThrottledFrame, 1);
        st32(self + kApplicationThrottleCount, 0);
      }
    }
  }

  if (ld8(self + kApplicationThrottledFrame) != 0) {
    c.vcall(0x1C0D03, self, kAppFrameSlotThrottledA);
  }
  uint32_t next_site = 0x1C0D03;
  for (uint32_t slot : kAppFrameSlotMiddle) c.vcall(++next_site, self, slot);
  if (ld8(self + kApplicationThrottledFrame) != 0) {
    c.vcall(0x1C0D07, self, kAppFrameSlotThrottledB);
  }
  c.vcall(0x1C0D08, self, kAppFrameSlotLast);
  st8(kFrameStepDone, 1);
  c.ret(0);
}

// Base destructor: the base vtable, then the string array and the name are released.
GUEST_FUNCTION(0x1C09C0, Application_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + kApplicationVtableOffset, kApplicationVtable);
  c.icall_this(0x1C09C1, guest_addr::StringArray_Clear, self + kApplicationStrings);
  c.icall_this(0x1C09C2, guest_addr::RefString_Release, self + kApplicationName);
  c.ret(0);
}

// The destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x1C0E90, Application_DeletingDtor) { deleting_dtor(c, 0x1C0E90, Application_dtor); }
