// Building a SmallObject's node table at once (a measuring walk over its package's node entries,
// one arena and one pointer array, a creating walk that constructs and sets up each node in place,
// with the save-data reservation in the BitStream), and releasing and freeing it again. The walk
// state lives in globals: one table is built or released at a time.
#include "title/game/object_core/node_table.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/object_factory.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// What the template resolution hands back: {&node bytes, &set-up routine, template}.
namespace ResolvedTemplate {
inline constexpr uint32_t kNodeBytes = 0;
inline constexpr uint32_t kSetup = 4;
inline constexpr uint32_t kTemplate = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace ResolvedTemplate

// The two totals the measuring walk writes for the build.
namespace MeasuredSizes {
inline constexpr uint32_t kSaveBytes = 0;
inline constexpr uint32_t kNodeBytes = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace MeasuredSizes

void node_build_add(uint32_t global, uint32_t amount) { st32(global, ld32(global) + amount); }

// A node's share of the save data: its bytes plus the presence bit's unit, none without bytes.
uint32_t node_build_save_share(uint32_t tmpl) {
  uint32_t bytes = ld32(tmpl + ObjectTemplate::kSaveSize);
  return bytes != 0 ? bytes + 1 : 0;
}

uint32_t node_build_count_pending(uint32_t count, uint32_t array) {
  uint32_t pending = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    uint32_t node = ld32(array + 4 * static_cast<uint32_t>(i));
    if (lds32(node + ResourceNode::kLoadState) == ResourceNode::kLoadStateLoading &&
        (ld8(node + ResourceNode::kFlags) & ResourceNode::kFlagLoadFrozen) == 0) {
      ++pending;
    }
  }
  return pending;
}

}  // namespace

// EAX = this, ECX = 0.
GUEST_FUNCTION(0x29AD0, NodeTable_Construct) {
  uint32_t self = c.g_ecx;
  guest_fill32(self, 0u, NodeTable::kSize / 4);
  c.g_eax = self;
  c.g_ecx = 0;
  c.ret(0);
}

// EAX = the nodes still loading whose loads are not frozen.
GUEST_FUNCTION(0x29880, NodeTable_CountPendingLoads) {
  uint32_t self = c.g_ecx;
  c.g_eax = node_build_count_pending(ld32(self + NodeTable::kCount), ld32(self + NodeTable::kNodes));
  c.ret(0);
}

// The same loop with the count in ECX and the pointer array in EDX.
GUEST_FUNCTION(0x29886, NodeTable_CountPendingLoads_Entry29886) {
  c.g_eax = node_build_count_pending(c.g_ecx, c.g_edx);
  c.ret(0);
}

// (out, entry, packageData): out = {T + 28, T + 8, T} for the entry's template T (the first
// template when its key pair has none); EAX = out.
GUEST_FUNCTION(0x298B0, NodeTable_ResolveTemplate) {
  uint32_t out = c.arg(0);
  uint32_t entry = c.arg(1);
  uint32_t data = c.arg(2);
  uint32_t section = guest_self_relative(data + PackageNodeSection::kSectionInData);
  uint32_t keys = guest_self_relative(section + PackageNodeSection::kKeyTable);
  uint32_t key = keys + ld16(entry + NodePlacementRecord::kKeyIndex) * PackageNodeSection::kKeyEntrySize;
  c.icall_cdecl(site(1), guest_addr::ObjectFactory_FindTemplate, ld32(key + ObjectKeyPair::kKey41),
                ld32(key + ObjectKeyPair::kKey42));
  uint32_t tmpl = c.g_eax;
  if (tmpl == 0) tmpl = ld32(guest_data::ObjectTemplates);
  st32(out + ResolvedTemplate::kNodeBytes, tmpl + ObjectTemplate::kNodeSize);
  st32(out + ResolvedTemplate::kSetup, tmpl + ObjectTemplate::kNodeSetup);
  st32(out + ResolvedTemplate::kTemplate, tmpl);
  c.g_eax = out;
  c.ret(0);
}

namespace {

uint32_t node_build_resolve(GuestContext& c, uint32_t ret, uint32_t entry) {
  GuestLocal out(c, ResolvedTemplate::kSize, 4);
  c.call_cdecl(ret, NodeTable_ResolveTemplate, out.addr(), entry, ld32(guest_data::NodeBuildPackageData));
  return ld32(out + ResolvedTemplate::kTemplate);
}

}  // namespace

// (entry): the measuring walk's step.
GUEST_FUNCTION(0x29910, NodeTable_MeasureNode) {
  uint32_t tmpl = node_build_resolve(c, site(1), c.arg(0));
  uint32_t bytes = ld32(tmpl + ObjectTemplate::kNodeSize);
  if ((bytes & 3) != 0) title_precondition_stop("NodeTable_MeasureNode: node size not a multiple of 4", site.entry);
  node_build_add(guest_data::NodeArenaOffset, bytes);
  node_build_add(guest_data::NodeSaveOffset, node_build_save_share(tmpl));
  node_build_add(guest_data::NodeBuildIndex, 1);
  c.ret(0);
}

// (entry): the creating walk's step: the next node constructed in place, set up and made idle.
GUEST_FUNCTION(0x29980, NodeTable_CreateNode) {
  uint32_t tmpl = node_build_resolve(c, site(1), c.arg(0));
  uint32_t node = ld32(guest_data::NodeArenaBase) + ld32(guest_data::NodeArenaOffset);
  uint32_t table = ld32(guest_data::NodeBuildTable);
  uint32_t index = ld32(guest_data::NodeBuildIndex);
  st32(ld32(table + NodeTable::kNodes) + 4 * index, node);
  c.icall_cdecl(site(2), ld32(tmpl + ObjectTemplate::kNodeConstruct), node);
  uint32_t save = ResourceNode::kNoSaveSlot;
  c.vcall(site(3), ld32(guest_data::NodeBuildOwner), SmallObjectLists::kSlotKeepsSaveData);
  if (c.g_eax != 0 && ld32(tmpl + ObjectTemplate::kSaveSize) != 0) {
    save = ld32(ld32(table + NodeTable::kSaveSlot) + NodeSaveSlot::kOffset) + ld32(guest_data::NodeSaveOffset);
  }
  c.icall_this(site(4), guest_addr::ResourceNode_Setup, node, tmpl, ld32(guest_data::NodeBuildIndex),
               ld32(guest_data::NodeBuildOwner), save);
  st32(node + ResourceNode::kLoadState, ResourceNode::kLoadStateIdle);
  c.icall_cdecl(site(5), ld32(tmpl + ObjectTemplate::kNodeSetup), node);
  node_build_add(guest_data::NodeBuildIndex, 1);
  node_build_add(guest_data::NodeArenaOffset, ld32(tmpl + ObjectTemplate::kNodeSize));
  node_build_add(guest_data::NodeSaveOffset, node_build_save_share(tmpl));
  c.ret(0);
}

// (entry): the destroying walk's step: the node told, its state saved, destroyed in place.
GUEST_FUNCTION(0x29A60, NodeTable_DestroyNode) {
  uint32_t tmpl = node_build_resolve(c, site(1), c.arg(0));
  uint32_t node = ld32(guest_data::NodeArenaBase) + ld32(guest_data::NodeArenaOffset);
  c.vcall(site(2), node, NodeTable::kSlotBeforeDestroy);
  c.icall_this(site(3), guest_addr::ResourceNode_SaveState, node);
  c.icall_cdecl(site(4), ld32(tmpl + ObjectTemplate::kNodeDestroy), node);
  node_build_add(guest_data::NodeBuildIndex, 1);
  node_build_add(guest_data::NodeArenaOffset, ld32(tmpl + ObjectTemplate::kNodeSize));
  c.ret(0);
}

// (outSaveBytes, outNodeBytes): the measuring walk over the owner's node entries.
GUEST_FUNCTION(0x29B00, NodeTable_Measure) {
  uint32_t self = c.g_ecx;
  uint32_t out_save = c.arg(0);
  uint32_t out_nodes = c.arg(1);
  st32(guest_data::NodeSaveOffset, 0);
  st32(guest_data::NodeArenaOffset, 0);
  st32(guest_data::NodeBuildIndex, 0);
  uint32_t owner = ld32(self + NodeTable::kOwner);
  uint32_t package = ld32(owner + SmallObjectLists::kPackageResource);
  st32(guest_data::NodeBuildOwner, owner);
  c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
  st32(guest_data::NodeBuildPackageData, c.g_eax);
  st32(guest_data::NodeBuildTable, self);
  c.icall_this(site(2), guest_addr::PackageResource_ForEachNodeEntry, package, guest_addr::NodeTable_MeasureNode);
  st32(out_save, ld32(guest_data::NodeSaveOffset));
  st32(out_nodes, ld32(guest_data::NodeArenaOffset));
  c.ret(8);
}

// Measures, settles the save-data reservation, allocates the pointer array and the arena, and
// creates every node in package order.
GUEST_FUNCTION(0x29B60, NodeTable_BuildNodes) {
  uint32_t self = c.g_ecx;
  uint32_t save_bytes, node_bytes;
  {
    GuestLocal sizes(c, MeasuredSizes::kSize, 4);
    c.call_this(site(1), NodeTable_Measure, self, sizes + MeasuredSizes::kSaveBytes, sizes + MeasuredSizes::kNodeBytes);
    save_bytes = ld32(sizes + MeasuredSizes::kSaveBytes);
    node_bytes = ld32(sizes + MeasuredSizes::kNodeBytes);
  }
  uint32_t owner = ld32(self + NodeTable::kOwner);
  c.vcall(site(2), owner, SmallObjectLists::kSlotKeepsSaveData);
  if (c.g_eax != 0) {
    uint32_t slot = ld32(self + NodeTable::kSaveSlot);
    uint32_t record = ld32(owner + SmallObjectLists::kRecord);
    uint32_t fixed = ld32(owner + SmallObjectLists::kFixedSaveSize);
    if (ld32(slot + NodeSaveSlot::kOffset) != ResourceNode::kNoSaveSlot) {
      uint32_t reserved = ld32(record + SmallObjectRecord::kSaveSize);
      if (reserved != save_bytes && reserved != fixed) {
        title_precondition_stop("NodeTable_BuildNodes: reserved save size matches neither measure", site.entry);
      }
    } else if (fixed == 0) {
      st32(record + SmallObjectRecord::kSaveSize, save_bytes);
      c.icall_this(site(3), guest_addr::ObjectFactory_GetBitStream, guest_data::ObjectFactory);
      c.icall_this(site(4), guest_addr::BitStream_AllocBits, c.g_eax, save_bytes);
      st32(slot + NodeSaveSlot::kOffset, c.g_eax);
    } else {
      c.icall_this(site(5), guest_addr::ObjectFactory_GetBitStream, guest_data::ObjectFactory);
      c.icall_this(site(6), guest_addr::BitStream_AllocBits, c.g_eax, fixed);
      st32(slot + NodeSaveSlot::kOffset, c.g_eax);
      st32(record + SmallObjectRecord::kSaveSize, fixed);
    }
  }
  if (ld32(self + NodeTable::kNodes) != 0 || ld32(self + NodeTable::kArena) != 0) {
    title_precondition_stop("NodeTable_BuildNodes: the table is already built", site.entry);
  }
  uint32_t package = ld32(owner + SmallObjectLists::kPackageResource);
  c.icall_this(site(7), guest_addr::PackageResource_NodeEntryCount, package);
  uint32_t count = c.g_eax;
  st32(self + NodeTable::kCount, count);
  if (count != 0) {
    if (ld32(self + NodeTable::kBitArray + NodeTable::kBitArrayCount) == 0) {
      c.icall_this(site(8), guest_addr::BitArray_Allocate, self + NodeTable::kBitArray, count, NodeTable::kBitsPerNode);
    }
    c.icall_cdecl(site(9), guest_addr::MemAlloc, 4 * count, 0u);
    st32(self + NodeTable::kNodes, c.g_eax);
    if (c.g_eax == 0) title_precondition_stop("NodeTable_BuildNodes: no pointer array", site.entry);
    c.icall_cdecl(site(10), guest_addr::MemAlloc, node_bytes, 0u);
    st32(self + NodeTable::kArena, c.g_eax);
    if (c.g_eax == 0) title_precondition_stop("NodeTable_BuildNodes: no node arena", site.entry);
    st32(guest_data::NodeArenaBase, ld32(self + NodeTable::kArena));
    st32(guest_data::NodeArenaOffset, 0);
    st32(guest_data::NodeSaveOffset, 0);
    st32(guest_data::NodeBuildIndex, 0);
    c.icall_this(site(11), guest_addr::PackageResource_ForEachNodeEntry, package, guest_addr::NodeTable_CreateNode);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x29D20, NodeTable_CreateNodes) {
  uint32_t self = c.g_ecx;
  if (ld32(self + NodeTable::kNodes) != 0 || ld32(self + NodeTable::kArena) != 0) {
    title_precondition_stop("NodeTable_CreateNodes: the table is already built", site.entry);
  }
  c.call_this(site(1), NodeTable_BuildNodes, self);
  c.ret(0);
}

// Every node destroyed in place and the arena and the pointer array freed; count 0.
GUEST_FUNCTION(0x29CB0, NodeTable_FreeNodes) {
  uint32_t self = c.g_ecx;
  uint32_t arena = ld32(self + NodeTable::kArena);
  if (arena != 0) {
    uint32_t package = ld32(ld32(self + NodeTable::kOwner) + SmallObjectLists::kPackageResource);
    c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
    st32(guest_data::NodeBuildPackageData, c.g_eax);
    st32(guest_data::NodeArenaBase, arena);
    st32(guest_data::NodeArenaOffset, 0);
    st32(guest_data::NodeBuildIndex, 0);
    c.icall_this(site(2), guest_addr::PackageResource_ForEachNodeEntry, package, guest_addr::NodeTable_DestroyNode);
    c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + NodeTable::kArena));
    st32(self + NodeTable::kArena, 0);
    c.icall_cdecl(site(4), guest_addr::MemFree, ld32(self + NodeTable::kNodes));
    st32(self + NodeTable::kNodes, 0);
  }
  if (ld32(self + NodeTable::kNodes) != 0) {
    title_precondition_stop("NodeTable_FreeNodes: a pointer array without an arena", site.entry);
  }
  st32(self + NodeTable::kCount, 0);
  c.ret(0);
}

// Loading and loaded nodes unloaded, idle nodes released, then every node freed.
GUEST_FUNCTION(0x29D40, NodeTable_DestroyNodes) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::NodeTable_UnloadAll, self);
  int32_t count = lds32(self + NodeTable::kCount);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t node = ld32(ld32(self + NodeTable::kNodes) + 4 * static_cast<uint32_t>(i));
    int32_t state = lds32(node + ResourceNode::kLoadState);
    if (state == ResourceNode::kLoadStateIdle) {
      st32(node + ResourceNode::kLoadState, ResourceNode::kLoadStateReleased);
    } else if (state != ResourceNode::kLoadStateReleased) {
      title_precondition_stop("NodeTable_DestroyNodes: a node neither idle nor released", site.entry);
    }
  }
  c.call_this(site(2), NodeTable_FreeNodes, self);
  c.ret(0);
}
