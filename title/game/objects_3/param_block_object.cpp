// The parameter-block object's set-up from its resource record, its model switch and its event
// receiver that alternates a random value with 10.0.
#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace {
namespace PB = ParamBlockObject3024E8;
}  // namespace

// thiscall (resource record or 0), pops 4.
GUEST_FUNCTION(0x57C10, ParamBlockObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  int32_t seconds = PB::kDefaultSeconds;
  // Runs before the scene object is looked at, so it happens even when the set-up then fails with
  // -1.
  c.vcall(site(1), self, PlacedSlots::kSetupDone, 0u, 0u);
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  // Without a record the variant and type words already in the object stay in use. A zero in the
  // record's seconds also keeps the default: 25 gives 25.0, 0 gives 10.0.
  if (record != 0) {
    st32(self + PB::kModelVariant, ld32(record + PB::kRecordVariant));
    st32(self + PB::kModelType, ld32(record + PB::kRecordType));
    if (ld32(record + PB::kRecordSeconds) != 0) seconds = lds32(record + PB::kRecordSeconds);
  }
  // Takes the type word from the object, so a record's type is already in effect here. If this
  // returns 0, the set-up ends with -1 and the timer is not started.
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, PB::kSetupModel, ld32(self + PB::kModelType),
               0u, 0u, 1u);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  c.vcall(site(3), self, PB::kSlotParamBlock, self + PB::kParamBlock);
  st32(self + PB::kAnimation, PB::kDefaultAnimation);
  c.icall_this(site(4), guest_addr::Object_SaveModelTransform, self);
  stf32(self + PB::kTimer + CountdownTimer::kRemaining, static_cast<float>(seconds));
  // Copies the clock as raw bits, pairing the remaining time with the moment it was set.
  st32(self + PB::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(5), guest_addr::RegisteredObject_SetFlag4, self);
  c.g_eax = ld32(self + PB::kLifeWord);
  c.ret(4);
}

// thiscall, no arguments. Swaps the attached model, then puts the value and event count back to a
// known start.
GUEST_FUNCTION(0x57CD0, ParamBlockObject_SwitchModel) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    // The head points at a node inside the item, so the node's offset is taken off to get the
    // item. Zero has to be tested first, since subtracting from it would give a non-null address.
    uint32_t head = ld32(scene + PB::kAttachHead);
    if (head != 0) c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment, scene, head - PB::kItemNode);
  }
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, PB::kSwitchedModel,
               ld32(self + PB::kModelType), 0u, 0u, 1u);
  c.icall_cdecl(site(3), guest_addr::SpawnTypedObjectAtObject, PB::kEffectType,
                ld32(self + RegisteredObject::kSceneObject), 0u);
  c.icall_this(site(4), guest_addr::GameObject_RestartAnimation, self, PB::kSwitchAnimation);
  st32(self + PB::kValue, PB::kValueBits);
  // With the count at 1, the next cycle event gives 10.0 again and lowers it to 0; the one after
  // that draws a random value.
  st32(self + PB::kEventCount, 1);
  // Gets the address of the value, so the value has to be stored before this call.
  c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, self + PB::kValue, 0u);
  c.ret(0);
}

// thiscall (event record, parameter), pops 8; EAX = 0.
GUEST_FUNCTION(0x57D50, ParamBlockObject_Receive) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(c.arg(0) + PB::kEventRecordId);
  // The id is kept and the next word cleared for every event, not just the cycle event.
  st32(self + PB::kEventId, event);
  st32(self + PB::kWord592, 0);
  if (event == PB::kCycleEvent) {
    // A count of 0 draws a random value and sets the count to 1. Otherwise the count drops by one
    // and the value is 10.0, so a count of n gives n tens before the next draw.
    if (ld32(self + PB::kEventCount) == 0) {
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      st32(guest_data::RandomSeed, seed);
      st32(self + PB::kEventCount, 1);
      // The shift leaves 31 bits. Seed 1013904223 becomes 506952111, which a scale of 1/2^31 turns
      // into about 0.236.
      stf32(self + PB::kValue, static_cast<float>(c.fprec_mul(static_cast<double>(seed >> 1),
                                                              ldf32(guest_data::RandomFloatScale))));
    } else {
      st32(self + PB::kEventCount, ld32(self + PB::kEventCount) - 1);
      st32(self + PB::kValue, PB::kValueBits);
    }
  }
  c.g_eax = 0;
  c.ret(8);
}
