// The path-sound object: creator, the frame method that announces its state and plays the
// direction sounds, and its destructors. The creator and the destructor run inside the compiler's
// exception frame in the title; no document gives its handler, so the frame stays out.
#include "title/game/objects_2/path_sound.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_2.h"

// Returns the new object in EAX, or 0 when the allocation fails, in which case nothing is
// constructed. The class's table is stored after the base constructor has run, so it is the one
// that stays.
GUEST_FUNCTION(0x43A60, PathSoundObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathSoundObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::HandleTimedObject_Construct, block);
    st32(block, guest_data::PathSoundObject_vtable);
    st32(block + PathSoundObject::kSounds, 0);
    st32(block + PathSoundObject::kSoundsTail, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x43AE0, PathSoundObject_Create_Entry43AE0, PathSoundObject_Create);

// Continues in virtual slot 124, whose result it returns.
GUEST_FUNCTION(0x43AF0, PathSoundObject_Update) {
  // Kept in a local because the calls below load ECX with other values.
  uint32_t self = c.g_ecx;
  if ((ld8(self + PathSoundObject::kModeByte) & PathSoundObject::kAnnounce) != 0) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 2u, 0u);
    uint32_t follower = ld32(self + PathSoundObject::kFollower);
    if (follower != 0) {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      // The latch makes this fire on a change, not on each frame: state 1 with latch 0 plays and
      // sets 1, and later frames stay silent until state 0xFF plays the other sound and clears it.
      // Other states leave the latch alone, so stopping and resuming the same way plays nothing.
      if (ld8(follower + PathFollowerState::kState) == PathFollowerState::kForwards &&
          ld32(self + PathSoundObject::kLatch) == 0) {
        c.icall_cdecl(site(2), guest_addr::Sound_StartAtObject, PathSoundObject::kForwardSound, scene);
        st32(self + PathSoundObject::kLatch, 1);
      }
      if (ld8(follower + PathFollowerState::kState) == PathFollowerState::kBackwards &&
          ld32(self + PathSoundObject::kLatch) == 1) {
        c.icall_cdecl(site(3), guest_addr::Sound_StartAtObject, PathSoundObject::kBackwardSound, scene);
        st32(self + PathSoundObject::kLatch, 0);
      }
    }
  } else {
    c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  }
  // A jump, not a call: the slot's routine needs the object in ECX and returns straight to this
  // method's caller. Slot 124 is at byte 496 of the table.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * PathSoundObject::kSlotAfterUpdate));
}

GUEST_FUNCTION(0x43B90, PathSoundObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathSoundObject_vtable);
  uint32_t sounds = self + PathSoundObject::kSounds;
  // The list lies inside the object, so its sounds are stopped before the base destructor runs.
  // Sound_StopList is called just when something is active, SoundList_Stop in either case.
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, sounds);
  if (c.al() != 0) c.icall_this(site(2), guest_addr::Sound_StopList, sounds);
  c.icall_this(site(3), guest_addr::SoundList_Stop, sounds, 0u);
  c.icall_this(site(4), guest_addr::HandleTimedObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x43C10, PathSoundObject_DeletingDtor) { deleting_dtor(c, site, PathSoundObject_Destruct); }
