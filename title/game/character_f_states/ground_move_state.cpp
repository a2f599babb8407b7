// Character F's ground-movement state: the smoothed stick drives the model's movement animation,
// the steering and the shared movement step run every frame, and the current animation decides
// between staying, restarting the charged walk, switching back to the plain walk, or leaving for
// the states the pad and the scene ask for.
#include "runtime/core/guest.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;

// One handler serves three phases: 1 prepares the walk or gives it up at once, 0 runs a frame, 2
// restores the animation rate. A frame runs the shared steps first, then the branch for the
// current animation, then the common transitions; a step that changes state returns early, so the
// later ones are not reached. The smoothed stick is copied to kLocal1744 at the head of the frame,
// and that copy feeds the effect call and the model entry. Bit 0 of kLocal1776 remembers from one
// frame to the next that a charged restart was asked for.
constexpr uint32_t kWalkAnimCharged = 0x09000153;
constexpr uint32_t kWalkAnimStart = 0x0900018D;
constexpr uint32_t kWalkAnimPlain = 0x09000003;
constexpr uint32_t kWalkAnimOther = 0x09000011;
constexpr uint32_t kWalkEventLate = 0x800;
constexpr uint32_t kWalkEventSpawn = 0x1000;
constexpr uint32_t kWalkChargeAction = 8;
constexpr uint32_t kWalkLaunchItem = 0x040001C6;
constexpr uint32_t kWalkChargeItem = 0x040001C4;
constexpr uint32_t kWalkFaderFlags = 16;
constexpr uint32_t kWalkWallSlot = 132;
constexpr uint32_t kWalkEffectFlags = 2;
constexpr float kWalkCap = 0.999f;
constexpr float kWalkRate = 60.0f;

// Only the low byte of the result counts, so an eax of 0x100 reads as false.
bool walk_al(GuestContext& c) { return c.al() != 0; }

// Callers return straight after this, so that no later check in the same frame sets a second state
// over the first.
void walk_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t param) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

bool walk_test(GuestContext& c, uint32_t ret, uint32_t self, uint32_t target) {
  c.icall_this(ret, target, self);
  return walk_al(c);
}

bool walk_test1(GuestContext& c, uint32_t ret, uint32_t self, uint32_t target, uint32_t arg) {
  c.icall_this(ret, target, self, arg);
  return walk_al(c);
}

// Strict comparison against a limit held in guest memory: a stick exactly at the limit is not
// pushed. This reads the stick magnitude, while walk_slow reads the smoothed value, so both can be
// true or false at once.
bool walk_pushed(uint32_t self) { return ldf32(self + F::kStickMagnitude) > ldf32(guest_data::FloatTenth); }
bool walk_slow(uint32_t self) { return ldf32(self + F::kSmoothedStick) < ldf32(guest_data::FloatThousandth); }

uint32_t walk_first_attachment(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::SceneObject_GetFirstAttachment, ld32(self + F::kSceneObject));
  return c.g_eax;
}

// Clears bit 0 and keeps the other bits, so 3 becomes 2.
void walk_clear_pending(uint32_t self) { st32(self + F::kLocal1776, ld32(self + F::kLocal1776) & ~1u); }

// Common transitions; false when a state was set.
void walk_common(GuestContext& c, const GuestSite& site, uint32_t self) {
  // The checks run in priority order and the first that answers true ends the frame, which also
  // skips the effect call at the bottom.
  if (walk_test1(c, site(40), self, guest_addr::Character_TestPoint10000010, 1)) {
    walk_state(c, site(41), self, 32, 0);
    return;
  }
  if (walk_test1(c, site(42), self, guest_addr::CharacterF_ScanAheadAndTestAction4, 0)) {
    if (!walk_pushed(self)) {
      walk_state(c, site(43), self, 69, 0);
      return;
    }
    // With the stick pushed a successful scan launches without leaving the walk, so the checks
    // below still run and may set a state in this same frame.
    c.icall_this(site(44), guest_addr::CharacterF_LaunchAtFacingTarget, self, 1u, 0u);
    uint32_t item = walk_first_attachment(c, site(45), self);
    c.icall_this(site(46), guest_addr::LinkedEntry_Restart, self + F::kFaderA, item, kWalkLaunchItem, 0.0f, 1.0f, 0.2f,
                 kWalkFaderFlags);
  }
  // The stick is tested first, so while it is pushed the charge test is not called here at all.
  if (!walk_pushed(self) && walk_test1(c, site(47), self, guest_addr::CharacterF_TestLaunchCharge, 1)) {
    walk_state(c, site(48), self, 68, 0);
    return;
  }
  struct Check { uint32_t target; uint32_t arg; uint32_t state; };
  // Row order is priority: a held action 3 wins over the two step tests, and the action 1 press
  // comes last.
  const Check checks[] = {
      {guest_addr::Character_IsActionHeld, 3, 72},
      {guest_addr::CharacterF_Step12AB20, 0, 70},
      {guest_addr::CharacterF_Step12A900, 0, 71},
      {guest_addr::CharacterF_WasAction1Pressed, 0, 17},
  };
  // Each row takes two call sites, one for the test and one for the state change: 49 and 50 for
  // the first row, 55 and 56 for the fourth, which leaves 57 for the virtual call after the loop.
  uint32_t n = 49;
  for (const Check& k : checks) {
    if (walk_test1(c, site(n), self, k.target, k.arg)) {
      walk_state(c, site(n + 1), self, k.state, 0);
      return;
    }
    n += 2;
  }
  // A true answer from this virtual call suppresses the effect and sound. Otherwise they get the
  // frame's copy of the smoothed stick, passed as its raw float bits.
  c.vcall(site(57), self, kWalkWallSlot, 0u, 1.0f);
  if (!walk_al(c)) {
    c.icall_this(site(58), guest_addr::Character_SpawnEffectAndSound, self, ld32(self + F::kLocal1744), kWalkEffectFlags);
  }
}

void walk_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  // Copied as raw bits before any step runs, so the value survives the reset below: a stick of 0.4
  // leaves 0.4 here even when the camera step ends the walk and zeroes the smoothed stick.
  st32(self + F::kLocal1744, ld32(self + F::kSmoothedStick));
  c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(11), guest_addr::Character_CameraRelativeStep, self, 0.13f);
  if (walk_al(c)) {
    walk_state(c, site(12), self, 23, 0);
    stf32(self + F::kSmoothedStick, 0.0f);
    return;
  }
  c.icall_this(site(13), guest_addr::Character_StateStep10D3E0, self, 0.125f);
  if (walk_al(c)) return;
  c.icall_this(site(14), guest_addr::CharacterF_SteerWithStick, self, 0.1f, 0.06283186f, 0.20943952f);
  c.icall_this(site(15), guest_addr::CharacterA_LocomotionAnimStep, self, 0u, 0.025f, 0.05f);
  // Each of these four tests ends the frame when true, and no state is set here for them. Their
  // order decides which one gets the first chance.
  if (walk_test(c, site(16), self, guest_addr::Character_ReturnToDefaultState)) return;
  if (walk_test1(c, site(17), self, guest_addr::Character_TryAction0ToState8, 1)) return;
  if (walk_test1(c, site(18), self, guest_addr::Character_CheckState5Trigger, 15)) return;
  if (walk_test(c, site(19), self, guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState)) return;
  // Read after the locomotion step and only once, so an animation requested further down does not
  // send this frame into the other branch.
  uint32_t anim = ld32(ld32(self + F::kSceneObject) + S::kAnimationId);
  if (anim == kWalkAnimCharged) {
    // The press is recorded before the hand-over is examined, so one that arrives on the hand-over
    // frame itself still restarts the charged walk.
    if (walk_test1(c, site(20), self, guest_addr::Character_WasActionPressed, kWalkChargeAction)) {
      c.icall_this(site(21), guest_addr::Character_ConsumeAction, self, kWalkChargeAction);
      if (walk_pushed(self)) st32(self + F::kLocal1776, ld32(self + F::kLocal1776) | 1u);
    }
    bool restarted = false;
    if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0) {
      // A slow stick wins over a pending restart. Bit 0 stays set on this exit and is cleared when
      // phase 1 next prepares the walk.
      if (walk_slow(self)) {
        walk_state(c, site(22), self, 1, 1);
        return;
      }
      if ((ld32(self + F::kLocal1776) & 1u) != 0) {
        c.icall_this(site(23), guest_addr::Character_RestartAnimation, self, kWalkAnimCharged);
        walk_clear_pending(self);
        restarted = true;
      } else {
        c.icall_this(site(24), guest_addr::Character_RequestAnimation, self, kWalkAnimPlain);
        // Passes the address of the copy, not its value.
        c.icall_this(site(25), guest_addr::GameObject_SetModelEntryValue, self, self + F::kLocal1744, 0u);
      }
    }
    // A restart suppresses the launch when both events fall in one frame: bits 0x1001 with a
    // restart pending only restart, while without one they request the plain walk and also launch.
    if (!restarted && (ld32(self + F::kEventBits) & kWalkEventSpawn) != 0) {
      c.icall_this(site(26), guest_addr::CharacterF_LaunchObject, self, 0u);
    }
  } else if (anim == kWalkAnimStart || anim == kWalkAnimPlain || anim == kWalkAnimOther) {
    if (walk_test1(c, site(27), self, guest_addr::CharacterF_TestLaunchCharge, 1)) {
      // The action is consumed whether or not the stick is pushed, but only a push marks the
      // restart and starts the second fader.
      c.icall_this(site(28), guest_addr::Character_ConsumeAction, self, kWalkChargeAction);
      if (walk_pushed(self)) {
        st32(self + F::kLocal1776, ld32(self + F::kLocal1776) | 1u);
        st32(self + F::kChargeState, 0);
        uint32_t item = walk_first_attachment(c, site(29), self);
        c.icall_this(site(30), guest_addr::LinkedEntry_Start, self + F::kFaderB, item, kWalkChargeItem, 0.0f, 1.0f,
                     0.1f, kWalkFaderFlags);
      }
    }
    uint32_t events = ld32(self + F::kEventBits);
    if ((events & CharacterFEventBits::kHandOver) != 0 && walk_slow(self)) {
      walk_state(c, site(31), self, 1, 1);
      return;
    }
    // This also drops a mark set a few lines above if the late event is present in the same frame.
    if ((events & kWalkEventLate) != 0 && (ld32(self + F::kLocal1776) & 1u) != 0) walk_clear_pending(self);
  }
  walk_common(c, site, self);
}

}  // namespace

// thiscall (phase, param), pops 8: walking with the stick on the ground.
GUEST_FUNCTION(0x12B160, CharacterF_StateHandler12B160) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    // The walk is refused only when the flag test is false and the stick is slow; a true flag test
    // lets it start even from 0.
    if (!walk_al(c) && walk_slow(self)) {
      walk_state(c, site(2), self, 1, 0);
    } else {
      c.icall_this(site(3), guest_addr::CharacterA_LocomotionAnimStep, self, 0u, 0.025f, 0.05f);
      // At or above the limit the value becomes 0.999, otherwise it is kept. A NaN fails the
      // comparison and is stored as it is.
      float v = ldf32(guest_data::Float_31D7D4) <= ldf32(self + F::kSmoothedStick) ? kWalkCap
                                                                                     : ldf32(self + F::kSmoothedStick);
      st32(self + F::kLocal1748, 0);
      stf32(self + F::kSmoothedStick, v);
      stf32(self + F::kLocal1744, v);
      st32(self + F::kLocal1776, 0);
      c.icall_this(site(4), guest_addr::SlotRecord_Clear, self + F::kFacingTarget);
    }
  } else if (phase == 2) {
    // The model's animation rate back to 60; without a model there is none to set.
    uint32_t head = ld32(ld32(self + F::kSceneObject) + S::kAttachHead);
    // The head points at a field inside the node, so the field offset is taken off to reach the
    // node itself. The zero check has to come first, since 0 minus the offset would look like a
    // valid pointer.
    if (head != 0) c.icall_this(site(5), guest_addr::RateNode_SetRate, head - S::kAttachNode, kWalkRate);
  } else if (phase == 0) {
    walk_frame(c, site, self);
  }
  // Early returns in walk_frame come back here too, so the two stack arguments are popped on every
  // path.
  c.ret(8);
}
