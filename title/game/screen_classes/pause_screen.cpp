// The pause screen: creation and tear-down of the shared instance, showing it, its activation
// (pause, menu, display group) and release (resume unless asked otherwise), and the two command
// input methods that read the title's command table.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/pause_screen.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// MemAlloc, the screen-object constructor, the class's vtable and a clear flag word. The
// compiler's exception frame around the constructor stays out: no handler address is known.
uint32_t pause_build(GuestContext& c, GuestSite site) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PauseScreen::kSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ScreenObject_ctor, obj);
    st32(obj, guest_data::PauseScreen_vtable);
    st32(obj + PauseScreen::kPauseFlags, 0);
  }
  return obj;
}

bool pause_is_idle(uint32_t obj) {
  return lds32(obj + PauseScreen::kTaskState) == PauseScreen::kStateIdle &&
         ld32(obj + PauseScreen::kTaskReady) != 0;
}

// Index of the first command table entry whose buttons were newly pressed, or -1.
int32_t pause_pressed_command(GuestContext& c, GuestSite site, int n) {
  c.icall_cdecl(site(n), guest_addr::FindNewlyPressedEntry, guest_data::CommandTable,
                CommandEntry::kCount);
  return static_cast<int32_t>(c.g_eax);
}

uint32_t pause_command(int32_t index) {
  return ld32(guest_data::CommandTable + static_cast<uint32_t>(index) * CommandEntry::kSize +
              CommandEntry::kCommand);
}

}  // namespace

GUEST_FUNCTION(0x1B1F20, PauseScreen_Create) {
  c.g_eax = pause_build(c, site);
  c.ret(0);
}

GUEST_FUNCTION(0x1B1FA0, PauseScreen_CreateShared) {
  uint32_t obj = pause_build(c, site);
  st32(guest_data::PauseScreenObject, obj);
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x1B1AA0, PauseScreen_DestroyShared) {
  uint32_t obj = ld32(guest_data::PauseScreenObject);
  if (obj != 0) c.vcall(site(1), obj, PauseScreen::kSlotDelete, 1u);
  st32(guest_data::PauseScreenObject, 0);
  c.ret(0);
}

// Attaches the shared pause screen under the front-end root when it is idle.
GUEST_FUNCTION(0x1B1B00, PauseScreen_Show) {
  uint32_t obj = ld32(guest_data::PauseScreenObject);
  if (obj != 0 && pause_is_idle(obj)) {
    c.icall_cdecl(site(1), guest_addr::Sound_Start, PauseScreen::kShowSound);
    c.icall_this(site(2), guest_addr::TaskNode_AddChildResetting, guest_data::FrontEndRoot, obj, 0u);
  }
  c.ret(0);
}

// Pauses the game, adds the pause menu that fits the area and shows the game-state group.
GUEST_FUNCTION(0x1B2020, PauseScreen_Activate) {
  uint32_t self = c.g_ecx;
  st32(self + PauseScreen::kPauseFlags, 0);
  c.icall_cdecl(site(1), guest_addr::Sound_PostCmd11, 1u, 1u);
  c.icall_cdecl(site(2), guest_addr::Sound_PostCmd13, 1u, 1u);
  uint32_t target = ld32(ld32(guest_data::CameraOwnerPtr) + PauseScreen::kCameraDrawTarget);
  c.icall_this(site(3), guest_addr::TaskNode_AttachToOwner, self, target);
  st32(self + PauseScreen::kSurfaceHost, target);
  c.icall_this(site(4), guest_addr::GameState_Pause, guest_data::GameState, 0u);
  c.icall_cdecl(site(5), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t area = c.g_eax;
  uint32_t holder = guest_data::MenuHolder_44F820;
  uint32_t choice = 0;
  if (area != 0 && ld32(area + PauseScreen::kSmallObjectKind) == 2) {
    holder = guest_data::MenuHolder_44F84C;
    choice = 1;
  }
  c.icall_this(site(6), guest_addr::MenuHolder_Instantiate, holder);
  uint32_t menu = c.g_eax;
  st32(ld32(guest_data::OptionsMenuScreen) + PauseScreen::kMenuChoice, choice);
  // A holder whose creator made nothing leaves the screen without a menu rather than writing
  // through a null object.
  if (menu != 0) {
    st32(menu + PauseScreen::kChildTint, menu + PauseScreen::kTint);
    const uint32_t tint = menu + PauseScreen::kTint;
    stf32(tint + PauseMenuFade::kValue, 1.0f);
    stf32(tint + PauseMenuFade::kRate, -0.05f);
    st32(tint + PauseMenuFade::kCounter, 0);
    stf32(tint + PauseMenuFade::kTargets + Vec4::kX, 1.0f);
    stf32(tint + PauseMenuFade::kTargets + Vec4::kY, 1.0f);
    stf32(tint + PauseMenuFade::kTargets + Vec4::kZ, 1.0f);
    stf32(tint + PauseMenuFade::kTargets + Vec4::kW, 0.0f);
    c.icall_this(site(7), guest_addr::TaskNode_AddChild, self, menu, PauseScreen::kChildFlags);
    c.icall_this(site(8), guest_addr::ListInsert, self + PauseScreen::kChildList,
                 menu + PauseScreen::kSiblingLink, PauseScreen::kChildFlags);
  }
  uint32_t group = ld32(guest_data::GameStateInGameScreen);
  // Without a game-state screen group there is nothing to show.
  if (group != 0) {
    st8(group + PauseScreen::kDisplayPauseActive, 1);
    c.icall_this(site(9), guest_addr::ScreenGroup_ApplyOp1, group, 0xFFFFFFFFu);
    c.icall_this(site(10), guest_addr::ScreenGroup_SetHeldBack, group, 0xFFFFFFFFu, 1u);
  }
  st32(self + PauseScreen::kTaskFlags, ld32(self + PauseScreen::kTaskFlags) | PauseScreen::kActiveTaskFlag);
  c.icall_this(site(11), guest_addr::ClearField112, self);
  c.ret(0);
}

// Resumes the game unless a command asked to leave paused, trims the delayed-pause timer, hides
// the game-state group and continues in the screen-object release.
GUEST_FUNCTION(0x1B1BA0, PauseScreen_Release) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + PauseScreen::kPauseFlags);
  uint32_t group = ld32(guest_data::GameStateInGameScreen);
  if (flags & PauseScreen::kLeaveWithoutResume) {
    if ((flags & PauseScreen::kClearDisplayHold) && group != 0) {
      st32(group + PauseScreen::kTaskFlags,
           ld32(group + PauseScreen::kTaskFlags) & ~PauseScreen::kDisplayHoldFlag);
    }
    st32(self + PauseScreen::kPauseFlags,
         flags & ~(PauseScreen::kLeaveWithoutResume | PauseScreen::kClearDisplayHold));
  } else {
    c.icall_this(site(1), guest_addr::GameState_Resume, guest_data::GameState, 1u);
  }
  if ((ld8(guest_data::IdleCountdownFlags) & 1u) != 0 &&
      ldf32(guest_data::IdleCountdownTime) < ldf32(guest_data::Float_2FABC0)) {
    stf32(guest_data::IdleCountdownTime, 0.15f);
  }
  group = ld32(guest_data::GameStateInGameScreen);
  if (group != 0) {
    st8(group + PauseScreen::kDisplayPauseActive, 0);
    c.icall_this(site(2), guest_addr::ScreenGroup_SetHeldBack, group, 0xFFFFFFFFu, 0u);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_Release);
}

// (argument), removes 4: the TaskNode broadcast unless a front-end save runs while the screen
// is set to leave without resuming (then 0).
GUEST_FUNCTION(0x1B1B70, PauseScreen_BroadcastSlot4) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::FrontEndSave_IsBusy);
  if (c.g_eax != 0 && (ld32(self + PauseScreen::kPauseFlags) & PauseScreen::kLeaveWithoutResume)) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // The broadcast takes no arguments and removes none: this slot removes its own word after it.
  c.icall_this(site(2), guest_addr::TaskNode_BroadcastSlot4, self);
  c.ret(4);
}

GUEST_FUNCTION(0x1B1A70, ScreenCommand_HandleInput) {
  uint32_t self = c.g_ecx;
  int32_t index = pause_pressed_command(c, site, 1);
  if (index >= 0) c.vcall(site(2), self, PauseScreen::kSlotCommand, pause_command(index));
  c.ret(0);
}

// As the screen command input, but the second entry waits while a front-end save runs and, once
// given, makes the pause screen leave without resuming the game.
GUEST_FUNCTION(0x1B1CC0, PauseCommand_HandleInput) {
  uint32_t self = c.g_ecx;
  int32_t index = pause_pressed_command(c, site, 1);
  if (index == 1) {
    c.icall_cdecl(site(2), guest_addr::FrontEndSave_IsBusy);
    if (c.g_eax == 0) {
      c.vcall(site(3), self, PauseScreen::kSlotCommand, pause_command(index));
      uint32_t pause = ld32(guest_data::PauseScreenObject);
      if (pause != 0) {
        st32(pause + PauseScreen::kPauseFlags,
             ld32(pause + PauseScreen::kPauseFlags) | PauseScreen::kLeaveWithoutResume);
      }
    }
  } else if (index >= 0) {
    c.vcall(site(4), self, PauseScreen::kSlotCommand, pause_command(index));
  }
  c.ret(0);
}
