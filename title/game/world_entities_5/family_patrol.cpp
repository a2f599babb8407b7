// The patrol classes' target choice along their path or toward the reference point, the turn
// and step toward the target, the resumption after a pause, and the family's reach and radius
// tests.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kEventPatrolStep = 0x16000008;
constexpr uint32_t kEventPatrolPause = 0x16000017;
// Shared by the step and the outside-radius test. It differs from kReachMask in one bit each way,
// 0x200 here against 0x100 there, so the two cannot be merged.
constexpr uint32_t kStopMask = 0x203;
constexpr uint32_t kReachMask = 0x103;
constexpr uint8_t kStoppedByCharacter = 0x10;   // bit 4 of +1348
constexpr uint32_t kTurning = 0x8000;           // bit 15 of +952
constexpr uint8_t kInReach = 0x04;              // bit 2 of +1346
constexpr uint32_t kRadiusMode = 9;
constexpr uint32_t kEffectWord = 32;
constexpr float kPause = 10.0f;
constexpr float kControllerValue = 0.15f;

// The four differences p - q of two guest points, each rounded as the x87 leaves it.
struct PatrolDelta {
  double x, y, z, w;
};

// The results stay double, so the squares and sums built from them do not pass through a rounding
// to f32. The direction p - q matters to EntityFamilyE_TurnTowardTarget, which takes its heading
// from the signs of x and z.
PatrolDelta patrol_delta(GuestContext& c, uint32_t p, uint32_t q) {
  auto d = [&](uint32_t k) { return c.fprec_sub(ldf32(p + k), ldf32(q + k)); };
  return {d(Vec4::kX), d(Vec4::kY), d(Vec4::kZ), d(Vec4::kW)};
}

// The title's distance: its zero constant when the sum of squares is below it or unordered.
double patrol_distance(GuestContext& c, double s) {
  double zero = ldf32(guest_data::FloatZero);
  // NaN needs its own test because s < zero is false for it. A NaN sum therefore measures as
  // distance zero, which the callers treat as near.
  if (s < zero || std::isnan(s)) return zero;
  return c.fprec_sqrt(s);
}

// Rounded by the control word like the sums around it. The callers all start with w but add the
// rest in different orders (x z y, z y x, z x y). Since every addition rounds, changing an order
// can change the last bit of a distance.
double patrol_sq(GuestContext& c, double v) { return c.fprec_mul(v, v); }

// Character_TestFlags(mask) on the active character: true when it answers non-zero.
bool patrol_character_blocks(GuestContext& c, uint32_t ret, uint32_t mask) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // With no active character nothing blocks, and the guest function is not called at all.
  if (ch == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, ch, mask);
  return c.g_eax != 0;
}

// The goal point stays as it is; the target point is the working copy that the steering calls are
// given.
void patrol_copy_goal(uint32_t self) {
  guest_copy(self + EntityFamilyEPatrol::kTargetPoint, self + EntityFamilyEPatrol::kGoalPoint, Vec4::kSize);
}

}  // namespace

// Two gates in turn: the height difference against its own tolerance, then the distance over all
// four components against the reach radius. The answer goes to al, which is where
// EntityFamilyE_SelectNextTarget looks for it.
GUEST_FUNCTION(0x180AC0, EntityFamilyE_IsReferencePointInRange) {
  uint32_t self = c.g_ecx;
  GuestLocal r(c, Vec4::kSize);
  c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, r.addr());
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  PatrolDelta d = patrol_delta(c, scene + SceneObjectApi::kPosition, r.addr());
  uint8_t answer = 0;
  double tolerance = ldf32(self + EntityFamilyEPatrol::kVerticalTolerance);
  double ay = std::fabs(d.y);
  // Equality passes: with a tolerance of 2 a height difference of 2 is accepted and 2.5 is not.
  // The negated comparison alone would let NaN through, hence the two extra tests.
  if (!(ay > tolerance) && !std::isnan(ay) && !std::isnan(tolerance)) {
    // w counts as a full component: 3 apart in x and 4 in w gives a distance of 5, which the
    // strict test below rejects for a radius of 5.
    double s = c.fprec(c.fprec(c.fprec(patrol_sq(c, d.w) + patrol_sq(c, d.x)) + patrol_sq(c, d.z)) + patrol_sq(c, d.y));
    double dist = patrol_distance(c, s);
    answer = dist < ldf32(self + EntityFamilyEPatrol::kReachRadius) ? 1 : 0;
  }
  r.release();
  c.set_al(answer);
  c.ret(0);
}

// A path without points (or one that is not loaded) leaves the object without a target, and an
// index the step leaves
// outside a one-point path is brought back to that point (the title would read past the list).
GUEST_FUNCTION(0x180B90, EntityFamilyE_SelectNextTarget) {
  uint32_t self = c.g_ecx;
  // Pointer and flag are cleared before anything is decided, so each early return below leaves the
  // object without a target rather than with the previous one.
  st32(self + EntityFamilyE::kTargetPointer, 0);
  st8(self + EntityFamilyEPatrol::kOnReference, 0);
  // The reference point takes precedence: while it is in range the path is not looked at, and path
  // index and direction keep their values for later.
  c.call_this(site(1), EntityFamilyE_IsReferencePointInRange, self);
  if (c.al() != 0) {
    GuestLocal r(c, Vec4::kSize);
    c.vcall(site(2), self, EntityFamilyE::kSlotReferencePoint, r.addr());
    uint32_t t = self + EntityFamilyEPatrol::kTargetPoint;
    st32(t + Vec4::kX, ld32(r + Vec4::kX));
    // Only y is computed; the other components are copied as raw words and keep their exact bits.
    // A reference point (3, 1, 0, 1) becomes the target (3, 2, 0, 1).
    stf32(t + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(r + Vec4::kY)) + ldf32(guest_data::FloatOne))));
    st32(t + Vec4::kZ, ld32(r + Vec4::kZ));
    st32(t + Vec4::kW, ld32(r + Vec4::kW));
    st32(self + EntityFamilyE::kTargetPointer, t);
    // EntityFamilyE_IsFacingTarget reads this flag to tell a target at the reference point from
    // one on the path.
    st8(self + EntityFamilyEPatrol::kOnReference, 1);
    r.release();
    c.ret(0);
    return;
  }
  uint32_t ref = ld32(self + EntityFamilyEPatrol::kPathRef);
  if (ref == 0) {
    c.ret(0);
    return;
  }
  uint32_t item = ld32(ref + AssetRef::kItem);
  uint32_t asset = item != 0 ? ld32(item + AssetRefCacheItem::kAsset) : 0;
  uint32_t flags = asset != 0 ? ld32(asset + PatrolPathAsset::kFlags) : 0;
  int32_t count = asset != 0 ? lds32(asset + PatrolPathAsset::kCount) : 0;
  int32_t index = lds32(self + EntityFamilyEPatrol::kPathIndex);
  if ((flags & PatrolPathAsset::kClosed) != 0) {
    // A closed path only counts upward and ignores kDirection: with three points the index runs 0,
    // 1, 2, 0.
    index += 1;
    if (index >= count) index = 0;
  } else {
    index += lds32(self + EntityFamilyEPatrol::kDirection);
    if (index >= count) {
      // The step overshot by one, so taking two off lands on the neighbour of the last point. With
      // three points, index 2 and direction 1: 3 becomes 1 and the direction turns to -1, so the
      // end is not visited twice.
      index -= 2;
      st32(self + EntityFamilyEPatrol::kDirection, static_cast<uint32_t>(-1));
    }
    if (index < 0) {
      index += 2;
      st32(self + EntityFamilyEPatrol::kDirection, 1);
    }
  }
  // Nothing to fetch: the moved index is still stored, but the target pointer stays null as
  // cleared at the top.
  if (count <= 0) {
    st32(self + EntityFamilyEPatrol::kPathIndex, static_cast<uint32_t>(index));
    c.ret(0);
    return;
  }
  // Needed for an open path of one point: 0 steps to 1, the upper test makes it -1, the lower one
  // 1, and this line brings it back to 0.
  if (index < 0 || index >= count) index = 0;
  st32(self + EntityFamilyEPatrol::kPathIndex, static_cast<uint32_t>(index));
  {
    GuestLocal out(c, Vec4::kSize);
    c.vcall(site(3), ref, EntityFamilyEPatrol::kSlotPathPoint, out.addr(), static_cast<uint32_t>(index));
    // The point is read from the address the slot answers in eax, which need not be the buffer
    // passed in.
    guest_copy(self + EntityFamilyEPatrol::kTargetPoint, c.g_eax, Vec4::kSize);
    st32(self + EntityFamilyE::kTargetPointer, self + EntityFamilyEPatrol::kTargetPoint);
  }
  c.ret(0);
}

// Timer, next target and slot 128 belong to the pause event alone; the slot 176 call and the
// one-time slot 163 call do not depend on the event. The single stack argument is popped but not
// read.
GUEST_FUNCTION(0x180CD0, EntityFamilyE_ContinuePatrol) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, EntityFamilyEPatrol::kSlotEffect176, kEffectWord, 0.0f);
  if (ld32(self + EntityFamilyE::kEventId) == kEventPatrolPause) {
    if (!(ldf32(self + EntityFamilyE::kPauseDuration) == ldf32(guest_data::FloatZero))) {
      // The timer is restarted by writing both of its words: a duration of 1.5 at clock 8 gives
      // remaining 1.5 and last clock 8. A zero duration skips this and leaves the running values
      // alone.
      st32(self + EntityFamilyE::kPauseTimer + CountdownTimer::kRemaining, ld32(self + EntityFamilyE::kPauseDuration));
      st32(self + EntityFamilyE::kPauseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    // Chosen before slot 128 is called, so that call already finds the new target in place.
    c.call_this(site(2), EntityFamilyE_SelectNextTarget, self);
    c.vcall(site(3), self, EntityFamilyE::kSlotPause128, kPause);
  }
  if (ld8(self + EntityFamilyEPatrol::kStarted27) != 0) {
    c.vcall(site(4), self, EntityFamilyEPatrol::kSlotController163, self + EntityFamilyEPatrol::kControllerTarget);
    // Clearing the flag makes the call above happen once per start; the next continuation skips
    // it.
    st8(self + EntityFamilyEPatrol::kStarted27, 0);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x180990, EntityFamilyE_TurnTowardTarget) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  PatrolDelta d = patrol_delta(c, scene + SceneObjectApi::kPosition, self + EntityFamilyEPatrol::kTargetPoint);
  // FPATAN divides st1 by st0, so x goes first and z ends on top, giving atan2(x, z). For a
  // difference of (1, 0, 0) the heading is half pi. Swapping the pushes would measure from the
  // other axis.
  c.fpush(d.x);
  c.fpush(d.z);
  x87_op_fpatan(c);
  float heading = static_cast<float>(c.fpop());
  float yaw = ldf32(scene + SceneObjectApi::kYaw);
  c.icall_cdecl(site(1), guest_addr::AngleDifference, yaw, heading);
  double a = std::fabs(c.fpop());
  double settle = ldf32(guest_data::Float_32C324);
  uint32_t bits952 = ld32(self + EntityFamilyE::kObjectBits);
  // Hysteresis over the turning bit. At or below the settle angle the bit is cleared, above a
  // quarter pi a turn starts, and in between only a turn already under way goes on. With a settle
  // angle of 0.05, a difference of 0.5 starts nothing but continues a turn until it settles. NaN
  // lands in the clearing branch.
  if (!(a > settle)) {
    st32(self + EntityFamilyE::kObjectBits, bits952 & ~kTurning);
  } else if (a > ldf32(guest_data::FloatQuarterPi) || (bits952 & kTurning) != 0) {
    st32(self + EntityFamilyE::kObjectBits, bits952 | kTurning);
    c.icall_cdecl(site(2), guest_addr::AngleLerp, yaw, heading, rate);
    stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
    // Goes together with the yaw write above; the branches that do not turn touch neither.
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.icall_this(site(3), guest_addr::GameObject_SetControllerTarget, self, self + EntityFamilyEPatrol::kTargetPoint, 1u);
  c.icall_this(site(4), guest_addr::GameObject_SetControllerValue120, self, kControllerValue);
  // The float result travels on the x87 stack, so a caller has to pop it even if it has no use for
  // it.
  c.fpush(ldf32(guest_data::FloatZero));
  c.ret(4);
}

// A blocking character ends the step with no movement. Otherwise event and target pointer decide
// between slot 139, steering, or moving only, and all but the slot 175 exit finish in
// GameObject_MoveLocalAndSnap.
GUEST_FUNCTION(0x1807B0, EntityFamilyE_StepTowardTarget) {
  uint32_t self = c.g_ecx;
  if (patrol_character_blocks(c, site(1), kStopMask)) {
    st8(self + EntityFamilyE::kFlags1348, static_cast<uint8_t>(ld8(self + EntityFamilyE::kFlags1348) | kStoppedByCharacter));
    c.vcall(site(2), self, EntityFamilyE::kSlotPause128, kPause);
    c.ret(0);
    return;
  }
  bool steer = false;
  if (ld32(self + EntityFamilyE::kEventId) == kEventPatrolStep) {
    if (ld32(self + EntityFamilyE::kTargetPointer) == 0) {
      c.vcall(site(3), self, EntityFamilyEPatrol::kSlotStep139, 1.0f);
    } else {
      // Refreshed before slot 175 runs, so the hook and the steering below both work with the
      // current goal.
      patrol_copy_goal(self);
      c.vcall(site(4), self, EntityFamilyE::kSlotStartHook175);
      if (c.al() != 0) {
        // A non-zero answer from the hook drops the target, so later steps do not steer until one
        // is chosen again. This exit does not move the object.
        st32(self + EntityFamilyE::kTargetPointer, 0);
        c.vcall(site(5), self, EntityFamilyEPatrol::kSlotStep144, 2.0f);
        c.ret(0);
        return;
      }
      steer = true;
    }
  } else if (ld32(self + EntityFamilyE::kTargetPointer) != 0) {
    patrol_copy_goal(self);
    steer = true;
  }
  if (steer) {
    uint32_t t = self + EntityFamilyEPatrol::kTargetPoint;
    c.icall_this(site(6), guest_addr::GameObject_SteerQueryOnRecord, self, t);
    c.icall_this(site(7), guest_addr::GameObject_TurnTowardsTargetGuarded, self, 1.0f, 0.1f);
    // The turn leaves its float result on the x87 stack; without this pop each step would leave
    // one more entry there.
    c.fpop();
    c.icall_this(site(8), guest_addr::GameObject_SetControllerTarget, self, t, 1u);
  }
  // A tail jump: the target takes its object from ecx, which the calls above may have overwritten,
  // and it returns straight to this method's caller. That is why no c.ret follows.
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_MoveLocalAndSnap);
}

// Answers 0 for blocked or out of reach, 2 for in reach and 3 for in reach and facing the point.
// The in-reach bit follows the distance result, but a blocked call returns before touching it.
GUEST_FUNCTION(0x180620, EntityFamilyE_TestPointInReach) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  float range = c.arg_f32(1);
  if (patrol_character_blocks(c, site(1), kReachMask)) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint8_t bits = ld8(self + EntityFamilyE::kStartFlags);
  st8(self + EntityFamilyE::kStartFlags, static_cast<uint8_t>(bits | kInReach));
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  PatrolDelta d = patrol_delta(c, scene + SceneObjectApi::kPosition, point);
  double s = c.fprec(c.fprec(c.fprec(patrol_sq(c, d.w) + patrol_sq(c, d.z)) + patrol_sq(c, d.y)) + patrol_sq(c, d.x));
  double dist = patrol_distance(c, s);
  // Reach is four times the argument, compared strictly: with a range of 1 a point 3 away is
  // inside and one 4 away is not.
  double limit = c.fprec(static_cast<double>(range) * ldf32(guest_data::FloatFour));
  if (dist < limit) {
    c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, point);
    float yaw = static_cast<float>(c.fpop());
    c.icall_cdecl(site(3), guest_addr::AngleDifference, ldf32(scene + SceneObjectApi::kYaw), yaw);
    double a = std::fabs(c.fpop());
    // Exactly a quarter pi off counts as not facing and gives 2.
    c.g_eax = a < ldf32(guest_data::FloatQuarterPi) ? 3 : 2;
  } else {
    st8(self + EntityFamilyE::kStartFlags, static_cast<uint8_t>(ld8(self + EntityFamilyE::kStartFlags) & ~kInReach));
    c.g_eax = 0;
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1801D0, EntityFamilyE_TestOutsideRadius) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  c.g_eax = 0;
  // Only one mode takes part in this test; in others the answer is 0 whatever the distance.
  if (patrol_character_blocks(c, site(1), kStopMask) || ld32(self + EntityFamilyE::kMode) != kRadiusMode) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObjectP_TestAdvanceLimitB, self, 1u);
  if (c.al() == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  PatrolDelta d = patrol_delta(c, scene + SceneObjectApi::kPosition, point);
  double s = c.fprec(c.fprec(c.fprec(patrol_sq(c, d.w) + patrol_sq(c, d.z)) + patrol_sq(c, d.x)) + patrol_sq(c, d.y));
  double dist = patrol_distance(c, s);
  // The radius itself is still inside: with a radius of 3, a distance of 3 gives 0 and 3.5 gives
  // 2.
  c.g_eax = dist > ldf32(self + EntityFamilyE::kRadius) ? 2 : 0;
  c.ret(4);
}
