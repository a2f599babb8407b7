// The carried object: a timed object that moves by the offset its carrier writes into it.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

// Zeroes the carry offset first, so the object does not move until a carrier writes one. The model
// and the rotation need both a scene and a node; the group mask needs only the scene.
GUEST_FUNCTION(0x3A690, CarriedObject_Setup) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + CarriedObject::kCarryOffset, 0, 4);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    stf32(scene + SceneNode::kRotation + Vec4::kX, ldf32(node + ResourceNode::kRotation + Vec4::kX));
    stf32(scene + SceneNode::kRotation + Vec4::kY, ldf32(node + ResourceNode::kRotation + Vec4::kY));
    st32(scene + SceneNode::kRotation + Vec4::kZ, ld32(node + ResourceNode::kRotation + Vec4::kZ));
    st32(scene + SceneNode::kRotation + Vec4::kW, 0);
    // The rotation was just replaced, so the world transform derived from the old one must not be
    // used again.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  if (scene != 0) {
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 OwnedTimerObject::kGroupMask);
  }
  c.g_eax = 2;
  c.ret(0);
}

// The offset is added once per update, not scaled by the frame time, and is left in place. The
// shared update that follows is the timed objects' move-and-carry step.
GUEST_FUNCTION(0x3A720, CarriedObject_Update) {
  uint32_t self = c.g_ecx;
  // Called before the position changes, so that it sees the transform from before this update's
  // move.
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    // The w component is summed like the others, so an offset with w 0 leaves the scene's w as it
    // is. The sum is rounded by fprec first and then narrowed to a float.
    double sum = c.fprec(static_cast<double>(ldf32(self + CarriedObject::kCarryOffset + part)) +
                         static_cast<double>(ldf32(scene + SceneNode::kPosition + part)));
    stf32(scene + SceneNode::kPosition + part, static_cast<float>(sum));
  }
  st8(scene + SceneNode::kWorldValid, 0);
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    // Uses the position that already includes the offset: y 20 with an offset of 1 and a reference
    // of 2 gives 19, not 18.
    double d = c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + part)) -
                       static_cast<double>(ldf32(self + CarriedObject::kReference + part)));
    stf32(self + CarriedObject::kRelative + part, static_cast<float>(d));
  }
  // Has to stay last, so that it works with the new position and the new relative vector.
  c.icall_this(site(4), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}
