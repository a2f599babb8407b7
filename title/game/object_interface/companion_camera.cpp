// Companion, camera switch, attachment flag and keyed entry: creating an object's companion,
// switching the view to camera type 8 for the object, the active bit of the model and the second
// attachment, and the keyed entry through which the model reads the object's keyed array.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr uint32_t kItemMode = 272;
constexpr uint32_t kItemModeNoCamera = 3;
constexpr uint32_t kCameraType8 = 8;
constexpr uint32_t kCameraModeLinked = 2;
constexpr uint32_t kCameraArgPlain = 1;
constexpr uint32_t kCameraArgMarked = 17;
constexpr uint32_t kCameraValue = 996;
constexpr uint32_t kSceneWord352 = 352;
constexpr uint32_t kKeyedEntryKey = 0x060000A0;
constexpr uint32_t kKeyedEntryId = 0x01000040;
constexpr uint32_t kKeyedEntryOwner = 0x060000E4;
constexpr uint16_t kReadsOutsideArray = 0x80;

uint32_t companion_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

bool companion_scene_marked(uint32_t scene) {
  return scene != 0 && (ld32(scene + kSceneWord352) & 1u) != 0;
}

void companion_set_active(uint32_t node, uint8_t on) {
  if (node == 0) return;
  if (on == 0) {
    st8(node + TreeNode::kFlags, ld8(node + TreeNode::kFlags) & static_cast<uint8_t>(~1u));
  } else {
    st8(node + TreeNode::kFlags, ld8(node + TreeNode::kFlags) | 1u);
    st8(node + SceneNode::kWorldValid, 0);
  }
}

}  // namespace

// (a, b, c, d): AL = 1 when the companion was made; its serial ID goes to +1016.
GUEST_FUNCTION(0x7ACE0, GameObject_CreateCompanion) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint8_t cc = static_cast<uint8_t>(c.arg(2));
  uint8_t d = static_cast<uint8_t>(c.arg(3));
  uint8_t made = 0;
  {
    GuestLocal request(c, CompanionRequest::kSize);
    st32(request + CompanionRequest::kA, a);
    st32(request + CompanionRequest::kB, b);
    st32(request + CompanionRequest::kCreatorId, ld32(self + RegisteredObject::kSerialId));
    GuestVec4{request + CompanionRequest::kPosition}.copy_from(
        GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
    st8(request + CompanionRequest::kC, cc);
    st8(request + CompanionRequest::kD, d);
    c.icall_this(site(1), guest_addr::GameObject_CreateSequenceObject, self, request.addr());
    uint32_t companion = c.g_eax;
    if (companion != 0) {
      c.icall_cdecl(site(2), guest_addr::FindSummonedObjectAndSetState7, 0u);
      st32(self + GameObject::kLinkedSerialId, ld32(companion + RegisteredObject::kSerialId));
      made = 1;
    }
  }
  c.set_al(made);
  c.ret(16);
}

// (item, -, -, value): a type-8 camera for the object, unless the item's mode is 3.
GUEST_FUNCTION(0x7AD70, GameObject_StartCamera8) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t value = c.arg(3);
  if (ld32(item + kItemMode) != kItemModeNoCamera) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (companion_current_camera() != 0) {
      uint32_t k = companion_scene_marked(scene) ? kCameraArgMarked : kCameraArgPlain;
      c.icall_cdecl(site(1), guest_addr::CameraCreateByType, kCameraType8, kCameraModeLinked, 0u,
                    0u, k);
    } else {
      c.icall_cdecl(site(2), guest_addr::CameraCreateByType, kCameraType8, 0u, 0u, 0u, 0u);
    }
    uint32_t camera = companion_current_camera();
    if (camera != 0) {
      st32(camera + kCameraValue, value);
      uint32_t camera_scene = ld32(camera + RegisteredObject::kSceneObject);
      if (companion_scene_marked(scene) && camera_scene != 0) {
        st32(camera_scene + kSceneWord352, ld32(camera_scene + kSceneWord352) | 1u);
      }
    }
  }
  c.ret(16);
}

// (on): the active bit of the model and of the second attachment.
GUEST_FUNCTION(0x7AE20, GameObject_SetAttachmentsActive) {
  uint32_t self = c.g_ecx;
  uint8_t on = static_cast<uint8_t>(c.arg(0));
  companion_set_active(object_interface_model_item(self), on);
  companion_set_active(ld32(self + GameObject::kSecondAttachment), on);
  c.ret(4);
}

// (on): adds (with the model reading the object's keyed array) or removes the entry 0x060000A0.
GUEST_FUNCTION(0x7AE70, GameObject_SetModelKeyedEntry) {
  uint32_t self = c.g_ecx;
  uint8_t on = static_cast<uint8_t>(c.arg(0));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    uint32_t array = self + GameObject::kKeyedArray;
    if (on == 0) {
      c.icall_this(site(1), guest_addr::KeyedArray16_RemoveKey, array, kKeyedEntryKey);
    } else {
      uint32_t item = object_interface_model_item_of_scene(scene);
      if (item != 0) {
        st32(item + SceneNode::kSubObject, array);
        st16(item + SceneNode::kRenderFlags, ld16(item + SceneNode::kRenderFlags) | kReadsOutsideArray);
        c.icall_this(site(2), guest_addr::KeyedArray16_AddUnique, array, kKeyedEntryKey,
                     kKeyedEntryId, kKeyedEntryOwner);
      }
    }
  }
  c.ret(4);
}
