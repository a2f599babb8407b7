// Two state-2 entries that pick the object's next step from the animation now playing (one of
// them the patrol classes'), and the patrol continuation toward a point.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kStatesEventA = 0x16000001;
constexpr uint32_t kStatesEventStep = 0x16000008;
constexpr uint32_t kStatesEventPause = 0x16000017;
constexpr uint32_t kStatesEventTimer = 0x16000018;
constexpr uint32_t kStatesSlotPeek = 34;
constexpr uint32_t kStatesSlotFace77 = 77;
constexpr uint32_t kStatesSlot126 = 126;
constexpr uint32_t kStatesSlot133 = 133;
constexpr uint32_t kStatesSlot140 = 140;
constexpr uint32_t kStatesSlot143 = 143;
constexpr uint32_t kStatesSlot155 = 155;
constexpr uint32_t kStatesSlot156 = 156;
constexpr uint32_t kStatesSlot157 = 157;
constexpr uint32_t kStatesSlot161 = 161;
constexpr uint32_t kStatesSlot59 = 59;
constexpr uint32_t kStatesHookSlotA = 58;
constexpr uint32_t kStatesHookSlotB = 60;
constexpr uint32_t kStatesHookSlotC = 61;
constexpr uint8_t kStatesHookA = 0x01;
constexpr uint8_t kStatesHookB = 0x10;
constexpr uint8_t kStatesHookC = 0x04;
constexpr float kStatesPeek = 0.1f;
constexpr float kStatesPause = 10.0f;
constexpr int32_t kStatesCountLimit = 3;
constexpr uint32_t kStatesDeltaAxes = 3;
constexpr uint32_t kStatesMoveCharacterMask = 0x203;
constexpr uint8_t kStatesBit1348 = 0x20;
constexpr uint32_t kStatesEffectWord = 32;
constexpr uint32_t kStatesPathMode = 11;

// The animation switch.
constexpr uint32_t kSwitchFirst = 0x09000002u;
// The span is the last valid index, not a count. 0x09000002 + 58 = 0x0900003C is the last
// animation that goes through the tables.
constexpr uint32_t kSwitchSpan = 58;
// These constants are byte offsets from the start of the entry function. The jump table holds
// absolute guest addresses, so the switch subtracts the function's address before it compares.
constexpr uint32_t kSwitchQuery = 0x6C;
constexpr uint32_t kSwitchCount = 0xB7;
constexpr uint32_t kSwitchPause = 0x101;
constexpr uint32_t kSwitchStep = 0x142;
constexpr uint32_t kSwitch161 = 0x1A4;
constexpr uint32_t kSwitchRamp = 0x1B8;
constexpr uint32_t kSwitch156 = 0x1E9;
constexpr uint32_t kSwitch157 = 0x1FD;
constexpr uint32_t kSwitch155 = 0x20C;

// The patrol classes' switch.
constexpr uint32_t kPatrolDirect = 0x09000117u;
constexpr uint32_t kPatrolSecond = 0x09000129u;
// Inclusive like kSwitchSpan: the first range runs from 0x09000002 to 0x090000E4 and the second
// from 0x09000129 to 0x090001C6.
constexpr uint32_t kPatrolFirstSpan = 226;
constexpr uint32_t kPatrolSecondSpan = 157;
constexpr uint32_t kPatrol126 = 0x126;
constexpr uint32_t kPatrolNext = 0x132;
constexpr uint32_t kPatrolPause = 0x156;
constexpr uint32_t kPatrol155 = 0x18B;
constexpr uint32_t kPatrolEventA = 0x1A8;
constexpr uint32_t kPatrolQuery = 0x1DF;
constexpr uint32_t kPatrolTurn = 0x260;
constexpr uint32_t kPatrol161 = 0x2DE;
constexpr uint32_t kPatrolTimer = 0x2F2;
constexpr uint32_t kPatrol59 = 0x396;

// Passes the vector by value as four raw 32-bit words. Loading them as integers keeps their bits
// exactly, with no float conversion on the way.
void states_vcall_ref_value(GuestContext& c, uint32_t ret, uint32_t self, uint32_t slot, uint32_t ref) {
  c.vcall(ret, self, slot, ld32(ref + Vec4::kX), ld32(ref + Vec4::kY), ld32(ref + Vec4::kZ), ld32(ref + Vec4::kW));
}

// The slot leaves a float on the x87 stack. Nothing here uses it, but it has to be popped or the
// stack would stay one entry deeper after each run.
void states_peek(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, kStatesSlotPeek, kStatesPeek);
  c.fpop();
}

// Slot 177 (reference, 1.0): slot 133 (0.0) when it answers, else Object_ClearTargetMode and
// slot 150 (0.0). Sites ret .. ret + 3.
void states_query_or_clear(GuestContext& c, uint32_t ret, uint32_t self, uint32_t ref) {
  // A caller has to leave four site numbers free: site(8) covers 8 to 11, which is why the next
  // call in the animation switch is site(12). The reference goes by address here, whereas
  // kSlotQuery184 takes the four words themselves.
  c.vcall(ret, self, EntityFamilyE::kSlotQuery177, ref, 1.0f);
  if (c.g_eax != 0) {
    c.vcall(ret + 1, self, kStatesSlot133, 0.0f);
  } else {
    c.icall_this(ret + 2, guest_addr::Object_ClearTargetMode, self);
    c.vcall(ret + 3, self, EntityFamilyE::kSlotResume150, 0.0f);
  }
}

// Shared tail of both entries. The state is read after the block and its slots have run, so a slot
// that changed kState changes the result too. Callers release their guest local first, because
// c.ret follows here.
void states_end(GuestContext& c, uint32_t self) {
  uint32_t result = ld32(self + EntityFamilyE::kState);
  st32(self + EntityFamilyE::kEventId, 0);
  st8(self + EntityFamilyE::kFlag1488, 0);
  c.g_eax = result;
  c.ret(0);
}

}  // namespace

// Runs the common state-2 entry, then maps the current animation to a block through a byte index
// table and an address table. Handled blocks meet again at slot 77, kSlotAfterEntry and
// states_end.
GUEST_FUNCTION(0x181EE0, EntityFamilyE_EnterState2AnimSwitch) {
  uint32_t self = c.g_ecx;
  GuestLocal ref(c, Vec4::kSize);
  c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, ref.addr());
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + EntityFamilyE::kState, c.g_eax);
  // Without a model the entry returns kNoModel at once. kState already holds the new state, while
  // the event id and kFlag1488 keep their values because states_end is skipped.
  if (we5_model_item(self) == 0) {
    ref.release();
    c.g_eax = EntityFamilyE::kNoModel;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + EntityFamilyE::kParamBlock);
  // Unsigned subtraction lets one comparison check both ends of the range. Animation 0x09000001
  // wraps to 0xFFFFFFFF, fails the test against 58 and keeps the pause block as its target.
  uint32_t i = ld32(self + EntityFamilyE::kCurrentAnimation) - kSwitchFirst;
  uint32_t target = guest_addr::EntityFamilyE_EnterState2AnimSwitch + kSwitchPause;
  if (i <= kSwitchSpan) {
    // The byte picks a row of the address table, so several animations can share one block.
    uint32_t pick = ld8(guest_data::EntityFamilyE_EnterState2AnimSwitch_CaseIndex + i);
    target = ld32(guest_data::EntityFamilyE_EnterState2AnimSwitch_JumpTable + 4 * pick);
  }
  // The event is read once, before the block's slots run, so the tests below ignore a change those
  // slots make. The patrol entry rereads it instead.
  uint32_t event = ld32(self + EntityFamilyE::kEventId);
  auto pause = [&] { c.vcall(site(4), self, EntityFamilyE::kSlotPause128, kStatesPause); };
  switch (target - guest_addr::EntityFamilyE_EnterState2AnimSwitch) {
    case kSwitchQuery:
      states_peek(c, site(5), self);
      states_vcall_ref_value(c, site(6), self, EntityFamilyE::kSlotQuery184, ref.addr());
      if (c.al() != 0) c.vcall(site(7), self, EntityFamilyE::kSlotStart131);
      break;
    case kSwitchCount:
      states_peek(c, site(5), self);
      // Below three the reference query runs whatever the event is. From three on, the pause needs
      // both kStatesEventA and a yes from the link chain; with another event, just the peek has
      // run.
      if (lds32(self + EntityFamilyE::kCounter) < kStatesCountLimit) {
        states_query_or_clear(c, site(8), self, ref.addr());
      } else if (event == kStatesEventA) {
        c.icall_this(site(12), guest_addr::GameObject_CheckLinkChain884, self);
        if (c.al() != 0) pause();
      }
      break;
    case kSwitchPause: pause(); break;
    case kSwitchStep:
      states_peek(c, site(5), self);
      // Here the event is tested before the counter, so without kStatesEventStep neither the query
      // nor the pause runs. The break still leads to the common tail.
      if (event != kStatesEventStep) break;
      if (lds32(self + EntityFamilyE::kCounter) >= kStatesCountLimit) {
        pause();
      } else {
        states_query_or_clear(c, site(8), self, ref.addr());
      }
      break;
    case kSwitch161: c.vcall(site(13), self, kStatesSlot161, ref.addr()); break;
    case kSwitchRamp: {
      float ramp = ldf32(self + EntityFamilyE::kWord1440);
      // The limit is tested before the addition, so the last step can pass 1.0: with a step of
      // 0.25, 0.5 becomes 0.75, and 0.9 would become 1.15 and then stay. fprec rounds the sum to
      // the x87 precision in force before it is narrowed to float.
      if (ramp < ldf32(guest_data::FloatOne))
        stf32(self + EntityFamilyE::kWord1440,
              static_cast<float>(c.fprec(static_cast<double>(ramp) + ldf32(guest_data::Float_2F0AA4))));
      c.icall_this(site(14), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    }
    case kSwitch156: c.vcall(site(15), self, kStatesSlot156, ref.addr()); break;
    case kSwitch157: c.vcall(site(16), self, kStatesSlot157); break;
    case kSwitch155: c.vcall(site(17), self, kStatesSlot155); break;
    default:
      // An address that matches no known block is jumped to directly. The local is released first,
      // and slot 77, kSlotAfterEntry and the clearing in states_end are all skipped.
      ref.release();
      c.ijump(target);
      return;
  }
  c.vcall(site(18), self, kStatesSlotFace77, 2u);
  c.vcall(site(19), self, EntityFamilyE::kSlotAfterEntry);
  ref.release();
  states_end(c, self);
}

// Same frame as the animation switch, with three additions before the choice of block: the
// reference point may become the patrol target, up to three hooks may end the entry early, and the
// animation is looked up in two separate ranges. There is no slot 77 call in the tail.
GUEST_FUNCTION(0x182270, EntityFamilyE_EnterState2Patrol) {
  uint32_t self = c.g_ecx;
  GuestLocal ref(c, Vec4::kSize);
  uint32_t r = ref.addr();
  c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, r);
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + EntityFamilyE::kState, c.g_eax);
  c.icall_this(site(3), guest_addr::EntityFamilyE_IsReferencePointInRange, self);
  if (c.al() != 0) {
    // The point is requested again after the state entry and the range test, so the copy holds the
    // answer as it is now.
    c.vcall(site(4), self, EntityFamilyE::kSlotReferencePoint, r);
    // The raise by 1.0 is made in the local itself, so the blocks below that use r also get the
    // raised point. A Y of 6 is stored as 7 and reaches slot 161 as 7.
    stf32(r + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(r + Vec4::kY)) + ldf32(guest_data::FloatOne))));
    guest_copy(self + EntityFamilyEPatrol::kTargetPoint, r, Vec4::kSize);
    // The pointer refers to the copy inside the object, which outlives the stack local released at
    // the end.
    st32(self + EntityFamilyE::kTargetPointer, self + EntityFamilyEPatrol::kTargetPoint);
    st8(self + EntityFamilyEPatrol::kOnReference, 1);
  }
  // This test comes after the target update, so a new target stays in the object even when
  // kNoModel is returned.
  if (we5_model_item(self) == 0) {
    ref.release();
    c.g_eax = EntityFamilyE::kNoModel;
    c.ret(0);
    return;
  }
  c.icall_this(site(5), guest_addr::GameObject_ApplyCameraAxes, self, self + EntityFamilyE::kParamBlock);
  const struct {
    uint8_t bit;
    // The order of the rows is the order of the calls: bit 0x10 is asked before bit 0x04.
    uint32_t slot;
  } hooks[3] = {{kStatesHookA, kStatesHookSlotA}, {kStatesHookB, kStatesHookSlotB}, {kStatesHookC, kStatesHookSlotC}};
  for (uint32_t h = 0; h < 3; ++h) {
    // The flags are reloaded on each turn, so a hook that clears a later bit also cancels that
    // later hook.
    if ((ld8(self + EntityFamilyE::kHookFlags) & hooks[h].bit) == 0) continue;
    c.vcall(site(6 + h), self, hooks[h].slot);
    if (c.al() != 0) {
      // A hook that answers ends the entry. The state is returned, but the event id and kFlag1488
      // are kept and kSlotAfterEntry is not called.
      ref.release();
      c.g_eax = ld32(self + EntityFamilyE::kState);
      c.ret(0);
      return;
    }
  }
  uint32_t a = ld32(self + EntityFamilyE::kCurrentAnimation);
  uint32_t base = guest_addr::EntityFamilyE_EnterState2Patrol;
  uint32_t target = base + kPatrolPause;
  // This animation lies in the gap between the two table ranges. It peeks first and then joins the
  // kPatrolEventA block; an animation sent there by a table gets no peek.
  if (a == kPatrolDirect) {
    states_peek(c, site(9), self);
    target = base + kPatrolEventA;
  } else if (a < kPatrolDirect) {
    uint32_t i = a - kSwitchFirst;
    if (i <= kPatrolFirstSpan) {
      uint32_t pick = ld8(guest_data::EntityFamilyE_EnterState2Patrol_CaseIndex + i);
      target = ld32(guest_data::EntityFamilyE_EnterState2Patrol_JumpTable + 4 * pick);
    }
  } else {
    // Values from 0x09000118 to 0x09000128 wrap here. For example, 0x09000120 gives 0xFFFFFFF7,
    // which is above 157, so the pause block stays selected.
    uint32_t i = a - kPatrolSecond;
    if (i <= kPatrolSecondSpan) {
      uint32_t pick = ld8(guest_data::EntityFamilyE_EnterState2Patrol_CaseIndexB + i);
      target = ld32(guest_data::EntityFamilyE_EnterState2Patrol_JumpTableB + 4 * pick);
    }
  }
  auto event = [&] { return ld32(self + EntityFamilyE::kEventId); };
  auto pause = [&] { c.vcall(site(10), self, EntityFamilyE::kSlotPause128, kStatesPause); };
  switch (target - base) {
    case kPatrol126: c.vcall(site(11), self, kStatesSlot126); break;
    case kPatrolNext:
      states_peek(c, site(12), self);
      if (event() == kStatesEventStep) {
        // The next target is selected before the pause slot runs, so that slot already works with
        // the new choice.
        c.icall_this(site(13), guest_addr::EntityFamilyE_SelectNextTarget, self);
        pause();
      }
      break;
    case kPatrolPause: pause(); break;
    case kPatrol155: c.vcall(site(14), self, kStatesSlot155); break;
    case kPatrolEventA:
      if (event() == kStatesEventA) pause();
      break;
    case kPatrolQuery:
      states_vcall_ref_value(c, site(15), self, EntityFamilyE::kSlotQuery184, r);
      if (c.al() != 0) {
        c.vcall(site(16), self, EntityFamilyE::kSlotStart131);
      } else {
        if (event() == kStatesEventA) {
          if ((ld8(self + EntityFamilyE::kFlags1348) & kStatesBit1348) != 0)
            c.vcall(site(17), self, kStatesSlot140, -1.0f);
          // Cleared even when the flag bit kept slot 140 from running, and before the two calls
          // below, so the movement code finds no pending event.
          st32(self + EntityFamilyE::kEventId, 0);
        }
        c.icall_this(site(18), guest_addr::GameObject_ApplyModelDeltaFull, self, kStatesDeltaAxes);
        c.icall_this(site(19), guest_addr::GameObject_MoveLocalAndSnap, self);
      }
      break;
    case kPatrolTurn: {
      c.icall_this(site(20), guest_addr::EntityFamilyE_TurnTowardTarget, self, kStatesPeek);
      c.fpop();
      bool motion = false;
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      // Without an active character the flag test is skipped, and the rate alone decides whether
      // the facing test runs.
      if (ch != 0) {
        c.icall_this(site(21), guest_addr::Character_TestFlags, ch, kStatesMoveCharacterMask);
        motion = c.g_eax != 0;
      }
      // Written as a negated greater-than, so a NaN rate counts as motion, as does a rate equal to
      // the constant.
      if (!motion && !(ldf32(self + EntityFamilyE::kRate) > ldf32(guest_data::Float_30039C))) motion = true;
      if (!motion) {
        c.icall_this(site(22), guest_addr::EntityFamilyE_IsFacingTarget, self);
        if (c.g_eax != 0) {
          // Facing the target ends the block here, so a pending kStatesEventA does not also cause
          // a pause.
          c.vcall(site(23), self, kStatesSlot133, 0.0f);
          break;
        }
      }
      if (event() == kStatesEventA) {
        // The pause follows when the reach update answers zero; a nonzero answer leaves the object
        // as it is.
        c.icall_this(site(24), guest_addr::GameObjectP_UpdateTargetInReach, self, r);
        if (c.al() == 0) pause();
      }
      break;
    }
    case kPatrol161: c.vcall(site(25), self, kStatesSlot161, r); break;
    case kPatrolTimer:
      // The model delta is applied on each pass through this block, whether or not the timer event
      // is pending.
      c.icall_this(site(26), guest_addr::GameObject_ApplyModelDeltaFull, self, kStatesDeltaAxes);
      if (event() == kStatesEventTimer) {
        states_vcall_ref_value(c, site(27), self, EntityFamilyE::kSlotQuery184, r);
        if (c.al() != 0) {
          c.vcall(site(28), self, EntityFamilyE::kSlotStart131);
        } else {
          pause();
          c.icall_this(site(29), guest_addr::Random_Float, guest_data::GameRandomSeed);
          // The draw stays on the x87 stack through the multiply and the add, and is rounded to
          // float once, at the store. A draw of 0.25 with constants 2 and 4 gives 4.5.
          c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_30ABEC)));
          c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::FloatFour)));
          stf32(self + EntityFamilyE::kRandomTimer + CountdownTimer::kRemaining, static_cast<float>(c.fpop()));
          // The remaining time and the clock reading are set together, so the countdown starts
          // from the present moment and not from an older reading.
          st32(self + EntityFamilyE::kRandomTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        }
        // Cleared for either answer, so kSlotAfterEntry, which runs before states_end, already
        // sees zero.
        st32(self + EntityFamilyE::kEventId, 0);
      }
      break;
    case kPatrol59: c.vcall(site(30), self, kStatesSlot59); break;
    default:
      ref.release();
      c.ijump(target);
      return;
  }
  c.vcall(site(31), self, EntityFamilyE::kSlotAfterEntry);
  ref.release();
  states_end(c, self);
}

// Calls the effect slot on each run, then acts on a pending pause event, and finally starts the
// controller if it is due. The point is used in one place, the query made when the pause duration
// is zero.
GUEST_FUNCTION(0x182170, EntityFamilyE_ContinuePatrolToPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  c.vcall(site(1), self, EntityFamilyEPatrol::kSlotEffect176, kStatesEffectWord, 0.0f);
  if (ld32(self + EntityFamilyE::kEventId) == kStatesEventPause) {
    bool go_on = true;
    if (ldf32(self + EntityFamilyE::kPauseDuration) == ldf32(guest_data::FloatZero)) {
      c.vcall(site(2), self, EntityFamilyE::kSlotQuery177, point, 1.0f);
      // The answer is compared as a number: 2 or more stops the continuation, while 0 and 1 let it
      // go on to the path pick or the pause.
      if (c.g_eax >= 2) go_on = false;
    } else {
      // A nonzero duration restarts the pause timer and skips the query. With a duration of zero
      // the timer keeps its old contents.
      st32(self + EntityFamilyE::kPauseTimer + CountdownTimer::kRemaining, ld32(self + EntityFamilyE::kPauseDuration));
      st32(self + EntityFamilyE::kPauseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    if (go_on) {
      bool picked = false;
      if (ld32(self + EntityFamilyE::kMode) == kStatesPathMode) {
        c.icall_this(site(3), guest_addr::EntityFamilyE_PickPathPoint, self);
        picked = c.g_eax != 0;
      }
      if (picked) {
        c.vcall(site(4), self, kStatesSlot143);
        // A picked path point returns before the controller step below, so kStarted27 stays set
        // for a later call.
        c.ret(4);
        return;
      }
      c.vcall(site(5), self, EntityFamilyE::kSlotPause128, 0.0f);
    }
  }
  if (ldf32(self + EntityFamilyE::kAnimationRate) < ldf32(guest_data::FloatTwo) &&
      ld8(self + EntityFamilyEPatrol::kStarted27) != 0) {
    c.vcall(site(6), self, EntityFamilyEPatrol::kSlotController163, self + EntityFamilyEPatrol::kControllerTarget);
    // Clearing the flag after the call makes the controller slot run once for each time the flag
    // is set.
    st8(self + EntityFamilyEPatrol::kStarted27, 0);
  }
  c.ret(4);
}
