// The classes of the clone groups, the leaper and the polygon area: creators, destructors,
// descriptor getters, the clone elements' destructor and two small helpers of their set-ups.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

// MemAlloc(size, 0) inside the exception frame of `handler`; construct(block) unless the heap had
// none. EAX = the block or 0.
template <class Construct>
void entity_create(GuestContext& c, GuestSite site, uint32_t handler, uint32_t size, Construct construct) {
  // The frame goes up before the allocation, so the handler already covers MemAlloc as well as the
  // constructor. Both outcomes pass through the single unlink below; an early return between the
  // two would leave the guest's exception chain pointing at a dead frame.
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 marks the stretch in which a block exists but is not yet fully built. With no block
    // the state is left as linked and construct is skipped, since it would store fields relative
    // to address 0.
    guest_eh_set_state(eh, 0);
    construct(block);
  }
  guest_eh_unlink(c, eh);
  // The constructor and other callees may leave their own value in EAX, so the answer is stored
  // last, from the copy taken right after the allocation. A failed allocation answers 0.
  c.g_eax = block;
  c.ret(0);
}

void entity_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// Destroys a clone array (count word in front) element by element, frees it and clears the field.
void entity_free_clones(GuestContext& c, uint32_t field, uint32_t stride, uint32_t destroy_site, uint32_t free_site) {
  // The field points at the first element, not at the start of the heap block. With an array at
  // 0x530000 the count is read at 0x52FFFC, and that same address is what MemFree must get. The
  // count has to be read and the elements destroyed before the block is freed.
  uint32_t array = ld32(field);
  if (array == 0) return;
  uint32_t count = ld32(array - ArrayCookie::kSize);
  c.icall_std(destroy_site, guest_addr::Crt_ArrayDestruct, array, stride, count, guest_addr::CloneElement_Destruct);
  c.icall_cdecl(free_site, guest_addr::MemFree, array - ArrayCookie::kSize);
  // Clearing the field lets a second teardown stop at the null test above instead of freeing the
  // array again.
  st32(field, 0);
}

// Deletes an owned object through its virtual slot 0 with 1 and clears the field.
void entity_delete_owned(GuestContext& c, uint32_t ret, uint32_t field) {
  // A field of 0 means nothing is owned, and no virtual call is made. The owner's field is cleared
  // only after the call returns.
  uint32_t owned = ld32(field);
  if (owned == 0) return;
  c.vcall(ret, owned, 0, 1u);
  st32(field, 0);
}

}  // namespace

// The class vtable is stored after the base constructor, so it is the one that remains. The area
// reference and element array start at 0 because the destructor reads both, even for a group that
// was never set up. Words not stored here, such as the flags, keep what the base constructor or
// the heap left in them.
GUEST_FUNCTION(0x172FA0, ScatterCloneGroup_Create) {
  entity_create(c, site, guest_addr::WorldEntities3Create_Unwind, ScatterCloneGroup::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::ScatterCloneGroup_vtable);
    st32(b + ScatterCloneGroup::kAreaRef, 0);
    st32(b + ScatterCloneGroup::kHeight, ScatterCloneGroup::kDefaultHeightBits);
    st32(b + ScatterCloneGroup::kElements, 0);
  });
}
GUEST_FUNCTION(0x173030, ScatterCloneGroup_CreateEntry) { ScatterCloneGroup_Create(); }

// Reference, array and count all start at 0, so destroying a group before its set-up releases
// nothing of its own.
GUEST_FUNCTION(0x173040, PointCloneGroup_Create) {
  entity_create(c, site, guest_addr::WorldEntities3Create_Unwind, PointCloneGroup::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b + PointCloneGroup::kPathRef, 0);
    st32(b + PointCloneGroup::kElements, 0);
    st32(b + PointCloneGroup::kCount, 0);
    st32(b, guest_data::PointCloneGroup_vtable);
  });
}
GUEST_FUNCTION(0x1730C0, PointCloneGroup_CreateEntry) { PointCloneGroup_Create(); }

GUEST_FUNCTION(0x1730D0, Leaper_Create) {
  entity_create(c, site, guest_addr::WorldEntities3Create_Unwind, Leaper::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::Leaper_vtable);
  });
}
GUEST_FUNCTION(0x173140, Leaper_CreateEntry) { Leaper_Create(); }

GUEST_FUNCTION(0x173150, PolygonAreaHost_Create) {
  entity_create(c, site, guest_addr::WorldEntities3Create_Unwind, GameObject::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::PolygonAreaHost_vtable);
  });
}
GUEST_FUNCTION(0x1731C0, PolygonAreaHost_CreateEntry) { PolygonAreaHost_Create(); }

// Four consecutive words starting at kMinX are zeroed as the bounds, and the outline pointer is
// zeroed so that the destructor has nothing to free until one is assigned.
GUEST_FUNCTION(0x170B70, PolygonAreaNode_Create) {
  entity_create(c, site, guest_addr::WorldEntities3Create_Unwind, PolygonAreaNode::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::DefaultNode_ctor, b);
    guest_fill32(b + PolygonAreaNode::kMinX, 0, 4);
    st32(b + PolygonAreaNode::kOutline, 0);
    st32(b, guest_data::PolygonAreaNode_vtable);
  });
}

// Stores no vtable or field of its own after the constructor call, and runs under a different
// unwind handler from the other creators here.
GUEST_FUNCTION(0x16ECD0, Class05RateNode_New) {
  entity_create(c, site, guest_addr::Class05RateNodeNew_Unwind, Class05RateNodeBlock::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::EffectHostNode_ctor, b);
  });
}

// The class's own vtable is put back first, so virtual calls during the teardown resolve to this
// class. State 0 covers the release of the group's own members, and -1 is set before the base
// destructor takes over. The clones go first, then the area reference.
GUEST_FUNCTION(0x16FB10, ScatterCloneGroup_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PolygonAreaHost_Destruct_ExceptionHandler);
  st32(self, guest_data::ScatterCloneGroup_vtable);
  guest_eh_set_state(eh, 0);
  entity_free_clones(c, self + ScatterCloneGroup::kElements, ScatterClone::kSize, site(1), site(2));
  entity_delete_owned(c, site(3), self + ScatterCloneGroup::kAreaRef);
  guest_eh_set_state(eh, -1);
  c.icall_this(site(4), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// Same sequence as the scatter group, under the same handler, but with PointClone's stride. The
// stride must match the element size used when the array was built, or the element destructor
// would be called on wrong addresses.
GUEST_FUNCTION(0x16FED0, PointCloneGroup_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PolygonAreaHost_Destruct_ExceptionHandler);
  st32(self, guest_data::PointCloneGroup_vtable);
  guest_eh_set_state(eh, 0);
  entity_free_clones(c, self + PointCloneGroup::kElements, PointClone::kSize, site(1), site(2));
  entity_delete_owned(c, site(3), self + PointCloneGroup::kPathRef);
  guest_eh_set_state(eh, -1);
  c.icall_this(site(4), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// Drops the host's node from the camera owner's map and the node descriptor's registration.
GUEST_FUNCTION(0x16F5F0, PolygonAreaHost_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PolygonAreaHost_Destruct_ExceptionHandler);
  st32(self, guest_data::PolygonAreaHost_vtable);
  guest_eh_set_state(eh, 0);
  c.icall_this(site(1), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t map = c.g_eax;
  // Without a map there is nothing to unregister, and only the base destruction remains.
  if (map != 0) {
    // The attach head points at a list node embedded in the attached item, so the node's offset is
    // subtracted to get the item: 0x590004 becomes 0x590000. An empty list must be tested first,
    // because subtracting from 0 would wrap to a huge key. The scene object is read here, ahead of
    // the base destructor.
    uint32_t head = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kAttachHead);
    uint32_t key = head != 0 ? head - TreeNode::kListNode : 0;
    c.icall_this(site(2), guest_addr::KeyValueArray_Get, map, key);
    // EAX still holds the value that Get answered, so no guest call may be placed between the two.
    // That value goes to the map's virtual slot 2.
    c.vcall(site(3), map, 2, c.g_eax);
    c.icall_this(site(4), guest_addr::KeyValueArray_Set, map, PolygonAreaNode::kDescriptorKey, 0u);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(5), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x16E940, PolygonAreaNode_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PolygonAreaNode_Destruct_ExceptionHandler);
  st32(self, guest_data::PolygonAreaNode_vtable);
  guest_eh_set_state(eh, 0);
  // The outline is a plain heap block without a count word or element destructors, so it is freed
  // directly, before the base node is destroyed.
  uint32_t outline = ld32(self + PolygonAreaNode::kOutline);
  if (outline != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, outline);
    st32(self + PolygonAreaNode::kOutline, 0);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::DefaultNode_dtor, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// Each wrapper runs its class's destructor and then frees the object only when bit 0 of the flags
// argument is set, which lets the same entry serve objects whose memory is not to be released.
GUEST_FUNCTION(0x172350, ScatterCloneGroup_DeletingDestructor) { deleting_dtor(c, site, ScatterCloneGroup_Destruct); }
GUEST_FUNCTION(0x172890, PointCloneGroup_DeletingDestructor) { deleting_dtor(c, site, PointCloneGroup_Destruct); }
GUEST_FUNCTION(0x170B50, PolygonAreaHost_DeletingDestructor) { deleting_dtor(c, site, PolygonAreaHost_Destruct); }
GUEST_FUNCTION(0x16F690, PolygonAreaNode_DeletingDestructor) { deleting_dtor(c, site, PolygonAreaNode_Destruct); }
// The clone list items have no destructor of their own: the model item's, through its forwarder.
GUEST_FUNCTION(0x16ED30, CloneListItem_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::ScaledModelItem_ForwardTo1F8D80);
}

GUEST_FUNCTION(0x16FBB0, ScatterCloneGroup_GetDescriptor) { entity_answer(c, guest_data::ScatterCloneGroup_TypeDescriptor); }
GUEST_FUNCTION(0x16FF70, PointCloneGroup_GetDescriptor) { entity_answer(c, guest_data::PointCloneGroup_TypeDescriptor); }
GUEST_FUNCTION(0x172F50, Leaper_GetDescriptor) { entity_answer(c, guest_data::Leaper_TypeDescriptor); }
GUEST_FUNCTION(0x16F680, PolygonAreaHost_GetDescriptor) { entity_answer(c, guest_data::PolygonAreaHost_TypeDescriptor); }
GUEST_FUNCTION(0x16E9B0, PolygonAreaNode_GetDescriptor) { entity_answer(c, guest_data::PolygonAreaNode_TypeDescriptor); }

// The element destructor of both clone arrays: deletes the element's model item.
GUEST_FUNCTION(0x16E8C0, CloneElement_Destruct) {
  // ScatterClone's item offset is used for the elements of both arrays, so PointClone must keep
  // its item pointer at the same offset.
  entity_delete_owned(c, site(1), c.g_ecx + ScatterClone::kItem);
  c.ret(0);
}

// cdecl (outId, node): the node's type record; *outId = its ID when that names a model, a
// sequence or a type record (classes 2, 3 and 4), else 0.
GUEST_FUNCTION(0x16E850, ResourceNode_GetTypeRecordAndId) {
  uint32_t out_id = c.arg(0);
  uint32_t node = c.arg(1);
  // The output is cleared before any test, so every path, including a null node, leaves it
  // defined.
  st32(out_id, 0);
  if (node == 0) {
    entity_answer(c, 0);
    return;
  }
  uint32_t id = ld32(node + CloneNodeWords::kTypeId);
  if (id != 0) {
    // Only the class bits are compared, but the whole ID is stored. 0x04000010 is passed on, and
    // so is 0x83000001 with its high bit intact, while 0x05000001 leaves the output at 0.
    uint32_t cls = id & CloneIdClass::kMask;
    if (cls == CloneIdClass::kClass04 || cls == CloneIdClass::kClass02 || cls == CloneIdClass::kClass03) st32(out_id, id);
    // The key is consulted only when the ID is nonzero. A node with ID 0 and key 0x99 still goes
    // to the search by node below.
    uint32_t key = ld32(node + CloneNodeWords::kTypeKey);
    if (key != 0) {
      c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
      c.ret(0);
      return;
    }
  }
  // Reached when the ID or the key is 0. As with the keyed lookup, the callee's EAX is passed
  // through as the answer.
  c.icall_this(site(2), guest_addr::ResourceNode_FindTypeRecord, node);
  c.ret(0);
}
