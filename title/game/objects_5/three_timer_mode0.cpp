// The three-timer object's mode-0 behaviour: the current animation is the state and the frame's
// animation event its input. The object waits for the character, watches it, walks home or along
// its patrol points, aims its action, strikes when the character stands a little above it, and at
// the end leaves an item behind.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

// The bodies of the case table, as offsets into the routine.
constexpr uint32_t kMode0BodyWait = 0x3B;
// These offsets are compared with a jump-table word after the routine's own address has been
// subtracted from it, so they must match the table's targets exactly. A word that matches none of
// them leaves through the default case of the switch.
constexpr uint32_t kMode0BodyFollowUp = 0x8B;
constexpr uint32_t kMode0BodyWatch = 0xD5;
constexpr uint32_t kMode0BodyStrike = 0x35E;
constexpr uint32_t kMode0BodyWalk = 0x495;
constexpr uint32_t kMode0BodyBack = 0x6D5;
constexpr uint32_t kMode0BodyNone = 0x6F6;

constexpr uint32_t kMode0TableBase = 0x09000002;  // the table covers 0x09000002 .. 0x0900002A
// The range check subtracts the base as an unsigned value, so one comparison rejects ids on both
// sides: 0x09000001 wraps to 0xFFFFFFFF and 0x0900002B gives 0x29, both above 0x28.
constexpr uint32_t kMode0TableLast = 0x28;

constexpr uint32_t kMode0Stand = 0x09000002;
constexpr uint32_t kMode0Rest = 0x0900000D;
constexpr uint32_t kMode0Strike = 0x09000012;
constexpr uint32_t kMode0Walk = 0x09000029;
constexpr uint32_t kMode0Idle = 0x0900002A;
constexpr uint32_t kMode0Land = 0x09000062;
constexpr uint32_t kMode0End = 0x09000073;
constexpr uint32_t kMode0Drop = 0x09000117;
constexpr uint32_t kMode0Settle = 0x09000129;
constexpr uint32_t kMode0Look = 0x09000193;
constexpr uint32_t kMode0Aim = 0x09000194;
constexpr uint32_t kMode0Ended = 0x16000004;
constexpr uint32_t kMode0HitMoment = 0x16000008;
constexpr uint32_t kMode0EndMarker = 0x0400006A;
constexpr uint32_t kMode0DropMode = 2;

// These values are kept as bit patterns because they are handed on as raw argument words. The
// pauses below are stored as floats and need no such form.
constexpr uint32_t kMode0Turn = 0x3DCCCCCDu;         // 0.1
constexpr uint32_t kMode0One = 0x3F800000u;          // 1.0
// Reaches are compared squared, so this one stands for a distance of 4.5 (4.5 * 4.5 = 20.25).
constexpr uint32_t kMode0CloseReach = 0x41A20000u;   // 20.25, squared
constexpr uint32_t kMode0StrikeScale = 0x41200000u;  // 10.0
constexpr float kMode0LongPause = 10.0f;
constexpr float kMode0StrikePause = 3.0f;

void mode0_anim(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t id, uint32_t value = 0) {
  c.icall_this(site(at), guest_addr::RequestAnimationEx, self, id, value, 0u);
}

// The virtual slot leaves its answer on the x87 stack. It has to be popped even though nobody
// reads it, or the stack would stay one entry too deep for the code that follows.
void mode0_look(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.vcall(site(at), self, ThreeTimerObject::kSlotTurn, kMode0Turn);
  c.fpop();  // its float answer is not used
}

// The answer is only the low byte of EAX, hence the mask. The reach travels as the raw bits of a
// squared distance.
bool mode0_in_reach(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t reach_sq) {
  c.icall_this(site(at), guest_addr::ThreeTimerObject_IsActiveCharacterInReach, self, reach_sq);
  return (c.g_eax & 0xFF) != 0;
}

double mode0_value(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::GameObject_GetModelValueSlot, self);
  return c.fpop();
}

double mode0_ground_sq(GuestContext& c, GuestSite site, int at, uint32_t scene) {
  c.icall_cdecl(site(at), guest_addr::GroundDistanceSqFromActiveCharacter, scene + SceneObjectApi::kPosition);
  return c.fpop();
}

// Stamping the timer with the current GameClock makes the pause count from this frame and not from
// an older stamp. A cut_short of 1 allows the watch state to end the pause early when the
// character comes close; 0 makes it run its full length.
void mode0_pause(uint32_t self, float seconds, uint32_t cut_short) {
  uint32_t timer = self + ThreeTimerObjectParts::kPauseTimer;
  stf32(timer + CountdownTimer::kRemaining, seconds);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + ThreeTimerObject::kCutShort, cut_short);
}

// Passes the point by value as four raw words, so the caller's copy may change afterwards without
// affecting the arguments.
void mode0_target(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t point) {
  c.icall_this(site(at), guest_addr::GameObject_SetTargetPoint, self, ld32(point + Vec4::kX), ld32(point + Vec4::kY),
               ld32(point + Vec4::kZ), ld32(point + Vec4::kW));
}

// The character's height above the object: U < dy < the object's limit.
bool mode0_above(GuestContext& c, uint32_t self, uint32_t scene) {
  // Both bounds are strict. With the object at height 2.0, a lower bound of 0.5 and a limit of
  // 3.0, a character at 4.0 counts as above (2.0), while one at 2.5 or 5.0 sits exactly on a bound
  // and does not.
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  double dy = c.fprec(static_cast<double>(ldf32(cs + SceneObjectApi::kPosition + Vec4::kY)) -
                      static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kY)));
  return static_cast<double>(ldf32(guest_data::Float_3090D8)) < dy &&
         dy < static_cast<double>(ldf32(self + ThreeTimerObject::kStrikeHeight));
}

}  // namespace

// EAX = 2, or -1 after the end sequence.
GUEST_FUNCTION(0x6B930, ThreeTimerObject_UpdateMode0) {
  uint32_t self = c.g_ecx;
  // Event and animation are read once, before any call, so the whole frame is decided on the state
  // it began with even if a request made below changes the object.
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double zero = ldf32(guest_data::FloatZero);
  double arrive = ldf32(guest_data::FloatOne);
  bool ended = event == kMode0Ended;

  // The animations compared by id here lie outside the table's range, so they are tested first and
  // the table lookup comes last.
  if (anim == kMode0Look) {
    mode0_look(c, site, 1, self);
    if (ended) mode0_anim(c, site, 2, self, kMode0Idle);
  } else if (anim == kMode0Aim) {
    // A patrolling object turns towards the target point that the watch state stored before it
    // asked for this animation; without patrol points it turns towards the character.
    bool patrols = ld32(self + ThreeTimerObject::kPatrolCount) != 0;
    if (!patrols) {
      mode0_look(c, site, 3, self);
    } else {
      c.icall_this(site(4), guest_addr::GameObject_TurnTowardsTarget, self, kMode0Turn);
      c.fpop();
    }
    if (event == kMode0HitMoment) {
      // Both choices are addresses of a four-float point, so the call below can read either one in
      // the same way.
      uint32_t aim = patrols ? self + GameObject::kTargetPoint
                             : ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
      c.vcall(site(5), self, CharacterReportSlots::kSlotReport, ld32(aim + Vec4::kX), ld32(aim + Vec4::kY),
              ld32(aim + Vec4::kZ), ld32(aim + Vec4::kW), ld32(self + ThreeTimerObject::kAimValue), 0u);
    } else if (ended) {
      mode0_anim(c, site, 6, self, kMode0Idle);
    }
  } else if (anim == kMode0Settle) {
    if (ended) mode0_anim(c, site, 7, self, kMode0Idle);
  } else if (anim == kMode0End) {
    // The model value is read only when the end event is absent, so the state can finish by either
    // signal without a needless call.
    if (ended || mode0_value(c, site, 8, self) == static_cast<double>(ldf32(guest_data::FloatTwo))) {
      c.icall_cdecl(site(9), guest_addr::SpawnTypedObjectAtObject, kMode0EndMarker, scene, 0u);
      uint32_t sp = scene + SceneObjectApi::kPosition;
      c.icall_cdecl(site(10), guest_addr::RandomDirectionAndIdChoice, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY),
                    ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), ld32(self + ThreeTimerObject::kDropKind), kMode0DropMode,
                    ld32(scene + SceneObjectApi::kYaw));
      // This path returns before the event is cleared at the bottom, and -1 tells the caller that
      // the end sequence is over.
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
  } else if (anim == kMode0Drop) {
    c.icall_this(site(11), guest_addr::GameObject_MoveLocalAndSnap, self);
    if (ended) mode0_anim(c, site, 12, self, kMode0Land);
  } else if (anim == kMode0Land) {
    // The value is fetched only once the animation has ended. A value of 0.5 leads to Stand, while
    // 0.0 and -1.0 both lead to Rest.
    if (ended) mode0_anim(c, site, 14, self, mode0_value(c, site, 13, self) > zero ? kMode0Stand : kMode0Rest);
  } else if (anim - kMode0TableBase <= kMode0TableLast) {
    // The lookup has two steps: a byte chosen by the animation id gives an index, and that index
    // picks the address of the body. For Idle, 0x0900002A - 0x09000002 = 0x28 reads the last byte.
    uint32_t k = ld8(guest_data::ThreeTimerObject_UpdateMode0_CaseIndex + (anim - kMode0TableBase));
    uint32_t body = ld32(guest_data::ThreeTimerObject_UpdateMode0_JumpTable + 4 * k);
    switch (body - site.entry) {
      case kMode0BodyWait: {
        // A far reach of zero or less means it is not set, and the near reach then decides when
        // the object starts walking.
        uint32_t far = ld32(self + ThreeTimerObject::kFarReach);
        uint32_t reach = std::bit_cast<float>(far) > ldf32(guest_data::FloatZero) ? far
                                                                                 : ld32(self + ThreeTimerObject::kNearReach);
        if (mode0_in_reach(c, site, 15, self, reach)) mode0_anim(c, site, 16, self, kMode0Walk);
        break;
      }
      case kMode0BodyFollowUp:
        // This is a test for exact equality, so a negative value goes to Land just as a positive
        // one does.
        if (ended) mode0_anim(c, site, 18, self, mode0_value(c, site, 17, self) == zero ? kMode0Idle : kMode0Land);
        break;
      case kMode0BodyWatch: {
        mode0_look(c, site, 19, self);
        // Walking home needs both conditions: the character out of the near reach and the home
        // point more than the arrival distance away. Otherwise the object stays where it is and
        // goes on with its pause.
        if (!mode0_in_reach(c, site, 20, self, ld32(self + ThreeTimerObject::kNearReach))) {
          c.icall_this(site(21), guest_addr::GameObject_DistanceTo, self, self + GameObject::kHomePosition);
          if (c.fpop() > arrive) {
            mode0_target(c, site, 22, self, self + GameObject::kHomePosition);
            mode0_anim(c, site, 23, self, kMode0Walk, kMode0One);
            break;
          }
        }
        c.icall_this(site(24), guest_addr::CountdownTimer_Update, self + ThreeTimerObjectParts::kPauseTimer);
        if ((c.g_eax & 0xFF) == 0) {
          // Cutting the pause short only zeroes the remaining time. The frame still ends here, so
          // the next action is chosen in a later frame.
          if (lds32(self + ThreeTimerObject::kCutShort) == 1 && mode0_in_reach(c, site, 25, self, kMode0CloseReach)) {
            st32(self + ThreeTimerObjectParts::kPauseTimer + CountdownTimer::kRemaining, 0);
          }
          break;
        }
        // The far reach must be set before it is tested, and the ground distance is measured last.
        // A distance exactly at the limit falls through to the strike test.
        if (static_cast<double>(ldf32(self + ThreeTimerObject::kFarReach)) > zero &&
            mode0_in_reach(c, site, 26, self, ld32(self + ThreeTimerObject::kFarReach)) &&
            mode0_ground_sq(c, site, 27, scene) > static_cast<double>(ldf32(guest_data::Float_30ABE8))) {
          mode0_anim(c, site, 28, self, kMode0Aim);
          mode0_pause(self, kMode0LongPause, 1);
          break;
        }
        // The strike is tried only after the aimed action has been ruled out, so the order of
        // these blocks is their priority.
        if (mode0_above(c, self, scene) &&
            mode0_ground_sq(c, site, 29, scene) < static_cast<double>(ldf32(guest_data::Float_30ADD4))) {
          mode0_anim(c, site, 30, self, kMode0Strike);
          mode0_pause(self, kMode0StrikePause, 0);
          break;
        }
        uint32_t count = ld32(self + ThreeTimerObject::kPatrolCount);
        if (lds32(self + ThreeTimerObject::kPatrolCount) > 0 &&
            mode0_ground_sq(c, site, 31, scene) > static_cast<double>(ldf32(self + ThreeTimerObject::kNearReach))) {
          uint32_t i = ld32(self + ThreeTimerObject::kPatrolNext);
          // The index moves on before the request, but the point used below is the old one. With
          // three points and index 2, 3 < 3 fails, so the index wraps to 0 while point 2 becomes
          // the target.
          st32(self + ThreeTimerObject::kPatrolNext, i + 1 < count ? i + 1 : 0);
          mode0_target(c, site, 32, self, self + ThreeTimerObject::kPatrolPoints + i * Vec4::kSize);
          mode0_anim(c, site, 33, self, kMode0Aim);
          mode0_pause(self, kMode0LongPause, 1);
        }
        break;
      }
      case kMode0BodyStrike:
        if (event == kMode0HitMoment) {
          // Height and distance are tested again at the hit moment, because the character may have
          // moved since the strike was chosen.
          if (mode0_above(c, self, scene) &&
              mode0_ground_sq(c, site, 34, scene) < static_cast<double>(ldf32(guest_data::Float_30ADD4))) {
            c.vcall(site(35), self, CharacterReportSlots::kSlotReportValue);
            // The answer is saved at once, since the next call overwrites EAX.
            uint32_t r = c.g_eax;
            uint32_t sp = scene + SceneObjectApi::kPosition;
            uint32_t tp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
            // The way from the object to the character, all four components included: (4, 4, 6, 1)
            // minus (10, 2, 20, 1) gives (-6, 2, -14, 0). Each difference is narrowed to a float
            // so that it fits one argument word.
            uint32_t d[4];
            for (uint32_t i = 0; i < 4; ++i) {
              d[i] = std::bit_cast<uint32_t>(static_cast<float>(
                  c.fprec(static_cast<double>(ldf32(tp + 4 * i)) - static_cast<double>(ldf32(sp + 4 * i)))));
            }
            c.vcall(site(36), ld32(guest_data::ActiveCharacter), CharacterReportSlots::kSlotContact,
                    CharacterReportSlots::kKindContact, 0u, 1u, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY),
                    ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), d[0], d[1], d[2], d[3], kMode0StrikeScale, r, 0u);
          }
        } else if (ended) {
          mode0_anim(c, site, 37, self, kMode0Idle);
        }
        break;
      case kMode0BodyWalk:
        // Turning comes before moving, and the tests below therefore see the position reached in
        // this frame.
        c.icall_this(site(38), guest_addr::GameObject_TurnTowardsTarget, self, kMode0Turn);
        c.fpop();
        c.icall_this(site(39), guest_addr::GameObject_MoveLocalAndSnap, self);
        // The two tests are independent. When the character is in reach and the object has also
        // arrived, Look is requested twice in one frame.
        if (mode0_in_reach(c, site, 40, self, ld32(self + ThreeTimerObject::kNearReach))) {
          mode0_anim(c, site, 41, self, kMode0Look);
        }
        c.icall_this(site(42), guest_addr::GameObject_DistanceToTargetOrCharacter, self);
        if (c.fpop() < arrive) mode0_anim(c, site, 43, self, kMode0Look);
        break;
      case kMode0BodyBack:
        if (ended) mode0_anim(c, site, 44, self, kMode0Idle);
        break;
      case kMode0BodyNone:
        break;
      default:
        // A table word that names none of the bodies goes on at that address.
        c.g_ecx = self;
        // The target receives the object in ECX as a method would, and whatever it leaves in EAX
        // is the result. The event is not cleared on this path.
        c.ijump(body);
        return;
    }
  }
  // Clearing the event makes each one count for a single frame; otherwise the next frame would act
  // on it again.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = 2;
  c.ret(0);
}
