// Character B's stick-driven movement state: the stick's magnitude picks a speed level, the speed
// eases towards it, and the ways out of the state are tried in a fixed order every frame.
#include "runtime/core/guest.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_properties.h"

namespace {

namespace S = CharacterBStickDrive;

// Phases 0 and 1 both step the animation through here, so they pass the same three constants.
void locomotion_step(GuestContext& c, uint32_t ret_site, uint32_t self) {
  c.icall_this(ret_site, guest_addr::CharacterA_LocomotionAnimStep, self, S::kMoveA, S::kMoveB, S::kMoveC);
}

// Character_SetBehaviourState(state, 0, param).
void enter_state(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t state, uint32_t param) {
  c.icall_this(ret_site, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

// Only AL carries the answer; the upper bytes of EAX may hold leftovers and must not be tested.
bool model_flags_1_not_8(GuestContext& c, uint32_t ret_site, uint32_t self) {
  c.icall_this(ret_site, guest_addr::Character_TestModelFlags1Not8, self, 0u);
  return c.al() != 0;
}

}  // namespace

// thiscall (phase, param), 8 bytes released; param is not used.
GUEST_FUNCTION(0x10D650, CharacterB_StateHandler10D650) {
  // Taken before the first call, since ECX is a scratch register that a callee may change.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  double stop_speed = ldf32(guest_data::FloatThousandth);
  if (phase == 1) {
    // Entry with a resting stick goes straight back to the default state: 0.0005 against a stop
    // speed of 0.001 leaves before any speed is written. A set model flag keeps the state, and so
    // does a NaN, because the compare is then false.
    if (!model_flags_1_not_8(c, site(1), self) && ldf32(self + S::kSmoothedStick) < stop_speed) {
      enter_state(c, site(2), self, S::kDefaultState, 0);
      c.ret(8);
      return;
    }
    locomotion_step(c, site(3), self);
    float smoothed = ldf32(self + S::kSmoothedStick);
    // Unordered counts as above the floor: a NaN is kept.
    float v = !(ldf32(guest_data::Float_2F61A0) >= smoothed) ? smoothed : S::kEnterSpeedFloor;
    // All four fields start equal, so speed and target begin without a gap. The threshold and the
    // floor are separate numbers: with a threshold of 0.3, a stick of 0.31 is kept while 0.3
    // becomes 0.2.
    stf32(self + S::kSpeed, v);
    stf32(self + S::kTargetLevel, v);
    stf32(self + S::kSmoothedStick, v);
    stf32(self + S::kStartSpeed, v);
    c.ret(8);
    return;
  }
  if (phase != 0) {
    c.ret(8);
    return;
  }

  // These two calls come ahead of the exits, so a frame that leaves the state still makes them.
  c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  locomotion_step(c, site(5), self);
  // The raw magnitude stays in the target field until a level replaces it below, so an exit
  // through one of the next three tests leaves it there. The level is chosen from m, not from the
  // field.
  float m = ldf32(self + CharacterObject::kDelayedStickMagnitude);
  stf32(self + S::kTargetLevel, m);
  // A nonzero AL ends the frame and skips the later tests, so the order of the calls decides which
  // exit wins when several would hold.
  c.icall_this(site(6), guest_addr::CharacterB_CheckLineCrossingToState91, self);
  if (c.al() != 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(7), guest_addr::Character_CameraRelativeStep, self, S::kSweepMinRate);
  if (c.al() != 0) {
    enter_state(c, site(8), self, S::kSweepState, 0);
    // Cleared after the state change, so that call still finds the old value, and anything it
    // stores in this field is overwritten.
    stf32(self + S::kSmoothedStick, 0.0f);
    c.ret(8);
    return;
  }
  // On success this check has already entered state 23, so the handler only returns. It compares
  // squares: a minimum of 0.22 needs a scaled squared motion above 0.0484.
  c.icall_this(site(9), guest_addr::Character_StateStep10D3E0, self, S::kReleaseMinSpeed);
  if (c.al() != 0) {
    c.ret(8);
    return;
  }

  uint32_t turn_flag = 0;
  // Each bound is exclusive, so a magnitude equal to one takes the level above it. With bounds
  // 0.1, 0.5 and 0.9, m = 0.1 gives 0.25 and m = 0.5 gives 0.75. A NaN fails all three compares
  // and ends at the full level.
  if (m < ldf32(guest_data::FloatTenth)) {
    stf32(self + S::kTargetLevel, 0.0f);
    turn_flag = 1;
  } else if (m < ldf32(guest_data::FloatThreeQuarters)) {
    stf32(self + S::kTargetLevel, S::kLevelSlow);
  } else if (m < ldf32(guest_data::Float_2F3018)) {
    stf32(self + S::kTargetLevel, S::kLevelMid);
  } else {
    stf32(self + S::kTargetLevel, S::kLevelFull);
  }
  c.icall_this(site(10), guest_addr::CharacterB_StickMoveStep, self, S::kTurnRate, S::kTurnMin, S::kTurnMax, turn_flag);

  double frame = ldf32(guest_data::BaseOverFrameRate);
  // With a frame value of 0.5 the rate is 5 / 0.5 = 10 and the limit 0.5 x 0.05 = 0.025.
  float rate = static_cast<float>(c.fprec_div(ldf32(guest_data::FloatFive), frame));
  float limit = static_cast<float>(c.fprec_mul(frame, ldf32(guest_data::Float_2EE920)));
  c.icall_cdecl(site(11), guest_addr::DampedStepTowards, ldf32(self + S::kSpeed), ldf32(self + S::kTargetLevel),
                rate, limit);
  // The result comes back in ST0, and popping it also keeps the x87 stack balanced. From here on
  // the speed field holds this frame's eased value, which the stop test and the effect call read.
  stf32(self + S::kSpeed, static_cast<float>(c.fpop()));

  c.icall_this(site(12), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(13), guest_addr::Character_TryAction0ToState8, self, 1u);
  if (c.al() != 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(14), guest_addr::Character_CheckState5Trigger, self, S::kTriggerArg);
  if (c.al() != 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(15), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) {
    c.ret(8);
    return;
  }
  // Stopping needs the event bit as well as a speed strictly below the limit, so a slow character
  // stays in the state until that bit is set. The parameter is 1 here but 0 when phase 1 turns
  // back.
  if (!model_flags_1_not_8(c, site(16), self) && (ld32(self + CharacterObject::kEventFlags) & S::kEventEnd) != 0 &&
      ldf32(self + S::kSpeed) < stop_speed) {
    enter_state(c, site(17), self, S::kDefaultState, 1);
    c.ret(8);
    return;
  }
  // This test only reports, so the handler enters the state itself; the same holds for the action
  // 1, point and action 3 tests.
  c.icall_this(site(18), guest_addr::CharacterB_TestAction4Or8, self, 0u, S::kAction4Or8Mask);
  if (c.al() != 0) {
    enter_state(c, site(19), self, S::kAction4Or8State, 0);
    c.ret(8);
    return;
  }
  c.icall_this(site(20), guest_addr::Character_WasAction1Pressed, self);
  if (c.al() != 0) {
    enter_state(c, site(21), self, S::kAction1State, 0);
    c.ret(8);
    return;
  }
  c.icall_this(site(22), guest_addr::Character_TestPoint10000010, self, 1u);
  if (c.al() != 0) {
    enter_state(c, site(23), self, S::kPointState, 0);
    c.ret(8);
    return;
  }
  // The sense is reversed here: a hit falls through to the common return, skipping both the action
  // 3 test and the effect call.
  c.icall_this(site(24), guest_addr::CharacterB_CheckPushProbeToState87, self);
  if (c.al() == 0) {
    c.icall_this(site(25), guest_addr::Character_WasAction3Pressed, self);
    if (c.al() != 0) {
      enter_state(c, site(26), self, S::kAction3State, 0);
      c.ret(8);
      return;
    }
    // Reached only on a frame that no exit has ended.
    c.icall_this(site(27), guest_addr::Character_SpawnEffectAndSound, self, ldf32(self + S::kSpeed), S::kStepMode);
  }
  c.ret(8);
}
