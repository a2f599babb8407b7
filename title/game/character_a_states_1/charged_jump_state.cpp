// Character A's charged jump: a crouch in which holding action 0 charges the height, a launch at
// the release or at the take-off event, then the rising, turning-over and falling animations that
// follow the vertical speed, with contact landing in state 10.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;

// A slot number, not a byte offset: with four-byte entries the function pointer lies at vtable + 4
// * 132.
constexpr uint32_t kCjVeto = 132;
constexpr uint32_t kCjCallFlag = 0x4000;
// Set by the event launch and cleared on entry. While it is set, the per-frame step may add the
// ridden object's rise to the character's height.
constexpr uint32_t kCjRideFlag = 0x10000;
constexpr uint32_t kCjCrouch = 0x09000006;
constexpr uint32_t kCjCrouchFast = 0x09000035;
constexpr uint32_t kCjRising = 0x09000033;
constexpr uint32_t kCjTurning = 0x09000032;
constexpr uint32_t kCjFalling = 0x09000034;
constexpr uint32_t kCjEventLaunch = 0x1600000D;
constexpr uint32_t kCjEventEnd = 0x16000010;
constexpr uint8_t kCjHoldBit = 0x1;
// While the motion record carries this bit, the ridden object's rise is not added, even with the
// ride flag set.
constexpr uint8_t kCjRideBlock = 0x80;
// Needed in the seen event bits before the rising animation tests for contact. The turning and
// falling animations test without it.
constexpr uint8_t kCjContactAllowed = 0x1;

void cj_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// Calls through the vtable, so the answer depends on the object's class. A true result makes the
// caller return at once and skip its remaining tests, so the place of this call in each animation
// branch decides what it can hold back.
bool cj_veto(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, kCjVeto, 0u, 1.0f);
  return c.al() != 0;
}

void cj_set_hold_bit(uint32_t self) {
  uint32_t rec = character_a_motion_record(self);
  st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | kCjHoldBit);
}

// The charge limited to 0..1, then the launch for the base height plus the charge.
void cj_launch(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  uint32_t charge = self + CA::kCharge;
  // The charge grows without a limit in the crouch, so this is where it is bounded. A charge of
  // 1.5 becomes 1.0 and one of -0.5 becomes 0.0. A NaN fails both comparisons and stays as it is.
  if (ldf32(charge) > ldf32(guest_data::FloatOne)) stf32(charge, 1.0f);
  if (ldf32(charge) < ldf32(guest_data::FloatZero)) stf32(charge, 0.0f);
  // With a base of 2.0, a charge of 0.75 asks for height 2.75, and the clamp keeps the request
  // between 2.0 and 3.0.
  float h = static_cast<float>(c.fprec_add(ldf32(guest_data::Float_3150B8), ldf32(charge)));
  c.icall_this(site(n), guest_addr::SqrtScaledSpeed, character_a_motion_record(self), h);
  c.icall_this(site(n + 1), guest_addr::Character_RequestAnimation, self, kCjRising);
}

// Landing from the turning and falling animations. The state change comes first, so the clamp and
// the clearing act on what that call leaves behind. A forward speed of 0.9 is cut to 0.75, and
// -0.5 is raised to 0.
void cj_contact(GuestContext& c, uint32_t ret, uint32_t self) {
  cj_state(c, ret, self, 10);
  uint32_t speed = self + CA::kForwardSpeed;
  if (ldf32(speed) > ldf32(guest_data::FloatThreeQuarters)) stf32(speed, 0.75f);
  if (ldf32(speed) < ldf32(guest_data::FloatZero)) stf32(speed, 0.0f);
  guest_fill32(self + CA::kContactWords, 0, 4);
}

// Uses three consecutive call sites from n on, so callers must leave n + 1 and n + 2 free. When
// the flag test succeeds, holding action 1 picks state 49 over 48, and true tells the caller to
// end the frame.
bool cj_4840(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() == 0) return false;
  c.icall_this(site(n + 1), guest_addr::Character_IsActionHeld, self, 1u);
  cj_state(c, site(n + 2), self, c.al() != 0 ? 49 : 48);
  return true;
}

bool cj_action0_to_11(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryAction0ToState11, self, 0u);
  return c.al() != 0;
}

bool cj_ledge(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryLedgeGrab, self);
  return c.al() != 0;
}

bool cj_link(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryLinkNearbyObject, self, 0xFFFFFFFFu);
  return c.al() != 0;
}

// The vertical speed is zeroed only after the attempt succeeds. Doing it earlier would stop the
// jump in mid-air on each frame where action 6 is not taken.
bool cj_action6(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryAction6ToState28, self);
  if (c.al() == 0) return false;
  stf32(character_a_motion_record(self) + MR::kVerticalSpeed, 0.0f);
  return true;
}

// Returns nothing because it is the last step of each branch that uses it; there is no later test
// to skip.
void cj_object_step(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (c.al() != 0) cj_state(c, site(n + 1), self, 58);
}

// Reads the record anew on each call, so a speed changed by an earlier call in the same frame is
// seen.
float cj_vertical_speed(uint32_t self) {
  return ldf32(character_a_motion_record(self) + MR::kVerticalSpeed);
}

// One frame, in a fixed order: heading and forward motion, the two general transitions, the ride,
// the last animation event, then the branch of the current animation. Motion is therefore applied
// even on a frame that leaves the state.
void cj_step(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(10), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  // Kept as a double so that the scaled top speed is not rounded to f32 before it is multiplied by
  // the forward speed.
  double s = ldf32(self + CA::kTopSpeed);
  c.icall_this(site(12), guest_addr::Character_IsAction1Active, self, 0u);
  if (c.al() != 0) {
    c.icall_this(site(13), guest_addr::Character_GetStateHistory, self, 1u);
    // The higher top speed needs both action 1 active and state 17 or 18 at history entry 1. With
    // top speed 4.0 and forward speed 0.5, the target is 3.0 instead of 2.0.
    if (c.g_eax == 17 || c.g_eax == 18) {
      s = c.fprec_mul(ldf32(guest_data::FloatOneAndHalf), ldf32(self + CA::kTopSpeed));
    }
  }
  guest_fill32(self + CA::kTailMotion, 0, 4);
  float target = static_cast<float>(c.fprec_mul(ldf32(self + CA::kForwardSpeed), s));
  c.icall_this(site(14), guest_addr::Character_MotionSpeedTowards, self, target, 0.02f);
  // The callee leaves its result on the x87 stack, so it has to be popped here to keep the stack
  // balanced. It is negated for the z component: 1.5 moves the character by -1.5.
  float r = static_cast<float>(c.fpop());
  c.icall_this(site(15), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -r);
  c.icall_this(site(16), guest_addr::CharacterA_UpdateLinkedEntries, self);
  c.icall_this(site(17), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(18), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t rec = character_a_motion_record(self);
  float k0 = ldf32(guest_data::FloatZero);
  if ((ld8(rec + MR::kBlockFlags) & kCjRideBlock) == 0 &&
      (ld32(self + CA::kInputFlags) & kCjRideFlag) != 0) {
    c.icall_this(site(19), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + CA::kRideSerial), 0u);
    uint32_t obj = c.g_eax;
    // The second serial was copied at the event launch. If the current serial has changed since
    // then, the object found is not the one jumped from, and its motion is ignored.
    if (obj != 0 && ld32(self + CA::kRideSerial) == ld32(self + CA::kRideSerialB)) {
      float v = ldf32(obj + CharacterARiddenObject::kVectorY);
      uint32_t height = scene + CS::kPosition + Vec4::kY;
      st8(scene + CS::kTransformCurrent, 0);
      // Only upward motion is passed on: 0.5 raises a height of 1.0 to 1.5, while a negative value
      // adds 0. The negated comparison also lets a NaN through, which a plain v > k0 would not.
      stf32(height, static_cast<float>(c.fprec_add(ldf32(height), !(k0 >= v) ? v : 0.0)));
    }
  }
  uint32_t event = ld32(self + CA::kLastEventId);
  if (event == kCjEventLaunch) {
    cj_launch(c, site, 20, self);
    // Opens the window in which the rising branch keeps trying action 0. This path does not
    // return, so the animation branch below still runs in the same frame.
    stf32(self + CA::kHoldWindow, 15.0f);
    st32(self + CA::kRideSerialB, ld32(self + CA::kRideSerial));
    st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | kCjRideFlag);
  } else if (event == kCjEventEnd) {
    cj_state(c, site(22), self, 104);
    return;
  }
  // Read after the event launch, so an animation that the request has already changed selects the
  // new branch.
  uint32_t anim = ld32(scene + kCharacterASceneAnimation);
  if (anim == kCjCrouch || anim == kCjCrouchFast) {
    c.icall_this(site(23), guest_addr::Character_SetModelFlag, self, 0u, 0u);
    c.icall_this(site(24), guest_addr::Character_IsActionHeld, self, 0u);
    if (c.al() != 0) {
      stf32(self + CA::kCharge, static_cast<float>(c.fprec_add(ldf32(self + CA::kCharge),
                                                               ldf32(guest_data::Float_31BE3C))));
      cj_set_hold_bit(self);
      // Holds the character down while charging. The return then keeps the launch below for the
      // first frame on which action 0 is no longer held.
      stf32(rec + MR::kVerticalSpeed, 0.0f);
      return;
    }
    cj_launch(c, site, 25, self);
    // A launch by release gets no window, so the rising branch skips the action 0 attempts that an
    // event launch allows.
    stf32(self + CA::kHoldWindow, 0.0f);
  } else if (anim == kCjRising) {
    if (cj_veto(c, site(30), self)) return;
    if (cj_action0_to_11(c, site(31), self)) return;
    if ((ld8(self + CA::kEventBitsSeen) & kCjContactAllowed) != 0) {
      c.icall_this(site(32), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        // Unlike cj_contact, this landing keeps the forward speed and the contact words as they
        // are.
        cj_state(c, site(33), self, 10);
        c.icall_this(site(34), guest_addr::Character_ConsumeAction, self, 0u);
        return;
      }
    }
    uint32_t window = self + CA::kHoldWindow;
    if (ldf32(window) > k0) {
      // Counts down before the attempt. With 5.0 per frame, a window of 15 lasts three frames: 10,
      // 5, 0. One failed attempt sets it to zero, and pressing action 0 again does not reopen it.
      stf32(window, static_cast<float>(
                        c.fprec_sub(ldf32(window), ldf32(guest_data::BaseOverFrameRate))));
      c.icall_this(site(35), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 0u);
      if (c.al() != 0) {
        cj_set_hold_bit(self);
      } else {
        stf32(window, 0.0f);
      }
    }
    // The comparison is strict, so a speed of exactly 3.0 still counts as rising. The request does
    // not end the frame; the action 6 and object tests follow.
    if (cj_vertical_speed(self) < ldf32(guest_data::FloatThree)) {
      c.icall_this(site(36), guest_addr::Character_RequestAnimation, self, kCjTurning);
    }
    if (cj_action6(c, site(37), self)) return;
    cj_object_step(c, site, 38, self);
  } else if (anim == kCjTurning) {
    if (cj_veto(c, site(40), self)) return;
    if (cj_action0_to_11(c, site(41), self)) return;
    if (cj_ledge(c, site(42), self)) return;
    if (cj_link(c, site(43), self)) return;
    c.icall_this(site(44), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) {
      cj_contact(c, site(45), self);
      return;
    }
    if (cj_4840(c, site, 46, self)) return;
    if (cj_action6(c, site(49), self)) return;
    if (cj_vertical_speed(self) < ldf32(guest_data::FloatMinusOne)) {
      c.icall_this(site(50), guest_addr::Character_RequestAnimation, self, kCjFalling);
    }
    cj_object_step(c, site, 51, self);
  } else if (anim == kCjFalling) {
    // Contact is tested first here, ahead of the veto that leads the other two airborne branches,
    // so a veto cannot hold back a landing from the fall.
    c.icall_this(site(60), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) {
      cj_contact(c, site(61), self);
      // The falling landing also consumes action 0; the turning landing does not.
      c.icall_this(site(62), guest_addr::Character_ConsumeAction, self, 0u);
      return;
    }
    if (cj_4840(c, site, 63, self)) return;
    if (cj_ledge(c, site(66), self)) return;
    if (cj_veto(c, site(67), self)) return;
    if (cj_link(c, site(68), self)) return;
    if (cj_action6(c, site(69), self)) return;
    cj_object_step(c, site, 70, self);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8; param is not read.
GUEST_FUNCTION(0xF0440, CharacterA_ChargedJumpState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Set before the phase is looked at, so it happens on each call, including an entry that is
  // refused.
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | kCjCallFlag);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    bool refuse = c.al() != 0;
    if (!refuse) {
      // Asked only when the first test did not already refuse.
      c.icall_this(site(2), guest_addr::Character_TestModelFlag8, self);
      refuse = c.al() != 0;
    }
    if (refuse) {
      // A refused entry leaves the charge, the start height and the ride serial untouched.
      cj_state(c, site(3), self, 105);
    } else {
      // Exactly the threshold picks the ordinary crouch; only a greater forward speed picks the
      // fast one.
      bool fast = ldf32(self + CA::kForwardSpeed) > ldf32(guest_data::FloatHalf);
      c.icall_this(site(4), guest_addr::Character_RequestAnimation, self,
                   fast ? kCjCrouchFast : kCjCrouch);
      stf32(self + CA::kCharge, 0.0f);
      // Copies the raw bits of the height as an integer, so no float conversion can alter them.
      st32(self + CA::kJumpStartHeight,
           ld32(ld32(self + CA::kSceneObject) + CS::kPosition + Vec4::kY));
      st32(self + CA::kRideSerialB, 0);
      c.icall_this(site(5), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
      // Drops a ride left from an earlier jump. Together with the call flag set above, input flags
      // of 0x10001 become 0x4001.
      st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kCjRideFlag);
    }
  } else if (phase == 2) {
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    cj_step(c, site, self);
  }
  c.ret(8);
}
