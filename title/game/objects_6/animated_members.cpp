// The animated game object's owned records (the waypoint reference, the path follower and the
// area record), its teardown, its creator and the local move along its facing.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kOwnedDeletingDtorSlot = 0;  // virtual slot 0 of the owned records
constexpr uint32_t kDestroyAndFree = 1;
constexpr uint32_t kAttachmentHandleBit = 0x8000;

bool members_no_asset(uint32_t id) { return id == AnimObj::kNoId || id == AnimObj::kNoAsset; }

}  // namespace

// The base part's teardown: out of the group chain first, then the follower, the waypoint
// reference and the area record, then the GameObject base. (The title keeps an exception-unwind
// frame around this; no document gives its handler, so none is linked here.)
GUEST_FUNCTION(0x83360, AnimatedGameObjectBase_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::AnimatedGameObjectBase_vtable);
  c.icall_this(site(1), guest_addr::ListNode_Unlink, self + AnimObj::kGroupNode);
  const uint32_t members[3] = {AnimObj::kFollower, AnimObj::kAssetRef, AnimObj::kAreaRecord};
  uint32_t n = 1;
  for (uint32_t field : members) {
    ++n;
    uint32_t member = ld32(self + field);
    if (member != 0) {
      c.vcall(site(n), member, kOwnedDeletingDtorSlot, kDestroyAndFree);
      st32(self + field, 0);
    }
  }
  c.icall_this(site(5), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// (typed ID): the waypoint reference +1168, made once; 0 for the IDs of no asset.
GUEST_FUNCTION(0x83530, GameObject_CreateAssetRef1168) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  if (members_no_asset(id)) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if (ld32(self + AnimObj::kSceneObject) == 0 || ld32(self + AnimObj::kAssetRef) != 0) {
    c.g_eax = ld32(self + AnimObj::kAssetRef);
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AssetRef::kSize, 0u);
  uint32_t block = c.g_eax;
  uint32_t ref = 0;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::AssetRef_Construct, block);
    ref = c.g_eax;
  }
  st32(self + AnimObj::kAssetRef, ref);
  if (ref == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.icall_this(site(3), guest_addr::AssetRef_Acquire, ref, id);
  if (c.al() == 0) {
    c.vcall(site(4), ref, kOwnedDeletingDtorSlot, kDestroyAndFree);
    st32(self + AnimObj::kAssetRef, 0);
  }
  c.g_eax = ld32(self + AnimObj::kAssetRef);
  c.ret(4);
}

// (typed ID, parameter): the area record +1176, made once while the object has a scene object.
GUEST_FUNCTION(0x83600, GameObject_EnsureAreaRecord1176) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t param = c.arg(1);
  if (ld32(self + AnimObj::kSceneObject) != 0 && ld32(self + AnimObj::kAreaRecord) == 0) {
    c.icall_std(site(1), guest_addr::AssetRefB_Create, id, param);
    st32(self + AnimObj::kAreaRecord, c.g_eax);
  }
  c.g_eax = ld32(self + AnimObj::kAreaRecord);
  c.ret(8);
}

// (remaining out, covered out): ST0 = the path's total length T; remaining R and T - R written.
GUEST_FUNCTION(0x83640, GameObjectP_GetPathProgress) {
  uint32_t self = c.g_ecx;
  uint32_t remaining_out = c.arg(0);
  uint32_t covered_out = c.arg(1);
  double total;
  {
    GuestLocal length(c, 4);
    c.icall_this(site(1), guest_addr::PathFollower_GetRemaining, ld32(self + AnimObj::kFollower), length.addr());
    double remaining = c.fpop();
    stf32(remaining_out, static_cast<float>(remaining));
    total = static_cast<double>(ldf32(length.addr()));
    stf32(covered_out, static_cast<float>(c.fprec_sub(total, remaining)));
  }
  c.fpush(total);
  c.ret(8);
}

// Releases the attachment handle +1000 (clearing bit 15 of +952) when there is one.
GUEST_FUNCTION(0x836F0, GameObjectP_DropAttachmentHandle) {
  uint32_t self = c.g_ecx;
  if (ld32(self + AnimObj::kAttachmentHandle) == 0) {
    c.ret(0);
    return;
  }
  st32(self + AnimObj::kObjectBits, ld32(self + AnimObj::kObjectBits) & ~kAttachmentHandleBit);
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_ReleaseModelSubEntry);
}

// (path ID, follower flags): the timed path follower +1172, made once and placed on the path at
// the point nearest to the object.
GUEST_FUNCTION(0x853D0, GameObject_CreatePathFollower1172) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  if (members_no_asset(id)) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  if (scene == 0 || ld32(self + AnimObj::kFollower) != 0) {
    c.g_eax = ld32(self + AnimObj::kFollower);
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFollowerTimed::kSize, 0u);
  uint32_t follower = 0;
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::PathFollowerTimed_Construct, c.g_eax);
    follower = c.g_eax;
  }
  st32(self + AnimObj::kFollower, follower);
  if (follower == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(3), guest_addr::PathFollower_Init, follower, id, flags, 1u);
  if (c.al() == 0) {
    c.vcall(site(4), follower, kOwnedDeletingDtorSlot, kDestroyAndFree);
    st32(self + AnimObj::kFollower, 0);
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t pos = scene + SceneObjectApi::kPosition;
  c.icall_this(site(5), guest_addr::PathFollower_PlaceObject, follower, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
  st8(self + AnimObj::kTargetFlagsHigh, static_cast<uint8_t>(ld8(self + AnimObj::kTargetFlagsHigh) | 0x01));
  c.g_eax = ld32(self + AnimObj::kFollower);
  c.ret(8);
}

// (distance): moves the scene object by the distance along the z axis of its orientation.
GUEST_FUNCTION(0x854F0, GameObject_MoveLocal) {
  uint32_t self = c.g_ecx;
  float distance = c.arg_f32(0);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  {
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneObjectApi::kRotation,
                 AnimObj::kRotationMode);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, 0.0f);
    stf32(v + Vec4::kZ, distance);
    stf32(v + Vec4::kW, 0.0f);
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
    c.icall_this(site(3), guest_addr::SceneObject_Translate, scene, out.addr());
  }
  c.ret(4);
}

// The creator of the plain family class: 1504 bytes and the base constructor. (The title
// releases the block with the delete operator when the constructor throws; no document gives the
// handler of that frame, so none is linked here.)
GUEST_FUNCTION(0x88330, AnimatedGameObjectBase_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AnimObj::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, block);
  c.g_eax = block;
  c.ret(0);
}
