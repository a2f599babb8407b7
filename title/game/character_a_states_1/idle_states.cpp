// Character A's idle animation states: EDA20 plays two idle animations until input or another
// state asks for the character; the partner-signal state runs a handshake with the partner
// object and plays one of two reactions.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"

namespace {

namespace CA = CharacterAState;
namespace PT = CharacterAPartner;

// Index into the virtual table, not a byte offset: with 4-byte entries, slot 134 lies at byte 536.
constexpr uint32_t kSlotIdleStep = 134;
// Loaded on entry and lowered once per unanswered end event, so ten events bring it from 10 to 0
// and the eleventh leaves for state 1.
constexpr int32_t kPartnerWaitEvents = 10;
// Sub-phase value while the answer is awaited. Storing 0 instead means a reaction is playing, and
// partner_step treats the two values separately and ignores others.
constexpr uint32_t kSubPhaseWaiting = 5;

// The last test of EDA20's step: back to state 1 when the stick moves or contact is lost.
void eda20_final(GuestContext& c, GuestSite site, uint32_t self) {
  // The call leaves the sample's address in EAX, so the magnitude must be read before another call
  // replaces it. The compare is strict: a magnitude equal to the limit does not leave the state.
  c.icall_this(site(20), guest_addr::Character_GetInputSample, self, 0u);
  if (ldf32(c.g_eax + CharacterAInputSample::kMagnitude) > ldf32(guest_data::FloatHalf)) {
    c.icall_this(site(21), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  // Reached only when the stick test did not fire, so this function requests state 1 at most once
  // per step.
  c.icall_this(site(22), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() == 0) c.icall_this(site(23), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
}

// One step of EDA20. The helpers answer in AL, and a non-zero answer from most of them ends the
// step at once, so their order sets which transition wins. Sub-phase 0 plays the first animation
// and sub-phase 1 the second, each with its own order of checks; both fall through to eda20_final
// when nothing fires.
void eda20_step(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  c.vcall(site(3), self, kSlotIdleStep);
  c.icall_this(site(4), guest_addr::CharacterA_TestPoint10000010, self, 1u);
  // This hand-over does not return. The checks below still run in the same step, so a request for
  // state 32 can be followed by another for state 1.
  if (al()) {
    c.icall_this(site(5), guest_addr::Character_SetBehaviourState, self, 32u, 0u, 1u);
    c.icall_this(site(6), guest_addr::Character_RequestAnimation, self, 0x09000002u);
  }
  if (ld32(self + CA::kSubPhase) == 0) {
    c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // Bit 0 starts the second animation. The branch is already chosen, so this step still finishes
    // the sub-phase 0 checks, and the sub-phase 1 order applies from the next step.
    if ((ld8(self + CA::kEventBits) & 1) != 0) {
      c.icall_this(site(8), guest_addr::Character_RequestAnimation, self, 0x09000064u);
      st32(self + CA::kSubPhase, 1);
    }
    c.icall_this(site(9), guest_addr::Character_ReturnToDefaultState, self);
    if (al()) return;
    c.icall_this(site(10), guest_addr::Character_CheckState5Trigger, self, 10u);
    if (al()) return;
    c.icall_this(site(11), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (al()) return;
    c.icall_this(site(12), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
  } else {
    c.icall_this(site(13), guest_addr::Character_ReturnToDefaultState, self);
    if (al()) return;
    c.icall_this(site(14), guest_addr::Character_CheckState5Trigger, self, 10u);
    if (al()) return;
    // Here action 0 is tried before the queued state; in sub-phase 0 the queued state comes first.
    c.icall_this(site(15), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
    c.icall_this(site(16), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (al()) return;
    c.icall_this(site(17), guest_addr::CharacterA_TryEnterState37, self, 0u);
    // Kept in a local because the next call overwrites AL. The delayed stick sample is taken only
    // when state 37 was refused, and either answer leads to state 1.
    bool back = al();
    if (!back) {
      c.icall_this(site(18), guest_addr::Character_TakeDelayedStickSample, self);
      back = al();
    }
    if (back) {
      c.icall_this(site(19), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
      return;
    }
    c.icall_this(site(24), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
    if (al()) {
      c.icall_this(site(25), guest_addr::Character_SetBehaviourState, self, 65u, 0u, 0u);
      return;
    }
  }
  eda20_final(c, site, self);
}

void partner_step(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  // The first argument is the call-site number, which must differ for each call; the last state
  // argument is fixed at 0.
  auto set_state = [&](uint32_t n, uint32_t state, uint32_t flags) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, flags, 0u);
  };
  c.icall_this(site(3), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(4), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(5), guest_addr::CharacterA_TestStickMoved, self, 1u);
  if (al()) return;
  c.icall_this(site(6), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (al()) return;
  c.icall_this(site(7), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
  if (al()) return;
  c.icall_this(site(8), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  c.icall_this(site(9), guest_addr::CharacterA_TryEnterState37, self, 1u);
  if (al()) return;
  c.icall_this(site(10), guest_addr::Character_IsAction1Active, self, 1u);
  if (al()) {
    set_state(11, 29, 0);
    return;
  }
  // Read after the helpers, so a change they make to the sub-phase or event bits counts in this
  // step.
  uint32_t sub = ld32(self + CA::kSubPhase);
  bool end_event = (ld8(self + CA::kEventBits) & 1) != 0;
  // Sub-phase 0: the reaction is playing, and its end event requests state 1 with flags 4 instead
  // of the 0 used on time-out.
  if (sub == 0) {
    if (end_event) set_state(12, 1, 4);
    return;
  }
  // An answer is looked at only on an end event; one that arrives between events stays in the
  // signal word until then.
  if (sub != kSubPhaseWaiting || !end_event) return;
  uint32_t partner = ld32(guest_data::CurrentThirteenModeObject);
  if (partner != 0 && (ld32(partner + PT::kSignal) & PT::kSignalAnswer) != 0) {
    // Clears just the answer bit, so the same answer is not taken twice and the partner's other
    // bits survive.
    st32(partner + PT::kSignal, ld32(partner + PT::kSignal) & ~PT::kSignalAnswer);
    c.icall_this(site(13), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // The parity is saved now because the animation request below may replace EAX. It picks both
    // the animation and the reaction bit, which keeps the two in agreement.
    bool even = (c.g_eax & 1) == 0;
    c.icall_this(site(14), guest_addr::Character_RequestAnimation, self,
                 even ? 0x0900007Au : 0x0900013Fu);
    // Loaded again because two calls have run since the first read.
    partner = ld32(guest_data::CurrentThirteenModeObject);
    st32(partner + PT::kSignal,
         ld32(partner + PT::kSignal) | (even ? PT::kSignalReactionA : PT::kSignalReactionB));
    // Ends the wait; the next end event seen by this state then takes the sub-phase 0 exit.
    st32(self + CA::kSubPhase, 0);
  } else if (ld32(self + CA::kFidgetFlag) == 0) {
    set_state(15, 1, 0);
  } else {
    st32(self + CA::kFidgetFlag, ld32(self + CA::kFidgetFlag) - 1);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEDA20, CharacterA_HandlerEDA20) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Phase 1 is entry and phase 0 the step. Other values do nothing, but the 8 argument bytes are
  // still popped.
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, 0x0900006Fu);
    st32(self + CA::kSubPhase, 0);
  } else if (phase == 0) {
    eda20_step(c, site, self);
  }
  c.ret(8);
}

// Thiscall (phase, param), pops 8. +1776 counts the end events still to wait for the partner.
GUEST_FUNCTION(0xEDBC0, CharacterA_PartnerSignalState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t partner = ld32(guest_data::CurrentThirteenModeObject);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, 0x09000002u);
    // Adds the start bits and keeps what the word already held, for example 0x100 becomes
    // 0x08000101.
    if (partner != 0) st32(partner + PT::kSignal, ld32(partner + PT::kSignal) | PT::kSignalStart);
    st32(self + CA::kSubPhase, kSubPhaseWaiting);
    st32(self + CA::kFidgetFlag, kPartnerWaitEvents);
  } else if (phase == 2) {
    // A plain store, unlike the entry: it drops start, answer and reaction bits together, so
    // 0x08000004 becomes 0x08000008.
    if (partner != 0) st32(partner + PT::kSignal, PT::kSignalEnd);
  } else if (phase == 0) {
    partner_step(c, site, self);
  }
  c.ret(8);
}
