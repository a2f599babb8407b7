// Character F's three airborne states after a jump: the jump, the second jump and the jump that
// keeps the run-up's momentum. Each frame they steer, push forward, take the general ways out of
// the state, and let the current animation decide between a ledge grab, a landing, a wall
// contact, the presses of actions 0 and 1, and the launch and charge steps.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_core.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace E = CharacterFEventBits;

constexpr uint32_t kAirFlag = 0x4000;          // of +1356, set on every call
// An index into the character's table of virtual functions, not a byte offset: slot 132 lies at 4
// x 132 = 528 bytes.
constexpr uint32_t kWallSlot = 132;
constexpr float kWallHeight = 1.5f;
constexpr float kJumpHeight = 1.5f;
constexpr float kAirWord1720 = 0.1f;
// The landing compares with the guest's own three-quarters word but stores this constant, so the
// two have to agree.
constexpr float kLandingCap = 0.75f;
constexpr uint32_t kLaunchItem = 0x040001C6;
constexpr uint32_t kChargeItem = 0x040001C4;
constexpr uint32_t kFaderFlags = 0x10;
constexpr float kLaunchFadeRate = 0.2f;
constexpr float kChargeFadeRate = 0.1f;
constexpr uint32_t kEventTop = 0x1600000D;
constexpr uint32_t kEventEnd = 0x16000010;
constexpr uint32_t kAnimTakeOff = 0x09000006;
constexpr uint32_t kAnimTop = 0x09000032;
constexpr uint32_t kAnimRise = 0x09000033;
constexpr uint32_t kAnimFall = 0x09000034;
constexpr uint32_t kAnimSecond = 0x09000041;
constexpr uint32_t kAnimSecondFall = 0x0900003E;
constexpr uint32_t kAnimSecondLand = 0x090000A0;
constexpr uint32_t kJumpCaseSpan = 0x2F;       // 0x09000006..0x09000035
constexpr uint32_t kSecondCaseSpan = 0x6C;     // 0x09000034..0x090000A0
// Case entries of the two handlers' tables, as offsets from the handler's own address.
constexpr uint32_t kJumpCaseOffsets[] = {0x1FD, 0x238, 0x2B1, 0x373, 0x412};
// The order matters: jump_case returns the position plus one, so 0x195 is case 1 and 0x518 is case
// 4 in second_frame's switch.
constexpr uint32_t kSecondCaseOffsets[] = {0x195, 0x439, 0x4D7, 0x518};
// This bit and the two below are gathered in +1780 over many frames and cleared when the second
// jump is entered.
constexpr uint32_t kSecondSeenWindow = 0x1;    // of +1780
constexpr uint32_t kSecondAction1 = 0x4;
constexpr uint32_t kSecondSeen10 = 0x8;
constexpr uint32_t kEvent10 = 0x10;
constexpr uint32_t kMomentumSpawnItem = 0x04000188;
constexpr uint8_t kModelSlideFlag = 0x20;      // of the model record's byte +10
constexpr float kMotionRate = 0.02f;

// Reads the answer of the last guest call, so it has to be asked before another call can overwrite
// al.
bool jump_al(GuestContext& c) { return c.al() != 0; }

// Follows both pointers afresh on each use, character to scene object to model record.
uint32_t jump_model(uint32_t self) { return ld32(ld32(self + F::kSceneObject) + S::kModel); }

// Sets bit 0 of the model's flag byte by read and write back, which leaves the other seven bits as
// they were.
void jump_model_mark(uint32_t self) {
  uint32_t m = jump_model(self);
  st8(m + M::kFlags, static_cast<uint8_t>(ld8(m + M::kFlags) | 1u));
}

// The callee takes three words; the middle one is 0 for every state set here, and param goes in
// the last.
void jump_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t param) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

bool jump_hand_over(uint32_t self) { return (ld32(self + F::kEventBits) & E::kHandOver) != 0; }

void jump_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t anim) {
  c.icall_this(ret, guest_addr::Character_RequestAnimation, self, anim);
}

// The product is rounded as the guest's FPU control word asks and stays a double until the push
// narrows it. A stick of 0.5 and a factor of 2 give 1.0.
double jump_forward_push(uint32_t self, GuestContext& c) {
  return c.fprec_mul(ldf32(self + F::kSmoothedStick), ldf32(self + F::kForwardFactor));
}

// Steering and +1720, the first two steps of every airborne frame.
void jump_steer(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::CharacterF_SteerWithStick, self, 0.1f, 0.06283186f, 0.20943952f);
  c.icall_this(site(2), guest_addr::Character_SetWord1720, self, kAirWord1720, 0u);
}

// The forward push and the general ways out; true when the frame ends here.
bool jump_push_and_exits(GuestContext& c, const GuestSite& site, uint32_t self, double s) {
  // Forward is along negative Z, hence the minus sign. The push comes before the exit tests, so a
  // frame that leaves the state has still moved the character.
  c.icall_this(site(3), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, static_cast<float>(-s));
  c.icall_this(site(4), guest_addr::Character_ReturnToDefaultState, self);
  if (jump_al(c)) return true;
  c.icall_this(site(5), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (jump_al(c)) return true;
  // This call only answers a question here, so state 66 is set by hand, while after the two exits
  // above nothing more is set.
  c.icall_this(site(6), guest_addr::CharacterF_TestModelFlagBit7AndStep129BD0, self);
  if (jump_al(c)) {
    jump_set_state(c, site(7), self, 66, 0);
    return true;
  }
  return false;
}

// The ledge grab: state 12 with the site's param; true when it was set.
bool jump_ledge(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t param) {
  // Uses call sites n and n + 1, so a caller's next free site is n + 2.
  c.icall_this(site(n), guest_addr::CharacterF_FindLedgeGrab, self);
  if (!jump_al(c)) return false;
  jump_set_state(c, site(n + 1), self, 12, param);
  return true;
}

// The landing: state 10, the smoothed stick held to 0..0.75, the landing vector cleared from the
// top down and action 0 consumed as the site asks; true when it landed.
bool jump_land(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t param, bool reset,
               bool consume) {
  // Uses sites n and n + 1, and n + 2 when action 0 is consumed. Nothing is changed on the
  // character here unless the motion test says yes.
  c.icall_this(site(n), guest_addr::Character_TestMotionCondition, self, 0u);
  if (!jump_al(c)) return false;
  jump_set_state(c, site(n + 1), self, 10, param);
  // The two bounds turn 0.9 into 0.75 and -0.5 into 0. A NaN fails both comparisons and passes
  // through unchanged, which a min and max pair might not keep.
  if (ldf32(self + F::kSmoothedStick) > ldf32(guest_data::FloatThreeQuarters)) stf32(self + F::kSmoothedStick, kLandingCap);
  if (ldf32(self + F::kSmoothedStick) < ldf32(guest_data::FloatZero)) stf32(self + F::kSmoothedStick, 0.0f);
  if (reset) {
    // The counter is signed because the loop ends by going below 0; an unsigned one would never
    // fail i >= 0.
    for (int32_t i = 3; i >= 0; --i) st32(self + F::kLandingVector + 4 * static_cast<uint32_t>(i), 0);
  }
  if (consume) c.icall_this(site(n + 2), guest_addr::Character_ConsumeAction, self, 0u);
  return true;
}

// Only asks and reports. The callers decide what a yes means: most end the frame, the first case
// of the second jump stops the model instead, and the momentum jump ignores the answer.
bool jump_wall(GuestContext& c, uint32_t ret, uint32_t self, uint32_t param) {
  c.vcall(ret, self, kWallSlot, param, kWallHeight);
  return jump_al(c);
}

// The launch at the facing target and the charge drop, each restarting its fader's item.
void jump_launch_tail(GuestContext& c, const GuestSite& site, uint32_t self) {
  // Read once before the calls and used for both attachments, so both faders work on the same
  // scene object.
  uint32_t scene = ld32(self + F::kSceneObject);
  c.icall_this(site(80), guest_addr::CharacterF_ScanAheadAndTestAction4, self, 0u);
  if (jump_al(c)) {
    c.icall_this(site(81), guest_addr::CharacterF_LaunchAtFacingTarget, self, 1u, 0u);
    c.icall_this(site(82), guest_addr::SceneObject_GetFirstAttachment, scene);
    // The attachment comes back in eax and has to be saved before the next call.
    uint32_t item = c.g_eax;
    c.icall_this(site(83), guest_addr::LinkedEntry_Restart, self + F::kFaderA, item, kLaunchItem, 0.0f, 1.0f,
                 kLaunchFadeRate, kFaderFlags);
  }
  // Tested whether or not the launch above happened, so one frame can start both faders.
  c.icall_this(site(84), guest_addr::CharacterF_TestLaunchCharge, self, 1u);
  if (jump_al(c)) {
    st32(self + F::kChargeState, 0);
    c.icall_this(site(85), guest_addr::SceneObject_GetFirstAttachment, scene);
    uint32_t item = c.g_eax;
    c.icall_this(site(86), guest_addr::LinkedEntry_Start, self + F::kFaderB, item, kChargeItem, 0.0f, 1.0f,
                 kChargeFadeRate, kFaderFlags);
  }
}

// The case of the current animation from a handler's two tables: 1-based, or 0 for a table word
// that names none of the listed entries.
uint32_t jump_case(uint32_t entry, uint32_t index_table, uint32_t jump_table, uint32_t index, const uint32_t* offsets,
                   uint32_t count, uint32_t* target) {
  // Two lookups: a byte picks the entry, the entry holds a code address. For animation 0x09000033
  // in the jump state the index is 0x33 - 0x06 = 0x2D; if the byte there is 2, the third word is
  // read, and entry + 0x2B1 gives case 3.
  uint32_t t = ld32(jump_table + 4 * ld8(index_table + index));
  *target = t;
  // Matches on the address rather than on the byte, so a table word outside the listed entries is
  // noticed and its target goes back to the caller.
  for (uint32_t i = 0; i < count; ++i) {
    if (t == entry + offsets[i]) return i + 1;
  }
  return 0;
}

// The hang offset from the stored hang position and the active scene object's position.
void jump_hang_refresh(uint32_t self, GuestContext& c) {
  // The position is that of the active character's scene object, which is reached through a global
  // and not through self.
  uint32_t p = ld32(guest_data::ActiveCharacterSceneObject) + S::kPosition;
  for (uint32_t i = 0; i < 4; ++i) {
    // The difference is rounded to the guest's precision first and to f32 on the store, and the
    // order of the two roundings can change the last bit.
    double v = c.fprec(static_cast<double>(ldf32(self + F::kHangPoint + 4 * i)) - ldf32(p + 4 * i));
    stf32(self + F::kHangOffset + 4 * i, static_cast<float>(v));
  }
}

bool jump_take_action1(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_TakeAction1Press, self);
  return jump_al(c);
}

// On a yes the callers end the frame without setting a state themselves.
bool jump_action0_to_11(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_TakeAction0ToState11, self, 0u);
  return jump_al(c);
}

// false when the frame ends before the launch steps.
bool jump_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  jump_steer(c, site, self);
  if (jump_push_and_exits(c, site, self, jump_forward_push(self, c))) return false;
  // The top event only requests an animation and lets the frame go on; the end event sets state
  // 104 and stops before the hold window and the animation cases.
  uint32_t event = ld32(self + F::kLastEventId);
  if (event == kEventTop) {
    jump_request(c, site(10), self, kAnimRise);
  } else if (event == kEventEnd) {
    jump_set_state(c, site(11), self, 104, 0);
    return false;
  }
  double frame_time = ldf32(guest_data::BaseOverFrameRate);
  // The window is open while bit 0 of +1776 is clear and the timer is above 0. The timer is tested
  // before it is lowered, so the frame that takes it to 0 or below still asks for action 0.
  if ((ld32(self + F::kLocal1776) & 1u) == 0 && ldf32(self + F::kLocal1752) > ldf32(guest_data::FloatZero)) {
    stf32(self + F::kLocal1752,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + F::kLocal1752)) - frame_time)));
    c.icall_this(site(12), guest_addr::Character_IsActionHeld, self, 0u);
    if (jump_al(c)) {
      // Setting state 8 does not end the frame: the animation cases and the launch steps below
      // still run.
      jump_set_state(c, site(13), self, 8, 0);
      jump_model_mark(self);
    } else {
      // A single frame without action 0 closes the window, and the bit stays set until the jump is
      // entered again, so pressing once more does not reopen it.
      st32(self + F::kLocal1776, ld32(self + F::kLocal1776) | 1u);
    }
  }
  // The subtraction is unsigned, so an animation below the first one wraps and fails the span
  // test: 0x09000002 gives 0xFFFFFFFC, well above 0x2F, and falls to the default case.
  uint32_t index = ld32(ld32(self + F::kSceneObject) + S::kAnimationId) - kAnimTakeOff;
  uint32_t which = 5;
  if (index <= kJumpCaseSpan) {
    uint32_t target;
    which = jump_case(site.entry, guest_data::CharacterF_JumpStateHandler_CaseIndex,
                      guest_data::CharacterF_JumpStateHandler_JumpTable, index, kJumpCaseOffsets, 5, &target);
    // Control has gone to the guest address with the 8 argument bytes named, so true tells the
    // handler to return without its own c.ret(8).
    if (which == 0) {
      c.ijump(target, 8);
      return true;
    }
  }
  uint32_t model = jump_model(self);
  switch (which) {
    case 1:
      // Entry sets this timer to 10. With a frame step of 0.25, 40 frames bring it to 0 and the
      // next one requests the rise animation.
      if (ldf32(self + F::kLocal1760) > ldf32(guest_data::FloatZero)) {
        stf32(self + F::kLocal1760,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(self + F::kLocal1760)) - frame_time)));
      } else {
        jump_request(c, site(14), self, kAnimRise);
      }
      break;
    case 2:
      if (jump_action0_to_11(c, site(15), self)) return false;
      if (jump_hand_over(self)) jump_request(c, site(16), self, kAnimTop);
      // The speed is tested first, so while the model is still fast the ledge probe is not called
      // at all.
      if (ldf32(model + M::kSpeed) < ldf32(guest_data::Float_2F7754) && jump_ledge(c, site, 17, self, 0)) return false;
      if (jump_take_action1(c, site(19), self)) {
        jump_set_state(c, site(20), self, 89, 0);
        return false;
      }
      if (jump_wall(c, site(21), self, 0)) return false;
      break;
    case 3:
      if (jump_action0_to_11(c, site(22), self)) return false;
      // The ledge is tried before the landing here and after it in case 4, which decides the
      // outcome when both would answer yes.
      if (jump_ledge(c, site, 23, self, 0)) return false;
      // Clears the landing vector but leaves action 0 alone, so site 27 is not used and the next
      // call takes 28.
      if (jump_land(c, site, 25, self, 0, true, false)) return false;
      if (jump_hand_over(self)) jump_request(c, site(28), self, kAnimFall);
      if (jump_take_action1(c, site(29), self)) {
        jump_set_state(c, site(30), self, 89, 0);
        return false;
      }
      if (jump_wall(c, site(31), self, 0)) return false;
      break;
    case 4:
      if (jump_land(c, site, 32, self, 0, true, true)) return false;
      if (jump_ledge(c, site, 35, self, 0)) return false;
      if (jump_wall(c, site(37), self, 0)) return false;
      break;
    default:
      break;
  }
  // Reached only when no case above ended the frame, including animations that match no case.
  jump_launch_tail(c, site, self);
  return false;
}

bool second_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  jump_steer(c, site, self);
  if (jump_push_and_exits(c, site, self, jump_forward_push(self, c))) return false;
  // Indexed from the fall animation, the lowest one in this handler's table; lower ids wrap past
  // the span as in the jump state.
  uint32_t index = ld32(ld32(self + F::kSceneObject) + S::kAnimationId) - kAnimFall;
  uint32_t which = 4;
  if (index <= kSecondCaseSpan) {
    uint32_t target;
    which = jump_case(site.entry, guest_data::CharacterF_SecondJumpStateHandler_CaseIndex,
                      guest_data::CharacterF_SecondJumpStateHandler_JumpTable, index, kSecondCaseOffsets, 4, &target);
    if (which == 0) {
      c.ijump(target, 8);
      return true;
    }
  }
  uint32_t model = jump_model(self);
  switch (which) {
    case 1: {
      uint32_t bits = ld32(self + F::kEventBits);
      // The event bits are those of the current frame, so they are copied into +1780, where they
      // last until a later frame acts on them. Bits 0x810 in one frame leave 0x9 there.
      if ((bits & E::kWindow) != 0) st32(self + F::kLocal1780, ld32(self + F::kLocal1780) | kSecondSeenWindow);
      if ((bits & kEvent10) != 0) st32(self + F::kLocal1780, ld32(self + F::kLocal1780) | kSecondSeen10);
      if (jump_take_action1(c, site(10), self)) {
        // The press is only noted. State 89 waits for event 0x10 or for the animation to hand
        // over.
        st32(self + F::kLocal1780, ld32(self + F::kLocal1780) | kSecondAction1);
      }
      if (ldf32(model + M::kSpeed) < ldf32(guest_data::FloatOne)) {
        c.icall_this(site(11), guest_addr::CharacterF_FindLedgeGrab, self);
        if (jump_al(c)) {
          // A ledge stops the character at once, with its speed and accumulators zeroed, but state
          // 12 is only queued, and the code below sets it when the animation allows.
          jump_model_mark(self);
          stf32(model + M::kSpeed, 0.0f);
          for (int32_t i = static_cast<int32_t>(F::kAccumulatorWords) - 1; i >= 0; --i) {
            st32(self + F::kAccumulators + 4 * static_cast<uint32_t>(i), 0);
          }
          st32(self + F::kQueuedState, 12);
        }
      }
      // Read after the updates above, so an event or press from this very frame already counts.
      uint32_t seen = ld32(self + F::kLocal1780);
      if ((seen & kSecondSeen10) != 0) {
        // After event 0x10 a noted press beats a queued ledge. At a hand-over without that event
        // the order is reversed and the ledge comes first.
        if ((seen & kSecondAction1) != 0) {
          jump_set_state(c, site(12), self, 89, 0);
          return false;
        }
        if (ld32(self + F::kQueuedState) == 12) {
          // The offset is worked out right before the state is set, so it uses the active object's
          // position of this frame and not that of the frame that found the ledge.
          jump_hang_refresh(self, c);
          jump_set_state(c, site(13), self, 12, 1);
          return false;
        }
      }
      if (jump_hand_over(self)) {
        if (ld32(self + F::kQueuedState) == 12) {
          jump_hang_refresh(self, c);
          jump_set_state(c, site(14), self, 12, 1);
          return false;
        }
        if ((seen & kSecondAction1) != 0) {
          jump_set_state(c, site(15), self, 89, 0);
          return false;
        }
        jump_request(c, site(16), self, kAnimSecondFall);
      }
      // A wall here stops the model but does not end the frame, so the launch steps still follow.
      // The param is all ones where the other wall tests pass 0.
      if (jump_wall(c, site(17), self, 0xFFFFFFFFu)) {
        stf32(model + M::kSpeed, 0.0f);
        jump_model_mark(self);
      }
      break;
    }
    case 2:
      // Neither clears the landing vector nor consumes action 0, so site 20 is free for the
      // request below. The ledge in this case passes param 1, the one in the next case 0.
      if (jump_land(c, site, 18, self, 1, false, false)) return false;
      if (jump_hand_over(self)) jump_request(c, site(20), self, kAnimSecondLand);
      if (jump_ledge(c, site, 21, self, 1)) return false;
      if (jump_wall(c, site(23), self, 0)) return false;
      break;
    case 3:
      if (jump_land(c, site, 24, self, 1, false, false)) return false;
      if (jump_ledge(c, site, 26, self, 0)) return false;
      if (jump_wall(c, site(28), self, 0)) return false;
      break;
    default:
      break;
  }
  jump_launch_tail(c, site, self);
  return false;
}

// Stores at +1756 the forward speed that momentum_frame raises each frame. The steps before it set
// up the launch itself and do not depend on it.
void momentum_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + F::kSceneObject);
  jump_request(c, site(40), self, kAnimRise);
  stf32(self + F::kLocal1744, 0.0f);
  // Copied as a raw word, so the float's bits arrive unchanged.
  st32(self + F::kTakeOffHeight, ld32(scene + S::kHeight));
  c.icall_this(site(41), guest_addr::SqrtScaledSpeed, jump_model(self), kJumpHeight);
  st32(self + F::kLocal1776, 0);
  c.icall_this(site(42), guest_addr::Character_TestMotionCondition, self, 0u);
  if (jump_al(c)) {
    uint32_t p = scene + S::kPosition;
    uint32_t o = scene + S::kOrientation;
    // Position and orientation go by value as eight raw words, followed by 0 and 1.0. The call is
    // cdecl, unlike the thiscalls around it.
    c.icall_cdecl(site(43), guest_addr::CreateTypedObject, CharacterFStateEffects::kPackage, kMomentumSpawnItem,
                  ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX),
                  ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
  }
  c.icall_this(site(44), guest_addr::Character_WasActionPressed, self, 1u);
  if (jump_al(c)) c.icall_this(site(45), guest_addr::Character_ConsumeAction, self, 1u);
  // The callees write their vectors through guest addresses, so the results need space in guest
  // memory and cannot go to plain C++ locals.
  GuestLocal off(c, Vec4::kSize, 4);
  GuestLocal axis(c, Vec4::kSize, 4);
  c.icall_this(site(46), guest_addr::Character_GetOffsetPosition, self, off.addr());
  double k = ldf32(self + F::kSpeedScale);
  double v[4];
  // Each component is narrowed to f32 before it is used again, as a stored value would be; the
  // sums below keep the wider precision.
  for (uint32_t i = 0; i < 4; ++i) v[i] = static_cast<float>(c.fprec(ldf32(off + 4 * i) * k));
  c.icall_this(site(47), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
  // How far the motion points forward, from x, z and w; y is left out, so rising or falling does
  // not count. Each product and sum is rounded in this order, and regrouping them could change the
  // last bit.
  double d = c.fprec(c.fprec(c.fprec(v[0] * ldf32(axis + Vec4::kX)) + c.fprec(v[2] * ldf32(axis + Vec4::kZ))) +
                     c.fprec(v[3] * ldf32(axis + Vec4::kW)));
  // Moving backwards gives no momentum at all rather than a negative speed.
  if (d < ldf32(guest_data::FloatZero)) {
    stf32(self + F::kLocal1756, 0.0f);
    return;
  }
  // The speed over the ground, from x and z. Motion (3, 9, -4) at scale 1 gives 5; with a forward
  // factor of 2 the cap is 8, so 5 is stored, while (6, 0, -8) gives 10 and is cut to 8.
  double hs = c.fprec_sqrt(c.fprec(c.fprec(v[0] * v[0]) + c.fprec(v[2] * v[2])));
  double m = c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) * ldf32(self + F::kForwardFactor));
  stf32(self + F::kLocal1756, static_cast<float>(m < hs ? m : hs));
}

void momentum_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  jump_steer(c, site, self);
  double m = c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) * ldf32(self + F::kForwardFactor));
  // The speed is multiplied every frame up to the same cap. With a multiplier of 2 and a cap of 8,
  // 1 becomes 2 and 5 becomes 8, but a jump entered at 0 stays at 0.
  double g = c.fprec(static_cast<double>(ldf32(guest_data::Float_315094)) * ldf32(self + F::kLocal1756));
  stf32(self + F::kLocal1756, static_cast<float>(g < m ? g : m));
  c.icall_this(site(8), guest_addr::Character_MotionSpeedTowards, self, ldf32(self + F::kLocal1756), kMotionRate);
  // The result comes back on the x87 stack and is popped once, which keeps that stack level for
  // the calls that follow.
  double s = c.fpop();
  // The push uses the speed just returned, where the other two states use the stick times the
  // forward factor.
  if (jump_push_and_exits(c, site, self, s)) return;
  if (ld32(self + F::kLastEventId) == kEventEnd) {
    jump_set_state(c, site(10), self, 104, 0);
    return;
  }
  uint32_t anim = ld32(ld32(self + F::kSceneObject) + S::kAnimationId);
  uint32_t model = jump_model(self);
  if (anim == kAnimTop) {
    if (jump_ledge(c, site, 11, self, 0)) return;
    if (jump_land(c, site, 13, self, 0, true, false)) return;
    if (jump_hand_over(self)) jump_request(c, site(15), self, kAnimFall);
    // Independent of the test above: when the animation hands over while the model is already
    // sinking, the fall is requested twice in one frame.
    if (ldf32(model + M::kSpeed) < ldf32(guest_data::FloatZero)) jump_request(c, site(16), self, kAnimFall);
    // The answer can be dropped because nothing follows in the frame: this state has no launch
    // steps.
    jump_wall(c, site(17), self, 0);
  } else if (anim == kAnimRise) {
    if (jump_hand_over(self)) jump_request(c, site(18), self, kAnimTop);
    if (ldf32(model + M::kSpeed) < ldf32(guest_data::Float_2F7754) && jump_ledge(c, site, 19, self, 0)) return;
    jump_wall(c, site(21), self, 0);
  } else if (anim == kAnimFall) {
    // Tested before the landing, so with the flag set state 73 wins even when the motion test
    // would answer yes.
    if ((ld8(model + M::kContactFlags) & kModelSlideFlag) != 0) {
      jump_set_state(c, site(22), self, 73, 0);
      return;
    }
    if (jump_land(c, site, 23, self, 0, true, true)) return;
    if (jump_ledge(c, site, 26, self, 0)) return;
    jump_wall(c, site(28), self, 0);
  }
}

}  // namespace

// thiscall (event, param), pops 8: the jump, a jump height of 1.5 and a window in which a held
// action 0 counts.
GUEST_FUNCTION(0x128900, CharacterF_JumpStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  st32(self + F::kControlFlags, ld32(self + F::kControlFlags) | kAirFlag);
  if (event == 1) {
    // A refusal goes to state 105 before anything is stored, so the old take-off height and timers
    // stay as they were.
    c.icall_this(site(40), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    if (jump_al(c)) {
      jump_set_state(c, site(41), self, 105, 0);
    } else {
      uint32_t scene = ld32(self + F::kSceneObject);
      jump_request(c, site(42), self, kAnimTakeOff);
      stf32(self + F::kLocal1744, 0.0f);
      st32(self + F::kTakeOffHeight, ld32(scene + S::kHeight));
      uint32_t model = jump_model(self);
      // Has to run before the window is worked out below, which divides by the vertical speed this
      // call leaves in the model.
      c.icall_this(site(43), guest_addr::SqrtScaledSpeed, model, kJumpHeight);
      st32(self + F::kLocal1776, 0);
      stf32(self + F::kLocal1772, 20.0f);
      stf32(self + F::kLocal1760, 10.0f);
      // The longer the launch speed, the shorter the window: with a factor of 0.5 and a speed of 4
      // it is 1 / (0.5 x 4) = 0.5. The product is not narrowed to f32 before the division.
      double window = c.fprec_div(ldf32(guest_data::FloatOne),
                                  c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0A98)) * ldf32(model + M::kSpeed)));
      stf32(self + F::kLocal1752, static_cast<float>(window));
      c.icall_this(site(44), guest_addr::Character_WasActionPressed, self, 1u);
      // A press of action 1 still pending at take-off is used up, so the frames that test the same
      // action do not find it.
      if (jump_al(c)) c.icall_this(site(45), guest_addr::Character_ConsumeAction, self, 1u);
    }
  } else if (event == 0) {
    if (jump_frame(c, site, self)) return;
  }
  c.ret(8);
}

// thiscall (event, param), pops 8: the second jump, up to a height limit above the first jump's
// take-off; the entry param is kept at +1776.
GUEST_FUNCTION(0x128DD0, CharacterF_SecondJumpStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  // The up vector is reset to (0, 1, 0, 0) on every event, leaving included, as is the air flag
  // below.
  GuestVec4 up{self + F::kUpVector};
  up.set(0, 0.0f);
  up.set(1, 1.0f);
  up.set(2, 0.0f);
  up.set(3, 0.0f);
  st32(self + F::kControlFlags, ld32(self + F::kControlFlags) | kAirFlag);
  if (event == 1) {
    uint32_t model = jump_model(self);
    jump_model_mark(self);
    stf32(model + M::kSpeed, 0.0f);
    st32(self + F::kLocal1776, c.arg(1));
    // Negative zero compares equal to zero but stores the word 0x80000000.
    stf32(self + F::kLocal1744, -0.0f);
    st32(self + F::kLocal1780, 0);
    st32(self + F::kLocal1784, 0);
    // Any value but 12 would mean no ledge is waiting; second_frame writes 12 here when it finds
    // one.
    st32(self + F::kQueuedState, 11);
    jump_request(c, site(40), self, kAnimSecond);
    uint32_t scene = ld32(self + F::kSceneObject);
    // Relies on the take-off height that the enter phase of the jump or the momentum jump stored;
    // this handler only reads it.
    double risen = c.fprec(static_cast<double>(ldf32(scene + S::kHeight)) - ldf32(self + F::kTakeOffHeight));
    double h = c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) - risen);
    // What is left of a limit of 4 above take-off. At height 3 from a take-off at 2 the jump gets
    // 4 - 1 = 3; at height 7 the rest is -1 and becomes 0. The negated comparison lets a NaN
    // through.
    float height = !(ldf32(guest_data::FloatZero) >= h) ? static_cast<float>(h) : 0.0f;
    c.icall_this(site(41), guest_addr::SqrtScaledSpeed, model, height);
    c.icall_this(site(42), guest_addr::Character_ConsumeAction, self, 4u);
  } else if (event == 0) {
    if (second_frame(c, site, self)) return;
  }
  c.ret(8);
}

// thiscall (event, param), pops 8: the jump that keeps the run-up's forward speed.
GUEST_FUNCTION(0x1293F0, CharacterF_MomentumJumpStateHandler) {
  // Unlike the two handlers above, this one does not touch the air flag of +1356 itself.
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == 1) {
    momentum_enter(c, site, self);
  } else if (event == 0) {
    momentum_frame(c, site, self);
  }
  c.ret(8);
}
