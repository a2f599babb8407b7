// A resource node's children, readiness and object: starting the loads a node needs (its type
// package reference and its children), the readiness and activity queries over the node and its
// children, creating and releasing the node's object, and walking its children. The three visit
// stamps keep each pass from visiting a node twice.
#include "title/game/object_core/resource_node.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/model_query.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

bool node_has_children(uint32_t node) {
  return (ld32(node + ResourceNode::kOptions) & ResourceNode::kOptionHasChildren) != 0;
}

bool node_holds_type_reference(uint32_t node) {
  return (ld16(node + ResourceNode::kFlags) & ResourceNode::kFlagTypeReference) != 0 &&
         ld32(node + ResourceNode::kTypePackage) != 0;
}

int16_t node_child_index(uint32_t node, uint32_t slot) {
  return lds16(node + ResourceNode::kChildren + 2 * slot);
}

// The node of the owner's table at `index`.
uint32_t node_child(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t node, int16_t index) {
  c.icall_this(ret1, guest_addr::SmallObject_GetMember240, ld32(node + ResourceNode::kOwner));
  c.icall_this(ret2, guest_addr::NodeTable_Get, c.g_eax, static_cast<uint32_t>(static_cast<int32_t>(index)));
  return c.g_eax;
}

void node_stamp_advance(uint32_t stamp) { st32(stamp, ld32(stamp) + 1); }

bool node_range_below_zero(uint32_t node) {
  return ldf32(node + ResourceNode::kRange) < ldf32(guest_data::FloatZero);
}

}  // namespace

// EAX = 3 or 4: the activity answer of slot 7, after a new active pass begins.
GUEST_FUNCTION(0x28486, ResourceNode_StateFromActivity_Entry28486) {
  uint32_t self = c.g_ecx;
  node_stamp_advance(guest_data::NodeActiveStamp);
  c.vcall(site(1), self, ResourceNode::kSlotActivity7);
  c.g_eax = c.g_eax != 0 ? 3 : 4;
  c.ret(0);
}

// EAX = 4 for a node with a negative range, otherwise as the entry behind the range test.
GUEST_FUNCTION(0x28470, ResourceNode_StateFromActivity) {
  if (node_range_below_zero(c.g_ecx)) {
    c.g_eax = 4;
    c.ret(0);
    return;
  }
  ResourceNode_StateFromActivity_Entry28486();
}

// EAX = 1 or 4 from slot 5; a 0 answer drops flag 0x400.
GUEST_FUNCTION(0x28420, ResourceNode_StateFromSlot5) {
  uint32_t self = c.g_ecx;
  uint32_t answer = 4;
  if (!node_range_below_zero(self)) {
    c.vcall(site(1), self, ResourceNode::kSlotActivity5);
    if (c.g_eax != 0) {
      answer = (ld16(self + ResourceNode::kFlags) & ResourceNode::kFlagSlot5Held) != 0 ? 4 : 1;
    } else {
      st16(self + ResourceNode::kFlags, ld16(self + ResourceNode::kFlags) & ~ResourceNode::kFlagSlot5Held);
    }
  }
  c.g_eax = answer;
  c.ret(0);
}

// (callback, data, recurse); EAX = the sum of the positive answers, or the complement of the
// index of the child whose answer stopped the walk.
GUEST_FUNCTION(0x288C0, ResourceNode_ForEachChild) {
  uint32_t self = c.g_ecx;
  uint32_t callback = c.arg(0);
  uint32_t data = c.arg(1);
  uint32_t recurse = c.arg(2);
  int32_t sum = 0;
  for (uint32_t slot = 0; slot < ModelQuery::kChildCount; ++slot) {
    int16_t n = node_child_index(self, slot);
    if (n < 0) continue;
    uint32_t child = node_child(c, site(1), site(2), self, n);
    if (ld32(child + ResourceNode::kWalkStamp) == ld32(guest_data::NodeWalkStamp)) continue;
    c.icall_cdecl(site(3), callback, child, data);
    int32_t r = static_cast<int32_t>(c.g_eax);
    st32(child + ResourceNode::kWalkStamp, ld32(guest_data::NodeWalkStamp));
    if (r < 0) {
      sum = -1 - n;
      break;
    }
    if (r > 0) sum += r;
    if (recurse != 0) {
      c.call_this(site(4), ResourceNode_ForEachChild, child, callback, data, recurse);
      int32_t r2 = static_cast<int32_t>(c.g_eax);
      if (r2 < 0) {
        sum = r2;
        break;
      }
      if (r2 > 0) sum += r2;
    }
  }
  c.g_eax = static_cast<uint32_t>(sum);
  c.ret(12);
}

// (callback, data, recurse): a new walk pass over the children.
GUEST_FUNCTION(0x28990, ResourceNode_WalkChildren) {
  node_stamp_advance(guest_data::NodeWalkStamp);
  ResourceNode_ForEachChild();
}

// Every loaded child back to idle, told through its unload hook.
GUEST_FUNCTION(0x289A0, ResourceNode_UnloadChildren) {
  uint32_t self = c.g_ecx;
  for (uint32_t slot = 0; slot < ModelQuery::kChildCount; ++slot) {
    int16_t n = node_child_index(self, slot);
    if (n < 0) continue;
    uint32_t child = node_child(c, site(1), site(2), self, n);
    if (lds32(child + ResourceNode::kLoadState) == ResourceNode::kLoadStateLoaded) {
      st32(child + ResourceNode::kLoadState, ResourceNode::kLoadStateIdle);
      c.vcall(site(3), child, ResourceNode::kSlotUnloadHook, 0u);
    }
  }
  c.ret(0);
}

// EAX = 1 when every loaded child not yet seen in this active pass answers slot 7, else 0.
GUEST_FUNCTION(0x289F0, ResourceNode_AreChildrenActive) {
  uint32_t self = c.g_ecx;
  st32(self + ResourceNode::kActiveStamp, ld32(guest_data::NodeActiveStamp));
  uint32_t answer = 1;
  for (uint32_t slot = 0; slot < ModelQuery::kChildCount; ++slot) {
    int16_t n = node_child_index(self, slot);
    if (n < 0) continue;
    uint32_t child = node_child(c, site(1), site(2), self, n);
    if (ld32(child + ResourceNode::kActiveStamp) == ld32(guest_data::NodeActiveStamp)) continue;
    if (lds32(child + ResourceNode::kLoadState) != ResourceNode::kLoadStateLoaded) continue;
    c.vcall(site(3), child, ResourceNode::kSlotActivity7);
    if (c.g_eax == 0) {
      answer = 0;
      break;
    }
  }
  c.g_eax = answer;
  c.ret(0);
}

// EAX = 1 when slot 6 agrees, slot 5 does not, and the children (if any) are active.
GUEST_FUNCTION(0x291E0, ResourceNode_IsActive) {
  uint32_t self = c.g_ecx;
  uint32_t answer = 0;
  c.vcall(site(1), self, ResourceNode::kSlotActivity6);
  if (c.g_eax != 0) {
    c.vcall(site(2), self, ResourceNode::kSlotActivity5);
    if (c.g_eax == 0) {
      answer = 1;
      if (node_has_children(self)) {
        c.call_this(site(3), ResourceNode_AreChildrenActive, self);
        answer = c.g_eax;
      }
    }
  }
  c.g_eax = answer;
  c.ret(0);
}

// EAX = 2 while a child is still loading, else 3: idle children start loading.
GUEST_FUNCTION(0x29220, ResourceNode_LoadChildren) {
  uint32_t self = c.g_ecx;
  uint32_t loading = 0;
  for (uint32_t slot = 0; slot < ModelQuery::kChildCount; ++slot) {
    int16_t n = node_child_index(self, slot);
    if (n < 0) continue;
    uint32_t child = node_child(c, site(1), site(2), self, n);
    if (lds32(child + ResourceNode::kLoadState) != ResourceNode::kLoadStateIdle) continue;
    c.icall_this(site(3), guest_addr::ResourceNode_Load, child, 0u);
    if (lds32(child + ResourceNode::kLoadState) == ResourceNode::kLoadStateLoading) ++loading;
  }
  c.g_eax = loading != 0 ? 2 : 3;
  c.ret(0);
}

// EAX = 4 while children are loading, else 2; the type package reference is taken first.
GUEST_FUNCTION(0x292B0, ResourceNode_BeginLoad) {
  uint32_t self = c.g_ecx;
  if (node_holds_type_reference(self)) {
    st16(self + ResourceNode::kRetryCount, static_cast<uint16_t>(ld16(self + ResourceNode::kRetryCount) + 1));
    c.icall_this(site(1), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
                 ld32(self + ResourceNode::kTypeKey));
  }
  uint32_t answer = 2;
  if (node_has_children(self)) {
    c.call_this(site(2), ResourceNode_LoadChildren, self);
    if (c.g_eax == 2) answer = 4;
  }
  c.g_eax = answer;
  c.ret(0);
}

// (unused); EAX = 1 when the type package is loaded and every child not yet seen in this ready
// pass answers slot 12, else 0.
GUEST_FUNCTION(0x28EA0, ResourceNode_IsReady) {
  uint32_t self = c.g_ecx;
  st32(self + ResourceNode::kReadyStamp, ld32(guest_data::NodeReadyStamp));
  if (node_holds_type_reference(self)) {
    uint32_t package = ld32(self + ResourceNode::kTypePackage);
    c.icall_this(site(1), guest_addr::AssetRefManager_FindPackageEntryByRecord, guest_data::AssetRefManager,
                 package);
    if (c.g_eax != 0 && ld32(package + NodeTypePackage::kLoadedRoot) == 0) {
      st16(self + ResourceNode::kRetryCount, static_cast<uint16_t>(ld16(self + ResourceNode::kRetryCount) + 1));
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  st16(self + ResourceNode::kRetryCount, 0);
  uint32_t answer = 1;
  if (node_has_children(self)) {
    for (uint32_t slot = 0; slot < ModelQuery::kChildCount; ++slot) {
      int16_t n = node_child_index(self, slot);
      if (n < 0) continue;
      uint32_t child = node_child(c, site(2), site(3), self, n);
      if (child == 0) continue;
      if (ld32(child + ResourceNode::kReadyStamp) == ld32(guest_data::NodeReadyStamp)) continue;
      c.vcall(site(4), child, ResourceNode::kSlotReady, 0u);
      if (c.g_eax == 0) {
        answer = 0;
        break;
      }
    }
  }
  c.g_eax = answer;
  c.ret(4);
}

// (unused); EAX = 2 when the node's object runs, 0 while it or the node is not ready, -1 when the
// object could not be made.
GUEST_FUNCTION(0x28F70, ResourceNode_EnsureObject) {
  uint32_t self = c.g_ecx;
  node_stamp_advance(guest_data::NodeReadyStamp);
  c.vcall(site(1), self, ResourceNode::kSlotReady, 1u);
  if (c.g_eax == 0) {
    c.ret(4);
    return;
  }
  uint32_t obj = ld32(self + ResourceNode::kObject);
  if (obj == 0) {
    c.icall_this(site(2), guest_addr::ObjectFactory_CreateFromTemplate, guest_data::ObjectFactory,
                 ld32(self + ResourceNode::kTemplate), self, 0u, 0u, 0u);
    obj = c.g_eax;
    st32(self + ResourceNode::kObject, obj);
    if (obj == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(4);
      return;
    }
  }
  c.g_eax = ld32(obj + RegisteredObject::kLifeState) == RegisteredObject::kLifeRunning ? 2 : 0;
  c.ret(4);
}

// (keepChildren); EAX = 5: the object destroyed, the type package reference given back, and the
// children unloaded unless kept.
GUEST_FUNCTION(0x28FF0, ResourceNode_ReleaseObject) {
  uint32_t self = c.g_ecx;
  uint32_t keep_children = c.arg(0);
  uint32_t obj = ld32(self + ResourceNode::kObject);
  if (obj != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_Destroy, obj);
    st32(self + ResourceNode::kObject, 0);
  }
  if (node_holds_type_reference(self)) {
    c.icall_this(site(2), guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager,
                 ld32(self + ResourceNode::kTypeKey));
  }
  if (keep_children == 0 && node_has_children(self)) c.call_this(site(3), ResourceNode_UnloadChildren, self);
  c.g_eax = 5;
  c.ret(4);
}
