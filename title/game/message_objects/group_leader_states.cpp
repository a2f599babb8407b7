// The group leader's state machine: the request rule, the change from the pending state through
// the title's leave and enter tables, and the two request sources (a touch, a 1.5-second pace).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/group_leader.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {
namespace G = GroupLeaderObject;

// The request rule: refused while the current state is 9 or 10 for 20 and 21, while the pending
// state is locked (29 or more) or not below the request; an accepted change of state clears the
// settled byte unless `keep` is set.
bool group_leader_request(uint32_t self, int32_t s, bool keep) {
  int32_t current = lds32(self + G::kState);
  int32_t pending = lds32(self + G::kPending);
  if ((current == 9 || current == 10) && (s == 20 || s == 21)) return false;
  // From 29 up a pending state is final for this rule: even a higher request, such as 30 over a
  // pending 29, is turned down.
  if (pending >= G::kLocked) return false;
  // A higher number outranks a lower one, and a repeat of the pending state counts as refused.
  // With 21 pending, requests for 20 and 21 both return false.
  if (pending >= s) return false;
  // A request for the state already current is accepted without writing anything, so with 6
  // current and 1 pending, asking for 6 returns true and leaves both the pending state and the
  // settled byte as they were.
  if (s != current) {
    st32(self + G::kPending, static_cast<uint32_t>(s));
    if (!keep) st8(self + G::kSettled, 0);
  }
  return true;
}

// Goes round the request rule: it can lower the pending state and leaves the settled byte alone.
// The enter blocks use it to chain straight to a following state. When that state is already
// current the pending word is not touched.
void group_leader_set_pending(uint32_t self, int32_t s) {
  if (lds32(self + G::kState) != s) st32(self + G::kPending, static_cast<uint32_t>(s));
}

// `timer` is an offset inside the object, not an address. The present clock reading is stored with
// the seconds, so the countdown is measured from now and not from whenever the timer was last
// used.
void group_leader_timer(uint32_t self, uint32_t timer, float seconds) {
  stf32(self + timer + CountdownTimer::kRemaining, seconds);
  st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// `ret` goes to the call untouched, so the caller must pass the site number that belongs to its
// block. In the switch below, sites 13 to 15 go with a restart and site 18 with a plain request.
void group_leader_anim(GuestContext& c, uint32_t ret, uint32_t self, uint32_t animation, bool restart) {
  c.icall_this(ret, restart ? guest_addr::GameObject_RestartAnimation : guest_addr::GameObject_RequestAnimation, self,
               animation);
}

inline constexpr uint32_t kSequenceModel = 0x0100011E;
}  // namespace

// EAX = 1 when the request was accepted, else 0.
GUEST_FUNCTION(0xBE280, GroupLeaderObject_RequestState) {
  // Only the low byte of the second argument counts as `keep`, so 0x100 would read as false.
  c.g_eax = group_leader_request(c.g_ecx, lds32(c.arg_addr(0)), static_cast<uint8_t>(c.arg(1)) != 0) ? 1 : 0;
  c.ret(8);
}

// EAX = 1 when a touch asked for state 21 or 20, else 0.
GUEST_FUNCTION(0xBE730, GroupLeaderObject_OnTouch) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  c.g_eax = 0;
  // The busy byte is tested before the guard timer is ticked, so a touch on a busy leader does not
  // reach the timer at all. Once the byte is cleared, the guard started with it can still hold
  // touches off until it runs out.
  if (ld8(self + G::kBusy) != 0) return c.ret(4);
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + G::kGuard);
  if (c.al() != 0) {
    c.g_eax = 0;
    return c.ret(4);
  }
  uint32_t f = ld32(other + ThreeStageContact::kFlags);
  uint32_t result = 0;
  // Bit 8 is tried before bit 2. With both set, a refused 21 falls through to 20, but whatever
  // refuses 21 refuses 20 as well: current state 9 or 10, or a pending state of 21 or more. Flags
  // 10 with 21 pending therefore give 0.
  if ((f & 8) != 0 && group_leader_request(self, 21, false)) {
    result = 1;
  } else if ((f & 2) != 0 && group_leader_request(self, 20, false)) {
    result = 1;
  }
  c.g_eax = result;
  c.ret(4);
}

// EAX = 1.
GUEST_FUNCTION(0xBE7F0, GroupLeaderObject_RequestStateEvery1_5s) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + G::kPacing);
  // With the pending state below 14 the request cannot be refused, so the timer restarts together
  // with it. When 14 or more is pending the timer is left run out, and the first call after the
  // pending state drops can ask at once.
  if (c.al() == 0 && lds32(self + G::kPending) < 14) {
    group_leader_request(self, 14, false);
    group_leader_timer(self, G::kPacing, 1.5f);
  }
  c.g_eax = 1;
  c.ret(0);
}

// The pending state made current: the leave block of the state left, then the enter block of the
// new one, both from the title's tables. EAX = 2, or -1 after the final block.
GUEST_FUNCTION(0xBF860, GroupLeaderObject_ApplyPendingState) {
  uint32_t self = c.g_ecx;
  uint32_t base = guest_addr::GroupLeaderObject_ApplyPendingState;
  uint32_t result = 2;
  int32_t current = lds32(self + G::kState);
  // Nothing to apply: no field changes, and the settled byte in particular keeps its value.
  if (current == lds32(self + G::kPending)) {
    c.g_eax = result;
    return c.ret(0);
  }
  // The subtraction is unsigned, so a state below 20 wraps to a huge index and skips the leave
  // step. States 20 to 36 give 0 to 16.
  uint32_t leave_index = static_cast<uint32_t>(current) - 20;
  if (leave_index <= 16) {
    // Two lookups: a byte per state picks an entry, and the entry holds a guest code address.
    // Taking the routine's own address from it gives the offsets used as case labels, so the
    // labels hold wherever the routine lies.
    uint32_t target = ld32(guest_data::GroupLeaderObject_ApplyPendingState_LeaveTable +
                           4 * ld8(guest_data::GroupLeaderObject_ApplyPendingState_LeaveIndex + leave_index));
    switch (target - base) {
      case 0x44: {  // leave to the planned state
        int32_t planned = lds32(self + G::kPlanned);
        st32(self + G::kStep, 0);
        st8(self + G::kLeftPlanned, 1);
        st8(self + G::kOpen, 1);
        st8(self + G::kBusy, 0);
        // The planned state displaces whatever was pending: leaving 22 for 8 with 12 planned
        // enters 12. If the planned state is the one being left, the pending state stands, as
        // otherwise the leader would re-enter the state it is leaving.
        if (planned != current) st32(self + G::kPending, static_cast<uint32_t>(planned));
        break;
      }
      case 0x7A:
        st8(self + G::kOpen, 1);
        st8(self + G::kBusy, 0);
        break;
      case 0x8C: {  // the round's end
        st32(self + G::kCounter, 0);
        st8(self + G::kBusy, 0);
        st8(self + G::kOpen, 1);
        group_leader_timer(self, EventObjectBase::kTimer, 1.0f);
        group_leader_timer(self, G::kPacing, 1.5f);
        // Kind 3 goes without this object. The same four orientation words fill two argument
        // groups, copied as raw words so that their bits reach the call unchanged.
        if (lds32(self + EventObjectBase::kKind) != 3) {
          uint32_t v[4];
          for (uint32_t i = 0; i < 4; ++i) v[i] = ld32(guest_data::DefaultOrientation + 4 * i);
          c.icall_cdecl(site(1), guest_addr::CreateTypedObject, GroupLeaderSetup::kResourceSetKey, ModeStackModes::kCycleType,
                        v[0], v[1], v[2], v[3], v[0], v[1], v[2], v[3], 0u, 1.0f);
        }
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        if (scene != 0) {
          c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                       ld32(scene + SceneObject::kGroupMask) | 4);
        }
        c.icall_this(site(3), guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 1u, 3u);
        c.vcall(site(4), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotLeaveEncounter, 1u);
        c.icall_this(site(5), guest_addr::GroupLeaderObject_StartRound, self);
        c.icall_this(site(6), guest_addr::GroupLeaderObject_SetMarkedShapeFlag, self);
        break;
      }
      case 0x17E:
        break;
      default:
        // A target with no case here is handed to the guest jump, and this function must then
        // return at once: the state words have not been moved yet, and the code jumped to takes
        // over from this point.
        c.ijump(target);
        return;
    }
  }
  // Read again, because the planned-state leave block may have replaced the pending state since
  // the comparison at the top.
  int32_t pending = lds32(self + G::kPending);
  st32(self + G::kPrevious, ld32(self + G::kState));
  st32(self + G::kState, static_cast<uint32_t>(pending));
  // Below 29 the pending state falls back to rest before the enter block runs, so requests made in
  // that block are weighed against rest, and the next call returns the leader to rest if nothing
  // else is asked. From 29 up it stays equal to the current state, which makes later calls return
  // early.
  if (pending < G::kLocked) st32(self + G::kPending, static_cast<uint32_t>(G::kRest));
  // Set before the enter block, since a request accepted inside that block has to be able to clear
  // it again.
  st8(self + G::kSettled, 1);
  int32_t s = pending;
  // States 3 to 36 index the table. Lower ones wrap round and higher ones exceed 33, and both keep
  // the rest block as target.
  uint32_t enter_index = static_cast<uint32_t>(s) - 3;
  uint32_t target = base + 0x6CB;
  if (enter_index <= 33) target = ld32(guest_data::GroupLeaderObject_ApplyPendingState_EnterTable + 4 * enter_index);
  int32_t previous = lds32(self + G::kPrevious);
  // Shared by four enter blocks. If the virtual call answers 0, the timer, the clean-up and the
  // closing request are all skipped, and the state entered stays as it is for this call.
  auto finishing = [&](uint32_t type, bool destroy) {
    c.icall_this(site(7), guest_addr::GroupLeaderObject_PassPhaseToResourceSet, self);
    c.vcall(site(8), self, ModeStackModes::kSlotSequence, kSequenceModel, type, 1u, 1u);
    if (c.g_eax == 0) return;
    group_leader_timer(self, G::kSpawnPause, 1.0f);
    if (destroy) c.icall_this(site(9), guest_addr::GroupLeaderObject_DestroyMembers, self);
    c.icall_this(site(10), guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 0u, 0u);
    group_leader_request(self, G::kClosing, false);
  };
  auto release_linked = [&]() { c.icall_this(site(11), guest_addr::GroupLeaderObject_ReleaseLinkedObject, self); };
  switch (target - base) {
    case 0x1C0:
      c.icall_this(site(12), guest_addr::GroupLeaderObject_CountMembers, self);
      // The signed comparison sends a negative count down the same path as no members.
      if (static_cast<int32_t>(c.g_eax) > 0) {
        group_leader_anim(c, site(13), self, 0x0900019F, true);
        break;
      }
      group_leader_set_pending(self, G::kRest);
      group_leader_anim(c, site(14), self, 0x0900018B, true);
      break;
    case 0x1EE:
      group_leader_anim(c, site(14), self, 0x0900018B, true);
      break;
    case 0x203:
      group_leader_anim(c, site(15), self, previous == G::kRest ? 0x090001B2 : 0x0900018B, true);
      break;
    case 0x233:
      group_leader_anim(c, site(15), self, 0x090001B2, true);
      break;
    case 0x248:
      group_leader_anim(c, site(15), self, 0x090001CA, true);
      break;
    case 0x25D: {
      st8(self + G::kMessage4, 0);
      group_leader_anim(c, site(15), self, 0x090001C8, true);
      c.icall_this(site(16), guest_addr::GroupLeaderObject_NextListedId, self);
      // The id is copied out of EAX because the request call overwrites it. It is also stored as
      // the planned state, so the planned-state leave block can bring it back. The request passes
      // 1 for `keep`, which leaves the settled byte set.
      uint32_t next = c.g_eax;
      st32(self + G::kPlanned, next);
      c.icall_this(site(17), guest_addr::GroupLeaderObject_RequestState, self, next, 1u);
      break;
    }
    case 0x28F:
      st32(self + G::kCounter, 0);
      group_leader_anim(c, site(15), self, 0x090001C9, true);
      break;
    case 0x2AE:
      st32(self + G::kStep, 1);
      group_leader_anim(c, site(15), self, 0x090001BA, true);
      // With 31 pending the request rule refuses everything, so nothing can get in before the next
      // call applies it.
      group_leader_set_pending(self, 31);
      break;
    // Two targets share this block and differ only in the animation. Busy set and open cleared
    // pair with the leave and rest blocks, which put both back. The 3-second guard is what OnTouch
    // tests after the busy byte.
    case 0x2C5:
    case 0x304:
      release_linked();
      group_leader_anim(c, site(15), self, target - base == 0x2C5 ? 0x090001B7 : 0x090001A1, true);
      group_leader_timer(self, G::kGuard, 3.0f);
      st8(self + G::kBusy, 1);
      st8(self + G::kOpen, 0);
      break;
    case 0x343:
      release_linked();
      group_leader_anim(c, site(18), self, 0x090001A2, false);
      st8(self + G::kOpen, 0);
      if (ld32(self + EventObjectBase::kPoints) == 0) {
        // With no points left the leader moves on by itself, to 27 for kind 2 and to 26 for other
        // kinds. `keep` is set, so the settled byte stays 1 although the state is about to change.
        group_leader_request(self, lds32(self + EventObjectBase::kKind) == 2 ? 27 : 26, true);
      }
      break;
    case 0x3BD:
      group_leader_anim(c, site(18), self, 0x090001B8, false);
      group_leader_timer(self, G::kGuard, 3.0f);
      break;
    case 0x3E7:
      group_leader_anim(c, site(18), self, 0x09000195, false);
      break;
    case 0x3FC:
      group_leader_anim(c, site(18), self, 0x09000199, false);
      break;
    case 0x411:
      release_linked();
      group_leader_anim(c, site(18), self, 0x09000194, false);
      break;
    case 0x42D:
      group_leader_anim(c, site(18), self, 0x0900019A, false);
      break;
    case 0x442:
      st8(self + G::kLeftPlanned, 0);
      group_leader_anim(c, site(18), self, 0x090001BA, false);
      group_leader_set_pending(self, 31);
      break;
    case 0x477:
      group_leader_anim(c, site(18), self, 0x090001B9, false);
      break;
    case 0x48C:
      st32(self + G::kCounter, 0);
      group_leader_anim(c, site(15), self, 0x090001C7, true);
      c.icall_this(site(19), guest_addr::GameObject_NotifyListenersByKey, self, GroupLeaderSetup::kStartKey41,
                   GroupLeaderSetup::kStartKey42, 1u);
      break;
    case 0x4BD:
      release_linked();
      group_leader_anim(c, site(18), self, 0x090001B3, false);
      break;
    case 0x4D9:
      release_linked();
      group_leader_anim(c, site(18), self, 0x09000054, false);
      // Unlike 31, a pending 28 lies below the lock, so a request for 29 or more can still
      // overtake it.
      group_leader_set_pending(self, 28);
      break;
    case 0x50E:
      finishing(0x04000150, false);
      break;
    case 0x546:
      finishing(0x04000195, true);
      break;
    case 0x556:
      finishing(0x04000196, true);
      break;
    case 0x566:
      finishing(0x04000197, true);
      break;
    case 0x5F0:
      c.vcall(site(20), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotEnterEncounter, 1u);
      group_leader_request(self, G::kClosing, false);
      break;
    case 0x63D:  // the final block
      // Overwrites the pending state kept by the lock. The new value is locked too, so later
      // requests are still refused.
      st32(self + G::kPending, static_cast<uint32_t>(G::kFinal));
      c.icall_this(site(21), guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 0u, 0u);
      c.icall_this(site(22), guest_addr::SetProgressFlag, guest_data::ProgressFlags, 0x44000083u);
      c.icall_this(site(23), guest_addr::AreaFlags_Set, guest_data::AreaFlagTable, 0x0100005Du, 0xFFFFFFFFu, 1u);
      st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | 0x20);
      c.vcall(site(24), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotSetPose, 4u);
      c.icall_this(site(25), guest_addr::ScreenGroup_ApplyTimed, ld32(guest_data::GameStateInGameScreen), 4u, 180.0f);
      // The bit is added to the word and the others are kept. The set-up routine finds it on a
      // later run and ends early with -1.
      st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | ModeStackObject::kSavedFlag);
      c.icall_std(site(26), guest_addr::ScriptCmd_SetTransitionRateNegative, 30u);
      result = 0xFFFFFFFFu;
      break;
    case 0x6CB:  // the rest block
      st8(self + G::kOpen, 1);
      st8(self + G::kBusy, 0);
      // From rest to rest only the two bytes are put right; the timers and the animation are left
      // to run on.
      if (previous == G::kRest) break;
      // Which timer restarts depends on the state left: 3 to 11 give the base timer 1 second, 14
      // to 17 give the pace 1.5 seconds, and others such as 12 or 20 restart neither. Coming from
      // 5, only the base timer is set.
      if (previous >= 3 && previous <= 11) group_leader_timer(self, EventObjectBase::kTimer, 1.0f);
      if (previous >= 14 && previous <= 17) group_leader_timer(self, G::kPacing, 1.5f);
      c.icall_this(site(27), guest_addr::GameObject_RequestAnimation, self, 0x0900018Bu);
      break;
    default:
      c.ijump(target);
      return;
  }
  // EAX is written last because the calls made in the blocks overwrite it.
  c.g_eax = result;
  c.ret(0);
}
