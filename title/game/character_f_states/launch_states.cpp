// Character F's two throwing states: the charged launch (wind-up, a charging loop held while the
// charge button is down, release) and the facing launch (one throw at what the character faces,
// then a recovery). The throw happens on an animation event; a window the animation opens lets
// the player chain into the next throw, a jump, a stick move or back to the default state.
#include "runtime/core/guest.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"

namespace {

namespace F = CharacterFStateFields;
namespace E = CharacterFEventBits;

constexpr uint32_t kAnimWindUp = 0x090001AF;
constexpr uint32_t kAnimChargeLoop = 0x090001B0;
constexpr uint32_t kAnimRelease = 0x090001B1;
constexpr uint32_t kAnimThrow = 0x0900012A;
constexpr uint32_t kAnimRecovery = 0x0900012B;
constexpr int32_t kChargeEnded = -1;
constexpr uint32_t kChargeAction = 8;

bool launch_al(GuestContext& c) { return c.al() != 0; }

void launch_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t flags) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, flags, 0u);
}

uint32_t launch_anim(uint32_t self) {
  return ld32(ld32(self + F::kSceneObject) + CharacterFStateScene::kAnimationId);
}

bool launch_bit(uint32_t self, uint32_t field, uint32_t bit) { return (ld32(self + field) & bit) != 0; }

void launch_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t anim) {
  c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, anim);
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kChargeAction);
  st32(self + F::kLocal1776, 0);
  c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
}

// The two checks every frame of both states starts with; true when one ended the frame.
bool launch_head(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
  if (launch_al(c)) return true;
  c.icall_this(site(6), guest_addr::Character_CheckState5Trigger, self, 15u);
  if (launch_al(c)) return true;
  c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  return false;
}

bool stick_pushed(uint32_t self) {
  return ldf32(self + F::kStickMagnitude) > ldf32(guest_data::FloatHalf);
}

void charged_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (launch_head(c, site, self)) return;
  uint32_t anim = launch_anim(self);
  // The wind-up hands over to the charging loop and goes on as the loop; a charge that ends
  // during the wind-up itself does not cut it short.
  bool looping = anim == kAnimChargeLoop;
  if (anim == kAnimWindUp && launch_bit(self, F::kEventBits, E::kHandOver)) {
    c.icall_this(site(8), guest_addr::Character_RestartAnimation, self, kAnimChargeLoop);
    looping = true;
  }
  if (looping) {
    if (lds32(self + F::kChargeState) == kChargeEnded) {
      c.icall_this(site(9), guest_addr::Character_RestartAnimation, self, kAnimRelease);
    }
  } else if (anim == kAnimRelease && launch_bit(self, F::kEventBits, E::kHandOver)) {
    launch_set_state(c, site(10), self, 1, 0);
    return;
  }
  if (launch_bit(self, F::kEventBitsSeen, E::kWindow)) {
    stf32(self + F::kChargedCountdown, 0.0f);
    c.icall_this(site(11), guest_addr::Character_TakeDelayedStickSample, self);
    if (launch_al(c)) {
      launch_set_state(c, site(12), self, 1, 0);
      return;
    }
    c.icall_this(site(13), guest_addr::Character_TryAction0ToState8, self, 1u);
    if (launch_al(c)) return;
    c.icall_this(site(14), guest_addr::CharacterF_TestLaunchCharge, self, 1u);
    if (launch_al(c)) {
      launch_set_state(c, site(15), self, 68, 1);
      return;
    }
    c.icall_this(site(16), guest_addr::CharacterF_ScanAheadAndTestAction4, self, 0u);
    if (launch_al(c)) {
      launch_set_state(c, site(17), self, 69, 1);
      return;
    }
  }
  if (launch_bit(self, F::kEventBits, E::kThrow)) {
    c.icall_this(site(18), guest_addr::CharacterF_LaunchObject, self, 0u);
  }
}

void facing_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (launch_head(c, site, self)) return;
  c.icall_this(site(8), guest_addr::CharacterF_SteerWithStick, self, 0.1f, 0.06283186f, 0.20943952f);
  c.icall_this(site(9), guest_addr::Character_TestPoint10000010, self, 1u);
  if (launch_al(c)) {
    launch_set_state(c, site(10), self, 32, 0);
    return;
  }
  uint32_t anim = launch_anim(self);
  if (anim == kAnimThrow) {
    if (launch_bit(self, F::kEventBits, E::kThrow)) {
      c.icall_this(site(11), guest_addr::CharacterF_LaunchAtFacingTarget, self, 1u, 0u);
    }
    if (launch_bit(self, F::kEventBits, E::kHandOver)) {
      c.icall_this(site(12), guest_addr::Character_RequestAnimation, self, kAnimRecovery);
    }
    if (!launch_bit(self, F::kEventBitsSeen, E::kWindow)) return;
    stf32(self + F::kAimedCountdown, 0.0f);
    if (stick_pushed(self)) {
      launch_set_state(c, site(13), self, 1, 0);
      return;
    }
    c.icall_this(site(14), guest_addr::CharacterF_ScanAheadAndTestAction4, self, 0u);
    if (launch_al(c)) {
      launch_set_state(c, site(15), self, 69, 1);
      return;
    }
    c.icall_this(site(16), guest_addr::CharacterF_TestLaunchCharge, self, 1u);
    if (launch_al(c)) {
      launch_set_state(c, site(17), self, 68, 1);
      return;
    }
  } else if (anim == kAnimRecovery) {
    stf32(self + F::kAimedCountdown, 0.0f);
    c.icall_this(site(18), guest_addr::CharacterF_ScanAheadAndTestAction4, self, 0u);
    if (launch_al(c)) {
      launch_set_state(c, site(19), self, 69, 1);
      return;
    }
    if (stick_pushed(self)) {
      launch_set_state(c, site(20), self, 1, 0);
      return;
    }
    c.icall_this(site(21), guest_addr::Character_TryAction0ToState8, self, 1u);
    if (launch_al(c)) return;
  } else {
    return;
  }
  c.icall_this(site(22), guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
  if (launch_al(c)) return;
  if (launch_bit(self, F::kEventBits, E::kHandOver)) launch_set_state(c, site(23), self, 1, 0);
}

}  // namespace

// thiscall (event, param), pops 8: wind-up, charging loop while action 8 is held, release.
GUEST_FUNCTION(0x123EF0, CharacterF_ChargedLaunchStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == 1) {
    launch_enter(c, site, self, kAnimWindUp);
  } else if (event == 2) {
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (event == 0) {
    charged_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall (event, param), pops 8: one throw at the facing target, then the recovery.
GUEST_FUNCTION(0x1243A0, CharacterF_FacingLaunchStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == 1) {
    launch_enter(c, site, self, kAnimThrow);
  } else if (event == 2) {
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (event == 0) {
    facing_frame(c, site, self);
  }
  c.ret(8);
}
