// Four short behaviour states of character F: each plays one animation and waits for the pending
// return, the launch event or a queued state, a fall, the stick, the hand-over event or a
// countdown.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// True when the callee reports in AL that it took over, in which case the handler does no more of
// its usual frame work. The call site comes from the handler, so that each handler keeps its own
// numbering.
bool short_state_returned(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_ReturnToDefaultState, self);
  return c.al() != 0;
}

// Same contract as the helper above. Both calls can change state, so the order in which a handler
// asks them decides which one wins.
bool short_state_queued(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  return c.al() != 0;
}

// Tests the bit without clearing it, so asking again gives the same answer until other code
// changes the event word.
bool short_state_hand_over(uint32_t self) {
  return (ld32(self + CharacterF::kEventBits) & CharacterF::kEventHandOver) != 0;
}

}  // namespace

// Each frame tries the pending return, then the launch event or queued state, then the state 5
// trigger. Events other than enter and frame do nothing.
GUEST_FUNCTION(0x123430, CharacterF_PassiveAnimationStateHandler) {
  namespace S = CharacterFShortStates;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == CharacterF::kEventEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, S::kAnimPassive);
  } else if (event == CharacterF::kEventFrame) {
    // Short-circuit order matters: once one step reports true, the later calls are not made in
    // that frame.
    if (!short_state_returned(c, site(2), self) && !short_state_queued(c, site(3), self)) {
      c.icall_this(site(4), guest_addr::Character_CheckState5Trigger, self, S::kState5Limit);
    }
  }
  // Two stack arguments, 8 bytes, are removed although only the first is read. The handlers below
  // do the same.
  c.ret(8);
}

// Enter loads a countdown, frames lower it, and at zero the progress counter is reduced and the
// cursor entry activated. The pending return is asked first on each frame and cuts the wait short.
GUEST_FUNCTION(0x123470, CharacterF_TimedCursorEntryStateHandler) {
  namespace S = CharacterFShortStates;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == CharacterF::kEventEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, S::kAnimTimed);
    st32(self + CharacterF::kStateCountdown, S::kTimedFrames);
  } else if (event == CharacterF::kEventFrame) {
    uint32_t record = ld32(ld32(self + CharacterF::kSceneObject) + CharacterFScene::kMotionRecord);
    // Set again on each frame and before the return check, so the motion record has the flag even
    // on the frame that leaves.
    st8(record + CharacterFMotion::kFlags8, ld8(record + CharacterFMotion::kFlags8) | S::kMotionHold);
    if (short_state_returned(c, site(2), self)) {
      st32(self + CharacterF::kBehaviourFlags, ld32(self + CharacterF::kBehaviourFlags) & ~S::kBehaviourClear);
    } else if (ld32(self + CharacterF::kStateCountdown) != 0) {
      st32(self + CharacterF::kStateCountdown, ld32(self + CharacterF::kStateCountdown) - 1);
    } else {
      // Takes off at most kCounterDrop and does not go below zero. With a drop of 32, 40 gives 8
      // and 20 gives 0. The signed load matters for a negative count: -5 minus -5 is also 0.
      int32_t n = lds32(guest_data::ProgressClampedValue);
      int32_t drop = n < S::kCounterDrop ? n : S::kCounterDrop;
      c.icall_this(site(3), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                   static_cast<uint32_t>(n - drop));
      c.icall_this(site(4), guest_addr::CharacterF_ActivateCursorEntry, self);
    }
  }
  c.ret(8);
}

// Waits for the hand-over event in the animation, then activates the cursor entry and records that
// in the behaviour flags.
GUEST_FUNCTION(0x1220D0, CharacterF_CursorEntryOnEventStateHandler) {
  namespace S = CharacterFShortStates;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == CharacterF::kEventEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, S::kAnimCursor);
  } else if (event == CharacterF::kEventFrame) {
    // Done ahead of the checks, so it also happens on a frame in which a transition follows.
    c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // The queued step is asked before the return here, the reverse of the passive state.
    if (!short_state_queued(c, site(3), self) && !short_state_returned(c, site(4), self) &&
        short_state_hand_over(self)) {
      c.icall_this(site(5), guest_addr::CharacterF_ActivateCursorEntry, self);
      // The flags are read after the activation, so changes that call makes to them are kept.
      st32(self + CharacterF::kBehaviourFlags,
           ld32(self + CharacterF::kBehaviourFlags) | CharacterFCursor::kBehaviourActivated);
    }
  }
  c.ret(8);
}

// Ties a spawned effect to the state: enter creates it, leave asks for its destruction, and the
// frames in between watch for a way back to state 1.
GUEST_FUNCTION(0x1213F0, CharacterF_AttachedEffectStateHandler) {
  namespace S = CharacterFShortStates;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == CharacterF::kEventEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, S::kAnimEffect);
    // The spawn takes a guest address, so the zero vector has to live in guest memory and not in a
    // host variable.
    GuestLocal zero(c, Vec4::kSize, 4);
    guest_fill32(zero.addr(), 0, 4);
    uint32_t effect = character_f_spawn(c, site(2), S::kSpawnType, S::kEffectId, zero.addr());
    if (effect != 0) {
      c.icall_this(site(3), guest_addr::SpawnedObject_PlaceAtObjectById, effect, ld32(self + CharacterF::kSerialId),
                   0u, 0u, 0u, 0u);
      // Keeps the ID and not the pointer, so leave can look the object up and find out whether it
      // still exists. When the spawn fails, the earlier ID stays.
      st32(self + CharacterF::kLocal1792, ld32(effect + CharacterF::kSerialId));
    }
  } else if (event == CharacterF::kEventFrame) {
    stf32(self + CharacterF::kFloat1828, S::kHeldValue);
    // A stick sample wins outright. The common transitions come next, and the hand-over event
    // counts only if none of them was taken, so a frame sets state 1 here at most once.
    c.icall_this(site(4), guest_addr::Character_TakeDelayedStickSample, self);
    if (c.al() != 0) {
      character_f_set_state(c, site(5), self, 1, 0, 0);
    } else {
      c.icall_this(site(6), guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
      if (c.al() == 0 && short_state_hand_over(self)) character_f_set_state(c, site(7), self, 1, 0, 0);
    }
  } else if (event == CharacterF::kEventLeave) {
    c.icall_this(site(8), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + CharacterF::kLocal1792), 0u);
    // Nothing is destroyed when the lookup finds no object, as when the effect has already gone.
    if (c.g_eax != 0) c.icall_this(site(9), guest_addr::RegisteredObject_RequestDestroy, c.g_eax);
  }
  c.ret(8);
}
