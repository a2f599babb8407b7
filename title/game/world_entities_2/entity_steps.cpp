// The Entity324E50 family's per-call update step, its target steps and its point tests.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;
namespace EL = Entity324E50Layout;

// The kSlot values are slot numbers handed to c.vcall on the entity, so they must match the order
// of its method table.
constexpr uint32_t kSlotHook60 = 60;
constexpr uint32_t kSlotHook61 = 61;
constexpr uint32_t kSlotHook58 = 58;
constexpr uint32_t kSlotCase59 = 59;
constexpr uint32_t kSlotSecond = 133;
constexpr uint32_t kSlotLeadStep = 149;
constexpr uint32_t kSlotCamera = 150;
constexpr uint32_t kSlotCase155 = 155;
constexpr uint32_t kSlotCase156 = 156;
constexpr uint32_t kSlotCase157 = 157;
constexpr uint32_t kSlotCase161 = 161;
constexpr uint32_t kSlotReach = 177;
constexpr uint32_t kSlotPointOk = 183;
constexpr uint32_t kSlotAfterTail = 187;
// Bits of the kHitFlags byte, paired in UpdateStep with slots 60, 61 and 58. The value 0x15 sets
// all three.
constexpr uint8_t kHook60 = 0x10;
constexpr uint8_t kHook61 = 0x04;
constexpr uint8_t kHook58 = 0x01;
constexpr uint32_t kFlag1280NoApproach = 0x4;
// Both masks hold the low bits 0x003 and differ in 0x100 against 0x200. target_step asks with the
// alarm mask first, so a nonzero answer there ends the step before the near mask is tried.
constexpr uint32_t kCharFlagsNear = 0x103;
constexpr uint32_t kCharFlagsAlarm = 0x203;
constexpr uint32_t kCameraKey = 0x1900000Au;
constexpr uint32_t kEventCamera = 0x16000018u;
constexpr uint32_t kEventTarget = 0x16000008u;
constexpr uint32_t kAnimNoGroup = 0x09000004u;
// Animation ids above this value go through the high table and ids below it through the low one;
// the id itself is in neither and runs Case155 directly.
constexpr uint32_t kAnimSplitHigh = 0x09000073u;
constexpr uint32_t kHighBase = 0x090000E0u;
// The last valid index, compared with <=, so the high table covers 231 ids, 0x090000E0 to
// 0x090001C6.
constexpr uint32_t kHighCount = 230;
constexpr uint32_t kLowBase = 0x09000004u;
// Also a last index: the low table covers 0x09000004 to 0x09000062. Ids outside both ranges, apart
// from the split id, run the Default case.
constexpr uint32_t kLowCount = 94;
constexpr uint32_t kSteerRecordSize = 64;
constexpr uint32_t kSteerPoint = 32;   // the steered point in the query record

// The case bodies of the update step, by their offset in the routine.
enum class StepCase { Default, Mode, Approach, Case161, Case156, Case157, Camera, Grow, Timed, Case59, EventMode,
                      Case155, Unknown };

// Turns a jump table target, less the routine's entry, into a case. 0xD8 and 0x3F3 are separate
// targets with the same effect, so both give Mode. An offset not listed gives Unknown, which makes
// UpdateStep jump to the raw target.
StepCase step_case_of(uint32_t offset) {
  switch (offset) {
    case 0xD8: return StepCase::Mode;
    case 0xEC: return StepCase::Approach;
    case 0x274: return StepCase::Case161;
    case 0x299: return StepCase::Case156;
    case 0x2AD: return StepCase::Case157;
    case 0x366: return StepCase::Camera;
    case 0x2DA: return StepCase::Grow;
    case 0x2E6: return StepCase::Timed;
    case 0x3DB: return StepCase::Case59;
    case 0x3E7: return StepCase::EventMode;
    case 0x3F3: return StepCase::Mode;
    case 0x452: return StepCase::Case155;
    default: return StepCase::Unknown;
  }
}

// Narrows to 32 bits. steps_hold_test applies it to the differences but not to the sum or the
// root, and a point close to the limit can depend on that.
float steps_f(double v) { return static_cast<float>(v); }

// With no active character the answer is false and no call is made, so g_eax keeps its old value.
// Otherwise a nonzero g_eax, whatever its bits, counts as true.
bool steps_character_flags(GuestContext& c, uint32_t ret, uint32_t mask) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, character, mask);
  return c.g_eax != 0;
}

// GameObject_TestActiveCharacterInRecord with the point passed by value.
bool steps_character_in_record(GuestContext& c, uint32_t ret, uint32_t self, uint32_t p) {
  // The four components travel as raw 32-bit words, so their bits reach the callee without a float
  // conversion. The answer is read from AL alone.
  c.icall_this(ret, guest_addr::GameObject_TestPositionInArea, self, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
               ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
  return c.al() != 0;
}

// Distance from the scene position to p (all four components; the sum in the order y, z, w, x)
// against the limit.
bool steps_hold_test(GuestContext& c, uint32_t self, uint32_t p, double limit) {
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  float d[4];
  // c.fprec rounds to the precision the guest's control word asks for, and the narrowing to float
  // follows; the two roundings must stay in this order.
  for (uint32_t k = 0; k < 4; ++k) d[k] = steps_f(c.fprec(static_cast<double>(ldf32(pos + 4 * k)) - ldf32(p + 4 * k)));
  // A height difference beyond the band holds at once, whatever the distance. With a band of 2.5,
  // a difference of -2.6 answers true, while exactly 2.5 goes on to the distance.
  if (std::fabs(static_cast<double>(d[1])) > static_cast<double>(ldf32(self + AB::kHeightBand))) return true;
  double s = c.fprec(static_cast<double>(d[1]) * d[1]);
  // Rounding follows every product and every addition, so changing the summing order can change
  // the last bits of the result.
  for (uint32_t k : {2u, 3u, 0u}) s = c.fprec(s + c.fprec(static_cast<double>(d[k]) * d[k]));
  double zero = ldf32(guest_data::FloatZero);
  double len = s < zero ? zero : x87_step::fsqrt(c, s);
  // The comparison is strict: a distance of 8 against a limit of 8 is not within.
  return len < limit;
}

}  // namespace

// (point, factor): AL = 1 beyond the height band or within factor x the unit.
GUEST_FUNCTION(0x1686B0, Entity324E50_CheckPointHold) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float f = c.arg_f32(1);
  // The hold timer is ticked before anything else. While the tick answers 1 the point counts as
  // held and its position is not looked at.
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + AB::kHoldTimer);
  if (c.al() == 1) {
    c.set_al(1);
    c.ret(8);
    return;
  }
  double limit = c.fprec(static_cast<double>(f) * ldf32(self + EL::kHoldUnit));
  c.set_al(steps_hold_test(c, self, p, limit) ? 1 : 0);
  c.ret(8);
}

// Differs from CheckPointHold in two ways: the hold timer is not ticked, and the factor is
// doubled. A factor of 1.0 with a unit of 4.0 gives a limit of 8 here and 4 there.
GUEST_FUNCTION(0x1681A0, Entity324E50_CheckPointHoldWide) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float f = c.arg_f32(1);
  double limit = c.fprec(c.fprec(2.0 * static_cast<double>(f)) * ldf32(self + EL::kHoldUnit));
  c.set_al(steps_hold_test(c, self, p, limit) ? 1 : 0);
  c.ret(8);
}

// (point): the point steered around the group and along the path record, when there is one.
GUEST_FUNCTION(0x1687A0, Entity324E50_SteerPoint) {
  uint32_t self = c.g_ecx;
  uint32_t io = c.arg(0);
  // Without a path record neither query runs and the point stays as it was.
  if (ld32(self + AB::kPathRecord) != 0) {
    GuestLocal rec(c, kSteerRecordSize, 4);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_this(site(1), guest_addr::GameObject_AvoidGroupMembers, self, scene, io, rec.addr(), 1u);
    // The point is replaced in place before the path query, so that query starts from the point
    // already steered around the group. When both answer, the path's point is the one left.
    if (c.al() != 0) guest_copy(io, rec.addr() + kSteerPoint, Vec4::kSize);
    c.icall_this(site(2), guest_addr::PathAsset_SteerQuery, ld32(self + AB::kPathRecord),
                 ld32(self + RegisteredObject::kSceneObject), io, rec.addr(), 1u);
    if (c.al() != 0) guest_copy(io, rec.addr() + kSteerPoint, Vec4::kSize);
  }
  c.set_al(0);
  c.ret(4);
}

namespace {

// The target steps; `wide` picks the wide point test and the single reach query.
void target_step(GuestContext& c, GuestSite site, bool wide) {
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg(0);
  // The helpers take the site number as an argument because each call point passes its own.
  auto request_mode = [&](uint32_t n) { c.vcall(site(n), self, EL::kSlotMode, EL::kModeValue); };
  auto request_lead = [&](uint32_t n, float v) { c.vcall(site(n), self, kSlotLeadStep, v); };
  auto reach = [&](uint32_t n, float f) {
    c.vcall(site(n), self, kSlotReach, t, f);
    return c.g_eax;
  };
  GuestLocal local(c, Vec4::kSize, 4);
  // SteerPoint writes through its pointer, so it gets a copy; the reach, hold and area tests
  // further down still use the caller's point. Each path releases the local before c.ret.
  guest_copy(local.addr(), t, Vec4::kSize);
  if (steps_character_flags(c, site(1), kCharFlagsAlarm)) {
    // The bit outlasts this call: a later step that finds the target event and the bit still set
    // requests the mode in the event branch.
    st8(self + AB::kFlagByte1348, ld8(self + AB::kFlagByte1348) | AB::kAlarm);
    request_mode(2);
    local.release();
    c.ret(4);
    return;
  }
  if ((ld8(self + GameObject::kTargetModeFlags) & 0x10) == 0) {
    request_mode(3);
    local.release();
    c.ret(4);
    return;
  }
  c.call_this(site(4), Entity324E50_SteerPoint, self, local.addr());
  c.icall_this(site(5), guest_addr::GameObject_TurnTowardsTargetGuarded, self, 1.0f, 0.1f);
  // The turn leaves a value on the x87 stack; it has to be popped or the stack would stay one
  // deeper after the step.
  c.fpop();
  local.release();
  // With this event the step ends inside the block, even when nothing is requested. The alarm bit
  // comes first, then the near character, then reach.
  if (ld32(self + PlacedObject2::kEvent) == kEventTarget) {
    if ((ld8(self + AB::kFlagByte1348) & AB::kAlarm) != 0) {
      request_mode(6);
    } else if (steps_character_flags(c, site(7), kCharFlagsNear)) {
      request_lead(8, 1.0f);
    } else if (reach(9, 4.0f) != 0 && lds32(self + AB::kCounter1480) < lds32(self + AB::kCount1472) &&
               reach(10, 1.0f) != 0) {
      request_lead(11, 2.0f);
    }
    c.ret(4);
    return;
  }
  // A near character replaces the reach queries with a hold test. With a unit of 4.0, factor 2.0
  // means a limit of 8 for the plain test and 16 for the wide one. A point not held falls through
  // to the prepare slot.
  if (steps_character_flags(c, site(12), kCharFlagsNear)) {
    if (wide) {
      c.call_this(site(13), Entity324E50_CheckPointHoldWide, self, t, 2.0f);
    } else {
      c.call_this(site(14), Entity324E50_CheckPointHold, self, t, 2.0f);
    }
    if (c.al() != 0) {
      request_lead(15, 1.0f);
      c.ret(4);
      return;
    }
  } else if (wide) {
    // The factor is 0.9 while the counter is below the count and 2.0 once it is used up; the
    // comparison is signed.
    float f = lds32(self + AB::kCounter1480) < lds32(self + AB::kCount1472) ? 0.9f : 2.0f;
    if (reach(16, f) != 0) {
      request_lead(17, 2.0f);
      c.ret(4);
      return;
    }
  } else {
    // An answer above 2 is enough at once while the counter is below the count. A smaller one,
    // such as 1, leads through the second query, where any nonzero answer will do.
    if (lds32(self + AB::kCounter1480) < lds32(self + AB::kCount1472) && reach(18, 1.0f) > 2) {
      request_lead(19, 2.0f);
      c.ret(4);
      return;
    }
    if (reach(20, 1.0f) != 0) {
      request_lead(21, 2.0f);
      c.ret(4);
      return;
    }
  }
  c.vcall(site(22), self, EL::kSlotPrepare, EL::kPrepareCode, 0.0f);
  // A zero duration leaves the timer alone and goes on to the root motion step.
  if (c.al() != 0 && ldf32(self + AB::kHoldDuration) != ldf32(guest_data::FloatZero)) {
    // Starts the hold timer: remaining time and last clock are set together, since the timer runs
    // from both. CheckPointHold ticks this same timer.
    st32(self + AB::kHoldTimer + CountdownTimer::kRemaining, ld32(self + AB::kHoldDuration));
    st32(self + AB::kHoldTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    request_lead(23, 1.0f);
    c.ret(4);
    return;
  }
  c.icall_this(site(24), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  // The area test runs only after the move has answered. If the move answers 0, or the character
  // is in the area, the step ends without a request.
  if (c.al() != 0 && !steps_character_in_record(c, site(25), self, t)) {
    c.icall_this(site(26), guest_addr::GameObjectP_UpdateTargetInReach, self, t);
    if (c.al() != 0) {
      request_lead(27, 2.0f);
    } else {
      request_mode(28);
    }
  }
  c.ret(4);
}

}  // namespace

// The plain form uses CheckPointHold, which ticks the hold timer, and makes up to two reach
// queries outside the event branch; the wide form makes one.
GUEST_FUNCTION(0x169610, Entity324E50_TargetStep) { target_step(c, site, false); }
GUEST_FUNCTION(0x168AD0, Entity324E50_TargetStepWide) { target_step(c, site, true); }

// Runs one step: fills the point, stores the life state, offers the step to the hooks, runs the
// case picked by the current animation, then the shared tail. Returns the life state, or
// 0xFFFFFFFF when there is no first item.
GUEST_FUNCTION(0x169020, Entity324E50_UpdateStep) {
  uint32_t self = c.g_ecx;
  GuestLocal v(c, Vec4::kSize, 4);
  uint32_t pt = v.addr();
  c.vcall(site(1), self, EL::kSlotReadVector, pt);
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  // Stored before the hooks and the item test, so both early exits leave the new state in the
  // object.
  st32(self + AB::kLifeState, c.g_eax);
  auto finish = [&](uint32_t result) {
    v.release();
    c.g_eax = result;
    c.ret(0);
  };
  // Read once, so a hook that changes the field does not alter which hooks follow in this step.
  uint8_t hooks = ld8(self + GameObject::kHitFlags);
  const std::pair<uint8_t, uint32_t> hook_slots[] = {{kHook60, kSlotHook60}, {kHook61, kSlotHook61}, {kHook58, kSlotHook58}};
  uint32_t n = 3;
  for (const auto& [bit, slot] : hook_slots) {
    if ((hooks & bit) == 0) continue;
    c.vcall(site(n++), self, slot);
    // The first hook with a nonzero AL ends the step. The tail is skipped, so the event and the
    // step flag stay set.
    if (c.al() != 0) return finish(ld32(self + AB::kLifeState));
  }
  if (placed_first_item(self) == 0) return finish(0xFFFFFFFFu);
  c.icall_this(site(6), guest_addr::GameObject_ApplyCameraAxes, self, self + PlacedObject2::kParamBlock);
  uint32_t m = ld32(self + AB::kCurrentAnimation);
  StepCase which = StepCase::Default;
  uint32_t target = 0;
  if (m > kAnimSplitHigh) {
    // Ids between the split and the base wrap around: 0x09000080 gives 0xFFFFFFA0, which fails the
    // range test and leaves Default.
    uint32_t index = m - kHighBase;
    if (index <= kHighCount) {
      uint32_t k = ld8(guest_data::Entity324E50_UpdateStep_CaseIndexHigh + index);
      target = ld32(guest_data::Entity324E50_UpdateStep_JumpTableHigh + 4 * k);
      which = step_case_of(target - site.entry);
    }
  } else if (m == kAnimSplitHigh) {
    which = StepCase::Case155;
  } else {
    uint32_t index = m - kLowBase;
    if (index <= kLowCount) {
      // Two lookups: a byte per id picks an entry, and the entry holds the target address. If id
      // 0x09000007 has byte 3 and entry 3 is entry + 0x299, the case is Case156.
      uint32_t k = ld8(guest_data::Entity324E50_UpdateStep_CaseIndex + index);
      target = ld32(guest_data::Entity324E50_UpdateStep_JumpTable + 4 * k);
      which = step_case_of(target - site.entry);
    }
  }
  auto mode = [&](uint32_t s) { c.vcall(site(s), self, EL::kSlotMode, EL::kModeValue); };
  auto turn = [&](uint32_t s) {
    c.vcall(site(s), self, EL::kSlotTurn, EL::kTurnRate);
    c.fpop();
  };
  auto motion = [&](uint32_t s) {
    c.icall_this(site(s), guest_addr::GameObjectP_UpdateTargetInReach, self, pt);
    return c.al() != 0;
  };
  // Uses two site numbers, s and s + 1, so the next free number after claim_target(14) is 16.
  auto claim_target = [&](uint32_t s) {
    c.icall_this(site(s), guest_addr::Object_ClearTargetMode, self);
    c.vcall(site(s + 1), self, EL::kSlotFreeTarget);
  };
  switch (which) {
    case StepCase::Unknown:
      // This path leaves without finish, so it must release the point itself before jumping to the
      // target; the tail below does not run.
      v.release();
      c.ijump(target);
      return;
    case StepCase::Default:
    case StepCase::Mode:
      mode(7);
      break;
    case StepCase::Approach: {
      turn(8);
      if ((ld32(self + AB::kFlags1280) & kFlag1280NoApproach) != 0) break;
      // The call is made for its effect; its answer is not used here.
      motion(9);
      if (steps_character_flags(c, site(10), kCharFlagsNear)) {
        // With a unit of 4.0 the limit is 20. A held point ends the case, as does a zero from the
        // point slot or a refused group turn; the target is claimed when none of these happens.
        c.call_this(site(11), Entity324E50_CheckPointHold, self, pt, 5.0f);
        if (c.al() != 0) break;
        c.vcall(site(12), self, kSlotPointOk, pt);
        if (c.g_eax == 0) break;
        c.icall_this(site(13), guest_addr::Entity324E50_TryClaimGroupTurn, self);
        if (c.al() == 0) break;
        claim_target(14);
        break;
      }
      c.vcall(site(16), self, kSlotReach, pt, 1.0f);
      if (c.g_eax != 0) {
        // A point within reach never leads to a claim. It takes the second step if the event is
        // kEventGrow and the counter is below the count.
        if (ld32(self + PlacedObject2::kEvent) != kEventGrow) break;
        if (lds32(self + AB::kCounter1480) >= lds32(self + AB::kCount1472)) break;
        c.vcall(site(17), self, kSlotSecond, 0u);
        break;
      }
      if (!steps_character_in_record(c, site(18), self, pt)) break;
      c.icall_this(site(19), guest_addr::CountdownTimer_Update, self + AB::kHoldTimer);
      if (c.al() == 0) break;
      c.vcall(site(20), self, kSlotPointOk, pt);
      if (c.g_eax == 0) break;
      c.icall_this(site(21), guest_addr::Entity324E50_TryClaimGroupTurn, self);
      // A refused turn can still lead to the claim if signalling the group leader answers nonzero.
      // The near branch above has no such second chance.
      if (c.al() == 0) {
        c.icall_this(site(22), guest_addr::Entity324E50_SignalGroupLeader, self);
        if (c.al() == 0) break;
      }
      claim_target(23);
      break;
    }
    case StepCase::Case161:
      turn(25);
      c.vcall(site(26), self, kSlotCase161, pt);
      break;
    case StepCase::Case156:
      c.vcall(site(27), self, kSlotCase156, pt);
      break;
    case StepCase::Case157:
      c.vcall(site(28), self, kSlotCase157);
      break;
    case StepCase::Camera:
      turn(29);
      if (ld32(self + PlacedObject2::kEvent) == kEventCamera) {
        // Strictly below: a value equal to the stored limit sets the flag bit and requests the
        // mode instead of notifying the camera owner.
        if (ldf32(self + AB::kWord1440) < ldf32(guest_data::FloatSixTenths)) {
          c.icall_this(site(30), guest_addr::GameObject_NotifyCameraOwner, self, kCameraKey);
          c.vcall(site(31), self, kSlotCamera, 0u);
        } else {
          st8(self + AB::kFlagByte1347, ld8(self + AB::kFlagByte1347) | AB::kAlarm);
          mode(32);
        }
      }
      c.vcall(site(33), self, EL::kSlotPrepare, EL::kPrepareCode, 0.0f);
      c.icall_this(site(34), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
      break;
    case StepCase::Grow:
      c.icall_this(site(35), guest_addr::Entity324E50_GrowStep, self);
      break;
    case StepCase::Timed:
      if (ld32(self + PlacedObject2::kEvent) == kEventGrow) {
        c.icall_this(site(36), guest_addr::CountdownTimer_Update, self + EL::kEventTimer);
        if (c.al() == 1) {
          // There is no break after this request, so the root motion part below can make a second
          // one in the same step.
          if (motion(37)) {
            c.vcall(site(38), self, kSlotLeadStep, 2.0f);
          } else {
            mode(39);
          }
        }
      }
      c.icall_this(site(40), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
      if (c.al() != 0) {
        if (motion(41)) {
          c.vcall(site(42), self, kSlotLeadStep, 2.0f);
        } else {
          mode(43);
        }
      }
      break;
    case StepCase::Case59:
      c.vcall(site(44), self, kSlotCase59);
      break;
    case StepCase::EventMode:
      if (ld32(self + PlacedObject2::kEvent) == kEventGrow) mode(45);
      break;
    case StepCase::Case155:
      c.vcall(site(46), self, kSlotCase155);
      break;
  }
  // Read again because the case may have changed the animation; the value used for the dispatch
  // could be stale.
  uint32_t now = ld32(self + AB::kCurrentAnimation);
  if (now != kAnimNoGroup && now != kAnim117) {
    c.icall_this(site(47), guest_addr::GameObject_SeparateFromGroup, self, EL::kGroupSpread);
    c.vcall(site(48), self, EL::kSlotAfterStep);
  }
  c.vcall(site(49), self, kSlotAfterTail);
  // Cleared after the last slot, so the case and both closing slots still see the event and the
  // step flag.
  st32(self + PlacedObject2::kEvent, 0);
  st8(self + AB::kStepFlag, 0);
  // Reads the field again, so a change made by the case or the slots shows in the result.
  finish(ld32(self + AB::kLifeState));
}
