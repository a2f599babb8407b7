// Small methods of the group's classes that set an object up when it enters play, switch it on
// or forward to another of its virtual methods, and the sound toggle of the sound-toggle object.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// Slot numbers count 32-bit vtable entries, so slot 123 lies at byte 4 * 123 = 492 from the start
// of the table.
constexpr uint32_t kEntrySlot34 = 34;
constexpr uint32_t kEntrySlotActivate = 123;
constexpr uint32_t kEntrySlotToggled = 124;
constexpr uint16_t kEntryFlagBit0 = 0x0001;
constexpr uint16_t kEntryFlagFromResource = 0x0400;
constexpr uint16_t kEntryFlagSoundOn = 0x1000;
constexpr uint32_t kEntryToggleSoundOn = 0x1AF0050A;
constexpr uint32_t kEntryToggleSoundOff = 0x1AF0050B;

// Continues in virtual slot n with this function's own return address.
void entry_continue_in_slot(GuestContext& c, uint32_t self, uint32_t slot) {
  // ECX is loaded again because calls made before this point may have changed it, and the target
  // takes its object from there. The jump leaves the stack alone, so the target returns straight
  // to this method's caller with its own EAX. Code that uses this helper must not call c.ret as
  // well.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * slot));
}

// Works on the 16-bit word and keeps the bits already set: 0x0001 with 0x0400 added gives 0x0401.
void entry_set_flag(uint32_t self, uint16_t bit) {
  st16(self + GameObject::kTargetModeFlags, ld16(self + GameObject::kTargetModeFlags) | bit);
}

// On true the guest return has already been made with EAX = -1, so the caller must leave at once.
// A second c.ret would take another return address off the guest stack.
bool entry_without_scene(GuestContext& c, uint32_t self) {
  if (ld32(self + RegisteredObject::kSceneObject) != 0) return false;
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
  return true;
}

// EAX is 2 whatever the attach call returns. The one failure reported here is a missing scene
// object, as -1.
void entry_attach_model(GuestContext& c, GuestSite site, uint32_t variant) {
  uint32_t self = c.g_ecx;
  if (entry_without_scene(c, self)) return;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, variant, 0u, 0u, 0u, 1u);
  c.g_eax = 2;
  c.ret(0);
}

// Slot 37 runs first with the mode and its result is dropped. The value the caller sees comes from
// slot 123, which ends the method.
void entry_activate(GuestContext& c, GuestSite site, uint32_t mode) {
  uint32_t self = c.g_ecx;
  if (entry_without_scene(c, self)) return;
  c.vcall(site(1), self, EntitySlots::kSlot37, mode, 0u);
  entry_continue_in_slot(c, self, kEntrySlotActivate);
}

}  // namespace

// EAX is not touched after the call, so the result of slot 34 is passed back.
GUEST_FUNCTION(0x189A00, WorldEntity_CallSlot34) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kEntrySlot34, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x189AF0, WorldEntity_Activate) { entry_activate(c, site, 0u); }
GUEST_FUNCTION(0x189B90, WorldEntity_ActivateMode10) { entry_activate(c, site, 0x10u); }
GUEST_FUNCTION(0x189B20, WorldEntity_AttachModel02000016) { entry_attach_model(c, site, 0x02000016u); }
GUEST_FUNCTION(0x189B50, WorldEntity_AttachModel020000D9) { entry_attach_model(c, site, 0x020000D9u); }

// The transform is saved before the model is attached, and the group mask comes last. The scene
// object is read afresh for that last call, so a change made by the first two is picked up.
GUEST_FUNCTION(0x189E30, WorldEntity_InitModel020000DC) {
  uint32_t self = c.g_ecx;
  if (entry_without_scene(c, self)) return;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, 0x020000DCu, 0u, 0u, 0u,
               1u);
  c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask,
               ld32(self + RegisteredObject::kSceneObject), guest_data::AssetManager, 3u);
  c.g_eax = 2;
  c.ret(0);
}

// The flag is set on each path. With a resource node present the scene object must exist too,
// since its link is read directly.
GUEST_FUNCTION(0x189DD0, WorldEntity_InitFromResource1072) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    // This word is taken over from the node even when the scene link turns out to be null.
    st32(self + GameObject::kWord952, ld32(node + EntityClassParams::kWord36));
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (ld32(scene + SceneObject::kLinkB) != 0) {
      entry_set_flag(self, kEntryFlagFromResource);
      // The test is made on floats but the copy on raw bits. A parameter of 0.0 leaves the field
      // at its earlier value, so 7.0 stays 7.0, while 5.0 replaces it.
      if (ldf32(node + EntityClassParams::kWord52) != ldf32(guest_data::FloatZero)) {
        st32(self + EntityClassParams::kField1072, ld32(node + EntityClassParams::kWord52));
      }
      c.ret(0);
      return;
    }
  }
  entry_set_flag(self, kEntryFlagFromResource);
  c.ret(0);
}

// thiscall (word, object), pops 8.
GUEST_FUNCTION(0x18A0C0, WorldEntity_SetFlagBit0) {
  // The first argument is not read, yet its four bytes still count towards the 8 popped.
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(1);
  entry_set_flag(self, kEntryFlagBit0);
  if (object != 0) c.icall_this(site(1), guest_addr::EmptyFunction, object);
  c.ret(8);
}

// Unlike the activating methods, this one makes no check for a scene object and does not go on to
// slot 123.
GUEST_FUNCTION(0x18A880, WorldEntity_Restart) {
  c.vcall(site(1), c.g_ecx, EntitySlots::kSlot37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// The flags are set before slot 37 is called, so that slot already sees them.
GUEST_FUNCTION(0x18AAA0, WorldEntity_RestartFlagged) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SetFlags, self, 4u);
  c.vcall(site(2), self, EntitySlots::kSlot37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Notifies the listeners of the switch, swaps the looping sound for the closing one, then
// continues in slot 124.
GUEST_FUNCTION(0x189CD0, WorldEntity32F1A0_ToggleSound) {
  // The on bit is read here, not changed, so it must hold the new state before the call. Listeners
  // get 2 for on and 1 for off.
  uint32_t self = c.g_ecx;
  uint32_t sounds = self + WorldEntity32F1A0::kSounds;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if ((ld16(self + GameObject::kTargetModeFlags) & kEntryFlagSoundOn) == 0) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
                 self, 1u, 0u);
    c.icall_this(site(2), guest_addr::SoundList_IsAnyActive, sounds);
    // Only the low byte holds the answer. The closing sound depends on something still playing, so
    // switching off twice does not play it twice.
    if (c.al() != 0) {
      c.icall_this(site(3), guest_addr::Sound_StopList, sounds);
      c.icall_cdecl(site(4), guest_addr::Sound_StartAtObject, kEntryToggleSoundOff,
                    ld32(self + RegisteredObject::kSceneObject));
    }
  } else {
    c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
                 self, 2u, 0u);
    c.icall_this(site(6), guest_addr::SoundList_IsAnyActive, sounds);
    // A loop that is already running is left alone, so repeated calls in the on state do not stack
    // sounds.
    if (c.al() == 0) {
      c.icall_this(site(7), guest_addr::Sound_StartOnListAtObject, sounds, kEntryToggleSoundOn,
                   scene);
    }
  }
  entry_continue_in_slot(c, self, kEntrySlotToggled);
}
