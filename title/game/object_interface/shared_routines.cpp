// Five small routines shared by the spawner, path and creature classes: the path-steered
// object's resting animation, the linked record's second vector, the distance to the target
// point, the hit-mask test and the read-out of a model item's rate.
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

constexpr uint32_t kShrAnimRest = 0x09000012;
constexpr uint32_t kShrHitCategories = 0xF000;
constexpr uint32_t kShrHitKinds = 0xFFFF0FFF;
constexpr uint32_t kShrItemRate = 128;

}  // namespace

// The resting animation, with model entry 0 bound to the flap value +1068 (cleared).
GUEST_FUNCTION(0x6F7D0, PathSteeredObject_ResetFlap) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  stf32(self + PathSteeredObject::kDrive, 0.0f);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, kShrAnimRest);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + PathSteeredObject::kDrive,
               0u);
  c.ret(0);
}

// (w0, w1, w2, w3): the linked record's vector +92.
GUEST_FUNCTION(0x6F810, Record_SetVector92) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < 4; ++i) st32(self + LinkedObject::kVector92 + 4 * i, c.arg(i));
  c.ret(16);
}

// ST0 = the distance to the target point, or the zero constant without a target.
GUEST_FUNCTION(0x6F870, GameObject_DistanceToTarget) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kTargetPointer) != 0) {
    c.icall_this(site(1), guest_addr::GameObject_DistanceTo, self, self + GameObject::kTargetPoint);
  } else {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
  }
  c.ret(0);
}

// (mask): EAX = 1 when mask AND +980 names both a category (0xF000) and a kind of hit.
GUEST_FUNCTION(0x6F890, GameObject_TestHitMask) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0) & ld32(self + GameObject::kQueryFlags);
  c.g_eax = ((m & kShrHitCategories) != 0 && (m & kShrHitKinds) != 0) ? 1u : 0u;
  c.ret(4);
}

// c-call (item): ST0 = the rate of the first rate item of entries 0 to 2, else the zero constant.
GUEST_FUNCTION(0x6F8E0, ModelItem_GetEntryItemRate) {
  uint32_t item = c.arg(0);
  for (uint32_t e = 0; e < AnimatedModel::kSlotTotal; ++e) {
    uint32_t node = ld32(AnimatedModel::slot(item, e) + AnimSlot::kHead);
    while (node != 0 && node != AttachedItem::kNode) {
      uint32_t listed = node - AttachedItem::kNode;
      c.vcall(site(1), listed, 0);
      if (c.g_eax == guest_data::ClipNodePoseLayer_TypeDescriptor) {
        c.fpush(static_cast<double>(ldf32(listed + kShrItemRate)));
        c.ret(0);
        return;
      }
      node = ld32(listed + TreeNode::kNext);
    }
  }
  c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
  c.ret(0);
}
