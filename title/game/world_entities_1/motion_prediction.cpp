// How far the model's own animation will carry a world entity: the model is run forward step by
// step until the entity receives the given event, and the root-motion offsets are summed
// (negated); the answer may be replaced by the position of an attachment point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// The guest loops until the event arrives; a model that never raises it would hang the title, so
// the prediction stops after this many steps (minutes of animation at the model's step rate) with
// the sum so far.
constexpr uint32_t kPredictStepLimit = 10000;

}  // namespace

GUEST_FUNCTION(0x15D020, WorldEntity_PredictAnimationMotion) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t event_id = c.arg(1);
  uint32_t point_id = c.arg(2);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  if (head == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
    c.ret(16);
    return;
  }
  uint32_t item = head - EntityModelItem::kListNode;
  float first_stride = 0.0f;
  guest_fill32(out, 0, 4);
  {
    GuestLocal step(c, 16, 4);
    for (uint32_t n = 0;; ++n) {
      c.vcall(site(1), item, EntityModelItem::kSlotStep);
      c.icall_this(site(2), guest_addr::GameObject_ApplyModelOffset, self, step.addr(), 0u);
      if (n == 0) first_stride = std::fabs(ldf32(step + Vec4::kZ));
      for (uint32_t k = 0; k < 4; ++k) {
        uint32_t o = out + 4 * k;
        stf32(o, static_cast<float>(c.fprec(static_cast<double>(ldf32(o)) - static_cast<double>(ldf32(step + 4 * k)))));
      }
      if (ld32(self + GameObject::kEventId) == event_id) break;
      if (n + 1 >= kPredictStepLimit) break;
    }
  }
  if (point_id != 0) {
    GuestLocal rec(c, PredictQuery::kSize, 4);
    c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, ld32(self + RegisteredObject::kSceneObject),
                 point_id, rec.addr(), PredictQuery::kFlags, 0u);
    if (c.g_eax != 0) guest_copy(out, rec.addr(), 16);
  }
  c.fpush(static_cast<double>(first_stride));
  c.ret(16);
}
