// The child spawner's set-up, the creation of a child chained behind it, and the keyed entry its
// update registers on a scene object's embedded keyed array.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/registered_object_scene.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"

namespace {

constexpr uint32_t kChildVariant = 0x0200019C;
constexpr uint32_t kChildModelType = 0x01000088;
constexpr uint32_t kChildRate = 0x42700000u;       // 60.0
constexpr uint32_t kChildGroupMask = 3;
constexpr uint32_t kChildKind = 0x5000001B;
constexpr float kChildPeriod = 10.0f;
constexpr uint32_t kChildFlags = 0x100;
constexpr uint16_t kChildHasSubObject = 0x80;

}  // namespace

// EAX = 2, or -1 without a scene object or model.
GUEST_FUNCTION(0x6B0E0, ChildSpawner_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kChildVariant, kChildModelType, 0u, 0u, 1u);
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::RateNode_SetRate, node, kChildRate);
  c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, ld32(self + RegisteredObject::kSceneObject),
               guest_data::AssetManager, kChildGroupMask);
  st32(self + ChildSpawner::kState, 0);
  st32(self + ChildSpawner::kKind, kChildKind);
  st32(self + ChildSpawner::kLimit, 0);
  stf32(self + ChildSpawner::kPeriod, kChildPeriod);
  st32(self + ChildSpawner::kRecordValue, 0xFFFFFFFFu);
  st8(self + ChildSpawner::kMirror, 0);
  c.g_eax = 2;
  c.ret(0);
}

// (x, y, z, w): AL = 1 when a child was created from the point and chained behind the spawner.
GUEST_FUNCTION(0x6B170, ChildSpawner_SpawnChild) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg_addr(0);
  bool made = false;
  if (ld32(self + ChildSpawner::kKind) == kChildKind) {
    c.icall_cdecl(site(1), guest_addr::Pickup_Create4200006D, record, kChildFlags, 1u, 0u);
    uint32_t child = c.g_eax;
    if (child != 0) {
      c.icall_this(site(2), guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink,
                   child + GameObject::kGroupLink);
      made = true;
    }
  }
  c.set_al(made ? 1 : 0);
  c.ret(16);
}

// (key, id, owner): the scene object's embedded keyed array becomes its sub-object and takes the
// entry unless an equal one is there.
GUEST_FUNCTION(0x6B1C0, SceneObject_AddKeyedEntry) {
  uint32_t scene = c.g_ecx;
  uint32_t keyed = scene + RegisteredObjectScene::kKeyedArray;
  st32(scene + SceneNode::kSubObject, keyed);
  st16(scene + SceneNode::kRenderFlags, ld16(scene + SceneNode::kRenderFlags) | kChildHasSubObject);
  c.g_ecx = keyed;
  c.ijump(guest_addr::KeyedArray16_AddUnique);
}
