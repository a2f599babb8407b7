// Character F's high jump: the rise, apex and fall animations with the air steering, ledge grabs,
// landings and the wall-contact call of the jump states.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace J = CharacterFHighJump;

// Runs a guest method that takes only the receiver and judges it by AL alone, so whatever the
// callee leaves in the upper bytes of EAX cannot count as true.
bool high_jump_al(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self) {
  c.icall_this(ret, fn, self);
  return c.al() != 0;
}

// The ledge-grab check: state 12 (param 0) when a ledge is found.
bool high_jump_ledge(GuestContext& c, uint32_t ret_probe, uint32_t ret_state, uint32_t self) {
  // A true result means the state has already been changed, so callers must skip the landing and
  // wall steps after it.
  if (!high_jump_al(c, ret_probe, guest_addr::CharacterF_FindLedgeGrab, self)) return false;
  character_f_set_state(c, ret_state, self, J::kStateLedge, 0, 0);
  return true;
}

// Asks for motion condition 0. The test has no effect on the state here; the caller decides
// whether a landing follows.
bool high_jump_landed(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_TestMotionCondition, self, 0u);
  return c.al() != 0;
}

// The landing step with reset (and with the press of action 0 consumed when asked).
void high_jump_land(GuestContext& c, uint32_t ret_state, uint32_t ret_consume, uint32_t self, bool consume) {
  character_f_set_state(c, ret_state, self, J::kStateLanding, 0, 0);
  // The state is set first, then the smoothed stick is brought into range: 0.9 is cut to the cap,
  // -0.5 becomes 0, and values between zero and the threshold stay as they are.
  uint32_t smoothed = self + CharacterF::kSmoothedStick;
  if (ldf32(smoothed) > ldf32(guest_data::FloatThreeQuarters)) stf32(smoothed, J::kLandingCap);
  if (ldf32(smoothed) < ldf32(guest_data::FloatZero)) stf32(smoothed, 0.0f);
  uint32_t v = self + CharacterF::kVector2148;
  st32(v + Vec4::kW, 0);
  st32(v + Vec4::kZ, 0);
  st32(v + Vec4::kY, 0);
  st32(v + Vec4::kX, 0);
  if (consume) c.icall_this(ret_consume, guest_addr::Character_ConsumeAction, self, CharacterF::kAction0);
}

// Goes through the character's vtable, so the response depends on the object's own slot.
void high_jump_wall(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, CharacterF::kSlotWallContact, 0u, CharacterFAirStates::kWallHeight);
}

}  // namespace

// Argument 0 is the event; the second stack argument is not read but is still popped by ret(8) on
// every path. Events other than enter and frame change nothing.
GUEST_FUNCTION(0x123500, CharacterF_HighJumpStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t scene = ld32(self + CharacterF::kSceneObject);
  uint32_t record = ld32(scene + CharacterFScene::kMotionRecord);
  if (event == CharacterF::kEventEnter) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, J::kAnimRise);
    st32(self + CharacterF::kLocal1744, 0);
    // The height is copied as a raw 32-bit word, which keeps the float's bits exact.
    st32(self + J::kTakeOffHeight, ld32(scene + CharacterFScene::kPositionY));
    // The receiver is the motion record, not the character.
    c.icall_this(site(2), guest_addr::SqrtScaledSpeed, record, J::kJumpHeight);
    st32(self + CharacterF::kLocal1776, 0);
    character_f_spawn(c, site(3), J::kSpawnType, J::kEffectId, scene + CharacterFScene::kPosition);
    c.icall_this(site(4), guest_addr::Character_TakeAction1Press, self);
  } else if (event == CharacterF::kEventFrame) {
    // The air prologue of the jump states.
    character_f_steer(c, site(5), site(6), self);
    // Read after the steering step, so any change it makes to the smoothed stick counts in this
    // frame. With stick 0.5 and push 0.5, s is 0.25 and -0.25 is passed as z.
    double s = c.fprec(static_cast<double>(ldf32(self + CharacterF::kSmoothedStick)) *
                       ldf32(self + CharacterF::kForwardPush));
    c.icall_this(site(7), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, static_cast<float>(-s));
    // The order matters: when the first call answers true, the second is not made, so its launch
    // and its clearing of the queue marker do not happen in this frame. Either exit ends the
    // handler before another state can be set over it.
    if (high_jump_al(c, site(8), guest_addr::Character_ReturnToDefaultState, self) ||
        high_jump_al(c, site(9), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self)) {
      c.ret(8);
      return;
    }
    if (high_jump_al(c, site(10), guest_addr::CharacterF_TestModelFlagBit7AndStep129BD0, self)) {
      character_f_set_state(c, site(11), self, J::kStateOverhead, 0, 0);
      c.ret(8);
      return;
    }
    if (ld32(self + CharacterF::kLastEventId) == J::kEndEvent) {
      character_f_set_state(c, site(12), self, J::kStateEnd, 0, 0);
      c.ret(8);
      return;
    }
    // Read once, so an animation requested below cannot lead into a second phase within the same
    // frame.
    uint32_t anim = ld32(scene + CharacterFScene::kAnimationId);
    bool hand_over = (ld32(self + CharacterF::kEventBits) & CharacterF::kEventHandOver) != 0;
    double zero = ldf32(guest_data::FloatZero);
    if (anim == J::kAnimApex) {
      // At the apex a ledge wins over a landing, and both skip the animation requests and the wall
      // call.
      if (high_jump_ledge(c, site(13), site(14), self)) {
        // grabbed
      } else if (high_jump_landed(c, site(15), self)) {
        high_jump_land(c, site(16), site(17), self, false);
      } else {
        if (hand_over) c.icall_this(site(18), guest_addr::Character_RequestAnimation, self, J::kAnimFall);
        // Independent of the hand-over event: with that event and a speed of -1 the fall is
        // requested twice, while a speed of exactly 0 requests nothing here.
        if (static_cast<double>(ldf32(record + CharacterFMotion::kVerticalSpeed)) < zero) {
          c.icall_this(site(19), guest_addr::Character_RequestAnimation, self, J::kAnimFall);
        }
        high_jump_wall(c, site(20), self);
      }
    } else if (anim == J::kAnimRise) {
      if (hand_over) c.icall_this(site(21), guest_addr::Character_RequestAnimation, self, J::kAnimApex);
      bool grabbed = false;
      // The ledge is probed only once the rise has slowed below the limit; before that a frame
      // makes just the wall call. The hand-over request above does not prevent a grab.
      if (ldf32(record + CharacterFMotion::kVerticalSpeed) < ldf32(guest_data::Float_2F7754)) {
        grabbed = high_jump_ledge(c, site(22), site(23), self);
      }
      if (!grabbed) high_jump_wall(c, site(24), self);
    } else if (anim == J::kAnimFall) {
      // The motion flag is checked before anything else, and here the landing comes before the
      // ledge, the reverse of the apex order.
      if ((ld8(record + CharacterFMotion::kFlags10) & J::kMotionFall) != 0) {
        character_f_set_state(c, site(25), self, J::kStateFall, 0, 0);
      } else if (high_jump_landed(c, site(26), self)) {
        high_jump_land(c, site(27), site(28), self, true);
      } else if (!high_jump_ledge(c, site(29), site(30), self)) {
        high_jump_wall(c, site(31), self);
      }
    }
  }
  c.ret(8);
}
