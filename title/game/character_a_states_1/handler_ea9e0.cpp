// Character A's handlers EA9E0, EAED0 and EB470, the states entered with action 1.
// EA9E0: the state entered with action 1. The grounded animation swaps
// with the airborne one by contact, the rate value eases towards 0.9, a float grows while
// action 1 is held, and releasing the action past a threshold leaves for state 16 (or 5).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

// These constants serve all three handlers: the same enter hook slot, grounded and airborne
// animations, camera flag and progress bit are used by EB470 and EAED0 below.
constexpr uint32_t kEa9e0EnterHook = 134;
constexpr uint32_t kEa9e0Grounded = 0x09000003;
constexpr uint32_t kEa9e0Airborne = 0x09000152;
constexpr uint32_t kEa9e0CameraFlag = 0x100;
constexpr uint32_t kEa9e0ProgressBit = 0x1000;

// Gives 0 when there is no camera owner, and passes on a zero current camera too, so the caller
// has one value to test.
uint32_t ea9e0_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

// Changes one bit and keeps the others; without a camera it does nothing. The steps set it while
// turning laterally, and the leave clears it so that it does not outlast the state.
void ea9e0_camera_flag(bool set) {
  uint32_t camera = ea9e0_camera();
  if (camera == 0) return;
  uint32_t w = ld32(camera + CameraModeState::kFlags);
  st32(camera + CameraModeState::kFlags, set ? (w | kEa9e0CameraFlag) : (w & ~kEa9e0CameraFlag));
}

void ea9e0_grounded(GuestContext& c, uint32_t ret_anim, uint32_t ret_entry, uint32_t self) {
  c.icall_this(ret_anim, guest_addr::Character_RequestAnimation, self, kEa9e0Grounded);
  // Passes the address of the rate field, not its value.
  c.icall_this(ret_entry, guest_addr::GameObject_SetModelEntryValue, self, self + CA::kRateValue,
               0u);
}

// Runs after a step that returned true. Model flag 8 damps the tail motion, the other flag test
// zeroes it and feeds a turn sample, and with neither it is left as it is. The effect call and the
// input flag follow in all three cases.
void ea9e0_tail(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(60), guest_addr::Character_TestModelFlag8, self);
  if (c.al() != 0) {
    double k = ldf32(guest_data::FloatThreeTenths);
    // Scales the four floats in place. The factor applies again on every frame spent here, so at
    // 0.3 a component of 1.0 goes to 0.3 and then 0.09.
    for (uint32_t i = 0; i < Vec4::kSize; i += 4) {
      uint32_t a = self + CA::kTailMotion + i;
      stf32(a, static_cast<float>(c.fprec(ldf32(a) * k)));
    }
  } else {
    c.icall_this(site(61), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    if (c.al() != 0) {
      guest_fill32(self + CA::kTailMotion, 0, 4);
      c.icall_this(site(62), guest_addr::SceneObject_GetFirstAttachment,
                   ld32(self + CA::kSceneObject));
      uint32_t item = c.g_eax;
      // The scene object may have no attachment, and the sample is then skipped.
      if (item != 0) {
        // The heading call writes its vector to a guest address, so the buffer has to live in
        // guest memory. The sample call below reads it from there.
        GuestLocal axis(c, Vec4::kSize);
        c.icall_this(site(63), guest_addr::Character_GetHeadingNegZAxis,
                     ld32(guest_data::ActiveCharacter), axis.addr());
        c.icall_this(site(64), guest_addr::TurnTwistModifier_AddSample,
                     ld32(item + kCharacterAAttachmentTrack), axis.addr(), 0.1f);
      }
    }
  }
  // The rate is loaded as a raw word, because the argument is passed by its bits.
  c.icall_this(site(65), guest_addr::Character_SpawnEffectAndSound, self,
               ld32(self + CA::kRateValue), 1u);
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | 0x800);
}

// The per-frame step; false = stop (no tail).
bool ea9e0_step(GuestContext& c, GuestSite site, uint32_t self) {
  // Reads the result of the latest guest call, so it must be used before another call replaces al.
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  c.icall_this(site(10), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  // The answer picks the steering: heading control with the camera flag off, or lateral turning
  // with it on.
  c.icall_this(site(12), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (al()) {
    ea9e0_camera_flag(false);
    c.icall_this(site(13), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
                 0.2094395f);
  } else {
    ea9e0_camera_flag(true);
    c.icall_this(site(14), guest_addr::CharacterA_StickLateralTurnStep, self);
  }
  // A true answer means that the state has already been changed, so the step ends without
  // requesting another.
  c.icall_this(site(15), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return false;
  // Taken before the swap below and not read again, so one frame makes at most one swap.
  uint32_t anim = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation);
  if (anim == kEa9e0Grounded || anim == kEa9e0Airborne) {
    c.icall_this(site(16), guest_addr::Character_TestMotionCondition, self, 0u);
    // al still holds the contact answer here. Grounded without contact goes airborne, airborne
    // with contact goes back to grounded, and the other two pairings keep the animation.
    if (anim == kEa9e0Grounded && !al()) {
      c.icall_this(site(17), guest_addr::Character_RequestAnimation, self, kEa9e0Airborne);
    } else if (anim == kEa9e0Airborne && al()) {
      ea9e0_grounded(c, site(18), site(19), self);
    }
    // Added in either animation, whether or not a swap was just requested.
    c.icall_this(site(20), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, -0.25f,
                 -0.3f);
  }
  c.icall_this(site(21), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    c.icall_this(site(22), guest_addr::Character_IsActionHeld, self, 1u);
    // The first answer is kept because the second query overwrites al. The kept value goes along
    // as the last argument, and the second one picks 49 or 48.
    uint32_t held = c.al();
    c.icall_this(site(23), guest_addr::Character_IsActionHeld, self, 1u);
    c.icall_this(site(24), guest_addr::Character_SetBehaviourState, self, al() ? 49u : 48u, 0u,
                 held);
    return false;
  }
  c.icall_this(site(25), guest_addr::CharacterA_DampAndTestOpposedMotionA, self, 0.95f);
  if (al()) {
    set_state(26, 24);
    return false;
  }
  c.icall_this(site(27), guest_addr::CharacterA_IsAction1HeldWithBit1000, self);
  if (al()) {
    set_state(28, 18);
    return false;
  }
  // While bit 0 of the entry parameter is set, action 0 is not tried. The first frame with contact
  // just clears the bit, so the earliest attempt comes one frame later.
  if (ld32(self + CA::kEntryParam) & 1) {
    c.icall_this(site(29), guest_addr::Character_TestMotionCondition, self, 0u);
    if (al()) st32(self + CA::kEntryParam, ld32(self + CA::kEntryParam) & ~1u);
  } else {
    c.icall_this(site(30), guest_addr::Character_TestMotionCondition, self, 0u);
    if (al()) {
      c.icall_this(site(31), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
      if (al()) return false;
    }
  }
  c.icall_this(site(32), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (al()) {
    set_state(33, 58);
    return false;
  }
  // This event bit requests the grounded animation again, whatever animation is current.
  if (ld8(self + CA::kEventBits) & 0x10) ea9e0_grounded(c, site(34), site(35), self);
  // Set ahead of the object query further down, in the same frame. EAED0 passes 1024 here instead
  // of 256.
  c.icall_this(site(36), guest_addr::Character_SetQueryMasks, self, 1u, 256u);
  // 0 means still growing and 1 means released, leave on this frame. Any other value skips both
  // parts and goes on to the tail.
  uint32_t armed = ld32(self + CA::kSubPhase);
  if (armed == 1) {
    // With the entry bit still set, meaning that no contact has cleared it, the exit is state 5.
    // It returns true, so the tail still runs, unlike the exit to 16.
    if (ld32(self + CA::kEntryParam) & 1) {
      set_state(37, 5);
      return true;
    }
    set_state(38, 16);
    // Done after the state call, so these values replace anything it stores in the two fields.
    // Growth becomes the constant minus the rate, and adding it back brings the rate to the
    // constant, up to float rounding.
    double rate = ldf32(self + CA::kRateValue);
    float g = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AF0)) - rate));
    stf32(self + CA::kGrowth, g);
    stf32(self + CA::kRateValue, static_cast<float>(c.fprec(rate + g)));
    return false;
  }
  if (armed != 0) return true;
  c.icall_cdecl(site(39), guest_addr::CharacterA_StepTowardsClamped, self + CA::kRateValue, 0.9f,
                5.0f, 0.2f);
  // The helper returns its float on the floating-point stack. The pop both fetches the new rate
  // and keeps that stack balanced.
  stf32(self + CA::kRateValue, static_cast<float>(c.fpop()));
  bool armed_now = false;
  // Growth must be strictly above the limit before the action is queried, so letting go earlier
  // has no effect until the limit is passed.
  if (ldf32(self + CA::kGrowth) > ldf32(guest_data::FloatThree)) {
    c.icall_this(site(40), guest_addr::Character_IsActionHeld, self, 1u);
    armed_now = !al();
  }
  // Arming and leaving are separate frames: this one stores sub-phase 1 and still runs the tail,
  // and the next one takes the exit. Growth is reused for half the forward speed, so 0.8 stores
  // 0.4.
  if (armed_now) {
    st32(self + CA::kSubPhase, 1);
    stf32(self + CA::kGrowth,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) *
                                     ldf32(self + CA::kForwardSpeed))));
    return true;
  }
  // Growth gains the larger of a fixed frame step and the negated tail motion. With a step of
  // 0.05, a tail motion of -0.5 adds 0.5, while +0.5 adds 0.05.
  double low = -static_cast<double>(ldf32(self + CA::kTailMotion2092));
  double step = c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                        ldf32(guest_data::Float_317984));
  double add = step > low ? step : low;  // unordered: the negated +2092
  stf32(self + CA::kGrowth,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kGrowth)) + add)));
  c.icall_this(site(41), guest_addr::Character_QueryObjectsAndReact, self);
  // Read after the query above. A non-zero code gives one rumble request and one sound for this
  // frame.
  if (ld32(self + CA::kReactionCode) != 0) {
    c.icall_this(site(42), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), 64u, 50u);
    c.icall_cdecl(site(43), guest_addr::Sound_StartAtObject, 0x1AF000C1u,
                  ld32(self + CA::kSceneObject));
  }
  return true;
}

}  // namespace

// Thiscall (phase, param), pops 8: param is kept in +1776 on entry.
GUEST_FUNCTION(0xEA9E0, CharacterA_HandlerEA9E0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  if (phase == 1) {
    // Entry is diverted to state 18 when the progress bit is set, the countdown is above its
    // threshold and action 1 is held. The held query is made just when the first two conditions
    // are met.
    bool to18 = false;
    if ((ld32(guest_data::ProgressDerivedBits) & kEa9e0ProgressBit) != 0 &&
        ldf32(guest_data::ProgressCountdown1) > ldf32(guest_data::FloatThousandth)) {
      c.icall_this(site(1), guest_addr::Character_IsActionHeld, self, 1u);
      to18 = c.al() != 0;
    }
    if (to18) {
      // On this path none of the fields below are initialised and the enter hook is not called.
      c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 18u, 0u, 0u);
    } else {
      c.vcall(site(3), self, kEa9e0EnterHook);
      // Uses up the press that led here, before the step starts testing action 1.
      c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, 1u);
      ea9e0_grounded(c, site(5), site(6), self);
      st32(self + CA::kSubPhase, 0);
      stf32(self + CA::kGrowth, 0.0f);
      // Starts the rate at half the forward speed, for example 1.2 gives 0.6. The step then moves
      // it towards 0.9.
      stf32(self + CA::kRateValue,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) *
                                       ldf32(self + CA::kForwardSpeed))));
      st32(character_a_motion_record(self) + MR::kStepCounter, 0);
      // The whole word is kept, though the step tests and clears just bit 0.
      st32(self + CA::kEntryParam, param);
    }
  } else if (phase == 2) {
    // Undoes what the step sets on each frame: the camera flag, and the call that the step makes
    // with 0 is repeated with 1.
    ea9e0_camera_flag(false);
    c.icall_this(site(7), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    // The tail must not run after a step that returned false, since the character has by then
    // usually been handed to another state.
    if (ea9e0_step(c, site, self)) ea9e0_tail(c, site, self);
  }
  c.ret(8);
}

namespace {

// The three parts of the sequence. The step chooses its code by which of these is the current
// animation, so no separate part number is stored.
constexpr uint32_t kEb470Start = 0x09000051;
constexpr uint32_t kEb470Held = 0x09000052;
constexpr uint32_t kEb470End = 0x09000053;

// The held part of EB470; false = stop.
bool eb470_held(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  // Stores the rate after the state call so that 0.9 stands. It returns false, so a caller can
  // change state and stop in one statement.
  auto to17 = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, 17u, 0u, 0u);
    stf32(self + CA::kRateValue, 0.9f);
    return false;
  };
  // Uses two site numbers, n and n + 1. It does not stop the step, so the caller falls through to
  // the checks below it.
  auto to_end = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::Character_RequestAnimation, self, kEb470End);
    c.icall_this(site(n + 1), guest_addr::Character_ConsumeAction, self, 1u);
  };
  // Bit 0 of the event bits decides the end of the held part: state 17 if action 1 is still down,
  // otherwise the end animation. In the second case the rest of this function still runs.
  if (ld8(self + CA::kEventBits) & 1) {
    c.icall_this(site(20), guest_addr::Character_IsActionHeld, self, 1u);
    if (al()) return to17(21);
    to_end(22);
  }
  c.icall_this(site(24), guest_addr::CharacterA_DampAndTestOpposedMotionA, self, 0.95f);
  if (al()) {
    c.icall_this(site(25), guest_addr::Character_SetBehaviourState, self, 24u, 0u, 0u);
    return false;
  }
  // Growth has two limits. Up to the first nothing is asked, between the two a release is needed,
  // and above the second the part ends even with the action held.
  float g = ldf32(self + CA::kGrowth);
  bool past = false;
  if (g > ldf32(guest_data::FloatThree)) {
    if (g > ldf32(guest_data::Float_2F7754)) {
      past = true;
    } else {
      c.icall_this(site(26), guest_addr::Character_IsActionHeld, self, 1u);
      past = !al();
    }
  }
  if (past) {
    // Queried again because the upper limit does not look at the action. Still held leads to state
    // 17, released plays the end animation.
    c.icall_this(site(27), guest_addr::Character_IsActionHeld, self, 1u);
    if (al()) return to17(28);
    c.icall_this(site(29), guest_addr::Character_ConsumeAction, self, 1u);
    c.icall_this(site(30), guest_addr::Character_RequestAnimation, self, kEb470End);
    // Returns before the object query, so no reaction is looked for on the frame that ends the
    // held part, but the tail still runs.
    return true;
  }
  c.icall_this(site(31), guest_addr::Character_QueryObjectsAndReact, self);
  if (ld32(self + CA::kReactionCode) != 0) {
    c.icall_this(site(32), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), 64u, 50u);
    c.icall_cdecl(site(33), guest_addr::Sound_StartAtObject, 0x1AF000C1u,
                  ld32(self + CA::kSceneObject));
  }
  return true;
}

// The end part of EB470; false = stop.
bool eb470_end(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  // Zeroes the speed and requests state 1, then carries on, so a check below can still request a
  // different state in the same frame.
  if (ld8(self + CA::kEventBits) & 1) {
    st32(self + CA::kIntegrationCountdown, 10);
    stf32(self + CA::kForwardSpeed, 0.0f);
    set_state(40, 1);
  }
  // This seen bit opens the follow-ups: a new press of action 1 goes to state 29, and failing that
  // the model flag test can go to 16. Until it is set, neither is tested.
  if (ld8(self + CA::kEventBitsSeen) & 0x4) {
    c.icall_this(site(41), guest_addr::Character_WasActionPressed, self, 1u);
    if (al()) {
      // The one state change in this function that passes 1 as its second argument. The local
      // helper passes 0, so it cannot be used here.
      c.icall_this(site(42), guest_addr::Character_SetBehaviourState, self, 29u, 1u, 0u);
      return false;
    }
    c.icall_this(site(43), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    if (al()) {
      set_state(44, 16);
      return false;
    }
  }
  c.icall_this(site(45), guest_addr::CharacterA_TestStickMoved, self, 0u);
  if (al()) {
    // Growth and rate are written after the call so that they hold in the state that follows. The
    // rate gains a half, for example 0.9 becomes 1.4.
    set_state(46, 1);
    stf32(self + CA::kGrowth, 0.5f);
    stf32(self + CA::kRateValue,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kRateValue)) +
                                     ldf32(guest_data::FloatHalf))));
    return false;
  }
  // Action 0 is tried just when the contact test answers yes.
  c.icall_this(site(47), guest_addr::Character_TestMotionCondition, self, 0u);
  if (al()) {
    c.icall_this(site(48), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return false;
  }
  c.icall_this(site(49), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
  // Compares the whole of eax with 1, not merely al with zero, so any other non-zero result does
  // not count.
  if (c.g_eax == 1) {
    set_state(50, 26);
    return false;
  }
  // From here on the first check to succeed wins, so their order is their priority: 39, then 55,
  // then 65.
  c.icall_this(site(51), guest_addr::CharacterA_ModeSubObjectSlot3, self, 1u);
  if (al()) {
    set_state(52, 39);
    return false;
  }
  c.icall_this(site(53), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0u, 3.0f);
  if (al()) {
    set_state(54, 55);
    return false;
  }
  c.icall_this(site(55), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (al()) {
    set_state(56, 65);
    return false;
  }
  return true;
}

// The per-frame step of EB470; false = stop.
bool eb470_step(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  c.icall_this(site(10), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  // Tested before steering, so a frame that leaves this way does not turn the character. EA9E0
  // makes this test after steering.
  c.icall_this(site(12), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    c.icall_this(site(13), guest_addr::Character_IsActionHeld, self, 1u);
    // The last argument is 0 here, where EA9E0 and EAED0 pass the held answer.
    c.icall_this(site(14), guest_addr::Character_SetBehaviourState, self, al() ? 49u : 48u, 0u, 0u);
    return false;
  }
  c.icall_this(site(15), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(16), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return false;
  c.icall_this(site(17), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (al()) {
    c.icall_this(site(18), guest_addr::Character_SetBehaviourState, self, 58u, 0u, 0u);
    return false;
  }
  // The progress bit selects between the two masks that the sibling handlers use as constants:
  // 1024 as in EAED0, 256 as in EA9E0.
  uint32_t mask = (ld32(guest_data::ProgressDerivedBits) & kEa9e0ProgressBit) != 0 ? 1024 : 256;
  c.icall_this(site(19), guest_addr::Character_SetQueryMasks, self, 2u, mask);
  c.icall_this(site(34), guest_addr::Character_SetWord1720, self, 1.0f, 0u);
  // Subtracts the tail motion with no minimum step, so -0.5 raises growth by 0.5 and a positive
  // value lowers it. It runs in all three parts, before the held part compares growth with its
  // limits.
  stf32(self + CA::kGrowth,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kGrowth)) -
                                   ldf32(self + CA::kTailMotion2092))));
  uint32_t anim = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation);
  if (anim == kEb470Start) {
    // The held code does not run in this frame. It starts once the scene object reports the held
    // animation.
    if (ld8(self + CA::kEventBits) & 1) {
      c.icall_this(site(35), guest_addr::Character_RequestAnimation, self, kEb470Held);
    }
    return true;
  }
  if (anim == kEb470Held) return eb470_held(c, site, self);
  if (anim == kEb470End) return eb470_end(c, site, self);
  // Any other animation gets the shared calls above and the tail, with no exit test of its own.
  return true;
}

}  // namespace

// Thiscall (phase, param), pops 8: param 0 starts the sequence with its start part.
GUEST_FUNCTION(0xEB470, CharacterA_HandlerEB470) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_ConsumeAction, self, 1u);
    c.vcall(site(2), self, kEa9e0EnterHook);
    c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, 0x09000002u);
    // A non-zero param skips the start part and goes straight to the held animation.
    c.icall_this(site(4), guest_addr::Character_RequestAnimation, self,
                 param == 0 ? kEb470Start : kEb470Held);
    stf32(self + CA::kRateValue,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) *
                                     ldf32(self + CA::kForwardSpeed))));
    st32(self + CA::kSubPhase, 0);
    stf32(self + CA::kGrowth, 0.0f);
    // Cleared rather than set to param, as param has already done its work in choosing the
    // animation.
    st32(self + CA::kEntryParam, 0);
  } else if (phase == 2) {
    // Shares the camera helper with the other handlers. The step of EB470 does not set this flag
    // itself.
    ea9e0_camera_flag(false);
    c.icall_this(site(5), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    if (eb470_step(c, site, self)) ea9e0_tail(c, site, self);
  }
  c.ret(8);
}

namespace {

// Neither grounded nor airborne, so the contact swap and the added motion are skipped while it
// plays. Event bit 0x10 in the step requests the grounded animation.
constexpr uint32_t kEaed0Start = 0x09000115;

// The arming, growth and reaction part shared by the step of EAED0 (as in EA9E0); false = stop.
bool eaed0_growth(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t armed = ld32(self + CA::kSubPhase);
  // Sub-phase 1 was stored by the arming code below on an earlier frame. The entry bit again
  // separates state 5, which keeps the tail, from state 16, which drops it.
  if (armed == 1) {
    if (ld32(self + CA::kEntryParam) & 1) {
      c.icall_this(site(37), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
      return true;
    }
    c.icall_this(site(38), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
    double rate = ldf32(self + CA::kRateValue);
    // The difference is narrowed to float before being added back, so the stored rate can differ
    // from the constant by a rounding error.
    float g = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AF0)) - rate));
    stf32(self + CA::kGrowth, g);
    stf32(self + CA::kRateValue, static_cast<float>(c.fprec(rate + g)));
    return false;
  }
  if (armed != 0) return true;
  c.icall_cdecl(site(39), guest_addr::CharacterA_StepTowardsClamped, self + CA::kRateValue, 0.9f,
                5.0f, 0.2f);
  stf32(self + CA::kRateValue, static_cast<float>(c.fpop()));
  bool arm = false;
  if (ldf32(self + CA::kGrowth) > ldf32(guest_data::FloatThree)) {
    c.icall_this(site(40), guest_addr::Character_IsActionHeld, self, 1u);
    // Reads al straight after the query. Growth at or under the limit makes no query and leaves
    // arm false.
    arm = c.al() == 0;
  }
  if (arm) {
    st32(self + CA::kSubPhase, 1);
    stf32(self + CA::kGrowth,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) *
                                     ldf32(self + CA::kForwardSpeed))));
    return true;
  }
  double low = -static_cast<double>(ldf32(self + CA::kTailMotion2092));
  double step = c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                        ldf32(guest_data::Float_317984));
  // Picks the larger of the two. If either is unordered the comparison fails and the negated tail
  // motion is used.
  double add = step > low ? step : low;
  stf32(self + CA::kGrowth,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kGrowth)) + add)));
  c.icall_this(site(41), guest_addr::Character_QueryObjectsAndReact, self);
  if (ld32(self + CA::kReactionCode) != 0) {
    c.icall_this(site(42), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), 64u, 50u);
    c.icall_cdecl(site(43), guest_addr::Sound_StartAtObject, 0x1AF000C1u,
                  ld32(self + CA::kSceneObject));
  }
  return true;
}

bool eaed0_step(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  c.icall_this(site(10), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(12), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (al()) {
    ea9e0_camera_flag(false);
    c.icall_this(site(13), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
                 0.2094395f);
  } else {
    ea9e0_camera_flag(true);
    c.icall_this(site(14), guest_addr::CharacterA_StickLateralTurnStep, self);
  }
  c.icall_this(site(21), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    c.icall_this(site(22), guest_addr::Character_IsActionHeld, self, 1u);
    // Saved before the second query, which overwrites al, and passed on as the last argument of
    // the state change.
    uint32_t held = c.al();
    c.icall_this(site(23), guest_addr::Character_IsActionHeld, self, 1u);
    c.icall_this(site(24), guest_addr::Character_SetBehaviourState, self, al() ? 49u : 48u, 0u,
                 held);
    return false;
  }
  c.icall_this(site(15), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return false;
  uint32_t anim = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation);
  if (anim == kEa9e0Grounded || anim == kEa9e0Airborne) {
    c.icall_this(site(16), guest_addr::Character_TestMotionCondition, self, 0u);
    if (anim == kEa9e0Grounded && !al()) {
      c.icall_this(site(17), guest_addr::Character_RequestAnimation, self, kEa9e0Airborne);
    } else if (anim == kEa9e0Airborne && al()) {
      ea9e0_grounded(c, site(18), site(19), self);
    }
    c.icall_this(site(20), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, -0.25f,
                 -0.3f);
  }
  c.icall_this(site(25), guest_addr::CharacterA_DampAndTestOpposedMotionA, self, 0.95f);
  if (al()) {
    set_state(26, 24);
    return false;
  }
  // This state needs the progress bit. Once it is gone the character falls back to state 17 on the
  // next step that gets this far.
  if ((ld32(guest_data::ProgressDerivedBits) & kEa9e0ProgressBit) == 0) {
    set_state(28, 17);
    return false;
  }
  // As in EA9E0, the frame that clears the bit does not try action 0 as well.
  if (ld32(self + CA::kEntryParam) & 1) {
    c.icall_this(site(29), guest_addr::Character_TestMotionCondition, self, 0u);
    if (al()) st32(self + CA::kEntryParam, ld32(self + CA::kEntryParam) & ~1u);
  } else {
    c.icall_this(site(30), guest_addr::Character_TestMotionCondition, self, 0u);
    if (al()) {
      c.icall_this(site(31), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
      if (al()) return false;
    }
  }
  c.icall_this(site(32), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (al()) {
    set_state(33, 58);
    return false;
  }
  if (ld8(self + CA::kEventBits) & 0x10) ea9e0_grounded(c, site(34), site(35), self);
  // Must come before eaed0_growth, whose object query runs later in the same frame.
  c.icall_this(site(36), guest_addr::Character_SetQueryMasks, self, 1u, 1024u);
  // The growth part decides whether the tail runs, false being the exit to state 16.
  return eaed0_growth(c, site, self);
}

void eaed0_tail(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(59), guest_addr::Character_SpawnEffectAndSound, self,
               ld32(self + CA::kRateValue), 1u);
  c.icall_this(site(60), guest_addr::Character_TestModelFlag8, self);
  if (c.al() != 0) {
    c.icall_this(site(66), guest_addr::Character_SetFloat1840KeepMin1836, self, 0.99999f, 1u);
    // The call leaves a float on the floating-point stack. It is not needed, but must be popped or
    // the stack would fill up over the frames.
    c.fpop();
    double k = ldf32(guest_data::FloatThreeQuarters);
    // Damps more gently than the EA9E0 tail: at 0.75 a component of 1.0 goes to 0.75 and then
    // 0.5625, where 0.3 gives 0.3 and 0.09.
    for (uint32_t i = 0; i < Vec4::kSize; i += 4) {
      uint32_t a = self + CA::kTailMotion + i;
      stf32(a, static_cast<float>(c.fprec(ldf32(a) * k)));
    }
  } else {
    // Unlike the EA9E0 tail, this branch feeds the turn sample without zeroing the tail motion.
    c.icall_this(site(61), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    if (c.al() != 0) {
      c.icall_this(site(67), guest_addr::Character_SetFloat1840KeepMin1836, self, 0.25f, 1u);
      c.fpop();
      c.icall_this(site(62), guest_addr::SceneObject_GetFirstAttachment,
                   ld32(self + CA::kSceneObject));
      uint32_t item = c.g_eax;
      if (item != 0) {
        GuestLocal axis(c, Vec4::kSize);
        c.icall_this(site(63), guest_addr::Character_GetHeadingNegZAxis,
                     ld32(guest_data::ActiveCharacter), axis.addr());
        c.icall_this(site(64), guest_addr::TurnTwistModifier_AddSample,
                     ld32(item + kCharacterAAttachmentTrack), axis.addr(), 0.1f);
      }
    }
  }
  c.icall_this(site(65), guest_addr::Character_SpawnEffectAndSound, self,
               ld32(self + CA::kRateValue), 1u);
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | 0x800);
}

void eaed0_enter(GuestContext& c, GuestSite site, uint32_t self, uint32_t param,
                 uint32_t companion) {
  c.icall_this(site(1), guest_addr::Character_ConsumeAction, self, 1u);
  c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kEaed0Start);
  st32(self + CA::kSubPhase, 0);
  stf32(self + CA::kGrowth, 0.0f);
  st32(character_a_motion_record(self) + MR::kStepCounter, 0);
  st32(self + CA::kEntryParam, param);
  // Creates the companion just when the caller's lookup found none, so entering again with a live
  // one does not add a second.
  if (companion == 0) {
    uint32_t pos = ld32(self + CA::kSceneObject) + CharacterAScene::kPosition;
    c.icall_cdecl(site(3), guest_addr::CreateTypedObject, 0x01000040u, 0x040000FCu,
                  ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ),
                  ldf32(pos + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
    uint32_t obj = c.g_eax;
    // Creation can give 0, in which case there is nothing to bind and the stored serial is left
    // alone.
    if (obj != 0) {
      c.icall_this(site(4), guest_addr::SpawnedObject_BindToObjectById, obj,
                   ld32(self + CA::kSerialId), 0x1000003Au, 0u, 0u);
      if (c.al() != 0) {
        // Keeps the serial, not the address, so later calls look the object up again instead of
        // holding a pointer that may have gone stale.
        st32(self + CA::kCompanionSerial, ld32(obj + CharacterAEffectObject::kSerialId));
      } else {
        // An object that could not be bound is flagged to end at once. Its serial is not stored,
        // so the leave would have no way to find it.
        st32(obj + CharacterAEffectObject::kFlags,
             ld32(obj + CharacterAEffectObject::kFlags) | CharacterAEffectObject::kEnd);
      }
    }
  }
  c.vcall(site(5), self, kEa9e0EnterHook);
  // The sound starts just when the list is idle, so re-entering while it plays does not stack a
  // second one.
  c.icall_this(site(6), guest_addr::SoundList_IsAnyActive, self + CA::kSoundList);
  if (c.al() == 0) {
    c.icall_this(site(7), guest_addr::Sound_StartOnListAtObject, self + CA::kSoundList,
                 0x1AF00522u, ld32(self + CA::kSceneObject));
  }
}

}  // namespace

// Thiscall (phase, param), pops 8: param is kept in +1776 on entry. The companion object is
// looked up on every call.
GUEST_FUNCTION(0xEAED0, CharacterA_HandlerEAED0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  // Runs before the phase test. Enter uses the result to avoid a duplicate and leave uses it to
  // end the companion, while the frame step does not use it.
  c.icall_this(site(50), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CA::kCompanionSerial), 0u);
  uint32_t companion = c.g_eax;
  if (phase == 1) {
    eaed0_enter(c, site, self, param, companion);
  } else if (phase == 2) {
    ea9e0_camera_flag(false);
    c.icall_this(site(51), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    // The companion may already be gone. When found it is flagged to end, and the serial is zeroed
    // so that the next enter does not look up the ended object.
    if (companion != 0) {
      st32(companion + CharacterAEffectObject::kFlags,
           ld32(companion + CharacterAEffectObject::kFlags) | CharacterAEffectObject::kEnd);
      st32(self + CA::kCompanionSerial, 0);
    }
    c.icall_this(site(52), guest_addr::SoundList_IsAnyActive, self + CA::kSoundList);
    if (c.al() != 0) c.icall_this(site(53), guest_addr::Sound_StopList, self + CA::kSoundList);
  } else if (phase == 0) {
    // The tail follows only a step that returned true, as in the other two handlers.
    if (eaed0_step(c, site, self)) eaed0_tail(c, site, self);
  }
  c.ret(8);
}
