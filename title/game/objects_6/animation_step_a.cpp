// The animated family's behaviour step A: the goal vector, the timed effect and the early hooks,
// then a reaction to the animation now playing, chosen through the title's tables, and the
// home-range clamp.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/behaviour_steps.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_6.h"

namespace {

// The case bodies of the step, as offsets into it.
constexpr uint32_t kStepASlot126 = 0x14C;
// Each value is the distance of a case body from the step's own guest address and must match what
// the jump tables hold. The switch compares these distances.
constexpr uint32_t kStepAHitEvent = 0x163;
constexpr uint32_t kStepATurnUp = 0x222;
constexpr uint32_t kStepAStepEvent = 0x25B;
constexpr uint32_t kStepASlot157 = 0x2C3;
constexpr uint32_t kStepASlot155 = 0x2DA;
constexpr uint32_t kStepAPointReaction = 0x30F;
constexpr uint32_t kStepAWatch = 0x40F;
constexpr uint32_t kStepAPeekResume = 0x551;
constexpr uint32_t kStepASlot161 = 0x58E;
constexpr uint32_t kStepARandomWait = 0x5AA;
constexpr uint32_t kStepATurn = 0x65E;
constexpr uint32_t kStepASlot156 = 0x709;
constexpr uint32_t kStepASlot59 = 0x725;
constexpr uint32_t kStepAResume = 0x73C;
constexpr uint32_t kStepADefault = 0x74A;
constexpr uint32_t kStepASecondLast = 0xE2;
// Guest memory is little-endian, so this is bit 0x02 of the byte +1347, which the setters for
// +1312 and +1316 turn on. The next constant is bit 0x80 of the same byte, set by
// GameObjectP_RequestAnim03C.
constexpr uint16_t kStepASlot150Bit = 0x0200;   // bit 9 of +1346
constexpr uint16_t kStepASlot151Bit = 0x8000;   // bit 15 of +1346
// This bit survives the setters' usual mask 0xAF on +1348; GameObjectP_RequestAnim13E is the
// setter that clears it alone.
constexpr uint8_t kStepAAccent = 0x20;          // bit 5 of +1348
constexpr uint32_t kStepAPointBit = 0x8;        // bit 3 of +952
// The same bit as 0x1000 of the halfword +1346, which GameObjectP_StepAnim1300 tests to choose its
// animation. Setters that keep 0x70 preserve it.
constexpr uint8_t kStepATurnedBit = 0x10;       // bit 4 of +1347
constexpr uint32_t kStepAMode = 2;
constexpr uint32_t kStepACharacterMask = 0x203;

}  // namespace

// Each case that breaks out of the switch ends in the home-range clamp; a hook that takes over and
// the generic jump both skip it. The guest local g is released on every exit before the return or
// jump. Site numbers run on through the helpers, which use up several each, so a new call must not
// reuse one.
GUEST_FUNCTION(0x88390, GameObjectP_AnimationStepA) {
  uint32_t self = c.g_ecx;
  GuestLocal g(c, Vec4::kSize);
  c.vcall(site(1), self, AnimObj::kSlotGoal, g.addr());
  steps_effect(c, site(2), self);  // sites 2, 3
  // A true result means a hook has dealt with this step, so neither the reaction nor the clamp
  // runs.
  if (steps_hooks(c, site(4), self)) {  // sites 4 .. 6
    g.release();
    c.ret(0);
    return;
  }
  // Read after the hooks, so a change they made to the current animation counts in the choice
  // below.
  uint32_t a = ld32(self + AnimObj::kCurrentAnimation);
  uint32_t target;
  // One animation ID bypasses the tables and goes straight to the turn body.
  if (a == StepDispatch::kDirect) {
    target = guest_addr::GameObjectP_AnimationStepA + kStepATurn;
  } else {
    // The lookup yields a full guest address, or 0 for an animation without an entry, which is
    // then sent to the default body.
    target = steps_case_address(a, guest_data::GameObjectP_AnimationStepA_JumpTable,
                                guest_data::GameObjectP_AnimationStepA_CaseIndex,
                                guest_data::GameObjectP_AnimationStepA_JumpTableB,
                                guest_data::GameObjectP_AnimationStepA_CaseIndexB, kStepASecondLast);
    if (target == 0) target = guest_addr::GameObjectP_AnimationStepA + kStepADefault;
  }
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  // The event is read afresh at each use, because the peek and the virtual calls may change the
  // field in between.
  auto event = [&]() { return ld32(self + AnimObj::kEventId); };
  // Subtracting the step's address turns the target into an offset: a target of base + 0x163
  // selects the hit event. An address below the base wraps to a large unsigned number and falls to
  // the generic jump.
  switch (target - guest_addr::GameObjectP_AnimationStepA) {
    case kStepASlot126: c.vcall(site(7), self, AnimObj::kSlot126); break;
    case kStepAHitEvent:
      steps_peek(c, site(8), self);
      if (event() != AnimObj::kEventHit) break;
      c.vcall(site(9), self, AnimObj::kSlotQuery182, g.addr());
      if (c.g_eax != 0) {
        c.icall_this(site(10), guest_addr::Object_ClearTargetMode, self);
        c.vcall(site(11), self, AnimObj::kSlot150, 0u);
        break;
      }
      // The answer is an unsigned number: 3 or more leaves through slot 133 with 2.0, while 0 to 2
      // moves on to query 177. There 3 or more gives slot 133 with 0.0, and a smaller answer
      // resumes.
      c.vcall(site(12), self, AnimObj::kSlotQuery179, g.addr(), 1.0f);
      if (c.g_eax > 2) {
        c.vcall(site(13), self, AnimObj::kSlot133, 2.0f);
        break;
      }
      c.vcall(site(14), self, AnimObj::kSlotQuery177, g.addr(), 1.0f);
      if (c.g_eax <= 2) {
        c.vcall(site(15), self, AnimObj::kSlotResume, StepDispatch::kResume);
      } else {
        c.vcall(site(16), self, AnimObj::kSlot133, 0.0f);
      }
      break;
    case kStepATurnUp:
      // The factor grows by a fixed amount per step while it is below the limit. The test precedes
      // the addition, so the last addition may end above the limit.
      if (ldf32(self + AnimObj::kTurnFactor) < ldf32(guest_data::FloatOne))
        stf32(self + AnimObj::kTurnFactor,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AnimObj::kTurnFactor)) +
                                         ldf32(guest_data::Float_2F0AA4))));
      c.icall_this(site(17), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    case kStepAStepEvent:
      c.icall_this(site(18), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
      if (event() == AnimObj::kEventStep) {
        uint16_t bits = ld16(self + AnimObj::kState1346);
        // Bit 9 wins when both bits are set: 0x8200 goes to slot 150, 0x8000 to slot 151, and
        // neither bit to slot 137.
        if ((bits & (kStepASlot150Bit | kStepASlot151Bit)) == 0) {
          c.vcall(site(19), self, AnimObj::kSlot137);
        } else if ((bits & kStepASlot150Bit) != 0) {
          c.vcall(site(20), self, AnimObj::kSlot150, 0u);
        } else {
          c.vcall(site(21), self, AnimObj::kSlot151, 0u);
        }
        // Cleared after the slot call, so the handler still finds the event in place, and the same
        // event is not handled again on the next step.
        st32(self + AnimObj::kEventId, 0);
      }
      c.icall_this(site(22), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    case kStepASlot157: c.vcall(site(23), self, AnimObj::kSlot157); break;
    case kStepASlot155: c.vcall(site(24), self, AnimObj::kSlot155); break;
    case kStepAPointReaction:
      // A yes from the query takes slot 131 and leaves a step event pending; only the other branch
      // consumes it.
      steps_vcall_goal_value(c, site(25), self, AnimObj::kSlotQuery184, g.addr());
      if (c.al() != 0) {
        c.vcall(site(26), self, AnimObj::kSlot131);
      } else if (event() == AnimObj::kEventStep) {
        if ((ld8(self + AnimObj::kState1348) & kStepAAccent) != 0) c.vcall(site(27), self, AnimObj::kSlot140, -1.0f);
        st32(self + AnimObj::kEventId, 0);
      }
      // Tested independently of the query above, with the event read again. The object bit, the
      // event and a large enough value at +1452 must all hold.
      if ((ld32(self + AnimObj::kObjectBits) & kStepAPointBit) != 0 && event() == AnimObj::kEventPoint &&
          static_cast<double>(ldf32(self + AnimObj::kRandomValue)) >= static_cast<double>(ldf32(guest_data::FloatTen))) {
        // Both guest locals live only in this block, so they are gone from the guest stack before
        // the movement calls that follow.
        GuestLocal p(c, AttachmentTransform::kSize);
        GuestLocal v(c, Vec4::kSize);
        c.icall_this(site(28), guest_addr::SceneObject_QueryAttachments, scene, AnimObj::kModelPoint, p.addr(),
                     static_cast<uint32_t>(0x10), 0u);
        // The transform is used only after a nonzero answer. Its position is copied into a
        // separate vector, whose address goes to the slot.
        if (c.g_eax != 0) {
          guest_copy(v.addr(), p + AttachmentTransform::kPosition, Vec4::kSize);
          c.vcall(site(29), self, AnimObj::kSlotPointReaction, v.addr(), StepDispatch::kPointReach);
        }
      }
      c.icall_this(site(30), guest_addr::GameObject_ApplyModelDeltaFull, self, 3u);
      c.icall_this(site(31), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    // Two stages: the watch checks may end the case early through slot 133 or slot 148, and when
    // none does, a step event is handled below. Turning the watch off skips only the first stage.
    case kStepAWatch: {
      steps_peek(c, site(32), self);
      bool watch = true;
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      // Without an active character the flag test is skipped and the watch stays on.
      if (ch != 0) {
        c.icall_this(site(33), guest_addr::Character_TestFlags, ch, kStepACharacterMask);
        if (c.g_eax != 0) watch = false;
      }
      if (watch && ldf32(self + AnimObj::kRandomValue) <= ldf32(guest_data::Float_30039C)) watch = false;
      if (watch) {
        c.vcall(site(34), self, AnimObj::kSlotQuery179, g.addr(), 1.0f);
        if (c.g_eax > 2) {
          c.vcall(site(35), self, AnimObj::kSlot133, 2.0f);
          break;
        }
        c.vcall(site(36), self, AnimObj::kSlotQuery177, g.addr(), 1.0f);
        if (c.g_eax > 2) {
          c.vcall(site(37), self, AnimObj::kSlot133, 0.0f);
          break;
        }
        // The cooldown is updated only in this mode and only when both queries answered 2 or less.
        // Slot 148 then also needs the timer and the area test to answer exactly 1.
        if (ld32(self + AnimObj::kMode) == kStepAMode) {
          c.icall_this(site(38), guest_addr::CountdownTimer_Update, self + AnimObj::kCooldown);
          if (c.al() == 1) {
            // The goal is passed here as four words by value, whereas the queries receive its
            // address.
            c.icall_this(site(39), guest_addr::GameObject_TestPositionInArea, self, ld32(g + Vec4::kX),
                         ld32(g + Vec4::kY), ld32(g + Vec4::kZ), ld32(g + Vec4::kW));
            if (c.al() == 1) {
              c.icall_this(site(40), guest_addr::Object_ClearTargetMode, self);
              c.vcall(site(41), self, AnimObj::kSlot148);
              break;
            }
          }
        }
      }
      if (event() != AnimObj::kEventStep) break;
      c.vcall(site(42), self, AnimObj::kSlotQuery180, g.addr());
      // The limit is lower than in the watch checks: an answer of 2 already goes to slot 133, this
      // time with 5.0.
      if (c.g_eax > 1) {
        c.vcall(site(43), self, AnimObj::kSlot133, 5.0f);
        break;
      }
      c.icall_this(site(44), guest_addr::GameObjectP_UpdateTargetInReach, self, g.addr());
      // Resumes only when the reach update answers no; on a yes the current animation simply goes
      // on.
      if (c.al() == 0) c.vcall(site(45), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    }
    case kStepAPeekResume:
      steps_peek(c, site(46), self);
      if (event() == AnimObj::kEventStep) c.vcall(site(47), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    case kStepASlot161: c.vcall(site(48), self, AnimObj::kSlot161, g.addr()); break;
    case kStepARandomWait:
      // The model delta is applied on every step of this animation, while the rest waits for the
      // turn event.
      c.icall_this(site(49), guest_addr::GameObject_ApplyModelDeltaFull, self, 3u);
      if (event() != AnimObj::kEventTurn) break;
      steps_vcall_goal_value(c, site(50), self, AnimObj::kSlotQuery184, g.addr());
      if (c.al() != 0) {
        c.vcall(site(51), self, AnimObj::kSlot131);
        // The event is consumed on this path too, but the wait timer keeps its old contents.
        st32(self + AnimObj::kEventId, 0);
        break;
      }
      c.vcall(site(52), self, AnimObj::kSlotResume, StepDispatch::kResume);
      c.icall_this(site(53), guest_addr::Random_Float, guest_data::GameRandomSeed);
      // The new wait is FloatFour plus a random share of Float_30ABEC, so a draw of 0 gives
      // FloatFour itself. The draw is returned on the floating-point stack and must be popped
      // exactly once. Setting the timer after the resume call lets this wait replace one the
      // resume may have set.
      stf32(self + AnimObj::kWaitTimer + CountdownTimer::kRemaining,
            static_cast<float>(c.fprec(
                static_cast<double>(ldf32(guest_data::FloatFour)) +
                c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_30ABEC)), c.fpop()))));
      // The clock is stored together with the remaining time, so the countdown is measured from
      // now and not from an older reading.
      st32(self + AnimObj::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      st32(self + AnimObj::kEventId, 0);
      break;
    case kStepATurn:
      if (event() == AnimObj::kEventTurn) {
        if (ldf32(self + AnimObj::kTurnFactor) < ldf32(guest_data::FloatSixTenths)) {
          c.icall_this(site(54), guest_addr::GameObject_NotifyCameraOwner, self, AnimObj::kCameraNotice);
          c.vcall(site(55), self, AnimObj::kSlot150, 0u);
        } else {
          // Set before the resume call, so the code it runs already sees the turned bit.
          st8(self + AnimObj::kState1347, static_cast<uint8_t>(ld8(self + AnimObj::kState1347) | kStepATurnedBit));
          c.vcall(site(56), self, AnimObj::kSlotResume, StepDispatch::kResume);
        }
      }
      // A separate check made on every step, with the factor read again after the calls above.
      // Only the peek depends on the point event; the effect and the point update run whenever the
      // factor is above the limit.
      if (ldf32(self + AnimObj::kTurnFactor) > ldf32(guest_data::FloatOneAndHalf)) {
        if (event() == AnimObj::kEventPoint) steps_peek(c, site(57), self);
        c.vcall(site(58), self, AnimObj::kSlotEffect, AnimObj::kEffectMessage, 0u);
        c.icall_this(site(59), guest_addr::GameObject_UpdatePoint41, self, AnimObj::kCameraNotice);
      }
      c.icall_this(site(60), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
      break;
    case kStepASlot156: c.vcall(site(61), self, AnimObj::kSlot156, g.addr()); break;
    case kStepASlot59: c.vcall(site(62), self, AnimObj::kSlot59); break;
    case kStepAResume:
      // Unlike the peek-and-resume case, this one tests the event as it stands, without a peek
      // first.
      if (event() == AnimObj::kEventStep) c.vcall(site(63), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    // Also reached for animations the tables do not cover. The default slot runs first and the
    // resume follows whatever it did.
    case kStepADefault:
      c.vcall(site(64), self, AnimObj::kSlotDefault);
      c.vcall(site(65), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    default:
      // A table word that names none of the step's bodies: the generic indirect jump.
      g.release();
      // The jump target expects the object in ecx, which the calls above may have changed. There
      // is no return here, because the target takes over this call's frame and returns in its
      // place.
      c.g_ecx = self;
      c.ijump(target);
      return;
  }
  c.icall_this(site(66), guest_addr::GameObjectP_ClampToHomeRange, self);
  g.release();
  c.ret(0);
}
