// Character G's main state: the movement step, the alternating probes, the held-pose animation
// cycle, the two launch kinds limited by the game-progress counters and cooldowns, and the
// chain of transitions out of the state.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Follows two guest pointers, the global owner and then its camera field, and gives 0 when there
// is no owner. The camera field can hold 0 too, so callers test the result before touching camera
// memory.
uint32_t main_state_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CharacterGStates::kCameraOwnerCamera) : 0;
}

// Passes a single zero argument and takes the answer from the low byte of EAX, so whatever the
// callee leaves in the upper bytes has no effect.
bool main_state_ask(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self) {
  c.icall_this(ret, fn, self, 0u);
  return c.al() != 0;
}

// The cooldown is given as a field offset in the character. Exactly zero counts as ready, and a
// NaN fails the comparison and so counts as still waiting.
bool main_state_ready(uint32_t self, uint32_t cooldown) {
  return ldf32(self + cooldown) <= ldf32(guest_data::FloatZero);
}

void main_state_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t camera = main_state_camera();
  if (camera != 0) {
    st32(camera + CharacterGMainState::kCameraFlags,
         ld32(camera + CharacterGMainState::kCameraFlags) | CharacterGMainState::kCameraFlagHeld);
  }
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  st16(record + CharacterGMainState::kModelWord8, ld16(record + CharacterGMainState::kModelWord8) | 1u);
  st32(record + CharacterGScene::kMotionFloat124, 0);
  c.icall_this(site(1), guest_addr::CharacterG_LargeStep130FB0, self, 0u);
  // The movement call can change the state, so the field is read after it. In this one state the
  // step ends before the probes, launches and transitions, and the velocity copy at the end is
  // skipped as well.
  if (ld32(self + CharacterG::kState) == CharacterGMove::kStateBeyond) return;
  st32(self + CharacterGMainState::kStateEntryValue, 0);
  // Bit 0 of the counter picks the probe: 0x101 runs step A and 0x100 runs step B, so they take
  // turns while the count goes up by one.
  if ((ld8(guest_data::SteppedFrameCount) & 1u) != 0) {
    c.icall_this(site(2), guest_addr::CharacterG_ProbeMarkerStepA, self, 0u);
  } else {
    c.icall_this(site(3), guest_addr::CharacterG_ProbeMarkerStepB, self, 0u);
  }

  auto held = [&](uint32_t n) { return main_state_ask(c, site(n), guest_addr::CharacterG_IsAction0Or4Or1Held, self); };
  auto restart = [&](uint32_t n, uint32_t anim) {
    c.icall_this(site(n), guest_addr::Character_RestartAnimation, self, anim);
  };
  // Reads memory at each use instead of keeping the value, because a restart in between can change
  // the event bits.
  auto ended = [&] { return (ld32(self + CharacterG::kEventBits) & 1u) != 0; };
  // Read once, before any restart, so the chain below judges the animation the step began with.
  uint32_t anim = ld32(scene + CharacterGScene::kAnimationId);
  bool release_rule = false;
  if (anim == CharacterGMainState::kAnimBase) {
    if (ended() && held(4)) restart(5, CharacterGMainState::kAnimHoldStart);
  } else if (anim == CharacterGMainState::kAnimHoldStart) {
    if (ended()) restart(6, CharacterGMainState::kAnimHoldLoop);
    release_rule = true;
  } else if (anim == CharacterGMainState::kAnimHoldLoop || anim == CharacterGMainState::kAnimHoldBoost) {
    if (ended() && !held(7)) restart(8, CharacterGMainState::kAnimBase);
    release_rule = true;
  }
  // The event bits are read afresh here. If the restart in the chain above has cleared them, this
  // second restart does not follow it in the same step.
  if (release_rule && (ld32(self + CharacterG::kEventBits) & CharacterGMainState::kEventRelease) != 0 && !held(9)) {
    restart(10, CharacterGMainState::kAnimBase);
  }

  uint32_t counter_a = guest_data::GameProgressRecord + CharacterGMainState::kLaunchCounterA;
  // Testing for zero first keeps the 16-bit decrement below from wrapping round to 65535.
  if (ld16(counter_a) != 0) {
    if (main_state_ready(self, CharacterG::kCountdownA)) {
      c.icall_this(site(11), guest_addr::CharacterG_SendModelMessagePair, self, 1u);
    }
    c.icall_this(site(12), guest_addr::Character_WasActionPressed, self, CharacterGMainState::kActionSides);
    // A press during the cooldown is not consumed here. Once ready, the step consumes it, sends
    // message value 0 after the 1 sent above, and launches from both sides.
    if (c.al() != 0 && main_state_ready(self, CharacterG::kCountdownA)) {
      c.icall_this(site(13), guest_addr::Character_ConsumeAction, self, CharacterGMainState::kActionSides);
      c.icall_this(site(14), guest_addr::CharacterG_SendModelMessagePair, self, 0u);
      c.icall_this(site(15), guest_addr::CharacterG_LaunchFromSidePoint, self, 0u, 0u);
      c.icall_this(site(16), guest_addr::CharacterG_LaunchFromSidePoint, self, 1u, 0u);
      // The pair of launches costs one count, so 5 becomes 4. The counter is read again here,
      // after the calls.
      st16(counter_a, static_cast<uint16_t>(ld16(counter_a) - 1));
    }
  }
  uint32_t counter_b = guest_data::GameProgressRecord + CharacterGMainState::kLaunchCounterB;
  if (ld16(counter_b) != 0) {
    c.icall_this(site(17), guest_addr::Character_WasActionPressed, self, CharacterGMainState::kActionAlternate);
    // Kind B has its own counter and cooldown, so both kinds can launch in one step, A before B.
    // Here the press is not consumed.
    if (c.al() != 0 && main_state_ready(self, CharacterG::kCountdownB)) {
      c.icall_this(site(18), guest_addr::CharacterG_LaunchAlternating, self, 0u);
      st16(counter_b, static_cast<uint16_t>(ld16(counter_b) - 1));
    }
  }
  c.icall_this(site(19), guest_addr::Character_SetWord1720, self, CharacterGMainState::kStickWord1720, 0u);

  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  // From here the first hit ends the step. The first two calls report that they have dealt with
  // it, so no state is set here. Among the tests that follow, order is priority: if both flag
  // tests answer yes, state 26 wins over 49.
  c.icall_this(site(20), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  c.icall_this(site(21), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  if (main_state_ask(c, site(22), guest_addr::CharacterG_TestModelFlagBit5Or6, self)) return set_state(23, 26);
  if (main_state_ask(c, site(24), guest_addr::CharacterG_TestModelFlagBit5, self)) return set_state(25, 49);
  if (main_state_ask(c, site(26), guest_addr::CharacterG_TestState25Trigger, self)) return set_state(27, 25);
  if (main_state_ask(c, site(28), guest_addr::CharacterG_TestState24Trigger, self)) return set_state(29, 24);
  // While the action is held the motion test is not even called. On a hit, action 0 is consumed
  // before state 6 is set.
  if (!held(30) && main_state_ask(c, site(31), guest_addr::Character_TestMotionCondition, self)) {
    c.icall_this(site(32), guest_addr::Character_ConsumeAction, self, 0u);
    return set_state(33, 6);
  }
  GuestVec4{self + CharacterGMainState::kPreviousVelocity}.copy_from(GuestVec4{self + CharacterGMove::kVelocity});
}

}  // namespace

// (phase, param), pops 8.
GUEST_FUNCTION(0x131DA0, CharacterG_StateHandler131DA0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  if (phase == CharacterG::kPhaseStep) {
    main_state_step(c, site, self);
  } else if (phase == CharacterG::kPhaseEnter) {
    st32(self + CharacterGMainState::kWord1904, 0);
    // A param of 1 keeps the animation, speed level and velocity as they are; the word above and
    // the two slot records are cleared either way.
    if (param != 1) {
      c.icall_this(site(40), guest_addr::CharacterG_IsAction0Or4Or1Held, self, 0u);
      uint32_t anim = c.al() != 0 ? CharacterGMainState::kAnimHoldStart : CharacterGMainState::kAnimBase;
      c.icall_this(site(41), guest_addr::Character_RestartAnimation, self, anim);
      st32(self + CharacterGMove::kSpeedLevel, 0);
      // Eight words cover the four velocity components and the four that follow them, where the
      // step keeps the previous velocity.
      guest_fill32(self + CharacterGMove::kVelocity, 0, 8);
    }
    c.icall_this(site(42), guest_addr::SlotRecord_Clear, self + CharacterG::kConeRecord);
    c.icall_this(site(43), guest_addr::SlotRecord_Clear, self + CharacterG::kLandingRecord);
  } else if (phase == CharacterG::kPhaseLeave) {
    c.icall_this(site(44), guest_addr::CharacterG_Step1301F0, self, 0.0f, 1u, 0u);
    uint32_t camera = main_state_camera();
    if (camera != 0) {
      st32(camera + CharacterGMainState::kCameraFlags,
           ld32(camera + CharacterGMainState::kCameraFlags) & ~CharacterGMainState::kCameraFlagHeld);
      GuestVec4{camera + CharacterGMove::kCameraView}.copy_from(
          GuestVec4{camera + CharacterGMainState::kCameraSavedView});
    }
    uint32_t n = 45;
    for (uint32_t field : {CharacterGHeldEffects::kEffectA, CharacterGHeldEffects::kEffectB,
                           CharacterGMarkers::kMarkerA, CharacterGMarkers::kMarkerB}) {
      // The four fields hold ids, so each is looked up, and one that finds no object is skipped.
      // Two site numbers are used up per field whether or not there is an object, which leaves 53
      // for the message after the loop.
      c.icall_this(site(n), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + field), 0u);
      uint32_t object = c.g_eax;
      if (object != 0) c.icall_this(site(n + 1), guest_addr::RegisteredObject_RequestDestroy, object);
      n += 2;
    }
    c.icall_this(site(n), guest_addr::CharacterG_SendModelMessagePair, self, 1u);
  }
  c.ret(8);
}
