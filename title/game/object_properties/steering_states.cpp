// The steering object's state entries and state steps, the signal to the active character in
// state 4, and its destructor.
#include "title/common/random_step.h"
#include "title/game/object_properties/steering_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

namespace So = SteeringObject;

constexpr uint32_t kSignalRecordBytes = 36;  // the position sits in words +20..+32
constexpr uint32_t kSignalPosition = 20;
constexpr uint32_t kSignalKind = 0x20;

// Clears the event, requests the animation, binds the speed factor to model entry 0 and stores
// the state number.
void enter_state(GuestContext& c, GuestSite site, uint32_t self, uint32_t animation, uint32_t state) {
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, animation);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + So::kSpeed, 0u);
  st32(self + So::kState, state);
}

}  // namespace

GUEST_FUNCTION(0x80430, SteeringObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::SteeringFamily_Destruct_Unwind);
  st32(self, guest_data::SteeringObject_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t owned = ld32(self + So::kRangeRecord);
  if (owned != 0) {
    c.vcall(site(1), owned, 0, 1u);
    st32(self + So::kRangeRecord, 0);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x80610, SteeringObject_DeletingDestructor) {
  deleting_dtor(c, site, SteeringObject_Destruct);
}

// (factor, code): the follow-up animation; its step acts on the code when the animation ends.
GUEST_FUNCTION(0x804A0, SteeringObject_EnterFollowUp) {
  uint32_t self = c.g_ecx;
  st32(self + So::kSpeed, c.arg(0));
  st16(self + So::kFollowUp, static_cast<uint16_t>(c.arg(1)));
  st32(self + GameObject::kEventId, 0);
  enter_state(c, site, self, So::kAnimFollowUp, So::kStateFollowUp);
  c.ret(8);
}

// On the animation-finished event: code 2 enters state 2, codes 4 and 1 continue in the class's
// virtual slots 122 and 121; any other code leaves the event pending.
GUEST_FUNCTION(0x804F0, SteeringObject_FollowUpStep) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
  if (ld32(self + GameObject::kEventId) != So::kEventAnimationDone) {
    c.ret(0);
    return;
  }
  switch (ld16(self + So::kFollowUp)) {
    case 2:
      st32(self + GameObject::kEventId, 0);
      st32(self + So::kSpeed, 0);
      c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, So::kAnimState2);
      c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + So::kSpeed, 0u);
      st32(self + So::kState, So::kState2);
      break;
    case 4:
      c.g_ecx = self;
      c.ijump(ld32(ld32(self) + 4 * So::kSlotFollowUp4));
      return;
    case 1:
      c.g_ecx = self;
      c.ijump(ld32(ld32(self) + 4 * So::kSlotFollowUp1));
      return;
    default:
      break;
  }
  c.ret(0);
}

// EAX = -1 in the update in which the exit animation finishes (after the exit spawn), else 2.
GUEST_FUNCTION(0x80570, SteeringObject_ExitStep) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
  if (ld32(self + GameObject::kEventId) == So::kEventAnimationDone) {
    c.icall_cdecl(site(2), guest_addr::SpawnTypedObjectAtObject, So::kExitSpawnType,
                  ld32(self + RegisteredObject::kSceneObject), 0u);
    c.g_eax = 0xFFFFFFFFu;
  } else {
    c.g_eax = 2;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x805B0, SteeringObject_EnterState4) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  st32(self + So::kSpeed, 0);
  enter_state(c, site, self, So::kAnimState4, So::kState4);
  c.ret(0);
}

// AL = 1 while the object has not reached the exit state.
GUEST_FUNCTION(0x80600, SteeringObject_BeforeExit) {
  c.set_al(ld32(c.g_ecx + So::kState) < So::kStateExit ? 1 : 0);
  c.ret(4);
}

// State 1 with a random speed factor drawn from the shared seed.
GUEST_FUNCTION(0x80630, SteeringObject_EnterState1) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  double draw = static_cast<double>(static_cast<int32_t>(seed >> 1));
  stf32(self + So::kSpeed, static_cast<float>(c.fprec_mul(
                               draw, static_cast<double>(ldf32(guest_data::RandomFloatScale)))));
  enter_state(c, site, self, So::kAnimState1, So::kState1);
  c.ret(0);
}

// The exit state: its animation, and the scene object taken out of group 0.
GUEST_FUNCTION(0x80690, SteeringObject_EnterExit) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  st32(self + So::kSpeed, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, So::kAnimExit);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + So::kSpeed, 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0 && (ld8(scene + SceneObject::kGroupMask) & 1) != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  }
  st32(self + So::kState, So::kStateExit);
  c.ret(0);
}

GUEST_FUNCTION(0x80A30, SteeringObject_Exit) {
  c.call_this(site(1), SteeringObject_EnterExit, c.g_ecx);
  c.g_eax = 1;
  c.ret(4);
}

// (leave): outside state 4, EAX = 1 (entering the exit state when leave is set); in state 4 the
// active character is signalled with the object's position and EAX = 2.
GUEST_FUNCTION(0x80D30, SteeringObject_SignalOrLeave) {
  uint32_t self = c.g_ecx;
  uint8_t leave = static_cast<uint8_t>(c.arg(0));
  if (ld32(self + So::kState) != So::kState4) {
    if (leave != 0) c.call_this(site(1), SteeringObject_EnterExit, self);
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  GuestLocal record(c, kSignalRecordBytes);
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  guest_copy(record + kSignalPosition, pos, 16);
  c.vcall(site(2), self, So::kSlotSignalValue, 0u);
  uint32_t r = c.g_eax;
  // Without an active character there is nobody to signal: the call is skipped rather than made
  // through a null object.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.vcall(site(3), character, So::kSlotCharacterSignal, kSignalKind, 0u, 1u, record.addr(), r);
  }
  record.release();
  c.g_eax = 2;
  c.ret(4);
}
