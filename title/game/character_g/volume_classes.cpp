// The volume node classes: constructors, creators, in-place constructors of these and of other
// resource-node classes, their descriptor getters and the node base's destruction; and the
// stand-alone scene members with a slot-3 forwarder.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/character_g/character_g.h"
#include "title/game/character_g/resource_nodes.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// Shared constructor body for the keyed and plain volume nodes. It also performs the guest return,
// so a function built on it must do nothing afterwards. The base construction uses sites 1 and 2,
// which is why the site factory is passed in and not a single address.
void volume_construct(GuestContext& c, const GuestSite& site, uint32_t self, bool keyed, uint32_t vtable) {
  resource_node_construct_base(c, site(1), site(2), self);
  st32(self + VolumeNode::kFlags, 0);
  st32(self + VolumeNode::kWindowA, 0);
  st32(self + VolumeNode::kWindowB, 0);
  if (keyed) {
    // All ones marks a key as not yet set, where the flags and windows start at zero.
    st32(self + VolumeNode::kKey1, 0xFFFFFFFFu);
    st32(self + VolumeNode::kKey3, 0xFFFFFFFFu);
    st32(self + VolumeNode::kKey2, 0xFFFFFFFFu);
  }
  // The table is stored after the base construction, so that the class's own table is the one left
  // at offset 0.
  st32(self, vtable);
  c.g_eax = self;
  c.ret(0);
}

// MemAlloc(size, 0) and the constructor (and a table of its own when given); EAX = block or 0.
void volume_create(GuestContext& c, const GuestSite& site, uint32_t size, uint32_t ctor, uint32_t vtable) {
  // MemAlloc is cdecl, so the caller clears its two arguments, unlike the constructor below, which
  // takes the block in ECX.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // When the allocation fails nothing is constructed, and the zero already in EAX becomes the
  // answer.
  if (block != 0) {
    c.icall_this(site(2), ctor, block);
    // A class that differs from its constructor's class only in its table gets that table here. It
    // must follow the constructor, which would otherwise overwrite it.
    if (vtable != 0) st32(block, vtable);
    // The block is put back into EAX, so the answer does not depend on what the constructor
    // returned.
    c.g_eax = block;
  }
  c.ret(0);
}

// cdecl (block): the construction on a non-zero block.
void node_place(GuestContext& c, const GuestSite& site, uint32_t ctor, uint32_t vtable) {
  uint32_t block = c.arg(0);
  // A null block is skipped, as in a placement new that checks its pointer. EAX is not set in
  // either case, so callers should not count on an answer.
  if (block != 0) {
    c.icall_this(site(1), ctor, block);
    if (vtable != 0) st32(block, vtable);
  }
  c.ret(0);
}

// For classes with no constructor of their own: the base is constructed directly on the block and
// the class's table stored over it. A null block is left alone.
void node_place_base(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  uint32_t block = c.arg(0);
  if (block != 0) {
    resource_node_construct_base(c, site(1), site(2), block);
    st32(block, vtable);
  }
  c.ret(0);
}

void scene_member_create(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RegisteredObjectSceneMember::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // The two words and the table are written after this constructor, so they replace whatever it
    // put in those places.
    c.icall_this(site(2), guest_addr::RegisteredObjectScene_Construct, block);
    st32(block + RegisteredObjectSceneMember::kWord384, RegisteredObjectSceneMember::kWord384Value);
    st32(block + RegisteredObjectSceneMember::kWord380, 0);
    st32(block, vtable);
    // A failed allocation skips all of this and returns the allocator's zero.
    c.g_eax = block;
  }
  c.ret(0);
}

}  // namespace

// These constructors differ only in the keyed flag and the table. The plain ones must pass false,
// since the key words belong to the keyed layout.
GUEST_FUNCTION(0x136000, KeyedVolumeNodeA_Construct) { volume_construct(c, site, c.g_ecx, true, guest_data::KeyedVolumeNodeA_vtable); }
GUEST_FUNCTION(0x136070, VolumeNodeA_Construct) { volume_construct(c, site, c.g_ecx, false, guest_data::VolumeNodeA_vtable); }
GUEST_FUNCTION(0x1360D0, VolumeNodeB_Construct) { volume_construct(c, site, c.g_ecx, false, guest_data::VolumeNodeB_vtable); }
GUEST_FUNCTION(0x136130, VolumeNodeC_Construct) { volume_construct(c, site, c.g_ecx, false, guest_data::VolumeNodeC_vtable); }

// The keys are written in the order k1, k2, k3 here.
GUEST_FUNCTION(0x136D90, KeyedVolumeNodeC_Construct) {
  // Written out in place of volume_construct, which stores the third key before the second. The
  // finished object has the same contents apart from its table; only the order of the stores
  // differs.
  uint32_t self = c.g_ecx;
  resource_node_construct_base(c, site(1), site(2), self);
  st32(self + VolumeNode::kFlags, 0);
  st32(self + VolumeNode::kWindowA, 0);
  st32(self + VolumeNode::kWindowB, 0);
  st32(self + VolumeNode::kKey1, 0xFFFFFFFFu);
  st32(self + VolumeNode::kKey2, 0xFFFFFFFFu);
  st32(self + VolumeNode::kKey3, 0xFFFFFFFFu);
  st32(self, guest_data::KeyedVolumeNodeC_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Size and constructor have to match: the constructors that also write the three key words go with
// kKeyedSize, the others with kSize. A table of 0 keeps the one the constructor stored.
GUEST_FUNCTION(0x1361C0, VolumeNodeD_Create) { volume_create(c, site, VolumeNode::kSize, guest_addr::ResourceNodeVariantA_Construct, 0); }
GUEST_FUNCTION(0x136220, VolumeNodeE_Create) { volume_create(c, site, VolumeNode::kSize, guest_addr::ResourceNodeVariantB_Construct, 0); }
GUEST_FUNCTION(0x136280, KeyedVolumeNodeA_Create) { volume_create(c, site, VolumeNode::kKeyedSize, guest_addr::KeyedVolumeNodeA_Construct, 0); }
GUEST_FUNCTION(0x1362E0, VolumeNodeA_Create) { volume_create(c, site, VolumeNode::kSize, guest_addr::VolumeNodeA_Construct, 0); }
GUEST_FUNCTION(0x136340, VolumeNodeB_Create) { volume_create(c, site, VolumeNode::kSize, guest_addr::VolumeNodeB_Construct, 0); }
GUEST_FUNCTION(0x1363A0, KeyedVolumeNodeB_Create) {
  // No constructor of its own: the object is built as a KeyedVolumeNodeA and then switched to this
  // class's table.
  volume_create(c, site, VolumeNode::kKeyedSize, guest_addr::KeyedVolumeNodeA_Construct, guest_data::KeyedVolumeNodeB_vtable);
}
GUEST_FUNCTION(0x136410, VolumeNodeC_Create) { volume_create(c, site, VolumeNode::kSize, guest_addr::VolumeNodeC_Construct, 0); }
GUEST_FUNCTION(0x14BFB0, KeyedVolumeNode_Create) { volume_create(c, site, VolumeNode::kKeyedSize, guest_addr::KeyedVolumeNodeC_Construct, 0); }

// The placers differ from the creators in taking the block as a cdecl argument, so the memory is
// the caller's and its size is not checked here.
GUEST_FUNCTION(0x136850, Node32A7A8_Place) { node_place(c, site, guest_addr::PieceGroupNode_Construct, 0); }
GUEST_FUNCTION(0x1368A0, Node316A80_Place) { node_place(c, site, guest_addr::ResourceNodeKind3_Construct, 0); }
GUEST_FUNCTION(0x1368F0, PointListRegionNode_Place) { node_place(c, site, guest_addr::PointListRegionNode_Construct, 0); }
GUEST_FUNCTION(0x136C80, PointListRegionNodeB_Place) {
  // Same construction as PointListRegionNode_Place, followed by a change of table.
  node_place(c, site, guest_addr::PointListRegionNode_Construct, guest_data::PointListRegionNodeB_vtable);
}
GUEST_FUNCTION(0x136D40, SmallObjectLinkNode_Place) { node_place(c, site, guest_addr::SmallObjectLinkNode_Construct, 0); }
GUEST_FUNCTION(0x136F10, VolumeNodeD_Place) { node_place(c, site, guest_addr::ResourceNodeVariantA_Construct, 0); }
GUEST_FUNCTION(0x136F60, KeyedVolumeNodeA_Place) { node_place(c, site, guest_addr::KeyedVolumeNodeA_Construct, 0); }
GUEST_FUNCTION(0x136FB0, VolumeNodeA_Place) { node_place(c, site, guest_addr::VolumeNodeA_Construct, 0); }
GUEST_FUNCTION(0x137000, VolumeNodeB_Place) { node_place(c, site, guest_addr::VolumeNodeB_Construct, 0); }
GUEST_FUNCTION(0x137050, VolumeNodeC_Place) { node_place(c, site, guest_addr::VolumeNodeC_Construct, 0); }
GUEST_FUNCTION(0x1370A0, KeyedVolumeNodeB_Place) {
  // The placing counterpart of KeyedVolumeNodeB_Create; constructor and table have to stay the
  // same in both.
  node_place(c, site, guest_addr::KeyedVolumeNodeA_Construct, guest_data::KeyedVolumeNodeB_vtable);
}
GUEST_FUNCTION(0x1370F0, KeyedVolumeNodeC_Place) { node_place(c, site, guest_addr::KeyedVolumeNodeC_Construct, 0); }
GUEST_FUNCTION(0x137140, VolumeNodeF_Place) { node_place(c, site, guest_addr::ResourceNodeVariantC_Construct, 0); }
// From here to type 11 the table is the only thing that sets the classes apart, as no constructor
// beyond the base runs.
GUEST_FUNCTION(0x1369E0, ResourceNodeType10_Place) { node_place_base(c, site, guest_data::QueryNodeRecord_vtable); }
GUEST_FUNCTION(0x136A50, ResourceNodeType1_Place) { node_place_base(c, site, guest_data::ResourceNodeType1_vtable); }
GUEST_FUNCTION(0x136AC0, ResourceNodeType2_Place) { node_place_base(c, site, guest_data::ResourceNodeType2_vtable); }
GUEST_FUNCTION(0x136B30, ResourceNodeType3_Place) { node_place_base(c, site, guest_data::ResourceNodeType3_vtable); }
GUEST_FUNCTION(0x136BA0, ResourceNodeType5_Place) { node_place_base(c, site, guest_data::ResourceNodeType5_vtable); }
GUEST_FUNCTION(0x136C10, ResourceNodeType6_Place) { node_place_base(c, site, guest_data::ResourceNodeType6_vtable); }
GUEST_FUNCTION(0x136CD0, ResourceNodeType9_Place) { node_place_base(c, site, guest_data::ResourceNodeType9_vtable); }
GUEST_FUNCTION(0x136E10, ResourceNodeType11_Place) { node_place_base(c, site, guest_data::VolumeResourceNode_vtable); }

// Each getter returns a constant address and does not read the object, so it gives the same answer
// for any this pointer.
GUEST_FUNCTION(0x136060, NodeDescriptorGetter_31F7E0) { c.g_eax = guest_data::NodeDescriptor_31F7E0; c.ret(0); }
GUEST_FUNCTION(0x1360C0, NodeDescriptorGetter_31F7F0) { c.g_eax = guest_data::NodeDescriptor_31F7F0; c.ret(0); }
GUEST_FUNCTION(0x136120, NodeDescriptorGetter_31F800) { c.g_eax = guest_data::NodeDescriptor_31F800; c.ret(0); }
GUEST_FUNCTION(0x136180, NodeDescriptorGetter_31F820) { c.g_eax = guest_data::NodeDescriptor_31F820; c.ret(0); }
GUEST_FUNCTION(0x136190, NodeDescriptorGetter_31F810) { c.g_eax = guest_data::NodeDescriptor_31F810; c.ret(0); }
GUEST_FUNCTION(0x136DF0, NodeDescriptorGetter_32098C) { c.g_eax = guest_data::NodeDescriptor_32098C; c.ret(0); }

// The node base's destructor: its table, then the embedded record's destructor.
GUEST_FUNCTION(0x136E00, ResourceNode2F1B18_Destruct) {
  uint32_t self = c.g_ecx;
  // The table goes back to the base's first, so a virtual call made during the rest of the
  // destruction reaches the base's methods and not those of a derived class.
  st32(self, guest_data::ResourceNode_vtable);
  c.g_ecx = self + ResourceNode::kQuery;
  // A tail jump with ECX moved on to the embedded record. The record's destructor returns straight
  // to this function's caller, so there is no c.ret here, and adding one would unwind the stack
  // twice.
  c.ijump(guest_addr::ModelQuery_Destruct);
}

// Hands the plain destructor above to the shared helper, so the teardown itself is written in one
// place.
GUEST_FUNCTION(0x1361A0, ResourceNode_DeletingDestruct) { deleting_dtor(c, site, ResourceNode2F1B18_Destruct); }

// The two creators below differ only in the table they pass; size, constructor and initial words
// come from scene_member_create.
GUEST_FUNCTION(0x136950, RegisteredObjectSceneA_Create) { scene_member_create(c, site, guest_data::RegisteredObjectSceneEx2_vtable); }
// A second guest address for the same creator. The host call runs the whole body including its
// c.ret, so this entry must not return again.
GUEST_FUNCTION(0x1369D0, RegisteredObjectSceneA_CreateEntry) { RegisteredObjectSceneA_Create(); }
GUEST_FUNCTION(0x136E80, RegisteredObjectSceneB_Create) { scene_member_create(c, site, guest_data::RegisteredObjectSceneB_vtable); }
GUEST_FUNCTION(0x136F00, RegisteredObjectSceneB_CreateEntry) { RegisteredObjectSceneB_Create(); }

// cdecl (object): its slot 3 with 0; EAX = that call's answer.
GUEST_FUNCTION(0x136940, CallSlot3WithZero) {
  // The slot is found through the object's own table, so the object must not be null. EAX is left
  // as the called method set it.
  c.vcall(site(1), c.arg(0), RegisteredObjectSceneMember::kSlotForward, 0u);
  c.ret(0);
}
