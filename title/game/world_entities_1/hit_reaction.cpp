// The world entity's hit reaction: the hit animation with a parameter that tells whether the hit
// came from in front, out of scene group 1, the exit hooks, and the hit state 12.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/common/layouts.h"

namespace {

constexpr uint32_t kHitState = 12;
constexpr uint32_t kHitFacingFromState = 3;  // states below this always take parameter 2.0
constexpr uint32_t kHitGroupMask = 1;
constexpr uint8_t kHitExitHookBit = 0x80;
constexpr uint32_t kHitFrontBits = 0x00000000u;  // 0.0: the hit came from in front

}  // namespace

// Takes the address of one hit record and pops that argument. The facing parameter depends on the
// state held on entry, so it is worked out before anything stores the new state. The model
// parameter then has to be in place before the animation and model entry calls, and the state
// change comes last.
GUEST_FUNCTION(0x15D1F0, WorldEntity_EnterHitState12) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  // Drops a pending event, so one left by the previous animation cannot be taken for an event of
  // the hit animation.
  st32(self + GameObject::kEventId, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t param = WorldEntity::kTwoBits;
  // States 0, 1 and 2 skip the angle work and keep 2.0; the compare is unsigned.
  if (ld32(self + GameObject::kBehaviourState) >= kHitFacingFromState) {
    // Yaw of the hit direction in the horizontal plane; the height component plays no part. Adding
    // pi reverses it to point back along the hit. For direction (x 1, z 1) and yaw 0.5 the angle
    // handed on is 0.7854 + 3.1416 - 0.5 = 3.4270.
    double a = x87_step::fpatan(c, static_cast<double>(ldf32(rec + EntityHitRecord::kDirX)),
                                static_cast<double>(ldf32(rec + EntityHitRecord::kDirZ)));
    // The sum is rounded to float before the yaw is subtracted; merging both steps into one
    // expression could change the last bit.
    float sum = static_cast<float>(c.fprec_add(a, static_cast<double>(ldf32(guest_data::FloatPi))));
    float diff = static_cast<float>(
        c.fprec(static_cast<double>(sum) - static_cast<double>(ldf32(scene + SceneNode::kRotation + Vec4::kY))));
    c.icall_cdecl(site(1), guest_addr::WrapAngle, diff);
    // WrapAngle leaves its answer on the x87 stack, so it has to be popped here to keep the stack
    // level.
    double d = c.fpop();
    // Strict compare: exactly a quarter pi gives 1.0, and so does a NaN, because its comparison is
    // false.
    param = (std::fabs(d) < static_cast<double>(ldf32(guest_data::FloatQuarterPi))) ? kHitFrontBits
                                                                                      : WorldEntity::kOneBits;
  }
  // Stored in the entity first, because GameObject_SetModelEntryValue is given the address of this
  // field and not the value.
  st32(self + WorldEntity::kModelParam, param);
  c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, WorldEntityAnim::kHit);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + WorldEntity::kModelParam, 0u);
  // Read again, since the calls above may have changed the scene object.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0 && (ld32(scene + SceneObject::kGroupMask) & kHitGroupMask) != 0)
    c.icall_this(site(4), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, kHitGroupMask);
  if ((ld8(self + GameObject::kWord952) & kHitExitHookBit) != 0) c.vcall(site(5), self, WorldEntity::kSlotExitHook86);
  // The answer is taken from the low byte of the result alone; the upper bytes may hold anything.
  // Only a nonzero byte leads to the second slot, which gets 0.5.
  c.vcall(site(6), self, WorldEntity::kSlotHitQuery69, ld32(rec + EntityHitRecord::kValue));
  if (c.al() != 0) c.vcall(site(7), self, WorldEntity::kSlotHitAmount70, WorldEntity::kHalfBits);
  // Written after the hooks, so they still see the old state, and a state set by one of them is
  // replaced by 12.
  st32(self + GameObject::kBehaviourState, kHitState);
  c.ret(4);
}

// Forwards the record to the state entry and answers 1 whatever happened there.
GUEST_FUNCTION(0x15D930, WorldEntity_OnHit) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), WorldEntity_EnterHitState12, self, c.arg(0));
  c.g_eax = 1;
  c.ret(4);
}
