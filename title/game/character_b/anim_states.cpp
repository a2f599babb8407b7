// Two of character B's behaviour-state handlers: animation 0x0900005F, which fills the progress
// counter on its event, and animation 0x090000CE, a stick-steered vertical motion.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// A code other than these two makes both handlers release their arguments and do nothing else.
inline constexpr uint32_t kCodeFrame = 0;
inline constexpr uint32_t kCodeEnter = 1;

inline constexpr uint32_t kAnim5F = 0x0900005Fu;
inline constexpr uint32_t kAnimCE = 0x090000CEu;

// Looks at bit 0 alone, so other event bits in the byte do not count as the end.
bool anim_event_ended(uint32_t self) { return (ld8(self + CharacterBObject::kEventBits) & 1u) != 0; }

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x102720, CharacterB_Anim5FStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  if (code == kCodeEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, kAnim5F);
    // Or-ing keeps the other flags. Entry sets 1 and the animation's end adds 2, so both bits are
    // set once the progress is filled.
    st32(self + CharacterB::kBehaviourFlags, ld32(self + CharacterB::kBehaviourFlags) | 1u);
  } else if (code == kCodeFrame) {
    c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // A queued state goes ahead of the animation's end: if both fall in one frame, the progress
    // counter is not filled.
    if ((ld8(self + CharacterB::kQueuedStateFlag) & 1u) != 0) {
      c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, ld32(self + CharacterB::kQueuedState),
                   1u, 0u);
      // Cleared only after the call, so the flag is still set while the state change runs. The
      // whole word goes to 0, although only bit 0 was tested.
      st32(self + CharacterB::kQueuedStateFlag, 0);
    } else {
      st32(self + CharacterB::kQueuedStateFlag, 0);
      if (anim_event_ended(self)) {
        // The value is set before the second call, and both work on the same progress record.
        c.icall_this(site(4), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord, 10000u);
        c.icall_this(site(5), guest_addr::FlagSmallObjectAtCharacter, guest_data::GameProgressRecord);
        st32(self + CharacterB::kBehaviourFlags, ld32(self + CharacterB::kBehaviourFlags) | 2u);
      }
    }
  }
  c.ret(8);
}

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x1077C0, CharacterB_AnimCEState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  if (code == kCodeEnter) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimCE);
    st32(self + CharacterBStick::kWindow1776, 0);
    // Copied as a raw word into a working field, so the decay below does not touch the start speed
    // and each entry begins from it again.
    st32(self + CharacterBStick::kSpeedWord, ld32(self + CharacterBStick::kStartSpeed));
    uint32_t record = ld32(ld32(self + CharacterB::kSceneObject) + SceneObject::kLinkB);
    c.icall_this(site(2), guest_addr::SqrtScaledSpeed, record, 1.0f);
  } else if (code == kCodeFrame) {
    c.icall_this(site(3), guest_addr::CharacterB_StickMoveStep, self, 0.1f, CharacterBStick::kFastTurnBits,
                 CharacterBStick::kSlowTurnBits, 0u);
    c.icall_this(site(4), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
    // The speed is used before it is reduced, so the first frame moves at the full start speed.
    // With a start of 8 and a factor of 0.5, the frames would get 8, 4 and 2.
    c.icall_this(site(5), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
                 ldf32(self + CharacterBStick::kSpeedWord));
    stf32(self + CharacterBStick::kSpeedWord,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CharacterBStick::kSpeedWord)) *
                                     ldf32(guest_data::Float_30E270))));
    // The speed has already been applied and reduced by now, so a frame that leaves the state
    // still moves. Each call that answers true skips all the later tests.
    c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() == 0) {
      c.icall_this(site(7), guest_addr::Character_ApplyQueuedBehaviourState, self);
      if (c.al() == 0) {
        c.icall_this(site(8), guest_addr::Character_TestMotionCondition, self, 0u);
        // Landing goes before the animation's end: when both hold, the character enters state 10
        // and not 5.
        if (c.al() != 0) {
          // Zeroed before the state call, so the handler of the next state already finds 0 if it
          // is entered there.
          st32(self + CharacterBObject::kEasedSpeed, 0);
          c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, 10u, 0u, 0u);
        } else if (anim_event_ended(self)) {
          st32(self + CharacterBObject::kEasedSpeed, 0);
          c.icall_this(site(10), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
        }
      }
    }
  }
  c.ret(8);
}
