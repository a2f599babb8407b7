// The call forwarders through which game code creates typed objects and notifies listeners, the
// accessors of an object's scene-object position and rotation block, and method bodies that only
// hand the call on to a base routine.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"

namespace {

inline constexpr uint32_t kNewObject396Size = 396;
inline constexpr uint32_t kCreateTypedObjectWords = 12;
inline constexpr uint32_t kReturnTwoResult = 2;

uint32_t forwarder_scene(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }

}  // namespace

// (package key, typed ID, position x4, orientation x4, flags, alpha) -> the spawned object: the
// twelve words passed on behind a null record, which makes the spawner look the package record up
// by its key.
GUEST_FUNCTION(0x376D0, CreateTypedObject) {
  uint32_t words = c.arg_addr(0);  // fixed before the pushes move ESP
  for (uint32_t i = kCreateTypedObjectWords; i-- > 0;) c.push(ld32(words + 4 * i));
  c.push(0);
  c.icall(site(1), guest_addr::SpawnTypedObject);
  c.g_esp += 4 * (kCreateTypedObjectWords + 1);
  c.ret(0);
}

// A 396-byte animated-model object, or 0 when the heap is exhausted. (The exception frame the
// title's compiler keeps around the construction is left out: its handler has no known address.)
GUEST_FUNCTION(0x37670, NewObject396) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kNewObject396Size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::AnimatedModel_ctor, block);
    c.g_eax = block;
  }
  c.ret(0);
}

// (message, flags): the listener registry's slot-mask notification with this as the sender.
GUEST_FUNCTION(0x36A90, Object_NotifyListeners) {
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
               c.g_ecx, c.arg(0), c.arg(1));
  c.ret(8);
}

GUEST_FUNCTION(0x37730, Object_GetModelPosition) {
  uint32_t dst = c.arg(0);
  GuestVec4{dst}.copy_from(GuestVec4{forwarder_scene(c.g_ecx) + SceneNode::kPosition});
  c.g_eax = dst;
  c.ret(4);
}

GUEST_FUNCTION(0x37760, Object_SetModelPosition) {
  uint32_t scene = forwarder_scene(c.g_ecx);
  GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{c.arg_addr(0)});
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(16);
}

GUEST_FUNCTION(0x377A0, Object_GetModelVector216) {
  uint32_t dst = c.arg(0);
  GuestVec4{dst}.copy_from(GuestVec4{forwarder_scene(c.g_ecx) + SceneNode::kRotation});
  c.g_eax = dst;
  c.ret(4);
}

GUEST_FUNCTION(0x377D0, Object_SetModelVector216) {
  uint32_t scene = forwarder_scene(c.g_ecx);
  GuestVec4{scene + SceneNode::kRotation}.copy_from(GuestVec4{c.arg_addr(0)});
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(16);
}

// The first attached item of the object's scene object (its list link lies at item + 4), or 0.
GUEST_FUNCTION(0x37810, Object_GetFirstModelAttachment) {
  uint32_t scene = forwarder_scene(c.g_ecx);
  uint32_t head = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
  c.g_eax = head != 0 ? head - TreeNode::kListNode : 0;
  c.ret(0);
}

GUEST_FUNCTION(0x36A20, Object_ClearField184) {
  c.ijump(guest_addr::SmallObject_ClearKindOverride);
}

// A derived class's slot that is the base routine unchanged: this, arguments and result as they are.
GUEST_FUNCTION(0x36A30, SmallObject_Forward23850) {
  c.ijump(guest_addr::SmallObject_StepLoad);
}

GUEST_FUNCTION(0x37620, Object_ReturnTwo) {
  c.ijump(guest_addr::ReturnTwo);
}

GUEST_FUNCTION(0x37630, Object_LeaveGroupAndReturnTwo) {
  c.icall_this(site(1), guest_addr::ListNode_Unlink, c.g_ecx + GameObject::kGroupLink);
  c.ijump(guest_addr::ReturnTwo);
}

GUEST_FUNCTION(0x37650, Object_LeaveGroup) {
  c.icall_this(site(1), guest_addr::ListNode_Unlink, c.g_ecx + GameObject::kGroupLink);
  c.g_eax = kReturnTwoResult;
  c.ret(0);
}
