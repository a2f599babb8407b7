// WorldEntity331748: a path-bound creature. Its set-up creates the path follower, its event
// handlers turn it about on the path, it carries one effect object at a model point, and its
// watch, alert and chase steps keep it facing, raising the alarm and pursuing a point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace W48 = WorldEntity331748Obj;

constexpr uint8_t kW48PathMark = 0x10;  // bit 4 of +1164
constexpr uint32_t kW48Puff = 0x0400006Au;
constexpr uint32_t kW48PartA = 0x0D000001u;
constexpr uint32_t kW48PartB = 0x0D000003u;
constexpr uint32_t kW48Point = 0x1000004Bu;
constexpr uint32_t kW48PointFlags = 1;
constexpr uint32_t kW48PointType = 0x0400018Au;
constexpr uint32_t kW48SenseWord = 32;
constexpr uint32_t kW48CharacterMask = 0x203;
constexpr uint16_t kW48Turned = 0x01;       // bit 0 of +560
constexpr uint16_t kW48FixedTarget = 0x10;  // bit 4 of +560
constexpr uint8_t kW48Watching = 0x10;      // bit 4 of +1348
constexpr uint8_t kW48AlertGiven = 0x40;    // bit 6 of +1348
constexpr uint32_t kW48Snapping = 0x400;    // bit 10 of +952

// The point a creature watches: filled by its virtual slot 33 into a local.
void w48_fill_point(GuestContext& c, uint32_t ret, uint32_t self, uint32_t point) {
  c.vcall(ret, self, CreatureObj::kSlotPoint, point);
}

// The yaw difference between the heading and the direction to the point (AngleDifference of the
// scene yaw and GameObject_YawFromPoint). Uses the call sites ret and ret + 1.
double w48_turn_to(GuestContext& c, uint32_t ret, uint32_t self, uint32_t point) {
  c.icall_this(ret, guest_addr::GameObject_YawFromPoint, self, point);
  // The guest function leaves its result on the floating-point stack, so it has to be popped
  // before the next call. Narrowing to float gives AngleDifference two single-precision arguments.
  float yaw_to = static_cast<float>(c.fpop());
  float yaw = ldf32(ld32(self + CreatureObj::kSceneObject) + CreatureScene::kYaw);
  c.icall_cdecl(ret + 1, guest_addr::AngleDifference, yaw, yaw_to);
  return c.fpop();
}

// Changes one byte only. On the 16-bit flags at +560 this reaches bits 0 to 7, enough for
// kW48Turned; a mask such as kW48Snapping would not fit.
void w48_set_bits8(uint32_t addr, uint8_t bits) {
  st8(addr, static_cast<uint8_t>(ld8(addr) | bits));
}
void w48_clear_bits8(uint32_t addr, uint8_t bits) {
  st8(addr, static_cast<uint8_t>(ld8(addr) & ~bits));
}

}  // namespace

// Fills in the tuning values, starts two countdown timers and, for a non-zero mode, binds the
// creature to its path. A timer is started by storing the time remaining together with the current
// clock word, so the two stores belong together. The result is 2 in either case.
GUEST_FUNCTION(0x190520, WorldEntity331748_Init) {
  uint32_t self = c.g_ecx;
  uint32_t clock = ld32(guest_data::GameClock);
  stf32(self + W48::kTimer + CountdownTimer::kRemaining, 5.0f);
  st32(self + W48::kTimer + CountdownTimer::kLastClock, clock);
  stf32(self + CreatureObj::kTuning1380, 5.0f);
  // WatchStep and ChaseStep test this duration against zero before some of their timer restarts,
  // so a zero here would switch those restarts off.
  stf32(self + CreatureObj::kTimerDuration, 2.0f);
  st32(self + W48::kWord1516, 0u);
  stf32(self + CreatureObj::kTuning1356, 12.0f);
  stf32(self + CreatureObj::kTuning1368, 24.0f);
  stf32(self + CreatureObj::kTuning1400, 50.0f);
  stf32(self + CreatureObj::kChaseDistance, 20.0f);
  stf32(self + CreatureObj::kTuning1364, 10.0f);
  st32(self + CreatureObj::kTuning1372, 0u);
  st32(self + CreatureObj::kTuning1404, 0u);
  st32(self + CreatureObj::kTuning1384, 0u);
  st32(self + CreatureObj::kRepeatRange, 1u);
  stf32(self + CreatureObj::kBaseTimer + CountdownTimer::kRemaining, 2.0f);
  st32(self + CreatureObj::kBaseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // Mode 0 leaves the creature without a path follower, area record or path mark.
  if (ld32(self + CreatureObj::kMode) != 0) {
    c.icall_this(site(1), guest_addr::GameObject_CreatePathFollower1172, self,
                 ld32(self + CreatureObj::kNodeWord1192), 0u);
    c.icall_this(site(2), guest_addr::GameObject_EnsureAreaRecord1176, self,
                 ld32(self + CreatureObj::kNodeWord1196), 0u);
    w48_set_bits8(self + CreatureObj::kPathOptions, kW48PathMark);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Acts on the pending event without clearing it. The low byte of the result is 1 only for removal.
// The event is read once at the start, so nothing a callee does can change which case runs.
GUEST_FUNCTION(0x190930, WorldEntity331748_HandleEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + CreatureObj::kEvent);
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  if (event == CreatureEvent::kSpawnPuff && creature_first_item(scene) != 0)
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kW48Puff, scene, 0u);
  // Returns early so that the answer of 1 is not overwritten by the 0 below. The state word
  // becomes -1.
  if (event == CreatureEvent::kRemove) {
    c.vcall(site(2), self, CreatureObj::kSlotRemove);
    st32(self + CreatureObj::kState, 0xFFFFFFFFu);
    c.set_al(1);
    c.ret(0);
    return;
  }
  if (event == CreatureEvent::kAction) c.vcall(site(3), self, CreatureObj::kSlotAct, 10.0f);
  c.set_al(0);
  c.ret(0);
}

// The first two calls run on every event; only an action event goes on to turn the creature about.
// That turn sets the turned flag, adds half a circle to the yaw, realigns the path direction and
// swaps the model part.
GUEST_FUNCTION(0x190C50, WorldEntity331748_HandleTurnEvent) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
  c.icall_this(site(2), guest_addr::GameObject_ReleaseControllerTarget, self);
  if (ld32(self + CreatureObj::kEvent) == CreatureEvent::kAction) {
    // While this bit is clear, WatchStep keeps calling slot 149 and AlertStep slot 146.
    w48_set_bits8(self + CreatureObj::kTargetFlags, kW48Turned);
    c.vcall(site(3), self, CreatureObj::kSlotAct, 10.0f);
    uint32_t scene = ld32(self + CreatureObj::kSceneObject);
    // The sum is not wrapped back into a range here: a yaw of 0.5 becomes about 3.64.
    float yaw = static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + CreatureScene::kYaw)) +
                                           ldf32(guest_data::FloatPi)));
    st8(scene + CreatureScene::kTransformValid, 0);
    stf32(scene + CreatureScene::kYaw, yaw);
    // The alignment takes no argument: it reads the yaw just stored in the scene object.
    c.icall_this(site(4), guest_addr::GameObjectP_AlignPathDirection, self);
    uint32_t item = creature_first_item(ld32(self + CreatureObj::kSceneObject));
    if (item != 0) {
      // Swaps the two parts: 0x0D000001 becomes 0x0D000003, and any other value becomes
      // 0x0D000001. Without a model item the stored part stays as it was.
      uint32_t part = ld32(self + CreatureObj::kModelPart) == kW48PartA ? kW48PartB : kW48PartA;
      st32(self + CreatureObj::kModelPart, part);
      c.icall_this(site(5), guest_addr::MarkMember260Dirty, self, item, part);
    }
    // Uses up the event; left in place, the next call would add another half circle and undo the
    // turn.
    st32(self + CreatureObj::kEvent, 0u);
  }
  c.ret(0);
}

// Drops the held object once the busy bit is set, and otherwise pins it to the model point. With
// no model item, an object already held is left as it stands.
GUEST_FUNCTION(0x190CF0, WorldEntity331748_UpdatePointObject) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + CreatureObj::kBusyFlags) & 0x01) != 0) {
    creature_drop_held(c, site(1), self, W48::kPointObject);
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  uint32_t item = creature_first_item(scene);
  if (item != 0)
    creature_pin_to_point(c, site(2), self, W48::kPointObject, scene, item, kW48Point,
                          kW48PointFlags, kW48PointType);
  c.ret(0);
}

// Advances along the path, then picks at most one reaction from the watch value, the path progress
// and where the watched point lies. The one stack argument is popped but not read.
GUEST_FUNCTION(0x1905F0, WorldEntity331748_WatchStep) {
  uint32_t self = c.g_ecx;
  double zero = ldf32(guest_data::FloatZero);
  {
    c.vcall(site(1), self, CreatureObj::kSlotSense, kW48SenseWord, 0.0f);
    GuestLocal p(c, 16, 4);
    w48_fill_point(c, site(2), self, p.addr());
    // Measured before the path advance below, so the distance test further down refers to the
    // position at the start of the step.
    double dsq = creature_distance_sq(c, ld32(self + CreatureObj::kSceneObject), p.addr());
    c.icall_this(site(3), guest_addr::GameObjectP_AdvanceOnPathByRootMotion, self, 1u);
    if (ldf32(self + CreatureObj::kWatchValue) > ldf32(guest_data::FloatOneAndHalf)) {
      if (ld32(self + CreatureObj::kEvent) == CreatureEvent::kSettle)
        c.vcall(site(4), self, CreatureObj::kSlotAct, 10.0f);
    } else {
      if ((ld16(self + CreatureObj::kTargetFlags) & kW48Turned) == 0)
        c.vcall(site(5), self, CreatureObj::kSlot149, 1.0f);
      if ((ld8(self + CreatureObj::kAnimState2) & kW48Watching) != 0) {
        // The two outputs are copied into host variables because the guest local ends with this
        // block.
        float rem, done;
        {
          GuestLocal out(c, 8, 4);
          c.icall_this(site(6), guest_addr::GameObjectP_GetPathProgress, self,
                       out + WordPair::kFirst, out + WordPair::kSecond);
          c.fpop();
          rem = ldf32(out + WordPair::kFirst);
          done = ldf32(out + WordPair::kSecond);
        }
        if (rem < done) {
          // The sign test keeps a negative value out of the square root. A NaN passes it, but then
          // fails the comparison with the threshold, so nothing happens.
          c.vcall(site(7), self, CreatureObj::kSlot145);
        } else if (!(dsq < zero) && c.fprec(std::sqrt(dsq)) > ldf32(guest_data::Float_2F7754)) {
          double a = std::fabs(w48_turn_to(c, site(8), self, p.addr()));
          double limit = ldf32(guest_data::FloatHalfPi);
          // Up to a quarter turn either way counts as ahead: -1.2 gives 1.2, below about 1.57, and
          // the creature acts. At 2.0 the point is behind, and slot 141 is called after the timer
          // restart. A NaN angle takes neither branch.
          if (a <= limit) {
            if (ldf32(self + CreatureObj::kTimerDuration) != zero) {
              c.vcall(site(10), self, CreatureObj::kSlotAct, 10.0f);
              creature_restart_timer(self, ld32(guest_data::GameClock));
            }
          } else if (a > limit) {
            creature_restart_timer(self, ld32(guest_data::GameClock));
            c.vcall(site(11), self, CreatureObj::kSlot141, 0.0f);
          }
        }
      }
    }
  }
  c.ret(4);
}

// Opens like WatchStep but passes 0 to the path advance and does not look at the watching bit.
// Both conditions below can hold in one step, and slot 146 is then called twice.
GUEST_FUNCTION(0x190800, WorldEntity331748_AlertStep) {
  uint32_t self = c.g_ecx;
  double zero = ldf32(guest_data::FloatZero);
  {
    c.vcall(site(1), self, CreatureObj::kSlotSense, kW48SenseWord, 0.0f);
    GuestLocal p(c, 16, 4);
    w48_fill_point(c, site(2), self, p.addr());
    double dsq = creature_distance_sq(c, ld32(self + CreatureObj::kSceneObject), p.addr());
    c.icall_this(site(3), guest_addr::GameObjectP_AdvanceOnPathByRootMotion, self, 0u);
    if ((ld16(self + CreatureObj::kTargetFlags) & kW48Turned) == 0) {
      c.vcall(site(4), self, CreatureObj::kSlot146, 1.0f);
      creature_restart_timer(self, ld32(guest_data::GameClock));
    }
    if (ld32(self + CreatureObj::kEvent) == CreatureEvent::kAction && !(dsq < zero) &&
        c.fprec(std::sqrt(dsq)) > ldf32(guest_data::Float_2F7754)) {
      c.vcall(site(5), self, CreatureObj::kSlot146, 1.0f);
      creature_restart_timer(self, ld32(guest_data::GameClock));
    }
  }
  c.ret(0);
}

// Handles one of three cases: a flagged character makes the creature act and watch, a target that
// is not fixed sends it home, and otherwise it pursues the point. The pursuit may turn back or
// raise the alert first, then steers, faces and moves.
GUEST_FUNCTION(0x1909A0, WorldEntity331748_ChaseStep) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  double zero = ldf32(guest_data::FloatZero);
  {
    GuestLocal t(c, 16, 4);
    // The distance, turn and steering calls work on this copy; the reach test further down gets
    // the caller's own point.
    GuestVec4{t.addr()}.copy_from(GuestVec4{point});
    bool flagged = creature_character_flagged(c, site(1), kW48CharacterMask);
    uint16_t mode = ld16(self + CreatureObj::kTargetFlags);
    if (flagged) {
      w48_set_bits8(self + CreatureObj::kAnimState2, kW48Watching);
      c.vcall(site(2), self, CreatureObj::kSlotAct, 10.0f);
    } else if ((mode & kW48FixedTarget) == 0) {
      creature_target_home(self);
      c.vcall(site(3), self, CreatureObj::kSlot151, 1u);
    } else {
      if (ld32(self + CreatureObj::kEvent) == CreatureEvent::kAlert &&
          (ld8(self + CreatureObj::kAnimState2) & kW48AlertGiven) != 0) {
        double dist = creature_distance(c, ld32(self + CreatureObj::kSceneObject), t.addr(), zero);
        // With the 20.0 set by Init, a point 25.0 away and 2.0 radians off the heading triggers
        // the turn; at 1.2 radians it does not.
        if (dist > ldf32(self + CreatureObj::kChaseDistance)) {
          double a = std::fabs(w48_turn_to(c, site(4), self, t.addr()));
          if (a > ldf32(guest_data::FloatHalfPi)) {
            creature_restart_timer(self, ld32(guest_data::GameClock));
            c.vcall(site(6), self, CreatureObj::kSlot141, 0.0f);
            w48_clear_bits8(self + CreatureObj::kAnimState2, kW48Watching);
          }
        }
      }
      // The sense slot is asked only until it first answers yes, since the bit set here is then
      // remembered. Because this follows the turn check above, an alert raised now can lead to a
      // turn in a later step at the earliest.
      if ((ld8(self + CreatureObj::kAnimState2) & kW48AlertGiven) == 0) {
        c.vcall(site(7), self, CreatureObj::kSlotSense, kW48SenseWord, 0.0f);
        if ((c.g_eax & 0xFF) != 0) {
          w48_set_bits8(self + CreatureObj::kAnimState2, kW48AlertGiven);
          if (ldf32(self + CreatureObj::kTimerDuration) != zero)
            creature_restart_timer(self, ld32(guest_data::GameClock));
        }
      }
      c.icall_this(site(8), guest_addr::GameObject_SteerQueryOnRecord, self, t.addr());
      c.icall_this(site(9), guest_addr::GameObject_FaceTargetGuarded, self, 1.0f);
      // The returned float is not needed, but it must be popped to keep the floating-point stack
      // balanced.
      c.fpop();
      // With the bit set, movement comes from root motion, and a non-zero low byte from it leads
      // to the reach test: slot 149 if the target is in reach, otherwise back to the home point. A
      // zero low byte ends the step with the move.
      if ((ld32(self + CreatureObj::kObjectBits) & kW48Snapping) != 0) {
        c.icall_this(site(10), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
        if ((c.g_eax & 0xFF) != 0) {
          c.icall_this(site(11), guest_addr::GameObjectP_UpdateTargetInReach, self, point);
          if ((c.g_eax & 0xFF) != 0) {
            c.vcall(site(12), self, CreatureObj::kSlot149, 2.0f);
          } else {
            c.icall_this(site(13), guest_addr::GameObject_TargetHomePoint, self);
            c.vcall(site(14), self, CreatureObj::kSlot151, 1u);
          }
        }
      } else {
        c.icall_this(site(15), guest_addr::GameObject_MoveLocalAndSnap, self);
      }
    }
  }
  c.ret(4);
}
