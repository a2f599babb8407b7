// Short bodies of the opponent's update that wait for an animation event or for the state timer:
// the fire cue into state 22, the recovery state 13, the timed state 8, the held state 19, the
// return to state 0, the counting of events into steps and phases, and the wait on the
// character's flags.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/state_object/opponent_update.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"

namespace {

constexpr uint32_t kEvStateStart = 0;
constexpr uint32_t kEvStateFinal = 5;
constexpr uint32_t kEvStateIdle = 8;
constexpr uint32_t kEvStateRecover = 13;
constexpr uint32_t kEvStateHeld = 19;
constexpr uint32_t kEvStateInterrupted = 22;
constexpr uint32_t kEvStateCaught = 24;
constexpr uint32_t kEvAnimStepOne = 0x09000112;
constexpr uint32_t kEvAnimStepTwo = 0x09000111;
constexpr uint32_t kEvAnimCycle = 0x09000114;
constexpr uint32_t kEvAnimCaught = 0x09000113;
constexpr uint32_t kEvLastPhase = 3;
constexpr float kEvShake = 0.15f;
constexpr uint32_t kEvShakeAngle = 0x3FB2B8C2;  // 80 degrees in radians
constexpr uint32_t kEvShakeSteps = 360;
constexpr uint32_t kEvCharacterFlags = 3;

}  // namespace

// The fire cue: state 22 with the interrupted animation.
void opponent_body_fire_wait(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  (void)site;
  (void)frame;
  if (opponent_event(self) != TwentyFiveIds::kEventFire) {
    opponent_common_end(c, self);
    return;
  }
  opponent_set_state(self, kEvStateInterrupted);
  st32(self + GameObject::kEventId, 0);
  opponent_finish_with_animation(c, self, TwentyFiveIds::kAnimInterrupted);
}

// When the state timer has run out: state 13 with the recovery animation and timer w2.
void opponent_body_timer_recover(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  (void)frame;
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + TwentyFiveStateObject::kStateTimer);
  if (c.al() != 0) {
    opponent_common_end(c, self);
    return;
  }
  st32(self + GameObject::kEventId, 0);
  st8(self + TwentyFiveStateObject::kRecovering, 1);
  st32(self + TwentyFiveStateObject::kSpawnedObjectId, TwentyFiveStateObject::kNoSpawnedObject);
  opponent_set_state(self, kEvStateRecover);
  c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, TwentyFiveIds::kAnimRecover);
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kRemaining, twenty_five_duration_word(self, 2));
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  opponent_common_end(c, self);
}

// The event 0x16000004: state 8 with timer w2; the event word keeps the event.
void opponent_body_ended_to_idle(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  (void)frame;
  if (opponent_event(self) != TwentyFiveIds::kEventEnded) {
    opponent_common_end(c, self);
    return;
  }
  opponent_set_state(self, kEvStateIdle);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, TwentyFiveIds::kAnimIdle);
  opponent_restart_timer(c, self, twenty_five_duration_word(self, 2));
}

// The event 0x16000004: the held state 19.
void opponent_body_ended_to_held(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  (void)site;
  (void)frame;
  if (opponent_event(self) != TwentyFiveIds::kEventEnded) {
    opponent_common_end(c, self);
    return;
  }
  st32(self + GameObject::kEventId, 0);
  opponent_set_state(self, kEvStateHeld);
  opponent_finish_with_animation(c, self, TwentyFiveIds::kAnimRecover);
}

// The event 0x16000004: back to state 0.
void opponent_body_ended_to_start(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  (void)site;
  (void)frame;
  if (opponent_event(self) != TwentyFiveIds::kEventEnded) {
    opponent_common_end(c, self);
    return;
  }
  st32(self + GameObject::kEventId, 0);
  opponent_set_state(self, kEvStateStart);
  opponent_finish_with_animation(c, self, TwentyFiveIds::kAnimIdle);
}

// Each event 0x16000004 counts a step; the third closes the phase, the third phase ends in state 5.
void opponent_body_count_events(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  (void)frame;
  if (opponent_event(self) != TwentyFiveIds::kEventEnded) {
    opponent_common_end(c, self);
    return;
  }
  int32_t old = lds32(self + TwentyFiveStateObject::kStep);
  st32(self + GameObject::kEventId, 0);
  st32(self + TwentyFiveStateObject::kStep, static_cast<uint32_t>(old + 1));
  if (old == 0 || old == 1) {
    opponent_set_state(self, kEvStateInterrupted);
    opponent_finish_with_animation(c, self, old == 0 ? kEvAnimStepOne : kEvAnimStepTwo);
    return;
  }
  if (old == 2) {
    uint32_t r = ld32(self + TwentyFiveStateObject::kPhase) + 1;
    st32(self + TwentyFiveStateObject::kPhase, r);
    st32(self + TwentyFiveStateObject::kStep, 0);
    st8(self + TwentyFiveStateObject::kPhaseClosed, 1);
    st32(self + TwentyFiveStateObject::kStageCounter, 0);
    if (r == kEvLastPhase) {
      opponent_set_state(self, kEvStateFinal);
    } else {
      c.push(kEvAnimCycle);
      opponent_set_state(self, kEvStateInterrupted);
      c.g_ecx = self;
      c.icall(site(1), guest_addr::GameObject_RequestAnimation);
      c.icall_std(site(2), guest_addr::FocusCamera_Shake, kEvShake, kEvShakeAngle, kEvShakeSteps);
    }
  }
  opponent_common_end(c, self);
}

// Turns to the character; its flags 0 or 1 give state 24; the event 0x16000004 gives state 3 or
// 4 after a closed phase, else the timed state 8.
void opponent_body_wait_flags(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  c.icall_this(site(1), guest_addr::Object_SetModelVector216, self, 0u, ld32(frame + TwentyFiveFrame::kTurnHeading),
               0u, 0u);
  c.icall_this(site(2), guest_addr::Character_TestFlags, ld32(guest_data::ActiveCharacter), kEvCharacterFlags);
  if (c.g_eax != 0) {
    opponent_anim(c, site(3), self, kEvAnimCaught);
    opponent_set_state(self, kEvStateCaught);
    opponent_common_end(c, self);
    return;
  }
  if (opponent_event(self) != TwentyFiveIds::kEventEnded) {
    opponent_common_end(c, self);
    return;
  }
  if (ld8(self + TwentyFiveStateObject::kPhaseClosed) == 1) {
    c.icall_this(site(4), guest_addr::TwentyFiveStateObject_EnterState3Or4, self);
    opponent_common_end(c, self);
    return;
  }
  opponent_anim(c, site(5), self, TwentyFiveIds::kAnimIdle);
  opponent_set_state(self, kEvStateIdle);
  opponent_restart_timer(c, self, twenty_five_duration_word(self, 0));
}
