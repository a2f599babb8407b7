// The Entity324E50 family's reactions to the reach event, its point rating, its clones and their
// growth, and the turns its group members take.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;
namespace EL = Entity324E50Layout;

constexpr uint32_t kSlotReachTest = 177;
constexpr uint32_t kSlotSecondReach = 133;
constexpr uint32_t kSlotKind0 = 122;
constexpr uint32_t kSlotKind123 = 123;
constexpr uint32_t kSlotKindOther = 124;
constexpr float kCloneStartSize = 0.1f;
// Starting value in the search for the lowest standing, so a member at 1000 or above cannot win a
// turn.
constexpr float kNoStanding = 1000.0f;
// Clears bits 4 and 5 before kTargetModeFixed sets bit 4: flags of 0x0035 become 0x0005 and then
// 0x0015.
constexpr uint16_t kTargetModeMask = 0xFFCF;
constexpr uint16_t kTargetModeFixed = 0x10;

enum class ReactVariant { Twice, Plain, Snapped };

float groups_f(double v) { return static_cast<float>(v); }

void react_to_event17(GuestContext& c, GuestSite site, ReactVariant variant) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  if (variant != ReactVariant::Twice) {
    c.vcall(site(1), self, EL::kSlotTurn, EL::kTurnRate);
    // The turn slot leaves a float on the x87 stack. Its value is not used, but it must be popped
    // to keep the stack level.
    c.fpop();
  }
  c.vcall(site(2), self, EL::kSlotPrepare, EL::kPrepareCode, 0.0f);
  if (variant == ReactVariant::Snapped) c.icall_this(site(3), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  // Other events end here. Past this point every branch falls through to the restart of the hold
  // timer.
  if (ld32(self + PlacedObject2::kEvent) != kEventReach) {
    c.ret(4);
    return;
  }
  c.vcall(site(4), self, kSlotReachTest, p, 2.0f);
  if (c.g_eax == 0) {
    // The wider test failed. Below the child limit the old target is dropped before the
    // free-target slot runs; at the limit the object just changes mode.
    if (lds32(self + AB::kLiveChildren) < lds32(self + AB::kChildLimit)) {
      st32(self + GameObject::kTargetPointer, 0);
      st16(self + GameObject::kTargetModeFlags,
           static_cast<uint16_t>((ld16(self + GameObject::kTargetModeFlags) & kTargetModeMask) | kTargetModeFixed));
      c.vcall(site(5), self, EL::kSlotFreeTarget);
    } else {
      c.vcall(site(6), self, EL::kSlotMode, EL::kModeValue);
    }
  } else if (variant == ReactVariant::Twice) {
    // The second reach needs a counter below kCount1472, 1 by default, and a pass of the closer
    // test at factor 1. If that test fails, no mode change follows either.
    if (lds32(self + AB::kCounter1480) < lds32(self + AB::kCount1472)) {
      c.vcall(site(7), self, kSlotReachTest, p, 1.0f);
      if (c.g_eax != 0) c.vcall(site(8), self, kSlotSecondReach, 0u);
    } else {
      c.vcall(site(9), self, EL::kSlotMode, EL::kModeValue);
    }
  } else {
    c.vcall(site(10), self, EL::kSlotMode, EL::kModeValue);
  }
  st32(self + AB::kHoldTimer + CountdownTimer::kRemaining, ld32(self + AB::kHoldDuration));
  st32(self + AB::kHoldTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.ret(4);
}

// The length of a four-float vector, the title's zero for a sum below it.
double groups_length(GuestContext& c, uint32_t v) {
  double sum = 0.0;
  for (uint32_t k = 0; k < Vec4::kSize; k += 4) {
    double x = ldf32(v + k);
    // Each square and each sum is rounded on its own; folding them into one expression could
    // change the last bits.
    sum = k == 0 ? c.fprec(x * x) : c.fprec(sum + c.fprec(x * x));
  }
  double zero = ldf32(guest_data::FloatZero);
  if (sum < zero) return zero;
  return x87_step::fsqrt(c, sum);
}

// The payload of the first member of the chain holding the node, or of the member after it.
uint32_t groups_first(GuestContext& c, uint32_t ret, uint32_t node) {
  c.g_ecx = node;
  c.icall_std(ret, guest_addr::ListNode_FirstPayload, node);
  return c.g_eax;
}
uint32_t groups_next(GuestContext& c, uint32_t ret, uint32_t member) {
  // The walk yields members, not nodes, so it must go back to the member's own link to step on.
  uint32_t node = member + GameObject::kGroupLink;
  c.g_ecx = node;
  c.icall_std(ret, guest_addr::ListNode_NextPayload, node);
  return c.g_eax;
}

bool groups_unlinked(uint32_t self) {
  // One link is enough to count as grouped, since a member at either end of a chain has just one
  // neighbour.
  return ld32(self + GameObject::kGroupLink + GameObject::kLinkPrevious) == 0 &&
         ld32(self + GameObject::kGroupLink + GameObject::kLinkNext) == 0;
}

}  // namespace

GUEST_FUNCTION(0x167860, Entity324E50_ReactToEvent17Twice) { react_to_event17(c, site, ReactVariant::Twice); }
GUEST_FUNCTION(0x168000, Entity324E50_ReactToEvent17) { react_to_event17(c, site, ReactVariant::Plain); }
GUEST_FUNCTION(0x1680D0, Entity324E50_ReactToEvent17Snapped) { react_to_event17(c, site, ReactVariant::Snapped); }

// (point, factor): 0 out of the height band or reach, else 1..3 by how squarely the object faces
// the point.
GUEST_FUNCTION(0x167710, Entity324E50_RatePoint) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float factor = c.arg_f32(1);
  // Set before the tests. The reach exit clears the bit again, while the height exit and a
  // finished rating leave it set.
  st8(self + AB::kFlagByte1346, ld8(self + AB::kFlagByte1346) | AB::kRating);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float d[4];
  for (uint32_t k = 0; k < 4; ++k)
    d[k] = groups_f(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + 4 * k)) - ldf32(p + 4 * k)));
  if (std::fabs(static_cast<double>(d[1])) > static_cast<double>(ldf32(self + AB::kHeightBand))) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  double sum = c.fprec(static_cast<double>(d[0]) * d[0]);
  for (uint32_t k = 1; k < 4; ++k) sum = c.fprec(sum + c.fprec(static_cast<double>(d[k]) * d[k]));
  double zero = ldf32(guest_data::FloatZero);
  double dist = sum < zero ? zero : x87_step::fsqrt(c, sum);
  double limit = c.fprec(static_cast<double>(ldf32(self + AB::kReach)) * static_cast<double>(factor));
  // The negated form also rejects a NaN distance. With reach 3 and factor 2 the limit is 6, and a
  // distance of exactly 6 is out.
  if (!(dist < limit)) {
    st8(self + AB::kFlagByte1346, ld8(self + AB::kFlagByte1346) & ~AB::kRating);
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_YawFromPoint, self, p);
  float yaw = groups_f(c.fpop());
  scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(2), guest_addr::AngleDifference, ldf32(scene + SceneNode::kRotation + Vec4::kY), yaw);
  double a = std::fabs(c.fpop());
  // A difference of 0.05 rates 3, one of 0.5 rates 2 and one of 2.0 rates 1.
  if (a < ldf32(guest_data::FloatTenth)) {
    c.g_eax = 3;
  } else if (a < ldf32(guest_data::FloatQuarterPi)) {
    c.g_eax = 2;
  } else {
    c.g_eax = 1;
  }
  c.ret(8);
}

// (point): a clone from the object factory at this object's position, drifting away from the
// point, linked behind this object in its group once its set-up answers 2.
GUEST_FUNCTION(0x167D30, Entity324E50_SpawnClone) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t clone;
  {
    GuestLocal q(c, Vec4::kSize, 4);
    // One copy of the position serves as spawn point and as the start of the drift, so both agree
    // even if creating the clone moves this object.
    guest_copy(q.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, Vec4::kSize);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, ld32(self + EL::kKey41),
                 ld32(self + EL::kKey42), q.addr(), 0u, 0u);
    clone = c.g_eax;
    if (clone != 0) {
      // The target size is inherited but the current size is not: it starts at 0.1, and
      // Entity324E50_GrowStep closes the gap.
      for (uint32_t off : {AB::kPlacementKind, AB::kId1196, AB::kId1192, AB::kId1200, PlacedObject2::kCategories,
                           AB::kId1188, EL::kTargetSize, EL::kHits})
        st32(clone + off, ld32(self + off));
      stf32(clone + EL::kCurrentSize, kCloneStartSize);
      uint32_t drift = clone + EL::kDrift;
      for (uint32_t k = 0; k < Vec4::kSize; k += 4)
        stf32(drift + k, groups_f(c.fprec(static_cast<double>(ldf32(q.addr() + k)) - ldf32(p + k))));
    }
  }
  if (clone == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t drift = clone + EL::kDrift;
  double len = groups_length(c, drift);
  // A clone almost on the point keeps its tiny drift, which avoids dividing by a length near zero.
  // Otherwise the drift becomes a unit vector: (3, 0, 4, 0) has length 5 and turns into (0.6, 0,
  // 0.8, 0).
  if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
    double scale = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
    for (uint32_t k = 0; k < Vec4::kSize; k += 4)
      stf32(drift + k, groups_f(c.fprec(static_cast<double>(ldf32(drift + k)) * scale)));
  }
  for (uint32_t k = 0; k < Vec4::kSize; k += 4)
    stf32(drift + k,
          groups_f(c.fprec(static_cast<double>(ldf32(drift + k)) * static_cast<double>(ldf32(guest_data::Float_2EE920)))));
  c.vcall(site(2), clone, EL::kSlotSetUp);
  // The clone joins the group before its ready slot runs, so that slot can already find the other
  // members. An answer other than 2 destroys the clone, and the caller gets 0 as it does when
  // creation fails.
  if (c.g_eax == 2) {
    c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink,
                 clone + GameObject::kGroupLink);
    c.vcall(site(4), clone, EL::kSlotCloneReady);
    c.g_eax = clone;
  } else {
    c.icall_this(site(5), guest_addr::RegisteredObject_Destroy, clone);
    c.g_eax = 0;
  }
  c.ret(4);
}

// Size and position advance together, so a clone stops drifting on the step that brings it to its
// target size. The turn and the event check run whether or not it is still growing.
GUEST_FUNCTION(0x1675E0, Entity324E50_GrowStep) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, EL::kSlotTurn, EL::kTurnRate);
  c.fpop();
  if (ldf32(self + EL::kCurrentSize) < ldf32(self + EL::kTargetSize)) {
    float size = groups_f(
        c.fprec(static_cast<double>(ldf32(self + EL::kCurrentSize)) + static_cast<double>(ldf32(self + EL::kGrowth))));
    stf32(self + EL::kCurrentSize, size);
    // An overshoot is cut to the target bit for bit, so the comparison above fails from the next
    // step on.
    if (size > ldf32(self + EL::kTargetSize)) st32(self + EL::kCurrentSize, ld32(self + EL::kTargetSize));
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t s = ld32(self + EL::kCurrentSize);
    st32(scene + SceneNode::kScale + Vec4::kX, s);
    st32(scene + SceneNode::kScale + Vec4::kY, s);
    st32(scene + SceneNode::kScale + Vec4::kZ, s);
    st32(scene + SceneNode::kScale + Vec4::kW, 0);
    st8(scene + SceneNode::kWorldValid, 0);
    for (uint32_t k = 0; k < Vec4::kSize; k += 4) {
      uint32_t at = scene + SceneNode::kPosition + k;
      stf32(at, groups_f(c.fprec(static_cast<double>(ldf32(at)) + ldf32(self + EL::kDrift + k))));
    }
    st8(scene + SceneNode::kWorldValid, 0);
  }
  if (ld32(self + PlacedObject2::kEvent) == kEventGrow) c.vcall(site(2), self, EL::kSlotMode, EL::kModeValue);
  c.ret(0);
}

// AL = 1 when this member may take the group's next turn (the one with the lowest standing among
// those that may claim), counting the turn for every member.
GUEST_FUNCTION(0x1679B0, Entity324E50_TryClaimGroupTurn) {
  uint32_t self = c.g_ecx;
  // Outside a group there is nobody to compete with, so the claim succeeds without raising a
  // counter.
  if (groups_unlinked(self)) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  int32_t n = lds32(self + AB::kCounter1480) + lds32(self + AB::kLiveChildren);
  if (n >= lds32(self + AB::kChildLimit)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // With n above zero a draw decides: remainders 0 to 4 refuse and 5 to 9 go on. At n = 0 no
  // number is drawn, so the random sequence does not advance.
  if (n != 0) {
    c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
    if (c.g_eax % 10 < 5) {
      c.set_al(0);
      c.ret(0);
      return;
    }
  }
  float best = kNoStanding;
  uint32_t winner = 0;
  for (uint32_t m = groups_first(c, site(2), self + GameObject::kGroupLink); m != 0; m = groups_next(c, site(3), m)) {
    // The strict comparison gives a tie to the earlier member. With standings 3, 1 and 2, all
    // allowed to claim, the member at 1 wins and the others are refused. If none may claim, winner
    // stays 0 and this object is refused too.
    if ((ld8(m + AB::kFlagByte1347) & AB::kMayClaim) != 0 && ldf32(m + AB::kStanding) < best) {
      best = ldf32(m + AB::kStanding);
      winner = m;
    }
  }
  if (winner != self) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // The claimant is counted as well, so the turn shows up in every member's own n when it next
  // tries.
  for (uint32_t m = groups_first(c, site(4), self + GameObject::kGroupLink); m != 0; m = groups_next(c, site(5), m))
    st32(m + AB::kLiveChildren, ld32(m + AB::kLiveChildren) + 1);
  c.set_al(1);
  c.ret(0);
}

// AL = 1 when a member that may lead stands more than one above this one (it is told to lead).
GUEST_FUNCTION(0x167AA0, Entity324E50_SignalGroupLeader) {
  uint32_t self = c.g_ecx;
  if (groups_unlinked(self)) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  // The search starts from this object's own standing, so a leader must be strictly above it.
  float best = ldf32(self + AB::kStanding);
  uint32_t leader = 0;
  for (uint32_t m = groups_first(c, site(1), self + GameObject::kGroupLink); m != 0; m = groups_next(c, site(2), m)) {
    if (m == self || (ld8(m + AB::kFlagByte1347) & AB::kMayLead) == 0) continue;
    if (ldf32(m + AB::kStanding) > best) {
      best = ldf32(m + AB::kStanding);
      leader = m;
    }
  }
  if (leader == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  double gap = c.fprec(static_cast<double>(best) - ldf32(self + AB::kStanding));
  // A gap of exactly one is not enough: standings 4 and 5 give AL = 0, while 4 and 5.5 signal the
  // leader.
  if (gap > static_cast<double>(ldf32(guest_data::FloatOne))) {
    c.vcall(site(3), leader, EL::kSlotLead, 1.0f);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x167B90, Entity324E50_UpdateStepByKind) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    c.vcall(site(1), self, EL::kSlotReadVector, v.addr());
  }
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  // Stored before the item check, so the early exit still updates the life state. That exit
  // returns -1 and leaves the event in place.
  st32(self + AB::kLifeState, c.g_eax);
  if (placed_first_item(self) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + PlacedObject2::kParamBlock);
  // Read as signed, so a negative kind takes the last branch along with 4 and above.
  int32_t kind = lds32(self + AB::kPlacementKind);
  if (kind == 0) {
    c.vcall(site(4), self, kSlotKind0);
  } else if (kind >= 1 && kind <= 3) {
    c.vcall(site(5), self, kSlotKind123);
  } else {
    c.vcall(site(6), self, kSlotKindOther);
  }
  c.icall_this(site(7), guest_addr::GameObject_SeparateFromGroup, self, EL::kGroupSpread);
  c.vcall(site(8), self, EL::kSlotAfterStep);
  // Cleared after the slots have run, because reactions such as Entity324E50_GrowStep compare the
  // event and would otherwise miss it.
  st32(self + PlacedObject2::kEvent, 0);
  // Read back from the object, so a life state changed by the calls above is what the caller gets.
  c.g_eax = ld32(self + AB::kLifeState);
  c.ret(0);
}
