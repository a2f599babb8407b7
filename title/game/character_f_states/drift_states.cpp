// Character F's two drift states: the character is carried by a velocity stored before the state
// began; each frame the scene object moves by a fraction of it, it decays, and the yaw turns
// towards a stored heading. Animation events hand control back to the player. The first drift
// plays one animation and remembers that control returned; the second plays a pair and reads the
// accumulated event bits instead.
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace E = CharacterFEventBits;

constexpr uint32_t kAnimDriftA = 0x0900003A;
constexpr uint32_t kAnimDriftB = 0x09000080;
constexpr uint32_t kAnimDriftB2 = 0x09000081;
constexpr uint32_t kControlEventA = 0x10;
constexpr uint8_t kModelBit0 = 0x1;
constexpr uint8_t kModelBit1 = 0x2;
constexpr uint32_t kBaseBit0 = 0x1;
constexpr float kTurnRate = 0.05f;
constexpr float kLeaveRate = 60.0f;
constexpr float kStickCap = 0.5f;

uint32_t drift_model(uint32_t self) { return ld32(ld32(self + F::kSceneObject) + S::kModel); }

void drift_model_or(uint32_t self, uint8_t bits) {
  uint32_t m = drift_model(self);
  st8(m + M::kFlags, static_cast<uint8_t>(ld8(m + M::kFlags) | bits));
}

bool drift_al(GuestContext& c) { return c.al() != 0; }

void drift_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// Done on every call of both handlers, whatever the event.
void drift_prologue(uint32_t self) {
  drift_model_or(self, kModelBit0);
  guest_fill32(self + F::kAccumulators, 0, F::kAccumulatorWords);
}

// The entry effect at a point, turned to the target yaw.
void drift_spawn(GuestContext& c, uint32_t ret, uint32_t self, float x, float y, float z, float w) {
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, CharacterFStateEffects::kPackage, CharacterFStateEffects::kTrail, x, y, z, w, 0.0f,
                ldf32(self + F::kTargetYaw), 0.0f, 0.0f, 0u, 1.0f);
}

// The movement both handlers share each frame.
void drift_move(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, 1.0f, 0u);
  uint32_t scene = ld32(self + F::kSceneObject);
  {
    GuestLocal step(c, Vec4::kSize, 4);
    double k = ldf32(guest_data::FloatTenth);
    double decay = ldf32(guest_data::Float_30E270);
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t a = self + F::kDriftVector + 4 * i;
      stf32(step + 4 * i, static_cast<float>(c.fprec(k * ldf32(a))));
      stf32(a, static_cast<float>(c.fprec(decay * ldf32(a))));
    }
    c.icall_this(site(12), guest_addr::SceneObject_Translate, scene, step.addr());
  }
  c.icall_std(site(13), guest_addr::TurnAngleTowardsByMode, ldf32(scene + S::kYaw),
               ldf32(self + F::kTargetYaw), kTurnRate, std::numbers::pi_v<float>, 0u);
  stf32(scene + S::kYaw, static_cast<float>(c.fpop()));
  st8(scene + S::kTransformValid, 0);
}

// After state 1: the smoothed stick magnitude held to 0..0.5 (a NaN stays as it is).
void drift_bound_stick(uint32_t self) {
  if (ldf32(self + F::kSmoothedStick) > ldf32(guest_data::FloatHalf)) stf32(self + F::kSmoothedStick, kStickCap);
  if (ldf32(self + F::kSmoothedStick) < ldf32(guest_data::FloatZero)) stf32(self + F::kSmoothedStick, 0.0f);
}

bool drift_take_stick(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_TakeDelayedStickSample, self);
  return drift_al(c);
}

// Action 0 in the control window: consume it and jump (state 8).
bool drift_action0(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(20), guest_addr::Character_WasActionPressed, self, 0u);
  if (!drift_al(c)) return false;
  c.icall_this(site(21), guest_addr::Character_ConsumeAction, self, 0u);
  drift_set_state(c, site(22), self, 8);
  return true;
}

void drift_a_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  drift_move(c, site, self);
  uint32_t bits = ld32(self + F::kEventBits);
  if ((bits & kControlEventA) != 0) st32(self + F::kLocal1780, 1);
  drift_model_or(self, kModelBit1);
  bool done = (bits & E::kHandOver) != 0;
  if ((bits & E::kWindow) != 0) st32(self + F::kLocal1780, 1);
  c.icall_this(site(14), guest_addr::Character_ReturnToDefaultState, self);
  if (drift_al(c)) return;
  if (ld32(self + F::kLocal1780) != 0) {
    if (drift_action0(c, site, self)) return;
    if (drift_take_stick(c, site(23), self)) done = true;
    uint32_t m = drift_model(self);
    st8(m + M::kFlags, static_cast<uint8_t>(ld8(m + M::kFlags) & ~(kModelBit0 | kModelBit1)));
  }
  if (!done) return;
  if (drift_take_stick(c, site(24), self)) {
    float m = ldf32(self + F::kStickMagnitude);
    stf32(self + F::kSmoothedStick, m <= ldf32(guest_data::FloatHalf) ? m : kStickCap);
    drift_set_state(c, site(25), self, 16);
    return;
  }
  drift_set_state(c, site(26), self, 1);
  drift_bound_stick(self);
}

void drift_b_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  drift_move(c, site, self);
  c.icall_this(site(14), guest_addr::Character_ReturnToDefaultState, self);
  if (drift_al(c)) return;
  uint32_t anim = ld32(ld32(self + F::kSceneObject) + S::kAnimationId);
  if (anim != kAnimDriftB && anim != kAnimDriftB2) return;
  bool done = (ld32(self + F::kEventBits) & E::kHandOver) != 0;
  if ((ld32(self + F::kEventBitsSeen) & E::kWindow) != 0) {
    if (drift_action0(c, site, self)) return;
    if (drift_take_stick(c, site(23), self)) done = true;
  }
  if (!done) {
    drift_model_or(self, kModelBit1);
    return;
  }
  drift_set_state(c, site(26), self, 1);
  drift_bound_stick(self);
}

}  // namespace

// thiscall (event, param), pops 8: the drift of animation 0x0900003A.
GUEST_FUNCTION(0x126020, CharacterF_DriftStateHandlerA) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  drift_prologue(self);
  if (event == 1) {
    c.icall_this(site(1), guest_addr::Character_SetModelFlag, self, 1u, 1u);
    c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kAnimDriftA);
    stf32(drift_model(self) + M::kSpeed, 0.0f);
    drift_model_or(self, kModelBit1);
    st32(self + F::kLocal1776, 0);
    st32(self + F::kLocal1780, 0);
    st32(self + F::kLocal1784, 0);
    stf32(self + F::kLocal1744, 0.0f);
    uint32_t p = self + F::kSpawnPointA;
    float y = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) - ldf32(guest_data::FloatTwo)));
    drift_spawn(c, site(3), self, ldf32(p + Vec4::kX), y, ldf32(p + Vec4::kZ), ldf32(p + Vec4::kW));
    c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, 4u);
  } else if (event == 2) {
    c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (event == 0) {
    drift_a_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall (event, param), pops 8: the drift of animations 0x09000080 and 0x09000081; the entry
// param is kept at +1776.
GUEST_FUNCTION(0x127980, CharacterF_DriftStateHandlerB) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  drift_prologue(self);
  stf32(drift_model(self) + M::kSpeed, 0.0f);
  st32(self + F::kControlFlags, ld32(self + F::kControlFlags) & ~kBaseBit0);
  if (event == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimDriftB);
    st32(self + F::kLocal1776, c.arg(1));
    drift_model_or(self, kModelBit1);
    st32(self + F::kLocal1780, 0);
    stf32(self + F::kLocal1744, 0.0f);
    guest_fill32(self + F::kVector2212, 0, 4);
    uint32_t p = self + F::kSpawnPointB;
    drift_spawn(c, site(3), self, ldf32(p + Vec4::kX), ldf32(p + Vec4::kY), ldf32(p + Vec4::kZ),
                ldf32(p + Vec4::kW));
    c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  } else if (event == 2) {
    // The first attachment's animation rate back to 60; a scene object with nothing attached
    // has no rate to set.
    uint32_t head = ld32(ld32(self + F::kSceneObject) + S::kAttachHead);
    if (head != 0) c.icall_this(site(6), guest_addr::RateNode_SetRate, head - S::kAttachNode, kLeaveRate);
    c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (event == 0) {
    drift_b_frame(c, site, self);
  }
  c.ret(8);
}
