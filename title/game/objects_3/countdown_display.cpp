// The countdown display object: on message 8 it arms and shows the game-state screen's
// countdown and tells its listeners; when the screen's time reaches zero it tells them again and
// hides the countdown.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_screen_objects_1.h"

// A 1,032-byte block with the object built in it, or 0.
GUEST_FUNCTION(0x524A0, CountdownDisplayObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CountdownDisplayObject::kSize, 0u);
  uint32_t self = c.g_eax;
  // On a failed allocation g_eax already holds 0, which is the answer the caller gets.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // Written after the base constructor, so that whatever it leaves in the vtable word is
    // replaced by this class's table.
    st32(self, guest_data::CountdownDisplayObject_vtable);
    st32(self + CountdownDisplayObject::kPendingMessage, 0);
    st32(self + CountdownDisplayObject::kDuration, CountdownDisplayObject::kDefaultDurationBits);
    st8(self + CountdownDisplayObject::kRunning, 0);
    c.g_eax = self;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x52530, CountdownDisplayObject_CreateStub) { CountdownDisplayObject_Create(); }

// thiscall (message, parameter), pops 8: keeps the message for the next update.
GUEST_FUNCTION(0x51350, CountdownDisplayObject_Receive) {
  // There is one slot and no queue: a second message before the next update replaces the first.
  // The parameter is ignored.
  uint32_t message = c.arg(0);
  st32(c.g_ecx + CountdownDisplayObject::kPendingMessage, message);
  c.g_eax = message;
  c.ret(8);
}

GUEST_FUNCTION(0x51700, CountdownDisplayObject_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Runs before the placement words are read, so the handler still sees the duration set by
  // Create.
  c.vcall(site(1), self, PlacedSlots::kSetupDone, 0u, 0u);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + GameObject::kWord952, ld32(node + PlacedParamWords::kPlacementFlags));
    // The word is tested as an integer and copied as raw float bits. Only the pattern 0 keeps the
    // default; 0x41200000, for example, sets 10.0.
    uint32_t duration = ld32(node + PlacedParamWords::kWord52);
    if (duration != 0) st32(self + CountdownDisplayObject::kDuration, duration);
  }
  c.g_eax = 2;
  c.ret(0);
}

// The message is handled before the end check, so one call can both start and finish a countdown
// when the screen's time is zero right after arming.
GUEST_FUNCTION(0x51750, CountdownDisplayObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t message = ld32(self + CountdownDisplayObject::kPendingMessage);
  if (message == CountdownDisplayObject::kMessageStart) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                 CountdownDisplayObject::kNotifyStarted, 0u);
    // The screen pointer is loaded from its global again at each use, so a change made by one of
    // the calls takes effect on the next access.
    st8(ld32(guest_data::GameStateInGameScreen) + CountdownScreen::kCountdownShown, 1);
    c.icall_this(site(2), guest_addr::ScreenObject_SetScaledFloat568B, ld32(guest_data::GameStateInGameScreen),
                 ldf32(self + CountdownDisplayObject::kDuration));
    c.icall_this(site(3), guest_addr::ScreenGroup_SelectElement, ld32(guest_data::GameStateInGameScreen),
                 CountdownScreen::kSelectCountdown);
    st8(self + CountdownDisplayObject::kRunning, 1);
  } else if (message == CountdownDisplayObject::kMessageSecondFlag) {
    st8(ld32(guest_data::GameStateInGameScreen) + CountdownScreen::kSecondFlag, 1);
  }
  // The running flag is tested first, so an idle object doesn't touch the screen here. Clearing
  // the flag below makes the end reported once per start.
  if (ld8(self + CountdownDisplayObject::kRunning) != 0 &&
      ldf32(ld32(guest_data::GameStateInGameScreen) + CountdownScreen::kRemainingTime) ==
          ldf32(guest_data::FloatZero)) {
    st8(self + CountdownDisplayObject::kRunning, 0);
    c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                 CountdownDisplayObject::kNotifyFinished, 0u);
    st8(ld32(guest_data::GameStateInGameScreen) + CountdownScreen::kCountdownShown, 0);
  }
  // Cleared whatever the message was, so unknown ones are dropped, as is one stored by a listener
  // during the calls above.
  st32(self + CountdownDisplayObject::kPendingMessage, 0);
  c.g_eax = 2;
  c.ret(0);
}

// A running countdown is hidden when its object goes away.
GUEST_FUNCTION(0x516C0, CountdownDisplayObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::CountdownDisplayObject_vtable);
  // An object that isn't running leaves both screen flags as they are, and listeners aren't told
  // of an end in either case.
  if (ld8(self + CountdownDisplayObject::kRunning) != 0) {
    st8(ld32(guest_data::GameStateInGameScreen) + CountdownScreen::kCountdownShown, 0);
    st8(ld32(guest_data::GameStateInGameScreen) + CountdownScreen::kSecondFlag, 0);
  }
  c.g_ecx = self;
  // A jump, not a call: the base destructor returns directly to this function's caller.
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x51810, CountdownDisplayObject_Delete) { deleting_dtor(c, site, CountdownDisplayObject_Destruct); }
