// A scene node's bounding box in its own coordinates: computed from the node's own contribution
// (virtual slot 25) and its children's boxes carried through their local matrices, refreshed on
// request, and the step that carries a box through a node's local matrix into an accumulator.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace {

constexpr uint32_t kSlotOwnBounds = 25;
constexpr uint32_t kOwnBoundsFlags = 2;
constexpr uint32_t kAccumulateMerge = 0x01;     // union with the accumulator (else copy over it)
constexpr uint32_t kAccumulateUntransformed = 0x02;
constexpr uint32_t kGetBoundsKeep = 0x01;       // RateNode_GetBounds leaves the box as it is
constexpr uint32_t kBoxSize = 32;

uint32_t bounds_child(uint32_t link) {
  return (link == 0 || link == TreeNode::kListNode) ? 0 : link - TreeNode::kListNode;
}

}  // namespace

// (recurse); pops 4: the box at +44 from slot 25 (box, 2), grown by every child's box carried
// through the child's local matrix (children brought up to date first when recurse's low byte is
// set); the box is then marked computed.
GUEST_FUNCTION(0x1E7A60, SceneNode_UpdateBounds) {
  uint32_t self = c.g_ecx;
  uint32_t recurse = c.arg(0);
  c.vcall(site(1), self, kSlotOwnBounds, self + SceneNode::kBox, kOwnBoundsFlags);
  {
    GuestLocal local(c, 64);
    GuestLocal box(c, kBoxSize);
    for (uint32_t child = bounds_child(ld32(self + TreeNode::kChildHead)); child != 0;
         child = bounds_child(ld32(child + TreeNode::kNext))) {
      if ((recurse & 0xFF) != 0) c.call_this(site(2), SceneNode_UpdateBounds, child, recurse);
      c.icall_this(site(3), guest_addr::SceneNode_BuildLocalMatrix, child, local.addr());
      guest_copy(box.addr(), child + SceneNode::kBox, kBoxSize);
      c.icall_this(site(4), guest_addr::Aabb_Transform, box.addr(), local.addr());
      c.icall_this(site(5), guest_addr::BoundingBox_Union, self + SceneNode::kBox, box.addr());
    }
  }
  st8(self + SceneNode::kState, ld8(self + SceneNode::kState) | SceneNode::kStateBoxComputed);
  c.ret(4);
}

// (box, accum, flags); pops 12: box carried by this node's local matrix (unless flags bit 1),
// then merged into accum (flags bit 0) or copied over it.
GUEST_FUNCTION(0x1E7B00, SceneNode_AccumulateBox) {
  uint32_t self = c.g_ecx;
  uint32_t box = c.arg(0);
  uint32_t accum = c.arg(1);
  uint32_t flags = c.arg(2);
  if ((flags & kAccumulateUntransformed) == 0) {
    GuestLocal local(c, 64);
    c.icall_this(site(1), guest_addr::SceneNode_BuildLocalMatrix, self, local.addr());
    c.icall_this(site(2), guest_addr::Aabb_Transform, box, local.addr());
  }
  if ((flags & kAccumulateMerge) != 0) {
    c.icall_this(site(3), guest_addr::BoundingBox_Union, accum, box);
  } else {
    guest_copy(accum, box, kBoxSize);
  }
  c.ret(12);
}

// (box, flags); pops 8; AL = 0: a zero box unless flags bit 0.
GUEST_FUNCTION(0x1E7B90, RateNode_GetBounds) {
  uint32_t box = c.arg(0);
  if ((c.arg(1) & kGetBoundsKeep) == 0) guest_fill32(box, 0u, kBoxSize / 4);
  c.set_al(0);
  c.ret(8);
}

// When node flag bit 1 is set: slot 4, the "new" bit cleared, the box rebuilt without recursion.
GUEST_FUNCTION(0x1E7C00, SceneNode_RefreshBounds) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + TreeNode::kFlags) & NodeFlags::kUpdated) != 0) {
    c.vcall(site(1), self, SceneNode::kSlotUpdate);
    st8(self + TreeNode::kFlags, ld8(self + TreeNode::kFlags) & ~NodeFlags::kNew);
    c.call_this(site(2), SceneNode_UpdateBounds, self, 0u);
  }
  c.ret(0);
}
