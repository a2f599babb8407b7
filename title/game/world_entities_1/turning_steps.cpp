// The world entity's turning, approach and return steps: turning in place towards a point in
// three animation phases, facing the aim point, walking to it on the model's root motion, easing
// towards the target yaw, going back to the home point and spawning an object when an animation
// ends. A step answers AL = 1 when its part of the behaviour is complete.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_small_classes.h"

namespace {

constexpr uint32_t kTurnStepBits = 0x3D0EFA35u;      // 2 degrees
constexpr uint32_t kTurnStepNegBits = 0xBD0EFA35u;   // -2 degrees
constexpr uint32_t kFaceToleranceBits = 0x3EDF66F3u; // 25 degrees
constexpr uint32_t kEaseDivisorBits = 0x40A00000u;   // 5.0
constexpr uint32_t kWalkDivisorBits = 0x41200000u;   // 10.0
constexpr uint32_t kFacedState = 3;
constexpr uint32_t kWalkState = 6;
constexpr uint32_t kEase11State = 11;
constexpr uint32_t kModelDeltaAxes = 2;
constexpr uint32_t kApplyOffsetTurned = 2;
constexpr uint8_t kSpawnHookBit = 0x08;
constexpr uint32_t kSpawnOnEndType = 0x0400006Au;

// Copies the bits instead of converting the number, so the constants above reach the arithmetic
// exactly as written.
float turning_bits_float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// +588 = 0, +1192 = 0, the animation and model entry 0.
void turning_enter_anim(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t self, uint32_t anim) {
  // The end event that led here is cleared first; left in place, it would count as the end of the
  // new animation on the next step. The model value is zeroed before its address is passed on.
  st32(self + GameObject::kEventId, 0);
  st32(self + WorldEntity::kModelParam, 0);
  c.icall_this(ret1, guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(ret2, guest_addr::GameObject_SetModelEntryValue, self, self + WorldEntity::kModelParam, 0u);
}

bool turning_anim_ended(uint32_t self) {
  return ld32(self + GameObject::kEventId) == WorldEntity::kEventAnimationEnd;
}

}  // namespace

// Takes two points and a tolerance in radians, and moves one phase forward at a time: wait for an
// animation to end, turn the yaw step by step, then wait for the closing animation. The phase byte
// on the entity carries the progress between calls, so the caller repeats the call until AL is 1.
GUEST_FUNCTION(0x15D2E0, WorldEntity_TurnInPlaceStep) {
  uint32_t self = c.g_ecx;
  uint32_t from = c.arg(0);
  uint32_t to = c.arg(1);
  float tolerance = c.arg_f32(2);
  uint8_t phase = ld8(self + WorldEntity::kPhase);
  uint8_t answer = 0;
  if (phase == WorldEntity::kPhaseTurnWait) {
    if (turning_anim_ended(self)) {
      c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, WorldEntityAnim::kTurn);
      st8(self + WorldEntity::kPhase, WorldEntity::kPhaseTurning);
    }
    // Clears the id whether or not it matched, so the turning phase has to wait for an end event
    // of its own.
    st32(self + GameObject::kEventId, 0);
  } else if (phase == WorldEntity::kPhaseTurning) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // The differences are rounded to the precision the FPU control word sets, not to float;
    // rounding them earlier would change the last bits of the angle.
    double dx = c.fprec(static_cast<double>(ldf32(to + Vec4::kX)) - static_cast<double>(ldf32(from + Vec4::kX)));
    double dz = c.fprec(static_cast<double>(ldf32(to + Vec4::kZ)) - static_cast<double>(ldf32(from + Vec4::kZ)));
    // With x first and z second the angle is measured from the z axis. From (1, 1) to (2, 3) it is
    // atan2(1, 2), about 0.464; less a yaw of 0.25 that leaves about 0.214 to wrap.
    double h = x87_step::fpatan(c, dx, dz);
    uint32_t yaw_at = scene + SceneNode::kRotation + Vec4::kY;
    float rel = static_cast<float>(c.fprec_sub(h, static_cast<double>(ldf32(yaw_at))));
    c.icall_cdecl(site(2), guest_addr::WrapAngle, rel);
    // The wrapped angle comes back on the x87 stack and is kept as a double, without a store to
    // float.
    double d = c.fpop();
    double step = static_cast<double>(turning_bits_float(kTurnStepBits));
    // From here on d is the size of the remaining angle, which the tolerance test relies on; the
    // direction of a full step is carried by the sign of step.
    if (d < static_cast<double>(ldf32(guest_data::FloatZero))) {
      d = c.fprec_mul(d, static_cast<double>(ldf32(guest_data::FloatMinusOne)));
      step = static_cast<double>(turning_bits_float(kTurnStepNegBits));
    }
    if (d < static_cast<double>(ldf32(guest_data::Float_3157FC))) step = d;
    // Closing needs the end event and a rest strictly below the tolerance: a rest of 0.5 closes at
    // 0.6 but not at 0.5. Otherwise turning goes on and a later end event is needed.
    if (turning_anim_ended(self) && d < static_cast<double>(tolerance)) {
      c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, WorldEntityAnim::kTurnEnd);
      st8(self + WorldEntity::kPhase, WorldEntity::kPhaseClosed);
    }
    // The yaw also moves on the call that closes the phase, because the step is applied after the
    // test.
    stf32(yaw_at, static_cast<float>(c.fprec_add(static_cast<double>(ldf32(yaw_at)), step)));
    st8(scene + SceneNode::kWorldValid, 0);
    st32(self + GameObject::kEventId, 0);
  } else if (phase == WorldEntity::kPhaseClosed && turning_anim_ended(self)) {
    answer = 1;
  } else {
    st32(self + GameObject::kEventId, 0);
  }
  c.set_al(answer);
  c.ret(12);
}

GUEST_FUNCTION(0x15D600, WorldEntity_EaseToTargetYaw) {
  uint32_t self = c.g_ecx;
  uint32_t rot = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kRotation;
  {
    // The easing works on a copy of the rotation that is written back in one go. The fourth
    // component is copied both ways and so keeps its value.
    GuestLocal copy(c, 16, 4);
    guest_copy(copy.addr(), rot, 16);
    c.icall_cdecl(site(1), guest_addr::EaseAngleTowards, copy + Vec4::kY, ld32(self + WorldEntity::kTargetYaw),
                  kEaseDivisorBits);
    // Pitch and roll are eased towards 0; the word 0 is also the bit pattern of 0.0f.
    c.icall_cdecl(site(2), guest_addr::EaseAngleTowards, copy + Vec4::kX, 0u, kEaseDivisorBits);
    c.icall_cdecl(site(3), guest_addr::EaseAngleTowards, copy + Vec4::kZ, 0u, kEaseDivisorBits);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(scene + SceneNode::kRotation, copy.addr(), 16);
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x15D6B0, WorldEntity_FaceTargetStep) {
  uint32_t self = c.g_ecx;
  uint8_t done = 0;
  {
    GuestLocal pos(c, 16, 4);
    GuestLocal aim(c, 16, 4);
    guest_copy(pos.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, 16);
    c.vcall(site(1), self, WorldEntity::kSlotAimPoint, aim.addr());
    // The aim point goes in as the start and the entity's position as the end, so the heading is
    // that of position minus aim. The walk step takes its differences the same way round.
    c.call_this(site(2), WorldEntity_TurnInPlaceStep, self, aim.addr(), pos.addr(), kFaceToleranceBits);
    done = c.al();
  }
  // While the turn is unfinished the behaviour state stays as it is, and the next call carries on
  // from the phase byte.
  if (done == 1) {
    turning_enter_anim(c, site(3), site(4), self, WorldEntityAnim::kFaced);
    c.icall_this(site(5), guest_addr::GameObject_HighlightAttachment, self);
    st32(self + GameObject::kBehaviourState, kFacedState);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x15D750, WorldEntity_WalkTowardAimStep) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal aim(c, 16, 4);
    GuestLocal step(c, 16, 4);
    c.vcall(site(1), self, WorldEntity::kSlotAimPoint, aim.addr());
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Read before the model offset is applied, since that call may move the entity; the heading
    // has to come from the position before the move.
    float px = ldf32(scene + SceneNode::kPosition + Vec4::kX);
    float pz = ldf32(scene + SceneNode::kPosition + Vec4::kZ);
    c.icall_this(site(2), guest_addr::GameObject_ApplyModelOffset, self, step.addr(), kApplyOffsetTurned);
    double dx = c.fprec(static_cast<double>(px) - static_cast<double>(ldf32(aim + Vec4::kX)));
    double dz = c.fprec(static_cast<double>(pz) - static_cast<double>(ldf32(aim + Vec4::kZ)));
    float heading = static_cast<float>(x87_step::fpatan(c, dx, dz));
    c.icall_cdecl(site(3), guest_addr::Object_EaseRotationY, ld32(self + RegisteredObject::kSceneObject), heading,
                  kWalkDivisorBits);
    if (turning_anim_ended(self)) {
      // The stride is the size of the z offset from this call, recorded only when the animation
      // ends. An offset of -3 with a longest stride of 2 sets both fields to 3; an offset of 1
      // sets the last stride alone.
      float s = std::fabs(ldf32(step + Vec4::kZ));
      stf32(self + WorldEntity::kLastStride, s);
      if (s > ldf32(self + WorldEntity::kLongestStride)) stf32(self + WorldEntity::kLongestStride, s);
      turning_enter_anim(c, site(4), site(5), self, WorldEntityAnim::kOpen);
      // This value is none of the three turning phases, so the turn step would answer 0 for it
      // until another phase is set.
      st8(self + WorldEntity::kPhase, WorldEntity::kPhaseOpen);
      st32(self + GameObject::kBehaviourState, kWalkState);
    }
  }
  c.ret(0);
}

// Enters state 11 when the animation has ended, then continues in the yaw easing.
GUEST_FUNCTION(0x15D830, WorldEntity_EnterState11OnEnd) {
  uint32_t self = c.g_ecx;
  if (turning_anim_ended(self)) {
    turning_enter_anim(c, site(1), site(2), self, WorldEntityAnim::kState11);
    st32(self + GameObject::kBehaviourState, kEase11State);
  }
  // The calls above may have changed ECX, so it is loaded again. The easing does the guest return
  // itself, which is why no ret follows.
  c.g_ecx = self;
  WorldEntity_EaseToTargetYaw();
}

GUEST_FUNCTION(0x15D880, WorldEntity_ReturnHomeStep) {
  uint32_t self = c.g_ecx;
  if (!turning_anim_ended(self)) {
    c.call_this(site(1), WorldEntity_EaseToTargetYaw, self);
    c.icall_this(site(2), guest_addr::GameObject_ApplyModelDeltaFull, self, kModelDeltaAxes);
    c.set_al(0);
  } else {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // The entity is put exactly on its home point, whatever distance the root motion left. The end
    // event stays set, so a repeated call copies again and answers 1.
    guest_copy(scene + SceneNode::kPosition, self + GameObject::kHomePosition, 16);
    st8(scene + SceneNode::kWorldValid, 0);
    c.set_al(1);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x15D8E0, WorldEntity_SpawnOnEndStep) {
  uint32_t self = c.g_ecx;
  if (!turning_anim_ended(self)) {
    // The hook runs on each call while the bit is set and the animation has not ended; on the end
    // event it is skipped.
    if ((ld8(self + GameObject::kHitFlags) & kSpawnHookBit) != 0) c.vcall(site(1), self, WorldEntity::kSlotSpawnHook71);
    c.icall_this(site(2), guest_addr::GameObject_ApplyModelDeltaFull, self, kModelDeltaAxes);
    c.set_al(0);
  } else {
    // The event id is left alone, so another call with the same id would spawn a second object.
    // The caller has to move on once AL is 1.
    c.icall_cdecl(site(3), guest_addr::SpawnTypedObjectAtObject, kSpawnOnEndType,
                  ld32(self + RegisteredObject::kSceneObject), 0u);
    c.set_al(1);
  }
  c.ret(0);
}
