// Animation requests and model entries: switching a game object's model to another animation,
// restarting the current one, binding a channel entry to a value of the caller's, setting the
// model item up again and re-pointing a model sub-object.
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"

namespace {

// The transition source tried when the current animation has none to the requested one.
constexpr uint32_t kFallbackAnimation = 0x09000004;
// The model item's set-up operation (record, variant ID).
constexpr uint32_t kSlotItemSetup = 6;
// The channel item bound to an entry is the entry's first item; its +96 is the value it reads.
constexpr uint32_t kChannelItemValue = 96;

// The switch and the three stores shared by the request and the restart.
void model_requests_switch(GuestContext& c, uint32_t ret, uint32_t self, uint32_t scene,
                           uint32_t item, uint32_t animation) {
  uint32_t current = ld32(scene + SceneObjectApi::kCurrentAnimation);
  c.icall_this(ret, guest_addr::ResourceObj_SelectEntry140, item, current, animation,
               kFallbackAnimation);
  st32(scene + SceneObjectApi::kCurrentAnimation, animation);
  st32(self + GameObject::kPreviousAnimation, ld32(self + GameObject::kCurrentAnimation));
  st32(self + GameObject::kCurrentAnimation, animation);
}

// The scene object's model item; the callers always have one attached.
uint32_t model_requests_required_item(uint32_t scene, const char* what, uint32_t entry) {
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (item == 0) title_precondition_stop(what, entry);
  return item;
}

}  // namespace

// (animationId): nothing when the scene object shows it already; otherwise the model switches
// (an ID its table lacks changes nothing there) and the history +960/+964 shifts.
GUEST_FUNCTION(0x77540, GameObject_RequestAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t animation = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = model_requests_required_item(
      scene, "GameObject_RequestAnimation: no model item", site.entry);
  if (ld32(scene + SceneObjectApi::kCurrentAnimation) != animation) {
    model_requests_switch(c, site(1), self, scene, item, animation);
  }
  c.ret(4);
}

// (animationId): the switch always runs, even to the animation shown, so that it starts again.
GUEST_FUNCTION(0x775A0, GameObject_RestartAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t animation = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = model_requests_required_item(
      scene, "GameObject_RestartAnimation: no model item", site.entry);
  model_requests_switch(c, site(1), self, scene, item, animation);
  c.ret(4);
}

// (value, entryIndex): the first channel item of the entry reads value (a guest address).
GUEST_FUNCTION(0x775F0, GameObject_SetModelEntryValue) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t index = c.arg(1);
  uint32_t item = object_interface_model_item(self);
  if (item != 0) {
    uint32_t head = ld32(AnimatedModel::slot(item, index) + AnimSlot::kHead);
    if (head != 0 && head != AttachedItem::kNode) {
      st32(head - AttachedItem::kNode + kChannelItemValue, value);
    }
  }
  c.ret(8);
}

// (variantId, record): the model item's set-up with (record or its own package, variantId).
GUEST_FUNCTION(0x77510, GameObject_InvokeFirstAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t variant = c.arg(0);
  uint32_t record = c.arg(1);
  uint32_t item = object_interface_model_item(self);
  if (item == 0) {
    c.g_eax = 0;
  } else {
    if (record == 0) record = ld32(item + AnimatedModel::kPackageRef);
    c.vcall(site(1), item, kSlotItemSetup, record, variant);
  }
  c.ret(8);
}

// (object, typedId): the sub-object at object +260 takes the ID and is resolved again.
GUEST_FUNCTION(0x774F0, MarkMember260Dirty) {
  uint32_t object = c.arg(0);
  uint32_t id = c.arg(1);
  if (object != 0) {
    c.icall_this(site(1), guest_addr::Object_MarkDirty15, ld32(object + AnimatedModel::kInstance),
                 id);
  }
  c.ret(8);
}
