// The region creature's per-frame animation step: the hooks, the body chosen by the current
// animation through the title's switch tables, and the common tail that keeps the creature
// apart from its kind.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/game/class_registry_b/region_creature.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"

// The animation step's switch: the case bodies in the routine, by their offset from its entry.
namespace AnimationStepBody {
// These offsets must agree with the words in the guest's jump tables, which hold the entry address
// plus one of them. The switch compares against them, so a wrong value sends its animations to the
// jump at the end of the switch.
inline constexpr uint32_t kSlot128 = 0xFC;
inline constexpr uint32_t kSeek = 0x10D;
inline constexpr uint32_t kChaseEvent = 0x1CF;
inline constexpr uint32_t kSlot161 = 0x224;
inline constexpr uint32_t kTarget = 0x238;
inline constexpr uint32_t kSlot156 = 0x2FD;
inline constexpr uint32_t kSlot157 = 0x311;
inline constexpr uint32_t kSlowRestart = 0x38C;
inline constexpr uint32_t kRestart = 0x39D;
inline constexpr uint32_t kReach = 0x3C3;
inline constexpr uint32_t kStrike = 0x45C;
inline constexpr uint32_t kTurnStrike = 0x4D2;
inline constexpr uint32_t kSlot155 = 0x52F;
inline constexpr uint32_t kGuard = 0x556;
inline constexpr uint32_t kSlot59 = 0x58B;
inline constexpr uint32_t kPause = 0x597;
inline constexpr uint32_t kDefault = 0x5C2;
}  // namespace AnimationStepBody

namespace {

namespace C = RegionCreature;
namespace B = AnimationStepBody;

constexpr uint32_t kStepAnimApproachEnd = 0x09000061u;
constexpr uint32_t kStepAnimPause = 0x09000129u;
constexpr uint32_t kStepEventStep = 0x16000001u;
constexpr uint32_t kStepEventRestart = 0x16000004u;
constexpr uint32_t kStepEventChase = 0x16000008u;
constexpr uint32_t kStepEventStrike = 0x16000018u;
// Floats kept as raw words, because they are passed as guest stack words, stored with st32 or, for
// 10.0, compared bit by bit.
constexpr uint32_t kStepTenBits = 0x41200000u;
constexpr uint32_t kStepOneBits = 0x3F800000u;
constexpr uint32_t kStepTenthBits = 0x3DCCCCCDu;
constexpr uint32_t kStepMinusOneBits = 0xBF800000u;
constexpr uint32_t kStepFiveBits = 0x40A00000u;
constexpr uint32_t kApartBits = 0x40400000u;  // 3.0
constexpr uint32_t kStepAttachHead = 316;
constexpr uint32_t kHookBits = 608;       // byte
constexpr uint32_t kHandle1000 = 1000;
constexpr uint32_t kHandle1004 = 1004;
constexpr uint32_t kAssetRef = 1168;

// The body's guest address from the switch tables, by the current animation.
uint32_t step_body_target(uint32_t entry, uint32_t a) {
  // Two-stage lookup: the byte at index + k numbers a word in the jump table, so many animations
  // can share one body. With a = 0x09000010, k is 14; if that byte is 3, the target is the word at
  // jump + 12.
  auto from = [](uint32_t jump, uint32_t index, uint32_t k) { return ld32(jump + 4 * ld8(index + k)); };
  if (a <= kStepAnimApproachEnd) {
    // Unsigned, so an animation below 0x09000002 wraps to a huge k and fails the bound: 0x09000001
    // gives 0xFFFFFFFF and lands in the default body. The table itself covers 0x09000002 to
    // 0x0900003C.
    uint32_t k = a - 0x09000002u;
    return k <= 58 ? from(guest_data::RegionCreature_AnimationStep_JumpTable, guest_data::RegionCreature_AnimationStep_CaseIndex, k)
                   : entry + B::kDefault;
  }
  if (a <= kStepAnimPause) {
    if (a == kStepAnimPause) return entry + B::kPause;
    // Covers 0x09000062 to 0x09000117; the values from there up to the pause animation take the
    // default body.
    uint32_t k = a - 0x09000062u;
    return k <= 181
               ? from(guest_data::RegionCreature_AnimationStep_JumpTable2, guest_data::RegionCreature_AnimationStep_CaseIndex2, k)
               : entry + B::kDefault;
  }
  // Covers 0x09000186 to 0x090001C6. Animations between the pause and 0x09000186 wrap below zero
  // and so take the default body as well.
  uint32_t k = a - 0x09000186u;
  return k <= 64 ? from(guest_data::RegionCreature_AnimationStep_JumpTable3, guest_data::RegionCreature_AnimationStep_CaseIndex3, k)
                 : entry + B::kDefault;
}

}  // namespace

// Runs in a fixed order: goal vector, state entry, hooks, model check, the body for the current
// animation, then the tail. The result in eax is the result word, read afresh on the way out, so a
// hook or body that changes the word changes the result. It is -1 when there is no model or when
// the guard body ends the step. Those exits, and a hook that ends the step, skip the tail and
// leave the last event in place.
GUEST_FUNCTION(0x9ADD0, RegionCreature_AnimationStep) {
  uint32_t self = c.g_ecx;
  GuestLocal goal(c, Vec4::kSize, 4);
  // Gives the goal vector back before the return, so an exit has to go through here or release it
  // by itself as the jump out of the switch does.
  auto leave = [&](uint32_t v) {
    goal.release();
    c.g_eax = v;
    c.ret(0);
  };
  // Gets the goal's address first, because several bodies pass the vector on or read its parts.
  c.vcall(site(1), self, 33, goal.addr());
  // The word is 2 while the state entry runs and is then replaced by what that call returns.
  st32(self + C::kResultWord, 2);
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + C::kResultWord, c.g_eax);
  uint8_t hooks = ld8(self + kHookBits);
  struct Hook {
    uint8_t bit;
    uint32_t slot;
  };
  // The order is part of the behaviour: slots 60, 61, 58, and the first that returns nonzero ends
  // the step. With bits 0x05, slot 61 runs and, if it returns 1, slot 58 is not reached. The bits
  // were read once, so a hook that changes them does not affect this round.
  for (Hook h : {Hook{0x10, 60}, Hook{0x04, 61}, Hook{0x01, 58}}) {
    if (hooks & h.bit) {
      c.vcall(site(3), self, h.slot);
      if (c.al() != 0) return leave(ld32(self + C::kResultWord));
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + kStepAttachHead);
  // A link of 4 counts as none just like 0. The hooks have already run by now, so they also run
  // for a creature without a model.
  if (head == 0 || head - 4 == 0) return leave(0xFFFFFFFFu);
  if (ld32(self + kHandle1000) != 0) c.vcall(site(4), self, 80);
  if (ld32(self + kHandle1004) != 0) c.vcall(site(5), self, 82);

  // Animation and event are read after the hooks and held in locals; calls made by a body can
  // change the fields without changing which branch is taken here.
  uint32_t a = ld32(self + C::kCurrentAnimation);
  uint32_t e = ld32(self + C::kLastEvent);
  auto move_step = [&]() { c.icall_this(site(6), guest_addr::RegionCreature_MoveByModelDelta, self); };
  // The slot returns a float on the x87 stack; it is popped unused so that the stack stays level.
  auto slot_float = [&](uint32_t slot, uint32_t arg) {
    c.vcall(site(7), self, slot, arg);
    c.fpop();
  };
  // Compares bits, so the parameter must be exactly 10.0.
  auto is_ten = [&]() { return ld32(self + C::kModelParameter) == kStepTenBits; };
  auto goal_by_value_slot184 = [&]() {
    c.vcall(site(8), self, 184, ld32(goal + Vec4::kX), ld32(goal + Vec4::kY), ld32(goal + Vec4::kZ), ld32(goal + Vec4::kW));
    return c.al() != 0;
  };
  // Table words are full guest addresses; taking the entry off makes them comparable with the body
  // offsets. The approach-end animation has its own branch and must not be looked up.
  uint32_t body = a == kStepAnimApproachEnd ? 0 : step_body_target(site.entry, a) - site.entry;
  if (a == kStepAnimApproachEnd) {
    c.vcall(site(9), self, 187);
    c.fpop();
    if (e == kStepEventStep) {
      c.vcall(site(10), self, 136, kStepMinusOneBits);
      // Cleared before the move, so the code under it finds no event.
      st32(self + C::kLastEvent, 0);
    }
    move_step();
  } else {
    switch (body) {
      case B::kSlot128:
        c.vcall(site(11), self, 128, 0u);
        break;
      case B::kSeek: {
        slot_float(34, kStepTenthBits);
        c.vcall(site(12), self, 183, goal.addr());
        // Four conditions in this order: slot 183 agrees, the parameter is 10.0, the strike
        // counter is at least 8 as a signed number, and a region is set. A counter of 7 falls
        // through to slot 177 below.
        if (c.al() != 0 && is_ten() && lds32(self + C::kStrikeCounter) >= 8 && ld32(self + C::kRegion) != 0) {
          c.vcall(site(13), self, 148);
          st8(self + C::kTargetModeBits, ld8(self + C::kTargetModeBits) | 0x10);
          break;
        }
        c.vcall(site(14), self, 177, goal.addr(), kStepOneBits);
        // The count is compared unsigned, so a negative return would pass as large.
        if (c.g_eax > 2 && is_ten()) {
          c.vcall(site(15), self, 133, 0u);
          break;
        }
        if (e == kStepEventStep) {
          c.icall_this(site(16), guest_addr::GameObjectP_UpdateTargetInReach, self, goal.addr());
          if (c.al() == 0) c.vcall(site(17), self, 132);
        }
        break;
      }
      case B::kChaseEvent:
        slot_float(34, kStepTenthBits);
        if (e == kStepEventChase) {
          // A float compare, so minus zero counts as zero too. Either way the parameter is set to
          // 10.0 after the call, over whatever the call left there.
          if (ldf32(self + C::kModelParameter) == ldf32(guest_data::FloatZero))
            c.icall_this(site(18), guest_addr::RegionCreature_RestartAnimation2A, self);
          else
            c.vcall(site(19), self, 128, 0u);
          st32(self + C::kModelParameter, kStepTenBits);
        }
        break;
      case B::kSlot161:
        c.vcall(site(20), self, 161, goal.addr());
        break;
      case B::kTarget:
        // Without a target, slot 139 waits for the step event; with one, it is called as soon as
        // slot 175 agrees, whatever the event. The slot 184 check and the two moves below run in
        // both cases.
        if (ld32(self + C::kTargetPointer) == 0) {
          if (e == kStepEventStep) c.vcall(site(21), self, 139, kStepOneBits);
        } else {
          c.vcall(site(22), self, 187);
          c.fpop();
          c.vcall(site(23), self, 170, self + C::kTargetPoint);
          c.vcall(site(24), self, 175);
          if (c.al() != 0) {
            // Remaining time and clock stamp are set together, so the 5.0 counts from the present
            // clock and not from an older stamp.
            st32(self + C::kCoolDown + CountdownTimer::kRemaining, kStepFiveBits);
            st32(self + C::kCoolDown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
            c.vcall(site(25), self, 139, kStepOneBits);
          }
        }
        if (goal_by_value_slot184()) c.vcall(site(26), self, 128, 0u);
        c.icall_this(site(27), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
        move_step();
        break;
      case B::kSlot156:
        c.vcall(site(28), self, 156, goal.addr());
        break;
      case B::kSlot157:
        c.vcall(site(29), self, 157);
        break;
      // Both bodies are the same but for the extra slot 34 call at the start of the slow one.
      case B::kSlowRestart:
      case B::kRestart:
        if (body == B::kSlowRestart) slot_float(34, kStepTenthBits);
        if (e == kStepEventRestart) {
          c.icall_this(site(30), guest_addr::RegionCreature_RestartAnimation2A, self);
          st32(self + C::kModelParameter, kStepTenBits);
        }
        break;
      case B::kReach:
        if (goal_by_value_slot184() && is_ten()) {
          c.icall_this(site(31), guest_addr::Object_ClearTargetMode, self);
          c.vcall(site(32), self, 131);
          break;
        }
        if (e == kStepEventStep) {
          // In this body the timer is updated only on a step event, and before the asset test, so
          // it advances without an asset as well.
          c.icall_this(site(33), guest_addr::CountdownTimer_Update, self + C::kCoolDown);
          if (c.al() != 0 && ld32(self + kAssetRef) != 0) {
            c.icall_this(site(34), guest_addr::GameObjectP_PickWaypoint, self);
            c.vcall(site(35), self, 142);
          }
          st32(self + C::kLastEvent, 0);
        }
        break;
      case B::kStrike:
        if (e == kStepEventStrike) {
          if (ldf32(self + C::kReach) < ldf32(guest_data::FloatSixTenths)) {
            c.vcall(site(36), self, 138);
          } else {
            c.vcall(site(37), self, 128, 0u);
            // Steps the shared seed and stores it back, so the next user goes on from here. The
            // shift drops one bit to keep the signed conversion from going negative: 0xFFFFFFFF
            // becomes 0x7FFFFFFF. The parameter is stored after slot 128, so the random value is
            // the one that stays.
            uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
            st32(guest_data::RandomSeed, seed);
            stf32(
                self + C::kModelParameter,
                static_cast<float>(c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)),
                                               ldf32(guest_data::RandomFloatScale))));
          }
        }
        move_step();
        break;
      case B::kTurnStrike:
        c.icall_this(site(38), guest_addr::GameObject_TurnTowardsTarget, self, kStepTenthBits);
        c.fpop();
        if (e == kStepEventStrike) {
          if (ldf32(self + C::kReach) < ldf32(guest_data::FloatSixTenths)) {
            c.vcall(site(39), self, 150, 0u);
          } else {
            // Set before the restart, so the restart already sees the bit.
            st8(self + C::kFlags1347, ld8(self + C::kFlags1347) | 0x10);
            c.icall_this(site(40), guest_addr::RegionCreature_RestartAnimation2A, self);
          }
        }
        move_step();
        break;
      case B::kSlot155:
        c.vcall(site(41), self, 155);
        break;
      case B::kGuard:
        if (e == kStepEventRestart) {
          c.icall_this(site(42), guest_addr::CountdownTimer_TickRunning, self + C::kGuardTimer);
          if (c.al() == 0) c.icall_this(site(43), guest_addr::RegionCreature_PlayAnimation1BC, self);
        }
        // Tested with or without an event. Leaving here skips the spacing and slot 40, and the
        // last event stays unread.
        if (ld32(self + C::kStateBits) & 8) return leave(0xFFFFFFFFu);
        break;
      case B::kSlot59:
        c.vcall(site(44), self, 59);
        break;
      case B::kPause:
        if (e == kStepEventRestart) {
          c.icall_this(site(45), guest_addr::RegionCreature_RestartAnimation2A, self);
          c.icall_this(site(46), guest_addr::Random_Float, guest_data::GameRandomSeed);
          // One is added to the random number: 0.5 gives a pause of 1.5.
          stf32(self + C::kPause,
                static_cast<float>(c.fprec_add(c.fpop(), ldf32(guest_data::FloatOne))));
        }
        break;
      case B::kDefault:
        c.vcall(site(47), self, 128, 0u);
        break;
      default:
        // A table word that names none of the bodies: on through it as the guest would.
        goal.release();
        c.ijump(site.entry + body);
        return;
    }
  }
  // The common tail.
  {
    // Copied after the body, so it holds the position after any move; the call gets the copy's
    // address, not the scene object's own field.
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + MoverScene::kPosition});
    c.icall_this(site(48), guest_addr::RegionCreature_KeepApart, self, kApartBits, pos.addr());
  }
  c.vcall(site(49), self, 40);
  // Cleared only after slot 40, so that slot can still read an event the body left in place.
  st32(self + C::kLastEvent, 0);
  leave(ld32(self + C::kResultWord));
}
