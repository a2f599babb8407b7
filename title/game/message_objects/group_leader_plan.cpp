// The group leader's per-frame planning (the closing of state 36, the character's flags, a
// member in range, the plan over the phase's listed states, turning and closing in), the notice
// of a member in range, and the step program that drives the two movers.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/group_leader.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_float_objects.h"

namespace {
namespace G = GroupLeaderObject;

// The remaining time and the clock stamp are written together, so that the countdown runs from now
// and not from an older stamp.
void group_leader_plan_timer(uint32_t self, uint32_t timer, float seconds) {
  stf32(self + timer + CountdownTimer::kRemaining, seconds);
  st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The request rule without touching the settled byte when `keep` (see the state machine).
bool group_leader_plan_request(uint32_t self, int32_t s, bool keep) {
  // Follows the same acceptance rule as the request helper in group_leader_members.cpp, so a
  // change to one belongs in the other. With 17 pending, a request for 15 is refused. The plan
  // passes keep as true, the turning requests pass it as false.
  int32_t current = lds32(self + G::kState);
  int32_t pending = lds32(self + G::kPending);
  if ((current == 9 || current == 10) && (s == 20 || s == 21)) return false;
  if (pending >= G::kLocked || pending >= s) return false;
  if (s != current) {
    st32(self + G::kPending, static_cast<uint32_t>(s));
    if (!keep) st8(self + G::kSettled, 0);
  }
  return true;
}

// Stores the state without comparing it with the pending one, so it can lower a higher request,
// and leaves kSettled alone. Callers that must respect a pending state test it themselves
// beforehand.
void group_leader_pending_unless_current(uint32_t self, int32_t s) {
  if (lds32(self + G::kState) != s) st32(self + G::kPending, static_cast<uint32_t>(s));
}

// The next listed state of the phase, as the listed-state routine gives it.
uint32_t group_leader_next_listed(uint32_t self) {
  uint32_t row = guest_data::GroupLeaderObject_StateLists + GroupLeaderStateList::kSize * ld32(self + EventObjectBase::kKind);
  int32_t count = lds32(row + GroupLeaderStateList::kCount);
  int32_t cursor = lds32(self + G::kCursor);
  // The cursor moves first and the entry is read afterwards. With four entries it goes 0, 1, 2, 3
  // and back to 0; a list of one keeps giving its only entry. Entry 0 of a fresh phase is planned
  // by the closing of state 36, so the first call here gives entry 1.
  cursor = cursor < count - 1 ? cursor + 1 : 0;
  st32(self + G::kCursor, static_cast<uint32_t>(cursor));
  return ld32(ld32(row + GroupLeaderStateList::kList) + 4 * static_cast<uint32_t>(cursor));
}

// Limits the passes of one UpdateState call. When the limit is reached, kPlanned keeps the state
// it got to and the next call goes on from there.
inline constexpr uint32_t kPlanPassLimit = 256;

// Plans the next listed state and restarts the counter with it. Several plan states wait for the
// counter to reach a threshold, so an old count would let the new state end too early.
void group_leader_advance(uint32_t self) {
  uint32_t s = group_leader_next_listed(self);
  st32(self + G::kCounter, 0);
  st32(self + G::kPlanned, s);
}
}  // namespace

// Works in phase 1 only and reacts to every second notice: the first raises the count to 1, the
// second makes it 2, which resets it and raises kMemberNear. The leader's own position at that
// moment is saved in kNearPoint. UpdateState's step 3 consumes the byte.
GUEST_FUNCTION(0xBE190, GroupLeaderObject_NoteMemberInRange) {
  uint32_t self = c.g_ecx;
  if (lds32(self + EventObjectBase::kKind) != 1) return c.ret(0);
  int32_t count = lds32(self + G::kNoticeCount) + 1;
  st32(self + G::kNoticeCount, static_cast<uint32_t>(count));
  if (count > 1) {
    st32(self + G::kNoticeCount, 0);
    st8(self + G::kMemberNear, 1);
    GuestVec4{self + G::kNearPoint}.copy_from(
        GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  }
  c.ret(0);
}

// AL = byte +1328 after the keyed notification (message 3).
GUEST_FUNCTION(0xBE210, GroupLeaderObject_NotifyKeyedListeners) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
               ld32(self + GameObject::kListenerEntry), GroupLeaderSetup::kStartKey41, GroupLeaderSetup::kStartKey42, 3u);
  // The byte is read after the notification, so a message 3 that reaches OnNotify during that call
  // already counts. It is not cleared here and stays set until a message 4 arrives.
  c.set_al(ld8(self + G::kMessage4));
  c.ret(0);
}

// The steps share kPending, kBusy and kPlanned, so their order matters: a reaction stored by step
// 2 or 3 is already pending when the plan and the turning make their requests, and those go
// through only if their number is higher. The float argument is compared with the turning limits
// in step 5; only the low byte of the second argument is used.
GUEST_FUNCTION(0xBF120, GroupLeaderObject_UpdateState) {
  uint32_t self = c.g_ecx;
  float a = c.arg_f32(0);
  uint8_t turn_flag = static_cast<uint8_t>(c.arg(1));
  // Step 1: the closing of state 36.
  if (lds32(self + G::kState) == G::kClosing) {
    // While AL reports the sequence as running, only the pause timer is ticked, and the camera is
    // requested once that timer no longer runs. The next phase is planned only after the sequence
    // has ended.
    c.vcall(site(1), self, ModeStackModes::kSlotSequenceRunning);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + G::kSpawnPause);
      if (c.al() == 0) {
        st32(self + EventObjectBase::kRequestedCamera, lds32(self + EventObjectBase::kKind) >= 3 ? 1 : 0);
        c.icall_this(site(3), guest_addr::EventObjectBase_SyncCamera, self);
      }
    } else {
      int32_t phase = lds32(self + EventObjectBase::kKind);
      if (phase == 0) c.icall_this(site(4), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, 2u, 3u);
      if (phase < 3) {
        st32(self + G::kCursor, 0);
        st32(self + EventObjectBase::kRequestedCamera, 0);
        uint32_t row = guest_data::GroupLeaderObject_StateLists + GroupLeaderStateList::kSize * static_cast<uint32_t>(phase);
        // A new phase begins with the first entry of its list, so the cursor is reset with it. The
        // state is stored without the priority test, so even a locked pending value gives way and
        // the leader can get out of state 36.
        uint32_t s = ld32(ld32(row + GroupLeaderStateList::kList));
        st32(self + G::kPlanned, s);
        group_leader_pending_unless_current(self, static_cast<int32_t>(s));
      } else {
        st32(self + EventObjectBase::kRequestedCamera, 1);
        // From phase 3 on the list is not consulted here; the leader goes to kFinal with camera 1
        // instead of 0.
        st32(self + G::kPlanned, static_cast<uint32_t>(G::kFinal));
        group_leader_pending_unless_current(self, G::kFinal);
      }
    }
  }
  // Step 2: the character's flags.
  if (ld8(self + G::kBusy) == 0) {
    // kBusy keeps this step and the next from interrupting a reaction already under way; TakeHit
    // sets it too. The pending value is tested for the lock below because the helper that stores
    // 33 does not look at it.
    c.icall_this(site(5), guest_addr::Character_TestFlags, ld32(guest_data::ActiveCharacter), EncounterCharacter::kGrabFlags);
    if (c.g_eax != 0 && lds32(self + G::kPending) < G::kLocked) {
      group_leader_pending_unless_current(self, 33);
      st8(self + G::kBusy, 1);
    }
  }
  // Step 3: a member in range.
  if (ld8(self + G::kMemberNear) == 1 && lds32(self + G::kPending) != 22) {
    // The byte is consumed even when the leader is busy or locked, so the notice is then dropped
    // and not kept for later. Only a pending 22 leaves it set for a following call.
    st8(self + G::kMemberNear, 0);
    if (ld8(self + G::kBusy) == 0 && lds32(self + G::kPending) < G::kLocked) {
      if (lds32(self + G::kState) != 30) {
        st32(self + G::kPending, 30);
        st8(self + G::kSettled, 0);
      }
      // Closing the object makes TakeHit ignore hits during this reaction. Both bytes are set even
      // when state 30 is already current.
      st8(self + G::kOpen, 0);
      st8(self + G::kBusy, 1);
    }
  }
  // Step 4: the plan.
  if (lds32(self + G::kState) != G::kClosing) {
    // The plan table holds code addresses, so the cases below are offsets from the start of this
    // function.
    uint32_t base = guest_addr::GroupLeaderObject_UpdateState;
    // The title repeats the passes while the planned state moves; with a phase list whose every
    // state advances at once that would never end, so the passes stop after a list's worth.
    for (uint32_t pass = 0; pass < kPlanPassLimit; ++pass) {
      uint32_t p = ld32(self + G::kPlanned);
      // Planned states above 32 have no table entry and use this target, which shares its case
      // with 0x1BA. The comparison is unsigned, so a negative state ends up here as well.
      uint32_t target = base + 0x2DA;
      if (p <= 32) {
        // The lookup has two levels: a byte per planned state selects an entry, and that entry
        // gives the target, so several states can share one case.
        target = ld32(guest_data::GroupLeaderObject_UpdateState_PlanTable + 4 * ld8(guest_data::GroupLeaderObject_UpdateState_PlanIndex + p));
      }
      int32_t counter = lds32(self + G::kCounter);
      bool request = true;
      switch (target - base) {
        case 0x18E:
          if (counter < lds32(guest_data::GroupLeaderObject_PlanThresholds + 4 * ld32(self + EventObjectBase::kKind))) {
            // Until the counter reaches the threshold of the current phase, the resting state is
            // written straight into kState, without going through kPending.
            st32(self + G::kState, static_cast<uint32_t>(G::kRest));
          } else {
            group_leader_advance(self);
          }
          break;
        case 0x1BA:
        case 0x2DA:
          if (counter >= 3) group_leader_advance(self);
          break;
        case 0x1D2:
          // This state holds the plan until no member is left on the leader's chain.
          c.icall_this(site(6), guest_addr::GroupLeaderObject_CountMembers, self);
          if (c.g_eax == 0) group_leader_advance(self);
          break;
        case 0x1ED:
          c.icall_this(site(7), guest_addr::GroupLeaderObject_CountLoadedResources, self);
          if (c.g_eax == 0) {
            st32(self + G::kPlanned, group_leader_next_listed(self));
            st32(self + G::kCounter, 0);
          }
          // No request is made for this state itself. When the plan has moved on, the check at the
          // end of the loop starts another pass, and that one deals with the new state.
          request = false;
          break;
        case 0x214:
          if (counter >= 1) group_leader_advance(self);
          break;
        case 0x22C:
          // The notification is repeated each time this state is evaluated, until kMessage3 is
          // found set. OnNotify sets that byte on message 4.
          c.icall_this(site(8), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
                       ld32(self + GameObject::kListenerEntry), GroupLeaderSetup::kStartKey41, GroupLeaderSetup::kStartKey42, 3u);
          if (ld8(self + G::kMessage3) != 0) {
            c.icall_this(site(9), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                         GroupLeaderSetup::kResourceSetKey, 0u);
            uint32_t rs = c.g_eax;
            if (rs != 0) {
              c.vcall(site(10), rs, 0);
              if (class_chain_contains(c.g_eax, guest_data::ZoneControlSmallObject_TypeDescriptor)) {
                c.icall_this(site(11), guest_addr::ZoneControl_AddKeyEntry, rs);
              }
            }
            group_leader_advance(self);
            // Clearing the byte makes the next visit to this state wait for a new message 4
            // instead of passing on the old one.
            st8(self + G::kMessage3, 0);
          }
          break;
        case 0x29B:
          // A counter of 0 sends no notification and keeps the plan here. After that the listeners
          // are asked, and the plan moves on once kMessage4 is set.
          if (counter != 0) {
            c.call_this(site(12), GroupLeaderObject_NotifyKeyedListeners, self);
            if (c.al() != 0) {
              st32(self + G::kCounter, 0);
              st32(self + G::kPlanned, group_leader_next_listed(self));
            }
          }
          break;
        case 0x2C1: {
          // Waits for RunScript, which moves kStep; the plan goes on when the current step is the
          // end mark.
          uint32_t step = guest_data::GroupLeaderObject_ScriptSteps + GroupLeaderScriptStep::kSize * ld32(self + G::kStep);
          if (ld32(step + GroupLeaderScriptStep::kOp) == GroupLeaderScriptStep::kEndMark) group_leader_advance(self);
          break;
        }
        default:
          // An unlisted target hands control to that address and leaves the function, so step 5
          // does not run in this call.
          c.ijump(target, 8);
          return;
      }
      // The result is not needed: a refused state stays in kPlanned and is asked for again on a
      // later call. kSettled is left untouched.
      if (request) group_leader_plan_request(self, lds32(self + G::kPlanned), true);
      // An unchanged plan means this state is waiting, so the loop ends. If state 6 advances to 9,
      // p is still 6 and a further pass evaluates 9 at once.
      if (ld32(self + G::kPlanned) == p) break;
    }
  }
  // Step 5: turning and closing in.
  uint32_t animation = ld32(self + GameObject::kCurrentAnimation);
  // The first animation allows turning by itself; the other three need the flag argument to be
  // exactly 1.
  bool turning = animation == 0x0900018B ||
                 ((animation == 0x090001CB || animation == 0x090001CC || animation == 0x090001B2) && turn_flag == 1);
  if (turning) {
    c.icall_this(site(13), guest_addr::CountdownTimer_TickRunning, self + G::kPacing);
    // Nothing is asked for while the pacing timer runs, so accepted turning requests are spaced at
    // least 1.5 seconds apart.
    if (c.al() == 0) {
      float yaw = ldf32(ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kYaw);
      c.icall_this(site(14), guest_addr::GameObject_YawFromTarget, self);
      float t = static_cast<float>(c.fpop());
      c.icall_cdecl(site(15), guest_addr::AngleDifference, yaw, t);
      // The sign is dropped, so a target to the left and one to the right at the same angle get
      // the same answer.
      double d = std::fabs(c.fpop());
      double fa = a;
      double c1 = ldf32(guest_data::Float_30ABE8);
      double c2 = ldf32(guest_data::Float_30ADDC);
      auto ask = [&](int32_t s) {
        // The pending value must be compared before the request changes it. With 14 pending,
        // asking for 15 stores it and restarts the timer; with 20 pending neither happens.
        bool below = lds32(self + G::kPending) < s;
        group_leader_plan_request(self, s, false);
        if (below) group_leader_plan_timer(self, G::kPacing, 1.5f);
      };
      // Below the first limit the angle does not matter. Between the limits the angle chooses 15
      // or 16, and at a half turn's half, FloatHalfPi, or more nothing is asked. A value exactly
      // equal to the second limit matches no branch.
      if (fa < c1) {
        ask(14);
      } else if (fa < c2) {
        double c3 = ldf32(guest_data::Float_3090CC);
        if (d < c3) {
          ask(15);
        } else if (d < static_cast<double>(ldf32(guest_data::FloatHalfPi))) {
          ask(16);
        }
      } else if (fa > c2) {
        int32_t planned = lds32(self + G::kPlanned);
        if (planned == 6 || planned == 7) {
          GuestLocal q(c, Vec4::kSize);
          c.icall_this(site(16), guest_addr::Object_GetModelPosition, ld32(guest_data::ActiveCharacter), q.addr());
          // EAX is the position address returned by the call before, so no other guest call may
          // come between them. The distance is squared, and so the limit it is compared with is on
          // the squared scale too.
          c.icall_cdecl(site(17), guest_addr::DistanceSquaredXZ, c.g_eax, self + G::kReference);
          double dist = c.fpop();
          // The pending value is tested here because the helper below would overwrite a higher
          // one.
          if (dist < static_cast<double>(ldf32(guest_data::Float_317F50)) && lds32(self + G::kPending) < 17) {
            group_leader_pending_unless_current(self, 17);
            group_leader_plan_timer(self, G::kPacing, 1.5f);
          }
        }
      }
    }
  }
  c.ret(8);
}

// EAX = the mover in the slot: the child's data when it derives from the mover class, else 0.
GUEST_FUNCTION(0xBE2E0, GroupLeaderObject_GetMoverInSlot) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, c.arg(0));
  uint32_t child = c.g_eax;
  uint32_t data = child != 0 ? ld32(child + ResourceNode::kObject) : 0;
  // A missing child, a child without data and data of another class all give 0, so callers need a
  // single test. The answer is kept in a local because the virtual call replaces EAX.
  uint32_t result = 0;
  if (data != 0) {
    c.vcall(site(2), data, 0);
    if (class_chain_contains(c.g_eax, guest_data::RotatingAssemblyObject_TypeDescriptor)) result = data;
  }
  c.g_eax = result;
  c.ret(4);
}

// The step program: steps that advance at once run in one call; a wait not yet met or a
// stopping op ends it.
GUEST_FUNCTION(0xC0050, GroupLeaderObject_RunScript) {
  uint32_t self = c.g_ecx;
  uint32_t base = guest_addr::GroupLeaderObject_RunScript;
  // These values live outside the loop. If a wait step finds no mover in its slot, it compares
  // what an earlier step of the same call read, or 0 if none did.
  float va = 0.0f;
  float vb = 0.0f;
  // Starts as true so that a missing mover counts as idle. A false value ends the call, so a later
  // step in the same call never inherits one.
  bool w = true;
  double z = ldf32(guest_data::FloatZero);
  auto mover = [&](uint32_t ret, uint32_t slot) {
    c.call_this(ret, GroupLeaderObject_GetMoverInSlot, self, slot);
    return c.g_eax;
  };
  for (;;) {
    uint32_t s = ld32(self + G::kStep);
    uint32_t step = guest_data::GroupLeaderObject_ScriptSteps + GroupLeaderScriptStep::kSize * s;
    uint32_t op = ld32(step + GroupLeaderScriptStep::kOp);
    // The subtraction is unsigned, so op 0 wraps to a huge value and stops the program just as ops
    // above 12 do. kStep stays on the stopping step, where UpdateState can recognise the end mark.
    if (op - 1 > 11) break;
    float p = ldf32(step + GroupLeaderScriptStep::kParam);
    // The table is indexed by the op itself, not by op minus one, although the range test above
    // subtracts.
    uint32_t target = ld32(guest_data::GroupLeaderObject_RunScript_OpTable + 4 * op);
    bool advance = true;
    auto notify = [&](uint32_t ret, uint32_t message, uint32_t slot) {
      c.icall_this(ret, guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, message, slot);
    };
    switch (target - base) {
      case 0x40:
      case 0x6D: {
        // Paired cases differ only in the slot they address. Without a mover the rate is not set,
        // but the step still counts as done.
        uint32_t m = mover(site(1), target - base == 0x40 ? 0 : 1);
        if (m != 0) c.icall_this(site(2), guest_addr::RotatingAssembly_SetRate1036, m, p);
        break;
      }
      case 0x9A:
      case 0xD2: {
        uint32_t slot = target - base == 0x9A ? 0 : 1;
        uint32_t m = mover(site(3), slot);
        if (m != 0) c.icall_this(site(4), guest_addr::RotatingAssembly_SetYawTarget, m, p);
        // The listeners get message 2 with the slot number even if no mover was found there.
        notify(site(5), 2, slot);
        break;
      }
      case 0x10A:
      case 0x186: {
        uint32_t slot = target - base == 0x10A ? 0 : 1;
        uint32_t m = mover(site(6), slot);
        if (m != 0) va = ldf32(m + GroupLeaderMover::kValue);
        m = mover(site(7), slot);
        if (m != 0) vb = ldf32(m + GroupLeaderMover::kSetValue);
        // The sign of the set value gives the direction of the wait. The negated comparison also
        // makes a NaN count as below zero.
        bool below = !(static_cast<double>(vb) >= z);
        if (slot == 0) {
          // Slot 0 accepts reaching the parameter exactly. With a set value of -0.5 and a
          // parameter of -1.0, a value of -0.8 still waits and -1.0 advances.
          advance = below ? va <= p : va >= p;
        } else {
          // Slot 1 has to go past the parameter, and the parameter must lie on the same side of
          // zero as the direction. With a set value of 2 and a parameter of 1.5, 1.5 waits and 1.6
          // advances.
          advance = below ? (va < p && p < z) : (va > p && p > z);
        }
        break;
      }
      case 0x22B:
        // These four cases send message 0 or 1 for slot 0 or 1 and advance at once, so the
        // following step runs in the same call.
        notify(site(8), 0, 0);
        break;
      case 0x23C:
        notify(site(8), 0, 1);
        break;
      case 0x24D:
        notify(site(8), 1, 0);
        break;
      case 0x25E:
        notify(site(8), 1, 1);
        break;
      case 0x26F:
      case 0x273: {
        uint32_t m = mover(site(9), target - base == 0x26F ? 0 : 1);
        // The mover counts as idle when its busy word is 0; the step is held until then.
        if (m != 0) w = ld32(m + GroupLeaderMover::kBusy) == 0;
        advance = w;
        break;
      }
      default:
        c.ijump(target);
        return;
    }
    // kStep is not moved, so the next call evaluates the same waiting step again with fresh values
    // from the mover.
    if (!advance) break;
    st32(self + G::kStep, s + 1);
  }
  c.ret(0);
}
