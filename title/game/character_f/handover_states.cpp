// Character F's hand-over state (animation 0x09000028, then state 46 at the hand-over event) and
// its scale-relax state (three scale factors eased towards title-data targets).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// The answer is in the low byte of eax only. The argument matters, since argument 0 and argument 1
// may be answered differently: the handlers below pass 0 before acting on a window, and 1 on enter
// and before the hand-over exit.
bool handover_slot133(GuestContext& c, uint32_t ret, uint32_t self, uint32_t arg) {
  c.vcall(ret, self, CharacterF::kSlotTest133, arg);
  return c.al() != 0;
}

bool handover_call_al(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self) {
  c.icall_this(ret, fn, self);
  return c.al() != 0;
}

bool handover_motion_holds(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_TestMotionCondition, self, 0u);
  return c.al() != 0;
}

// True means the transition has been dealt with, so the callers set no state of their own
// afterwards.
bool handover_common(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
  return c.al() != 0;
}

// f + g x (target - f), as stored.
float scale_relax_step(GuestContext& c, float f, double target, double g) {
  // The difference, the product and the sum each pass through c.fprec before the narrowing to
  // float, so merging the steps could change the stored bits. With f 1.0, target 0.25 and g 0.5
  // the result is 1.0 + 0.5 x -0.75 = 0.625.
  return static_cast<float>(c.fprec(static_cast<double>(f) + c.fprec(g * c.fprec(target - f))));
}

// Clears the valid byte along with each scale write, so a new scale is not left beside a transform
// still marked valid.
void scale_relax_apply(uint32_t scene, uint32_t at, float v) {
  stf32(scene + at, v);
  st8(scene + CharacterFScene::kTransformValid, 0);
}

}  // namespace

GUEST_FUNCTION(0x121270, CharacterF_HandoverStateHandler) {
  namespace H = CharacterFHandover;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t scene = ld32(self + CharacterF::kSceneObject);
  if (event == CharacterF::kEventEnter) {
    // A true answer here ends the enter event with no animation started and no state set.
    if (!handover_slot133(c, site(1), self, 1)) {
      c.icall_this(site(2), guest_addr::Character_GetStateHistory, self, 0u);
      bool shortcut = false;
      if (c.g_eax == H::kFromState) {
        c.icall_this(site(3), guest_addr::Character_GetMinWeightAboveLimit, self);
        double clearance = c.fpop();
        // The comparison is strict, so a value equal to the limit restarts the animation instead
        // of taking the shortcut.
        if (clearance > static_cast<double>(ldf32(guest_data::FloatHalf))) {
          uint32_t anim = ld32(scene + CharacterFScene::kAnimationId);
          for (uint32_t a : H::kShortcutAnims) shortcut = shortcut || anim == a;
        }
      }
      if (shortcut) {
        // Momentum is cleared before the state call, so anything that call runs already reads
        // zeros.
        uint32_t momentum = self + CharacterF::kMomentum;
        st32(momentum + Vec4::kW, 0);
        st32(momentum + Vec4::kZ, 0);
        st32(momentum + Vec4::kY, 0);
        st32(momentum + Vec4::kX, 0);
        character_f_set_state(c, site(4), self, H::kShortcutState, 0, 0);
      } else {
        c.icall_this(site(5), guest_addr::Character_RestartAnimation, self, H::kAnimHandover);
      }
    }
  } else if (event == CharacterF::kEventFrame) {
    // This call and the 1828 write come before the tests, so they happen on each frame event, even
    // when slot 133 closes the windows.
    c.icall_this(site(6), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    stf32(self + CharacterF::kFloat1828, H::kHeldValue);
    // Set once a window has led to a transition, which keeps the hand-over block below from
    // starting a second one in the same frame.
    bool done = false;
    if (!handover_slot133(c, site(7), self, 0)) {
      uint32_t seen = ld32(self + CharacterF::kEventBitsSeen);
      // Motion is tested before input. With both windows open and the condition failing, the fall
      // state is set and the stick is never sampled; if the condition holds, the input window is
      // still examined.
      if ((seen & H::kWindowMotion) != 0 && !handover_motion_holds(c, site(8), self)) {
        character_f_set_state(c, site(9), self, H::kFallState, 0, 0);
        done = true;
      } else if ((seen & H::kWindowInput) != 0) {
        if (handover_call_al(c, site(10), guest_addr::Character_TakeDelayedStickSample, self)) {
          character_f_set_state(c, site(11), self, 1, 0, 0);
          done = true;
        } else if (handover_common(c, site(12), self)) {
          done = true;
        } else {
          // Pre-increment numbers the calls from 13, and four actions end at 16, just below the 17
          // used next. A longer list would reuse later site numbers.
          uint32_t n = 12;
          for (uint32_t action : H::kConsumed) {
            c.icall_this(site(++n), guest_addr::Character_ConsumeAction, self, action);
          }
        }
      }
    }
    // Reached even when slot 133 skipped the windows. After an input window that found nothing,
    // the stick and the common transitions are asked again here, before the default move to the
    // next state.
    if (!done && (ld32(self + CharacterF::kEventBits) & CharacterF::kEventHandOver) != 0 &&
        !handover_slot133(c, site(17), self, 1)) {
      if (handover_call_al(c, site(18), guest_addr::Character_TakeDelayedStickSample, self)) {
        character_f_set_state(c, site(19), self, 1, 0, 0);
      } else if (!handover_common(c, site(20), self)) {
        character_f_set_state(c, site(21), self, H::kNextState, 0, 0);
      }
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x122130, CharacterF_ScaleRelaxStateHandler) {
  namespace R = CharacterFScaleRelax;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t scene = ld32(self + CharacterF::kSceneObject);
  if (event == CharacterF::kEventEnter) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, R::kAnimRelax);
    // Only the character's own factors are reset here; the scene keeps its scale until a frame
    // event applies them.
    stf32(self + R::kFactorY, 1.0f);
    stf32(self + R::kFactorX, 1.0f);
    stf32(self + R::kFactorZ, 1.0f);
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (event == CharacterF::kEventLeave) {
    // Writes 1.0 straight to the scene instead of going through the factors, so the deformed scale
    // does not outlast the state. The factors keep their last values until the next enter.
    scale_relax_apply(scene, CharacterFScene::kScaleX, 1.0f);
    scale_relax_apply(scene, CharacterFScene::kScaleY, 1.0f);
    scale_relax_apply(scene, CharacterFScene::kScaleZ, 1.0f);
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (event == CharacterF::kEventFrame) {
    // The exits are tried in order: return to default, failed motion, hand-over event. Each one
    // skips the easing and leaves the scene scale untouched.
    if (handover_call_al(c, site(4), guest_addr::Character_ReturnToDefaultState, self)) {
      // ends here
    } else if (!handover_motion_holds(c, site(5), self)) {
      character_f_set_state(c, site(6), self, CharacterFHandover::kFallState, 0, 0);
    } else if ((ld32(self + CharacterF::kEventBits) & CharacterF::kEventHandOver) != 0) {
      character_f_set_state(c, site(7), self, 1, 0, 0);
    } else {
      double g = ldf32(guest_data::PortalFadeScale);
      float fy = ldf32(self + R::kFactorY);
      float fx = ldf32(self + R::kFactorX);
      float fz = ldf32(self + R::kFactorZ);
      if ((ld32(self + CharacterF::kEventBitsSeen) & R::kWindow) != 0) {
        // A true answer leaves the factors as they are, but they are still applied to the scene
        // below.
        if (handover_slot133(c, site(8), self, 0)) {
          c.icall_this(site(9), guest_addr::Character_RequestAnimation, self, R::kAnimTakeOver);
          c.icall_this(site(10), guest_addr::CharacterF_ActivateCursorEntry, self);
        } else {
          double one = ldf32(guest_data::FloatOne);
          stf32(self + R::kFactorY, scale_relax_step(c, fy, one, g));
          stf32(self + R::kFactorX, scale_relax_step(c, fx, one, g));
          stf32(self + R::kFactorZ, scale_relax_step(c, fz, one, g));
        }
      } else {
        // Outside the window y has its own target, while x and z share one.
        double wide = ldf32(guest_data::Float_3090D0);
        stf32(self + R::kFactorY, scale_relax_step(c, fy, ldf32(guest_data::FloatQuarter), g));
        stf32(self + R::kFactorX, scale_relax_step(c, fx, wide, g));
        stf32(self + R::kFactorZ, scale_relax_step(c, fz, wide, g));
        c.icall_this(site(11), guest_addr::Character_TestModelFlags1Not8, self, 0u);
        if (c.al() != 0) {
          c.icall_this(site(12), guest_addr::Character_SetFloat1840KeepMin1836, self, R::kTrackValue, 1u);
          // The pop keeps the floating-point stack balanced; without it a slot would stay occupied
          // on every such frame.
          c.fpop();  // the float result is discarded
        }
      }
      // Reads the factors back from memory because fy, fx and fz still hold the values from before
      // the step.
      scale_relax_apply(scene, CharacterFScene::kScaleY, ldf32(self + R::kFactorY));
      scale_relax_apply(scene, CharacterFScene::kScaleX, ldf32(self + R::kFactorX));
      scale_relax_apply(scene, CharacterFScene::kScaleZ, ldf32(self + R::kFactorZ));
    }
  }
  // Every path returns 0 in eax.
  c.g_eax = 0;
  c.ret(8);
}
