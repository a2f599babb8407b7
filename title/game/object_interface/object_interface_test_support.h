// Test support for the object interface: a game object with its scene object and model item in
// scratch memory.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/registered_object.h"

namespace object_interface_support {

constexpr uint32_t kObj = 0x500000;    // the game object
constexpr uint32_t kScene = 0x510000;  // its scene object
constexpr uint32_t kItem = 0x520000;   // its model item (first attachment)
constexpr uint32_t kScratch = 0x540000;

// The object with its scene object and, when item is non-zero, that model item attached first.
inline void put_object_with_model(uint32_t item = kItem) {
  st32(kObj + RegisteredObject::kSceneObject, kScene);
  st32(kScene + SceneObject::kAttachHead, item == 0 ? 0 : item + 4);
}

}  // namespace object_interface_support
