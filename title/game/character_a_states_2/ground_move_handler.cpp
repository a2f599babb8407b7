// Character A's ground movement under stick control: the locomotion step and linked entries each
// frame, then every way out of the state tested in a fixed order.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_class_factories.h"

namespace {

namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

constexpr uint32_t kPhaseStep = 0;
constexpr uint32_t kPhaseEnter = 1;
constexpr uint32_t kPhaseLeave = 2;
// Latch in the state scratch word: the step sets it when motion condition 22 answers nonzero and
// never clears it, so one such frame arms the action 0 test until the enter phase zeroes the word.
constexpr uint32_t kCondition22Seen = 0x8000;
// Raised only when a step gets past every early return; a frame that leaves sooner does not touch
// the bit.
constexpr uint32_t kFrameReached = 0x800;
constexpr float kStopSpeed = 0.025f;
constexpr float kWalkSpeed = 0.05f;
constexpr float kLeaveRate = 60.0f;

void set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t param = 0) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

void loco_step(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_LocomotionAnimStep, self, 0u, kStopSpeed, kWalkSpeed);
}

void ground_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  // Reads just the low byte of EAX, and every guest call may overwrite it, so each answer must be
  // tested before the next call is made.
  auto al = [&] { return c.al() != 0; };
  c.icall_this(site(1), guest_addr::Character_TestMotionCondition, self, 22u);
  if (al()) st32(self + S2::kStateScratch, ld32(self + S2::kStateScratch) | kCondition22Seen);
  c.icall_this(site(2), guest_addr::Character_GetInputSample, self, 0u);
  double rest = ldf32(guest_data::FloatQuarter);
  // Both the stick and the speed must be strictly below the threshold: with 0.25, a speed of 0.1
  // under a full stick still takes the linked-entry branch.
  if (ldf32(c.g_eax + CharacterInputSample::kMagnitude) < rest && ldf32(self + CharacterAState::kForwardSpeed) < rest) {
    c.icall_this(site(3), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
    // The whole of EAX is compared, because the selector also answers 2 while the sub-object still
    // holds, and that must not lead to state 26.
    if (c.g_eax == 1) return set_state(c, site(4), self, 26);
    c.icall_this(site(5), guest_addr::CharacterA_ModeSubObjectSlot3, self, 1u);
    if (al()) return set_state(c, site(6), self, 39);
    // Runs for its effects on the sub-object and the entry; its answer is not read, and the frame
    // goes on to the common tests.
    c.icall_this(site(7), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
  } else {
    c.icall_this(site(8), guest_addr::CharacterA_UpdateLinkedEntries, self);
  }
  c.icall_this(site(9), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    c.icall_this(site(10), guest_addr::Character_IsActionHeld, self, 1u);
    // Here al() is the answer of the held query just made, no longer that of the flag test: held
    // gives 49, not held 48.
    return set_state(c, site(11), self, al() ? 49 : 48);
  }
  c.icall_this(site(12), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  loco_step(c, site(13), self);
  c.icall_this(site(14), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (!al()) {
    c.icall_this(site(15), guest_addr::CharacterA_TryStickReversalTurn, self, 0.05f);
    if (al()) return set_state(c, site(16), self, 23);
    // Unlike the reversal above, a nonzero answer ends the frame without a state being set here;
    // the default-state, action 0, state 5 and queued-state tests below work the same way.
    c.icall_this(site(17), guest_addr::CharacterA_TryStopOnStickRelease, self);
    if (al()) return;
  }
  c.icall_this(site(18), guest_addr::CharacterA_StickHeadingStepTwice, self, 0.15f, 0.031415927f, 0.20943952f);
  c.icall_this(site(19), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  if (ld32(self + S2::kStateScratch) & kCondition22Seen) {
    c.icall_this(site(20), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
  }
  c.icall_this(site(21), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (al()) return;
  c.icall_this(site(22), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  // The cheap tests come first, so the ledge probe runs only above the speed limit with sample 2
  // nearly at rest. Both comparisons are strict: a speed of exactly 0.3 does not probe.
  if (ldf32(self + CharacterAState::kForwardSpeed) > ldf32(guest_data::FloatThreeTenths)) {
    c.icall_this(site(23), guest_addr::Character_GetInputSample, self, 2u);
    if (ldf32(c.g_eax + CharacterInputSample::kMagnitude) < ldf32(guest_data::FloatTenth)) {
      c.icall_this(site(24), guest_addr::CharacterA_TestLedgeAhead, self);
      if (al()) {
        GuestVec4 acc{self + CO::kAccumA};
        acc.set(3, 0.0f);
        acc.set(2, 0.0f);
        acc.set(1, 0.0f);
        acc.set(0, 0.0f);
        // With no return here, the later tests still run and may set a second state in the same
        // frame, for example 37 and then 55.
        set_state(c, site(25), self, 37);  // the frame goes on
      }
    }
  }
  // Asked again since the calls in between have replaced the earlier answer. The exit to state 1
  // also needs event bit 0 and an entry value under 0.001, which is the value left by an earlier
  // frame or by entry.
  c.icall_this(site(26), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (!al() && (ld32(self + CO::kEventFlags) & 1) &&
      ldf32(self + S2::kEntryValue) < ldf32(guest_data::FloatThousandth)) {
    return set_state(c, site(27), self, 1);
  }
  c.icall_this(site(28), guest_addr::Character_IsAction1Active, self, 1u);
  if (al()) {
    bool slow = ldf32(self + CharacterAState::kForwardSpeed) < ldf32(guest_data::FloatTenth);
    return set_state(c, site(29), self, slow ? 29 : 17);
  }
  c.icall_this(site(30), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0.0f, 3.0f);
  if (al()) return set_state(c, site(31), self, 55);
  c.icall_this(site(32), guest_addr::CharacterA_TestPoint10000010, self, 1u);
  if (al()) return set_state(c, site(33), self, 32, 1);
  c.icall_this(site(34), guest_addr::CharacterA_SelectObject41000053, self, 0.0f, 1.5f);
  if (al()) return set_state(c, site(35), self, 58);
  c.icall_this(site(36), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (al()) {
    c.icall_this(site(37), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    // State 22 needs both the flag test to fail and enough speed; if either is missing, the press
    // still leaves, to state 65.
    if (!al() && ldf32(self + CharacterAState::kForwardSpeed) > ldf32(guest_data::Float_2F1DB8)) {
      return set_state(c, site(38), self, 22, 1);
    }
    return set_state(c, site(39), self, 65);
  }
  // Passes the entry value as raw bits, not converted to an integer, and before the update below,
  // so the callee gets the previous value: 0.625 arrives as 0x3F200000.
  c.icall_this(site(40), guest_addr::Character_SpawnEffectAndSound, self, ld32(self + S2::kEntryValue), 2u);
  st32(self + CO::kControlFlags, ld32(self + CO::kControlFlags) | kFrameReached);
  double half = ldf32(guest_data::FloatHalf);
  double add = ldf32(self + S2::kEntryValueAdd);
  // The addend is read once before either store, so this frame uses it undecayed: speed 1.0 and
  // addend 2.0 give 1.0 x 0.5 + 2.0 = 2.5, and with a factor of 0.75 the addend then drops to 1.5.
  stf32(self + S2::kEntryValue,
        static_cast<float>(c.fprec(c.fprec(ldf32(self + CharacterAState::kForwardSpeed) * half) + add)));
  stf32(self + S2::kEntryValueAdd, static_cast<float>(c.fprec(add * ldf32(guest_data::Float_30E270))));
  c.icall_this(site(41), guest_addr::Character_TestModelFlag8, self);
  if (al()) {
    GuestVec4 v{self + CO::kLocalVectorE};
    double k = ldf32(guest_data::Float_2F7758);
    for (uint32_t i = 0; i < 4; ++i) v.set(i, static_cast<float>(c.fprec(v.get(i) * k)));
  }
}

}  // namespace

// (phase, param); pops 8.
GUEST_FUNCTION(0xF5790, CharacterA_GroundMoveHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == kPhaseStep) {
    ground_step(c, site, self);
  } else if (phase == kPhaseEnter) {
    loco_step(c, site(50), self);
    // Clearing the addend makes the first entry value plain half speed, 3.0 giving 1.5, with
    // nothing carried over from an earlier stay; clearing the scratch word drops the condition 22
    // latch.
    st32(self + S2::kEntryValueAdd, 0);
    st32(self + S2::kStateScratch, 0);
    stf32(self + S2::kEntryValue, static_cast<float>(c.fprec(static_cast<double>(ldf32(
                                       self + CharacterAState::kForwardSpeed)) * ldf32(guest_data::FloatHalf))));
  } else if (phase == kPhaseLeave) {
    // The guest sets the rate without testing for an item; without one we skip the call.
    uint32_t head = ld32(ld32(self + CO::kSceneObject) + CharacterScene::kAttachHead);
    // The list head points at the node inside the item, so kAttachNode is subtracted to reach the
    // item itself.
    if (head != 0) {
      c.icall_this(site(51), guest_addr::RateNode_SetRate, head - CharacterScene::kAttachNode, kLeaveRate);
    }
  }
  // Shared by every phase, so an unknown phase does nothing but still removes its two words.
  c.ret(8);
}
