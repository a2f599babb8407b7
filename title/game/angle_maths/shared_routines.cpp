// Small routines that several game-object classes share: the scene object's group mask, notifying
// the attached listeners, saving the model's transform, starting in place and two forwarders.
#include "title/game/angle_maths/shared_routines.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace {

uint32_t shared_scene(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }

// Four floats: the first as a word, the other three through the x87 (a float load and store).
void shared_copy_vector(uint32_t dst, uint32_t src) {
  st32(dst + Vec4::kX, ld32(src + Vec4::kX));
  stf32(dst + Vec4::kY, static_cast<float>(x87_load_f32(src + Vec4::kY)));
  stf32(dst + Vec4::kZ, static_cast<float>(x87_load_f32(src + Vec4::kZ)));
  stf32(dst + Vec4::kW, static_cast<float>(x87_load_f32(src + Vec4::kW)));
}

}  // namespace

// (mask): the scene object's group mask in the asset manager's groups; nothing without one.
GUEST_FUNCTION(0x34590, Object_SetModelGroupMask) {
  uint32_t scene = shared_scene(c.g_ecx);
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 c.arg(0));
  }
  c.ret(4);
}

// (value): message -1 with the value to every listening attachment of this object. (Its other
// name, Object_NotifyAllAttachments, belongs to another routine.)
GUEST_FUNCTION(0x345B0, Object_NotifyAttachmentsWithRecord) {
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyAllAttachments,
               guest_data::ListenerRegistry, c.g_ecx, c.arg(0), SharedObjectFields::kNotifyAllSlots);
  c.ret(4);
}

// The scene object's position and rotation block into the object's home fields. The title makes
// no check for a missing scene object; without one the home fields are left as they are.
GUEST_FUNCTION(0x35C70, Object_SaveModelTransform) {
  uint32_t object = c.g_ecx;
  uint32_t scene = shared_scene(object);
  if (scene != 0) {
    shared_copy_vector(object + GameObject::kHomePosition, scene + SceneNode::kPosition);
    shared_copy_vector(object + GameObject::kHomeRotation, scene + SceneNode::kRotation);
  }
  c.ret(0);
}

// -> AL: the object started without a position or rotation, set up through its slot 14.
GUEST_FUNCTION(0x35BE0, Object_SpawnInPlace) {
  c.icall_this(site(1), guest_addr::RegisteredObject_StartAtPose, c.g_ecx, 0u, 0u, 0u, 0u);
  c.ret(0);
}

// (a1, a2): the empty handler run on a2 when there is one.
GUEST_FUNCTION(0x35BF0, Object_PassToEmptyHandler) {
  uint32_t target = c.arg(1);
  if (target != 0) c.icall_this(site(1), guest_addr::EmptyFunction, target);
  c.ret(8);
}

// (flags, ignored): the low 16 bits of flags into the flag word +956.
GUEST_FUNCTION(0x35DE0, Object_OrFlags956) {
  uint32_t word = c.g_ecx + SharedObjectFields::kFlagWord956;
  st32(word, ld32(word) | (c.arg(0) & 0xFFFFu));
  c.ret(8);
}

// -1 without a scene object; otherwise flag 0x10 of +561 is set and the object's own slot 123
// continues with the caller's return.
GUEST_FUNCTION(0x36090, Object_SetUpWithFlag561) {
  uint32_t object = c.g_ecx;
  if (shared_scene(object) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t flags = object + SharedObjectFields::kFlagByte561;
  st8(flags, static_cast<uint8_t>(ld8(flags) | SharedObjectFields::kSetUpFlag));
  c.ijump(ld32(ld32(object) + 4 * SharedObjectFields::kSlotSetUp123));
}
