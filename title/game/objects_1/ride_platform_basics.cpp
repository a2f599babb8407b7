// The ride platform's creation and destruction, its rocking, the creation of its path follower,
// the trigger with its one-shot sound, the saved bits, and the variant class's descriptor getter.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Widening a float to double is exact, so the rounding in the rock comes from the fprec steps and
// the float stores, not from the loads.
double ride_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

GUEST_FUNCTION(0x3C590, RidePlatform_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectClassSizes::kRidePlatform, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the constructor and the caller gets 0. On success the answer is the
  // block itself, not what the constructor left in eax.
  if (block != 0) c.icall_this(site(2), guest_addr::RidePlatform_Construct, block);
  c.g_eax = block;
  c.ret(0);
}
GUEST_ENTRY(0x3C5F0, RidePlatform_Create_Entry3C5F0, RidePlatform_Create);

GUEST_FUNCTION(0x3C600, RidePlatform_Destruct) {
  uint32_t self = c.g_ecx;
  // The class's own vtable is put back first, so virtual calls during the teardown resolve to this
  // class whatever the word held before.
  st32(self, guest_data::RidePlatform_vtable);
  uint32_t follower = ld32(self + RidePlatform::kFollower);
  // The platform owns its follower and deletes it through the follower's vtable. Clearing the
  // field afterwards keeps a second pass from deleting the same record again.
  if (follower != 0) {
    c.vcall(site(1), follower, GameObjectSlots::kDeleteSelf, 1u);
    st32(self + RidePlatform::kFollower, 0);
  }
  c.icall_this(site(2), guest_addr::SoundList_Stop, self + RidePlatform::kSounds, 0u);
  c.icall_this(site(3), guest_addr::HandleTimedObject_Destruct, self);
  c.ret(0);
}

// The offset is computed afresh from the frame counter on each call and overwrites the last one,
// so it cannot drift. With t = counter x rate, x follows sin t, y mixes sin t with the cosine of a
// scaled t, and z follows a second scaled cosine.
GUEST_FUNCTION(0x3CBA0, RidePlatform_Rock) {
  uint32_t self = c.g_ecx;
  uint32_t rock = self + RidePlatform::kRockOffset;
  if ((ld32(self + RidePlatform::kPlacementFlags) & RidePlatformBits::kRocks) == 0) {
    guest_fill32(rock, 0, 4);
  } else {
    // The counter is taken as unsigned: 0x80000000 counts as 2147483648, where a signed load would
    // make t negative and flip the sine.
    double n = x87_step::fild_unsigned(c, ld32(guest_data::FrameCounter));
    double t = c.fprec_mul(n, ride_f(guest_data::Float_2F0AA4));
    st32(rock + Vec4::kW, 0);
    // Sine and cosine go through the guest's fsin and fcos on its x87 stack, not the host's maths
    // library, whose last bits may differ.
    auto sine = [&](double x) { c.fpush(x); x87_op_fsin(c); return c.fpop(); };
    auto cosine = [&](double x) { c.fpush(x); x87_op_fcos(c); return c.fpop(); };
    // s and a are each used twice and stay doubles in between. Narrowing them to float before the
    // second use would add a rounding and could change the stored bits.
    double s = sine(t);
    stf32(rock + Vec4::kX, static_cast<float>(c.fprec_mul(s, ride_f(guest_data::Float_2F3880))));
    double a = cosine(c.fprec(t * ride_f(guest_data::FloatHalf)));
    stf32(rock + Vec4::kY,
          static_cast<float>(c.fprec(c.fprec_mul(s, ride_f(guest_data::Float_2F61A0)) +
                                     c.fprec_mul(a, ride_f(guest_data::FloatTenth)))));
    double b = cosine(c.fprec(t * ride_f(guest_data::PortalFadeScale)));
    stf32(rock + Vec4::kZ, static_cast<float>(c.fprec_mul(b, ride_f(guest_data::FloatThousandth))));
    {
      GuestLocal v(c, Vec4::kSize);
      st32(v + Vec4::kX, 0);
      st32(v + Vec4::kY, 0);
      // The same cosine that entered the y offset also gives the z component handed to the scene
      // object; the other three components are 0.
      stf32(v + Vec4::kZ, static_cast<float>(c.fprec_mul(a, ride_f(guest_data::FloatThousandth))));
      st32(v + Vec4::kW, 0);
      c.icall_this(site(1), guest_addr::SceneObject_AddVector216,
                   ld32(self + RegisteredObject::kSceneObject), v.addr());
    }
  }
  // Called on both paths and after the offset is complete, so the slot's function sees this
  // frame's values. Its own result is dropped, as eax is set to 2 afterwards.
  c.vcall(site(2), self, RidePlatformBits::kSlotAfterRock);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x3CCB0, RidePlatform_EnsurePathFollower) {
  uint32_t self = c.g_ecx;
  uint32_t path = c.arg(0), flags = c.arg(1);
  // Either of these two IDs answers 0 even when a follower already exists, and leaves that
  // follower in place.
  if (path == PathIds::kNone || path == PathIds::kEmpty) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // A follower is made only once and only with a scene object to place; while one exists, the path
  // and flags of later calls are ignored.
  if (scene != 0 && ld32(self + RidePlatform::kFollower) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFollowerTimed::kSize, 0u);
    uint32_t follower = c.g_eax;
    if (follower != 0) c.icall_this(site(2), guest_addr::PathFollowerTimed_Construct, follower);
    st32(self + RidePlatform::kFollower, follower);
    if (follower != 0) {
      c.icall_this(site(3), guest_addr::PathFollower_Init, follower, path, flags, 1u);
      // Only the low byte of the result counts. After a failed init the record is deleted and the
      // field cleared, so 0 is returned and a later call can try again.
      if (c.al() == 0) {
        c.vcall(site(4), follower, GameObjectSlots::kDeleteSelf, 1u);
        st32(self + RidePlatform::kFollower, 0);
      } else {
        uint32_t pos = scene + SceneNode::kPosition;
        c.icall_this(site(5), guest_addr::PathFollower_PlaceObject, follower, ld32(pos + Vec4::kX),
                     ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
      }
    }
  }
  // Reading the field back covers each outcome: the existing follower, the new one, or 0 after a
  // missing scene object, a failed allocation or a failed init.
  c.g_eax = ld32(self + RidePlatform::kFollower);
  c.ret(8);
}

// Neither stack argument is read, but ret(8) must still pop both.
GUEST_FUNCTION(0x3D340, RidePlatform_Trigger) {
  uint32_t self = c.g_ecx;
  uint32_t placement = ld32(self + RidePlatform::kPlacementFlags);
  if ((placement & RidePlatformBits::kTriggerActive) != 0) {
    st32(self + RidePlatform::kReady, 0);
    uint32_t sound = ld32(self + RidePlatform::kTriggerSound);
    if ((ld32(self + RidePlatform::kSavedBits) & RidePlatformBits::kSoundPlayed) == 0 &&
        sound != RidePlatformBits::kNoSoundA && sound != RidePlatformBits::kNoSoundB) {
      c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, sound,
                    ld32(self + RegisteredObject::kSceneObject));
    }
    // The saved bits are what silence later triggers. Without the once flag they are not set here,
    // so the sound starts on each active trigger; with it they are set even if no sound was
    // started.
    if ((placement & RidePlatformBits::kTriggerOnce) != 0) {
      st32(self + RidePlatform::kSavedBits,
           ld32(self + RidePlatform::kSavedBits) | RidePlatformBits::kSavedMask);
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x3D3A0, RidePlatform_SerializeState) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  // The stream comes straight from the eax of the call before, and the field is passed by address,
  // not by value.
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, RidePlatformBits::kSavedMask,
               self + RidePlatform::kSavedBits);
  c.ret(0);
}

GUEST_FUNCTION(0x3D3C0, RidePlatformVariant_GetClassDescriptor) {
  c.g_eax = guest_data::RidePlatformVariant_ClassDescriptor;
  c.ret(0);
}
