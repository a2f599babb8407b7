// The sound-list object: a swing about the vertical axis that a push speeds up, with looping
// sounds for the two directions of the swing and one for the push.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kSwingSoundPush = 0x1AF0013C;
constexpr uint32_t kSwingSoundForward = 0x1AF0013D;
constexpr uint32_t kSwingSoundBack = 0x1AF0013E;
// The float constants are kept as bit patterns, so most can be stored with st32 exactly as given,
// with no conversion on the way.
constexpr uint32_t kSwingDefaultPush = 0x3DCCCCCDu;    // 0.1
constexpr uint32_t kSwingDefaultDecayUp = 0x3B03126Fu;  // 0.002
constexpr uint32_t kSwingDefaultDecayDown = 0x39D1B717u;  // 0.0004
constexpr uint32_t kSwingParked = 0xC196CBE4u;          // -6 pi
constexpr uint32_t kSwingSpeedCapHigh = 0x3E4CCCCDu;    // 0.2
constexpr uint32_t kSwingSpeedCapLow = 0xBE19999Au;     // -0.15
constexpr uint32_t kSwingGroupMask = 1;
constexpr uint32_t kSwingFlags = 0x3F;
constexpr uint32_t kSwingNoLoop = 0xFFFFFFFFu;

// Copies the bits instead of casting a pointer, which would break C++ aliasing rules.
float swing_f(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Starts the looping sound id on the object's list unless one of that ID still plays.
void swing_start_unless_active(GuestContext& c, uint32_t ret_test, uint32_t ret_start, uint32_t list,
                               uint32_t id, uint32_t scene) {
  // The two site values identify the separate guest calls, so a caller must pass a distinct pair
  // for each place it uses this helper.
  c.icall_this(ret_test, guest_addr::SoundList_IsIdActive, list, id);
  if (c.al() != 0) return;
  c.icall_this(ret_start, guest_addr::SoundQueue_StartOnList, list, id, scene + SceneObjectApi::kPosition,
               guest_data::DefaultOrientation, kSwingNoLoop, 0u);
}

}  // namespace

// The object's sounds stopped (forced, then the rest), then the game-object base.
GUEST_FUNCTION(0x64C70, SoundListObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::SoundListObject_Destruct_Unwind);
  // Puts this class's own table back first, so virtual calls made during teardown resolve to this
  // class and not to a derived one.
  st32(self, guest_data::SoundListObject_vtable);
  guest_eh_set_state(eh, 1);
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + SoundListObject::kSoundList, 1u);
  // The state is lowered before the step it covers begins, so an unwind out of that step does not
  // run the same cleanup again.
  guest_eh_set_state(eh, 0);
  c.icall_this(site(2), guest_addr::SoundList_Stop, self + SoundListObject::kSoundList, 0u);
  guest_eh_set_state(eh, -1);
  // The base goes last because the sound list is embedded in this object and must still be intact
  // for both stops.
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x64CE0, SoundListObject_GetTypeDescriptor) {
  c.g_eax = guest_data::SoundListObject_TypeDescriptor;
  c.ret(0);
}

// The swing's amounts from the placement (defaults for values at or below zero); EAX = 2, or -1
// without a scene object or resource.
GUEST_FUNCTION(0x64CF0, SoundListObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t res = ld32(self + RegisteredObject::kResourceNode);
  // Both pointers are checked before anything is written, so a failed setup leaves the swing
  // fields as they were.
  if (ld32(self + RegisteredObject::kSceneObject) == 0 || res == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The placement values are copied as raw words and corrected afterwards in the object, leaving
  // the resource itself unchanged.
  st32(self + SoundListObject::kOptions, ld32(res + SoundListResource::kOptions));
  st32(self + SoundListObject::kPushAmount, ld32(res + SoundListResource::kPushAmount));
  st32(self + SoundListObject::kDecayUp, ld32(res + SoundListResource::kDecayUp));
  st32(self + SoundListObject::kDecayDown, ld32(res + SoundListResource::kDecayDown));
  stf32(self + SoundListObject::kSpeed, 0.0f);
  stf32(self + SoundListObject::kAngle, 0.0f);
  float zero = ldf32(guest_data::FloatZero);
  // Zero or a negative amount means the default: -0.5 or 0 becomes 0.1, while 0.05 is kept.
  if (ldf32(self + SoundListObject::kPushAmount) <= zero) st32(self + SoundListObject::kPushAmount, kSwingDefaultPush);
  if (ldf32(self + SoundListObject::kDecayUp) <= zero) st32(self + SoundListObject::kDecayUp, kSwingDefaultDecayUp);
  if (ldf32(self + SoundListObject::kDecayDown) <= zero) {
    st32(self + SoundListObject::kDecayDown, kSwingDefaultDecayDown);
  }
  c.icall_this(site(1), guest_addr::Object_CreateModelFromMember16, self);
  st32(self + GameObject::kBehaviourState, 0);
  // Read again after the model call and not reused from the check above, so the mask is set on
  // whatever scene object is current.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kSwingGroupMask);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, kSwingFlags);
  c.g_eax = 2;
  c.ret(0);
}

// (ignored): one frame of the swing: decay, limits, yaw and the value for the attachment; EAX = 2.
GUEST_FUNCTION(0x64DE0, SoundListObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 2;
    c.ret(4);
    return;
  }
  uint32_t list = self + SoundListObject::kSoundList;
  float zero = ldf32(guest_data::FloatZero);
  float a = ldf32(self + SoundListObject::kSpeed);
  // The angle moves by minus the speed, so a positive speed drives it down from 0 towards -6 pi
  // and a negative one brings it back up. Speed is reduced in both cases: a push slows down,
  // passes through zero and turns into the return swing. With the defaults, 0.1 becomes 0.098,
  // while 0 becomes -0.0004.
  if (a > zero) {
    a = a - ldf32(self + SoundListObject::kDecayUp);
    stf32(self + SoundListObject::kSpeed, a);
  } else {
    a = a - ldf32(self + SoundListObject::kDecayDown);
    stf32(self + SoundListObject::kSpeed, a);
    // At angle 0 there is no return swing, so a resting object starts no sound. This branch runs
    // on every frame of the return, which is why the sound is started only if it is not already
    // active.
    if (ldf32(self + SoundListObject::kAngle) < zero) {
      c.icall_this(site(1), guest_addr::SoundList_StopById, list, kSwingSoundBack, 1u);
      swing_start_unless_active(c, site(2), site(3), list, kSwingSoundForward, scene);
    }
  }
  a = ldf32(self + SoundListObject::kSpeed);
  float b = ldf32(self + SoundListObject::kAngle);
  // The angle this frame would reach, used to pick a branch before anything is stored. From angle
  // 0 with speed 0.098 it is -0.098.
  float d = b - a;
  // Past the upper limit the swing comes to rest: speed and angle return to zero and the list's
  // sounds are stopped.
  if (d > ldf32(guest_data::Float_3090C8)) {
    a = 0.0f;
    b = 0.0f;
    stf32(self + SoundListObject::kSpeed, a);
    stf32(self + SoundListObject::kAngle, b);
    c.icall_this(site(4), guest_addr::SoundList_Stop, list, 1u);
  } else if (d < ldf32(guest_data::Float_3090C4)) {
    a = 0.0f;
    // Past the lower limit the angle is pinned at -6 pi with zero speed. The next update then
    // takes the slower decay and begins the return.
    b = swing_f(kSwingParked);
    stf32(self + SoundListObject::kSpeed, a);
    stf32(self + SoundListObject::kAngle, b);
  } else {
    // The product stays on the x87 stack for the angle step; the field gets it rounded.
    double step = static_cast<double>(a);
    // Close to the upper end the speed is replaced by a fraction of the tentative angle, so the
    // step shrinks with the remaining distance and the swing eases in.
    if (d > ldf32(guest_data::Float_2FF594)) {
      step = c.fprec(static_cast<double>(d) * static_cast<double>(ldf32(guest_data::FloatHalf)));
      a = static_cast<float>(step);
      stf32(self + SoundListObject::kSpeed, a);
    }
    b = static_cast<float>(c.fprec(static_cast<double>(b) - step));
    stf32(self + SoundListObject::kAngle, b);
  }
  // The option flips just the yaw that is shown; the stored angle keeps its sign, so the limits
  // and the sound choice work the same either way.
  float yaw = (ld32(self + SoundListObject::kOptions) & SoundListObject::kOptionNegateYaw) != 0 ? -b : b;
  stf32(scene + SceneObjectApi::kYaw, yaw);
  // Cleared together with the yaw change so that world data worked out from the old yaw is not
  // taken as current.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  // The cap comes after the angle step, so it shapes the next frame and not this one: a speed of
  // 0.298 moves the angle by 0.298 even if 0.2 is then stored.
  if (a > ldf32(guest_data::Float_2F61A0)) {
    st32(self + SoundListObject::kSpeed, kSwingSpeedCapHigh);
  } else if (a < ldf32(guest_data::Float_3090C0)) {
    st32(self + SoundListObject::kSpeed, kSwingSpeedCapLow);
  }
  // Below the lower limit the listeners get exactly 1.0; otherwise they get the scaled angle. It
  // travels as raw float bits because the call takes 32-bit words.
  float value = b < ldf32(guest_data::Float_3090C4) ? 1.0f : b * ldf32(guest_data::Float_3090BC);
  uint32_t value_bits;
  std::memcpy(&value_bits, &value, 4);
  c.icall_this(site(5), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, value_bits, 0u);
  c.g_eax = 2;
  c.ret(4);
}

// (ignored): a push adds to the speed; a swing at rest changes its looping sound first. EAX = 1.
GUEST_FUNCTION(0x64FC0, SoundListObject_Push) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t list = self + SoundListObject::kSoundList;
  // The test covers a returning swing as well as one at rest. A push during a swing already driven
  // by a positive speed leaves the looping sound alone.
  if (ldf32(self + SoundListObject::kSpeed) <= ldf32(guest_data::FloatZero)) {
    c.icall_this(site(1), guest_addr::SoundList_StopById, list, kSwingSoundForward, 1u);
    swing_start_unless_active(c, site(2), site(3), list, kSwingSoundBack, scene);
  }
  // Pushes add up: 0.05 + 0.1 gives 0.15. No cap is applied here; the next update decays the sum,
  // moves by it and then limits it.
  stf32(self + SoundListObject::kSpeed,
        ldf32(self + SoundListObject::kSpeed) + ldf32(self + SoundListObject::kPushAmount));
  c.icall_cdecl(site(4), guest_addr::Sound_StartAtObject, kSwingSoundPush, scene);
  c.g_eax = 1;
  c.ret(4);
}
