// The height platform's per-frame move toward its target height, the shuttle between its two
// heights, the clamp to them, and the switch of its children by height.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_objects_1.h"

GUEST_FUNCTION(0x3F5C0, HeightPlatform_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t y_at = scene + SceneNode::kPosition + Vec4::kY;
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  double y = ldf32(y_at);
  double d = c.fprec(static_cast<double>(ldf32(self + HeightPlatform::kMoveSpeed)) *
                     static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
  uint32_t target_at = self + HeightPlatform::kTargetY;
  uint32_t upper = ld32(self + HeightPlatform::kUpperY), lower = ld32(self + HeightPlatform::kLowerY);
  float upper_f = ldf32(self + HeightPlatform::kUpperY), lower_f = ldf32(self + HeightPlatform::kLowerY);
  bool shuttle = ld32(rec + HeightShuttle::kRecordShuttle) != 0;
  // y' stays on the x87 stack through the arrival and clamp tests; it is rounded when stored.
  double y2 = y;
  double target = ldf32(target_at);
  if (y <= target) {
    y2 = c.fprec(y + d);
    if (y2 > target) {
      y2 = target;
      if (shuttle) st32(target_at, !(target == upper_f) ? upper : lower);
    }
  } else if (y > target) {
    y2 = c.fprec(y - d);
    if (y2 <= target) {
      y2 = target;
      if (shuttle) st32(target_at, target == lower_f ? upper : lower);
    }
  }
  if (y2 < lower_f) {
    y2 = lower_f;
    st32(target_at, lower);
  } else if (y2 > upper_f) {
    y2 = upper_f;
    st32(target_at, upper);
  }
  stf32(y_at, static_cast<float>(y2));
  st8(scene + SceneNode::kWorldValid, 0);
  c.icall_this(site(1), guest_addr::Object_UpdateChildrenByHeight, self);
  c.g_eax = 2;
  c.ret(0);
}
