// The animated family's waypoints: the choice of the next waypoint (random, cyclic or back and
// forth), the actions a waypoint's entry asks for, the hit timer's answers and the contact
// reaction that counts hits once per interval.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace {

constexpr uint8_t kWaySpent = 0x08;              // bit 3 of +956
constexpr uint32_t kWayActionKinds = 0xF000;
constexpr uint32_t kWayKind1 = 0x1000;
constexpr uint32_t kWayKind2 = 0x2000;
constexpr uint32_t kWayKind3 = 0x4000;
constexpr uint32_t kWayOrdered = 1u << 14;       // bit 14 of +1280
constexpr uint32_t kWayChooseAtOnce = 1u << 15;  // bit 15 of +1280
constexpr uint16_t kWayDefer = 0x1000;           // bit 12 of +606
constexpr uint16_t kWayPending = 0x80;           // bit 7 of +1348
constexpr uint32_t kWayPointSlot = 1;
constexpr int32_t kWayNone = -1;
// The random choice draws until another free waypoint comes. A list that has none (fewer than two
// waypoints, or every other one taken) would be drawn from for ever: after this many draws in vain
// the list is looked through once, and without such a waypoint the object keeps its own.
constexpr uint32_t kWayDrawsBeforeSurvey = 1024;
constexpr uint32_t kHitKinds = 0x8FF;
constexpr uint8_t kHitGuarded = 0x01;            // bit 0 of +608
constexpr uint8_t kHitNeeds22 = 0x04;            // bit 2 of +608
constexpr uint8_t kHitNeeds88 = 0x10;            // bit 4 of +608
constexpr uint16_t kHitUncountedAnswer = 0x800;  // bit 11 of +1346
constexpr uint32_t kHitQuietAnswer = 2;

// The data record of the waypoint list +1168 (0 without one).
uint32_t way_data(uint32_t self) {
  uint32_t ref = ld32(self + AnimObj::kAssetRef);
  return ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset);
}

// Entry `index` of the waypoint list, 0 when there is no list, no entry table or the index is
// negative.
uint32_t way_entry(uint32_t self, int32_t index) {
  if (ld32(self + AnimObj::kAssetRef) == 0 || index < 0) return 0;
  uint32_t data = way_data(self);
  uint32_t table = data != 0 ? guest_self_relative(data + PointListAsset::kTableOffset) : 0;
  if (table == 0) return 0;
  return table + static_cast<uint32_t>(index) * PointEntry::kSize;
}

// Whether a draw can give a waypoint other than `current` at which no other member of the group
// stands (waypoint 0 alone for a list of no waypoints).
bool way_other_free(GuestContext& c, uint32_t ret, uint32_t self, int32_t current) {
  uint32_t data = way_data(self);
  uint32_t n = data != 0 ? ld32(data + PointListAsset::kCount) : 0;
  for (uint32_t candidate = 0; candidate < (n != 0 ? n : 1); ++candidate) {
    if (static_cast<int32_t>(candidate) == current) continue;
    c.icall_this(ret, guest_addr::GameObjectP_GroupMemberAtPoint, self, candidate);
    if (c.al() == 0) return true;
  }
  return false;
}

// Restarts the action wait with a random duration between the entry's minimum and maximum.
void way_start_wait(GuestContext& c, uint32_t self, uint32_t entry) {
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  double r = static_cast<double>(seed >> 1);
  double lo = static_cast<double>(ld16(entry + PathEntryFields::kMinWait));
  double hi = static_cast<double>(ld16(entry + PathEntryFields::kMaxWait));
  double span = c.fprec_mul(c.fprec(hi - lo), r);
  double wait = c.fprec(c.fprec_mul(static_cast<double>(ldf32(guest_data::RandomFloatScale)), span) + lo);
  stf32(self + AnimObj::kWaitTimer + CountdownTimer::kRemaining, static_cast<float>(wait));
  st32(self + AnimObj::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

void way_count_hit(uint32_t self) {
  stf32(self + AnimObj::kHitTimer + CountdownTimer::kRemaining, 1.0f);
  st32(self + AnimObj::kHitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  float v = ldf32(self + AnimObj::kCounter) - ldf32(guest_data::FloatOne);
  if (static_cast<double>(v) <= static_cast<double>(ldf32(guest_data::FloatZero))) v = 0.0f;
  stf32(self + AnimObj::kCounter, v);
}

}  // namespace

// Picks the next waypoint, makes its point the object's target and takes its dwell value;
// EAX = the target pointer.
GUEST_FUNCTION(0x87B70, GameObjectP_PickWaypoint) {
  uint32_t self = c.g_ecx;
  uint32_t ref = ld32(self + AnimObj::kAssetRef);
  if (ref == 0) {
    c.g_eax = ld32(self + AnimObj::kTargetPointer);
    c.ret(0);
    return;
  }
  int32_t current = static_cast<int32_t>(ld32(self + AnimObj::kWaypoint));
  if ((ld32(self + AnimObj::kOptions) & kWayOrdered) == 0) {
    for (uint32_t draw = 1;; ++draw) {
      uint32_t data = way_data(self);
      uint32_t n = data != 0 ? ld32(data + PointListAsset::kCount) : 0;
      uint32_t candidate = n;
      if (n != 0) {
        c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
        candidate = c.g_eax % n;
      }
      c.icall_this(site(2), guest_addr::GameObjectP_GroupMemberAtPoint, self, candidate);
      if (c.al() != 0) candidate = static_cast<uint32_t>(current);
      if (static_cast<int32_t>(candidate) != current) {
        st32(self + AnimObj::kWaypoint, candidate);
        break;
      }
      if (draw == kWayDrawsBeforeSurvey && !way_other_free(c, site(4), self, current)) break;
    }
  } else {
    uint32_t data = way_data(self);
    uint32_t flags = data != 0 ? ld32(data + WaypointData::kFlags) : 0;
    // A list without a data record is not expected; it counts as empty here.
    int32_t n = data != 0 ? static_cast<int32_t>(ld32(data + PointListAsset::kCount)) : 0;
    int32_t next;
    if ((flags & WaypointData::kCyclic) != 0) {
      next = current + 1;
      if (next >= n) next = 0;
    } else {
      next = current + static_cast<int32_t>(ld32(self + AnimObj::kWaypointStep));
      if (next >= n) {
        next -= 2;
        st32(self + AnimObj::kWaypointStep, static_cast<uint32_t>(-1));
      }
      if (next < 0) {
        next += 2;
        st32(self + AnimObj::kWaypointStep, 1);
      }
    }
    st32(self + AnimObj::kWaypoint, static_cast<uint32_t>(next));
  }
  {
    GuestLocal scratch(c, Vec4::kSize);
    c.vcall(site(3), ref, kWayPointSlot, scratch.addr(), ld32(self + AnimObj::kWaypoint));
    guest_copy(self + AnimObj::kTargetPoint, c.g_eax, Vec4::kSize);
  }
  st32(self + AnimObj::kTargetPointer, self + AnimObj::kTargetPoint);
  uint32_t data = way_data(self);
  uint32_t table = data != 0 ? guest_self_relative(data + PointListAsset::kTableOffset) : 0;
  if (table != 0) {
    uint32_t entry = table + ld32(self + AnimObj::kWaypoint) * PointEntry::kSize;
    float dwell = ldf32(entry + PathEntryFields::kDwell);
    if (static_cast<double>(dwell) > static_cast<double>(ldf32(guest_data::FloatZero))) {
      stf32(self + AnimObj::kDwell, dwell);
    } else {
      st32(self + AnimObj::kDwell, ld32(self + AnimObj::kDefaultDwell));
    }
  }
  c.g_eax = ld32(self + AnimObj::kTargetPointer);
  c.ret(0);
}

// Defers the choice to the behaviour step (bit 12 of +606), chooses at once and hands the bearing
// code to slot 136 (bit 15 of +1280), or hands over to slot 128.
GUEST_FUNCTION(0x881A0, GameObjectP_ChooseNextWaypoint) {
  uint32_t self = c.g_ecx;
  if ((ld16(self + AnimObj::kOptionWord) & kWayDefer) != 0) {
    st8(self + AnimObj::kState1348, static_cast<uint8_t>(ld8(self + AnimObj::kState1348) | kWayPending));
    c.g_ecx = self;
    c.ijump(ld32(ld32(self) + 4 * AnimObj::kSlot131));
    return;
  }
  if ((ld32(self + AnimObj::kOptions) & kWayChooseAtOnce) != 0) {
    c.icall_this(site(1), guest_addr::GameObjectP_PickWaypoint, self);
    c.icall_this(site(2), guest_addr::GameObjectP_ClassifyTargetBearing, self);
    float code = static_cast<float>(c.fpop());
    c.vcall(site(3), self, AnimObj::kSlotBearing, code);
  } else {
    c.vcall(site(4), self, AnimObj::kSlotResume, 10.0f);
  }
  c.ret(0);
}

// Announces the action of the current waypoint's entry (slot 139, the waypoint pending) or picks
// the next waypoint; EAX = the target pointer (0 for a spent object, which is left alone).
GUEST_FUNCTION(0x87D70, GameObjectP_BeginPointAction) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + AnimObj::kSpentBits) & kWaySpent) != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  st32(self + AnimObj::kTargetPointer, 0);
  st32(self + AnimObj::kPendingWaypoint, static_cast<uint32_t>(kWayNone));
  int32_t waypoint = static_cast<int32_t>(ld32(self + AnimObj::kWaypoint));
  uint32_t entry = way_entry(self, waypoint);
  if (entry != 0) {
    if ((ld32(entry + PathEntryFields::kFlags) & kWayActionKinds) != 0) {
      c.vcall(site(1), self, AnimObj::kSlotAnnounce, 1.0f);
      st32(self + AnimObj::kPendingWaypoint, static_cast<uint32_t>(waypoint));
    } else {
      c.icall_this(site(2), guest_addr::GameObjectP_PickWaypoint, self);
    }
  }
  c.g_eax = ld32(self + AnimObj::kTargetPointer);
  c.ret(0);
}

// Runs the actions the pending waypoint's entry asks for, in the order of kinds 1, 2, 3; AL = 1
// when one ran. The pending waypoint is cleared.
GUEST_FUNCTION(0x87E00, GameObjectP_RunPointAction) {
  uint32_t self = c.g_ecx;
  uint8_t result = 0;
  uint32_t entry = way_entry(self, static_cast<int32_t>(ld32(self + AnimObj::kPendingWaypoint)));
  if (entry != 0) {
    uint32_t bits = ld32(entry + PathEntryFields::kFlags) & kWayActionKinds;
    float param = static_cast<float>(ld16(entry + PathEntryFields::kParam));
    if ((bits & kWayKind1) != 0) {
      way_start_wait(c, self, entry);
      c.vcall(site(1), self, AnimObj::kSlotResume, param);
      result = 1;
    }
    if ((bits & kWayKind2) != 0) {
      c.vcall(site(2), self, AnimObj::kSlotAction130, param);
      result = 1;
    }
    if ((bits & kWayKind3) != 0) {
      c.vcall(site(3), self, AnimObj::kSlotAction129, param);
      way_start_wait(c, self, entry);
      result = 1;
    }
  }
  st32(self + AnimObj::kPendingWaypoint, static_cast<uint32_t>(kWayNone));
  c.set_al(result);
  c.ret(0);
}

// (unused): EAX = 2 when the hit timer has run out, else 1.
GUEST_FUNCTION(0x87F80, GameObjectP_TimerCode936) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + AnimObj::kHitTimer);
  c.g_eax = c.al() != 0 ? 2 : 1;
  c.ret(4);
}

// (unused): AL = 1 when the hit timer has run out; 0 for a spent object, whose timer is left.
GUEST_FUNCTION(0x87FA0, GameObjectP_TimerExpired936) {
  uint32_t self = c.g_ecx;
  uint8_t answer = 0;
  if ((ld8(self + AnimObj::kSpentBits) & kWaySpent) == 0) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + AnimObj::kHitTimer);
    answer = c.al() != 0 ? 1 : 0;
  }
  c.set_al(answer);
  c.ret(4);
}

// (contact): the family's contact reaction with the one-hit-per-interval timer; EAX = 0, 2,
// the answer +1324 or what slot 185 answers for a contact that does not count.
GUEST_FUNCTION(0x87FD0, GameObjectP_OnContactWithHitTimer) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  if ((ld8(self + AnimObj::kSpentBits) & kWaySpent) != 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t flags = ld32(hit + HitRecord::kMask);
  uint8_t guard = ld8(self + AnimObj::kBusyFlags);
  bool counted = false;
  if ((flags & kHitKinds) == 0) {
    if ((guard & kHitGuarded) != 0) {
      if (((flags >> 8) & 7) != 0) c.vcall(site(1), self, AnimObj::kSlotContactQuiet);
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    if ((guard & (kHitNeeds22 | kHitNeeds88)) != 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    c.icall_this(site(2), guest_addr::GameObject_TestHitMask, self, flags);
    if (c.g_eax != 0) {
      c.icall_this(site(3), guest_addr::CountdownTimer_Update, self + AnimObj::kHitTimer);
      counted = c.al() != 0;
    }
    if (counted) {
      if ((ld16(self + AnimObj::kState1346) & kHitUncountedAnswer) != 0) {
        c.g_eax = kHitQuietAnswer;
        c.ret(4);
        return;
      }
      way_count_hit(self);
      c.vcall(site(4), self, AnimObj::kSlotHit, 0.5f, 1u, flags);
      c.g_eax = ld32(self + AnimObj::kContactAnswer);
      c.ret(4);
      return;
    }
  } else {
    if ((guard & kHitGuarded) != 0) {
      if ((flags & 0x11) != 0) {
        c.vcall(site(5), self, AnimObj::kSlotContactGuarded);
        stf32(self + AnimObj::kHitTimer + CountdownTimer::kRemaining, 1.0f);
        st32(self + AnimObj::kHitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    if (((guard & kHitNeeds22) != 0 && (flags & 0x22) == 0) || ((guard & kHitNeeds88) != 0 && (flags & 0x88) == 0)) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    c.icall_this(site(6), guest_addr::GameObject_TestHitMask, self, flags);
    if (c.g_eax != 0) {
      c.icall_this(site(7), guest_addr::CountdownTimer_Update, self + AnimObj::kHitTimer);
      counted = c.al() != 0;
    }
    if (counted) {
      if ((flags & 0xEE) == 0) way_count_hit(self);
      c.vcall(site(8), self, AnimObj::kSlotHit, 1.0f, 0u, flags);
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  c.vcall(site(9), self, AnimObj::kSlotUncounted, hit);
  c.ret(4);
}
