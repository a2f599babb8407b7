// The path-following world entity: its model set-up and its per-frame follow step, which checks
// the follower's path, moves the entity on the horizontal plane towards its target point, lets
// it sink to the target height, turns it along its way and reports a touch to the character.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kFollowModelVariant = 0x03000002u;
constexpr uint32_t kFollowModelType = 0x01000069u;
constexpr uint8_t kFollowChannelByte = 6;
constexpr uint32_t kFollowChannelHalf = 1;
// The loop in WorldEntity_SetupModel uses call sites 2 to 4 for these channels and the next call
// is site 5, so a larger count would run into the sites that follow.
constexpr uint32_t kFollowChannels = 3;
constexpr float kFollowRate = 60.0f;
constexpr uint32_t kFollowFlags = 0xBB;
// Stored as raw float bits in kFollowParam by the set-up and read back as a float by the follow
// step, which compares the remaining distance with it.
constexpr uint32_t kFollowArrivalBits = 0x41200000u;  // 10.0
constexpr float kFollowScale = 0.5f;
constexpr uint32_t kFollowStopFlags = 0x203;
constexpr uint32_t kFollowTurnDivisorBits = 0x41200000u;  // 10.0
constexpr uint32_t kFollowStepMode = 2;
constexpr uint32_t kFollowArrivedSlot = 122;
constexpr uint32_t kFollowStrikeSlot = 121;
constexpr uint32_t kFollowStrikeKind = 0x20;

}  // namespace

// Answers 2 when the model is set up and 0xFFFFFFFF when the attachment gives no item. The failure
// exit comes before the first store, so the entity and its scene object keep their values.
GUEST_FUNCTION(0x15DC10, WorldEntity_SetupModel) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kFollowModelVariant, kFollowModelType, 0u, 0u,
               1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  for (uint32_t i = 0; i < kFollowChannels; ++i)
    c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i,
                 static_cast<uint32_t>(kFollowChannelByte), kFollowChannelHalf);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, kFollowRate);
  c.icall_this(site(6), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // The random number comes back on the x87 stack and has to be popped. The product stays at the
  // FPU's precision and only the sum is rounded to a float when stored: a draw of 0.5 with span
  // 0.5 and base 0.75 gives a rate of 1.0.
  double r = c.fpop();
  r = c.fprec_mul(r, static_cast<double>(ldf32(guest_data::RandomRateSpan)));
  r = c.fprec_add(r, static_cast<double>(ldf32(guest_data::Float_30E270)));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The list head points at the node inside an item, so the node's offset is taken off to reach
  // the item's start. The rate goes to the first item of the scene object's list, which need not
  // be the one just attached; with an empty list the number is drawn but dropped.
  if (head != 0) stf32(head - EntityModelItem::kListNode + EntityModelItem::kRate, static_cast<float>(r));
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, kFollowFlags);
  st32(self + WorldEntity::kFollowParam, kFollowArrivalBits);
  scene = ld32(self + RegisteredObject::kSceneObject);
  stf32(scene + SceneNode::kScale + Vec4::kX, kFollowScale);
  stf32(scene + SceneNode::kScale + Vec4::kY, kFollowScale);
  stf32(scene + SceneNode::kScale + Vec4::kZ, kFollowScale);
  st32(scene + SceneNode::kScale + Vec4::kW, 0);
  // The scale was written directly into the node, so its world data is marked out of date; the
  // follow step does the same after writing the position.
  st8(scene + SceneNode::kWorldValid, 0);
  c.g_eax = 2;
  c.ret(0);
}

// Works on local copies: t is the target, p the position, d the model offset. The position is
// written back once, near the end, so a stopped entity only gets its slot 121 call and stays where
// it is. The order matters: steering may replace t before the heading and the step use it, and the
// heading is taken before p moves.
GUEST_FUNCTION(0x15DDD0, WorldEntity_FollowPathStep) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + WorldEntity::kOwned);
  {
    GuestLocal t(c, 16, 4);
    GuestLocal p(c, 16, 4);
    GuestLocal d(c, 16, 4);
    guest_copy(t.addr(), self + GameObject::kTargetPoint, 16);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(p.addr(), scene + SceneNode::kPosition, 16);
    uint32_t ac = ld32(guest_data::ActiveCharacter);
    bool stop = false;
    // Without an active character the flag test is left out and the path test alone decides
    // whether to stop.
    if (ac != 0) {
      c.icall_this(site(1), guest_addr::Character_TestFlags, ac, kFollowStopFlags);
      stop = c.g_eax != 0;
    }
    if (!stop) {
      c.icall_this(site(2), guest_addr::PathAsset_TestNotClear, follower, ld32(t + Vec4::kX), ld32(t + Vec4::kY),
                   ld32(t + Vec4::kZ), ld32(t + Vec4::kW));
      // Only the low byte is the answer: 0xFFFFFF01 stops the entity, while 0xFFFFFF00 would not.
      stop = c.al() != 0;
    }
    if (stop) {
      c.vcall(site(3), self, WorldEntity::kSlotCloseHook121);
    } else {
      c.icall_this(site(4), guest_addr::GameObject_ApplyModelOffset, self, d.addr(), 0u);
      if (ld8(follower + EntityFollower::kSteerEnabled) != 0) {
        GuestLocal r(c, EntitySteerRecord::kSize, 4);
        c.icall_this(site(5), guest_addr::PathAsset_SteerQuery, follower, ld32(self + RegisteredObject::kSceneObject),
                     t.addr(), r.addr(), 1u);
        // The whole target is replaced, height included, so heading, step and sinking all follow
        // the steered point. The entity's own kTargetPoint is not changed.
        if (c.al() != 0) guest_copy(t.addr(), r + EntitySteerRecord::kPoint, 16);
      }
      // The x difference comes first, so an angle of 0 points along +z. From (1, 4) to (4, 8) in x
      // and z the differences are 3 and 4 and the heading is about 0.6435 radians.
      double dx = c.fprec(static_cast<double>(ldf32(t + Vec4::kX)) - static_cast<double>(ldf32(p + Vec4::kX)));
      double dz = c.fprec(static_cast<double>(ldf32(t + Vec4::kZ)) - static_cast<double>(ldf32(p + Vec4::kZ)));
      float heading = static_cast<float>(x87_step::fpatan(c, dx, dz));
      scene = ld32(self + RegisteredObject::kSceneObject);
      c.icall_cdecl(site(6), guest_addr::Object_EaseRotationY, scene, heading, kFollowTurnDivisorBits);
      // Only the length of the model's z offset matters, not its sign: -1.5 gives a stride of 1.5.
      float stride = std::fabs(ldf32(d + Vec4::kZ));
      c.icall_cdecl(site(7), guest_addr::StepVectorTowards, p.addr(), t.addr(), stride, kFollowStepMode);
      // The remaining distance is returned on the x87 stack and must be popped, or the stack would
      // stay one entry deeper after each step.
      double rest = c.fpop();
      // Strictly less counts as arrived. With the set-up's 10.0 a rest of 9.9 passes 0 to slot
      // 122, while exactly 10.0 passes 1.
      uint32_t far_flag = rest < static_cast<double>(ldf32(self + WorldEntity::kFollowParam)) ? 0u : 1u;
      c.vcall(site(8), self, kFollowArrivedSlot, far_flag);
      float py = ldf32(p + Vec4::kY), ty = ldf32(t + Vec4::kY);
      // Above the target the height drops by a fixed amount per call; at or below it, it is set to
      // the target's at once. With a tenth of 0.1 and a target of 1.0, 1.05 becomes 0.95, and the
      // next call with that target brings it to 1.0.
      if (py > ty)
        stf32(p + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(py) - static_cast<double>(ldf32(guest_data::FloatTenth)))));
      else
        stf32(p + Vec4::kY, ty);
      scene = ld32(self + RegisteredObject::kSceneObject);
      // The new position has to be in the scene object before the touch query below, which is
      // given that object and not p.
      guest_copy(scene + SceneNode::kPosition, p.addr(), 16);
      st8(scene + SceneNode::kWorldValid, 0);
      GuestLocal b(c, EntityTouchRecord::kSize, 4);
      st32(b + EntityTouchRecord::kWord56, 0xFFFFFFFFu);
      st32(b + EntityTouchRecord::kWord68, 0);
      c.icall_cdecl(site(9), guest_addr::Object_TouchesActiveCharacter, scene, b.addr());
      // The guest strikes the active character without testing it: skipped when there is none.
      if (c.al() != 0 && ld32(guest_data::ActiveCharacter) != 0) {
        // Slot 32 is asked only after a touch, and its answer is kept because the strike passes it
        // as its fifth argument, after the touch record.
        c.vcall(site(10), self, WorldEntity::kSlotValue32);
        uint32_t v = c.g_eax;
        c.vcall(site(11), ld32(guest_data::ActiveCharacter), kFollowStrikeSlot, kFollowStrikeKind, 0u, 1u, b.addr(), v,
                0u);
      }
    }
  }
  c.ret(0);
}
