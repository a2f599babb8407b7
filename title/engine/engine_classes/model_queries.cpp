// The column query (leaves whose boxes a vertical column passes through, through the box tree
// when the node has one) and the box query (children whose box overlaps the query box and whose
// shape data accepts it, with an optional stop at the first positive answer).
#include "title/engine/engine_classes/model_queries.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// Single-precision compares; a NaN never rejects.
bool column_meets_entry(uint32_t e, uint32_t col) {
  float x = ldf32(col + ColumnQuery::kX);
  float z = ldf32(col + ColumnQuery::kZ);
  if (ldf32(e + Aabb::kMin + Vec4::kX) > x) return false;
  if (ldf32(e + Aabb::kMin + Vec4::kZ) > z) return false;
  if (x > ldf32(e + Aabb::kMax + Vec4::kX)) return false;
  if (z > ldf32(e + Aabb::kMax + Vec4::kZ)) return false;
  if (ldf32(e + Aabb::kMin + Vec4::kY) > ldf32(col + ColumnQuery::kUpperY)) return false;
  if (ldf32(col + ColumnQuery::kLowerY) > ldf32(e + Aabb::kMax + Vec4::kY)) return false;
  return true;
}

}  // namespace

// Matching leaves of the group first, then the matching inner entries' groups in entry order.
// The list holds 128 leaves (the composite's scratch block); leaves past that are dropped rather
// than written beyond the block.
GUEST_FUNCTION(0x236820, BoxTree_CollectColumn) {
  uint32_t self = c.g_ecx;
  uint32_t group = c.arg(0);
  uint32_t col = c.arg(1);
  uint32_t list = c.arg(2);
  int32_t first = lds32(group + BoxTreeEntry::kCount);
  uint32_t n = static_cast<uint32_t>(first < 0 ? -first : first);
  uint32_t mask = 0;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t e = group + k * BoxTreeEntry::kSize;
    if (!column_meets_entry(e, col)) continue;
    if (lds32(e + BoxTreeEntry::kCount) > 0) {
      if (k < LeafList::kMaxGroupEntries) mask |= 1u << k;
    } else {
      uint32_t count = ld32(list + LeafList::kCount);
      if (count >= LeafList::kCapacity) continue;
      st32(list + LeafList::kItems + 4 * count,
           e + BoxTreeEntry::kTarget + ld32(e + BoxTreeEntry::kTarget));
      st32(list + LeafList::kCount, count + 1);
    }
  }
  if (mask != 0) {
    for (uint32_t k = 0; k < n && k < LeafList::kMaxGroupEntries; ++k) {
      if (!((mask >> k) & 1u)) continue;
      uint32_t e = group + k * BoxTreeEntry::kSize;
      c.call_this(site(1), BoxTree_CollectColumn, self,
                  e + BoxTreeEntry::kTarget + ld32(e + BoxTreeEntry::kTarget), col, list);
    }
  }
  c.ret(12);
}

// Slot 10 of the composite: through the tree into a scratch list and then to each collected
// leaf, or to every child. A scratch block that cannot be had collects nothing.
GUEST_FUNCTION(0x236B00, ModelNode_QueryColumn) {
  uint32_t self = c.g_ecx;
  uint32_t col = c.arg(0);
  if (ld32(self + ModelNode::kChildCount) != 0 && ld32(self + ModelNode::kBoxTree) != 0) {
    {
      GuestLocal mark(c, ScratchMark::kSize);
      guest_fill32(mark.addr(), 0, 2);
      c.icall_this(site(1), guest_addr::ScratchStack_Alloc, mark.addr(), LeafList::kBlockSize);
      uint32_t list = c.g_eax;
      if (list != 0) {
        st32(list + LeafList::kCount, 0);
        uint32_t tree = self + ModelNode::kBoxTree + ld32(self + ModelNode::kBoxTree);
        c.call_this(site(2), BoxTree_CollectColumn, self, tree, col, list);
        int32_t count = lds32(list + LeafList::kCount);
        for (int32_t i = 0; i < count; ++i) {
          c.vcall(site(3), ld32(list + LeafList::kItems + 4 * static_cast<uint32_t>(i)),
                  ModelObject::kSlotQueryColumn, col);
        }
      }
      c.icall_this(site(4), guest_addr::ScratchStack_Free, mark.addr());
    }
  } else {
    for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
      c.vcall(site(5), model_node_child(self, k), ModelObject::kSlotQueryColumn, col);
    }
  }
  c.g_eax = 0;
  c.ret(4);
}

// Slot 9 of the composite: the node's box first, then each overlapping child whose shape data
// (if any) the shape test accepts; answers ORed, stopping at the first when the query says so.
GUEST_FUNCTION(0x236BC0, ModelNode_QueryBox) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  uint32_t base = c.arg(1);
  c.icall_this(site(1), guest_addr::Aabb_Overlaps, query + BoxQuery::kBox,
               self + ModelObject::kBox);
  if (c.al() == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  uint32_t result = 0;
  for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
    uint32_t child = model_node_child(self, k);
    c.icall_this(site(2), guest_addr::Aabb_Overlaps, query + BoxQuery::kBox,
                 child + ModelObject::kBox);
    if (c.al() == 0) continue;
    if (ld32(child + ModelObject::kShapeLink) != 0) {
      uint32_t link = child + ModelObject::kShapeLink + ld32(child + ModelObject::kShapeLink);
      uint32_t data = guest_self_relative(link + ModelShapeLink::kShapeData);
      c.icall_cdecl(site(3), guest_addr::SphereTree_SegmentHitsLeafBox,
                    link + ModelShapeLink::kBlockData, data, query);
      if (c.al() == 0) continue;
    }
    uint32_t record = model_leaf_record(base, child);
    c.vcall(site(4), child, ModelObject::kSlotQueryBox, query, record, BoxQuery::kChildMode);
    result |= c.g_eax;
    if (result != 0 && ld8(query + BoxQuery::kStopFirst) != 0) break;
  }
  c.g_eax = result;
  c.ret(12);
}
