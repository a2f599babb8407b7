// Character A's move-step states: the banked move step instead of the stick step, the vertical
// motion held, the emitter effect fed with the current speed and a fixed list of exits.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kMoveStepSound = 0x1AF000BF;

// Every call, whatever the phase: the vertical motion held and the move flags set.
void move_step_prologue(uint32_t self) {
  uint32_t rec = character_a_motion_record(self);
  st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | 1);
  stf32(rec + MR::kVerticalSpeed, 0.0f);
  // Bit 0 is cleared and 0x4000 set, with the other bits kept: 0x0003 becomes 0x4002.
  st32(self + CA::kInputFlags, (ld32(self + CA::kInputFlags) & ~1u) | 0x4000u);
}

// +1744 eased towards +1712, then the shared exits up to the heading damping. True = stop.
bool move_step_head(GuestContext& c, GuestSite site, uint32_t self) {
  double speed = ldf32(self + CA::kForwardSpeed);
  double smooth = ldf32(self + CA::kSmoothSpeed);
  // With a factor of 0.1, a speed of 2 and a smoothed value of 1, the new smoothed value is 1.1.
  // The gap shrinks by the same share per step, so the value nears the speed without passing it.
  double step = c.fprec(static_cast<double>(ldf32(guest_data::FloatTenth)) * c.fprec(speed - smooth));
  stf32(self + CA::kSmoothSpeed, static_cast<float>(c.fprec(smooth + step)));
  // Sites 21 to 26 belong to this shared head, so the steps that call it number their own calls
  // from 10 to 20.
  c.icall_this(site(21), guest_addr::CharacterA_UpdateLinkedEntries, self);
  c.icall_this(site(22), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return true;
  c.icall_this(site(23), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return true;
  c.icall_this(site(24), guest_addr::CharacterA_TryLedgeGrab, self);
  if (c.al() != 0) return true;
  // This id skips no object and has the hold point worked out from the scene position. A non-zero
  // AL means that state 30 has already been entered, so the caller must not go on.
  c.icall_this(site(25), guest_addr::CharacterA_TryLinkNearbyObject, self, 0xFFFFFFFFu);
  if (c.al() != 0) return true;
  c.icall_this(site(26), guest_addr::CharacterA_IsHeadingAgainstModelVector, self, 0.5f);
  if (c.al() != 0) {
    // Damping comes after the easing and after the caller has set the emitter target, so both used
    // the undamped speed. It is not an exit: the caller's own tests still follow.
    stf32(self + CA::kForwardSpeed,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AF0)) *
                                     ldf32(self + CA::kForwardSpeed))));
  }
  return false;
}

void set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

void ec6d0_step(GuestContext& c, GuestSite site, uint32_t self) {
  // The move runs first, so the emitter target and the easing use the forward speed as this call
  // leaves it.
  c.icall_this(site(10), guest_addr::CharacterA_BankedMoveStep, self, 1u);
  stf32(self + CA::kEmitterTarget,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) *
                                   ldf32(self + CA::kForwardSpeed))));
  stf32(self + CA::kSpeedSmoothingTimer, 0.0f);
  if (move_step_head(c, site, self)) return;
  c.icall_this(site(11), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() != 0) {
    set_state(c, site(12), self, 48);
    // Written after the state change, so that whatever entering state 48 does to the speed, 1 is
    // what remains.
    stf32(self + CA::kForwardSpeed, 1.0f);
    return;
  }
  c.icall_this(site(13), guest_addr::Character_TestMotionCondition, self, 0u);
  // There is no return here: the tests below still run, and a later one can set another state in
  // the same step.
  if (c.al() != 0) set_state(c, site(14), self, 20);
  c.icall_this(site(15), guest_addr::CharacterA_TryAction6ToState28, self);
  if (c.al() != 0) return;
  c.icall_this(site(16), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (c.al() != 0) {
    set_state(c, site(17), self, 58);
    return;
  }
  if ((ld8(self + CA::kEventBits) & 1) != 0) {
    // The smoothed speed is carried over the change to state 19. Entering a state may reset it, as
    // phase 1 of both handlers below does, so it is put back after both calls. Moving it as a word
    // keeps its bits exact.
    uint32_t kept = ld32(self + CA::kSmoothSpeed);
    set_state(c, site(18), self, 19);
    c.icall_this(site(19), guest_addr::Character_SetWord1820, self, 0u);
    st32(self + CA::kSmoothSpeed, kept);
  }
}

void held2_step(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(10), guest_addr::CharacterA_BankedMoveStep, self, 0u);
  // The emitter gets the full forward speed here, where the other step gives it a scaled one.
  st32(self + CA::kEmitterTarget, ld32(self + CA::kForwardSpeed));
  stf32(self + CA::kSpeedSmoothingTimer, 0.0f);
  if (move_step_head(c, site, self)) return;
  c.icall_this(site(11), guest_addr::Character_IsActionHeld, self, 2u);
  // Letting go of action 2 sets state 104, but the tests below still run and can replace it.
  if (c.al() == 0) set_state(c, site(12), self, 104);
  c.icall_this(site(13), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() != 0) set_state(c, site(14), self, 20);
  c.icall_this(site(15), guest_addr::CharacterA_TryAction6ToState28, self);
  if (c.al() != 0) return;
  c.icall_this(site(16), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() != 0) {
    c.icall_this(site(17), guest_addr::Character_IsActionHeld, self, 1u);
    // AL is read before the state call is made, so it still holds the answer for action 1: held
    // gives 49, not held 48.
    set_state(c, site(18), self, c.al() != 0 ? 49 : 48);
    stf32(self + CA::kForwardSpeed, 1.0f);
    return;
  }
  c.icall_this(site(19), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  // As the last test, it needs no return.
  if (c.al() != 0) set_state(c, site(20), self, 58);
}

}  // namespace

// Thiscall (phase, param), pops 8: the move step with flag 1, left for state 19 at the
// animation's end event.
GUEST_FUNCTION(0xEC6D0, CharacterA_HandlerEC6D0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Runs before the phase is looked at, so entering and leaving hold the vertical motion too; a
  // phase other than 0, 1 or 2 does nothing more.
  move_step_prologue(self);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_ConsumeAction, self, 2u);
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 4u);
    // The call is given the address of the smoothed speed, not its value, and the field is zeroed
    // only afterwards.
    c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self,
                 self + CA::kSmoothSpeed, 0u);
    st32(self + CA::kEntryMotionZ, ld32(self + CA::kMotionZ));
    stf32(self + CA::kSmoothSpeed, 0.0f);
    st32(self + CA::kWord1756, 0);
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    // The comparison is strict, so a speed equal to the threshold starts no sound.
    if (ldf32(self + CA::kForwardSpeed) > ldf32(guest_data::FloatHalf)) {
      c.icall_cdecl(site(5), guest_addr::Sound_StartAtObject, kMoveStepSound,
                    ld32(self + CA::kSceneObject));
    }
  } else if (phase == 2) {
    // Leaving passes 1 where entering passed 0, so the two calls form a pair and should be changed
    // together.
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    ec6d0_step(c, site, self);
  }
  c.ret(8);
}

// Thiscall (phase, param), pops 8: the move step with flag 0 while action 2 is held.
GUEST_FUNCTION(0xEC8F0, CharacterA_HeldAction2MoveState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  move_step_prologue(self);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, 0x09000008u);
    // Here the address is that of the forward speed itself, where the other handler passes the
    // smoothed one.
    c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self,
                 self + CA::kForwardSpeed, 0u);
    stf32(self + CA::kEntryMotionZ, 0.0f);
    // Smoothing starts from zero on entry, so the eased value climbs towards the forward speed
    // over the following steps.
    stf32(self + CA::kSmoothSpeed, 0.0f);
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (phase == 2) {
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    held2_step(c, site, self);
  }
  c.ret(8);
}
