// Camera axes, the model sub-entry and the marker item: the current camera's view axis copied into
// an object's member block, and the two optional indicators an object can carry (an entry added
// to its own model under 0x0D000017, and a scene item made from the model's record under
// 0x02000233).
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

void indicators_set_fade_target_full(uint32_t self) {
  stf32(self + GameObjectApi::kMarkerFadeTarget, 1.0f);
}

}  // namespace

// (block): block +4..+16 = the current camera's view axis (x, -y, z, 0); then the class updates
// the indicators it has (slots 80 and 82).
GUEST_FUNCTION(0x78C80, GameObject_ApplyCameraAxes) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    uint32_t camera = ld32(owner + CameraOwner::kCurrent);
    if (camera != 0 && block != 0) {
      c.icall_this(site(1), guest_addr::Camera_GetViewDirection, camera);
      uint32_t v = c.g_eax;
      uint32_t axes = block + ObjectParamBlock::kWords4;
      stf32(axes + Vec4::kX, static_cast<float>(x87_load_f32(v + Vec4::kX)));
      stf32(axes + Vec4::kY, static_cast<float>(-x87_load_f32(v + Vec4::kY)));
      stf32(axes + Vec4::kZ, static_cast<float>(x87_load_f32(v + Vec4::kZ)));
      stf32(axes + Vec4::kW, 0.0f);
    }
  }
  if (ld32(self + GameObjectApi::kModelSubEntry) != 0) {
    c.vcall(site(2), self, Indicators::kSlotUpdateSubEntry);
  }
  if (ld32(self + GameObjectApi::kMarkerItem) != 0) {
    c.vcall(site(3), self, Indicators::kSlotUpdateMarker);
  }
  c.ret(4);
}

// The model sub-entry {model package, 0x0D000017}, added once; +1008 = 1.0 while it exists.
GUEST_FUNCTION(0x79230, GameObject_EnsureModelSubEntry) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObjectApi::kModelSubEntry) != 0) {
    indicators_set_fade_target_full(self);
    c.ret(0);
    return;
  }
  uint32_t item = object_interface_model_item(self);
  uint32_t entry = 0;
  if (item != 0) {
    GuestLocal key(c, SubEntryKey::kSize);
    st32(key + SubEntryKey::kPackage, ld32(item + AnimatedModel::kPackageRef));
    st32(key + SubEntryKey::kId, Indicators::kSubEntryId);
    c.icall_this(site(1), guest_addr::AnimatedModel_AddLinkedInstance, item, key.addr());
    entry = c.g_eax;
  }
  st32(self + GameObjectApi::kModelSubEntry, entry);
  if (entry != 0) indicators_set_fade_target_full(self);
  c.ret(0);
}

// (id): removes the model's first sub-entry keyed {model package, id}; +1000 is left alone.
GUEST_FUNCTION(0x791F0, GameObject_RemoveModelSubEntryById) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t item = object_interface_model_item(self);
  if (item != 0) {
    GuestLocal key(c, SubEntryKey::kSize);
    st32(key + SubEntryKey::kPackage, ld32(item + AnimatedModel::kPackageRef));
    st32(key + SubEntryKey::kId, id);
    c.icall_this(site(1), guest_addr::AnimatedModel_RemoveLinkedInstance, item, key.addr(), 0u);
  }
  c.ret(4);
}

// (id): EAX = a new scene item of the model's record, attached at the origin unrotated, or 0.
GUEST_FUNCTION(0x792F0, GameObject_CreateModelItem) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t model = object_interface_model_item_of_scene(scene);
  uint32_t item = 0;
  if (model != 0) {
    c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord,
                  ld32(model + AnimatedModel::kPackageRef), c.arg(0));
    item = c.g_eax;
    if (item != 0) {
      c.icall_this(site(2), guest_addr::SceneObject_Attach, scene, item);
      guest_fill32(item + SceneNode::kPosition, 0, 4);
      st8(item + SceneNode::kWorldValid, 0);
      {
        GuestLocal zero(c, Vec4::kSize);
        guest_fill32(zero.addr(), 0, 4);
        c.icall_this(site(3), guest_addr::SceneObject_SetVector216, item, zero.addr());
      }
      st8(item + SceneNode::kTransformFlags, Indicators::kItemTransformFlags);
    }
  }
  c.g_eax = item;
  c.ret(4);
}

// EAX = the marker item (made under 0x02000233 when there is none), 0 when none could be made.
GUEST_FUNCTION(0x79390, GameObject_EnsureMarkerItem) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObjectApi::kMarkerItem) == 0) {
    c.call_this(site(1), GameObject_CreateModelItem, self, Indicators::kMarkerItemId);
    st32(self + GameObjectApi::kMarkerItem, c.g_eax);
  }
  uint32_t marker = ld32(self + GameObjectApi::kMarkerItem);
  if (marker != 0) indicators_set_fade_target_full(self);
  c.g_eax = marker;
  c.ret(0);
}
