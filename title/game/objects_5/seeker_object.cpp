// The seeker: its set-up (zone, paths, model and scale), destructor pair and the pick and
// reservation of a target.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kSeekVariant = 0x0300002E;
constexpr uint32_t kSeekModelType = 0x01000092;
// Floats are kept as bit patterns because they travel as 32-bit guest words, on the stack or
// through st32.
constexpr uint32_t kSeekRate = 0x42700000u;       // 60.0
constexpr uint32_t kSeekGroupMask = 0x41;
constexpr uint32_t kSeekFlags = 0x3F;
// Marks an empty ID slot in the resource node, for the zone as well as for the paths.
constexpr uint32_t kSeekNoAsset = 0x0B000000;
constexpr uint32_t kSeekAnimIdle = 0x0900002A;
constexpr uint32_t kSeekAnimWalk = 0x090000E0;
constexpr uint32_t kSeekTen = 0x41200000u;        // 10.0
constexpr uint32_t kSeekScale = 0x3DCCCCCDu;      // 0.1
constexpr uint32_t kSeekTargetKey41 = 0x4100007D;
constexpr uint32_t kSeekTargetKey42 = 0x42000001;

}  // namespace

// EAX = 2, or -1 without a scene object, zone record or model.
GUEST_FUNCTION(0x67E10, SeekerObject_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SeekerObject::kZoneSize, 0u);
  uint32_t zone = c.g_eax;
  // A failed allocation skips the constructor, and the address the constructor returns is the one
  // that is kept.
  if (zone != 0) {
    c.icall_this(site(2), guest_addr::AssetRefB_Construct, zone);
    zone = c.g_eax;
  }
  // Stored before the null check, so a failed allocation leaves 0 in the field, which the
  // destructor skips, and not an older value.
  st32(self + SeekerObject::kZone, zone);
  if (zone == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_AttachModelResource, self, kSeekVariant, kSeekModelType, 0u, 0u, 1u);
  uint32_t model = c.g_eax;
  // The zone record stays with the object on this exit; SeekerObject_Destruct deletes it.
  if (model == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(4), guest_addr::RateNode_SetRate, model, kSeekRate);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kSeekGroupMask);
  c.icall_this(site(6), guest_addr::GameObject_SetFlags, self, kSeekFlags);
  st32(self + GameObject::kBehaviourState, 0);
  c.icall_this(site(7), guest_addr::Object_SaveModelTransform, self);
  st32(self + SeekerObject::kTargetId, 0);
  // The count doubles as the append position in the loop below, so it has to be 0 before the first
  // ID is copied.
  st32(self + SeekerObject::kPathCount, 0);
  st32(self + SeekerObject::kCounter, 0);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  // Without a resource node the zone is left unresolved and no paths are copied, yet the set-up
  // still ends with 2.
  if (rec != 0) {
    uint32_t zone_id = ld32(rec + SeekerResource::kZoneId);
    if (zone_id != kSeekNoAsset) {
      c.icall_this(site(8), guest_addr::ListAsset_ResolveAndScale, ld32(self + SeekerObject::kZone), zone_id);
    }
    // Packs the used IDs to the front in their old order: {none, 0x0B000041, none, 0x0B000042}
    // gives slots 0 and 1 and a count of 2.
    for (uint32_t k = 0; k < SeekerResource::kPathIdCount; ++k) {
      uint32_t id = ld32(rec + SeekerResource::kPathIds + 4 * k);
      if (id == kSeekNoAsset) continue;
      uint32_t n = ld32(self + SeekerObject::kPathCount);
      st32(self + SeekerObject::kPathIds + 4 * n, id);
      st32(self + SeekerObject::kPathCount, n + 1);
    }
    // The path record is made when at least one ID was copied. Otherwise kPath and kPathIndex keep
    // the values they had before the call.
    if (ld32(self + SeekerObject::kPathCount) != 0) {
      c.icall_cdecl(site(9), guest_addr::MemAlloc, AssetRefLocal::kSize, 0u);
      uint32_t path = c.g_eax;
      if (path != 0) {
        c.icall_this(site(10), guest_addr::AssetRef_Construct, path);
        path = c.g_eax;
      }
      // A null path record is stored and tolerated, unlike a null zone, which ends the set-up with
      // -1.
      st32(self + SeekerObject::kPath, path);
      if (path != 0) st32(self + SeekerObject::kPathIndex, 0);
    }
  }
  c.icall_this(site(11), guest_addr::RequestAnimationEx, self, kSeekAnimIdle, kSeekTen, 0u);
  // The scale goes into the field first, since the call below takes no scale argument and works
  // from the object.
  st32(self + GameObject::kFloat620, kSeekScale);
  c.icall_this(site(12), guest_addr::GameObject_ApplyStoredScale, self);
  c.g_eax = 2;
  c.ret(0);
}

// The two owned records deleted, then the game-object base.
GUEST_FUNCTION(0x67BC0, SeekerObject_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts this class's table back first, so virtual calls made during the teardown do not reach a
  // derived class.
  st32(self, guest_data::SeekerObject_vtable);
  uint32_t zone = ld32(self + SeekerObject::kZone);
  // The argument 1 asks the deleting destructor to free the memory too. The field is not cleared
  // afterwards, so this destructor must run once per object.
  if (zone != 0) c.vcall(site(1), zone, SeekerObject::kSlotDelete, 1u);
  uint32_t path = ld32(self + SeekerObject::kPath);
  if (path != 0) c.vcall(site(2), path, SeekerObject::kSlotDelete, 1u);
  // The base goes last, once the records this class owns are gone.
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x67DF0, SeekerObject_DeletingDestruct) { deleting_dtor(c, site, SeekerObject_Destruct); }

// (ignored): AL = 1 when a target of the seekers' key pair was picked and reserved.
GUEST_FUNCTION(0x68730, SeekerObject_AcquireTarget) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::PickRandomTargetByKeys, kSeekTargetKey41, kSeekTargetKey42,
                ld32(guest_data::CreatureSearchArgument), 0u);
  uint32_t id = c.g_eax;
  // Both early exits come before the first store, so a failed pick leaves the old target ID in
  // place. Each still pops the one argument.
  if (id == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::FindObjectByIdOfClass, id);
  uint32_t target = c.g_eax;
  if (target == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  st32(self + SeekerObject::kTargetId, id);
  {
    // The callee takes a guest address, so the position is copied to the guest stack; the block
    // releases it before the animation call.
    GuestLocal p(c, Vec4::kSize);
    guest_copy(p.addr(), ld32(target + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition, Vec4::kSize);
    // The count is 16 bits wide and wraps: 0xFFFF + 1 stores 0. It is raised before a direction is
    // sought and stays raised if none is free.
    st16(target + ReservableTarget::kReservations, static_cast<uint16_t>(ld16(target + ReservableTarget::kReservations) + 1));
    c.icall_this(site(3), guest_addr::SeekerObject_ChooseFreeDirection, self, p.addr());
    // The answer is in AL; the upper bits of EAX carry no meaning here, hence the mask.
    if ((c.g_eax & 0xFF) == 0) {
      st8(self + GameObject::kTargetModeFlags,
          static_cast<uint8_t>(ld8(self + GameObject::kTargetModeFlags) & ~SeekerObject::kTargetModeBits));
      // With a null pointer GameObject_DistanceToTargetOrCharacter measures to the active
      // character instead of an old target point.
      st32(self + GameObject::kTargetPointer, 0);
    }
  }
  // Reached with or without a free direction, so a reserved target always starts the walk and
  // returns 1.
  c.icall_this(site(4), guest_addr::RequestAnimationEx, self, kSeekAnimWalk, 0u, 0u);
  c.set_al(1);
  c.ret(4);
}
