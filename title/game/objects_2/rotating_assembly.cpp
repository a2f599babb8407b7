// The rotating assembly's set-up, the stop of its sound lists, the release of its effect objects,
// its message handler and the two setters of its yaw rate and yaw target.
#include "title/game/objects_2/rotating_assembly.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace {
namespace A = RotatingAssemblyObject;
}  // namespace

// EAX = 2.
GUEST_FUNCTION(0x4E5D0, RotatingAssembly_Setup) {
  // Prepares the object's fields and records what is asked of it, while the per-frame update does
  // the turning and switching. Messages write kRequested or kTurnMode for that update to read
  // later. The two setters fill the rate and target vectors the turn uses, so both belong before
  // kMessageTurn.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Requested 1 against seen 0 makes the first update run its off change once, unless a message
  // sets kRequested to 0 before it.
  st32(self + A::kRequested, A::kOff);
  st32(self + A::kSeenState, 0);
  GuestVec4{self + A::kStart}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
  guest_fill32(self + A::kApplied, 0, 4);
  guest_fill32(self + A::kRates, 0, 4);
  guest_fill32(self + A::kTarget, 0, 4);
  st8(self + A::kYawUp, 1);
  st32(self + A::kTurnMode, 0);
  // Thirteen words are 52 bytes, from 1100 up to the object's end at 1152: four lists of 8 bytes
  // and five pointers, the fifth being kSelfEffect at 1148.
  guest_fill32(self + A::kSounds, 0, A::kClearedWords);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
  c.vcall(site(2), self, Objects2::kSlotSetFlags37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x4D400, RotatingAssembly_StopAllSounds) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < A::kSoundLists; ++i) {
    uint32_t list = self + A::kSounds + A::kSoundListSize * i;
    c.icall_this(site(1 + 2 * i), guest_addr::SoundList_IsAnyActive, list);
    if (c.al() != 0) c.icall_this(site(2 + 2 * i), guest_addr::Sound_StopList, list);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x4E7F0, RotatingAssembly_ReleaseEffects) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < A::kEffectCount; ++i) {
    uint32_t slot = self + A::kEffects + 4 * i;
    uint32_t effect = ld32(slot);
    if (effect == 0) continue;
    st32(effect + GameObject::kFlags, ld32(effect + GameObject::kFlags) | A::kEffectReleased);
    // With the pointer gone, a repeated call finds 0 here and skips the slot.
    st32(slot, 0);
  }
  c.ret(0);
}

// (message, parameter), pops 8.
GUEST_FUNCTION(0x4E6F0, RotatingAssembly_OnMessage) {
  uint32_t self = c.g_ecx;
  switch (c.arg(0)) {
    case A::kMessageOn:
      st32(self + A::kRequested, 0);
      break;
    case A::kMessageOff:
      st32(self + A::kRequested, A::kOff);
      break;
    case A::kMessageTurn:
      guest_fill32(self + A::kApplied, 0, 4);
      st32(self + A::kTurnMode, 1);
      break;
    default:
      break;
  }
  c.ret(8);
}

// (value), pops 4; EAX = value.
GUEST_FUNCTION(0x4E740, RotatingAssembly_SetRate1036) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  // Clearing comes first because kYawRate at 1036 lies inside this vector at 1032; the other three
  // components end at 0.
  guest_fill32(self + A::kRates, 0, 4);
  st32(self + A::kYawRate, value);
  c.g_eax = value;
  c.ret(4);
}

// (float delta), pops 4.
GUEST_FUNCTION(0x4E770, RotatingAssembly_SetYawTarget) {
  uint32_t self = c.g_ecx;
  double delta = c.arg_f32(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4{self + A::kTarget}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
  stf32(self + A::kTargetYaw, static_cast<float>(c.fprec_add(ldf32(self + A::kTargetYaw), delta)));
  double zero = ldf32(guest_data::FloatZero);
  // Zero counts as up, NaN as down. The yaw rate needs the matching sign, as the update looks for
  // a crossing in this direction only: -0.5 from yaw 1.0 gives target 0.5 and needs a negative
  // rate.
  st8(self + A::kYawUp, (delta < zero || delta != delta) ? 0 : 1);
  c.ret(4);
}
