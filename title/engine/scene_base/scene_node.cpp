// SceneNode and its TreeNode base: construction, destruction with the owned parts and the
// children, allocation, class queries, the walk to the root, the per-frame pass over the children
// and the render record's sub-object made on first use.
#include "title/engine/scene_base/scene_node.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// The node whose list node is `link` (a child-list or sibling link), or 0 at the end of the list:
// the lists hold node + 4, and 0 and 4 both end them.
uint32_t scene_node_from_link(uint32_t link) {
  return (link == 0 || link == TreeNode::kListNode) ? 0 : link - TreeNode::kListNode;
}

}  // namespace

GUEST_FUNCTION(0x1E5BD0, TreeNode_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + TreeNode::kVtable, guest_data::TreeNode_vtable);
  // Each child's own destructor unlinks it; its next link is read before it goes.
  uint32_t child = scene_node_from_link(ld32(self + TreeNode::kChildHead));
  while (child != 0) {
    uint32_t next = scene_node_from_link(ld32(child + TreeNode::kNext));
    c.vcall(site(1), child, SceneNode::kSlotDeletingDtor, 1u);
    child = next;
  }
  if (ld32(self + TreeNode::kOwner) != 0) {
    c.icall_this(site(2), guest_addr::ListNode_Unlink, self + TreeNode::kListNode);
  }
  c.ret(0);
}

// EAX = the last node of the owner chain (this one when it has no owner); ECX = 0.
GUEST_FUNCTION(0x1E5C20, SceneNode_GetRoot) {
  uint32_t node = c.g_ecx;
  uint32_t owner = ld32(node + TreeNode::kOwner);
  while (owner != 0) {
    node = owner;
    owner = ld32(node + TreeNode::kOwner);
  }
  c.g_eax = node;
  c.g_ecx = 0;
  c.ret(0);
}

// (flags); pops 4; AL = the flags' low byte; its bit 7 asks for the world matrix to be rebuilt.
GUEST_FUNCTION(0x1E5C40, SceneNode_InvalidateOnFlag) {
  uint32_t self = c.g_ecx;
  uint8_t flags = static_cast<uint8_t>(c.arg(0));
  c.set_al(flags);
  if ((flags & 0x80) != 0) st8(self + SceneNode::kWorldValid, 0);
  c.ret(4);
}

GUEST_FUNCTION(0x1E5F00, SceneNode_ctor) {
  uint32_t self = c.g_ecx;
  const uint32_t one = ld32(guest_data::FloatOne);
  st32(self + TreeNode::kVtable, guest_data::SceneNode_vtable);
  st32(self + TreeNode::kPrev, 0);
  st32(self + TreeNode::kNext, 0);
  st32(self + TreeNode::kOwner, 0);
  st32(self + TreeNode::kChildHead, 0);
  st32(self + TreeNode::kChildTail, 0);
  st32(self + SceneNode::kId, 0);
  st32(self + SceneNode::kKey, 0);
  st32(self + SceneNode::kId36, 0xFFFFFFFFu);
  st32(self + SceneNode::kReserved40, 0);
  guest_fill32(self + SceneNode::kBox, 0u, 8);
  // Render parameters: unit colour factors, nothing owned, word +104 at its largest.
  guest_fill32(self + SceneNode::kParams, one, 4);
  st32(self + SceneNode::kOwnedBlock, 0);
  st32(self + SceneNode::kSubObject, 0);
  st16(self + SceneNode::kRenderFlags, 0);
  st8(self + SceneNode::kPriority, 0);
  st8(self + SceneNode::kByte103, 0);
  st16(self + SceneNode::kLevel, SceneNode::kInitialLevel);
  for (uint32_t k = 0; k < 4; ++k) st16(self + SceneNode::kLayerFrames + 2 * k, 0);
  st8(self + SceneNode::kLayer0Blend, 0);
  st8(self + SceneNode::kLayer1Blend, 0);
  st8(self + SceneNode::kTransformFlags, SceneNode::kInitialTransformFlags);
  st8(self + SceneNode::kOwnership, 0);
  st8(self + SceneNode::kWorldValid, 0);
  st8(self + SceneNode::kState, ld8(self + SceneNode::kState) & 0xF8);
  st8(self + SceneNode::kRotationMode, SceneNode::kInitialRotationMode);
  st32(self + SceneNode::kExtraMatrix, 0);
  matrix4_put_identity(self + SceneNode::kWorld);
  guest_fill32(self + SceneNode::kPosition, 0u, 8);  // position and rotation
  guest_fill32(self + SceneNode::kScale, one, 4);
  st16(self + TreeNode::kFlags, SceneNode::kInitialFlags);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1E60C0, SceneNode_GetClass) {
  c.g_eax = guest_data::SceneNode_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1E60D0, SceneNode_GetTypeRecord) {
  c.g_eax = guest_data::SceneNode_TypeRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x1E60E0, SceneNode_GetSize) {
  c.g_eax = SceneNode::kSize;
  c.ret(0);
}

// The owned parts of the render record are freed, then the TreeNode part (tail jump).
GUEST_FUNCTION(0x1E60F0, SceneNode_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + TreeNode::kVtable, guest_data::SceneNode_vtable);
  uint8_t owned = ld8(self + SceneNode::kOwnership);
  uint32_t block = ld32(self + SceneNode::kOwnedBlock);
  if ((owned & SceneNode::kOwnsBlock) != 0 && block != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, block);
  }
  uint32_t sub = ld32(self + SceneNode::kSubObject);
  if ((owned & SceneNode::kOwnsSubObject) != 0 && sub != 0) {
    c.icall_this(site(2), guest_addr::KeyedArray16_FreeData, sub);
    c.icall_cdecl(site(3), guest_addr::MemFree, sub);
  }
  c.g_ecx = self;
  TreeNode_dtor();
}

// (first child); pops 4. Each child with bit 1 of its flags is updated through slot 4 (its "new"
// bit goes after the first update); a child marked for deletion and not kept is unlinked from
// this node's child list and deleted. The next child is taken before anything is done.
GUEST_FUNCTION(0x1E6140, SceneNode_UpdateChildren) {
  uint32_t self = c.g_ecx;
  uint32_t child = c.arg(0);
  while (child != 0) {
    uint32_t next = scene_node_from_link(ld32(child + TreeNode::kNext));
    uint16_t flags = ld16(child + TreeNode::kFlags);
    if ((flags & NodeFlags::kUpdated) != 0) {
      c.vcall(site(1), child, SceneNode::kSlotUpdate);
      flags = ld16(child + TreeNode::kFlags);
      if ((flags & NodeFlags::kNew) != 0) {
        flags = static_cast<uint16_t>(flags & ~NodeFlags::kNew);
        st16(child + TreeNode::kFlags, flags);
      }
    }
    if ((flags & (NodeFlags::kDelete | NodeFlags::kKept)) == NodeFlags::kDelete) {
      c.icall_this(site(2), guest_addr::List_Remove, self + TreeNode::kChildHead,
                   child + TreeNode::kListNode);
      c.vcall(site(3), child, SceneNode::kSlotDeletingDtor, 1u);
    }
    child = next;
  }
  c.ret(4);
}

// EAX = the sub-object at +96, made on first use. A failed allocation stores 0 (the next call
// tries again); the ownership bit is set either way.
GUEST_FUNCTION(0x1E61F0, SceneObject_EnsureSubObject96) {
  uint32_t self = c.g_ecx;
  uint32_t sub = ld32(self + SceneNode::kSubObject);
  if (sub != 0) {
    c.g_eax = sub;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SceneNode::kKeyedArraySize, 0u);
  sub = c.g_eax;
  if (sub != 0) {
    c.icall_this(site(2), guest_addr::KeyedArray16_ctor, sub);
    sub = c.g_eax;
  }
  st32(self + SceneNode::kSubObject, sub);
  uint16_t render = ld16(self + SceneNode::kRenderFlags);
  render = sub != 0 ? static_cast<uint16_t>(render | SceneNode::kHasSubObject)
                    : static_cast<uint16_t>(render & ~SceneNode::kHasSubObject);
  st16(self + SceneNode::kRenderFlags, render);
  st8(self + SceneNode::kOwnership, ld8(self + SceneNode::kOwnership) | SceneNode::kOwnsSubObject);
  c.g_eax = sub;
  c.ret(0);
}

// No this; EAX = a new node or 0.
GUEST_FUNCTION(0x1E6D00, SceneNode_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SceneNode::kSize, 0u);
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = node;
  SceneNode_ctor();
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x1E6D40, SceneNode_DeletingDtor) { deleting_dtor(c, site, SceneNode_dtor); }
