// Character B's state of animations 0x09000033, 0x09000032 and 0x09000034: a push along the
// character's axis from a start speed, then a search for a ledge and for the landing.
#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace A33 = CharacterBAnim033;

// After state 10 is entered: the speed factor is limited to 0.75 and to zero, and the landing
// vector cleared.
void anim033_landing_limits(uint32_t self) {
  // The bounds are read from guest data while the stored values are literals: 0.9 becomes 0.75,
  // -0.25 becomes 0, and 0.5 or exactly 0.75 stays as it is.
  if (ldf32(self + A33::kSpeedFactor) > ldf32(guest_data::FloatThreeQuarters)) stf32(self + A33::kSpeedFactor, 0.75f);
  if (ldf32(self + A33::kSpeedFactor) < ldf32(guest_data::FloatZero)) stf32(self + A33::kSpeedFactor, 0.0f);
  // Both callers run this after the call that sets state 10, so whatever that call leaves in the
  // speed factor or the vector is still limited or cleared here.
  guest_fill32(self + A33::kLandingVector, 0, A33::kLandingWords);
}

}  // namespace

// thiscall (phase, param), 8 bytes released.
GUEST_FUNCTION(0x10A230, CharacterB_Anim033StateHandler) {
  // Taken before the first call, because every thiscall below passes its own receiver in ecx.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  // Phase 1 enters the state and phase 0 runs one frame of it; another value only releases the
  // arguments.
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, A33::kAnim033);
    // The receiver is the model, not the character, and the float argument goes over as its bit
    // pattern.
    c.icall_this(site(2), guest_addr::SqrtScaledSpeed, ld32(scene + CharacterScene::kModel), A33::kStartHeightBits);
  } else if (phase == 0) {
    c.icall_this(site(3), guest_addr::CharacterB_StickMoveStep, self, CharacterBBlendStates::kFastRate,
                 CharacterBBlendStates::kFastMin, CharacterBBlendStates::kFastMax, 0u);
    c.icall_this(site(4), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
    // Each product is rounded by fprec before the next uses it, so the grouping is part of the
    // result. With a factor of 0.75, a scale of 2 and a guest constant of 4, the steps give 1.5
    // and then 6.
    double push = c.fprec(static_cast<double>(ldf32(self + A33::kSpeedFactor)) * ldf32(self + A33::kPushScale));
    push = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F7760)) * push);
    // The push is added before any exit is tested, so a frame that leaves the state still moves
    // the character. Only the third component is used.
    c.icall_this(site(5), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, static_cast<float>(push));
    // A non-zero al here or from the queued state call below ends the frame, since the state may
    // no longer be this one. The default state therefore goes ahead of a queued one.
    c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(7), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    if (ld32(self + A33::kEventId) == A33::kEventToState104) {
      c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self, 104u, 0u, 0u);
      c.ret(8);
      return;
    }
    // The ID is read once, so an animation requested in a branch below cannot send the same frame
    // into a second branch.
    uint32_t anim = ld32(scene + CharacterScene::kAnimationId);
    if (anim == A33::kAnim032) {
      // In this animation the ledge goes before the landing: when both tests would answer true,
      // the result is state 12. Animation 034 asks in the opposite order and gets state 10.
      c.icall_this(site(9), guest_addr::CharacterB_ProbeLedgeAhead, self);
      if (c.al() != 0) {
        c.icall_this(site(10), guest_addr::Character_SetBehaviourState, self, 12u, 0u, 0u);
        c.ret(8);
        return;
      }
      c.icall_this(site(11), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        c.icall_this(site(12), guest_addr::Character_SetBehaviourState, self, 10u, 0u, 0u);
        anim033_landing_limits(self);
        c.ret(8);
        return;
      }
      // A request does not end the frame, so the push probe after it still runs.
      if ((ld8(self + A33::kEventBits) & 1u) != 0) {
        c.icall_this(site(13), guest_addr::Character_RequestAnimation, self, A33::kAnim034);
      }
      c.icall_this(site(14), guest_addr::CharacterB_CheckPushProbeToState87, self);
    } else if (anim == A33::kAnim033) {
      uint32_t model = ld32(scene + CharacterScene::kModel);
      // The comparison is strict: a model speed of exactly 3 keeps animation 033 playing, 2.5
      // moves on to 032.
      if (ldf32(model + A33::kModelSpeed) < ldf32(guest_data::FloatThree)) {
        c.icall_this(site(15), guest_addr::Character_RequestAnimation, self, A33::kAnim032);
      }
      // The event byte is loaded again after the speed test, so a second request goes out only if
      // the bit is still set by then.
      if ((ld8(self + A33::kEventBits) & 1u) != 0) {
        c.icall_this(site(16), guest_addr::Character_RequestAnimation, self, A33::kAnim032);
      }
      c.icall_this(site(17), guest_addr::CharacterB_CheckPushProbeToState87, self);
    } else if (anim == A33::kAnim034) {
      c.icall_this(site(18), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        c.icall_this(site(19), guest_addr::Character_SetBehaviourState, self, 10u, 0u, 0u);
        anim033_landing_limits(self);
        // Only the landing out of animation 034 consumes action 0, and it does so after the state
        // change and the limits.
        c.icall_this(site(20), guest_addr::Character_ConsumeAction, self, CharacterB::kAction0);
        c.ret(8);
        return;
      }
      c.icall_this(site(21), guest_addr::CharacterB_ProbeLedgeAhead, self);
      if (c.al() != 0) {
        c.icall_this(site(22), guest_addr::Character_SetBehaviourState, self, 12u, 0u, 0u);
        c.ret(8);
        return;
      }
      c.icall_this(site(23), guest_addr::CharacterB_CheckPushProbeToState87, self);
    }
  }
  c.ret(8);
}
