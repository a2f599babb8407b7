// The point-list region nodes: resource nodes that stand for a region of the level described by
// a point-list asset and answer whether the active character, or else the camera, is inside.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/game/character_g/resource_nodes.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace {

// Shared by both creators, which differ only in the vtable they pass. If the allocation fails, EAX
// still holds the allocator's 0, and that is the answer.
void region_node_create(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PointListRegionNode::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    resource_node_construct_base(c, site(2), site(3), block);
    // The allocator's memory may hold old data, and the destructor deletes whatever nonzero
    // pointer it finds here.
    st32(block + PointListRegionNode::kRegion, 0);
    // The vtable is written after the base construction, so the derived one is what stays in the
    // node.
    st32(block, vtable);
    // The base construction makes calls of its own, so EAX has to be set to the block again.
    c.g_eax = block;
  }
  c.ret(0);
}

}  // namespace

// Does the same work as the creators on memory the caller provides, and returns that address in
// EAX.
GUEST_FUNCTION(0x134CB0, PointListRegionNode_Construct) {
  uint32_t self = c.g_ecx;
  resource_node_construct_base(c, site(1), site(2), self);
  st32(self + PointListRegionNode::kRegion, 0);
  st32(self, guest_data::PointListRegionNode_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x134EE0, PointListRegionNode_Create) { region_node_create(c, site, guest_data::PointListRegionNode_vtable); }
GUEST_FUNCTION(0x134F90, PointListRegionNodeB_Create) { region_node_create(c, site, guest_data::PointListRegionNodeB_vtable); }

// Deletes the region's AssetRefB and runs down to the node base.
GUEST_FUNCTION(0x134D00, PointListRegionNode_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts the class's own vtable back before cleaning up. A B node passes through here too, so it
  // also carries this vtable during destruction.
  st32(self, guest_data::PointListRegionNode_vtable);
  uint32_t region = ld32(self + PointListRegionNode::kRegion);
  if (region != 0) {
    c.vcall(site(1), region, PointListRegionNode::kSlotDelete, 1u);
    // Clearing the pointer keeps a second destruction from deleting the region twice.
    st32(self + PointListRegionNode::kRegion, 0);
  }
  // From here on the object counts as a bare base node, and what remains is to destroy the base's
  // query member.
  st32(self, guest_data::ResourceNode_vtable);
  c.icall_this(site(2), guest_addr::ModelQuery_Destruct, self + ResourceNode::kQuery);
  c.ret(0);
}

// The shared body already performs the guest return, so none may follow here.
GUEST_FUNCTION(0x135040, PointListRegionNodeB_Destruct) { PointListRegionNode_Destruct(); }
GUEST_FUNCTION(0x134F70, PointListRegionNode_DeletingDestruct) { deleting_dtor(c, site, PointListRegionNode_Destruct); }
GUEST_FUNCTION(0x135020, PointListRegionNodeB_DeletingDestruct) { deleting_dtor(c, site, PointListRegionNodeB_Destruct); }

// EAX = AssetRefB_Init's answer, or 0 when no AssetRefB could be made.
GUEST_FUNCTION(0x134D70, PointListRegionNode_BindRegion) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PointListRegionNode::kAssetRefSize, 0u);
  uint32_t ref = c.g_eax;
  if (ref != 0) {
    c.icall_this(site(2), guest_addr::AssetRefB_Construct, ref);
    // The constructor's answer in EAX is the pointer used from here on.
    ref = c.g_eax;
  }
  // Stored before the initialiser runs, so the node owns the reference whatever the initialiser
  // answers. A failed allocation stores 0.
  st32(self + PointListRegionNode::kRegion, ref);
  // Sets the answer for the failure case; otherwise the initialiser's own EAX replaces it.
  c.g_eax = 0;
  if (ref != 0) c.icall_this(site(3), guest_addr::AssetRefB_Init, ref, ld32(self + PointListRegionNode::kRegionId), 0u);
  c.ret(0);
}

// EAX = 1 when the active character, or else the current camera, is inside the region.
GUEST_FUNCTION(0x134DF0, PointListRegionNode_TestCharacterOrCamera) {
  uint32_t self = c.g_ecx;
  uint32_t region = ld32(self + PointListRegionNode::kRegion);
  // The character is asked first, and a hit ends the test without looking at the camera.
  c.icall_this(site(1), guest_addr::TestActiveCharacterAgainstRecord, region);
  if (c.al() != 0) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // A missing owner and a missing camera are treated alike: the answer is 0.
  uint32_t camera = owner != 0 ? ld32(owner + CharacterGStates::kCameraOwnerCamera) : 0;
  if (camera == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // The camera's own position is the default. A camera of the linked type uses its linked object's
  // position instead, provided that pointer is not null.
  uint32_t at = camera + PointListRegionNode::kCameraPosition;
  if (ld32(camera + PointListRegionNode::kCameraType) == PointListRegionNode::kCameraTypeLinked) {
    uint32_t linked = ld32(camera + PointListRegionNode::kCameraLinked);
    if (linked != 0) at = linked + PointListRegionNode::kLinkedPosition;
  }
  {
    // The callee takes a guest address, so the position is copied to a temporary on the guest
    // stack.
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{at});
    c.icall_this(site(2), guest_addr::PointListAsset_TestPosition, region, pos.addr());
  }
  // AL is sign-extended, so 0xFF comes back as 0xFFFFFFFF. Callers should test for nonzero rather
  // than for 1.
  c.g_eax = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c.al())));
  c.ret(0);
}
