// Point position, scale modes and model forwarders: the position of model point 0x10000044, the
// object's shrunk display mode (+606, factor +620), and forwarders with fixed arguments to the
// model routines.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace {

constexpr uint32_t kPositionPointId = 0x10000044;

// Whether the object can be put into scale mode: its node is of a shrinkable type and it has a
// scene object.
bool scale_modes_shrinkable(uint32_t self) {
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  return node != 0 && (ld32(node + ResourceNode::kOptions) & ScaleMode::kNodeShrinkable) != 0 &&
         ld32(self + RegisteredObject::kSceneObject) != 0;
}

}  // namespace

// (out): AL = 1 with out = model point 0x10000044, else AL = 0 with out = the object's position.
GUEST_FUNCTION(0x797D0, GameObject_GetPointPosition) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint8_t found;
  {
    GuestLocal record(c, AttachPointRecord::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kPositionPointId, record.addr(),
                 0u, 0u);
    found = c.g_eax != 0 ? 1 : 0;
    uint32_t src = found ? record + AttachPointRecord::kPoint : scene + SceneObjectApi::kPosition;
    GuestVec4{out}.copy_from(GuestVec4{src});
  }
  c.set_al(found);
  c.ret(4);
}

// Scale mode on with factor 0.1, applied at once, and an effect spawned at the object.
GUEST_FUNCTION(0x79A40, GameObject_ShrinkScale) {
  uint32_t self = c.g_ecx;
  if (scale_modes_shrinkable(self)) {
    uint16_t mode = ld16(self + GameObject::kShrinkFlags) | ScaleMode::kOn | ScaleMode::kApplied;
    st16(self + GameObject::kShrinkFlags, mode & static_cast<uint16_t>(~ScaleMode::kBit100));
    st32(self + GameObject::kFloat620, ScaleMode::kShrunkBits);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    st32(scene + SceneObjectApi::kScale + Vec4::kX, ScaleMode::kShrunkBits);
    st32(scene + SceneObjectApi::kScale + Vec4::kY, ScaleMode::kShrunkBits);
    st32(scene + SceneObjectApi::kScale + Vec4::kZ, ScaleMode::kShrunkBits);
    stf32(scene + SceneObjectApi::kScale + Vec4::kW, 1.0f);
    st8(scene + SceneObjectApi::kWorldValid, 0);
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, ScaleMode::kShrinkSpawnType, scene,
                  0u);
  }
  c.ret(0);
}

// AL = 1 with scale mode on at factor 1.0 (the scene scale untouched), else 0.
GUEST_FUNCTION(0x79AB0, GameObject_SetFullScaleMode) {
  uint32_t self = c.g_ecx;
  uint8_t set = 0;
  if (scale_modes_shrinkable(self)) {
    uint16_t mode = ld16(self + GameObject::kShrinkFlags) | ScaleMode::kOn;
    st16(self + GameObject::kShrinkFlags, mode & static_cast<uint16_t>(~ScaleMode::kBit100));
    stf32(self + GameObject::kFloat620, 1.0f);
    set = 1;
  }
  c.set_al(set);
  c.ret(0);
}

// EAX = the node's state; in scale mode a held node (3) is reported once as 4 with the factor
// unapplied, and any other state re-applies the factor when it was unapplied.
GUEST_FUNCTION(0x799D0, GameObject_QueryNodeState) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), ld32(self + RegisteredObject::kResourceNode), ScaleMode::kSlotNodeState);
  uint32_t s = c.g_eax;
  uint16_t mode = ld16(self + GameObject::kShrinkFlags);
  if ((mode & ScaleMode::kOn) != 0) {
    if (s != ScaleMode::kNodeStateHeld) {
      if ((mode & (ScaleMode::kBit100 | ScaleMode::kReportedHeld)) != 0) {
        c.icall_this(site(2), guest_addr::GameObject_ApplyStoredScale, self);
      }
    } else if ((mode & ScaleMode::kBit100) == 0) {
      if ((mode & ScaleMode::kReportedHeld) == 0) {
        mode = (mode | ScaleMode::kReportedHeld) &
               static_cast<uint16_t>(~(ScaleMode::kBit100 | ScaleMode::kApplied));
        st16(self + GameObject::kShrinkFlags, mode);
      }
      s = ScaleMode::kStateReportedHeld;
    }
  }
  c.g_eax = s;
  c.ret(0);
}

// (variantId, typeId): the model from the object's own resource, plain, without its scale.
GUEST_FUNCTION(0x79AF0, GameObject_AttachModelById) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, c.arg(0), c.arg(1), 0u,
               0u, 0u);
  c.ret(8);
}

// (a, b, c, d): controller +132 = a, +136 = b, +128 = c, +124 = d.
GUEST_FUNCTION(0x79BA0, GameObject_SetControllerParams) {
  uint32_t item = object_interface_model_item(c.g_ecx);
  if (item != 0) {
    uint32_t ctl = ld32(item + AnimatedModelItem::kController);
    if (ctl != 0) {
      st32(ctl + ModelTrackControllerParams::kA, c.arg(0));
      st32(ctl + ModelTrackControllerParams::kB, c.arg(1));
      st32(ctl + ModelTrackControllerParams::kC, c.arg(2));
      st32(ctl + ModelTrackControllerParams::kD, c.arg(3));
    }
  }
  c.ret(16);
}

// (flags): the whole model delta, weights (1, 1, 1, 0).
GUEST_FUNCTION(0x79BF0, GameObject_ApplyModelDeltaFull) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  {
    GuestLocal weights(c, Vec4::kSize);
    GuestVec4{weights.addr()}.store({1.0f, 1.0f, 1.0f, 0.0f});
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelDelta, self, flags, weights.addr());
  }
  c.ret(4);
}
