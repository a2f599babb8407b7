// Character B's states of animations 0x09000005 and 0x0900001F: each plays its animation with a
// model blend value the character keeps in its own fields and hands to the model by address.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

namespace S = CharacterBBlendStates;

// The scene object is read from the character again at each use, so a pointer changed by one of
// the calls in between is picked up.
uint32_t blend_scene(uint32_t self) { return ld32(self + CharacterObject::kSceneObject); }
uint32_t blend_model(uint32_t self) { return ld32(blend_scene(self) + CharacterScene::kModel); }

}  // namespace

// thiscall (phase, param), 8 bytes released. param on entry: non-zero starts the blend full.
GUEST_FUNCTION(0x1098D0, CharacterB_Anim005StateHandler) {
  // Phase 1 sets the blend up, phase 0 runs one frame, and other phases only release the
  // arguments.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    float start = c.arg(1) != 0 ? 1.0f : 0.0f;
    // Blend and goal start equal, so the blend holds still until a frame raises the goal.
    stf32(self + S::kBlend005, start);
    stf32(self + S::kBlendGoal, start);
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, S::kAnim005);
    // Passes the address of the blend field, not its value. Frames later change only the field and
    // do not make this call again.
    c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + S::kBlend005, 0u);
    st32(self + S::kWord1904, 0);
    // With a height of 7, a reference of 3 and a factor of 0.125, the model's speed becomes 0.5.
    // Each fprec rounds one step to the current x87 precision, so merging steps can change the
    // stored bits. The 0x0900001F state reads this speed when it starts.
    double rise = c.fprec(static_cast<double>(ldf32(blend_scene(self) + S::kSceneHeight)) - ldf32(self + S::kReferenceY));
    stf32(blend_model(self) + S::kModelSpeed, static_cast<float>(c.fprec(rise * ldf32(guest_data::Float_2F0790))));
  } else if (phase == 0) {
    // Strictly greater: a level of exactly ten leaves the goal alone. It runs before the rates are
    // chosen, so a raised goal selects the slow rates in the same frame.
    if (ldf32(self + S::kRiseLevel) > ldf32(guest_data::FloatTen)) stf32(self + S::kBlendGoal, 1.0f);
    c.icall_this(site(3), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
    // The slow turning rates follow the goal, not the blend itself.
    if (ldf32(self + S::kBlendGoal) < ldf32(guest_data::FloatHalf)) {
      c.icall_this(site(4), guest_addr::CharacterB_StickMoveStep, self, S::kFastRate, S::kFastMin, S::kFastMax, 0u);
    } else {
      c.icall_this(site(5), guest_addr::CharacterB_StickMoveStep, self, S::kSlowRate, S::kSlowMin, S::kSlowMax, 0u);
    }
    // The push is magnitude x (scale x (1 - blend)), negated, and fades out as the blend fills.
    // With blend 0.25, scale 2 and magnitude 3 it goes 0.75, 1.5, 4.5 and stores -4.5. The order
    // of the products matters for rounding.
    double left = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) - ldf32(self + S::kBlend005));
    double push = c.fprec(static_cast<double>(ldf32(self + S::kStickScale)) * left);
    push = c.fprec(static_cast<double>(ldf32(self + S::kStickMagnitude)) * push);
    stf32(self + S::kAccumAZ, static_cast<float>(-push));
    c.icall_this(site(6), guest_addr::Character_ApplyQueuedBehaviourState, self);
    // Only the low byte of the result counts, so a return of 0xFF00 means no. Whichever exit
    // answers first ends the frame before the blend is moved.
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(7), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(8), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) {
      // The follow-up state depends on the animation showing now: 7 after animation 0x020,
      // otherwise 6.
      uint32_t state = ld32(blend_scene(self) + CharacterScene::kAnimationId) == S::kAnim020 ? 7u : 6u;
      c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, state, 1u, 0u);
      c.ret(8);
      return;
    }
    c.icall_this(site(10), guest_addr::CharacterB_CheckPushProbeToState87, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    // The end event counts only while this state's own animation plays; the end of another one
    // must not raise the goal.
    if (ld32(blend_scene(self) + CharacterScene::kAnimationId) == S::kAnim005 &&
        (ld32(self + S::kEventBits) & S::kEventEnd) != 0) {
      stf32(self + S::kBlendGoal, 1.0f);
    }
    // The rate is divided by the frame value and the limit multiplied by it: with a frame value of
    // 2, a rate of 5 becomes 2.5 and a limit of 0.25 becomes 0.5.
    double frame = ldf32(guest_data::BaseOverFrameRate);
    float rate = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatFive)) / frame));
    float limit = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_31C9E4)) * frame));
    c.icall_cdecl(site(11), guest_addr::DampedStepTowards, ldf32(self + S::kBlend005), ldf32(self + S::kBlendGoal),
                  rate, limit);
    // The result comes back on the x87 stack, so it has to be popped exactly once.
    stf32(self + S::kBlend005, static_cast<float>(c.fpop()));
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released.
GUEST_FUNCTION(0x109AA0, CharacterB_Anim01FStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    // Entry first creates an object at the character's position, uses up actions 4 and 0 and marks
    // the event. These effects remain even if one of the two checks below ends the entry early.
    uint32_t pos = blend_scene(self) + CharacterScene::kPosition;
    c.icall_cdecl(site(1), guest_addr::CreateTypedObject, S::kObjectClassId, S::kObjectType, ldf32(pos + Vec4::kX),
                  ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ), ldf32(pos + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, CharacterB::kAction4);
    c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, CharacterB::kAction0);
    st32(self + S::kEventId, S::kMarkedEvent);
    // Adds the mark without touching the other event bits, so 0x11 becomes 0x411.
    st32(self + S::kEventBits, ld32(self + S::kEventBits) | S::kEventMark);
    // The stick or the step may already have moved the character on: the animation is not started.
    c.icall_this(site(4), guest_addr::Character_CheckStickToState16, self, 1u);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(5), guest_addr::Character_StateStep10D3E0, self, S::kStepMinSpeed);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    // The speed is scaled, clamped to 0..1, cubed and offset. With factor 0.5 and offset 0.375, a
    // speed of 1 gives 0.5, then 0.125, then 0.5, while a speed of 9 clamps to 1 and gives 1.375.
    double b = c.fprec(static_cast<double>(ldf32(blend_model(self) + S::kModelSpeed)) * ldf32(guest_data::Float_2FF594));
    if (b > ldf32(guest_data::FloatOne)) b = 1.0;
    if (b < ldf32(guest_data::FloatZero)) b = 0.0;
    // Two separate roundings, one per product; a single power call could differ in the last bit.
    double cube = c.fprec(c.fprec(b * b) * b);
    stf32(self + S::kBlend01F, static_cast<float>(c.fprec(cube + ldf32(guest_data::Float_2F61A0))));
    c.icall_this(site(6), guest_addr::Character_RestartAnimation, self, S::kAnim01F);
    c.icall_this(site(7), guest_addr::GameObject_SetModelEntryValue, self, self + S::kBlend01F, 0u);
  } else if (phase == 0) {
    // The animation's end is handled before any movement, so that frame neither turns the
    // character nor tries another exit.
    if ((ld32(self + S::kEventBits) & S::kEventEnd) != 0) {
      c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
      c.ret(8);
      return;
    }
    c.icall_this(site(9), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(10), guest_addr::CharacterB_StickMoveStep, self, S::kFastRate, S::kFastMin, S::kFastMax, 0u);
    c.icall_this(site(11), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
    // From here each check runs only if none before it has acted, so the order below is the
    // priority and at most one exit is taken per frame.
    bool acted = false;
    c.icall_this(site(12), guest_addr::Character_ReturnToDefaultState, self);
    acted = c.al() != 0;
    if (!acted) {
      c.icall_this(site(13), guest_addr::Character_ApplyQueuedBehaviourState, self);
      acted = c.al() != 0;
    }
    if (!acted) {
      c.icall_this(site(14), guest_addr::Character_CheckStickToState16, self, 1u);
      acted = c.al() != 0;
    }
    if (!acted) {
      c.icall_this(site(15), guest_addr::Character_CheckState5Trigger, self, 10u);
      acted = c.al() != 0;
    }
    if (!acted) {
      c.icall_this(site(16), guest_addr::Character_TryAction0ToState8, self, 1u);
      acted = c.al() != 0;
    }
    if (!acted) {
      // Unlike the checks above, this one and the two after it only report, so the state change is
      // made here.
      c.icall_this(site(17), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
      if (c.al() != 0) {
        c.icall_this(site(18), guest_addr::Character_SetBehaviourState, self, 78u, 0u, 0u);
        acted = true;
      }
    }
    if (!acted) {
      c.icall_this(site(19), guest_addr::Character_WasAction1Pressed, self);
      if (c.al() != 0) {
        c.icall_this(site(20), guest_addr::Character_SetBehaviourState, self, 81u, 0u, 0u);
        acted = true;
      }
    }
    if (!acted) {
      // The last check, so its outcome need not be recorded in acted.
      c.icall_this(site(21), guest_addr::Character_TestPoint10000010, self, 1u);
      if (c.al() != 0) c.icall_this(site(22), guest_addr::Character_SetBehaviourState, self, 32u, 0u, 0u);
    }
  }
  c.ret(8);
}
