// The height platform: its placement heights and speed, set-up, saved height, the direct height
// setter and the trigger that sets its target.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Gives the address of the scene object's Y position rather than its value, so callers can load
// it, store to it or hand it to the serializer. The scene object must already be set on the
// platform.
uint32_t height_scene_y(uint32_t self) {
  return ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition + Vec4::kY;
}

}  // namespace

GUEST_FUNCTION(0x3A880, HeightPlatform_Init) {
  uint32_t self = c.g_ecx;
  // The starting Y becomes both limits, and equal limits leave the clamp in HeightPlatform_Update
  // no range. A placement record then replaces them.
  uint32_t y = ld32(height_scene_y(self));
  st32(self + HeightPlatform::kUpperY, y);
  st32(self + HeightPlatform::kLowerY, y);
  st32(self + HeightPlatform::kMoveSpeed, HeightPlatform::kDefaultSpeedBits);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + HeightPlatform::kUpperY, ld32(node + LevelPlacement::kParam52));
    st32(self + HeightPlatform::kLowerY, ld32(node + LevelPlacement::kParam56));
    // A NaN counts as a value given.
    if (!(ldf32(node + LevelPlacement::kParam60) == ldf32(guest_data::FloatZero))) {
      st32(self + HeightPlatform::kMoveSpeed, ld32(node + LevelPlacement::kParam60));
    }
    // Tested last, so a non-zero kParam64 wins over a speed given in kParam60: with 3.0 and 1 the
    // platform keeps the default speed.
    if (ld32(node + LevelPlacement::kParam64) != 0) {
      st32(self + HeightPlatform::kMoveSpeed, HeightPlatform::kDefaultSpeedBits);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x3A900, HeightPlatform_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // The model needs both the scene object and the placement record, and slot 41 is called after
  // the model has been requested. The group mask below needs the scene object alone, and slot 37
  // is called in either case.
  if (scene != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    c.vcall(site(2), self, LevelObjectSlots::kSlot41);
  }
  if (scene != 0) {
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 OwnedTimerObject::kGroupMask);
  }
  c.vcall(site(4), self, LevelObjectSlots::kSlot37, 1u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// A loaded height of zero never replaces a non-zero position the object already had.
GUEST_FUNCTION(0x3A950, HeightPlatform_SerializeState) {
  uint32_t self = c.g_ecx;
  uint32_t y_at = height_scene_y(self);
  // Kept before the second serialize call, which is given the address of this same word and may
  // overwrite it.
  uint32_t old = ld32(y_at);
  // The target goes through the stream before the position. Saving and loading share this code, so
  // swapping the two calls would misread heights saved in the present order.
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_Serialize32, c.g_eax, self + HeightPlatform::kTargetY);
  c.icall_cdecl(site(3), guest_addr::GetBitStream);
  c.icall_this(site(4), guest_addr::BitStream_Serialize32, c.g_eax, y_at);
  float zero = ldf32(guest_data::FloatZero);
  float old_value;
  std::memcpy(&old_value, &old, sizeof old_value);
  // With an old height of 12.5, a loaded 0 puts 12.5 back into both position and target, so the
  // platform does not set off for the loaded target. A loaded 3.0 is kept with its own target.
  if (ldf32(y_at) == zero && !(old_value == zero)) {
    st32(y_at, old);
    st32(self + HeightPlatform::kTargetY, old);
    st8(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kWorldValid, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x3A9D0, HeightPlatform_SetHeight) {
  uint32_t self = c.g_ecx;
  uint32_t h = c.arg(0);
  // Target and position get the same word, so at a positive speed the next update counts as an
  // arrival, and a shuttling platform turns for a limit at once.
  st32(self + HeightPlatform::kTargetY, h);
  st32(height_scene_y(self), h);
  st8(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kWorldValid, 0);
  c.ret(4);
}

// (a, params), pops 8: the target height from the params record, when there is one; no result.
GUEST_FUNCTION(0x3A9F0, HeightPlatform_Trigger) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(1);
  if (params != 0) {
    // The position is left alone; HeightPlatform_Update does the travelling and clamps to the
    // limits. Non-null params must hold a valid record pointer, since that pointer is followed
    // untested.
    uint32_t record = ld32(params + HeightPlatform::kParamsRecord);
    st32(self + HeightPlatform::kTargetY, ld32(record + HeightPlatform::kParamsHeight));
  }
  c.ret(8);
}
