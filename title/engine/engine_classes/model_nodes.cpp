// The composite model node: instantiation in place (tagged sub-objects, then the children or
// the leaves of the box tree), the second broadcast, leaf numbering, unit counting and visiting;
// the two leaf methods of numbering and visiting; and the total of the meshes' entry deltas.
#include "title/engine/engine_classes/model_nodes.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"

// Sub-objects of the present tags 0 .. 4, each constructed in place by its class key and
// instantiated with (a, b); the context word first.
GUEST_FUNCTION(0x2363D0, TaggedObjects_Create) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  st32(self + ModelObject::kContext, ld32(a + ModelObject::kArgContextWord));
  for (uint32_t tag = 0; tag < ModelObject::kTagCount; ++tag) {
    if (!((ld8(self + ModelObject::kTags) >> tag) & 1u)) continue;
    c.icall_this(site(1), guest_addr::TaggedBlock_Find, self + ModelObject::kTags, tag);
    uint32_t data = c.g_eax;
    c.icall_cdecl(site(2), guest_addr::ClassRegistry_Create, data, ld32(data));
    c.vcall(site(3), data, ModelObject::kSlotInstantiate, a, b);
  }
  c.ret(8);
}

// Slot 2 of the object of every present tag, in tag order.
GUEST_FUNCTION(0x236420, TaggedObjects_BroadcastSlot2) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  for (uint32_t tag = 0; tag < ModelObject::kTagCount; ++tag) {
    if (!((ld8(self + ModelObject::kTags) >> tag) & 1u)) continue;
    c.icall_this(site(1), guest_addr::TaggedBlock_Find, self + ModelObject::kTags, tag);
    c.vcall(site(2), c.g_eax, ModelObject::kSlotBroadcast2, a, b);
  }
  c.ret(8);
}

// Every entry of a group: inner entries recurse into their child group, leaf entries construct
// their object in place and instantiate it. A misaligned group is corrupt data: the title stops.
GUEST_FUNCTION(0x236DE0, BoxTree_CreateLeaves) {
  uint32_t self = c.g_ecx;
  uint32_t group = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t b = c.arg(2);
  if (group % BoxTreeEntry::kGroupAlign != 0) {
    title_precondition_stop("BoxTree_CreateLeaves: box-tree group not 16-byte aligned", site.entry);
  }
  int32_t first = lds32(group + BoxTreeEntry::kCount);
  uint32_t n = static_cast<uint32_t>(first < 0 ? -first : first);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t entry = group + i * BoxTreeEntry::kSize;
    uint32_t target = entry + BoxTreeEntry::kTarget + ld32(entry + BoxTreeEntry::kTarget);
    if (lds32(entry + BoxTreeEntry::kCount) > 0) {
      c.call_this(site(1), BoxTree_CreateLeaves, self, target, a, b);
    } else {
      c.icall_cdecl(site(2), guest_addr::ClassRegistry_Create, target, ld32(target));
      c.vcall(site(3), target, ModelObject::kSlotInstantiate, a, b);
    }
  }
  c.ret(12);
}

// Slot 1 of the composite: the tagged sub-objects, then the box tree's leaves when there is a
// tree, else every child by the +92 list (the count read again after each child).
GUEST_FUNCTION(0x236F40, ModelNode_Instantiate) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.call_this(site(1), TaggedObjects_Create, self, a, b);
  if (ld32(self + ModelNode::kChildCount) != 0 && ld32(self + ModelNode::kBoxTree) != 0) {
    uint32_t tree = self + ModelNode::kBoxTree + ld32(self + ModelNode::kBoxTree);
    c.call_this(site(2), BoxTree_CreateLeaves, self, tree, a, b);
  } else {
    for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
      uint32_t child = model_node_child(self, k);
      c.icall_cdecl(site(3), guest_addr::ClassRegistry_Create, child, ld32(child));
      c.vcall(site(4), child, ModelObject::kSlotInstantiate, a, b);
    }
  }
  c.ret(8);
}

// Slot 2 of the composite: every child, then the tagged sub-objects.
GUEST_FUNCTION(0x236570, ModelNode_BroadcastSlot2) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
    c.vcall(site(1), model_node_child(self, k), ModelObject::kSlotBroadcast2, a, b);
  }
  c.call_this(site(2), TaggedObjects_BroadcastSlot2, self, a, b);
  c.ret(8);
}

// Numbers the object's leaves from a counter at 0 and keeps the count at +80; a call that
// cannot be made leaves 0 there.
GUEST_FUNCTION(0x235FF0, Object_QuerySlot14Short) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal counter(c, 4);
    st32(counter.addr(), 0);
    c.vcall(site(1), self, ModelObject::kSlotNumberLeaves, counter.addr());
    st16(self + ModelObject::kLeafCount, static_cast<uint16_t>(c.g_eax));
  }
  c.ret(0);
}

// Slot 14 of a leaf: takes the counter's number and moves the counter on.
GUEST_FUNCTION(0x236010, ModelLeaf_NumberSelf) {
  uint32_t self = c.g_ecx;
  uint32_t counter = c.arg(0);
  uint16_t n = ld16(counter);
  st16(self + ModelObject::kLeafNumber, n);
  st16(counter, static_cast<uint16_t>(n + 1));
  c.set_ax(1);
  c.ret(4);
}

// Slot 14 of the composite: numbered once; the leaf count is the sum of the children's.
GUEST_FUNCTION(0x2365C0, ModelNode_NumberLeaves) {
  uint32_t self = c.g_ecx;
  uint32_t counter = c.arg(0);
  if (ld16(self + ModelObject::kLeafCount) == 0) {
    for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
      c.vcall(site(1), model_node_child(self, k), ModelObject::kSlotNumberLeaves, counter);
      st16(self + ModelObject::kLeafCount,
           static_cast<uint16_t>(ld16(self + ModelObject::kLeafCount) + c.ax()));
    }
  }
  c.set_ax(ld16(self + ModelObject::kLeafCount));
  c.ret(4);
}

// Slot 12 of the composite: the children's unit counts summed.
GUEST_FUNCTION(0x236620, ModelNode_CountUnits) {
  uint32_t self = c.g_ecx;
  uint32_t sum = 0;
  for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
    c.vcall(site(1), model_node_child(self, k), ModelObject::kSlotCountUnits);
    sum += c.g_eax;
  }
  c.g_eax = sum;
  c.ret(0);
}

// Slot 8 of the composite: the callback on the node (context 0), then every child with its
// per-leaf record (0 without a base); the results ORed.
GUEST_FUNCTION(0x2367B0, ModelNode_Visit) {
  uint32_t self = c.g_ecx;
  uint32_t callback = c.arg(0);
  uint32_t base = c.arg(1);
  c.icall_cdecl(site(1), callback, self, 0u);
  uint32_t r = c.g_eax;
  for (uint32_t k = 0; k < ld32(self + ModelNode::kChildCount); ++k) {
    uint32_t child = model_node_child(self, k);
    uint32_t record = model_leaf_record(base, child);
    c.vcall(site(2), child, ModelObject::kSlotVisit, callback, record);
    r |= c.g_eax;
  }
  c.g_eax = r;
  c.ret(8);
}

// Slot 8 of a leaf: the callback's answer for this object.
GUEST_FUNCTION(0x236070, ModelLeaf_Visit) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), c.arg(0), self, c.arg(1));
  c.ret(8);
}

// Visit callback: adds a mesh's entry total less its word +124 to the running total.
GUEST_FUNCTION(0x236460, MeshCallback_AddEntryDelta) {
  uint32_t object = c.arg(0);
  c.vcall(site(1), object, 0);
  if (class_chain_contains(c.g_eax, guest_data::Mesh_TypeDescriptor)) {
    c.icall_this(site(2), guest_addr::MeshBlock_TotalTriangleCount, object);
    st32(guest_data::EntryDeltaSum,
         ld32(guest_data::EntryDeltaSum) + (c.g_eax - ld32(object + ModelMesh::kEntryBase)));
  }
  c.g_eax = 0;
  c.ret(0);
}

// The entry deltas of every mesh of the tree, totalled through a visit.
GUEST_FUNCTION(0x2364A0, ModelObject_SumEntryDelta) {
  uint32_t self = c.g_ecx;
  st32(guest_data::EntryDeltaSum, 0);
  c.vcall(site(1), self, ModelObject::kSlotVisit, guest_addr::MeshCallback_AddEntryDelta, 0u);
  c.g_eax = ld32(guest_data::EntryDeltaSum);
  c.ret(0);
}
