// Character A's fixed-height jump: launched for a height of 2.5, steered in the air, through the
// rising, turning-over and falling animations that follow the vertical speed, and landed in
// state 10.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

// Virtual slot index used by fhj_veto. The animation ids that follow double as the sub-states of
// the jump, since the step picks its branch from the scene object's current animation.
constexpr uint32_t kFhjVeto = 132;
constexpr uint32_t kFhjRising = 0x09000033;
constexpr uint32_t kFhjTurning = 0x09000032;
constexpr uint32_t kFhjFalling = 0x09000034;
constexpr uint32_t kFhjEndEvent = 0x16000010;

float fhj_vertical_speed(uint32_t self) {
  return ldf32(character_a_motion_record(self) + MR::kVerticalSpeed);
}

void fhj_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// Uses three site numbers from n. The third call is made when the second leaves al non-zero, and
// as nothing is returned, the step carries on afterwards.
void fhj_entries(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
  c.icall_this(site(n + 1), guest_addr::CharacterA_ModeSubObjectSlot3, self, 0u);
  if (c.al() != 0) c.icall_this(site(n + 2), guest_addr::CharacterA_SelectEntry040001AC, self, 0u);
}

// Uses two site numbers. Its callers place it last in their branch, so the change to state 58
// needs no stop result.
void fhj_object_step(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (c.al() != 0) fhj_set_state(c, site(n + 1), self, 58);
}

void fhj_contact(GuestContext& c, uint32_t ret, uint32_t self) {
  fhj_set_state(c, ret, self, 10);
  // The limits come after the state change, so they apply to whatever speed that call leaves. The
  // speed ends within 0 to 0.75: 2.0 becomes 0.75, -0.5 becomes 0 and 0.5 is kept.
  uint32_t speed = self + CA::kForwardSpeed;
  if (ldf32(speed) > ldf32(guest_data::FloatThreeQuarters)) stf32(speed, 0.75f);
  if (ldf32(speed) < ldf32(guest_data::FloatZero)) stf32(speed, 0.0f);
  guest_fill32(self + CA::kContactWords, 0, 4);
}

// True means the caller must stop its step at once, without making the remaining checks of that
// animation.
bool fhj_veto(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, kFhjVeto, 0u, 1.0f);
  return c.al() != 0;
}

bool fhj_4840(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() == 0) return false;
  c.icall_this(site(n + 1), guest_addr::Character_IsActionHeld, self, 1u);
  // The held test picks the target: 49 with action 1 held, 48 without. Either way the step must
  // end, hence the true result.
  fhj_set_state(c, site(n + 2), self, c.al() != 0 ? 49 : 48);
  return true;
}

bool fhj_ledge(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryLedgeGrab, self);
  return c.al() != 0;
}

bool fhj_link(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryLinkNearbyObject, self, 0xFFFFFFFFu);
  return c.al() != 0;
}

void fhj_step(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(10), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  // Forward distance for the frame is speed times factor times the constant, for example 3 x 0.25
  // x 0.5 = 0.375. It goes in as z, with x and y left at zero.
  double p = c.fprec(static_cast<double>(ldf32(self + CA::kForwardSpeed)) *
                     ldf32(self + CA::kForwardFactor));
  float z = static_cast<float>(c.fprec(p * ldf32(guest_data::Float_2F7760)));
  c.icall_this(site(12), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, z);
  // Each of these two calls reports through al that it has taken over. The step then stops, so
  // that a later branch does not request a state on top.
  c.icall_this(site(13), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(14), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  // Tested ahead of the animation branches, so the end event wins over a contact in the same
  // frame.
  if (ld32(self + CA::kLastEventId) == kFhjEndEvent) {
    fhj_set_state(c, site(15), self, 104);
    return;
  }
  // Read once, after the shared calls. An animation requested inside a branch is therefore acted
  // on by a later step, and any animation other than the three gets just the shared part.
  uint32_t anim = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation);
  if (anim == kFhjRising) {
    // Rising tests neither contact nor ledge, so touching ground right after the launch does not
    // end the jump.
    if (fhj_veto(c, site(20), self)) return;
    fhj_entries(c, site, 21, self);
    // Strictly below: a speed of exactly 3 keeps rising, 2.9 requests the turning animation.
    if (fhj_vertical_speed(self) < ldf32(guest_data::FloatThree)) {
      c.icall_this(site(24), guest_addr::Character_RequestAnimation, self, kFhjTurning);
    }
    fhj_object_step(c, site, 25, self);
  } else if (anim == kFhjTurning) {
    if (fhj_veto(c, site(30), self)) return;
    if (fhj_ledge(c, site(31), self)) return;
    if (fhj_link(c, site(32), self)) return;
    // Turning passes 0 to the contact test where falling passes 1, and it runs the test after the
    // veto, ledge and link checks.
    c.icall_this(site(33), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) {
      fhj_contact(c, site(34), self);
      return;
    }
    if (fhj_4840(c, site, 35, self)) return;
    if (fhj_vertical_speed(self) < ldf32(guest_data::FloatMinusOne)) {
      c.icall_this(site(38), guest_addr::Character_RequestAnimation, self, kFhjFalling);
    }
    fhj_entries(c, site, 39, self);
    fhj_object_step(c, site, 42, self);
  } else if (anim == kFhjFalling) {
    // Falling tests contact first, so a landing beats a ledge grab or link available in the same
    // frame.
    c.icall_this(site(50), guest_addr::Character_TestMotionCondition, self, 1u);
    if (c.al() != 0) {
      fhj_contact(c, site(51), self);
      // Action 0 is consumed on a landing from the fall, but not on one from the turning
      // animation.
      c.icall_this(site(52), guest_addr::Character_ConsumeAction, self, 0u);
      return;
    }
    if (fhj_4840(c, site, 53, self)) return;
    if (fhj_ledge(c, site(56), self)) return;
    if (fhj_veto(c, site(57), self)) return;
    if (fhj_link(c, site(58), self)) return;
    fhj_entries(c, site, 59, self);
    fhj_object_step(c, site, 62, self);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8; param is not read and the leave does nothing.
GUEST_FUNCTION(0xEBF80, CharacterA_FixedHeightJumpState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kFhjRising);
    // Runs on the motion record, not the character, with 2.5 as the height to launch for.
    c.icall_this(site(2), guest_addr::SqrtScaledSpeed, character_a_motion_record(self), 2.5f);
    stf32(self + CA::kWord1744, 0.0f);
    // Copies the start height as a raw word, so its bits are kept exactly.
    st32(self + CA::kJumpStartHeight,
         ld32(ld32(self + CA::kSceneObject) + CharacterAScene::kPosition + Vec4::kY));
  } else if (phase == 0) {
    fhj_step(c, site, self);
  }
  c.ret(8);
}
