// The three-stage object's per-frame update (camera axes, the pending reaction, the step of the
// phase or mode) and the reaction that picks the next mode or the ending.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {
namespace T = ThreeStageObject;
namespace K = ThreeStageCases;
}  // namespace

// Picks the next mode from the mode, or the ending after the third hit of the last stage.
GUEST_FUNCTION(0xB77C0, ThreeStageObject_React) {
  uint32_t self = c.g_ecx;
  uint32_t animation = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kCurrentAnimation);
  // The strike animation is left alone: mode, phase and hits stay as they are. Update clears the
  // pending byte afterwards all the same, so this reaction is dropped, not put off.
  if (animation == T::kAnimStrike) return c.ret(0);
  if (animation == T::kAnimHit) {
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, T::kAnimAfterHit);
    return c.ret(0);
  }
  int32_t mode = lds32(self + T::kMode);
  uint32_t base = guest_addr::ThreeStageObject_React;
  uint32_t target = base + K::kReactToMode0;
  // The subtraction is unsigned, so mode 0 wraps to 0xFFFFFFFF and fails the bound just as a mode
  // past the table does. Both keep the mode-0 block set above as their target.
  uint32_t index = static_cast<uint32_t>(mode) - 1;
  if (index < static_cast<uint32_t>(T::kReactCount)) target = ld32(guest_data::ThreeStageObject_React_JumpTable + 4 * index);

  if (target == base + K::kReactSetMode0) {
    c.icall_this(site(2), guest_addr::RampValueObject_SetMode, self, 0u);
  } else if (target == base + K::kReactToMode7) {
    // Leaving early when already in the mode keeps kPreviousMode from being overwritten with the
    // mode itself.
    if (mode == T::kModeCompanion) return c.ret(0);
    st32(self + T::kPreviousMode, static_cast<uint32_t>(mode));
    st32(self + T::kMode, static_cast<uint32_t>(T::kModeCompanion));
    c.g_ecx = self;
    // A jump, not a call: EnterMode7 returns straight to React's caller, so ECX has to be loaded
    // by hand and c.ret must not run here.
    c.ijump(guest_addr::ThreeStageObject_EnterMode7);
    return;
  } else if (target == base + K::kReactToMode8) {
    if (mode == T::kModeWatch) return c.ret(0);
    // The companion is released while kMode still says companion, before the two stores below
    // replace it.
    if (mode == T::kModeCompanion) three_stage_leave_companion(c, site(3), self);
    st32(self + T::kPreviousMode, static_cast<uint32_t>(mode));
    st32(self + T::kMode, static_cast<uint32_t>(T::kModeWatch));
    c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, ld32(self + T::kMode8Animation));
  } else if (target == base + K::kReactByHits) {
    int32_t hits = lds32(self + T::kHits);
    int32_t stage = lds32(self + T::kStage);
    // With three hits a stage and last stage 2, hits 3 in stage 1 lead to the next stage and hits
    // 3 in stage 2 to the ending. Too few hits, or a stage past the last, fall through to another
    // strike.
    if (hits >= T::kHitsPerStage && stage < T::kLastStage) {
      three_stage_switch_mode(c, site(5), site(6), self, T::kModeNextStage, guest_addr::ThreeStageObject_EnterMode3);
    } else if (hits >= T::kHitsPerStage && stage == T::kLastStage) {
      // The phase is stored before StartEnding is called, and this test keeps a second reaction
      // from starting the ending again.
      if (lds32(self + T::kPhase) != T::kPhaseEnding) {
        st32(self + T::kPhase, static_cast<uint32_t>(T::kPhaseEnding));
        c.icall_this(site(7), guest_addr::ThreeStageObject_StartEnding, self);
      }
    } else {
      three_stage_switch_mode(c, site(8), site(9), self, T::kModeStrike, guest_addr::ThreeStageObject_EnterMode9);
    }
  } else if (target == base + K::kReactToMode0) {
    three_stage_switch_mode(c, site(10), site(11), self, T::kModeCircleIdle, guest_addr::ThreeStageObject_EnterMode0);
  } else {
    c.ijump(target);
    return;
  }
  c.ret(0);
}

// EAX = 2, or in the ending phase what the ending step answers.
GUEST_FUNCTION(0xB7C30, ThreeStageObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + EventObjectBase::kParamBlock);
  // The reaction runs before the phase is read, so an ending it starts is already stepped in this
  // same update. The byte is cleared after the call, which also wipes a request raised while React
  // was running.
  if (ld8(self + T::kReactPending) != 0) {
    c.call_this(site(2), ThreeStageObject_React, self);
    st8(self + T::kReactPending, 0);
  }
  int32_t phase = lds32(self + T::kPhase);
  if (phase == T::kPhaseOpening) {
    c.icall_this(site(3), guest_addr::ThreeStageObject_StepOpening, self);
  } else if (phase == T::kPhaseStageChange) {
    c.icall_this(site(4), guest_addr::ThreeStageObject_StepStageChange, self);
  } else if (phase == T::kPhaseEnding) {
    c.g_ecx = self;
    // Jumped to so that the ending step's own EAX reaches the caller instead of the 2 set at the
    // bottom.
    c.ijump(guest_addr::ThreeStageObject_StepEnding);
    return;
  } else if (phase == T::kPhaseRunning) {
    uint32_t mode = ld32(self + T::kMode);
    // The mode is compared unsigned, so a negative one such as 0xFFFFFFFF runs no step but still
    // gets the camera focus and the checks after it.
    if (mode < static_cast<uint32_t>(T::kModeStepCount)) {
      uint32_t target = ld32(guest_data::ThreeStageObject_Update_JumpTable + 4 * mode);
      uint32_t base = guest_addr::ThreeStageObject_Update;
      struct Body {
        uint32_t offset;
        uint32_t routine;
      };
      static constexpr Body kBodies[] = {
          {K::kStepCirclingIdle, guest_addr::ThreeStageObject_StepCirclingIdle},
          {K::kStepCircling, guest_addr::ThreeStageObject_StepCircling},
          {K::kStepDescend, guest_addr::ThreeStageObject_StepDescend},
          {K::kStepMoveToTarget, guest_addr::ThreeStageObject_StepMoveToTarget},
          {K::kStepWatchCharacter, guest_addr::ThreeStageObject_StepWatchCharacter},
          {K::kStepApproachTarget, guest_addr::ThreeStageObject_StepApproachTarget},
          {K::kStepStrikeCycle, guest_addr::ThreeStageObject_StepStrikeCycle},
      };
      bool known = target == base + K::kStepNone;
      uint32_t n = 5;
      for (const Body& body : kBodies) {
        // Counted before the comparison, so a row keeps its own call site whichever one matches:
        // the first row is site 6, the seventh site 12, and the focus call follows with 13.
        ++n;
        if (target != base + body.offset) continue;
        c.icall_this(site(n), body.routine, self);
        known = true;
        break;
      }
      // A table entry that is neither a listed body nor the end of the switch is continued at its
      // own address, and the rest of this routine is skipped.
      if (!known) {
        c.ijump(target);
        return;
      }
    }
    c.icall_this(site(13), guest_addr::ThreeStageObject_UpdateCameraFocus, self);
    // Read afresh because a step can change the mode; the strike cycle, for one, can move it from
    // 9 to 10.
    if (lds32(self + T::kMode) != T::kModeGrabbed) {
      c.icall_this(site(14), guest_addr::Character_TestFlags, ld32(guest_data::ActiveCharacter),
                   EncounterCharacter::kGrabFlags);
      int32_t now = lds32(self + T::kMode);
      if (c.g_eax != 0 && now != T::kModeGrabbed) {
        // Mode 7 gives up its companion when the flags are set, yet stays in mode 7, since just
        // the two idle modes below go on to the grabbed mode.
        if (now == T::kModeCompanion) three_stage_leave_companion(c, site(15), self);
        if (now == T::kModeCircleIdle || now == T::kModeIdle) {
          st32(self + T::kPreviousMode, static_cast<uint32_t>(now));
          st32(self + T::kMode, static_cast<uint32_t>(T::kModeGrabbed));
          c.icall_this(site(16), guest_addr::ThreeStageObject_EnterMode11, self);
        }
      }
    }
    for (uint32_t i = 0; i < T::kSpawnedCount; ++i) {
      uint32_t obj = ld32(self + T::kSpawned + 4 * i);
      // Finished objects are forgotten by zeroing their slot. The other slots keep their places,
      // so a zero can stand between live entries.
      if (obj != 0 && ld32(obj + GameObject::kBehaviourState) == EventObjectBase::kStateFinished) {
        st32(self + T::kSpawned + 4 * i, 0);
      }
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
