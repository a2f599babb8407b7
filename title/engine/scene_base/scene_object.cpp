// SceneObject: construction and destruction, allocation, class queries, group membership by
// mask, attachments, the two links and the broadcasts to the attachments.
#include "title/engine/scene_base/scene_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// The attachment whose list node is `link`, or 0 at the end of the list (0 and 4 both end it).
uint32_t attachment_from_link(uint32_t link) {
  return (link == 0 || link == TreeNode::kListNode) ? 0 : link - TreeNode::kListNode;
}

// A group node {previous, next, item} that is linked nowhere: its item is itself.
void scene_object_clear_group_node(uint32_t node) {
  st32(node + ListNode::kPrevious, 0);
  st32(node + ListNode::kNext, 0);
  st32(node + ListNode::kOwner, node);
}

// Calls slot `slot` of every attachment with `args`; the next link is read after each call, so a
// callee that unlinks itself ends the walk.
template <class... A>
void scene_object_broadcast(GuestContext& c, GuestSite site, uint32_t self, uint32_t slot,
                            A... args) {
  uint32_t item = attachment_from_link(ld32(self + SceneObject::kAttachHead));
  while (item != 0) {
    c.vcall(site(1), item, slot, args...);
    item = attachment_from_link(ld32(item + TreeNode::kNext));
  }
}

// The constructor's stores after the SceneNode part.
void scene_object_fields(GuestContext& c, GuestSite site, uint32_t self) {
  st32(self + TreeNode::kVtable, guest_data::SceneObject_vtable);
  st32(self + SceneObject::kAttachHead, 0);
  st32(self + SceneObject::kAttachTail, 0);
  st32(self + SceneObject::kLinkA, 0);
  st32(self + SceneObject::kLinkB, 0);
  st32(self + SceneObject::kWord332, 0);
  st32(self + SceneObject::kWord336, 0);
  st16(self + TreeNode::kFlags, SceneNode::kInitialFlags);
  st8(self + SceneNode::kTransformFlags,
      ld8(self + SceneNode::kTransformFlags) | SceneObject::kTransformFlagsSet);
  st16(self + SceneObject::kLocationCode, 0xFFFF);
  st8(self + SceneObject::kCullMode, 0);
  st8(self + SceneObject::kVisibility, 0);
  st32(self + SceneObject::kGroupMask, 0);
  for (uint32_t d = 0; d < SceneObject::kInlineGroups; ++d) {
    scene_object_clear_group_node(self + SceneObject::kGroupNodes + SceneObject::kGroupNodeSize * d);
  }
  uint32_t registry = ld32(guest_data::ActiveAssetManager);
  uint32_t n = static_cast<uint32_t>(ld8(registry + GroupRegistry::kCount)) - SceneObject::kInlineGroups;
  st32(self + SceneObject::kGroupNodeArray, 0);
  if (n != 0) {
    c.icall_cdecl(site(2), guest_addr::MemAlloc, SceneObject::kGroupNodeSize * n, 0u);
    uint32_t nodes = c.g_eax;
    st32(self + SceneObject::kGroupNodeArray, nodes);
    // The title writes the nodes without testing the allocation: with no block (or a registry of
    // fewer than five groups, whose count wraps) that would write from guest address 0 on.
    if (nodes != 0) {
      for (uint32_t i = 0; i < n; ++i) {
        scene_object_clear_group_node(nodes + SceneObject::kGroupNodeSize * i);
      }
    }
  }
}

}  // namespace

// (registry, newMask); pops 8. Every changed bit, lowest first, links or unlinks the group node
// of that group; EAX = newMask when a bit changed, else unchanged.
GUEST_FUNCTION(0x1E5C50, SceneObject_SetGroupMask) {
  uint32_t self = c.g_ecx;
  uint32_t registry = c.arg(0);
  uint32_t mask = c.arg(1);
  uint32_t diff = ld32(self + SceneObject::kGroupMask) ^ mask;
  if (diff == 0) {
    st32(self + SceneObject::kGroupMask, mask);
    c.ret(8);
    return;
  }
  for (uint32_t d = 0; d < 32; ++d) {
    if ((diff & (1u << d)) == 0) continue;
    uint32_t node = d < SceneObject::kInlineGroups
                        ? self + SceneObject::kGroupNodes + SceneObject::kGroupNodeSize * d
                        : ld32(self + SceneObject::kGroupNodeArray) +
                              SceneObject::kGroupNodeSize * (d - SceneObject::kInlineGroups);
    uint32_t list = ld32(registry + GroupRegistry::kHeads) + GroupRegistry::kHeadSize * d;
    if ((mask & (1u << d)) != 0) {
      c.icall_this(site(1), guest_addr::List_PushFrontItem, list, node, self);
    } else {
      c.icall_this(site(2), guest_addr::List_Remove, list, node);
    }
  }
  st32(self + SceneObject::kGroupMask, mask);
  c.g_eax = mask;
  c.ret(8);
}

// (a); pops 4.
GUEST_FUNCTION(0x1E5D10, SceneObject_BroadcastSlot10) {
  uint32_t a = c.arg(0);
  scene_object_broadcast(c, site, c.g_ecx, SceneObject::kSlotBroadcast10, a);
  c.ret(4);
}

// (object); pops 4; EAX = object.
GUEST_FUNCTION(0x1E5D40, SceneObject_SetLink324) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  st32(self + SceneObject::kLinkA, object);
  if (object != 0) st32(object + SceneObject::kLinkBackPointer, self);
  c.g_eax = object;
  c.ret(4);
}

// (object); pops 4; EAX = object.
GUEST_FUNCTION(0x1E5D60, SceneObject_SetLink328) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  st32(self + SceneObject::kLinkB, object);
  if (object != 0) st32(object + SceneObject::kLinkBackPointer, self);
  c.g_eax = object;
  c.ret(4);
}

// (item); pops 4. The item gets this object as owner and a stale world matrix, then List_Append
// (a tail jump with the argument replaced by the item's list node) puts it at the tail.
GUEST_FUNCTION(0x1E5D80, SceneObject_Attach) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  if (item == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  st32(item + TreeNode::kOwner, self);
  st8(item + SceneNode::kWorldValid, 0);
  st32(c.arg_addr(0), item + TreeNode::kListNode);
  c.g_ecx = self + SceneObject::kAttachHead;
  c.ijump(guest_addr::List_Append, 4);
}

// (item); pops 4. List_Remove by a tail jump; the item's owner word stays.
GUEST_FUNCTION(0x1E5DB0, SceneObject_Detach) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  if (item == 0) {
    c.ret(4);
    return;
  }
  st32(c.arg_addr(0), item + TreeNode::kListNode);
  c.g_ecx = self + SceneObject::kAttachHead;
  c.ijump(guest_addr::List_Remove, 4);
}

// (item); pops 4: the item is unlinked, then deleted.
GUEST_FUNCTION(0x1E5DD0, SceneObject_DestroyAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  if (item != 0) {
    c.icall_this(site(1), guest_addr::List_Remove, self + SceneObject::kAttachHead,
                 item + TreeNode::kListNode);
    c.vcall(site(2), item, SceneNode::kSlotDeletingDtor, 1u);
  }
  c.ret(4);
}

// (key); pops 4; EAX = the first attachment whose key word is key, or 0.
GUEST_FUNCTION(0x1E5E00, SceneObject_FindAttachmentByKey) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t item = attachment_from_link(ld32(self + SceneObject::kAttachHead));
  while (item != 0 && ld32(item + SceneNode::kKey) != key) {
    item = attachment_from_link(ld32(item + TreeNode::kNext));
  }
  c.g_eax = item;
  c.ret(4);
}

// Enters slot 0 of linked object B on the caller's stack (a tail jump) unless B is absent or
// bit 5 of its flags holds it back.
GUEST_FUNCTION(0x1E5E30, SceneObject_ForwardToLink328) {
  uint32_t b = ld32(c.g_ecx + SceneObject::kLinkB);
  if (b == 0 || (ld8(b + SceneObject::kLinkFlags) & SceneObject::kLinkNoForward) != 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = b;
  c.ijump(ld32(ld32(b)));
}

// (a, b); pops 8: slot 17 (b) of every attachment; a is not read.
GUEST_FUNCTION(0x1E5E50, SceneObject_BroadcastSlot17) {
  uint32_t b = c.arg(1);
  scene_object_broadcast(c, site, c.g_ecx, SceneObject::kSlotBroadcast17, b);
  c.ret(8);
}

// (a, b); pops 8.
GUEST_FUNCTION(0x1E5E80, SceneObject_BroadcastSlot19) {
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  scene_object_broadcast(c, site, c.g_ecx, SceneObject::kSlotBroadcast19, a, b);
  c.ret(8);
}

// (a, b); pops 8.
GUEST_FUNCTION(0x1E5EC0, SceneObject_BroadcastSlot22) {
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  scene_object_broadcast(c, site, c.g_ecx, SceneObject::kSlotBroadcast22, a, b);
  c.ret(8);
}

GUEST_FUNCTION(0x1E6730, SceneObject_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneNode_ctor, self);
  scene_object_fields(c, site, self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1E6850, SceneObject_GetClass) {
  c.g_eax = guest_data::SceneObject_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1E6860, SceneObject_GetTypeRecord) {
  c.g_eax = guest_data::SceneObject_TypeRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x1E6870, SceneObject_GetSize) {
  c.g_eax = SceneObject::kSize;
  c.ret(0);
}

// The links are released, the attachments deleted (each unlinks itself; the next link is read
// first), the extra group nodes freed, then the SceneNode part. The group nodes are not unlinked:
// the mask must be 0 by now.
GUEST_FUNCTION(0x1E6880, SceneObject_dtor) {
  uint32_t self = c.g_ecx;
  st32(self + TreeNode::kVtable, guest_data::SceneObject_vtable);
  uint32_t a = ld32(self + SceneObject::kLinkA);
  if (a != 0) {
    c.vcall(site(1), a, SceneObject::kSlotLinkADelete, 1u);
    st32(self + SceneObject::kLinkA, 0);
  }
  uint32_t b = ld32(self + SceneObject::kLinkB);
  if (b != 0) {
    c.vcall(site(2), b, SceneObject::kSlotLinkBRelease, 1u);
    st32(self + SceneObject::kLinkB, 0);
  }
  uint32_t item = attachment_from_link(ld32(self + SceneObject::kAttachHead));
  while (item != 0) {
    uint32_t next = attachment_from_link(ld32(item + TreeNode::kNext));
    c.vcall(site(3), item, SceneNode::kSlotDeletingDtor, 1u);
    item = next;
  }
  uint32_t nodes = ld32(self + SceneObject::kGroupNodeArray);
  if (nodes != 0) {
    c.icall_cdecl(site(4), guest_addr::MemFree, nodes);
    st32(self + SceneObject::kGroupNodeArray, 0);
  }
  c.icall_this(site(5), guest_addr::SceneNode_dtor, self);
  c.ret(0);
}

// No this; EAX = a new object or 0.
GUEST_FUNCTION(0x1E6D20, SceneObject_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SceneObject::kSize, 0u);
  uint32_t object = c.g_eax;
  if (object == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = object;
  SceneObject_ctor();
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x1E6F40, SceneObject_DeletingDtor) { deleting_dtor(c, site, SceneObject_dtor); }
