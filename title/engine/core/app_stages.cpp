// The application base class: the start-up stage that creates the engine's singletons through
// the create hooks, the shut-down stage that runs the destroy hooks, the per-frame stage that
// runs the frame hooks (some of them throttled), and the base destructors. The hooks are virtual
// slots of the application, so a game class can replace any of them.
#include "title/engine/core/app_stages.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/symbols/engine_core.h"

// Creates the subsystems: slots 15, 13 and 8 (one of them makes the renderer), the renderer's
// start-up step, then slots 9, 10, 11, 12 and 14; the first hook that answers false stops the
// stage with false, and nothing made so far is undone. Otherwise the answer is slot 16's.
GUEST_FUNCTION(0x1C09E0, Application_CreateSubsystems) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;  // call sites in order, one per slot
  for (uint32_t slot : Application::kCreateFirstSlots) {
    c.vcall(site(++n), self, slot);
    if (c.al() == 0) {
      c.ret(0);
      return;
    }
  }
  c.vcall(site(++n), ld32(guest_data::RendererObject),
          Singletons::kRendererSlotStartUp);  // answer ignored
  for (uint32_t slot : Application::kCreateLaterSlots) {
    c.vcall(site(++n), self, slot);
    if (c.al() == 0) {
      c.ret(0);
      return;
    }
  }
  c.vcall(site(++n), self, Application::kCreateLastSlot);
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// Runs the destroy hooks in shut-down order, whatever they answer; EAX = 0.
GUEST_FUNCTION(0x1C0A60, Application_DestroySubsystems) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  for (uint32_t slot : Application::kDestroySlots) c.vcall(site(++n), self, slot);
  c.g_eax = 0;
  c.ret(0);
}

// One frame: the frame hooks in their fixed order. With the throttle on, mode 0 runs the
// throttled hooks (slots 30 and 36) every frame, mode 2 on every twelfth frame, any other mode
// never; with the throttle off they run every frame.
GUEST_FUNCTION(0x1C0D00, Application_FrameStep) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, Application::kFrameSlotFirst);
  c.vcall(site(2), self, Application::kFrameSlotSecond);

  st8(self + Application::kThrottledFrame, 1);
  if (ld8(self + Application::kThrottleOn) != 0) {
    uint32_t mode = ld32(self + Application::kThrottleMode);
    st8(self + Application::kThrottledFrame, mode == Application::kThrottleEveryFrame ? 1 : 0);
    if (mode == Application::kThrottleOneInTwelve) {
      uint32_t count = ld32(self + Application::kThrottleCount);
      st32(self + Application::kThrottleCount, count + 1);
      if (count > Application::kThrottleCountLimit) {
        st8(self + Application::kThrottledFrame, 1);
        st32(self + Application::kThrottleCount, 0);
      }
    }
  }

  if (ld8(self + Application::kThrottledFrame) != 0) {
    c.vcall(site(3), self, Application::kFrameSlotThrottledA);
  }
  uint32_t n = 3;
  for (uint32_t slot : Application::kFrameSlotMiddle) c.vcall(site(++n), self, slot);
  if (ld8(self + Application::kThrottledFrame) != 0) {
    c.vcall(site(7), self, Application::kFrameSlotThrottledB);
  }
  c.vcall(site(8), self, Application::kFrameSlotLast);
  st8(guest_data::FrameStepDone, 1);
  c.ret(0);
}

// Base destructor: the base vtable, then the string array and the name are released.
GUEST_FUNCTION(0x1C09C0, Application_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + Application::kVtable, guest_data::Application_vtable);
  c.icall_this(site(1), guest_addr::StringArray_Clear, self + Application::kStrings);
  c.icall_this(site(2), guest_addr::RefString_Release, self + Application::kName);
  c.ret(0);
}

// The destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x1C0E90, Application_DeletingDtor) { deleting_dtor(c, site, Application_dtor); }
