// The passes over a scene object's attachments: the per-frame update with deletion of marked
// attachments, the draw pass from a root with world matrices, change flags and render parameters,
// the propagation of the world matrix through chosen virtual slots (two of them culled by a view
// point or a segment), the query whose found transform is carried into the parent's space, and
// the union of the attachments' boxes.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The node whose list node is `link`, or 0 at the end of a list (0 and 4 both end it).
uint32_t pass_item_from_link(uint32_t link) {
  return (link == 0 || link == TreeNode::kListNode) ? 0 : link - TreeNode::kListNode;
}

uint32_t pass_first_attachment(uint32_t self) {
  return pass_item_from_link(ld32(self + SceneObject::kAttachHead));
}

uint32_t pass_next(uint32_t item) { return pass_item_from_link(ld32(item + TreeNode::kNext)); }

// World update of this object from matrix, then slot `slot` (W, b, flags) on every attachment;
// nothing at all without attachments.
void scene_object_propagate(GuestContext& c, GuestSite site, uint32_t slot) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t item = pass_first_attachment(self);
  if (item != 0) {
    GuestLocal flags(c, 4);
    st32(flags.addr(), 0);
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, flags.addr());
    uint32_t world = c.g_eax;
    for (; item != 0; item = pass_next(item)) {
      c.vcall(site(2), item, slot, world, b, ld32(flags.addr()));
    }
  }
  c.ret(8);
}

// A copy of attachment `item`'s box in `box`, carried into world space by `world`.
void pass_world_box(GuestContext& c, uint32_t ret, uint32_t box, uint32_t item, uint32_t world) {
  guest_copy(box, item + SceneNode::kBox, 32);
  c.icall_this(ret, guest_addr::Aabb_Transform, box, world);
}

}  // namespace

// Each attachment is updated through slot 4 when its flags ask (its "new" bit goes after), then
// deleted when marked and not kept, or else has its bounds refreshed.
GUEST_FUNCTION(0x1E6950, SceneObject_UpdateAttachments) {
  uint32_t self = c.g_ecx;
  for (uint32_t item = pass_first_attachment(self); item != 0;) {
    uint16_t flags = ld16(item + TreeNode::kFlags);
    if ((flags & NodeFlags::kUpdated) != 0) {
      c.vcall(site(1), item, SceneNode::kSlotUpdate);
      flags = ld16(item + TreeNode::kFlags);
      if ((flags & NodeFlags::kNew) != 0) {
        flags = static_cast<uint16_t>(flags & ~NodeFlags::kNew);
        st16(item + TreeNode::kFlags, flags);
      }
    }
    uint32_t next = pass_next(item);
    if ((flags & (NodeFlags::kDelete | NodeFlags::kKept)) == NodeFlags::kDelete) {
      c.icall_this(site(2), guest_addr::List_Remove, self + SceneObject::kAttachHead,
                   item + TreeNode::kListNode);
      c.vcall(site(3), item, SceneNode::kSlotDeletingDtor, 1u);
    } else {
      c.icall_this(site(4), guest_addr::SceneNode_UpdateBounds, item, 0u);
    }
    item = next;
  }
  c.ret(0);
}

// Per-frame step: linked object A's slot 3, the attachments, A's slot 4 when node flag bit 2
// asks; the "new" bit is cleared in any case.
GUEST_FUNCTION(0x1E69D0, SceneObject_Update) {
  uint32_t self = c.g_ecx;
  if ((ld16(self + TreeNode::kFlags) & NodeFlags::kUpdated) != 0) {
    uint32_t a = ld32(self + SceneObject::kLinkA);
    if (a != 0) c.vcall(site(1), a, ScenePass::kSlotLinkAUpdate);
    c.call_this(site(2), SceneObject_UpdateAttachments, self);
    a = ld32(self + SceneObject::kLinkA);
    if ((ld16(self + TreeNode::kFlags) & NodeFlags::kLinkUpdate) != 0 && a != 0) {
      c.vcall(site(3), a, ScenePass::kSlotLinkAAfter);
    }
  }
  st16(self + TreeNode::kFlags,
       static_cast<uint16_t>(ld16(self + TreeNode::kFlags) & ~NodeFlags::kNew));
  c.ret(0);
}

// Starts the draw pass here: the default render record (filled once), world updates switched on,
// this object's slot 9 with the identity matrix and that record.
GUEST_FUNCTION(0x1E6A10, SceneObject_DrawRoot) {
  uint32_t self = c.g_ecx;
  if ((ld32(guest_data::DefaultRenderParamsGuard) & 1) == 0) {
    st32(guest_data::DefaultRenderParamsGuard, ld32(guest_data::DefaultRenderParamsGuard) | 1);
    uint32_t r = guest_data::DefaultRenderParams;
    guest_fill32(r + RenderParams::kColour, ld32(guest_data::FloatOne), 4);
    st32(r + RenderParams::kColourSource, 0);
    st32(r + RenderParams::kWord20, 0);
    st16(r + RenderParams::kFlags, 0);
    st8(r + RenderParams::kPriority, 0);
    st8(r + RenderParams::kByte27, 0);
    st16(r + RenderParams::kLevel, SceneNode::kInitialLevel);
    for (uint32_t k = 0; k < 4; ++k) st16(r + RenderParams::kLayer0FrameA + 2 * k, 0);
    st8(r + RenderParams::kLayer0Blend, 0);
    st8(r + RenderParams::kLayer1Blend, 0);
  }
  st32(guest_data::VisitMode, ScenePass::kVisitUpdatesWorld);
  {
    GuestLocal m(c, 64);
    matrix4_put_identity(m.addr());
    c.vcall(site(1), self, ScenePass::kSlotDrawRoot, m.addr(), guest_data::DefaultRenderParams);
  }
  st8(self + SceneNode::kTransformFlags,
      ld8(self + SceneNode::kTransformFlags) | TransformFlags::kDrawRoot);
  c.ret(0);
}

// (first item: cdecl a, b, c, first); EAX = the OR of slot 5 (a, b, c) of every active item from
// the first along the next links.
GUEST_FUNCTION(0x1E61A0, ItemList_BroadcastSlot5Any) {
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t f = c.arg(2);
  uint32_t result = 0;
  for (uint32_t item = c.arg(3); item != 0; item = pass_next(item)) {
    if ((ld8(item + TreeNode::kFlags) & NodeFlags::kActive) != 0) {
      c.vcall(site(1), item, ScenePass::kSlotDraw, a, b, f);
      result |= c.g_eax;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// (matrix, params); pops 8; EAX = the OR of the active attachments' slot 5 answers. The world
// matrix is updated even when the object is inactive.
GUEST_FUNCTION(0x1E6F60, SceneObject_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t params = c.arg(1);
  uint32_t result = 0;
  {
    GuestLocal flags(c, 4);
    GuestLocal record(c, RenderParams::kSize);
    st32(flags.addr(), 0);
    if ((ld32(guest_data::VisitMode) & ScenePass::kVisitUpdatesWorld) != 0) {
      c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, flags.addr());
    }
    if ((ld16(self + TreeNode::kFlags) & NodeFlags::kActive) != 0) {
      c.icall_cdecl(site(2), guest_addr::RenderParams_Combine, record.addr(),
                    self + SceneNode::kParams, params);
      for (uint32_t item = pass_first_attachment(self); item != 0; item = pass_next(item)) {
        if ((ld8(item + TreeNode::kFlags) & NodeFlags::kActive) == 0) continue;
        c.vcall(site(3), item, ScenePass::kSlotDraw, self + SceneNode::kWorld, record.addr(),
                ld32(flags.addr()));
        result |= c.g_eax;
      }
    }
  }
  c.g_eax = result;
  c.ret(8);
}

// (matrix, params, flags); pops 12; EAX = 0. The flags argument's own stack slot is the change
// word of the world update.
GUEST_FUNCTION(0x1E72F0, SceneNode_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t flags_slot = c.g_esp + 12;
  if ((ld16(self + TreeNode::kFlags) & NodeFlags::kActive) != 0 &&
      (ld32(guest_data::VisitMode) & ScenePass::kVisitUpdatesWorld) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, flags_slot);
  }
  c.g_eax = 0;
  c.ret(12);
}

// (matrix, other, view); pops 12. Skipped by the link flags; otherwise a world update and slot 18
// (W, view, flags) on every attachment whose world box holds the view point (boxes not yet
// computed always pass; a failing one gets a stale world matrix).
GUEST_FUNCTION(0x1E7000, SceneObject_PropagateCulledSlot18) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t other = c.arg(1);
  uint32_t view = c.arg(2);
  uint32_t other_link = ld32(other + SceneObject::kLinkB);
  if (other_link == 0 || (ld8(other_link + SceneObject::kLinkFlags) & ScenePass::kLinkSkipCulled) != 0) {
    c.ret(12);
    return;
  }
  uint32_t link = ld32(self + SceneObject::kLinkB);
  if ((ld32(view + ScenePass::kViewFlags) & ScenePass::kViewFlagHide) != 0 && link != 0 &&
      (ld8(link + SceneObject::kLinkFlags) & ScenePass::kLinkHiddenInView) != 0) {
    c.ret(12);
    return;
  }
  if (link != 0 && (ld8(link + SceneObject::kLinkFlags) & ScenePass::kLinkHidden) != 0) {
    c.ret(12);
    return;
  }
  uint32_t flags_slot = c.g_esp + 8;  // the other argument's slot holds the change word
  st32(flags_slot, 0);
  c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, flags_slot);
  uint32_t world = c.g_eax;
  {
    GuestLocal box(c, 32);
    for (uint32_t item = pass_first_attachment(self); item != 0; item = pass_next(item)) {
      if ((ld8(item + SceneNode::kState) & SceneNode::kStateBoxComputed) != 0) {
        pass_world_box(c, site(2), box.addr(), item, world);
        c.icall_this(site(3), guest_addr::Aabb_ContainsPoint, box.addr(),
                     view + ScenePass::kViewPoint, ld32(view + ScenePass::kViewMargin));
        if (c.al() == 0) {
          st8(item + SceneNode::kWorldValid, 0);
          continue;
        }
      }
      c.vcall(site(4), item, ScenePass::kSlotPropagate18, world, view, ld32(flags_slot));
    }
  }
  c.ret(12);
}

// (matrix, b); pops 8.
GUEST_FUNCTION(0x1E7110, SceneObject_PropagateSlot18) {
  scene_object_propagate(c, site, ScenePass::kSlotPropagate18);
}

// (matrix, b); pops 8.
GUEST_FUNCTION(0x1E7170, SceneObject_PropagateSlot15) {
  scene_object_propagate(c, site, ScenePass::kSlotPropagate15);
}

// (matrix, b); pops 8.
GUEST_FUNCTION(0x1E71D0, SceneObject_PropagateSlot14) {
  scene_object_propagate(c, site, ScenePass::kSlotPropagate14);
}

// (matrix, query); pops 8; AL = the query's stop byte when the walk stopped early, else 0. Slot
// 16 (W, query, flags) on every attachment whose world box meets the query segment.
GUEST_FUNCTION(0x1E7230, SceneObject_PropagateCulledSlot16) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t query = c.arg(1);
  uint8_t stop = 0;
  uint32_t item = pass_first_attachment(self);
  if (item != 0) {
    GuestLocal flags(c, 4);
    GuestLocal box(c, 32);
    st32(flags.addr(), 0);
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, flags.addr());
    uint32_t world = c.g_eax;
    uint8_t stop_enabled = ld8(query + ScenePass::kQueryStopEnabled);
    for (; item != 0; item = pass_next(item)) {
      if ((ld8(item + SceneNode::kState) & SceneNode::kStateBoxComputed) != 0) {
        pass_world_box(c, site(2), box.addr(), item, world);
        c.icall_this(site(3), guest_addr::Aabb_IntersectsSegment, box.addr(),
                     query + ScenePass::kQueryOrigin, query + ScenePass::kQueryDelta);
        if (c.al() == 0) {
          st8(item + SceneNode::kWorldValid, 0);
          continue;
        }
      }
      c.vcall(site(4), item, ScenePass::kSlotPropagateSegment, world, query, ld32(flags.addr()));
      if (stop_enabled != 0 && ld8(query + ScenePass::kQueryStopByte) != 0) {
        stop = ld8(query + ScenePass::kQueryStopByte);
        break;
      }
    }
  }
  c.set_al(stop);
  c.ret(8);
}

// (a, record, flags, out); pops 16; EAX = the first non-zero slot 12 answer, or 0. The found
// transform is carried from this object's space into its parent's unless flags bit 2 is set.
GUEST_FUNCTION(0x1E6B40, SceneObject_QueryAttachments) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t record = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t out_slot = c.g_esp + 16;  // the attachments write through this call's own argument
  for (uint32_t item = pass_first_attachment(self); item != 0; item = pass_next(item)) {
    c.vcall(site(1), item, ScenePass::kSlotQuery, a, record, flags, out_slot);
    uint32_t answer = c.g_eax;
    if (answer == 0) continue;
    if ((flags & ScenePass::kQueryKeepSpace) == 0) {
      GuestLocal local(c, 64);
      c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, self, local.addr());
      c.icall_this(site(3), guest_addr::TransformRecord_ApplyMatrix, record, local.addr());
    }
    c.g_eax = answer;
    c.ret(16);
    return;
  }
  c.g_eax = 0;
  c.ret(16);
}

// (box, flags); pops 8; AL = 1 when there was an attachment. The union of the attachments' boxes
// carried by their local matrices, then by this object's unless flags bit 1; no attachment gives
// a zero box and AL = 0.
GUEST_FUNCTION(0x1E6BC0, SceneObject_AttachmentBounds) {
  uint32_t self = c.g_ecx;
  uint32_t box = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t item = pass_first_attachment(self);
  if (item == 0) {
    guest_fill32(box, 0u, 8);
    c.set_al(0);
    c.ret(8);
    return;
  }
  const uint32_t lo = ld32(guest_data::EmptyBoxMinimum);
  const uint32_t hi = ld32(guest_data::EmptyBoxMaximum);
  guest_fill32(box + BoundingBox::kMin, lo, 3);
  st32(box + BoundingBox::kMin + Vec4::kW, 0);
  guest_fill32(box + BoundingBox::kMax, hi, 3);
  st32(box + BoundingBox::kMax + Vec4::kW, 0);
  {
    GuestLocal local(c, 64);
    GuestLocal item_box(c, 32);
    for (; item != 0; item = pass_next(item)) {
      c.icall_this(site(1), guest_addr::SceneNode_BuildLocalMatrix, item, local.addr());
      guest_copy(item_box.addr(), item + SceneNode::kBox, 32);
      c.icall_this(site(2), guest_addr::Aabb_Transform, item_box.addr(), local.addr());
      c.icall_this(site(3), guest_addr::BoundingBox_Union, box, item_box.addr());
    }
    if ((flags & ScenePass::kBoundsOwnSpace) == 0) {
      c.icall_this(site(4), guest_addr::SceneNode_BuildLocalMatrix, self, local.addr());
      c.icall_this(site(5), guest_addr::Aabb_Transform, box, local.addr());
    }
  }
  c.set_al(1);
  c.ret(8);
}

// (flags); pops 4: the attachments' union into this object's own box.
GUEST_FUNCTION(0x1E6CE0, SceneObject_SetBoundsFromAttachments) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  c.call_this(site(1), SceneObject_AttachmentBounds, self, self + SceneNode::kBox, flags);
  c.ret(4);
}
