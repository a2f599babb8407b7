// Activation and per-frame step of the game-pausing screen class.
#include "runtime/core/guest.h"
#include "title/game/screen_classes/pausing_screen.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

// Pauses the game, holds the game state's node, marks the camera owner's draw target and
// registers the screen for drawing.
GUEST_FUNCTION(0x1B6400, Screen_ActivatePausingGame) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameState_Pause, guest_data::GameState, 1u);
  c.icall_this(site(2), guest_addr::TaskNode_AddHoldRecursive, guest_data::GameState, 0u);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t target = ld32(owner + PausingScreen::kCameraDrawTarget);
  st32(target + PausingScreen::kTargetWord, ld32(target + PausingScreen::kTargetWord) | PausingScreen::kTargetPaused);
  st32(self + PausingScreen::kTaskFlags, ld32(self + PausingScreen::kTaskFlags) & ~PausingScreen::kDrawFlag);
  c.icall_this(site(3), guest_addr::TaskNode_AttachToOwner, self, owner);
  c.icall_this(site(4), guest_addr::ClearField112, self);
  c.ret(0);
}

// The leave button closes the screen once the transition it asks for has begun.
GUEST_FUNCTION(0x1B63C0, Screen_StepWithLeaveButton) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::Input_TakeNewlyPressed, PausingScreen::kLeaveButton, 1u);
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::GameState_EnterSmallObject, guest_data::GameState,
                 PausingScreen::kLeaveTarget, 0xFFFFFFFFu, 0u);
    if (c.g_eax != 0) c.vcall(site(3), self, PausingScreen::kSlotClose, 0u);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_AdvanceRamp);
}
