// The two-mode attacker: its per-frame update, the mode-0 step (wait, come out, stand and attack)
// and its hit handling.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

// The animation ids serve as the states of the mode-0 step; the 0x16 values are the events it
// reacts to.
constexpr uint32_t kTwoWait = 0x09000002;
constexpr uint32_t kTwoComeOut = 0x09000117;
constexpr uint32_t kTwoStand = 0x0900002A;
constexpr uint32_t kTwoAttack = 0x09000027;
constexpr uint32_t kTwoHit = 0x09000028;
constexpr uint32_t kTwoDefeat = 0x09000073;
constexpr uint32_t kTwoEnded = 0x16000004;
constexpr uint32_t kTwoStrike = 0x16000008;
constexpr uint32_t kTwoMarker = 0x0400006A;
constexpr uint32_t kTwoGroupMask = 0x41;
constexpr uint32_t kTwoFlags = 63;
// The rate is kept as the bit pattern of a float, because it is passed to the guest as a raw word.
constexpr uint32_t kTwoTurnRate = 0x3DCCCCCDu;  // 0.1
// Either of these bits in a hit record defeats the object at once, whatever its hit count.
constexpr uint32_t kTwoDefeatFlags = 0x200 | 0x800;
constexpr float kTwoAttackPause = 4.0f;
constexpr float kTwoMarkPause = 1.0f;
constexpr float kTwoHitPause = 0.5f;

// The third argument of the request is fixed at zero here; only the restart word varies, and it
// defaults to zero.
void two_anim(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t id, uint32_t restart = 0) {
  c.icall_this(site(at), guest_addr::RequestAnimationEx, self, id, 0u, restart);
}

// Writes both words of the timer. The clock stamp has to go with the new time, or time from before
// the start would be counted: at clock 7, a start with 4 seconds leaves {4, 7}.
void two_start(uint32_t timer, float seconds) {
  stf32(timer + CountdownTimer::kRemaining, seconds);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The slot leaves a float on the x87 stack, so the pop must follow each call or the stack would
// grow by one entry per step.
void two_turn(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.vcall(site(at), self, TwoModeAttacker::kSlotTurn, kTwoTurnRate);
  c.fpop();  // its float answer is not used
}

// Takes the offset of the field that holds the squared reach, not the reach itself. The answer is
// the low byte of EAX; the upper bits are masked off.
bool two_in_reach(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t reach_field) {
  c.icall_this(site(at), guest_addr::Object_CharacterWithinRadius, self, ld32(self + reach_field));
  return (c.g_eax & 0xFF) != 0;
}

bool two_timer_out(GuestContext& c, GuestSite site, int at, uint32_t timer) {
  c.icall_this(site(at), guest_addr::CountdownTimer_Update, timer);
  return (c.g_eax & 0xFF) != 0;
}

}  // namespace

// EAX = 2, or -1 when the defeat has played out.
GUEST_FUNCTION(0x6DCA0, TwoModeAttacker_StepMode0) {
  // Runs one branch, chosen by the current animation. An animation that matches none of them just
  // has its event cleared and returns 2.
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  if (anim == kTwoWait) {
    // Waiting ends by distance alone; the event is not looked at in this state.
    if (two_in_reach(c, site, 1, self, TwoModeAttacker::kAppearReachSq)) {
      c.vcall(site(2), self, TwoModeAttacker::kSlotAppear);
      c.fpop();
      two_anim(c, site, 3, self, kTwoComeOut);
      c.icall_this(site(4), guest_addr::Object_SetModelGroupMask, self, kTwoGroupMask);
    }
  } else if (anim == kTwoComeOut) {
    if (event == kTwoEnded) {
      two_anim(c, site, 5, self, kTwoStand);
      c.icall_this(site(6), guest_addr::GameObject_SetFlags, self, kTwoFlags);
      c.icall_this(site(7), guest_addr::GameObject_SetModeAndStep, self, 0u);
    }
  } else if (anim == kTwoStand) {
    two_turn(c, site, 8, self);
    // The timer is asked first, and the reach only once it is out. If the character is then too
    // far away, the timer is not restarted, so the attack can start on the first later step that
    // finds the character in reach.
    if (two_timer_out(c, site, 9, self + TwoModeAttacker::kAttackTimer) &&
        two_in_reach(c, site, 10, self, TwoModeAttacker::kAttackReachSq)) {
      two_anim(c, site, 11, self, kTwoAttack);
      two_start(self + TwoModeAttacker::kAttackTimer, kTwoAttackPause);
    }
  } else if (anim == kTwoAttack) {
    two_turn(c, site, 12, self);
    if (event == kTwoStrike) {
      // The position is read at the moment of the strike, so the aim follows where the character
      // stands now and not where it stood when the attack began.
      uint32_t tp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
      c.vcall(site(13), self, TwoModeAttacker::kSlotAim, ld32(tp + Vec4::kX), ld32(tp + Vec4::kY), ld32(tp + Vec4::kZ),
              ld32(tp + Vec4::kW));
    } else if (event == kTwoEnded) {
      two_anim(c, site, 14, self, kTwoStand);
    }
  } else if (anim == kTwoHit) {
    if (event == kTwoEnded) two_anim(c, site, 15, self, kTwoStand);
  } else if (anim == kTwoDefeat) {
    if (event == kTwoEnded) {
      c.icall_cdecl(site(16), guest_addr::SpawnTypedObjectAtObject, kTwoMarker,
                    ld32(self + RegisteredObject::kSceneObject), 0u);
      // This path returns before the event is cleared; the update stores the -1 in the life word.
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
  }
  // Clearing the event keeps the next step from acting on it a second time.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = the state word, after the step of the object's mode.
GUEST_FUNCTION(0x6E950, TwoModeAttacker_Update) {
  // Modes 0 and 1 each store their step's answer in the life word. Any other mode runs no step and
  // returns the word as it was, so a stored 0x99 comes back as 0x99.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + TwoModeAttacker::kParams);
  uint32_t mode = ld32(self + TwoModeAttacker::kMode);
  if (mode == 0) {
    c.call_this(site(2), TwoModeAttacker_StepMode0, self);
    st32(self + GameObject::kLifeWord, c.g_eax);
  } else if (mode == 1) {
    c.icall_this(site(3), guest_addr::TwoModeAttacker_StepMode1, self);
    st32(self + GameObject::kLifeWord, c.g_eax);
  }
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}

// (hit record): EAX = 1.
GUEST_FUNCTION(0x6E500, TwoModeAttacker_OnHit) {
  // Passes the hit through a chain of stages, with go saying whether it is still live: acceptance,
  // the held mark, the cooldown, then defeat or counting. EAX is 1 whichever stage stops it.
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t timer = self + TwoModeAttacker::kHitTimer;
  c.vcall(site(1), self, TwoModeAttacker::kSlotAcceptHit, record);
  bool go = (c.g_eax & 0xFF) != 0;
  // A held mark absorbs the hit: the hit animation plays and a one-second cooldown starts, but the
  // hit count stays the same.
  if (go && (ld8(self + TwoModeAttacker::kMarks) & TwoModeAttacker::kMarkHeld) != 0) {
    two_anim(c, site, 2, self, kTwoHit);
    c.icall_this(site(3), guest_addr::Object_SpawnAtFirstAttachment, self);
    // The marks are read again after the call above, so a change it makes to them is kept when the
    // cooldown bit is added.
    st8(self + TwoModeAttacker::kMarks, ld8(self + TwoModeAttacker::kMarks) | TwoModeAttacker::kMarkCooldown);
    two_start(timer, kTwoMarkPause);
    go = false;
  }
  if (go && (ld8(self + TwoModeAttacker::kMarks) & TwoModeAttacker::kMarkCooldown) != 0) {
    // A hit during the cooldown is dropped. The first one after it clears the bit and goes on to
    // count in the same call.
    if (!two_timer_out(c, site, 4, timer)) {
      go = false;
    } else {
      st8(self + TwoModeAttacker::kMarks, ld8(self + TwoModeAttacker::kMarks) & ~TwoModeAttacker::kMarkCooldown);
    }
  }
  if (go) {
    // The last hit is recognised before any subtraction, so the count is still 1 after the defeat.
    if (lds32(self + TwoModeAttacker::kHitsLeft) == 1 || (ld32(record + HitRecord::kFlags) & kTwoDefeatFlags) != 0) {
      two_anim(c, site, 5, self, kTwoDefeat);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      // An object without a scene object skips the group mask but still leaves the flagged list.
      if (scene != 0) c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
      c.icall_this(site(7), guest_addr::GameObject_LeaveFlaggedList, self);
    } else if (two_timer_out(c, site, 8, timer)) {
      st32(self + TwoModeAttacker::kHitsLeft, ld32(self + TwoModeAttacker::kHitsLeft) - 1);
      two_anim(c, site, 9, self, kTwoHit, 1u);
      two_start(timer, kTwoHitPause);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}
