// The node table's binding to its SmallObject, its getters, the lookups of nodes by kind and key
// pair, and the passes over all its nodes.
#include "title/game/object_core/node_table.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/model_query.h"
#include "title/game/object_core/object_factory.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace {

uint32_t node_table_node(uint32_t table, uint32_t index) {
  return ld32(ld32(table + NodeTable::kNodes) + 4 * index);
}

}  // namespace

// (registry index).
GUEST_FUNCTION(0x29580, NodeTable_Bind) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  st32(self + NodeTable::kFlags, 0);
  st32(self + NodeTable::kCount, 0);
  st32(self + NodeTable::kNodes, 0);
  st32(self + NodeTable::kArena, 0);
  st32(self + NodeTable::kOwner, ld32(guest_data::SmallObjectRegistry + 4 * index));
  st32(self + NodeTable::kSaveSlot,
       guest_data::SmallObjectRecords + index * SmallObjectRecord::kSize + SmallObjectRecord::kSaveOffset);
  c.ret(4);
}

// (index); EAX = the node.
GUEST_FUNCTION(0x29570, NodeTable_Get) {
  c.g_eax = node_table_node(c.g_ecx, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x295B0, NodeTable_GetPackageKey) {
  c.g_eax = ld32(ld32(c.g_ecx + NodeTable::kOwner) + SmallObjectLists::kPackageKey);
  c.ret(0);
}

GUEST_FUNCTION(0x295C0, NodeTable_GetSaveOffset) {
  c.g_eax = ld32(ld32(c.g_ecx + NodeTable::kSaveSlot) + NodeSaveSlot::kOffset);
  c.ret(0);
}

GUEST_FUNCTION(0x295D0, NodeTable_GetSaveSize) {
  c.g_eax = ld32(ld32(c.g_ecx + NodeTable::kSaveSlot) + NodeSaveSlot::kSize);
  c.ret(0);
}

// (value); EAX = the first node of kind 0x41000003 whose word 0 is value (-1: any), or 0.
GUEST_FUNCTION(0x29520, NodeTable_FindKind3) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  int32_t count = lds32(self + NodeTable::kCount);
  uint32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t node = node_table_node(self, static_cast<uint32_t>(i));
    uint32_t tmpl = ld32(node + ResourceNode::kTemplate);
    if (ld32(tmpl + ObjectTemplate::kKey41) != NodeTable::kKind3) continue;
    if (value == NodeTable::kAnyWord || ld32(node + ResourceNode::kQuery + ModelQuery::kWords) == value) {
      found = node;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (key41, key42, after); EAX = the index of the next node behind `after` whose template has the
// pair (key42 -1 or the wildcard: any variant), or -1.
GUEST_FUNCTION(0x295E0, NodeTable_FindNextByKeys) {
  uint32_t self = c.g_ecx;
  uint32_t key41 = c.arg(0);
  uint32_t key42 = c.arg(1);
  int32_t after = static_cast<int32_t>(c.arg(2));
  if (key42 == ObjectFactory::kAnyVariantAsNone) key42 = ObjectKeyPair::kAnyKey42;
  int32_t count = lds32(self + NodeTable::kCount);
  uint32_t found = NodeTable::kNotFound;
  if (after < count - 1) {
    for (int32_t i = after + 1; i < count; ++i) {
      uint32_t tmpl = ld32(node_table_node(self, static_cast<uint32_t>(i)) + ResourceNode::kTemplate);
      if (ld32(tmpl + ObjectTemplate::kKey41) == key41 &&
          (key42 == ObjectKeyPair::kAnyKey42 || ld32(tmpl + ObjectTemplate::kKey42) == key42)) {
        found = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  c.g_eax = found;
  c.ret(12);
}

// (a, b): slot 9 of every node present.
GUEST_FUNCTION(0x29640, NodeTable_BroadcastSlot9) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  int32_t count = lds32(self + NodeTable::kCount);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t node = node_table_node(self, static_cast<uint32_t>(i));
    if (node != 0) c.vcall(site(1), node, ResourceNode::kSlotBroadcast9, a, b);
  }
  c.ret(8);
}

// Every node's state saved, when the owner keeps save data and the nodes are built.
GUEST_FUNCTION(0x29680, NodeTable_SaveAll) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), ld32(self + NodeTable::kOwner), SmallObjectLists::kSlotKeepsSaveData);
  if (c.g_eax != 0 && ld32(self + NodeTable::kNodes) != 0 && ld32(self + NodeTable::kArena) != 0) {
    int32_t count = lds32(self + NodeTable::kCount);
    for (int32_t i = 0; i < count; ++i) {
      c.icall_this(site(2), guest_addr::ResourceNode_SaveState, node_table_node(self, static_cast<uint32_t>(i)));
    }
  }
  c.ret(0);
}

// Every node that is loading or loaded gets unloaded.
GUEST_FUNCTION(0x296C0, NodeTable_UnloadAll) {
  uint32_t self = c.g_ecx;
  int32_t count = lds32(self + NodeTable::kCount);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t node = node_table_node(self, static_cast<uint32_t>(i));
    uint32_t state = ld32(node + ResourceNode::kLoadState);
    if (state == ResourceNode::kLoadStateLoading || state == ResourceNode::kLoadStateLoaded) {
      c.icall_this(site(1), guest_addr::ResourceNode_Unload, node, 0u);
    }
  }
  c.ret(0);
}
