// The ride platform's second rider handling (marker, button start, timed start after docking),
// its scene link, and the variant class's creation and deletion.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/global_setup/task_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// Copies the bits rather than converting the value, because guest calls take their float arguments
// as 32-bit words: 2.0f gives 0x40000000, where a cast would give 2.
uint32_t rider_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// Asks whether the active character is in this object's link list. The answer is read from AL
// alone, not from the whole of EAX. The call site is passed in because the frame's rider pass asks
// more than once, each time from a different site.
bool rider_on_board(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Object_IsInLinkList, self, ld32(guest_data::ActiveCharacter));
  return c.al() != 0;
}

// The children pass of a start; the kind step only for a button start.
void rider_children(GuestContext& c, GuestSite site, uint32_t self, bool kind_step) {
  uint32_t placement = ld32(self + RidePlatform::kPlacementFlags);
  for (uint32_t slot = 0; slot < RisingPlatform::kResourceSlots; ++slot) {
    c.icall_this(site(20), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    // An empty slot does not end the list; later slots may still hold children.
    if (child == 0) continue;
    if (kind_step && (placement & RideFlow::kUpdateChildren) != 0 &&
        ld32(child + RideFlow::kChildKind42) == RideFlow::kDockChild) {
      c.icall_this(site(21), guest_addr::SmallClass_Update135BC0, child);
    }
    if ((placement & RideFlow::kCameraChildren) != 0 && ld32(child + RideFlow::kChildKind41) == RideFlow::kCameraChild &&
        (ld32(child + RideFlow::kChildFlags) & RideFlow::kCameraAtStart) != 0) {
      c.vcall(site(22), child, RideFlow::kSlotChildStart);
      // The child's start slot has already run, so this looks at the camera that is current after
      // it. The camera is fetched again for the steps below, since g_eax only holds the result of
      // the latest call.
      c.icall_cdecl(site(23), guest_addr::CameraOwner_GetCurrentCamera);
      // A current camera of another type is left untouched, even though the child was started.
      if (ld32(c.g_eax + RideFlow::kCameraType) == RideFlow::kRideCameraType) {
        c.icall_cdecl(site(24), guest_addr::CameraOwner_GetCurrentCamera);
        c.vcall(site(25), c.g_eax, RideFlow::kSlotRetarget, ld32(self + RegisteredObject::kSceneObject), 0u);
        c.icall_cdecl(site(26), guest_addr::CameraOwner_GetCurrentCamera);
        st32(c.g_eax + RideFlow::kCameraFlags, ld32(c.g_eax + RideFlow::kCameraFlags) | RideFlow::kCameraTaken);
        c.icall_cdecl(site(27), guest_addr::CameraOwner_GetCurrentCamera);
        c.vcall(site(28), c.g_eax, RideFlow::kSlotTakeCamera);
      }
    }
  }
}

}  // namespace

// Runs three steps in order: show or hide the marker, start on the button, start on the timer. The
// button flag gates all three, so a platform with only the auto-dock flag gets no timed start
// here. Both starts require kReady to be 1 and clear it, which keeps the second from following the
// first in the same call.
GUEST_FUNCTION(0x40010, RidePlatform_UpdateRider) {
  uint32_t self = c.g_ecx;
  uint32_t placement = ld32(self + RidePlatform::kPlacementFlags);
  if ((placement & RidePlatformBits::kButtonStart) == 0) {
    c.ret(0);
    return;
  }
  // kReady is tested first, so the link list is not queried for the marker once the platform has
  // started.
  bool show = ld32(self + RidePlatform::kReady) == 1 && rider_on_board(c, site(1), self);
  if (show) {
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    // The height is added in double, passed through fprec and narrowed once to float. With a scene
    // Y of 5 and a raised height of 2 the marker gets 7.0, passed as the word 0x40E00000.
    float y = static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kY)) +
                                         static_cast<double>(ldf32(guest_data::RaisedPointHeight))));
    uint32_t m[4] = {ld32(pos + Vec4::kX), rider_word(y), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW)};
    // Only kNoMarker leads to creation. A failed creation stores 0, which differs from kNoMarker,
    // so the next frame does not try again; the set-up puts the field back to 0xFFFFFFFF.
    if (ld32(self + RidePlatform::kMarkerId) == RideFlow::kNoMarker) {
      c.icall_cdecl(site(2), guest_addr::CreateLinkedObject41000176, ld32(self + RegisteredObject::kSerialId), m[0],
                    m[1], m[2], m[3]);
      st32(self + RidePlatform::kMarkerId, c.g_eax);
    }
    c.icall_cdecl(site(3), guest_addr::CallObjectSlot480ById, ld32(self + RidePlatform::kMarkerId), 1u);
    c.icall_cdecl(site(4), guest_addr::SetObjectPositionById, ld32(self + RidePlatform::kMarkerId), m[0], m[1], m[2],
                  m[3]);
  } else {
    // Sent on each call in which the marker is not to be seen, with whatever id is stored, even
    // when no marker has been created yet.
    c.icall_cdecl(site(5), guest_addr::CallObjectSlot480ById, ld32(self + RidePlatform::kMarkerId), 0u);
  }
  if (rider_on_board(c, site(6), self) && ld32(self + RidePlatform::kReady) == 1) {
    c.icall_cdecl(site(7), guest_addr::Input_TakeNewlyPressed, RideFlow::kStartButton, 1u);
    if (c.g_eax != 0) {
      // Cleared before anything is told of the start. The timed block below then finds 0 and does
      // not start the ride again, and the frame update stops holding the platform.
      st32(self + RidePlatform::kReady, 0);
      // A button start tells the listeners first and makes the request afterwards; the timed start
      // below does it the other way round. Keep both orders, as the called code can see the
      // difference.
      c.icall_this(site(8), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   RideFlow::kStartMessage, 0u);
      c.icall_this(site(9), guest_addr::Character_SetModelLockAndNotify, ld32(guest_data::ActiveCharacter), self);
      c.vcall(site(10), self, RideFlow::kSlotRequest, RideFlow::kStartRequest);
      rider_children(c, site, self, true);
    }
  }
  if (rider_on_board(c, site(11), self) && (placement & RidePlatformBits::kAutoDock) != 0 &&
      ld32(self + RidePlatform::kReady) == 1) {
    // The timer only advances while the rider is aboard and the platform is ready. AL is nonzero
    // while it still runs; zero starts the ride.
    c.icall_this(site(12), guest_addr::CountdownTimer_TickRunning, self + RidePlatform::kTimer1224);
    if (c.al() == 0) {
      st32(self + RidePlatform::kReady, 0);
      c.vcall(site(13), self, RideFlow::kSlotRequest, RideFlow::kStartRequest);
      c.icall_this(site(14), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   RideFlow::kStartMessage, 0u);
      // The timed start leaves out the kind step and also the model lock on the character.
      rider_children(c, site, self, false);
    }
  }
  c.ret(0);
}

// Returns kResult in EAX. It is set to -1 first, so that value stands when there is no scene
// object or the creator returns 0; otherwise it becomes what slot 41 returns.
GUEST_FUNCTION(0x40900, RidePlatform_CreateSceneLink) {
  uint32_t self = c.g_ecx;
  st32(self + RideSceneLink::kResult, 0xFFFFFFFFu);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // icall takes only a target address, so the creator's object has to be placed in ECX by hand.
  c.g_ecx = self;
  c.icall(site(1), ld32(guest_data::ClassDescriptor_313810 + ClassDescriptor::kCreate));
  uint32_t obj = c.g_eax;
  if (obj == 0) {
    c.g_eax = ld32(self + RideSceneLink::kResult);
    c.ret(0);
    return;
  }
  // Sets the mark while keeping the other flag bits of the new object.
  st8(obj + RideSceneLink::kLinkFlags, static_cast<uint8_t>(ld8(obj + RideSceneLink::kLinkFlags) | RideSceneLink::kLinkMark));
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               OwnedTimerObject::kGroupMask);
  c.icall_this(site(3), guest_addr::SceneObject_SetLink328, scene, obj);
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(self + RidePlatform::kCarryPosition + part, ld32(scene + SceneNode::kPosition + part));
  }
  st32(scene + RideSceneLink::kSceneWord384, 1);
  c.vcall(site(4), self, RideSceneLink::kSlot121);
  c.vcall(site(5), self, LevelObjectSlots::kSlot41);
  // Slot 41's result has to be stored before the next call overwrites EAX.
  st32(self + RideSceneLink::kResult, c.g_eax);
  if ((ld8(self + RidePlatform::kLinkFlags) & 1) != 0) {
    // The query writes into guest memory, so its buffer must have a guest address. The word is
    // copied to the link only if the query returns nonzero.
    GuestLocal t(c, RideSceneLink::kTransformSize);
    c.icall_this(site(6), guest_addr::SceneObject_QueryAttachments, scene, RideSceneLink::kQueryId, t.addr(), 0u, 0u);
    if (c.g_eax != 0) st32(obj + RideSceneLink::kLinkWord260, ld32(t + RideSceneLink::kQueryWord));
  }
  // The query may have replaced EAX, so the result is loaded again from the field.
  c.g_eax = ld32(self + RideSceneLink::kResult);
  c.ret(0);
}

GUEST_FUNCTION(0x40860, RidePlatformVariant_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectClassSizes::kRidePlatform, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::RidePlatform_Construct, block);
    // Stored after the constructor, so the variant's table is the one that remains in the first
    // word. A failed allocation skips both steps and returns 0.
    st32(block, guest_data::RidePlatformVariant_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// A second entry to the same creation. The called function performs the guest return itself, so
// nothing may follow it here.
GUEST_FUNCTION(0x408F0, RidePlatformVariant_CreateJump) { RidePlatformVariant_Create(); }

// The destructor shared by the classes built on the ride platform (listed under another name).
GUEST_FUNCTION(0x408D0, RidePlatformVariant_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::RampValueObject_Destruct);
}
