// The drifter's model attach and its two touch handlers, both of which restart its countdown.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/character_base/character_object.h"
#include "title/game/objects_2/falling_block.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/reactive_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_state_object.h"

namespace {

namespace D = DrifterObject;

// Marks the record handled without losing its other flags, then leaves the countdown with nothing
// remaining as of the current clock. Both touch handlers go through here, so they leave the same
// state behind.
void restart_timer(uint32_t self, uint32_t record) {
  st32(record + DrifterTouch::kFlags, ld32(record + DrifterTouch::kFlags) | DrifterTouch::kHandled);
  st32(self + D::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + D::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// EAX = 2, or -1 when no model item was made.
GUEST_FUNCTION(0x4DD10, Drifter_AttachModel) {
  uint32_t self = c.g_ecx;
  // Written before anything can fail, so it stays 1.0 even when the function returns -1.
  stf32(self + D::kAttached, 1.0f);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ReactiveMoverObject::kZoneKey);
  uint32_t pkg = c.g_eax;
  if (pkg == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, pkg, D::kItemType);
  uint32_t item = c.g_eax;
  // The item is handed on before it is checked; a null one still reaches the attach call, and only
  // then is -1 returned.
  c.icall_this(site(3), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), item);
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The null check guards the mask call alone; the object's flags are set either way.
  if (scene != 0) c.icall_this(site(4), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, D::kQueryFlags);
  c.g_eax = 2;
  c.ret(0);
}

// (record), pops 4; EAX = 1 when the touch counts, else 0.
GUEST_FUNCTION(0x4DD80, Drifter_OnTouch) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // Only the lowest bit decides: 1 and 3 count, 0 and 2 do not. A touch that does not count leaves
  // both record and timer as they were.
  if ((ld8(record + DrifterTouch::kCounts) & 1) == 0) {
    c.g_eax = 0;
    return c.ret(4);
  }
  restart_timer(self, record);
  c.g_eax = 1;
  c.ret(4);
}

// (record), pops 4; EAX = 1.
GUEST_FUNCTION(0x4DE20, Drifter_OnCharacterTouch) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // Done before looking at the character, so a touch that gets no reaction still restarts the
  // timer, marks the record and returns 1.
  restart_timer(self, record);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Without an active character there is nobody to react.
  bool react = character != 0 && ld32(character + CharacterObject::kState) != D::kStateExcluded;
  // Each test runs only if the one before it passed, so a null or excluded character is never
  // asked for its flags, and a busy one is not asked the second question.
  if (react) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, D::kCharacterBusy);
    react = c.g_eax == 0;
  }
  if (react) {
    c.icall_this(site(2), guest_addr::Character_TestFlags, character, D::kCharacterImmune);
    react = c.g_eax == 0;
  }
  if (react) {
    // Overwrites 16 bytes of the record, and only when the character is going to react.
    guest_copy(record + DrifterTouch::kPad, guest_data::DefaultOrientation, 16);
    c.icall_this(site(3), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), D::kRumbleStrength, D::kRumbleTime);
    c.vcall(site(4), character, D::kSlotReact, 0u);
    c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + D::kLinkedId), 0u);
    uint32_t target = c.g_eax;
    // The linked id may find nothing. That skips only the animation; the rumble and the
    // character's reaction have already happened.
    if (target != 0) {
      c.vcall(site(6), target, 0);
      // Slot 0 of the target's vtable supplies its class. The request goes out only if the group
      // leader class is somewhere in that class's chain, so other kinds of object are left alone.
      if (class_chain_contains(c.g_eax, guest_data::GroupLeaderObject_TypeDescriptor)) {
        c.icall_this(site(7), guest_addr::GroupLeaderObject_RequestAnimation1F2, target);
      }
    }
  }
  c.g_eax = 1;
  c.ret(4);
}
