// The resource spawners: their set-ups from the placement record, spawner A's reload from a
// given node, and the destructor pairs (the owned point-list record deleted before the
// game-object base).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

// A list ID with this value means that the node names no list, so none is allocated.
constexpr uint32_t kSpawnerNoList = 0x0B000000;
constexpr uint32_t kSpawnerVariant = 0x0300002E;
// Spawner B takes this variant when its point list is absent or did not resolve; A uses the other
// one in every case.
constexpr uint32_t kSpawnerVariantUnresolved = 0x03000030;
constexpr uint32_t kSpawnerModelA = 0x010000EE;
constexpr uint32_t kSpawnerModelAFast = 0x01000142;
constexpr uint32_t kSpawnerModelB = 0x0100014F;
constexpr uint32_t kSpawnerRate = 0x42700000u;          // 60.0
// Bits 0 and 6.
constexpr uint32_t kSpawnerGroupMask = 0x41;
constexpr uint32_t kSpawnerFlags = 0x3F;
constexpr uint32_t kSpawnerAttachKey = 0x0200005F;
constexpr uint32_t kSpawnerAttachType = 0x0100000D;
constexpr uint32_t kSpawnerAnimIdle = 0x09000002;
constexpr uint32_t kSpawnerAnimAlt = 0x0900013B;
constexpr uint32_t kSpawnerAnimReset = 0x09000117;
constexpr float kSpawnerSpeedFast = 2.0f;
constexpr float kSpawnerSpeedNormal = 1.5f;
// The default radii are already squared, like the fields they go into: 225 is 15 x 15, 144 is 12 x
// 12 and 400 is 20 x 20.
constexpr float kSpawnerDefaultRadiusA = 225.0f;
constexpr float kSpawnerDefaultNearB = 144.0f;
constexpr float kSpawnerDefaultFarB = 400.0f;
constexpr uint32_t kSpawnerDefaultCount = 3;

// The square of the float at addr, as the x87 holds it.
double spawner_squared(GuestContext& c, uint32_t addr) {
  // A float has 24 significant bits, so its square needs at most 48 and the double holds it
  // exactly. Any rounding therefore comes from fprec, and from the callers that store the result
  // as a float.
  double v = static_cast<double>(ldf32(addr));
  return c.fprec(v * v);
}

// Returns the child node, or 0, which ends the walks below. The helpers use call-site numbers from
// 20 up so that they don't collide with the low numbers of the functions that call them.
uint32_t spawner_child(GuestContext& c, GuestSite site, int at, uint32_t node, uint32_t slot) {
  c.icall_this(site(at), guest_addr::ResourceNode_GetChild, node, slot);
  return c.g_eax;
}

// The owned point list made from (id, param). False when the record could not be allocated;
// a list whose ID does not resolve is deleted and the object runs without it.
bool spawner_load_list(GuestContext& c, GuestSite site, uint32_t eh, uint32_t self, uint32_t id, uint32_t param,
                     uint32_t resolved) {
  c.icall_cdecl(site(20), guest_addr::MemAlloc, ResourceSpawner::kListSize, 0u);
  uint32_t list = c.g_eax;
  if (list != 0) {
    // State 0 covers just the constructor call; before and after it the frame is back at -1.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(21), guest_addr::AssetRefB_Construct, list);
    list = c.g_eax;
    guest_eh_set_state(eh, -1);
  }
  // Stored before the null test, so after a failed allocation the field reads 0 and the destructor
  // has nothing to delete.
  st32(self + ResourceSpawner::kPointList, list);
  if (list == 0) return false;
  c.icall_this(site(22), guest_addr::AssetRefB_Init, list, id, param);
  if (c.al() == 0) {
    // The field must be cleared after the delete, or the destructor would delete the same list
    // again. This path still returns true, since a list that does not resolve is no failure of the
    // set-up.
    c.vcall(site(23), ld32(self + ResourceSpawner::kPointList), ResourceSpawner::kSlotDelete, 1u);
    st32(self + ResourceSpawner::kPointList, 0);
  } else {
    // resolved is the offset of the flag within the object, passed in because A and B keep it in
    // different fields. It is only ever set here, so callers clear it first.
    st32(self + resolved, 1);
  }
  return true;
}

// Child-1 sub-nodes appended as points (x, y, z, 0) while fewer than ten are held.
void spawner_read_points(GuestContext& c, GuestSite site, uint32_t self, uint32_t node) {
  // The points are nested, each being a child of the one before. New ones go after those already
  // held, and the count is not reset here: with 8 held and 4 in the node, two are added and the
  // rest ignored.
  uint32_t p = spawner_child(c, site, 24, node, SpawnerResource::kChildPoint);
  while (p != 0 && ld32(self + ResourceSpawnerA::kPointCount) < ResourceSpawnerA::kMaxPoints) {
    uint32_t n = ld32(self + ResourceSpawnerA::kPointCount);
    uint32_t dst = self + ResourceSpawnerA::kPoints + n * Vec4::kSize;
    guest_copy(dst, p + SpawnerResource::kPointX, 3 * 4);
    st32(dst + Vec4::kW, 0);
    st32(self + ResourceSpawnerA::kPointCount, n + 1);
    p = spawner_child(c, site, 25, p, SpawnerResource::kChildPoint);
  }
}

// From e along child 3, every node but the start node itself kept while fewer than ten are held.
void spawner_read_entries(GuestContext& c, GuestSite site, uint32_t self, uint32_t start, uint32_t e) {
  while (e != 0 && ld32(self + ResourceSpawnerA::kEntryCount) < ResourceSpawnerA::kMaxEntries) {
    // The start node can be passed in as the first e, when A's set-up finds no chain below it. It
    // is then skipped, but the walk still goes on to its child 3.
    if (e != start) {
      uint32_t n = ld32(self + ResourceSpawnerA::kEntryCount);
      uint32_t entry = self + ResourceSpawnerA::kEntries + n * SpawnerNodeEntry::kSize;
      st8(entry + SpawnerNodeEntry::kFlag, 0);
      st32(entry + SpawnerNodeEntry::kNode, e);
      st32(entry + SpawnerNodeEntry::kWord8, 0);
      st32(self + ResourceSpawnerA::kEntryCount, n + 1);
    }
    e = spawner_child(c, site, 26, e, SpawnerResource::kChildNext);
  }
}

// Ends the frame and sets the result, but does not return from the guest function: the caller must
// still call c.ret with its own argument size, 0 for the set-ups and 8 for the reset.
void spawner_fail(GuestContext& c, uint32_t eh) {
  guest_eh_unlink(c, eh);
  c.g_eax = 0xFFFFFFFFu;
}

// Under the destruction frame: the class's vtable, the point list deleted (and cleared when
// asked), then the base.
void spawner_destruct(GuestContext& c, GuestSite site, uint32_t vtable, bool clear) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ResourceSpawner_Destruct_Unwind);
  // The object gets this class's own vtable back before anything else runs, so virtual calls
  // during destruction no longer reach a derived class.
  st32(self, vtable);
  // State 0 holds while the list is deleted and the base is still to be destroyed. It drops to -1
  // before the base destructor is called, so that the base is not destroyed a second time on
  // unwinding.
  guest_eh_set_state(eh, 0);
  uint32_t list = ld32(self + ResourceSpawner::kPointList);
  if (list != 0) {
    c.vcall(site(1), list, ResourceSpawner::kSlotDelete, 1u);
    if (clear) st32(self + ResourceSpawner::kPointList, 0);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
}

}  // namespace

GUEST_FUNCTION(0x69D80, ResourceSpawnerA_Destruct) {
  // A leaves the list pointer in the object after deleting the list; B, below, sets it to 0.
  spawner_destruct(c, site, guest_data::ThreeTimerObject_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x69E40, ResourceSpawnerB_Destruct) {
  spawner_destruct(c, site, guest_data::TwoModeAttacker_vtable, true);
  c.ret(0);
}

GUEST_FUNCTION(0x69F00, ResourceSpawnerA_DeletingDestruct) { deleting_dtor(c, site, ResourceSpawnerA_Destruct); }

GUEST_FUNCTION(0x6A9B0, ResourceSpawnerB_DeletingDestruct) { deleting_dtor(c, site, ResourceSpawnerB_Destruct); }

// EAX = 2, or -1 without a scene object or model, or when the point list cannot be allocated.
GUEST_FUNCTION(0x69F20, ResourceSpawnerA_Setup) {
  // The order is: checks, model, cleared fields, the virtual parameter call, the node's values,
  // and last the defaults for what is still zero. The frame is linked before the first check, so
  // each exit has to unlink it.
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ResourceSpawnerA_Setup_Unwind);
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    spawner_fail(c, eh);
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t type = kSpawnerModelA;
  // The option is read from the node itself because the object's own copy is not filled until
  // later. Without a node the normal model is used.
  if (node != 0 && (ld8(node + SpawnerResource::kOptions) & ResourceSpawnerA::kOptionFast) != 0) type = kSpawnerModelAFast;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kSpawnerVariant, type, 0u, 0u, 1u);
  uint32_t model = c.g_eax;
  if (model == 0) {
    spawner_fail(c, eh);
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::RateNode_SetRate, model, kSpawnerRate);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kSpawnerGroupMask);
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, kSpawnerFlags);
  c.icall_this(site(5), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kSpawnerAttachKey, kSpawnerAttachType);
  st32(self + GameObject::kBehaviourState, 0);
  c.icall_this(site(6), guest_addr::Object_SaveModelTransform, self);
  // The point and entry counts must be 0 before the node is read, since both readers append at the
  // current count.
  for (uint32_t off : {ResourceSpawnerA::kWord1028, ResourceSpawnerA::kWord1048, ResourceSpawnerA::kFarRadiusSq,
                       ResourceSpawnerA::kWord1100, ResourceSpawnerA::kPointCount, ResourceSpawnerA::kWord1096,
                       ResourceSpawnerA::kEntryCount, ResourceSpawnerA::kWord1920}) {
    st32(self + off, 0);
  }
  st8(self + ResourceSpawnerA::kByte1104, 1);
  st32(self + ResourceSpawnerA::kResolved, 0);
  st32(self + ResourceSpawnerA::kOptions, 0);
  st32(self + ResourceSpawnerA::kNodeValue, 0xFFFFFFFFu);
  c.vcall(site(7), self, ResourceSpawner::kSlotParams, self + ResourceSpawnerA::kParams);
  // Read again, because calls have been made since the first read, among them a virtual one.
  node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    // With no node these zeros select the defaults further down: a squared near radius of 225 and
    // a count of 3.
    st32(self + ResourceSpawnerA::kNearRadiusSq, 0);
    st32(self + ResourceSpawnerA::kWord1036, 0);
    st32(self + ResourceSpawnerA::kOptions, 0);
    st32(self + ResourceSpawnerA::kCount, 0);
  } else {
    // Radii are kept squared: a node value of 12 is stored as 144.
    stf32(self + ResourceSpawnerA::kNearRadiusSq, static_cast<float>(spawner_squared(c, node + SpawnerResource::kWord60)));
    st32(self + ResourceSpawnerA::kCount, ld32(node + SpawnerResource::kWord64));
    stf32(self + ResourceSpawnerA::kFarRadiusSq, static_cast<float>(spawner_squared(c, node + SpawnerResource::kWord68)));
    st32(self + ResourceSpawnerA::kOptions, ld32(node + SpawnerResource::kOptions));
    st32(self + ResourceSpawnerA::kNodeValue, ld32(node + SpawnerResource::kWord72));
    // Here the square is compared after rounding to a float, whereas the reset below compares it
    // before the store. A value at or under the limit counts as no far radius.
    if (ldf32(self + ResourceSpawnerA::kFarRadiusSq) <= ldf32(guest_data::Float_30ABE8)) {
      st32(self + ResourceSpawnerA::kFarRadiusSq, 0);
    }
    spawner_read_points(c, site, self, node);
    // Points win over the far radius here, because they are read after it was stored.
    if (ld32(self + ResourceSpawnerA::kPointCount) != 0) st32(self + ResourceSpawnerA::kFarRadiusSq, 0);
    uint32_t id = ld32(node + SpawnerResource::kListId);
    if (id != kSpawnerNoList) {
      if (!spawner_load_list(c, site, eh, self, id, ld32(node + SpawnerResource::kListParam), ResourceSpawnerA::kResolved)) {
        spawner_fail(c, eh);
        c.ret(0);
        return;
      }
      // Follows the chain to its last node and starts the entries there. For node, a, b the loop
      // ends with e = b; without a chain e is the node itself. None of this happens when the node
      // names no list, so such a spawner gets no entries.
      uint32_t e = spawner_child(c, site, 8, node, SpawnerResource::kChildChain);
      if (e == 0) {
        e = node;
      } else {
        uint32_t next = e;
        do {
          e = next;
          next = spawner_child(c, site, 9, e, SpawnerResource::kChildChain);
        } while (next != 0);
      }
      spawner_read_entries(c, site, self, node, e);
    }
  }
  uint32_t options = ld32(self + ResourceSpawnerA::kOptions);
  // The fast option forces a count of 1 whatever the node says. Otherwise the node's count stands,
  // and 0 becomes 3.
  if ((options & ResourceSpawnerA::kOptionFast) != 0) {
    stf32(self + ResourceSpawnerA::kSpeed, kSpawnerSpeedFast);
    st32(self + ResourceSpawnerA::kCount, 1);
  } else {
    stf32(self + ResourceSpawnerA::kSpeed, kSpawnerSpeedNormal);
    if (ld32(self + ResourceSpawnerA::kCount) == 0) st32(self + ResourceSpawnerA::kCount, kSpawnerDefaultCount);
  }
  if (ldf32(self + ResourceSpawnerA::kNearRadiusSq) <= 0.0f) {
    stf32(self + ResourceSpawnerA::kNearRadiusSq, kSpawnerDefaultRadiusA);
  }
  uint32_t anim = (options & ResourceSpawnerA::kOptionAltAnim) != 0 ? kSpawnerAnimAlt : kSpawnerAnimIdle;
  c.icall_this(site(10), guest_addr::RequestAnimationEx, self, anim, 0u, 0u);
  // The result 2 comes from this call, so nothing after it may change EAX.
  c.icall_this(site(11), guest_addr::ReturnTwo, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// (ignored, node): EAX = 2, or -1 when the node's point list cannot be allocated.
GUEST_FUNCTION(0x6A2D0, ResourceSpawnerA_ResetFromNode) {
  // Unlike the set-up, this keeps what the object already holds: the point and entry counts are
  // not cleared, so new ones are appended. With a null node just the animation, target point,
  // saved transform and resolved flag are touched, and the result is still 2.
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(1);
  uint32_t eh = guest_eh_link(c, guest_addr::ResourceSpawnerA_ResetFromNode_Unwind);
  c.icall_this(site(1), guest_addr::RequestAnimationEx, self, kSpawnerAnimReset, 0u, 0u);
  // The scene object is used without a null test, so the object must have one when this is called.
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  c.icall_this(site(2), guest_addr::GameObject_SetTargetPoint, self, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
  c.icall_this(site(3), guest_addr::Object_SaveModelTransform, self);
  st32(self + ResourceSpawnerA::kResolved, 0);
  if (node != 0) {
    st32(self + ResourceSpawnerA::kOptions, ld32(node + SpawnerResource::kOptions));
    st32(self + ResourceSpawnerA::kNodeValue, ld32(node + SpawnerResource::kWord72));
    uint32_t count = ld32(node + SpawnerResource::kWord76);
    // A zero count keeps the current one instead of selecting the default of 3.
    if (count != 0) st32(self + ResourceSpawnerA::kCount, count);
    // This node is laid out differently from the placement record: word 60 is the list ID here,
    // but the near radius in the set-up, and the count is in word 76 instead of 64.
    uint32_t id = ld32(node + SpawnerResource::kWord60);
    if (id != kSpawnerNoList) {
      if (!spawner_load_list(c, site, eh, self, id, 0u, ResourceSpawnerA::kResolved)) {
        spawner_fail(c, eh);
        c.ret(8);
        return;
      }
      // The entries start at the node's child 3 directly, with no chain to follow first.
      spawner_read_entries(c, site, self, node, spawner_child(c, site, 4, node, SpawnerResource::kChildNext));
    }
    spawner_read_points(c, site, self, node);
    if (ld32(self + ResourceSpawnerA::kPointCount) != 0) st32(self + ResourceSpawnerA::kFarRadiusSq, 0);
    // The square is tested as the x87 holds it and stored as a float.
    double far = spawner_squared(c, node + SpawnerResource::kWord68);
    // This comes after the points, so a node with both points and a far radius above the limit
    // keeps the radius, the reverse of the set-up. At or below the limit the field stays as it
    // was, or at 0 if any points are held.
    if (far > ldf32(guest_data::Float_30ABE8)) stf32(self + ResourceSpawnerA::kFarRadiusSq, static_cast<float>(far));
  }
  guest_eh_unlink(c, eh);
  c.g_eax = 2;
  c.ret(8);
}

// EAX = 2, or -1 without a scene object or model, or when the point list cannot be allocated.
GUEST_FUNCTION(0x6A9D0, ResourceSpawnerB_Setup) {
  // B loads its list before the model, because the model variant depends on whether the list
  // resolved. A does it the other way round.
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ResourceSpawnerB_Setup_Unwind);
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    spawner_fail(c, eh);
    c.ret(0);
    return;
  }
  // Cleared first, since loading a list can only set the flag to 1 and the test below compares it
  // with 1.
  st32(self + ResourceSpawnerB::kResolved, 0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    uint32_t id = ld32(node + SpawnerResource::kListId);
    if (id != kSpawnerNoList &&
        !spawner_load_list(c, site, eh, self, id, ld32(node + SpawnerResource::kListParam), ResourceSpawnerB::kResolved)) {
      spawner_fail(c, eh);
      c.ret(0);
      return;
    }
  }
  bool resolved = ld32(self + ResourceSpawnerB::kResolved) == 1;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, resolved ? kSpawnerVariant : kSpawnerVariantUnresolved,
               kSpawnerModelB, 0u, 0u, 0u);
  uint32_t model = c.g_eax;
  // The bit is added to the existing flags, before the model is checked, so it is set even when
  // the set-up then fails. A list loaded by then stays with the object for the destructor to
  // delete.
  if (resolved) st8(self + GameObject::kTargetModeFlags, ld8(self + GameObject::kTargetModeFlags) | 1u);
  if (model == 0) {
    spawner_fail(c, eh);
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::RateNode_SetRate, model, kSpawnerRate);
  st32(self + GameObject::kBehaviourState, 0);
  c.icall_this(site(3), guest_addr::Object_SaveModelTransform, self);
  st32(self + ResourceSpawnerB::kFarRadiusSq, 0);
  st32(self + ResourceSpawnerB::kNearRadiusSq, 0);
  st32(self + ResourceSpawnerB::kOptions, 0);
  st32(self + ResourceSpawnerB::kNodeValue, 0xFFFFFFFFu);
  c.vcall(site(4), self, ResourceSpawner::kSlotParams, self + ResourceSpawnerB::kParams);
  node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    st32(self + ResourceSpawnerB::kOptions, 0);
  } else {
    st32(self + ResourceSpawnerB::kOptions, ld32(node + SpawnerResource::kOptions));
    // The same words mean different things to A and B: B takes the far radius from word 64, the
    // node value from 68 and the count from 72, where A has the count, the far radius and the node
    // value.
    stf32(self + ResourceSpawnerB::kNearRadiusSq, static_cast<float>(spawner_squared(c, node + SpawnerResource::kWord60)));
    stf32(self + ResourceSpawnerB::kFarRadiusSq, static_cast<float>(spawner_squared(c, node + SpawnerResource::kWord64)));
    st32(self + ResourceSpawnerB::kNodeValue, ld32(node + SpawnerResource::kWord68));
    st32(self + ResourceSpawnerB::kCount, ld32(node + SpawnerResource::kWord72));
    float s = ldf32(node + SpawnerResource::kWord76);
    // One factor for all three axes, with W at 1. Zero or a negative number leaves the scene
    // object's scale as it is.
    if (s > 0.0f) {
      GuestLocal scale(c, Vec4::kSize);
      stf32(scale + Vec4::kX, s);
      stf32(scale + Vec4::kY, s);
      stf32(scale + Vec4::kZ, s);
      stf32(scale + Vec4::kW, 1.0f);
      c.icall_this(site(5), guest_addr::SceneObject_SetScale, ld32(self + RegisteredObject::kSceneObject), scale.addr());
    }
  }
  // B always ends with a far radius, 400 if the node gives none, whereas A may keep 0. These tests
  // also cover the case without a node, where both fields are still 0 unless the parameter call
  // filled them.
  if (ldf32(self + ResourceSpawnerB::kFarRadiusSq) <= 0.0f) stf32(self + ResourceSpawnerB::kFarRadiusSq, kSpawnerDefaultFarB);
  if (ldf32(self + ResourceSpawnerB::kNearRadiusSq) <= 0.0f) stf32(self + ResourceSpawnerB::kNearRadiusSq, kSpawnerDefaultNearB);
  if (ld32(self + ResourceSpawnerB::kCount) == 0) st32(self + ResourceSpawnerB::kCount, kSpawnerDefaultCount);
  c.icall_this(site(6), guest_addr::RequestAnimationEx, self, kSpawnerAnimIdle, 0u, 0u);
  // As in A's set-up, this call supplies the 2 in EAX.
  c.icall_this(site(7), guest_addr::ReturnTwo, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}
