// The animated family's behaviour step B: the prologue of step A, then a reaction to the
// animation now playing through the title's second pair of tables: waypoint choices, root-motion
// moves and hand-overs to the class (no home-range clamp).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/behaviour_steps.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"

namespace {

// The case bodies of the step, as offsets into it.
constexpr uint32_t kStepBSlot126 = 0x14C;
// These offsets must equal the guest table words minus the step's start address, because the
// switch compares against them. A word with no match here is treated as an outside jump.
constexpr uint32_t kStepBHitEvent = 0x15C;
constexpr uint32_t kStepBTarget = 0x257;
constexpr uint32_t kStepBTurnEvents = 0x2E8;
constexpr uint32_t kStepBTurnHold = 0x351;
constexpr uint32_t kStepBSlot155 = 0x3BE;
constexpr uint32_t kStepBSlot157 = 0x3CE;
constexpr uint32_t kStepBWaypoint = 0x3FC;
constexpr uint32_t kStepBWaypointB = 0x503;
constexpr uint32_t kStepBWatch = 0x5C6;
constexpr uint32_t kStepBPeekResume = 0x72F;
constexpr uint32_t kStepBSlot161 = 0x765;
constexpr uint32_t kStepBSlot160 = 0x77A;
constexpr uint32_t kStepBTurn = 0x78A;
constexpr uint32_t kStepBSlot59 = 0x848;
constexpr uint32_t kStepBSlot156 = 0x858;
constexpr uint32_t kStepBSlot158 = 0x86D;
constexpr uint32_t kStepBResume = 0x87D;
constexpr uint32_t kStepBDefault = 0x88B;
constexpr uint32_t kStepBSecondLast = 0xE2;
// The mask is 16 bits wide but the field is read and written as a byte, which works because bit 7
// lies in the low byte.
constexpr uint16_t kStepBPending = 0x80;          // bit 7 of +1348
constexpr uint32_t kStepBAsk184 = 0x100;          // bit 8 of +952
constexpr uint32_t kStepBPointBit = 0x8;          // bit 3 of +952
constexpr uint8_t kStepBPathMark = 0x01;          // bit 0 of +560
constexpr uint8_t kStepBTurnedBit = 0x10;         // bit 4 of +1347
// Bit 11 of the little-endian word at +1346 is bit 3 of the byte at +1347, next to the turned bit
// (bit 4). Setting one leaves the other untouched.
constexpr uint16_t kStepBSlot152Bit = 0x0800;     // bit 11 of +1346
constexpr uint32_t kStepBCharacterMask = 0x203;

// The point reaction of the waypoint handler: slot 168 at the model point 0x1000002F.
void step_b_point_reaction(GuestContext& c, uint32_t ret_query, uint32_t ret_slot, uint32_t self) {
  // The comparison is written as a negated >=, so a value equal to the limit reacts and a NaN
  // returns early.
  if ((ld32(self + AnimObj::kObjectBits) & kStepBPointBit) == 0 || ld32(self + AnimObj::kEventId) != AnimObj::kEventPoint ||
      !(static_cast<double>(ldf32(self + AnimObj::kRandomValue)) >= static_cast<double>(ldf32(guest_data::FloatTen))))
    return;
  GuestLocal p(c, AttachmentTransform::kSize);
  GuestLocal v(c, Vec4::kSize);
  c.icall_this(ret_query, guest_addr::SceneObject_QueryAttachments, ld32(self + AnimObj::kSceneObject),
               AnimObj::kModelPoint, p.addr(), static_cast<uint32_t>(0x10), 0u);
  // A zero answer from the query skips the reaction, so the transform buffer is read only after a
  // successful query. Slot 168 gets a separate copy of the position and not the whole transform.
  if (c.g_eax != 0) {
    guest_copy(v.addr(), p + AttachmentTransform::kPosition, Vec4::kSize);
    c.vcall(ret_slot, self, AnimObj::kSlotPointReaction, v.addr(), StepDispatch::kPointReach);
  }
}

// The next waypoint and the bearing code handed to slot 136.
void step_b_pick(GuestContext& c, uint32_t ret, uint32_t self) {
  // Takes three consecutive call sites starting at ret, so a caller passing site(24) must continue
  // at 27.
  c.icall_this(ret, guest_addr::GameObjectP_PickWaypoint, self);
  c.icall_this(ret + 1, guest_addr::GameObjectP_ClassifyTargetBearing, self);
  // The bearing code comes back on the x87 stack. The pop keeps that stack balanced, and the value
  // is narrowed to float before being passed on.
  float code = static_cast<float>(c.fpop());
  c.vcall(ret + 2, self, AnimObj::kSlotBearing, code);
}

// Slot 184 with the goal by value, or else the timed flag.
bool step_b_ready(GuestContext& c, uint32_t ret, uint32_t self, uint32_t g) {
  // The timed flag is checked only when slot 184 says no. Both answers are taken from the low byte
  // of eax, so 0x100 counts as no.
  steps_vcall_goal_value(c, ret, self, AnimObj::kSlotQuery184, g);
  if (c.al() != 0) return true;
  c.icall_this(ret + 1, guest_addr::GameObjectP_CheckTimedFlag, self);
  return c.al() != 0;
}

}  // namespace

// Works on the object in ecx. It fetches the goal vector into a guest stack local, runs the effect
// and hook prologue, turns the current animation into a handler address and switches on that
// address's offset. Handlers leave with break and share one exit, so a break in the middle skips
// the moves at a handler's end.
GUEST_FUNCTION(0x88CB0, GameObjectP_AnimationStepB) {
  uint32_t self = c.g_ecx;
  GuestLocal g(c, Vec4::kSize);
  c.vcall(site(1), self, AnimObj::kSlotGoal, g.addr());
  steps_effect(c, site(2), self);  // sites 2, 3
  if (steps_hooks(c, site(4), self)) {  // sites 4 .. 6
    // The goal vector has to be released by hand ahead of each way out (hook exit, normal end and
    // outside jump), so the guest stack is back in place when control leaves.
    g.release();
    c.ret(0);
    return;
  }
  // Read after the goal, effect and hook calls, so an animation changed by one of them is the one
  // dispatched.
  uint32_t a = ld32(self + AnimObj::kCurrentAnimation);
  uint32_t target;
  // This animation goes straight to the turn handler without consulting the tables.
  if (a == StepDispatch::kDirect) {
    target = guest_addr::GameObjectP_AnimationStepB + kStepBTurn;
  } else {
    target = steps_case_address(a, guest_data::GameObjectP_AnimationStepB_JumpTable,
                                guest_data::GameObjectP_AnimationStepB_CaseIndex,
                                guest_data::GameObjectP_AnimationStepB_JumpTableB,
                                guest_data::GameObjectP_AnimationStepB_CaseIndexB, kStepBSecondLast);
    // Zero stands for an animation the lookup found no handler for. It becomes the default body
    // here, before the subtraction in the switch.
    if (target == 0) target = guest_addr::GameObjectP_AnimationStepB + kStepBDefault;
  }
  // Reads the field afresh at each use, because handlers clear it and the slots they call may
  // change it between two checks.
  auto event = [&]() { return ld32(self + AnimObj::kEventId); };
  // Handlers call this after their slot calls, so an event id stored during such a call is wiped
  // as well.
  auto consume = [&]() { st32(self + AnimObj::kEventId, 0); };
  auto mark_path = [&]() {
    st8(self + AnimObj::kTargetFlags, static_cast<uint8_t>(ld8(self + AnimObj::kTargetFlags) | kStepBPathMark));
  };
  // The subtraction is unsigned: a target below the step wraps to a huge offset and reaches the
  // default label like any other foreign address.
  switch (target - guest_addr::GameObjectP_AnimationStepB) {
    case kStepBSlot126: c.vcall(site(7), self, AnimObj::kSlot126); break;
    case kStepBSlot155: c.vcall(site(8), self, AnimObj::kSlot155); break;
    case kStepBSlot157: c.vcall(site(9), self, AnimObj::kSlot157); break;
    case kStepBSlot161: c.vcall(site(10), self, AnimObj::kSlot161, g.addr()); break;
    case kStepBSlot160: c.vcall(site(11), self, AnimObj::kSlot160); break;
    case kStepBSlot59: c.vcall(site(12), self, AnimObj::kSlot59); break;
    case kStepBSlot156: c.vcall(site(13), self, AnimObj::kSlot156, g.addr()); break;
    case kStepBSlot158: c.vcall(site(14), self, AnimObj::kSlot158); break;
    // The peek runs on each pass and the rest waits for the hit event. Say query 179 gives 2, the
    // reach test passes, 182 gives 0 and 177 gives 2: no branch has fired, so the pending bit
    // decides between a new waypoint and a resume.
    case kStepBHitEvent:
      steps_peek(c, site(15), self);
      if (event() != AnimObj::kEventHit) break;
      c.vcall(site(16), self, AnimObj::kSlotQuery179, g.addr(), 1.0f);
      if (c.g_eax > 2) {
        c.vcall(site(17), self, AnimObj::kSlot133, 2.0f);
        break;
      }
      // Query 182 is asked only with a target in reach. If either test fails, control falls
      // through to query 177.
      c.icall_this(site(18), guest_addr::GameObjectP_UpdateTargetInReach, self, g.addr());
      if (c.al() != 0) {
        c.vcall(site(19), self, AnimObj::kSlotQuery182, g.addr());
        if (c.g_eax != 0) {
          c.icall_this(site(20), guest_addr::Object_ClearTargetMode, self);
          c.vcall(site(21), self, AnimObj::kSlot148);
          break;
        }
      }
      c.vcall(site(22), self, AnimObj::kSlotQuery177, g.addr(), 1.0f);
      if (c.g_eax > 2) {
        c.vcall(site(23), self, AnimObj::kSlot133, 0.0f);
        break;
      }
      if ((ld8(self + AnimObj::kState1348) & kStepBPending) != 0) {
        // Cleared before the pick, so one pending mark yields one waypoint, and a mark set again
        // during the pick survives.
        st8(self + AnimObj::kState1348, static_cast<uint8_t>(ld8(self + AnimObj::kState1348) & ~kStepBPending));
        step_b_pick(c, site(24), self);  // sites 24 .. 26
        break;
      }
      c.vcall(site(27), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    case kStepBTarget:
      // With a target pointer the slot receives the address of the point inside the object, and a
      // step event is then ignored, though it is left in place.
      if (ld32(self + AnimObj::kTargetPointer) != 0) {
        c.vcall(site(28), self, AnimObj::kSlotTargetStep, self + AnimObj::kTargetPoint);
      } else if (event() == AnimObj::kEventStep) {
        c.vcall(site(29), self, AnimObj::kSlotAnnounce, 1.0f);
      }
      if ((ld32(self + AnimObj::kObjectBits) & kStepBAsk184) != 0) {
        steps_vcall_goal_value(c, site(30), self, AnimObj::kSlotQuery184, g.addr());
        // Unlike in the waypoint handlers, slot 131 does not end this one: the turn and the move
        // below still run.
        if (c.al() != 0) c.vcall(site(31), self, AnimObj::kSlot131);
      }
      c.icall_this(site(32), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
      c.icall_this(site(33), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    case kStepBTurnEvents:
      c.icall_this(site(34), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
      if (event() == AnimObj::kEventTurn) {
        mark_path();
        c.vcall(site(35), self, AnimObj::kSlotBearing, -1.0f);
        consume();
      }
      // A turn event handled just above has been zeroed by now, so this check sees the cleared id
      // and not the original one.
      if (event() == AnimObj::kEventAlt) {
        mark_path();
        c.vcall(site(36), self, AnimObj::kSlot138);
        consume();
      }
      c.icall_this(site(37), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    case kStepBTurnHold:
      if (event() == AnimObj::kEventTurn) {
        // Below the limit the hold ends through slot 138 followed by the move. At or above it, a
        // pending waypoint gets the first say and a resume comes second.
        if (ldf32(self + AnimObj::kTurnFactor) < ldf32(guest_data::FloatSixTenths)) {
          c.vcall(site(38), self, AnimObj::kSlot138);
          c.icall_this(site(39), guest_addr::GameObject_MoveLocalAndSnap, self);
          break;
        }
        // -1 marks that no waypoint is pending. If slot 174 accepts the waypoint, the break also
        // skips the closing move.
        if (static_cast<int32_t>(ld32(self + AnimObj::kPendingWaypoint)) != -1) {
          c.vcall(site(40), self, AnimObj::kSlot174);
          if (c.al() != 0) break;
        }
        c.vcall(site(41), self, AnimObj::kSlotResume, StepDispatch::kResume);
      }
      c.icall_this(site(42), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    case kStepBWaypoint:
      // Being ready ends the handler at once: the event stays unconsumed and the model delta is
      // not applied.
      if (step_b_ready(c, site(43), self, g.addr())) {  // sites 43, 44
        c.vcall(site(45), self, AnimObj::kSlot131);
        break;
      }
      if (event() == AnimObj::kEventStep) {
        // The wait timer is updated on step events alone, not on each pass. The event is consumed
        // whether or not the timer led to a pick.
        c.icall_this(site(46), guest_addr::CountdownTimer_Update, self + AnimObj::kWaitTimer);
        if (c.al() != 0) step_b_pick(c, site(47), self);  // sites 47 .. 49
        consume();
      }
      step_b_point_reaction(c, site(50), site(51), self);
      c.icall_this(site(52), guest_addr::GameObject_ApplyModelDeltaFull, self, 3u);
      break;
    case kStepBWaypointB:
      // Called ahead of the readiness check, so it happens even when the handler is about to leave
      // through slot 131.
      c.vcall(site(53), self, AnimObj::kSlot167);
      if (step_b_ready(c, site(54), self, g.addr())) {  // sites 54, 55
        c.vcall(site(56), self, AnimObj::kSlot131);
        break;
      }
      if (event() == AnimObj::kEventStep) {
        c.vcall(site(57), self, AnimObj::kSlotResume, StepDispatch::kResume);
        // Zeroed after the resume call, so the count ends at 0 whatever that call left there.
        st32(self + AnimObj::kRepeatCount, 0);
        consume();
      }
      if (event() == AnimObj::kEventTurn) {
        step_b_pick(c, site(58), self);  // sites 58 .. 60
        consume();
      }
      c.icall_this(site(61), guest_addr::GameObject_ApplyModelDeltaFull, self, 3u);
      break;
    case kStepBWatch: {
      steps_peek(c, site(62), self);
      bool watch = true;
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      // Without an active character the flag test is skipped and watching stays on, so a null
      // pointer is not handed to the test.
      if (ch != 0) {
        c.icall_this(site(63), guest_addr::Character_TestFlags, ch, kStepBCharacterMask);
        if (c.g_eax != 0) watch = false;
      }
      // The value must exceed the threshold: an equal value or a NaN turns watching off. Only the
      // queries are skipped then; the event part below still runs.
      if (watch && !(ldf32(self + AnimObj::kRandomValue) > ldf32(guest_data::Float_30039C))) watch = false;
      if (watch) {
        c.vcall(site(64), self, AnimObj::kSlotQuery179, g.addr(), 1.0f);
        if (c.g_eax > 2) {
          c.vcall(site(65), self, AnimObj::kSlot133, 2.0f);
          break;
        }
        c.vcall(site(66), self, AnimObj::kSlotQuery177, g.addr(), 1.0f);
        if (c.g_eax > 2) {
          c.vcall(site(67), self, AnimObj::kSlot133, 0.0f);
          break;
        }
        // The cooldown is updated only when watching is on and both queries stayed at 2 or less,
        // so it stands still on other passes.
        c.icall_this(site(68), guest_addr::CountdownTimer_Update, self + AnimObj::kCooldown);
        if (c.al() != 0) {
          // The goal goes by value as four raw words, which keeps the float bits unchanged.
          c.icall_this(site(69), guest_addr::GameObject_TestPositionInArea, self, ld32(g + Vec4::kX),
                       ld32(g + Vec4::kY), ld32(g + Vec4::kZ), ld32(g + Vec4::kW));
          if (c.al() != 0) {
            c.vcall(site(70), self, AnimObj::kSlotQuery182, g.addr());
            if (c.g_eax != 0) {
              c.icall_this(site(71), guest_addr::Object_ClearTargetMode, self);
              c.vcall(site(72), self, AnimObj::kSlot148);
              break;
            }
            c.vcall(site(73), self, AnimObj::kSlotQuery178, g.addr(), 1.0f);
            if (c.g_eax != 0) {
              c.vcall(site(74), self, AnimObj::kSlot133, 1.0f);
              break;
            }
          }
        }
      }
      // Reached when watching is off or when no query above took a branch. Here the limit is
      // lower: an answer of 2 already leads to slot 133. The event is not consumed.
      if (event() == AnimObj::kEventStep) {
        c.vcall(site(75), self, AnimObj::kSlotQuery180, g.addr());
        if (c.g_eax > 1) {
          c.vcall(site(76), self, AnimObj::kSlot133, 5.0f);
          break;
        }
        c.icall_this(site(77), guest_addr::GameObjectP_UpdateTargetInReach, self, g.addr());
        if (c.al() == 0) c.vcall(site(78), self, AnimObj::kSlot132);
      }
      c.icall_this(site(79), guest_addr::GameObject_ApplyModelDeltaFull, self, 3u);
      break;
    }
    case kStepBPeekResume:
      steps_peek(c, site(80), self);
      if (event() == AnimObj::kEventStep) c.vcall(site(81), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    case kStepBTurn:
      // Two independent parts share the turn factor. With a turn event, 0.5 notifies the camera
      // owner, 1.0 sets the turned bit and resumes, and 2.0 does the latter and also sends the
      // effect below. The root-motion move closes all three cases.
      if (event() == AnimObj::kEventTurn) {
        if (ldf32(self + AnimObj::kTurnFactor) < ldf32(guest_data::FloatSixTenths)) {
          c.icall_this(site(82), guest_addr::GameObject_NotifyCameraOwner, self, AnimObj::kCameraNotice);
          if ((ld16(self + AnimObj::kState1346) & kStepBSlot152Bit) != 0) {
            c.vcall(site(83), self, AnimObj::kSlot152);
          } else {
            c.vcall(site(84), self, AnimObj::kSlot150, 0u);
          }
        } else {
          st8(self + AnimObj::kState1347, static_cast<uint8_t>(ld8(self + AnimObj::kState1347) | kStepBTurnedBit));
          c.vcall(site(85), self, AnimObj::kSlotResume, StepDispatch::kResume);
        }
      }
      // The factor and the event are read again, so changes made by the slot calls above count in
      // this part.
      if (ldf32(self + AnimObj::kTurnFactor) > ldf32(guest_data::FloatOneAndHalf)) {
        if (event() == AnimObj::kEventPoint) steps_peek(c, site(86), self);
        c.vcall(site(87), self, AnimObj::kSlotEffect, AnimObj::kEffectMessage, 0u);
        c.icall_this(site(88), guest_addr::GameObject_UpdatePoint41, self, AnimObj::kCameraNotice);
      }
      c.icall_this(site(89), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
      break;
    case kStepBResume:
      if (event() == AnimObj::kEventStep) c.vcall(site(90), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    case kStepBDefault:
      // Needs no event: both slots are called on each pass that lands here, the default slot ahead
      // of the resume.
      c.vcall(site(91), self, AnimObj::kSlotDefault);
      c.vcall(site(92), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    default:
      // A table word that names none of the step's bodies: the generic indirect jump.
      g.release();
      // The jump target expects the object in ecx, which earlier calls may have overwritten. There
      // is no ret here because the target takes over the return to the caller.
      c.g_ecx = self;
      c.ijump(target);
      return;
  }
  g.release();
  c.ret(0);
}
