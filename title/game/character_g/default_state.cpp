// Character G's default state handler, its action-0 check and stick-sweep check, and the stick
// check that the handlers of characters B, F and G share.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/character_g/character_g.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kDefaultAnimation = 0x09000002u;
// While this animation is current, the step holds the blend weight at 0 and waits for event bit 0
// before asking for the default animation again.
inline constexpr uint32_t kBlendAnimation = 0x090000D2u;

// Marks the places where a value is rounded to single precision; everything else stays in double,
// as on the x87 stack.
float default_f32(double v) { return static_cast<float>(v); }

// The callee leaves its result on the x87 stack, so it must be popped here to keep that stack
// balanced. The result comes back unrounded.
double default_wrap(GuestContext& c, uint32_t ret, float a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, a);
  return c.fpop();
}

void default_clear_velocity(uint32_t self) { guest_fill32(self + CharacterGHandlers::kVelocity, 0, 4); }

}  // namespace

// (apply), pops 4; AL = the delayed stick magnitude is beyond the threshold (then state 16 when
// apply is non-zero).
GUEST_FUNCTION(0x133D50, Character_CheckStickToState16) {
  uint32_t self = c.g_ecx;
  uint32_t apply = c.arg(0);
  // The comparison is strict and negated, so a magnitude equal to the threshold, or a NaN, counts
  // as no input.
  if (!(ldf32(self + CharacterG::kStickMagnitude) > ldf32(guest_data::FloatTenth))) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (apply != 0) c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
  // AL is set after the state call, which may have overwritten it.
  c.set_al(1);
  c.ret(4);
}

// (usePressed), pops 4; AL = 1 when the state became 8.
GUEST_FUNCTION(0x133AF0, CharacterG_TryAction0ToState8) {
  uint32_t self = c.g_ecx;
  uint32_t use_pressed = c.arg(0);
  c.icall_this(site(1), guest_addr::Character_TestMotionCondition, self, 0u);
  bool go = false;
  if (c.al() != 0) {
    // Only bit 0 selects the mode. A press is consumed once accepted, so it can't trigger a second
    // time; a held action is only read.
    if ((use_pressed & 1u) != 0) {
      c.icall_this(site(2), guest_addr::Character_WasActionPressed, self, 0u);
      if (c.al() != 0) {
        c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, 0u);
        go = true;
      }
    } else {
      c.icall_this(site(4), guest_addr::Character_IsActionHeld, self, 0u);
      go = c.al() != 0;
    }
  }
  if (go) c.icall_this(site(5), guest_addr::Character_SetBehaviourState, self, 8u, 0u, 0u);
  c.set_al(go ? 1 : 0);
  c.ret(4);
}

// (limit), pops 4; AL = the stick swept round against the facing direction in the last samples.
GUEST_FUNCTION(0x133D80, CharacterG_DetectStickSweep) {
  uint32_t self = c.g_ecx;
  float limit = c.arg_f32(0);
  // Sets AL and pops the argument together, so each exit goes through it exactly once.
  auto result = [&](bool v) {
    c.set_al(v ? 1 : 0);
    c.ret(4);
  };
  c.icall_this(site(1), guest_addr::Character_GetInputSample, self, 0u);
  uint32_t s0 = c.g_eax;
  float first = ldf32(s0 + CharacterGHandlers::kSampleAngle);
  float a = first;
  // b is compared with the limit as the x87 leaves it.
  double b = -c.fprec(static_cast<double>(ldf32(self + CharacterGHandlers::kFrameValue2092)) /
                      ldf32(guest_data::BaseOverFrameRate));
  uint32_t camera = ld32(ld32(guest_data::CameraOwnerPtr) + CharacterGStates::kCameraOwnerCamera);
  if (ld32(camera + CharacterGHandlers::kCameraType) == 3) return result(false);
  if (!(ldf32(s0 + CharacterGHandlers::kSampleMagnitude) > ldf32(guest_data::FloatTenth))) return result(false);
  if (!(b > limit)) return result(false);
  a = default_f32(c.fprec(static_cast<double>(a) + ldf32(camera + CharacterGHandlers::kCameraHeading)));
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  double facing = default_wrap(c, site(2), default_f32(c.fprec(static_cast<double>(a) - ldf32(scene + CharacterGScene::kYaw))));
  // The stick has to point away from the character's facing by more than this angle, on either
  // side.
  if (!(std::fabs(facing) > ldf32(guest_data::Float_2F8EA8))) return result(false);
  double allowance = ldf32(guest_data::FloatHalf);
  float turn = 0.0f, side = 0.0f;
  // Call-site numbers carry on from the two used above, three for each sample: 3, 4, 5 for the
  // first, then 6, 7, 8.
  uint32_t n = 2;
  for (uint32_t i = 1; i <= CharacterGHandlers::kSweepSamples; ++i) {
    c.icall_this(site(++n), guest_addr::Character_GetInputSample, self, i);
    uint32_t s = c.g_eax;
    float angle = ldf32(s + CharacterGHandlers::kSampleAngle);
    double step = default_wrap(c, site(++n), default_f32(c.fprec(static_cast<double>(a) - angle)));
    // Adds up the size of each turn, so movement in either direction counts towards the total.
    turn = default_f32(c.fprec_add(static_cast<double>(turn), std::fabs(step)));
    a = angle;
    double off = default_wrap(c, site(++n), default_f32(c.fprec(static_cast<double>(first) - angle)));
    c.fpush(std::fabs(off));
    x87_op_fsin(c);
    // The sine gives the part of the deflection that lies at right angles to the newest sample's
    // direction. Only the excess over the allowance is summed: 0.9 at a right angle against 0.5
    // adds 0.4, which alone is over the 0.3 accepted at the end.
    double e =
        c.fprec_mul(static_cast<double>(ldf32(s + CharacterGHandlers::kSampleMagnitude)), c.fpop());
    if (e > allowance) side = default_f32(c.fprec(static_cast<double>(side) + c.fprec(e - allowance)));
  }
  // Accepts a total turn strictly between half and a full circle with little sideways deflection,
  // so a stick pushed across near the centre passes and one swung wide round the rim does not.
  result(side < ldf32(guest_data::FloatThreeTenths) && turn > ldf32(guest_data::FloatPi) &&
         turn < ldf32(guest_data::FloatTwoPi));
}

// (code, param), pops 8: animation 0x09000002, the blend weight, stick steering and the chain of
// checks into the other states.
GUEST_FUNCTION(0x1338D0, CharacterG_DefaultStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  // Done before the phase is looked at, so the bit is set on entering, stepping and leaving alike.
  st32(self + CharacterG::kStateBlockFlags, ld32(self + CharacterG::kStateBlockFlags) | 1u);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  // Calls a check on the character and turns AL into a bool; the step below is a chain of these.
  // Each use needs its own site number.
  auto ask = [&](uint32_t n, uint32_t fn, auto... args) {
    c.icall_this(site(n), fn, self, args...);
    return c.al() != 0;
  };
  auto set_state = [&](uint32_t n, uint32_t state, uint32_t param) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, param);
  };
  // Uses two site numbers, n and n + 1, so callers must leave the next one free: 11 takes 12, and
  // 21 takes 22.
  auto request_default = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::Character_RequestAnimation, self, kDefaultAnimation);
    c.icall_this(site(n + 1), guest_addr::GameObject_SetModelEntryValue, self, self + CharacterGHandlers::kBlendWeight,
                 0u);
  };
  if (code == CharacterG::kPhaseEnter) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kDefaultAnimation);
    // The weight starts from 0 and is then moved towards its target step by step.
    st32(self + CharacterGHandlers::kBlendWeight, 0);
    st32(self + CharacterGHandlers::kSpeedLevel, 0);
  } else if (code == CharacterG::kPhaseStep) {
    // The order of the checks is their priority: the first one to answer yes ends the step, and
    // nothing after it runs.
    [&] {
      if (ask(2, guest_addr::Character_ReturnToDefaultState)) return;
      if (ask(3, guest_addr::CharacterG_TestModelFlagBit5Or6, 0u)) {
        // Cleared before the change of state, so the next state doesn't begin with the old
        // velocity.
        default_clear_velocity(self);
        return set_state(4, 26, 0);
      }
      if (ask(5, guest_addr::CharacterG_TestModelFlagBit5, 0u)) {
        default_clear_velocity(self);
        return set_state(6, 49, 0);
      }
      int32_t counter = lds32(guest_data::GameProgressRecord + GameProgressRecord::kClampedInt);
      // The target weight rises as the counter falls below kCounterTop. It is scaled and then held
      // between 0 and 1, so a counter above the top gives 0 with a positive scale.
      double n = static_cast<double>(CharacterGHandlers::kCounterTop - counter);
      double t = c.fprec_mul(n, ldf32(guest_data::Float_30D630));
      if (t > ldf32(guest_data::FloatOne)) {
        t = 1.0;
      } else if (t < ldf32(guest_data::FloatZero)) {
        t = 0.0;
      }
      // Moves the stored weight towards t by a limited amount instead of jumping to it.
      c.icall_cdecl(site(7), guest_addr::MoveFloatTowards, self + CharacterGHandlers::kBlendWeight, default_f32(t),
                    std::bit_cast<float>(CharacterGHandlers::kWeightStepBits));
      // The new value is already in memory; the copy returned on the x87 stack is dropped to keep
      // the stack balanced.
      c.fpop();
      c.icall_cdecl(site(8), guest_addr::ActivePadIsIdle);
      if (c.al() == 0) st32(self + CharacterGHandlers::kAnalogRest, 15);
      // Asked before the plain stick check further down, which needs only a magnitude over a
      // threshold and could otherwise claim a sweeping stick for state 16.
      if (ask(9, guest_addr::CharacterG_DetectStickSweep, 0.0f)) return set_state(10, 23, 1);
      if (ld32(scene + CharacterGScene::kAnimationId) == kBlendAnimation) {
        st32(self + CharacterGHandlers::kBlendWeight, 0);
        if ((ld32(self + CharacterG::kEventBits) & 1u) != 0) request_default(11);
      }
      // The step sizes are kept as bit patterns and reinterpreted, so the callee gets exactly
      // those floats with no decimal conversion.
      c.icall_this(site(13), guest_addr::CharacterG_StickHeadingStep, self,
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsA),
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsB),
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsC));
      if (ask(14, guest_addr::Character_CheckStickToState16, 1u)) return;
      if (ask(15, guest_addr::Character_CheckState5Trigger, 15u)) return;
      if (ask(16, guest_addr::CharacterG_TryAction0ToState8, 1u)) return;
      if (ask(17, guest_addr::Character_ApplyQueuedBehaviourState)) return;
      // Reached only when the press check above did not change the state. An action still held is
      // consumed here and leads to state 5 instead of 8.
      if (ask(18, guest_addr::Character_IsActionHeld, 0u)) {
        c.icall_this(site(19), guest_addr::Character_ConsumeAction, self, 0u);
        return set_state(20, 5, 0);
      }
      // Nothing else claimed the step, so once event bit 0 is set any other animation gives way to
      // the default one. The id is read again because the calls above may have changed it.
      if ((ld32(self + CharacterG::kEventBits) & 1u) != 0 &&
          ld32(scene + CharacterGScene::kAnimationId) != kDefaultAnimation) {
        request_default(21);
      }
    }();
  }
  c.ret(8);
}
