// Character B's rise state: animation 0x09000033 launches, 0x09000032 tops out and 0x09000034
// falls; a forward speed taken from the anchor offset decays on the way, and the state leaves for
// a ledge, a landing or the end event.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_lists.h"

namespace {

namespace R = CharacterBRise;

// Both pointers are loaded again on each call, so the result follows whatever model the scene
// object holds at that moment. Neither load is checked for zero, so the scene object and its model
// must be set before the state runs.
uint32_t motion_record(uint32_t self) {
  return ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel);
}

// The product stays a double and is not rounded to float here. With a scale of 0.5 and 4 in the
// guest constant, the cap is 2.
double speed_cap(GuestContext& c, uint32_t self) {
  return c.fprec_mul(ldf32(self + R::kSpeedScale), ldf32(guest_data::FloatFour));
}

bool request(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t anim) {
  c.icall_this(ret_site, guest_addr::Character_RequestAnimation, self, anim);
  return c.al() != 0;
}

// Only the low byte of the return register is tested, because a guest bool leaves the upper bytes
// undefined; a return of 0xAB00 therefore counts as false.
bool ask(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self) {
  c.icall_this(ret_site, target, self);
  return c.al() != 0;
}

bool motion_condition(GuestContext& c, uint32_t ret_site, uint32_t self) {
  c.icall_this(ret_site, guest_addr::Character_TestMotionCondition, self, 0u);
  return c.al() != 0;
}

void set_state(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t state) {
  c.icall_this(ret_site, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// Lands in state 10 with the smoothed stick value held to 0..0.75 and the landing vector cleared.
void land(GuestContext& c, uint32_t ret_site, uint32_t self) {
  set_state(c, ret_site, self, R::kLandState);
  // The threshold is read from guest memory while the value stored is a compile-time constant. A
  // value equal to the threshold is left alone.
  if (ldf32(self + R::kSmoothedStick) > ldf32(guest_data::FloatThreeQuarters)) {
    stf32(self + R::kSmoothedStick, R::kLandingStickCap);
  }
  if (ldf32(self + R::kSmoothedStick) < ldf32(guest_data::FloatZero)) stf32(self + R::kSmoothedStick, 0.0f);
  GuestVec4 landing{self + R::kLandingVector};
  for (int i = 3; i >= 0; --i) landing.set(static_cast<uint32_t>(i), 0.0f);
}

void enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  request(c, site(1), self, R::kAnimRise);
  c.icall_this(site(2), guest_addr::SqrtScaledSpeed, motion_record(self), R::kLaunchSpeed);
  double s = ldf32(self + CharacterObject::kMotionScale);
  GuestLocal offset(c, Vec4::kSize, 4);
  GuestLocal axis(c, Vec4::kSize, 4);
  c.icall_this(site(3), guest_addr::Character_GetOffsetPosition, self, offset.addr());
  GuestVec4 p{offset.addr()};
  // The scaled offset is rounded to float here, before the dot product and the length are taken
  // from it; those two then stay unrounded until the final store.
  float v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = static_cast<float>(c.fprec_mul(s, p.get(i)));
  c.icall_this(site(4), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
  GuestVec4 a{axis.addr()};
  // The y parts are left out while w takes part. An offset of (0, 9, -3, 7) against the axis (0,
  // 0, -1, 0) gives 3. The order of the additions decides the rounding, so keep it.
  double dot = c.fprec_add(c.fprec_add(c.fprec_mul(a.get(2), v[2]), c.fprec_mul(a.get(3), v[3])),
                           c.fprec_mul(a.get(0), v[0]));
  // A negative dot means the anchor lies behind the axis, so there is no forward speed. A dot of
  // exactly 0 goes on: an offset of (3, 0, 0, 0) against that same axis still yields its length,
  // 3.
  if (dot < ldf32(guest_data::FloatZero)) {
    stf32(self + R::kForwardSpeed, 0.0f);
    return;
  }
  // The length uses x and z only, so height and w add nothing to the speed. An offset of (-6, 0,
  // -8, 0) has length 10 and is stored as 4 when the cap is 4.
  double len = c.fprec_sqrt(c.fprec_add(c.fprec_mul(v[2], v[2]), c.fprec_mul(v[0], v[0])));
  double cap = speed_cap(c, self);
  stf32(self + R::kForwardSpeed, static_cast<float>(cap <= len ? cap : len));
}

void frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(5), guest_addr::CharacterB_StickMoveStep, self, 0.1f, 0.06283186f, 0.20943952f, 0u);
  c.icall_this(site(6), guest_addr::Character_SetWord1720, self, R::kSpeedTargetValue, 0u);
  double cap = speed_cap(c, self);
  // The factor is applied once per call, with no frame time in it, and the cap comes after it: a
  // speed of 10 with a factor of 0.5 becomes 5, then 4 under a cap of 4.
  double a = c.fprec_mul(ldf32(self + R::kForwardSpeed), ldf32(guest_data::Float_315094));
  float v = static_cast<float>(a <= cap ? a : cap);
  stf32(self + R::kForwardSpeed, v);
  c.icall_this(site(7), guest_addr::Character_MotionSpeedTowards, self, v, R::kMotionRate);
  // The callee leaves its result on the x87 stack. It has to be popped here, or the stack stays
  // one entry too deep for the calls that follow.
  float r = static_cast<float>(c.fpop());
  c.icall_this(site(8), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -r);
  // A true answer from either call ends the frame, so the end event and the animation branches
  // below don't choose a second state on top.
  if (ask(c, site(9), guest_addr::Character_ReturnToDefaultState, self)) return;
  if (ask(c, site(10), guest_addr::Character_ApplyQueuedBehaviourState, self)) return;
  if (ld32(self + CharacterObject::kLastEventId) == R::kEndEvent) {
    set_state(c, site(11), self, R::kEndState);
    return;
  }
  uint32_t anim = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kAnimationId);
  // Here the ledge is probed before the landing test, so a ledge wins when both would answer true.
  // The fall branch asks in the opposite order.
  if (anim == R::kAnimTop) {
    if (ask(c, site(12), guest_addr::CharacterB_ProbeLedgeAhead, self)) {
      set_state(c, site(13), self, R::kLedgeState);
      return;
    }
    if (motion_condition(c, site(14), self)) {
      land(c, site(15), self);
      return;
    }
    if ((ld32(self + CharacterObject::kEventFlags) & R::kEventEnd) != 0) request(c, site(16), self, R::kAnimFall);
    ask(c, site(17), guest_addr::CharacterB_CheckPushProbeToState87, self);
  } else if (anim == R::kAnimRise) {
    // The two tests are independent, so a slow rise that also ends requests the same animation
    // twice. The speed must be strictly below the limit; at exactly 3.0 the rise goes on.
    if (ldf32(motion_record(self) + R::kMotionSpeed) < ldf32(guest_data::FloatThree)) {
      request(c, site(18), self, R::kAnimTop);
    }
    if ((ld32(self + CharacterObject::kEventFlags) & R::kEventEnd) != 0) request(c, site(19), self, R::kAnimTop);
    ask(c, site(20), guest_addr::CharacterB_CheckPushProbeToState87, self);
  } else if (anim == R::kAnimFall) {
    if (motion_condition(c, site(21), self)) {
      land(c, site(22), self);
      c.icall_this(site(23), guest_addr::Character_ConsumeAction, self, 0u);
      return;
    }
    if (ask(c, site(24), guest_addr::CharacterB_ProbeLedgeAhead, self)) {
      set_state(c, site(25), self, R::kLedgeState);
      return;
    }
    ask(c, site(26), guest_addr::CharacterB_CheckPushProbeToState87, self);
  }
}

}  // namespace

// thiscall (phase, param), 8 bytes released; param is not used.
GUEST_FUNCTION(0x10D040, CharacterB_StateHandler10D040) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // The control bit is set before the phase is looked at, so a phase other than 0 or 1 still sets
  // it and does nothing else.
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) | R::kControlBit);
  if (phase == 1) {
    enter(c, site, self);
  } else if (phase == 0) {
    frame(c, site, self);
  }
  c.ret(8);
}
