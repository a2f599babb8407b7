// The scene-object view the game-object utility routines share: the model item is the scene
// object's first attachment.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"

// The model item fields the utility routines touch.
namespace GameModelItem {
inline constexpr uint32_t kResource = 28;     // its model resource
inline constexpr uint32_t kDrawFlags = 124;   // byte; bit 0x02 while shrunk to a point
inline constexpr uint32_t kStartValue = 244;  // f32, randomised when the model is attached
inline constexpr uint32_t kRate = 248;        // the rate word of its rate node
inline constexpr uint8_t kShrunk = 0x02;
}  // namespace GameModelItem

// The first attachment of a scene object (its list node sits at +4 of the attachment), or 0 for
// no scene object or an empty list.
inline uint32_t game_scene_first_attachment(uint32_t scene) {
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  return head != 0 ? head - TreeNode::kListNode : 0;
}
