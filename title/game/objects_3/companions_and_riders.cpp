// A companion created and bound to its owner, the carried object kept on its carrier, and the
// path rider that starts at its placement point.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

// stdcall (typeId, modelId, ownerId, pointId), pops 16; EAX = the bound companion, or 0.
GUEST_FUNCTION(0x534C0, CreateBoundCompanion) {
  uint32_t type_id = c.arg(0), model_id = c.arg(1), owner_id = c.arg(2), point_id = c.arg(3);
  uint32_t d = guest_data::DefaultOrientation;
  // The words are read once, as raw bits, and serve as both position and rotation. A default of
  // (0, 0, 0, 1) thus creates the object at the origin with w = 1 in both vectors.
  uint32_t w[4] = {ld32(d + Vec4::kX), ld32(d + Vec4::kY), ld32(d + Vec4::kZ), ld32(d + Vec4::kW)};
  c.icall_cdecl(site(1), guest_addr::CreateTypedObject, type_id, model_id, w[0], w[1], w[2], w[3], w[0], w[1], w[2],
                w[3], BoundCompanion::kCreateFlags, BoundCompanion::kScaleOneBits);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::SpawnedObject_BindToObjectById, obj, owner_id, point_id, 0u, 0u);
    // The answer is a byte, so only AL is tested; the rest of EAX may hold anything.
    if (c.al() == 0) {
      // An object that could not be bound is not destroyed here. It gets the failure bit beside
      // its existing flags, 0x1 becoming 0x21, and the caller sees 0 just as if creation had
      // failed.
      st32(obj + GameObject::kFlags, ld32(obj + GameObject::kFlags) | BoundCompanion::kFailedBinding);
      obj = 0;
    }
  }
  c.g_eax = obj;
  c.ret(16);
}

// Keeps the carried object on the carrier, raised by the difference of their placement heights.
GUEST_FUNCTION(0x53560, SlotCarrierObject_PlaceSlotObject) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, ld32(self + SlotCarrierPlacement::kSlot),
               0u);
  uint32_t obj = c.g_eax;
  if (obj == 0) {
    c.ret(0);
    return;
  }
  // The object's own virtual call supplies the descriptor, so the chain test also matches classes
  // derived from the one named here.
  c.vcall(site(2), obj, SlotCarrierPlacement::kSlotTypeDescriptor);
  if (class_chain_contains(c.g_eax, guest_data::TypeDescriptor2FFEC4)) {
    // In states 1 and 2 an object of this class is left where it is; in other states it is placed
    // like the rest.
    uint32_t s = ld32(obj + GameObject::kBehaviourState);
    if (s == 1 || s == 2) {
      c.ret(0);
      return;
    }
  }
  uint32_t obj_scene = ld32(obj + RegisteredObject::kSceneObject);
  uint32_t obj_node = ld32(obj + RegisteredObject::kResourceNode);
  uint32_t own_node = ld32(self + RegisteredObject::kResourceNode);
  // All three are read through below, so a missing one ends the update before anything moves.
  if (obj_scene == 0 || obj_node == 0 || own_node == 0) {
    c.ret(0);
    return;
  }
  // With the carried object's node at 4.0 and the carrier's at 1.5, the lift is 2.5.
  double dy = c.fprec_sub(ldf32(obj_node + SlotCarrierPlacement::kNodeHeight),
                          ldf32(own_node + SlotCarrierPlacement::kNodeHeight));
  double z = ldf32(guest_data::FloatZero);
  // This is the up axis (0, 1, 0, 0) scaled by dy, so for a finite dy the x, z and w of the
  // position are unchanged.
  double zd = c.fprec_mul(z, dy);
  const double offset[4] = {zd, dy, zd, zd};
  {
    // The inner block releases q before the return is carried out. The position is worked out in
    // this copy, so the carrier's own is not written here.
    GuestLocal q(c, 16);
    c.icall_this(site(3), guest_addr::Object_GetModelPosition, self, q.addr());
    GuestVec4 qv{q.addr()};
    for (int i = 0; i < 4; ++i) qv.set(i, static_cast<float>(c.fprec_add(qv.get(i), offset[i])));
    c.icall_this(site(4), guest_addr::SceneObject_SetPosition, obj_scene, q.addr());
  }
  c.ret(0);
}

// A 1,184-byte block with the rider built in it, or 0.
GUEST_FUNCTION(0x53C30, PlacedPathRiderObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PlacedPathRiderObject::kSize, 0u);
  uint32_t self = c.g_eax;
  // On a failed allocation EAX already holds 0, which becomes the answer.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::PathRider323410_Construct, self);
    // These writes have to follow the base constructor, which could otherwise overwrite them. The
    // bit is added with OR to keep the flags the base has set.
    st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | PlacedPathRiderObject::kRearmBit);
    st32(self, guest_data::PlacedPathRiderObject_vtable);
    st8(self + PlacedPathRiderObject::kCameraFlag, 0);
    st32(self + PlacedPathRiderObject::kWord1180, 0);
    c.g_eax = self;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x53CC0, PlacedPathRiderObject_CreateStub) { PlacedPathRiderObject_Create(); }

// The base set-up arms the ride; the rider then starts at its placement point, whatever the
// base answered. Without a scene object or a resource node the position step is left out.
GUEST_FUNCTION(0x53CD0, PlacedPathRiderObject_Setup) {
  uint32_t self = c.g_ecx;
  // The three words are cleared before the base set-up runs, so it starts from zeros and whatever
  // it stores in them survives.
  st32(self + PlacedPathRiderObject::kFollower, 0);
  st32(self + PlacedPathRiderObject::kSpeed, 0);
  st32(self + PlacedPathRiderObject::kLinkedId, 0);
  c.icall_this(site(1), guest_addr::PathRider323410_Setup, self);
  uint32_t result = c.g_eax;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) {
    // This comes after the base set-up so that the placement point wins over any position the base
    // wrote. Coordinates are copied as raw words, and w is set to 0 rather than taken from the
    // node.
    uint32_t pos = scene + PlacedPathRiderObject::kScenePosition;
    st32(pos + Vec4::kX, ld32(node + ResourceNode::kPosition + Vec4::kX));
    st32(pos + Vec4::kY, ld32(node + ResourceNode::kPosition + Vec4::kY));
    st32(pos + Vec4::kZ, ld32(node + ResourceNode::kPosition + Vec4::kZ));
    st32(pos + Vec4::kW, 0);
    st8(scene + PlacedScene::kTransformValid, 0);
  }
  // The bit is set even when the position step was skipped, and the other bits of the byte are
  // kept.
  st8(self + PlacedPathRiderObject::kModeByte, ld8(self + PlacedPathRiderObject::kModeByte) | PlacedPathRiderObject::kModeBit);
  c.g_eax = result;
  c.ret(0);
}

// A jump rather than a call: the base destructor returns straight to this function's caller.
GUEST_FUNCTION(0x54030, PlacedPathRiderObject_Destruct) { c.ijump(guest_addr::PathRider323410_Destruct); }

GUEST_FUNCTION(0x54010, PlacedPathRiderObject_Delete) { deleting_dtor(c, site, PlacedPathRiderObject_Destruct); }
