// The asset manager's scene-object list (list 0, by draw priority) with the objects' group
// membership, the per-frame passes over it, over group 0 and over the packages' cell sets, and the
// small forwarders beside them.
#include "runtime/core/guest.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"

namespace {

// Virtual slots of the scene objects and their linked objects.
constexpr uint32_t kObjectSlot7 = 7;
constexpr uint32_t kObjectSlot8 = 8;
constexpr uint32_t kLinkUpdateSlot = 4;
// Either bit, 0x02 or 0x20, is enough to skip the update; other bits such as 0x01 have no effect
// on it.
constexpr uint8_t kLinkSkipUpdate = 0x22;

uint32_t scene_list(uint32_t self) { return ld32(self + AssetManager::kObjectHeads); }

// The object of a list-0 node (the node lies at object +4).
uint32_t object_of_node(uint32_t node) { return node - TreeNode::kListNode; }

// Reads just the low byte of the flags, so kDelete has to lie within bits 0 to 7.
bool marked_for_removal(uint32_t object) {
  return (ld8(object + TreeNode::kFlags) & NodeFlags::kDelete) != 0;
}

// Registration passes the caller's mask; removal and destruction pass 0 to take the object out of
// its groups.
void set_group_mask(GuestContext& c, uint32_t ret, uint32_t object, uint32_t self, uint32_t mask) {
  c.icall_this(ret, guest_addr::SceneObject_SetGroupMask, object, self, mask);
}

// Calls slot on every object of list 0 in order (the next node read after each call).
void scene_objects_pass(GuestContext& c, uint32_t ret, uint32_t self, uint32_t slot,
                        bool skip_marked) {
  uint32_t node = ld32(scene_list(self) + List::kHead);
  while (node != 0) {
    uint32_t o = object_of_node(node);
    if (!skip_marked || !marked_for_removal(o)) c.vcall(ret, o, slot);
    // The link is read after the call, so the called slot must leave this node readable. An object
    // it appends to the list is still reached in the same pass.
    node = ld32(node + ListNode::kNext);
  }
}

}  // namespace

// Keeps list 0 sorted by ascending priority; equal priorities stay in order of registration.
GUEST_FUNCTION(0x1D2F80, AssetManager_AddSceneObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t mask = c.arg(1);
  uint32_t priority = c.arg(2);
  uint32_t list = scene_list(self);
  bool inserted = false;
  // Looks for the first object with a strictly greater priority. With 1, 3, 5 in the list, a new 3
  // goes in front of the 5, while a new 5 finds no such object and is appended, as is the first
  // object of an empty list.
  for (uint32_t node = ld32(list + List::kHead); node != 0 && object_of_node(node) != 0;
       node = ld32(node + ListNode::kNext)) {
    // The new priority is compared as a full word with stored bytes, so 0x104 (260) exceeds any of
    // them and goes to the end.
    if (priority < ld8(object_of_node(node) + SceneObject::kDrawPriority)) {
      c.icall_this(site(1), guest_addr::List_InsertBefore, list, node,
                   object + TreeNode::kListNode);
      inserted = true;
      break;
    }
  }
  if (!inserted) c.icall_this(site(2), guest_addr::List_Append, list, object + TreeNode::kListNode);
  c.icall_this(site(3), guest_addr::SceneObject_BroadcastSlot10, object, 1u);
  set_group_mask(c, site(4), object, self, mask);
  // Only the low byte is kept, and later insertions compare with that: 0x104 becomes 4. It is
  // written last, so the broadcast and the group call run before the object has its new priority.
  st8(object + SceneObject::kDrawPriority, priority & 0xFF);
  // The callee pops its stack arguments, three words here; the number must match what callers
  // push.
  c.ret(12);
}

// Leaves the groups first, then the list. The object is not deleted and stays with the caller.
GUEST_FUNCTION(0x1D3020, AssetManager_RemoveSceneObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  set_group_mask(c, site(1), object, self, 0);
  c.icall_this(site(2), guest_addr::List_Remove, scene_list(self), object + TreeNode::kListNode);
  c.ret(4);
}

// Takes the head again and again instead of walking the list, because a node lies inside its
// object and is gone once the object is deleted. Unlinking the head must therefore come before the
// delete call in slot 0, and it is also what lets the loop end.
GUEST_FUNCTION(0x1D3060, AssetManager_DestroyAllSceneObjects) {
  uint32_t self = c.g_ecx;
  for (;;) {
    uint32_t node = ld32(scene_list(self) + List::kHead);
    if (node == 0 || object_of_node(node) == 0) break;
    uint32_t o = object_of_node(node);
    set_group_mask(c, site(1), o, self, 0);
    c.icall_this(site(2), guest_addr::List_Remove, scene_list(self), node);
    c.vcall(site(3), o, 0, 1u);
  }
  c.ret(0);
}

// Objects marked for removal get this call too, unlike in the slot 7 pass.
GUEST_FUNCTION(0x1D30D0, AssetManager_SceneObjectsSlot8) {
  scene_objects_pass(c, site(1), c.g_ecx, kObjectSlot8, false);
  c.ret(0);
}

GUEST_FUNCTION(0x1D3500, AssetManager_SceneObjectsSlot7) {
  scene_objects_pass(c, site(1), c.g_ecx, kObjectSlot7, true);
  c.ret(0);
}

// Calls the update slot of the object linked to each unmarked member of group 0, then updates the
// object lists once. Group nodes are separate from the list-0 node, so the object comes from the
// node's owner word and not from address arithmetic.
GUEST_FUNCTION(0x1D3530, AssetManager_UpdateGroup0Links) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(ld32(self + AssetManager::kGroupHeads) + List::kHead);
  while (node != 0) {
    uint32_t o = ld32(node + ListNode::kOwner);
    if (!marked_for_removal(o)) {
      uint32_t link = ld32(o + SceneObject::kLinkB);
      if (link != 0 && (ld8(link + SceneObject::kLinkFlags) & kLinkSkipUpdate) == 0) {
        c.vcall(site(1), link, kLinkUpdateSlot);
      }
    }
    node = ld32(node + ListNode::kNext);
  }
  uint32_t lists = ld32(self + AssetManager::kObjectLists);
  if (lists != 0 && (ld8(lists + AssetManagerObjectLists::kFlags) & 1) == 0) {
    // The frame period is passed on as a raw word, so its bits arrive unchanged.
    c.icall_this(site(2), guest_addr::Sphere_GetBounds, lists,
                 ld32(guest_data::FramePeriod));  // ObjectLists_Update
  }
  c.ret(0);
}

// Empty package entries and packages whose active bit 0 is clear are passed over.
GUEST_FUNCTION(0x1D3390, AssetManager_UpdateCellSetSounds) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
    uint32_t p = asset_manager_package_at(self, i);
    if (p != 0 && (ld8(p + Package::kActive) & 1) != 0) {
      c.icall_this(site(1), guest_addr::CellSet_UpdateSounds, p + Package::kCellSet);
    }
  }
  c.ret(0);
}

// Objects a cell set owns: the ones marked for removal are deleted and their entries cleared,
// the others handed to the manager's slot 5.
GUEST_FUNCTION(0x1D3480, AssetManager_ReleaseCellSetObjects) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
    uint32_t set = asset_manager_package_at(self, i) + Package::kCellSet;
    for (int32_t j = 0; j < lds32(set + CellSet::kOwnedCount); ++j) {
      uint32_t at = ld32(set + CellSet::kOwnedData) + 4 * static_cast<uint32_t>(j);
      uint32_t o = ld32(at);
      if (o == 0) continue;
      if (marked_for_removal(o)) {
        c.vcall(site(1), o, 0, 1u);
        // Index j is resolved against the data pointer again, so the right entry is cleared even
        // if the delete call moved the array.
        st32(ld32(set + CellSet::kOwnedData) + 4 * static_cast<uint32_t>(j), 0);
      } else {
        // The entry stays in place here: {A, 0, B, C} with B marked ends as {A, 0, 0, C}.
        c.vcall(site(2), self, AssetManager::kReturnObjectSlot, o);
      }
    }
  }
  c.ret(0);
}

// No item made for the record: nothing to set up, 0.
GUEST_FUNCTION(0x1D33D0, AssetManager_CreateItemForRecord) {
  uint32_t holder = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, holder + Package::kFile, c.arg(1));
  uint32_t item = c.g_eax;
  if (item != 0) {
    matrix4_put_identity(item + SceneNode::kWorld);
    // The identity is a starting value; the cleared flag keeps it from counting as a valid world
    // matrix.
    st8(item + SceneNode::kWorldValid, 0);
  }
  c.g_eax = item;
  c.ret(12);
}

GUEST_FUNCTION(0x1D3100, AssetManager_PlayStream) {
  uint32_t id = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t q = ld32(guest_data::SoundQueueObject);
  // Starts nothing without a queue, or when this id is the current stream and its flag is exactly
  // 1. The same id with another flag value is started again. Of the flags word just bit 16 is
  // passed on, as 0 or 1.
  if (q != 0 && !(ld32(q + SoundQueue::kStreamId) == id && ld8(q + SoundQueue::kStreamFlag) == 1)) {
    c.icall_this(site(1), guest_addr::SoundQueue_PlayStream, q, id, c.arg(2), c.arg(3),
                 (flags >> 16) & 1, 1u);  // SoundQueue_StartStream
  }
  c.ret(16);
}

// Reads one argument but pops none, because the caller cleans the stack.
GUEST_FUNCTION(0x1D2520, ActiveLighting_EvaluatePoint) {
  uint32_t lighting = ld32(guest_data::ActiveLightingObject);
  if (lighting != 0) {
    c.icall_this(site(1), guest_addr::LightPool_PickForBox, lighting,
                 c.arg(0));  // Lighting_EvaluatePoint
  } else {
    // Without a lighting object the word the pick writes its result to is cleared (0.0 and a
    // count of 0 have the same bits).
    stf32(guest_data::PickedLightCount, 0.0f);
  }
  c.ret(0);
}

// Turns a plain callback into a method call: the first argument becomes the receiver and the next
// two its arguments. The method's result stays in eax for the caller, and four words are popped to
// match the callback's signature.
GUEST_FUNCTION(0x1D30A0, SceneItem_Slot5Callback) {
  c.icall_this(site(1), guest_addr::SceneNode_QueryIfEnabled, c.arg(0), c.arg(1),
               c.arg(2));  // Item_CallSlot5IfActive
  c.ret(16);
}

GUEST_FUNCTION(0x1D30C0, SceneItem_Flag8Callback) {
  c.icall_this(site(1), guest_addr::SceneNode_RefreshBounds, c.arg(0));  // Item_SetOrClearFlag8
  c.ret(4);
}

GUEST_FUNCTION(0x1D3140, PooledRecord_SpawnA) {
  c.icall_this(site(1), guest_addr::LightPool_AllocRecord,
               ld32(c.g_ecx + RecordPoolOwner::kPool));  // PoolRecord_Alloc
  // Copied at once, since the initialising call below may overwrite eax. When the pool gives no
  // record, that call is skipped and 0 is returned.
  uint32_t r = c.g_eax;
  if (r != 0) {
    c.icall_this(site(2), guest_addr::LightRecord_Init, r, c.arg(0), c.arg(1),
                 c.arg(2));  // PoolRecord_InitA
  }
  c.g_eax = r;
  c.ret(12);
}

// Same sequence as PooledRecord_SpawnA, but with the initialiser that takes four arguments.
GUEST_FUNCTION(0x1D3170, PooledRecord_SpawnB) {
  c.icall_this(site(1), guest_addr::LightPool_AllocRecord,
               ld32(c.g_ecx + RecordPoolOwner::kPool));  // PoolRecord_Alloc
  uint32_t r = c.g_eax;
  if (r != 0) {
    c.icall_this(site(2), guest_addr::LightRecord_InitAt, r, c.arg(0), c.arg(1), c.arg(2),
                 c.arg(3));  // PoolRecord_InitB
  }
  c.g_eax = r;
  c.ret(16);
}
