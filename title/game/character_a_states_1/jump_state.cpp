// Character A's jump state: launched upwards on entry, steered in the air, the rising animation
// switched to the falling one once the vertical speed has dropped, and a landing state requested
// on contact.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

// Both animation numbers are also compared with the one stored in the scene object, which is how
// the step tells rising from falling.
constexpr uint32_t kAnimRising = 0x09000005;
constexpr uint32_t kAnimFalling = 0x09000020;
constexpr uint32_t kSlotJumpEntered = 134;

// The per-frame step; returns at the first transition taken.
void jump_step(GuestContext& c, GuestSite site, uint32_t self) {
  // Reads the answer of the latest guest call, so it has to be tested before the next call is
  // made.
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state, uint32_t flags) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, flags, 0u);
  };
  c.icall_this(site(10), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  // Refreshed before any transition is tried, so the field is up to date even when the step leaves
  // early. The product is formed in double precision, rounded by fprec and then narrowed to float.
  stf32(self + CA::kAccumAZ,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_318B88)) *
                                   ldf32(self + CA::kForwardSpeed))));
  c.icall_this(site(12), guest_addr::CharacterA_UpdateLinkedEntries, self);
  // From here the order is the priority: the first helper that answers non-zero ends the step, and
  // a queued state beats all the others.
  c.icall_this(site(13), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  c.icall_this(site(14), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(15), guest_addr::CharacterA_TryAction6ToState28, self);
  if (al()) return;
  c.icall_this(site(16), guest_addr::CharacterA_TryLinkNearbyObject, self, 0xFFFFFFFFu);
  if (al()) return;
  // Event bits 0 and 2 each open a chance to enter state 19. With both set, a refused first try is
  // followed by a second.
  if ((ld8(self + CA::kEventBits) & 0x1) != 0) {
    c.icall_this(site(17), guest_addr::CharacterA_TryAction2HeldToState19, self);
    if (al()) return;
  }
  if ((ld8(self + CA::kEventBits) & 0x4) != 0) {
    c.icall_this(site(18), guest_addr::CharacterA_TryAction2HeldToState19, self);
    if (al()) return;
  }
  c.icall_this(site(19), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    c.icall_this(site(20), guest_addr::Character_IsActionHeld, self, 1u);
    // The held answer is read while the arguments are evaluated, before the state call can change
    // AL: 49 when action 1 is held, 48 otherwise.
    set_state(21, al() ? 49 : 48, 0);
    return;
  }
  c.icall_this(site(22), guest_addr::Character_TestMotionCondition, self, 0u);
  if (al()) {
    // On contact the falling animation leads to state 7. With another animation, state 6 is
    // requested only if the stick test answers 0. The step ends in each case, so the airborne
    // checks below are skipped.
    if (ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation) == kAnimFalling) {
      set_state(23, 7, 1);
    } else {
      c.icall_this(site(24), guest_addr::CharacterA_TestStickMoved, self, 1u);
      if (!al()) set_state(25, 6, 1);
    }
    return;
  }
  c.icall_this(site(26), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (al()) {
    set_state(27, 58, 0);
    return;
  }
  // Fetched only now, after the helpers have run, and used for the vertical speed test below.
  uint32_t mr = character_a_motion_record(self);
  // All three must hold: still rising, event bit 0 set, and the speed strictly below the limit. A
  // slow enough character therefore keeps the rising animation until that event comes.
  if (ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation) == kAnimRising &&
      (ld8(self + CA::kEventBits) & 0x1) != 0 &&
      ldf32(mr + MR::kVerticalSpeed) < ldf32(guest_data::Float_31BDF4)) {
    c.icall_this(site(28), guest_addr::Character_RequestAnimation, self, kAnimFalling);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEBA40, CharacterA_JumpState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    // Action 2 held on entry diverts to state 19 before the animation or launch speed is touched,
    // so nothing of the jump needs undoing.
    c.icall_this(site(1), guest_addr::Character_IsActionHeld, self, 2u);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 19u, 0u, 0u);
      c.ret(8);
      return;
    }
    c.icall_this(site(3), guest_addr::Character_RestartAnimation, self, kAnimRising);
    st32(self + CA::kWord1904, 0);
    double v;
    {
      // The temporary vector lives only in this block; its y, times the speed scale, is all that
      // is kept.
      GuestLocal p(c, Vec4::kSize, 4);
      c.icall_this(site(4), guest_addr::Character_GetOffsetPosition, self, p.addr());
      v = c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) * ldf32(self + CA::kSpeedScale));
    }
    double upper = ldf32(guest_data::Float_2F0AA4);
    double lower = ldf32(guest_data::Float_3090D8);
    // Limits the value to the range from lower to upper. A value equal to a bound is unchanged,
    // and a NaN fails both compares and passes through.
    if (v > upper) {
      v = upper;
    } else if (v < lower) {
      v = lower;
    }
    // The factor is applied after the limits, so they bound the unscaled value and not the final
    // launch speed.
    stf32(character_a_motion_record(self) + MR::kVerticalSpeed,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0790)) * v)));
    // Called last, so the virtual method finds the launch speed already stored.
    c.vcall(site(5), self, kSlotJumpEntered);
  } else if (phase == 0) {
    jump_step(c, site, self);
  }
  c.ret(8);
}
