// A scene node's child list: attaching a child, calls sent to every child or until one answers,
// the recursive tree operations, the forwarding methods of the rate-node family, the lookups up
// the owner chain to the enclosing scene object, and the enabled flag keyed by typed ID.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// Virtual slots called on children and linked objects.
constexpr uint32_t kSlotClass = 1;
constexpr uint32_t kSlotQueryEnabled = 5;
constexpr uint32_t kSlotNotifyLink = 7;
constexpr uint32_t kSlotBroadcast11 = 11;
constexpr uint32_t kSlotSend12 = 12;
constexpr uint32_t kSlotSend13 = 13;
constexpr uint32_t kSlotBroadcast18 = 18;
constexpr uint32_t kSlotVisit = 22;
constexpr uint32_t kSlotAnyInTree = 25;
// Flag bit that lets the rate-node forwards pass a query on to the children.
constexpr uint32_t kForwardQueryFlag = 0x80;
// The event record of Object_NotifyLinkedOwner: +52 an object whose +72 is a scene node.
constexpr uint32_t kEventObject = 52;
constexpr uint32_t kEventObjectNode = 72;

uint32_t child_from_link(uint32_t link) {
  return (link == 0 || link == TreeNode::kListNode) ? 0 : link - TreeNode::kListNode;
}

uint32_t first_child(uint32_t node) { return child_from_link(ld32(node + TreeNode::kChildHead)); }

uint32_t next_child(uint32_t child) { return child_from_link(ld32(child + TreeNode::kNext)); }

// Whether the node's class (its slot 1 answer) has `descriptor` in its parent chain.
bool node_derives_from(GuestContext& c, uint32_t ret, uint32_t node, uint32_t descriptor) {
  c.vcall(ret, node, kSlotClass);
  return class_chain_contains(c.g_eax, descriptor);
}

// Slot `slot` on every child with `args`, until one answers non-zero (EAX = that answer) or, when
// `until_handled` is false, on every child.
template <class... A>
uint32_t children_send(GuestContext& c, uint32_t ret, uint32_t self, uint32_t slot,
                       bool until_handled, A... args) {
  for (uint32_t child = first_child(self); child != 0; child = next_child(child)) {
    c.vcall(ret, child, slot, args...);
    if (until_handled && c.g_eax != 0) return c.g_eax;
  }
  return 0;
}

}  // namespace

// (event); pops 4: slot 7 (this, event) of the second link of the scene object that owns the
// event's node (through the owner chain when the node is a rate node).
GUEST_FUNCTION(0x1E4BF0, Object_NotifyLinkedOwner) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t node = ld32(ld32(event + kEventObject) + kEventObjectNode);
  if (node == 0) {
    c.ret(4);
    return;
  }
  while (node_derives_from(c, site(1), node, guest_data::RateNode_ClassDescriptor)) {
    c.call_this(site(2), SceneNode_FindOwnerSceneObject, node);
    node = c.g_eax;
    if (node == 0) {
      c.ret(4);
      return;
    }
  }
  if (!node_derives_from(c, site(3), node, guest_data::SceneObject_ClassDescriptor)) {
    c.ret(4);
    return;
  }
  uint32_t link = ld32(node + SceneObject::kLinkB);
  if (link != 0) c.vcall(site(4), link, kSlotNotifyLink, self, event);
  c.ret(4);
}

// EAX = word +324 of the nearest owner that is a scene object with that word set, or 0.
GUEST_FUNCTION(0x1E7610, SceneNode_FindSceneObjectLink) {
  for (uint32_t n = ld32(c.g_ecx + TreeNode::kOwner); n != 0; n = ld32(n + TreeNode::kOwner)) {
    if (node_derives_from(c, site(1), n, guest_data::SceneObject_ClassDescriptor) &&
        ld32(n + SceneObject::kLinkA) != 0) {
      c.g_eax = ld32(n + SceneObject::kLinkA);
      c.ret(0);
      return;
    }
  }
  c.g_eax = 0;
  c.ret(0);
}

// EAX = the nearest owner that is a scene object, or 0.
GUEST_FUNCTION(0x1E7650, SceneNode_FindOwnerSceneObject) {
  for (uint32_t n = ld32(c.g_ecx + TreeNode::kOwner); n != 0; n = ld32(n + TreeNode::kOwner)) {
    if (node_derives_from(c, site(1), n, guest_data::SceneObject_ClassDescriptor)) {
      c.g_eax = n;
      c.ret(0);
      return;
    }
  }
  c.g_eax = 0;
  c.ret(0);
}

// (child); pops 4: the child is owned by this node, gets a stale world matrix and goes to the
// tail of the child list (List_Append entered by a tail jump).
GUEST_FUNCTION(0x1E7680, Group_AttachChild) {
  uint32_t self = c.g_ecx;
  uint32_t child = c.arg(0);
  if (child == self) title_precondition_stop("Group_AttachChild: a node attached to itself", site.entry);
  st32(child + TreeNode::kOwner, self);
  st8(child + SceneNode::kWorldValid, 0);
  st32(c.arg_addr(0), child + TreeNode::kListNode);
  c.g_ecx = self + TreeNode::kChildHead;
  c.ijump(guest_addr::List_Append, 4);
}

// (a, b, c, d); pops 16; EAX = the first non-zero slot 12 answer of the children, or 0.
GUEST_FUNCTION(0x1E76A0, ItemList_SendUntilHandled) {
  c.g_eax = children_send(c, site(1), c.g_ecx, kSlotSend12, true, c.arg(0), c.arg(1), c.arg(2),
                          c.arg(3));
  c.ret(16);
}

// (a, b, c); pops 12.
GUEST_FUNCTION(0x1E76F0, ItemList_BroadcastSlot11) {
  children_send(c, site(1), c.g_ecx, kSlotBroadcast11, false, c.arg(0), c.arg(1), c.arg(2));
  c.ret(12);
}

// (a, b, c); pops 12; EAX = the first non-zero slot 13 answer, or 0.
GUEST_FUNCTION(0x1E7730, ItemList_SendUntilHandledSlot13) {
  c.g_eax = children_send(c, site(1), c.g_ecx, kSlotSend13, true, c.arg(0), c.arg(1), c.arg(2));
  c.ret(12);
}

// (a, b, c); pops 12.
GUEST_FUNCTION(0x1E7780, ItemList_BroadcastSlot18) {
  children_send(c, site(1), c.g_ecx, kSlotBroadcast18, false, c.arg(0), c.arg(1), c.arg(2));
  c.ret(12);
}

// (a, b); pops 8; AL = the OR of this node's slot 25 (a, b) and, in pre-order, of every
// descendant's with (a, 1).
GUEST_FUNCTION(0x1E77C0, SceneNode_AnyInTreeSlot25) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.vcall(site(1), self, kSlotAnyInTree, a, b);
  uint8_t r = c.al();
  for (uint32_t child = first_child(self); child != 0; child = next_child(child)) {
    c.call_this(site(2), SceneNode_AnyInTreeSlot25, child, a, 1u);
    r = static_cast<uint8_t>(r | c.al());
  }
  c.set_al(r);
  c.ret(8);
}

// (callback, context); pops 8: callback (this, context), cdecl, then every child's slot 22
// (callback, context).
GUEST_FUNCTION(0x1E78E0, SceneNode_VisitTree) {
  uint32_t self = c.g_ecx;
  uint32_t callback = c.arg(0);
  uint32_t context = c.arg(1);
  c.icall_cdecl(site(1), callback, self, context);
  children_send(c, site(2), self, kSlotVisit, false, callback, context);
  c.ret(8);
}

// (a, b, flags, d); pops 16; EAX = 0: the children are asked through slot 12 when flags bit 7 is
// set; their answer is dropped.
GUEST_FUNCTION(0x1E79F0, RateNode_ForwardQuery) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(2);
  if ((flags & kForwardQueryFlag) != 0) {
    c.call_this(site(1), ItemList_SendUntilHandled, self, c.arg(0), c.arg(1), flags, c.arg(3));
  }
  c.g_eax = 0;
  c.ret(16);
}

// (a, b, flags); pops 12; EAX = 0: as RateNode_ForwardQuery through slot 13.
GUEST_FUNCTION(0x1E7A20, RateNode_ForwardQuery13) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(2);
  if ((flags & kForwardQueryFlag) != 0) {
    c.call_this(site(1), ItemList_SendUntilHandledSlot13, self, c.arg(0), c.arg(1), flags);
  }
  c.g_eax = 0;
  c.ret(12);
}

// (typedId, enable); pops 8: the enabled bit follows enable's low byte when the ID is the node's
// (+32); enabling also asks for a world-matrix rebuild.
GUEST_FUNCTION(0x1E7BD0, SceneNode_SetEnabledForId) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == ld32(self + SceneNode::kKey)) {
    uint8_t flags = ld8(self + TreeNode::kFlags);
    if ((c.arg(1) & 0xFF) != 0) {
      st8(self + TreeNode::kFlags, flags | NodeFlags::kActive);
      st8(self + SceneNode::kWorldValid, 0);
    } else {
      st8(self + TreeNode::kFlags, flags & ~NodeFlags::kActive);
    }
  }
  c.ret(8);
}

// (a, b); pops 8; EAX = slot 5 (a, b, 0) when the node is enabled (its "new" bit cleared after),
// else 0.
GUEST_FUNCTION(0x1E7C20, SceneNode_QueryIfEnabled) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + TreeNode::kFlags) & NodeFlags::kActive) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.vcall(site(1), self, kSlotQueryEnabled, c.arg(0), c.arg(1), 0u);
  st8(self + TreeNode::kFlags, ld8(self + TreeNode::kFlags) & ~NodeFlags::kNew);
  c.ret(8);
}
