// The generic object interface: the fields of the game-object base, its scene object and its
// model item that the interface calls work on, beyond those the base class itself names, and the
// walk to the model item that every model call starts with.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/registered_object.h"

// GameObject fields the interface calls use (the base's own layout is GameObject).
namespace GameObjectApi {
inline constexpr uint32_t kFadeLevel = 612;          // f32
inline constexpr uint32_t kFadeTarget = 616;         // f32
inline constexpr uint32_t kStoredHeading = 692;      // f32, the home rotation's yaw
inline constexpr uint32_t kTrackTarget = 984;        // copy of the last tracking target record
inline constexpr uint32_t kModelSubEntry = 1000;
inline constexpr uint32_t kMarkerItem = 1004;
inline constexpr uint32_t kMarkerFadeTarget = 1008;  // f32
inline constexpr uint32_t kMarkerFadeLevel = 1012;   // f32

// The target-mode bits of byte +560.
inline constexpr uint8_t kTargetFixedPoint = 0x10;
inline constexpr uint8_t kTargetHomePoint = 0x20;

// The timed-state bits of the 16-bit +608.
inline constexpr uint16_t kStateExpiry = 0x0001;
inline constexpr uint16_t kStateReactionA = 0x0010;
inline constexpr uint16_t kStateLongReaction = 0x1000;
}  // namespace GameObjectApi

// The scene-object fields the interface reads beyond the scene-object base.
namespace SceneObjectApi {
inline constexpr uint32_t kPosition = 200;        // Vec4
inline constexpr uint32_t kRotation = 216;        // four floats: pitch, yaw, roll, fourth word
inline constexpr uint32_t kYaw = 220;             // f32
inline constexpr uint32_t kScale = 232;           // Vec4
inline constexpr uint32_t kWorldValid = 126;      // byte, 0 = rebuild the cached world matrix
inline constexpr uint32_t kCurrentAnimation = 376;
inline constexpr uint32_t kSceneRecord = 380;
}  // namespace SceneObjectApi

// A node of the attachment list lies at item + 4: the item is the node minus this.
namespace AttachedItem {
inline constexpr uint32_t kNode = 4;
}  // namespace AttachedItem

// The model item of a game object: the first attachment of its scene object, 0 when the object
// has no scene object, the list is empty or its head node is 4.
inline uint32_t object_interface_model_item_of_scene(uint32_t scene) {
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  if (head == 0) return 0;
  return head - AttachedItem::kNode;
}

inline uint32_t object_interface_model_item(uint32_t object) {
  return object_interface_model_item_of_scene(ld32(object + RegisteredObject::kSceneObject));
}
