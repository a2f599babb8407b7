// The model item's traversals: each virtual method passes the traversal on to the objects bound
// to its records (which hang under its root nodes or under each other), besides what the scene
// node does for its own children.
#include "runtime/core/guest.h"
#include "title/engine/lists/lists.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace {

uint32_t traversal_object(uint32_t self, uint32_t i) {
  return ld32(ld32(self + ModelItem::kRecords) + ModelRecord::kSize * i + ModelRecord::kObject);
}

// Calls fn(object) for the records bound when the walk starts (a copy of the bound bits), in
// index order, until it answers true. A record unbound earlier in the same walk has no object
// left and is passed over.
template <class F>
void traversal_bound(uint32_t self, F fn) {
  uint32_t bits[4];
  for (uint32_t n = 0; n < 4; ++n) bits[n] = ld32(self + ModelItem::kBoundBits + 4 * n);
  for (uint32_t i = 0; i < ld8(self + ModelItem::kRecordCount); ++i) {
    if ((bits[i >> 5] & (1u << (i & 31))) == 0) continue;
    uint32_t o = traversal_object(self, i);
    if (o != 0 && fn(o)) return;
  }
}

// Calls fn(object) for every record that has an object at its turn.
template <class F>
void traversal_objects(uint32_t self, F fn) {
  for (uint32_t i = 0; i < ld8(self + ModelItem::kRecordCount); ++i) {
    uint32_t o = traversal_object(self, i);
    if (o != 0) fn(o);
  }
}

// The two OR traversals: AL = the OR of the bound objects' AL answers; nothing without records.
void traversal_or(GuestContext& c, GuestSite site, uint32_t slot) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  uint8_t result = 0;
  if (ld8(self + ModelItem::kRecordCount) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, m, flags_slot);
    uint32_t r = c.g_eax;
    traversal_bound(self, [&](uint32_t o) {
      c.vcall(site(2), o, slot, r, a, ld32(flags_slot));
      result |= c.al();
      return false;
    });
  }
  c.set_al(result);
  c.ret(12);
}

// The local matrix of the item, into a local the caller provides.
void traversal_local_matrix(GuestContext& c, uint32_t ret, uint32_t self, uint32_t matrix) {
  c.icall_this(ret, guest_addr::SceneNode_BuildLocalMatrix, self, matrix);
}

}  // namespace

GUEST_FUNCTION(0x1F6370, ModelItem_TraverseSlot15) { traversal_or(c, site, 15); }

GUEST_FUNCTION(0x1F6430, ModelItem_TraverseSlot14) { traversal_or(c, site, 14); }

// The query goes to the bound objects; with the query's first-hit byte set the walk stops at
// the first object after which the hit byte is set.
GUEST_FUNCTION(0x1F64F0, ModelItem_QuerySlot16) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  uint32_t query = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  if (ld8(self + ModelItem::kRecordCount) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, m, flags_slot);
    uint32_t r = c.g_eax;
    uint8_t first_only = ld8(query + ModelTraversal::kQueryFirstOnly);
    traversal_bound(self, [&](uint32_t o) {
      c.vcall(site(2), o, 16, r, query, ld32(flags_slot));
      return first_only != 0 && ld8(query + ModelTraversal::kQueryHit) != 0;
    });
  }
  c.ret(12);
}

GUEST_FUNCTION(0x1F65B0, ModelItem_ForwardSlot10) {
  uint32_t a = c.arg(0);
  traversal_bound(c.g_ecx, [&](uint32_t o) {
    c.vcall(site(1), o, 10, a);
    return false;
  });
  c.ret(4);
}

// Slot 23 with a flag word of 0 (the third argument is not used).
GUEST_FUNCTION(0x1F6630, ModelItem_TraverseSlot23) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  uint32_t a = c.arg(1);
  {
    GuestLocal flags(c, 4, 4);
    st32(flags.addr(), 0);
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, m, flags.addr());
    uint32_t r = c.g_eax;
    traversal_objects(self, [&](uint32_t o) { c.vcall(site(2), o, 23, r, a, 0u); });
  }
  c.ret(12);
}

GUEST_FUNCTION(0x1F6690, ModelItem_TraverseSlot18) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, m, flags_slot);
  uint32_t r = c.g_eax;
  traversal_bound(self, [&](uint32_t o) {
    c.vcall(site(2), o, 18, r, a, ld32(flags_slot));
    return false;
  });
  c.ret(12);
}

// Every record object, then the item itself.
GUEST_FUNCTION(0x1F6720, ModelItem_ShowIfModel) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t visible = c.arg(1);
  traversal_objects(self, [&](uint32_t o) { c.vcall(site(1), o, 19, id, visible); });
  c.icall_this(site(2), guest_addr::SceneNode_SetEnabledForId, self, id, visible);
  c.ret(8);
}

GUEST_FUNCTION(0x1F6770, ModelItem_VisitWithCallback) {
  uint32_t self = c.g_ecx;
  uint32_t callback = c.arg(0);
  uint32_t context = c.arg(1);
  traversal_objects(self, [&](uint32_t o) { c.vcall(site(1), o, 22, callback, context); });
  c.icall_this(site(2), guest_addr::SceneNode_VisitTree, self, callback, context);
  c.ret(8);
}

GUEST_FUNCTION(0x1F67C0, ModelItem_ForwardSlot20) {
  uint32_t a = c.arg(0);
  traversal_objects(c.g_ecx, [&](uint32_t o) { c.vcall(site(1), o, 20, a); });
  c.ret(4);
}

GUEST_FUNCTION(0x1F6800, ModelItem_ForwardSlot21) {
  uint32_t a = c.arg(0);
  traversal_objects(c.g_ecx, [&](uint32_t o) { c.vcall(site(1), o, 21, a); });
  c.ret(4);
}

// The draw visit: the world matrix when the visit computes them; then, with flags | 0x40 and the
// item's render parameters combined with the parent's, slot 5 of the visible root-node objects
// and of the item's children. EAX = the OR of the answers.
GUEST_FUNCTION(0x1F74B0, ModelItem_Visit) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  uint32_t params = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  if ((ld32(guest_data::VisitMode) & 1) != 0)
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, m, flags_slot);
  uint32_t first_child = ld32(self + ModelItem::kChildren);
  uint32_t result = 0;
  if (first_child != 0 || ld32(self + ModelItem::kRootNodes) != 0) {
    st32(flags_slot, ld32(flags_slot) | ModelTraversal::kFlagsVisit);
    GuestLocal local(c, ModelTraversal::kRenderParamsSize, 4);
    st16(local.addr() + ModelTraversal::kRenderParamsFlags, 0);
    c.icall_cdecl(site(2), guest_addr::RenderParams_Combine, local.addr(),
                  self + ModelItem::kRenderParams, params);
    uint32_t w = self + ModelTraversal::kWorldMatrix;
    for (uint32_t node = ld32(self + ModelItem::kRootNodes); node != 0;
         node = ld32(node + ListNode::kNext)) {
      uint32_t o = node - ModelItem::kNode;
      if ((ld8(o + ModelItem::kFlags) & ModelTraversal::kVisible) == 0) continue;
      c.vcall(site(3), o, 5, w, local.addr(), ld32(flags_slot));
      result |= c.g_eax;
    }
    if (first_child != 0) {
      c.icall_cdecl(site(4), guest_addr::ItemList_BroadcastSlot5Any, w, local.addr(),
                    ld32(flags_slot), first_child - ModelItem::kNode);
      result |= c.g_eax;
    }
  }
  c.g_eax = result;
  c.ret(12);
}

// Slot 12 of the bound objects until one answers; unless flags bit 2, the answered node is then
// re-expressed through the item's local matrix. EAX = the answer or 0.
GUEST_FUNCTION(0x1F75A0, ModelItem_QueryAttachments) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t node = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t out = c.arg(3);
  uint32_t answer = 0;
  traversal_bound(self, [&](uint32_t o) {
    c.vcall(site(1), o, 12, a, node, flags, out);
    answer = c.g_eax;
    return answer != 0;
  });
  if (answer != 0 && (flags & ModelTraversal::kFlagsNoRebase) == 0) {
    GuestLocal matrix(c, ModelTraversal::kMatrixSize, 4);
    traversal_local_matrix(c, site(2), self, matrix.addr());
    c.icall_this(site(3), guest_addr::TransformRecord_ApplyMatrix, node, matrix.addr());
  }
  c.g_eax = answer;
  c.ret(16);
}

// Slot 11 of the bound objects; unless flags bit 2, the entries they added to the list are then
// re-expressed through the item's local matrix.
GUEST_FUNCTION(0x1F7670, ModelItem_CollectSlot11) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t list = c.arg(1);
  uint32_t flags = c.arg(2);
  int32_t before = lds32(list + ModelTraversal::kPointListCount);
  traversal_bound(self, [&](uint32_t o) {
    c.vcall(site(1), o, 11, a, list, flags);
    return false;
  });
  int32_t added = lds32(list + ModelTraversal::kPointListCount) - before;
  if ((flags & ModelTraversal::kFlagsNoRebase) == 0 && added > 0) {
    GuestLocal matrix(c, ModelTraversal::kMatrixSize, 4);
    traversal_local_matrix(c, site(2), self, matrix.addr());
    for (int32_t k = 0; k < added; ++k) {
      uint32_t entry = ld32(list + ModelTraversal::kPointListData) +
                       ModelTraversal::kPointSize * static_cast<uint32_t>(before + k);
      c.icall_this(site(3), guest_addr::TransformRecord_ApplyMatrix, entry, matrix.addr());
    }
  }
  c.ret(12);
}
