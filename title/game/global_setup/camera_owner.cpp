// The camera owner: construction, deletion, pushing a camera onto the chain and releasing the
// current one.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

// EAX = this.
GUEST_FUNCTION(0x1A2E0, CameraOwner_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object2f0400_ctor, self);
  st32(self + CameraOwner::kCurrent, 0);
  // Written after the base constructor has returned, so that this table replaces whatever that one
  // left at +0.
  st32(self, guest_data::CameraOwner_vtable);
  c.icall_this(site(2), guest_addr::CameraView_ctor, self + CameraOwner::kCameraView);
  st32(guest_data::CameraOwnerPtr, self);
  st32(self + CameraOwner::kStringTables, 0);
  st32(self + CameraOwner::kWord1212, 0);
  c.icall_cdecl(site(3), guest_addr::MemAlloc, CameraMenuRoot::kNodeSize, 0u);
  uint32_t root = c.g_eax;
  // If the allocation fails, the root stays 0 and the whole menu is left out; the rest of the
  // construction still runs.
  if (root != 0) {
    c.icall_this(site(4), guest_addr::NamedList_ctor, root);
    root = c.g_eax;
  }
  // Must be stored before the registration below, which is given only the owner and finds the list
  // through it.
  st32(self + CameraOwner::kMenuRoot, root);
  if (root != 0) {
    c.icall_this(site(5), guest_addr::CameraOwner_RegisterCameraMenu, self);
    {
      // A four-byte string on the guest stack, released before the block ends and its space is
      // given back.
      GuestLocal name(c, 4, 4);
      c.icall_this(site(6), guest_addr::RefString_InitFromCStr, name.addr(),
                   guest_data::TextCameraMenuLeaf);
      c.icall_this(site(7), guest_addr::NamedList_AddExisting, ld32(self + CameraOwner::kMenuRoot),
                   name.addr(), CameraMenuRoot::kLeafCode);
      c.icall_this(site(8), guest_addr::RefString_Release, name.addr());
    }
    st8(ld32(self + CameraOwner::kMenuRoot) + CameraMenuRoot::kNodeByte4, 0);
  }
  st8(self + CameraOwner::kToggleA, 0);
  st8(self + CameraOwner::kToggleB, 0);
  st32(self + CameraOwner::kOverlay, 0);
  c.g_eax = self;
  c.ret(0);
}

// The destructor (vtable), then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x18FE0, CameraOwner_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::CameraOwner_dtor);
}

// (camera, flags): the camera made current: pushed over the old one, in its place, found
// further down the chain, or queued beneath a current camera that stays.
GUEST_FUNCTION(0x196B0, CameraOwner_PushCamera) {
  uint32_t self = c.g_ecx;
  uint32_t camera = c.arg(0);
  uint32_t f = c.arg(1) & 0xFF;
  // Persistence is recorded on the camera and, if it has a scene object, in bit 0 of a word there
  // as well.
  if ((f & ChainCamera::kPushPersistent) != 0 && camera != 0) {
    st32(camera + ChainCamera::kFlags,
         ld32(camera + ChainCamera::kFlags) | ChainCamera::kFlagStays);
    uint32_t scene = ld32(camera + ChainCamera::kSceneObject);
    if (scene != 0) {
      st32(scene + ChainCamera::kScenePersistent, ld32(scene + ChainCamera::kScenePersistent) | 1);
    }
  }
  if (camera == 0) {
    c.icall_this(site(1), guest_addr::CameraOwner_PopTo, self, 0u, 1u, 1u);
    c.ret(8);
    return;
  }
  bool found = false;
  // The link is fetched before the comparison, so a match simply leaves the loop and drops it.
  for (uint32_t e = ld32(self + CameraOwner::kCurrent); e != 0;) {
    c.icall_this(site(2), guest_addr::Camera_GetLinked, e);
    uint32_t next = c.g_eax;
    if (e == camera) {
      found = true;
      break;
    }
    e = next;
  }
  if (found) {
    // A camera already in the chain is not linked in again. The notification gets the current
    // camera as its argument, so it has to come before PopTo unwinds the chain down to the found
    // one.
    if ((f & ChainCamera::kPushMark) != 0) {
      st32(camera + ChainCamera::kFlags,
           ld32(camera + ChainCamera::kFlags) | ChainCamera::kFlagMarked);
    }
    if ((f & ChainCamera::kPushNotify) != 0) {
      c.vcall(site(3), camera, ChainCamera::kAlreadyInChainSlot,
              ld32(self + CameraOwner::kCurrent));
    }
    c.icall_this(site(4), guest_addr::CameraOwner_PopTo, self, camera, 1u, 0u);
  } else if (uint32_t current = ld32(self + CameraOwner::kCurrent); current != 0) {
    if ((f & ChainCamera::kPushOver) != 0) {
      // Links are serial numbers, not pointers. The old camera is only deactivated and stays in
      // the chain beneath the new one; this choice wins when the replace bit is set too.
      st32(camera + ChainCamera::kNextId, ld32(current + ChainCamera::kSerial));
      c.icall_this(site(5), guest_addr::RegisteredObject_Deactivate, current);
    } else if ((f & ChainCamera::kPushReplace) != 0) {
      // With A linked to B, replacing A by C first gives C the link to B and then cuts A's own.
      // The copy must come first, or the rest of the chain would be lost.
      st32(camera + ChainCamera::kNextId, ld32(current + ChainCamera::kNextId));
      st32(current + ChainCamera::kNextId, ChainCamera::kNoNext);
      c.icall_this(site(6), guest_addr::RegisteredObject_RequestDestroy, current);
    } else {
      // With neither bit set the chain is unwound first. If a camera remains, the new one is
      // linked beneath it, deactivated, and the current camera stays as it is.
      c.icall_this(site(7), guest_addr::CameraOwner_PopTo, self, 0u, 1u, 1u);
      uint32_t stays = ld32(self + CameraOwner::kCurrent);
      if (stays != 0) {
        st32(stays + ChainCamera::kNextId, ld32(camera + ChainCamera::kSerial));
        c.icall_this(site(8), guest_addr::RegisteredObject_Deactivate, camera);
        c.ret(8);
        return;
      }
    }
  }
  c.icall_this(site(9), guest_addr::RegisteredObject_Reactivate, camera);
  // Both bits of the mask are required, 2 and 4 together, and they are read only after the
  // reactivation.
  if ((ld8(camera + ChainCamera::kActivation) & 6) == 6) {
    c.vcall(site(10), camera, ChainCamera::kActivateSlot);
  }
  // Reached by every path that makes the camera current; the null and the queued cases have
  // already returned.
  st32(self + CameraOwner::kCurrent, camera);
  c.ret(8);
}

// The current camera loses its persistence, then the chain is unwound with every camera that
// does not stay.
GUEST_FUNCTION(0x19910, CameraOwner_ReleaseCurrentCamera) {
  uint32_t self = c.g_ecx;
  uint32_t current = ld32(self + CameraOwner::kCurrent);
  if (current != 0) {
    // Cleared first, because the unwinding spares cameras that carry this flag and would otherwise
    // leave the current one in place.
    st32(current + ChainCamera::kFlags,
         ld32(current + ChainCamera::kFlags) & ~ChainCamera::kFlagStays);
    c.icall_this(site(1), guest_addr::CameraOwner_PopTo, self, 0u, 1u, 1u);
  }
  c.ret(0);
}

// cdecl, no arguments: the same on the global owner, when there is one.
GUEST_FUNCTION(0x1A2A0, CameraOwner_ReleaseCurrentCameraGlobal) {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) c.call_this(site(1), CameraOwner_ReleaseCurrentCamera, owner);
  c.ret(0);
}
