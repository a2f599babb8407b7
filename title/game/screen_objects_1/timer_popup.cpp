// The timer pop-up: construction, the single instance, the close override and the control
// functions that game code calls to start, announce, dismiss and destroy it.
#include "runtime/core/guest.h"
#include "title/common/made_once.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/timer_popup.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace TPU = TimerPopup;

// The instance when it exists and the screen machinery runs it, else 0.
uint32_t popup_active() {
  // Only reads the instance slot and never creates the object, so the start and announce calls do
  // nothing until an instance exists and runs.
  uint32_t p = ld32(guest_data::TimerPopupInstance);
  if (p == 0 || lds32(p + TPU::kTaskState) != TPU::kRunning || ld32(p + TPU::kRequest) == 0) return 0;
  return p;
}

// Takes the caller's first guest argument and multiplies it by the base rate to get frames: at a
// rate of 60, an argument of 90 stores 5400.0. The product is a 32-bit unsigned value and is
// converted as unsigned, so one with the top bit set stays positive.
void popup_start(GuestContext& c, uint32_t ret, uint32_t mode) {
  uint32_t p = popup_active();
  if (p == 0) return;
  uint32_t product = c.arg(0) * ld32(guest_data::BaseRate);
  double frames = x87_step::fild_unsigned(c, product);
  stf32(p + TPU::kModeTime, static_cast<float>(frames));
  st8(p + TPU::kFinished, 0);
  st32(p + TPU::kMode, mode);
  // Attached last, when the mode, time and finished flag are already in place.
  c.icall_this(ret, guest_addr::ScreenObject_Attach, p, 0u);
}

}  // namespace

GUEST_FUNCTION(0x1A3E50, TimerPopup_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor runs first, so that the table pointer and fields stored below are the
  // ones that remain.
  c.icall_this(site(1), guest_addr::ScreenItemB_Construct, self);
  st32(self + TPU::kMode, 0);
  st8(self + TPU::kHiddenByRequest, 0);
  st8(self + TPU::kCompanionPending, 0);
  st32(self + TPU::kOpenValue, 0);
  st32(self, guest_data::TimerPopup_vtable);
  st32(self + TPU::kActionFlags, TPU::kActions);
  st32(self + TPU::kAssetRecord, guest_data::LinkedScreenItemMember_vtable);
  st32(self + TPU::kElementSet, TPU::kSet);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1A4710, TimerPopup_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TPU::kSize, 0u);
  uint32_t p = c.g_eax;
  // A failed allocation skips construction and returns 0.
  if (p != 0) {
    c.call_this(site(2), TimerPopup_Construct, p);
    p = c.g_eax;
  }
  c.g_eax = p;
  c.ret(0);
}

GUEST_FUNCTION(0x1A44B0, TimerPopup_GetInstance) {
  // Uses the same slot that the control functions read and that Destroy clears.
  made_once(c, site, guest_data::TimerPopupInstance, TPU::kSize, TimerPopup_Construct);
  c.ret(0);
}

// Brings a pop-up hidden on request back into sight (and the display with it), then closes.
GUEST_FUNCTION(0x1A4480, TimerPopup_Close) {
  uint32_t self = c.g_ecx;
  // Dismiss sets this flag; without it, Close goes straight to the base release.
  if (ld8(self + TPU::kHiddenByRequest) != 0) {
    st8(ld32(guest_data::GameStateInGameScreen) + ScreenGroup::kSuspended, 0);
    // Clears the hide bit alone and keeps the other node flags.
    st32(self + TPU::kNodeFlags, ld32(self + TPU::kNodeFlags) & ~TPU::kHidden);
    st8(self + TPU::kHiddenByRequest, 0);
  }
  c.g_ecx = self;
  // A tail jump: the base release returns to Close's caller, so there is no return here and the
  // object must be back in ecx.
  c.ijump(guest_addr::ScreenItemB_Release);
}

GUEST_FUNCTION(0x1A4520, TimerPopup_StartMode0) {
  popup_start(c, site(1), 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1A4580, TimerPopup_StartMode1) {
  popup_start(c, site(1), 1);
  c.ret(0);
}

GUEST_FUNCTION(0x1A45F0, TimerPopup_Announce) {
  uint32_t p = popup_active();
  if (p != 0) {
    c.icall_cdecl(site(1), guest_addr::Sound_Start, TPU::kAnnounceSound);
    // Finished together with mode 1 makes the refresh show the record text in place of a running
    // time. The mode time is left as it was.
    st8(p + TPU::kFinished, 1);
    st32(p + TPU::kMode, 1);
    c.icall_this(site(2), guest_addr::ScreenObject_Attach, p, 0u);
  }
  c.ret(0);
}

// AL = 0 for a finished pop-up (it waits for confirmation), else 1.
GUEST_FUNCTION(0x1A4640, TimerPopup_Dismiss) {
  // Only the low byte of the argument counts.
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  uint32_t p = ld32(guest_data::TimerPopupInstance);
  if (p == 0) {
    // With no pop-up there is nothing to wait for, so the answer is 1.
    c.set_al(1);
    c.ret(0);
    return;
  }
  // Unlike the start calls, this path does not ask whether the pop-up is running.
  if (flag != 0 && ld8(p + TPU::kFinished) != 0) {
    st8(p + TPU::kHiddenByRequest, 1);
    c.vcall(site(1), p, TPU::kSlotHalt, 0u);
  } else {
    c.icall_cdecl(site(2), guest_addr::Input_IsActivePadPresent);
    if (c.g_eax == 0) {
      // With no active pad the pop-up is only marked, and Close later undoes the hiding; with a
      // pad the hide bit is cleared at once.
      st8(p + TPU::kHiddenByRequest, 1);
    } else {
      st32(p + TPU::kNodeFlags, ld32(p + TPU::kNodeFlags) & ~TPU::kHidden);
    }
  }
  c.icall_this(site(3), guest_addr::TaskNode_ReleaseHold64Recursive, p, 1u);
  st32(guest_data::GameStateInGameKeysEnabled, 1);
  // Depends on the finished flag alone, read after the calls above, so a finished pop-up answers 0
  // even when the argument was 0.
  c.set_al(ld8(p + TPU::kFinished) != 0 ? 0 : 1);
  c.ret(0);
}

// Ends the pop-up and forgets the instance (the object is not freed here).
GUEST_FUNCTION(0x1A46C0, TimerPopup_Destroy) {
  uint32_t p = ld32(guest_data::TimerPopupInstance);
  if (p != 0) {
    if (popup_active() != 0) {
      c.vcall(site(1), p, TPU::kSlotDestroy, 1u);
    } else {
      // The end bit is set before the halt call, so that call already finds the node marked as
      // ended.
      st32(p + TPU::kNodeFlags, ld32(p + TPU::kNodeFlags) | TPU::kEnded);
      c.vcall(site(2), p, TPU::kSlotHalt, 0u);
    }
    // Cleared last, because popup_active reads this slot too.
    st32(guest_data::TimerPopupInstance, 0);
  }
  c.ret(0);
}
