// Three behaviour methods of the animated family: the reaction to the animation event of the
// frame (a case per animation through the title's tables), the pursuit of a target point, and
// the spawn-event step that creates objects at a model point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/behaviour_steps.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"

namespace {

// The cases of the animation-event step, as offsets into it.
constexpr uint32_t kEvSlot126 = 0xA8;
constexpr uint32_t kEvHit = 0xB8;
constexpr uint32_t kEvTurnPath = 0x162;
constexpr uint32_t kEvRandomPath = 0x1BA;
constexpr uint32_t kEvStepPath = 0x271;
constexpr uint32_t kEvSlot155 = 0x2AF;
constexpr uint32_t kEvSlot156 = 0x2BF;
constexpr uint32_t kEvSlot157 = 0x2D4;
constexpr uint32_t kEvTimed = 0x302;
constexpr uint32_t kEvWatch = 0x390;
constexpr uint32_t kEvPeekResume = 0x430;
constexpr uint32_t kEvSlot161 = 0x466;
constexpr uint32_t kEvTurnA = 0x47B;
constexpr uint32_t kEvTurnB = 0x4D2;
constexpr uint32_t kEvSlot160 = 0x575;
constexpr uint32_t kEvSlot59 = 0x585;
constexpr uint32_t kEvSlot159 = 0x595;
constexpr uint32_t kEvResume = 0x5A5;
constexpr uint32_t kEvDefault = 0x5B3;
// Last index the second table covers: 0x090000E4 + 0xC3 = 0x090001A7 is the highest animation with
// an entry of its own, and 0x090001A8 already takes the default case.
constexpr uint32_t kEvSecondLast = 0xC3;
constexpr uint16_t kEvPathMark = 0x0001;        // bit 0 of +560
constexpr uint32_t kEvAsk184 = 0x100;           // bit 8 of +952
constexpr uint8_t kEvSlot152Bit = 0x08;         // bit 3 of +1347
constexpr uint8_t kEvTurnedBit = 0x10;          // bit 4 of +1347

// Bits 0, 1 and 9, handed to Character_TestFlags in one call; a non-zero answer for the active
// character stops the pursuit.
constexpr uint32_t kPursueCharacterMask = 0x203;
// Set when the pursuit is broken off for the active character. A later step that sees the hit
// event with this bit still set resumes at once instead of running its queries.
constexpr uint8_t kPursueLatch = 0x10;          // bit 4 of +1348
// Shares the 16-bit word +560 with the path mark (bit 0) and the home bit (bit 5), so writers must
// keep the other bits. The spawn-event step tests it too.
constexpr uint16_t kPursueTargetBit = 0x10;     // bit 4 of +560
constexpr uint16_t kPursueHomeBit = 0x20;       // bit 5 of +560
constexpr uint32_t kPursueAsk177 = 0x10;        // bit 4 of +952
constexpr uint32_t kPursue181 = 0x20;           // bit 5 of +952
constexpr uint32_t kPursueInArea = 0x400;       // bit 10 of +952
constexpr float kPursue181Range = 1.5f;

constexpr uint32_t kSpawnPointEffect = 0x040000D9u;
constexpr uint32_t kSpawnPointEffectB = 0x0400020Du;
constexpr uint32_t kSpawnFiveBits = 0x40A00000u;  // 5.0 as a float

// The path ending of the event step: along the path by the root motion when the path mark is
// set (true), else the case's alternative (false).
bool event_path_ending(GuestContext& c, uint32_t ret, uint32_t self) {
  // The result tells the caller whether the movement is already done: on false nothing has
  // happened yet and the caller runs its own slots instead.
  if ((ld16(self + AnimObj::kTargetFlags) & kEvPathMark) == 0) return false;
  c.icall_this(ret, guest_addr::GameObjectP_AdvanceOnPathByRootMotion, self, 1u);
  return true;
}

// The closing ending: above the turn limit the effect message and the camera point, then along
// the path by the root motion. Uses the call sites ret .. ret + 3.
void event_closing(GuestContext& c, uint32_t ret, uint32_t self) {
  // Needs a factor strictly above the constant; an equal one goes straight to the path move. The
  // factor is read here, after the case's own slots have run, so a change they make counts.
  if (ldf32(self + AnimObj::kTurnFactor) > ldf32(guest_data::FloatOneAndHalf)) {
    if (ld32(self + AnimObj::kEventId) == AnimObj::kEventPoint) steps_peek(c, ret, self);
    c.vcall(ret + 1, self, AnimObj::kSlotEffect, AnimObj::kEffectMessage, 0u);
    c.icall_this(ret + 2, guest_addr::GameObject_UpdatePoint41, self, AnimObj::kCameraNotice);
  }
  // Runs for every turn factor and, unlike event_path_ending, without asking for the path mark.
  c.icall_this(ret + 3, guest_addr::GameObjectP_AdvanceOnPathByRootMotion, self, 1u);
}

// Sets bit 0 by read-modify-write so that the target and home bits in the same word survive. From
// then on event_path_ending chooses the path move over the case's alternative.
void event_set_path_mark(uint32_t self) {
  st16(self + AnimObj::kTargetFlags, static_cast<uint16_t>(ld16(self + AnimObj::kTargetFlags) | kEvPathMark));
}

// Copies the 16 bytes into the object first and then aims the target pointer at that copy, never
// at the source. The caller's vector may therefore go away after the call, and a second call
// simply replaces the first target.
void pursue_set_target(uint32_t self, uint32_t from) {
  guest_copy(self + AnimObj::kTargetPoint, from, Vec4::kSize);
  st32(self + AnimObj::kTargetPointer, self + AnimObj::kTargetPoint);
}

}  // namespace

// Runs in four stages: slot kSlotGoal gets the local vector g, the hooks may end the step, the
// current animation is turned into a case address, and the case runs. Most cases act only on one
// particular event ID and pick their follow-up slot from query answers. The local g is released
// before each way out, so it must not be used after that.
GUEST_FUNCTION(0x89720, GameObjectP_AnimationEventStep) {
  uint32_t self = c.g_ecx;
  GuestLocal g(c, Vec4::kSize);
  c.vcall(site(1), self, AnimObj::kSlotGoal, g.addr());
  if (steps_hooks(c, site(2), self)) {  // sites 2 .. 4
    g.release();
    c.ret(0);
    return;
  }
  uint32_t a = ld32(self + AnimObj::kCurrentAnimation);
  uint32_t target;
  // This ID has to be caught before the table lookup. steps_case_address would send it to the
  // first table, where 0x090000E0 - 0x09000002 = 0xDE lies beyond the last index 0x71, and it
  // would end in the default case.
  if (a == StepDispatch::kDirect) {
    target = guest_addr::GameObjectP_AnimationEventStep + kEvTurnA;
  } else {
    // Example: animation 0x09000010 reads index byte 0x0E of the first table, and that byte picks
    // the address word. The IDs 0x090000E1 to 0x090000E3 wrap round when the second base is
    // subtracted (0xE1 gives 0xFFFFFFFD), exceed 0xC3 and come back as 0.
    target = steps_case_address(a, guest_data::GameObjectP_AnimationEventStep_JumpTable,
                                guest_data::GameObjectP_AnimationEventStep_CaseIndex,
                                guest_data::GameObjectP_AnimationEventStep_JumpTableB,
                                guest_data::GameObjectP_AnimationEventStep_CaseIndexB, kEvSecondLast);
    if (target == 0) target = guest_addr::GameObjectP_AnimationEventStep + kEvDefault;
  }
  // Reads the event ID afresh at each use, because the virtual calls in between may have changed
  // it.
  auto event = [&]() { return ld32(self + AnimObj::kEventId); };
  // The tables hold full addresses, so the method's own address is taken off first: a word 0xB8
  // past the entry selects kEvHit.
  switch (target - guest_addr::GameObjectP_AnimationEventStep) {
    case kEvSlot126: c.vcall(site(5), self, AnimObj::kSlot126); break;
    case kEvSlot155: c.vcall(site(6), self, AnimObj::kSlot155); break;
    case kEvSlot156: c.vcall(site(7), self, AnimObj::kSlot156, g.addr()); break;
    case kEvSlot157: c.vcall(site(8), self, AnimObj::kSlot157); break;
    case kEvSlot161: c.vcall(site(9), self, AnimObj::kSlot161, g.addr()); break;
    case kEvSlot160: c.vcall(site(10), self, AnimObj::kSlot160); break;
    case kEvSlot59: c.vcall(site(11), self, AnimObj::kSlot59); break;
    case kEvSlot159: c.vcall(site(12), self, AnimObj::kSlot159); break;
    case kEvHit:
      steps_peek(c, site(13), self);
      if (event() != AnimObj::kEventHit) break;
      c.vcall(site(14), self, AnimObj::kSlotQuery182, g.addr());
      // The queries form a ladder in which the first match wins. Slot 182 non-zero leads to slot
      // 150; otherwise slot 179 above 2 leads to slot 133 with 2.0; otherwise slot 177 above 2
      // leads to slot 133 with 0.0, and an answer of 0 to 2 resumes.
      if (c.g_eax != 0) {
        c.icall_this(site(15), guest_addr::Object_ClearTargetMode, self);
        c.vcall(site(16), self, AnimObj::kSlot150, 0u);
        break;
      }
      c.vcall(site(17), self, AnimObj::kSlotQuery179, g.addr(), 1.0f);
      if (c.g_eax > 2) {
        c.vcall(site(18), self, AnimObj::kSlot133, 2.0f);
        break;
      }
      c.vcall(site(19), self, AnimObj::kSlotQuery177, g.addr(), 1.0f);
      if (c.g_eax <= 2) {
        c.vcall(site(20), self, AnimObj::kSlotResume, StepDispatch::kResume);
      } else {
        c.vcall(site(21), self, AnimObj::kSlot133, 0.0f);
      }
      break;
    case kEvTurnPath:
      if (event() != AnimObj::kEventTurn) break;
      if (ldf32(self + AnimObj::kTurnFactor) < ldf32(guest_data::FloatOne)) {
        c.vcall(site(22), self, AnimObj::kSlot137);
      } else {
        c.vcall(site(23), self, AnimObj::kSlotResume, StepDispatch::kResume);
      }
      // Follows both outcomes of the factor test, the resume included. The mark is tested only
      // now, so a mark changed by those slots already counts.
      if (!event_path_ending(c, site(24), self)) c.vcall(site(25), self, AnimObj::kSlot142);
      break;
    case kEvRandomPath:
      // A positive answer calls slot 131 but does not end the case: the event and the path ending
      // below are still handled. The timed case asks the same query and stops there.
      if ((ld32(self + AnimObj::kObjectBits) & kEvAsk184) != 0) {
        steps_vcall_goal_value(c, site(26), self, AnimObj::kSlotQuery184, g.addr());
        if (c.al() != 0) c.vcall(site(27), self, AnimObj::kSlot131);
      }
      if (event() == AnimObj::kEventStep) {
        // The new seed goes back to the shared global before it is used, so the next draw
        // continues the sequence.
        uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
        st32(guest_data::RandomSeed, seed);
        // Consumes the event; otherwise a further step with the same ID still stored would draw
        // another number.
        st32(self + AnimObj::kEventId, 0);
        // Shifting right by one clears the top bit, so the signed conversion cannot go negative:
        // seed 0xFFFFFFFF becomes 0x7FFFFFFF. The product with the scale is the new turn factor.
        stf32(self + AnimObj::kTurnFactor,
              static_cast<float>(
                  c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)),
                              static_cast<double>(ldf32(guest_data::RandomFloatScale)))));
      }
      if (!event_path_ending(c, site(28), self)) {
        c.vcall(site(29), self, AnimObj::kSlot173);
        c.vcall(site(30), self, AnimObj::kSlotAnnounce, 1.0f);
      }
      break;
    case kEvStepPath:
      c.icall_this(site(31), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
      if (event() == AnimObj::kEventStep) {
        // The mark is set before slot 137 runs and the event is cleared after it, so the slot sees
        // the mark in place and the event still stored.
        event_set_path_mark(self);
        c.vcall(site(32), self, AnimObj::kSlot137);
        st32(self + AnimObj::kEventId, 0);
      }
      c.icall_this(site(33), guest_addr::GameObjectP_AdvanceOnPathByRootMotion, self, 0u);
      break;
    case kEvTimed:
      // Either of two checks ends the case through slot 131: this query, which takes the goal by
      // value, or the timed flag. Both come before the event test, so they apply on steps without
      // an event too.
      steps_vcall_goal_value(c, site(34), self, AnimObj::kSlotQuery184, g.addr());
      if (c.al() != 0) {
        c.vcall(site(35), self, AnimObj::kSlot131);
        break;
      }
      c.icall_this(site(36), guest_addr::GameObjectP_CheckTimedFlag, self);
      if (c.al() != 0) {
        c.vcall(site(37), self, AnimObj::kSlot131);
        break;
      }
      if (event() != AnimObj::kEventStep) break;
      // The wait timer is updated on step events only, not on each pass through this case. The
      // event is cleared whether or not the timer answers, so one event gives one update.
      c.icall_this(site(38), guest_addr::CountdownTimer_Update, self + AnimObj::kWaitTimer);
      if (c.al() != 0) {
        event_set_path_mark(self);
        c.vcall(site(39), self, AnimObj::kSlotBearing, -1.0f);
      }
      st32(self + AnimObj::kEventId, 0);
      break;
    case kEvWatch:
      steps_peek(c, site(40), self);
      // Only a random value above the constant lets the two distance-like queries redirect the
      // object to slot 133. At or below it, or when both answers are 2 or less, the case goes on
      // to the event.
      if (ldf32(self + AnimObj::kRandomValue) > ldf32(guest_data::Float_30039C)) {
        c.vcall(site(41), self, AnimObj::kSlotQuery179, g.addr(), 1.0f);
        if (c.g_eax > 2) {
          c.vcall(site(42), self, AnimObj::kSlot133, 2.0f);
          break;
        }
        c.vcall(site(43), self, AnimObj::kSlotQuery177, g.addr(), 1.0f);
        if (c.g_eax > 2) {
          c.vcall(site(44), self, AnimObj::kSlot133, 0.0f);
          break;
        }
      }
      if (event() != AnimObj::kEventStep) break;
      c.icall_this(site(45), guest_addr::GameObjectP_UpdateTargetInReach, self, g.addr());
      if (c.al() == 0) c.vcall(site(46), self, AnimObj::kSlot132);
      break;
    case kEvPeekResume:
      steps_peek(c, site(47), self);
      if (event() == AnimObj::kEventStep) c.vcall(site(48), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    case kEvTurnA:
    // Both turns share all of this except the slot chosen for a low turn factor: B always takes
    // slot 147, A takes slot 152 or 150 by bit 3 of +1347.
    case kEvTurnB: {
      bool turn_a = target - guest_addr::GameObjectP_AnimationEventStep == kEvTurnA;
      if (event() == AnimObj::kEventTurn) {
        // Written as "not less", so a factor equal to the constant also sets the turned bit and
        // resumes.
        if (!(ldf32(self + AnimObj::kTurnFactor) < ldf32(guest_data::FloatSixTenths))) {
          st8(self + AnimObj::kState1347, static_cast<uint8_t>(ld8(self + AnimObj::kState1347) | kEvTurnedBit));
          c.vcall(site(49), self, AnimObj::kSlotResume, StepDispatch::kResume);
        } else {
          c.icall_this(site(50), guest_addr::GameObject_NotifyCameraOwner, self, AnimObj::kCameraNotice);
          if (!turn_a) {
            c.vcall(site(51), self, AnimObj::kSlot147);
          } else if ((ld8(self + AnimObj::kState1347) & kEvSlot152Bit) != 0) {
            c.vcall(site(52), self, AnimObj::kSlot152);
          } else {
            c.vcall(site(53), self, AnimObj::kSlot150, 0u);
          }
        }
      }
      // Outside the event test on purpose of movement: the object keeps advancing along the path
      // on steps without the turn event as well.
      event_closing(c, site(54), self);  // sites 54 .. 57
      break;
    }
    case kEvResume:
      if (event() == AnimObj::kEventStep) c.vcall(site(58), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    case kEvDefault:
      c.vcall(site(59), self, AnimObj::kSlotDefault);
      c.vcall(site(60), self, AnimObj::kSlotResume, StepDispatch::kResume);
      break;
    default:
      // A table word that names none of the cases: the generic indirect jump.
      g.release();
      // ECX is loaded again because the calls above may have replaced it, and the code jumped to
      // needs the object there. This way out has no c.ret, since the target takes over from here.
      c.g_ecx = self;
      c.ijump(target);
      return;
  }
  g.release();
  c.ret(0);
}

// (point): goes after the point: queries on it decide whether to end the pursuit (slot 149),
// fall back to the home point (slot 151) or go on turning and moving by the root motion.
GUEST_FUNCTION(0x89E90, GameObjectP_PursuePoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  // With no active character the test is skipped and the pursuit goes on.
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, kPursueCharacterMask);
    if (c.g_eax != 0) {
      st8(self + AnimObj::kState1348, static_cast<uint8_t>(ld8(self + AnimObj::kState1348) | kPursueLatch));
      c.vcall(site(2), self, AnimObj::kSlotResume, StepDispatch::kResume);
      c.ret(4);
      return;
    }
  }
  // Stored before the target bit is looked at; if that bit is clear, the home point replaces it at
  // once and slot 151 takes over.
  pursue_set_target(self, point);
  if ((ld16(self + AnimObj::kTargetFlags) & kPursueTargetBit) == 0) {
    pursue_set_target(self, self + AnimObj::kHome);
    st16(self + AnimObj::kTargetFlags, static_cast<uint16_t>(ld16(self + AnimObj::kTargetFlags) | kPursueHomeBit));
    c.vcall(site(3), self, AnimObj::kSlot151, 1u);
    c.ret(4);
    return;
  }
  // Both values are read once, so the branches below work with them even if a slot changes the
  // object meanwhile. The in-area test further down reads the bits again.
  uint32_t bits = ld32(self + AnimObj::kObjectBits);
  float tolerance = ldf32(self + AnimObj::kTolerance);
  if (ld32(self + AnimObj::kEventId) == AnimObj::kEventHit) {
    if ((ld8(self + AnimObj::kState1348) & kPursueLatch) != 0) {
      c.vcall(site(4), self, AnimObj::kSlotResume, StepDispatch::kResume);
      c.ret(4);
      return;
    }
    // With bit 5 set, slots 181 and 179 can each end the step; if neither does, slot 177 sets the
    // factor for the movement below: an answer of 3 gives 1.0, an answer of 2 gives 0.0.
    if ((bits & kPursue181) != 0) {
      c.vcall(site(5), self, AnimObj::kSlotQuery181, point, kPursue181Range);
      if (c.g_eax != 0) {
        c.vcall(site(6), self, AnimObj::kSlot135);
        c.ret(4);
        return;
      }
      c.vcall(site(7), self, AnimObj::kSlotQuery179, point, 1.0f);
      if (c.g_eax > 2) {
        c.vcall(site(8), self, AnimObj::kSlot133, 2.0f);
        c.ret(4);
        return;
      }
      c.vcall(site(9), self, AnimObj::kSlotQuery177, point, tolerance);
      stf32(self + AnimObj::kTurnFactor, c.g_eax > 2 ? 1.0f : 0.0f);
    } else {
      // Without bit 5, an answer of 0 or 1 leaves the turn factor as it is and goes on moving.
      // From 2 upwards slot 177 decides: non-zero sets the factor to 1.0, zero ends the pursuit.
      c.vcall(site(10), self, AnimObj::kSlotQuery178, point, 1.0f);
      if (c.g_eax > 1) {
        c.vcall(site(11), self, AnimObj::kSlotQuery177, point, 1.0f);
        if (c.g_eax != 0) {
          stf32(self + AnimObj::kTurnFactor, 1.0f);
        } else {
          c.vcall(site(12), self, AnimObj::kSlot149, 2.0f);
          // Cleared after slot 149, so the slot can still follow the target pointer.
          st32(self + AnimObj::kTargetPointer, 0);
          c.ret(4);
          return;
        }
      }
    }
  } else if ((bits & kPursueAsk177) != 0) {
    c.vcall(site(13), self, AnimObj::kSlotQuery177, point, tolerance);
    if (c.g_eax > 2) {
      c.vcall(site(14), self, AnimObj::kSlot149, 2.0f);
      // There is no return here: the effect message and the movement below still run for this
      // step. They steer by the stored point, which stays filled when the pointer is zero.
      st32(self + AnimObj::kTargetPointer, 0);
    }
  }
  c.vcall(site(15), self, AnimObj::kSlotEffect, AnimObj::kEffectMessage, 0u);
  // A delay of zero leaves the cooldown alone. Otherwise the timer is restarted by hand: a delay
  // of 2.5 becomes 2.5 remaining, stamped with the current game clock.
  if (c.al() != 0 && ldf32(self + AnimObj::kReactionDelay) != ldf32(guest_data::FloatZero)) {
    st32(self + AnimObj::kCooldown + CountdownTimer::kRemaining, ld32(self + AnimObj::kReactionDelay));
    st32(self + AnimObj::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.icall_this(site(16), guest_addr::GameObject_SteerQueryOnRecord, self, self + AnimObj::kTargetPoint);
  c.icall_this(site(17), guest_addr::GameObject_FaceTargetGuarded, self, 1.0f);
  // The turn leaves its float on the x87 stack; left there, such values would in time fill its
  // eight registers.
  c.fpop();
  if ((ld32(self + AnimObj::kObjectBits) & kPursueInArea) == 0) {
    c.icall_this(site(18), guest_addr::GameObject_MoveLocalAndSnap, self);
    c.ret(4);
    return;
  }
  c.icall_this(site(19), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  if (c.al() == 0) {
    c.ret(4);
    return;
  }
  // Asked only when the move in the area answers non-zero. A target in reach ends the pursuit
  // through slot 149; otherwise the object turns to its home point through slot 151.
  c.icall_this(site(20), guest_addr::GameObjectP_UpdateTargetInReach, self, point);
  if (c.al() != 0) {
    c.vcall(site(21), self, AnimObj::kSlot149, 2.0f);
    st32(self + AnimObj::kTargetPointer, 0);
  } else {
    c.icall_this(site(22), guest_addr::GameObject_TargetHomePoint, self);
    c.vcall(site(23), self, AnimObj::kSlot151, 1u);
  }
  c.ret(4);
}

// (point): keeps the camera told; event 0x16000017 hands over to slot 150 or 128, events
// 0x1600001A and 0x1600001B create objects at the model point 0x1000002F; then the object moves
// by the root motion inside its area (EAX as that move leaves it).
GUEST_FUNCTION(0x8A150, GameObjectP_SpawnEventStep) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  c.vcall(site(1), self, AnimObj::kSlotEffect, AnimObj::kEffectMessage, 0u);
  c.icall_this(site(2), guest_addr::GameObject_UpdatePoint41, self, AnimObj::kCameraNotice);
  if (ld32(self + AnimObj::kEventId) == AnimObj::kEventReact) {
    c.icall_this(site(3), guest_addr::GameObject_NotifyCameraOwner, self, AnimObj::kCameraNotice);
    // With a reaction delay the cooldown starts and the handover follows at once. Without one,
    // slot 177 must answer 0 or 1; from 2 upwards neither slot 150 nor the resume is called.
    bool decide = true;
    if (ldf32(self + AnimObj::kReactionDelay) != ldf32(guest_data::FloatZero)) {
      st32(self + AnimObj::kCooldown + CountdownTimer::kRemaining, ld32(self + AnimObj::kReactionDelay));
      st32(self + AnimObj::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    } else {
      c.vcall(site(4), self, AnimObj::kSlotQuery177, point, 1.0f);
      decide = c.g_eax < 2;
    }
    if (decide) {
      // A byte load is enough here, as bit 4 lies in the low byte of the little-endian word. Slot
      // 183 is asked only when the bit is set, and its zero answer also leads to the resume.
      bool target_point = (ld8(self + AnimObj::kTargetFlags) & kPursueTargetBit) != 0;
      if (target_point) {
        c.vcall(site(5), self, AnimObj::kSlotQuery183, point);
        target_point = c.g_eax != 0;
      }
      if (target_point) {
        c.vcall(site(6), self, AnimObj::kSlot150, 0u);
      } else {
        c.vcall(site(7), self, AnimObj::kSlotResume, StepDispatch::kResume);
      }
    }
  }
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  {
    GuestLocal rec(c, AttachmentTransform::kSize);
    GuestLocal v(c, Vec4::kSize);
    // A guest address inside rec, not a copy: spawn loads the position when it is called and so
    // uses the result of the latest attachment query.
    uint32_t pos = rec + AttachmentTransform::kPosition;
    uint32_t o = guest_data::DefaultOrientation;
    auto spawn = [&](uint32_t ret, uint32_t item, uint32_t type) {
      c.icall_cdecl(ret, guest_addr::SpawnAtPosition, ld32(item + ModelItemPackage::kPackage), type,
                    ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                    ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
    };
    // The event is read again after the handover slots, and again for the second point event, so
    // an ID they store in between is acted on in this same step.
    if (ld32(self + AnimObj::kEventId) == AnimObj::kEventPoint) {
      c.icall_this(site(8), guest_addr::SceneObject_QueryAttachments, scene, AnimObj::kModelPoint, rec.addr(),
                   static_cast<uint32_t>(0x10), 0u);
      // The value is compared as raw bits, so nothing but exactly 5.0 matches.
      if (c.g_eax != 0 && ld32(self + AnimObj::kModelValue) == kSpawnFiveBits) {
        uint32_t item = object_interface_model_item_of_scene(scene);
        if (item != 0) {
          spawn(site(9), item, kSpawnPointEffect);
          // Starts the effect that steps_effect plays on, and keeps the position as its record
          // words. With duration 2, remaining 0.5 and peak 4 the ramp there is 4 x (2 - 0.5) / 2 =
          // 3.
          st32(self + AnimObj::kEffectTimer + CountdownTimer::kRemaining, ld32(self + AnimObj::kEffectDuration));
          st32(self + AnimObj::kEffectTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
          guest_copy(self + AnimObj::kEffectWords, pos, Vec4::kSize);
        }
        // Done even when the scene has no model item, so the reaction slot does not depend on an
        // object having been created. It gets the position in v rather than a pointer into rec.
        guest_copy(v.addr(), pos, Vec4::kSize);
        c.vcall(site(10), self, AnimObj::kSlotPointReaction, v.addr(), StepDispatch::kPointReach);
      }
    }
    if (ld32(self + AnimObj::kEventId) == AnimObj::kEventPointB) {
      c.icall_this(site(11), guest_addr::SceneObject_QueryAttachments, scene, AnimObj::kModelPoint, rec.addr(),
                   static_cast<uint32_t>(0x10), 0u);
      uint32_t item = object_interface_model_item_of_scene(scene);
      if (c.g_eax != 0 && item != 0) spawn(site(12), item, kSpawnPointEffectB);
    }
    // v may still hold the position from the point event, so its four words are zeroed before the
    // model offset is applied. Only Z is then used, as the forward distance.
    guest_fill32(v.addr(), 0, 4);
    c.icall_this(site(13), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    c.icall_this(site(14), guest_addr::GameObjectP_MoveForwardInArea, self, ldf32(v + Vec4::kZ));
  }
  c.ret(4);
}
