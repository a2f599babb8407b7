// The mode-stack object's handlers without arguments: waiting for an animation, for the
// character or for the object's sequence, picking the mode of the phase, releasing the watched
// spawn.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {
namespace M = ModeStackObject;
namespace MM = ModeStackModes;

bool mode_stack_animation_ended(uint32_t self) { return ld32(self + GameObject::kEventId) == MM::kEventAnimationEnded; }

// The squared distance of the character from this object's position.
double mode_stack_character_distance(GuestContext& c, uint32_t ret, uint32_t self) {
  GuestLocal p(c, Vec4::kSize);
  GuestVec4{p.addr()}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  c.icall_cdecl(ret, guest_addr::DistanceSquaredFromActiveCharacter, p.addr(), 0.0f);
  return c.fpop();
}
}  // namespace

// EAX = 1 while waiting, 0 once animation 0x09000208 (or 0x0900018B) has ended.
GUEST_FUNCTION(0xB7EC0, ModeStackObject_StepEndOnAnimation208) {
  uint32_t self = c.g_ecx;
  if (!mode_stack_animation_ended(self)) {
    c.g_eax = 1;
    return c.ret(0);
  }
  st32(self + GameObject::kEventId, 0);
  uint32_t current = ld32(self + GameObject::kCurrentAnimation);
  if (current == MM::kAnimChain || current == MM::kAnimEnd) {
    c.g_eax = 0;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, MM::kAnimEnd);
  c.g_eax = 1;
  c.ret(0);
}

// The stack emptied and the mode of the phase entered (15, 16, 17, 18). EAX = 2.
GUEST_FUNCTION(0xB8CD0, ModeStackObject_StepSelectPhaseMode) {
  uint32_t self = c.g_ecx;
  st32(self + M::kStackCount, 0);
  st8(self + M::kTrack, 0);
  int32_t phase = lds32(self + EventObjectBase::kKind);
  uint32_t mode = phase == 1 ? 16 : phase == 2 ? 17 : phase == 3 ? 18 : 15;
  c.icall_this(site(1), guest_addr::ModeStackObject_SetMode, self, mode, 1u);
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// The extra packages given back beyond the release distance, taken within the acquire distance,
// and mode 14 within the start distance once they are loaded. EAX = 2.
GUEST_FUNCTION(0xB9020, ModeStackObject_StepWaitForCharacter) {
  uint32_t self = c.g_ecx;
  if (mode_stack_character_distance(c, site(1), self) > static_cast<double>(ldf32(guest_data::SplitFixedPointScale))) {
    c.icall_this(site(2), guest_addr::ModeStackObject_ReleaseExtraPackages, self);
  }
  if (mode_stack_character_distance(c, site(3), self) < static_cast<double>(ldf32(guest_data::Float_317790))) {
    c.icall_this(site(4), guest_addr::ModeStackObject_AcquireExtraPackages, self);
  }
  if (mode_stack_character_distance(c, site(5), self) < static_cast<double>(ldf32(guest_data::Float_31778C))) {
    c.icall_this(site(6), guest_addr::ModeStackObject_AreExtraPackagesLoaded, self);
    if (c.al() == 1) {
      c.icall_this(site(7), guest_addr::ModeStackObject_SetMode, self, static_cast<uint32_t>(MM::kModeStart), 1u);
    }
  }
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// EAX = 2 while the sequence runs, then what the switch to mode 20 answers.
GUEST_FUNCTION(0xB94A0, ModeStackObject_StepUntilSlot119) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, MM::kSlotSequenceRunning);
  if (c.al() != 0) {
    c.g_eax = M::kGoOn;
    return c.ret(0);
  }
  c.icall_this(site(2), guest_addr::ModeStackObject_SetMode, self, static_cast<uint32_t>(MM::kModeAfterSlot119), 1u);
  c.ret(0);
}

// The closing pair of animations: the end of the first starts the second and releases the linked
// objects; the end of the second answers 0 (the event stays). EAX = 1 otherwise.
GUEST_FUNCTION(0xB9530, ModeStackObject_StepClosingAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t current = ld32(self + GameObject::kCurrentAnimation);
  if (current == MM::kAnimClosing) {
    if (mode_stack_animation_ended(self)) {
      st32(self + GameObject::kEventId, 0);
      c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, MM::kAnimClosed);
      c.icall_this(site(2), guest_addr::ModeStackObject_ReleaseLinkedObjects, self);
    }
    c.g_eax = 1;
    return c.ret(0);
  }
  c.g_eax = current == MM::kAnimClosed && mode_stack_animation_ended(self) ? 0 : 1;
  c.ret(0);
}

GUEST_FUNCTION(0xB9590, ModeStackObject_ReleaseSpawned) {
  uint32_t self = c.g_ecx;
  uint32_t watched = ld32(self + M::kWatched);
  if (watched != 0) {
    st32(watched + GameObject::kFlags, ld32(watched + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
    st32(self + M::kWatched, 0);
  }
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// EAX = 1 while the sequence runs; then the HUD shows the meter, the character is told, EAX = 2.
GUEST_FUNCTION(0xB95C0, ModeStackObject_StepUntilSlot119Ends) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, MM::kSlotSequenceRunning);
  if (c.al() != 0) {
    c.g_eax = 1;
    return c.ret(0);
  }
  c.icall_this(site(2), guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 1u, 4u);
  c.vcall(site(3), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotLeaveEncounter, 1u);
  c.g_eax = M::kGoOn;
  c.ret(0);
}
