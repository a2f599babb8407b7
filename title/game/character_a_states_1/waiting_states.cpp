// Character A's waiting states: the character stands in animation 0x09000002 until one condition
// changes, then leaves (the flag-4840 test, bit 6 of +1360 with the type-3 camera, the game
// state's flag bit 2).
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

namespace {

namespace CA = CharacterAState;

constexpr uint32_t kAnimWait = 0x09000002;
constexpr uint32_t kSlotWaitEntered = 134;
constexpr uint32_t kCameraWaitFlag = 0x8000;
constexpr uint32_t kCameraTypeWait = 3;
constexpr uint32_t kCameraTypeFollow = 1;
constexpr uint32_t kCameraModeActive = 2;

// The current camera, or 0 when there is no camera owner or no current camera.
uint32_t waiting_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

}  // namespace

// Thiscall (phase, param), pops 8: waits for the flag-4840 test, then state 4.
GUEST_FUNCTION(0xED0C0, CharacterA_HandlerED0C0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1 || phase == 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlag4840Floats, self, 0u);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 4u, 0u, 0u);
    } else if (phase == 1) {
      c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, kAnimWait);
      c.vcall(site(4), self, kSlotWaitEntered);
    } else {
      c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    }
  }
  c.ret(8);
}

// Thiscall (phase, param), pops 8: the type-3 camera while bit 6 of +1360 stays set.
GUEST_FUNCTION(0xED920, CharacterA_CameraType3WaitState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimWait);
    c.icall_cdecl(site(2), guest_addr::CameraCreateByType, kCameraTypeWait, kCameraModeActive,
                  ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
    uint32_t camera = waiting_current_camera();
    if (camera != 0) {
      st32(camera + CameraModeState::kFlags, ld32(camera + CameraModeState::kFlags) | kCameraWaitFlag);
    }
    c.vcall(site(3), self, kSlotWaitEntered);
  } else if (phase == 2) {
    uint32_t camera = waiting_current_camera();
    if (camera != 0) {
      st32(camera + CameraModeState::kFlags, ld32(camera + CameraModeState::kFlags) & ~kCameraWaitFlag);
      if (ld32(camera + CameraModeState::kType) == kCameraTypeWait) {
        c.icall_cdecl(site(4), guest_addr::CameraCreateByType, kCameraTypeFollow, kCameraModeActive,
                      ld32(guest_data::ActiveCharacterSceneObject),
                      ld32(ld32(guest_data::ActiveCharacter) + CA::kKind), 0u);
      }
    }
  } else if (phase == 0) {
    stf32(self + CA::kFlagBitTimer, 60.0f);
    c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(6), guest_addr::Character_TestFlags, self, 0x40u);
    if (c.g_eax == 0) c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  }
  c.ret(8);
}

// Thiscall (phase, param), pops 8: waits while bit 2 of the game state's flags is set.
GUEST_FUNCTION(0xEDB90, CharacterA_WaitGameFlagState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimWait);
  } else if (phase == 0 && (ld8(guest_data::GameStateFlags) & 0x4) == 0) {
    c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  }
  c.ret(8);
}
