// Model creation for a game object from its resource node, a default model when none is made, the
// models whose creation the saved game progress remembers, and a fixed request through slot 118.
#include "runtime/core/guest.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_small_classes.h"

namespace {

namespace ProgressModel {
inline constexpr uint32_t kDefaultPackage = 0x01000008u;
inline constexpr uint32_t kDefaultItem = 0x02000002u;
inline constexpr uint32_t kTypeA = 0x4A000012u;
inline constexpr uint32_t kTypeB = 0x4A00000Bu;
inline constexpr uint32_t kNodeTypeId = 52;       // the resource node's typed ID
inline constexpr uint32_t kNodeRegistryIndex = 200;
inline constexpr uint32_t kEntryFlags = 20;       // GameProgress entry: bit 0 = model made once
inline constexpr uint32_t kMadeOnce = 1;
inline constexpr uint32_t kGoverned = 1;          // GameObject +952 bit 0
inline constexpr uint32_t kSlotValue = 21;
inline constexpr uint32_t kSlotRequest = 118;
inline constexpr uint32_t kRequestPackage = 0x01000029u;
inline constexpr uint32_t kRequestType = 0x04000150u;
}  // namespace ProgressModel

}  // namespace

GUEST_FUNCTION(0xAEBF0, Object_CreateModelFromMember16) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = 0;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
  c.ret(0);
}

GUEST_FUNCTION(0xAEC10, Object_EnsureModelOrDefault) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  bool made = false;
  if (scene != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    made = c.g_eax != 0;
  }
  if (!made && scene != 0) {
    c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, ProgressModel::kDefaultPackage);
    c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, c.g_eax, ProgressModel::kDefaultItem);
    uint32_t item = c.g_eax;
    if (item != 0) c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Creates the model only when the progress says it was made once; the object is marked as
// governed by the progress either way (the resource node must exist).
GUEST_FUNCTION(0xAECE0, Object_InitProgressModel) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t type = ld32(node + ProgressModel::kNodeTypeId);
  if (type == ProgressModel::kTypeA || type == ProgressModel::kTypeB) {
    c.icall_this(site(1), guest_addr::ArrayElement32, guest_data::GameProgress,
                 ld32(node + ProgressModel::kNodeRegistryIndex));
    uint32_t entry = c.g_eax;
    if ((ld32(entry + ProgressModel::kEntryFlags) & ProgressModel::kMadeOnce) != 0) {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      uint32_t node_now = ld32(self + RegisteredObject::kResourceNode);
      if (scene != 0 && node_now != 0) c.icall_this(site(2), guest_addr::CreateModelForObject, scene, node_now);
    }
    st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | ProgressModel::kGoverned);
  }
  c.g_eax = 2;
  c.ret(0);
}

// The model appears the first time slot 21's value falls below the title constant; the progress
// then remembers it.
GUEST_FUNCTION(0xAEC60, Object_UpdateProgressModel) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + GameObject::kWord952) & ProgressModel::kGoverned) != 0) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    c.icall_this(site(1), guest_addr::ArrayElement32, guest_data::GameProgress,
                 ld32(node + ProgressModel::kNodeRegistryIndex));
    uint32_t entry = c.g_eax;
    if ((ld32(entry + ProgressModel::kEntryFlags) & ProgressModel::kMadeOnce) == 0) {
      c.vcall(site(2), self, ProgressModel::kSlotValue);
      double value = c.fpop();
      c.fcom(value, static_cast<double>(ldf32(guest_data::FloatFive)));
      if (c.g_fpu_cmp == -1) {
        st32(entry + ProgressModel::kEntryFlags, ld32(entry + ProgressModel::kEntryFlags) | ProgressModel::kMadeOnce);
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        uint32_t node_now = ld32(self + RegisteredObject::kResourceNode);
        if (scene != 0 && node_now != 0) c.icall_this(site(3), guest_addr::CreateModelForObject, scene, node_now);
      }
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// The fixed request through slot 118, then on as slot 41 with the caller's arguments.
GUEST_FUNCTION(0xAEBC0, Object_InvokeSlot118Then41) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, ProgressModel::kSlotRequest, ProgressModel::kRequestPackage, ProgressModel::kRequestType, 1u,
          1u);
  c.g_ecx = self;
  c.ijump(guest_addr::InvokeVirtual164);
}
