// Drawing a model tree culled against the view (box-tree groups entry by entry, no tests below
// an entry found entirely inside), and collecting the objects whose box, carried into the
// point's space, holds the point.
#include "title/engine/engine_classes/model_culling.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

bool culling_has_tree(uint32_t node) {
  return ld32(node + ModelNode::kChildCount) != 0 && ld32(node + ModelNode::kBoxTree) != 0;
}

uint32_t culling_tree(uint32_t node) {
  return node + ModelNode::kBoxTree + ld32(node + ModelNode::kBoxTree);
}

// The object's box carried by the context's matrix holds the context's point (widened by the
// margin). The box is copied to the stack first; the object's own box is left alone.
bool collect_point_test(GuestContext& c, const GuestSite& site, uint32_t transform_site,
                        uint32_t object, uint32_t ctx) {
  GuestLocal box(c, Aabb::kSize, 16);
  guest_copy(box.addr(), object + ModelObject::kBox, Aabb::kSize);
  c.icall_this(site(transform_site), guest_addr::Aabb_Transform, box.addr(),
               ctx + CollectContext::kMatrix);
  c.icall_this(site(transform_site + 1), guest_addr::Aabb_ContainsPoint, box.addr(),
               ctx + CollectContext::kPoint, ldf32(ctx + CollectContext::kMargin));
  return c.al() != 0;
}

// The draw steps shared by slot 3 and slot 7: the tree when there is one, else the children
// through `child_slot`.
void draw_children(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t base,
                   uint32_t flags, uint32_t child_slot) {
  if (culling_has_tree(self)) {
    uint32_t state = (ld8(self + ModelObject::kFlags) & ModelObject::kNeverCulled)
                         ? static_cast<uint32_t>(ModelCull::kInside)
                         : static_cast<uint32_t>(ModelCull::kPartly);
    c.call_this(site(2), BoxTree_DrawVisible, self, culling_tree(self), base, state, flags);
    return;
  }
  for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
    uint32_t child = model_node_child(self, k);
    c.vcall(site(3), child, child_slot, model_leaf_record_at(base, child), flags);
  }
}

}  // namespace

// One group of the box tree: entries culled unless the state says entirely inside; an entry
// found entirely inside sets bit 0 of the flags for itself and the rest of the group.
GUEST_FUNCTION(0x236660, BoxTree_DrawVisible) {
  uint32_t self = c.g_ecx;
  uint32_t group = c.arg(0);
  uint32_t base = c.arg(1);
  int8_t state = static_cast<int8_t>(c.arg(2));
  uint32_t flags = c.arg(3);
  int32_t first = lds32(group + BoxTreeEntry::kCount);
  uint32_t n = static_cast<uint32_t>(first < 0 ? -first : first);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t entry = group + i * BoxTreeEntry::kSize;
    int32_t r = ModelCull::kInside;
    if (state != ModelCull::kInside) {
      c.icall_cdecl(site(1), guest_addr::Box_TransformCornersCull, entry,
                    guest_data::WorldViewAuxA);
      r = static_cast<int32_t>(c.g_eax);
      if (r == ModelCull::kOutside) continue;
    }
    if (r == ModelCull::kInside) flags |= ModelCull::kFlagInside;
    uint32_t target = entry + BoxTreeEntry::kTarget + ld32(entry + BoxTreeEntry::kTarget);
    if (lds32(entry + BoxTreeEntry::kCount) > 0) {
      c.call_this(site(2), BoxTree_DrawVisible, self, target, base, static_cast<uint32_t>(r),
                  flags);
    } else {
      c.vcall(site(3), target, ModelObject::kSlotDraw, model_leaf_record_at(base, target), flags);
    }
  }
  c.ret(16);
}

// Slot 3 of the composite: its own box culled unless the flags or the node say not to, then the
// tree or the children's slot 3.
GUEST_FUNCTION(0x2366F0, ModelNode_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t base = c.arg(0);
  uint32_t flags = c.arg(1);
  if (!(flags & ModelCull::kFlagInside) &&
      !(ld8(self + ModelObject::kFlags) & ModelObject::kNeverCulled)) {
    c.icall_cdecl(site(1), guest_addr::Box_TransformCornersCull, self + ModelObject::kBox,
                  guest_data::WorldViewAuxA);
    if (c.g_eax == 0) {
      c.ret(8);
      return;
    }
  }
  draw_children(c, site, self, base, flags, ModelObject::kSlotDraw);
  c.ret(8);
}

// Slot 7 of the composite: no test of its own box; the children get slot 7 (leaves under a tree
// still get slot 3).
GUEST_FUNCTION(0x237080, ModelNode_DrawChildren) {
  draw_children(c, site, c.g_ecx, c.arg(0), c.arg(1), ModelObject::kSlotDrawChildren);
  c.ret(8);
}

// Slot 11 of a leaf: appends a record when the point test passes (or is not asked for) and
// the array has room.
GUEST_FUNCTION(0x2364C0, ModelLeaf_CollectAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t flags = c.arg(2) & 0xFFu;
  uint16_t tag = static_cast<uint16_t>(c.arg(3));
  if ((flags & CollectContext::kTestFlags) == 0 && !collect_point_test(c, site, 1, self, ctx)) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  uint32_t count = ld32(ctx + CollectContext::kCount);
  if (count >= ld32(ctx + CollectContext::kCapacity)) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  uint32_t rec = ld32(ctx + CollectContext::kRecords) + count * CollectRecord::kSize;
  guest_copy(rec + CollectRecord::kMatrix, ctx + CollectContext::kMatrix, Matrix4::kSize);
  st32(rec + CollectRecord::kObject, self);
  st32(rec + CollectRecord::kValue, value);
  st32(rec + CollectRecord::kWord, ld32(ctx + CollectContext::kWord));
  st16(rec + CollectRecord::kValue16, ld16(ctx + CollectContext::kValue16));
  st16(rec + CollectRecord::kTag, tag);
  st32(ctx + CollectContext::kCount, count + 1);
  c.g_eax = 1;
  c.ret(16);
}

// Slot 11 of the composite: its own test unless the flags waive it, then every child that
// passes its test (or every child with flags bit 0), each told not to test itself again.
GUEST_FUNCTION(0x236CA0, ModelNode_CollectAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  uint32_t base = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t tag = c.arg(3);
  if ((flags & CollectContext::kTestFlags) == 0 && !collect_point_test(c, site, 1, self, ctx)) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  uint32_t result = 0;
  for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
    uint32_t child = model_node_child(self, k);
    if (!(flags & CollectContext::kSkipChildTests) && !collect_point_test(c, site, 3, child, ctx))
      continue;
    uint32_t record = model_leaf_record(base, child);
    c.vcall(site(5), child, ModelObject::kSlotCollectAtPoint, ctx, record,
            flags | CollectContext::kNoOwnTest, tag);
    result |= c.g_eax;
  }
  c.g_eax = result;
  c.ret(16);
}
