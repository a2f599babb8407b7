// The animated family's reach and rating tests: whether a target point lies within the reach
// its tuning fields describe (from its position or its home point, optionally one step along its
// facing), how squarely it faces the point, the advance limits, the state-2 entry and the timed
// flag.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kReachCharacterMask = 0x203;
constexpr uint32_t kRatingCharacterMask = 0x103;
constexpr uint8_t kReachedAlways = 0x02;         // bit 1 of +1166
constexpr uint32_t kReachedEvery = 0x800;        // bit 11 of +952
constexpr uint32_t kOptionHold = 0x4;            // bit 2 of +1280
constexpr uint32_t kOptionLimits = 0x8;          // bit 3 of +1280
constexpr uint32_t kOptionAnswer3 = 0x10;        // bit 4 of +1280
constexpr uint32_t kOptionFixedArea = 0x20;      // bit 5 of +1280
constexpr uint32_t kOptionArea = 1u << 17;       // bit 17 of +1280
constexpr uint8_t kInReachBit = 0x02;            // bit 1 of +1346
constexpr uint8_t kEngagedBit = 0x04;            // bit 2 of +1346
constexpr uint8_t kRingBit = 0x08;               // bit 3 of +1346
constexpr uint32_t kEnableFixed = 0x8;
constexpr uint32_t kEnableRing = 0x40;
constexpr uint32_t kEnableRangeB = 0x80;
constexpr uint32_t kEnableRangeA = 0x4000;
constexpr uint8_t kStateHook = 0x08;             // bit 3 of +608
constexpr uint8_t kTimedPending = 0x01;

double reach_zero() { return static_cast<double>(ldf32(guest_data::FloatZero)); }

bool reach_character_gate(GuestContext& c, GuestSite site, int at, uint32_t mask) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) return false;
  c.icall_this(site(at), guest_addr::Character_TestFlags, ch, mask);
  return c.g_eax != 0;
}

bool reach_area_gate(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t p) {
  c.icall_this(site(at), guest_addr::GameObject_TestPositionInArea, self, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
               ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
  return c.al() != 0;
}

void reach_set_bits(uint32_t self, uint8_t bits) {
  st8(self + AnimObj::kState1346, static_cast<uint8_t>(ld8(self + AnimObj::kState1346) | bits));
}
void reach_clear_bits(uint32_t self, uint8_t bits) {
  st8(self + AnimObj::kState1346, static_cast<uint8_t>(ld8(self + AnimObj::kState1346) & ~bits));
}

// d = E - P for the probe point E (the source, moved by `step` along the z axis of the scene
// object's orientation when step is not zero). The differences stay on the x87 stack; the moved
// point is stored as floats where store_e says so, else kept too.
struct ReachDelta {
  double x, y, z, w;
};

ReachDelta reach_delta(GuestContext& c, GuestSite site, int at, uint32_t scene, uint32_t source, bool stepped,
                       float step, uint32_t p, bool store_e) {
  double e[4] = {ldf32(source + Vec4::kX), ldf32(source + Vec4::kY), ldf32(source + Vec4::kZ),
                 ldf32(source + Vec4::kW)};
  if (stepped) {
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    c.icall_this(site(at), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneObjectApi::kRotation,
                 AnimObj::kRotationMode);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, 0.0f);
    stf32(v + Vec4::kZ, step);
    stf32(v + Vec4::kW, 0.0f);
    c.icall_std(site(at + 1), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
    for (uint32_t i = 0; i < 4; ++i) {
      e[i] = c.fprec_add(e[i], ldf32(out + 4 * i));
      if (store_e) e[i] = static_cast<float>(e[i]);
    }
  }
  return {c.fprec_sub(e[0], ldf32(p + Vec4::kX)), c.fprec_sub(e[1], ldf32(p + Vec4::kY)),
          c.fprec_sub(e[2], ldf32(p + Vec4::kZ)), c.fprec_sub(e[3], ldf32(p + Vec4::kW))};
}

// The reach tests store the moved probe point; the target ratings keep it.
constexpr bool kStoreProbe = true;
constexpr bool kKeepProbe = false;

// The length of d over the four components, or over x and z; the zero constant when the sum
// compares below it.
double reach_length(GuestContext& c, const ReachDelta& d, bool ground_only) {
  double s;
  if (ground_only) {
    s = c.fprec_add(c.fprec_mul(d.x, d.x), c.fprec_mul(d.z, d.z));
  } else {
    s = c.fprec_mul(d.x, d.x);
    s = c.fprec_add(s, c.fprec_mul(d.y, d.y));
    s = c.fprec_add(s, c.fprec_mul(d.z, d.z));
    s = c.fprec_add(s, c.fprec_mul(d.w, d.w));
  }
  if (s < reach_zero()) return reach_zero();
  return c.fprec_sqrt(s);
}

// |AngleDifference(yaw, yaw towards P)|.
double reach_facing(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t p) {
  c.icall_this(site(at), guest_addr::GameObject_YawFromPoint, self, p);
  float y = static_cast<float>(c.fpop());
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  c.icall_cdecl(site(at + 1), guest_addr::AngleDifference, ldf32(scene + SceneObjectApi::kYaw), y);
  return std::fabs(c.fpop());
}

uint32_t reach_facing_code(double a) {
  if (a < static_cast<double>(ldf32(guest_data::FloatTenth))) return 3;
  if (a < static_cast<double>(ldf32(guest_data::FloatQuarterPi))) return 2;
  return 1;
}

bool reach_set(uint32_t addr) { return ldf32(addr) != ldf32(guest_data::FloatZero); }

bool reach_limit_reached(uint32_t self, uint32_t count, uint32_t limit) {
  return (ld32(self + AnimObj::kOptions) & kOptionLimits) != 0 &&
         static_cast<int32_t>(ld32(self + count)) >= static_cast<int32_t>(ld32(self + limit));
}

bool reach_cooldown_running(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::CountdownTimer_TickRunning, self + AnimObj::kCooldown);
  return c.al() != 0;
}

}  // namespace

// (unused): AL = whether the forward step may be taken by the limit A.
GUEST_FUNCTION(0x84F80, GameObjectP_TestAdvanceLimitA) {
  uint32_t self = c.g_ecx;
  uint32_t options = ld32(self + AnimObj::kOptions);
  uint8_t answer;
  if ((options & kOptionHold) != 0) {
    answer = 0;
  } else {
    answer = reach_limit_reached(self, AnimObj::kCountA, AnimObj::kLimitA) ? 0 : 1;
  }
  c.set_al(answer);
  c.ret(4);
}

// (unused): AL = whether the limit B still admits the object (the hold bit is not looked at).
GUEST_FUNCTION(0x84F50, GameObjectP_TestAdvanceLimitB) {
  uint32_t self = c.g_ecx;
  c.set_al(reach_limit_reached(self, AnimObj::kCountB, AnimObj::kLimitB) ? 0 : 1);
  c.ret(4);
}

// (target): AL = whether the target is in reach, keeping the in-reach bit of +1346.
GUEST_FUNCTION(0x86A50, GameObjectP_UpdateTargetInReach) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint8_t answer = 0;
  if ((ld8(self + AnimObj::kReachedBits) & kReachedAlways) != 0 ||
      (ld32(self + AnimObj::kObjectBits) & kReachedEvery) != 0) {
    answer = 1;
  } else if (reach_character_gate(c, site, 1, kReachCharacterMask)) {
    answer = 0;
  } else if ((ld32(self + AnimObj::kOptions) & kOptionArea) != 0 && !reach_area_gate(c, site, 2, self, p)) {
    answer = 0;
  } else {
    reach_set_bits(self, kInReachBit);
    if (!reach_set(self + AnimObj::kTargetReach)) {
      answer = 1;
    } else {
      uint32_t scene = ld32(self + AnimObj::kSceneObject);
      c.icall_this(site(3), guest_addr::GameObjectP_TestAdvanceLimitA, self, 1u);
      double r;
      bool stepped = false;
      float step = 0.0f;
      if (c.al() != 0) {
        r = ldf32(self + AnimObj::kTargetReach);
        stepped = reach_set(self + AnimObj::kStepSwitch);
        step = -ldf32(self + AnimObj::kTargetStep);
      } else {
        r = ldf32(self + AnimObj::kReachRadius);
      }
      ReachDelta d =
          reach_delta(c, site, 4, scene, scene + SceneObjectApi::kPosition, stepped, step, p, kStoreProbe);
      if (reach_length(c, d, false) < r) {
        answer = 1;
      } else {
        reach_clear_bits(self, kInReachBit);
      }
    }
  }
  c.set_al(answer);
  c.ret(4);
}

// (target): AL = whether the target is within the step reach. Its callers push the one pointer,
// which it removes.
GUEST_FUNCTION(0x86820, GameObjectP_TestStepReach) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint8_t answer = 0;
  if ((ld32(self + AnimObj::kObjectBits) & kReachedEvery) != 0) {
    answer = 1;
  } else if (reach_character_gate(c, site, 1, kReachCharacterMask)) {
    answer = 0;
  } else if ((ld32(self + AnimObj::kOptions) & kOptionArea) != 0 && !reach_area_gate(c, site, 2, self, p)) {
    answer = 0;
  } else {
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    bool limited = (ld32(self + AnimObj::kOptions) & kOptionHold) != 0;
    if (!limited) {
      c.icall_this(site(3), guest_addr::GameObjectP_TestAdvanceLimitA, self, 1u);
      limited = c.al() == 0;
    }
    double r;
    bool stepped = false;
    float step = 0.0f;
    if (limited) {
      r = ldf32(self + AnimObj::kReachRadius);
    } else {
      r = ldf32(self + AnimObj::kStepReachRadius);
      stepped = reach_set(self + AnimObj::kStepSwitch);
      step = -ldf32(self + AnimObj::kStepSwitch);
    }
    ReachDelta d =
        reach_delta(c, site, 4, scene, scene + SceneObjectApi::kPosition, stepped, step, p, kStoreProbe);
    answer = reach_length(c, d, false) < r ? 1 : 0;
  }
  c.set_al(answer);
  c.ret(4);
}

// (target by value): AL = whether the target lies within the home radius of the home point.
GUEST_FUNCTION(0x85270, GameObjectP_TestHomeReach) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg_addr(0);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  bool stepped = reach_set(self + AnimObj::kHomeStep);
  ReachDelta d =
      reach_delta(c, site, 1, scene, self + AnimObj::kHome, stepped, -ldf32(self + AnimObj::kHomeStep), p,
                  kStoreProbe);
  double r = ldf32(self + AnimObj::kHomeRadius);
  c.set_al(reach_length(c, d, false) < r ? 1 : 0);
  c.ret(16);
}

// (target): EAX = 0 inside the inner radius, else 3, 2 or 1 by how squarely the object faces it.
GUEST_FUNCTION(0x85060, GameObjectP_RateTargetBeyondReach) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t answer = 0;
  if (!reach_character_gate(c, site, 1, kReachCharacterMask)) {
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    bool stepped = reach_set(self + AnimObj::kBeyondStep);
    ReachDelta d = reach_delta(c, site, 2, scene, scene + SceneObjectApi::kPosition, stepped,
                               -ldf32(self + AnimObj::kBeyondStep), p, kStoreProbe);
    if (reach_length(c, d, false) > static_cast<double>(ldf32(self + AnimObj::kBeyondReach)))
      answer = reach_facing_code(reach_facing(c, site, 4, self, p));
  }
  c.g_eax = answer;
  c.ret(4);
}

// Puts the object into its state 2 and runs its entry hooks (the group survey the first time);
// EAX = the state word after the hooks.
GUEST_FUNCTION(0x861D0, GameObjectP_EnterState2) {
  uint32_t self = c.g_ecx;
  st32(self + AnimObj::kState, 2);
  c.vcall(site(1), self, AnimObj::kSlotEnterHook);
  if (ld8(self + AnimObj::kSurveyDone) == 0) c.icall_this(site(2), guest_addr::GameObjectP_SurveyGroup, self);
  if ((ld8(self + AnimObj::kBusyFlags) & kStateHook) != 0) c.vcall(site(3), self, AnimObj::kSlotStateHook);
  c.g_eax = ld32(self + AnimObj::kState);
  c.ret(0);
}

// AL = 1 once the delay of a pending request has run out (the request is then cleared).
GUEST_FUNCTION(0x86A20, GameObjectP_CheckTimedFlag) {
  uint32_t self = c.g_ecx;
  uint8_t answer = 0;
  if ((ld8(self + AnimObj::kTimedBits) & kTimedPending) != 0) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + AnimObj::kTimedDelay);
    if (c.al() != 0) {
      st8(self + AnimObj::kTimedBits, static_cast<uint8_t>(ld8(self + AnimObj::kTimedBits) & ~kTimedPending));
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(0);
}

// (target, range): the stepped rating: EAX = 0..3.
GUEST_FUNCTION(0x86C70, GameObjectP_RateTargetStepped) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float range = c.arg_f32(1);
  uint32_t answer = 0;
  if (!reach_character_gate(c, site, 1, kRatingCharacterMask)) {
    reach_set_bits(self, kEngagedBit);
    if (!reach_cooldown_running(c, site, 2, self)) {
      if ((ld32(self + AnimObj::kOptions) & kOptionAnswer3) != 0) {
        answer = 3;
      } else if (!reach_limit_reached(self, AnimObj::kCountA, AnimObj::kLimitRing)) {
        uint32_t scene = ld32(self + AnimObj::kSceneObject);
        ReachDelta d = reach_delta(c, site, 3, scene, scene + SceneObjectApi::kPosition,
                                   reach_set(self + AnimObj::kBeyondStep), -ldf32(self + AnimObj::kBeyondStep), p,
                                   kKeepProbe);
        if (std::fabs(static_cast<double>(d.y)) <= static_cast<double>(ldf32(self + AnimObj::kHeightTolerance))) {
          double r = c.fprec(static_cast<double>(range) * ldf32(self + AnimObj::kRateReach));
          if (reach_length(c, d, false) < r) {
            answer = reach_facing_code(reach_facing(c, site, 5, self, p));
          } else {
            reach_clear_bits(self, kEngagedBit);
          }
        }
      }
    }
  }
  c.g_eax = answer;
  c.ret(8);
}

// (target, range): rating within range x +1408, enabled by bit 14 of +952.
GUEST_FUNCTION(0x86F00, GameObjectP_RateTargetInRangeA) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float range = c.arg_f32(1);
  uint32_t answer = 0;
  if (!reach_character_gate(c, site, 1, kRatingCharacterMask) &&
      (ld32(self + AnimObj::kObjectBits) & kEnableRangeA) != 0) {
    reach_set_bits(self, kEngagedBit);
    if (!reach_cooldown_running(c, site, 2, self)) {
      uint32_t scene = ld32(self + AnimObj::kSceneObject);
      ReachDelta d =
          reach_delta(c, site, 3, scene, scene + SceneObjectApi::kPosition, false, 0.0f, p, kKeepProbe);
      double r = c.fprec(static_cast<double>(range) * ldf32(self + AnimObj::kRangeAReach));
      if (reach_length(c, d, false) < r) {
        answer = reach_facing_code(reach_facing(c, site, 5, self, p));
      } else {
        reach_clear_bits(self, kEngagedBit);
      }
    }
  }
  c.g_eax = answer;
  c.ret(8);
}

// (target, range): rating within range x +1380, enabled by bit 7 of +952; a running cooldown
// answers 0 before the engaged bit is set.
GUEST_FUNCTION(0x87060, GameObjectP_RateTargetInRangeB) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float range = c.arg_f32(1);
  uint32_t answer = 0;
  if (!reach_character_gate(c, site, 1, kRatingCharacterMask) && !reach_cooldown_running(c, site, 2, self) &&
      (ld32(self + AnimObj::kObjectBits) & kEnableRangeB) != 0) {
    reach_set_bits(self, kEngagedBit);
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    ReachDelta d =
          reach_delta(c, site, 3, scene, scene + SceneObjectApi::kPosition, false, 0.0f, p, kKeepProbe);
    double r = c.fprec(static_cast<double>(range) * ldf32(self + AnimObj::kBeyondReach));
    if (reach_length(c, d, false) < r) {
      answer = reach_facing_code(reach_facing(c, site, 5, self, p));
    } else {
      reach_clear_bits(self, kEngagedBit);
    }
  }
  c.g_eax = answer;
  c.ret(8);
}

// (target): rating within the fixed reach +1376 x the title's reach constant, enabled by bit 3
// of +952, with the limit, the area and the height tolerance.
GUEST_FUNCTION(0x871C0, GameObjectP_RateTargetFixedReach) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t answer = 0;
  if (!reach_character_gate(c, site, 1, kRatingCharacterMask) &&
      (ld32(self + AnimObj::kObjectBits) & kEnableFixed) != 0 &&
      !reach_limit_reached(self, AnimObj::kCountA, AnimObj::kLimitRing) &&
      ((ld32(self + AnimObj::kOptions) & kOptionFixedArea) == 0 || reach_area_gate(c, site, 2, self, p))) {
    reach_set_bits(self, kEngagedBit);
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    ReachDelta d =
          reach_delta(c, site, 3, scene, scene + SceneObjectApi::kPosition, false, 0.0f, p, kKeepProbe);
    if (std::fabs(static_cast<double>(d.y)) > static_cast<double>(ldf32(self + AnimObj::kHeightTolerance))) {
      reach_clear_bits(self, kEngagedBit);
    } else {
      double r = c.fprec(static_cast<double>(ldf32(self + AnimObj::kRateReach)) * ldf32(guest_data::FloatFour));
      if (reach_length(c, d, false) < r) {
        answer = reach_facing_code(reach_facing(c, site, 5, self, p));
      } else {
        reach_clear_bits(self, kEngagedBit);
      }
    }
  }
  c.g_eax = answer;
  c.ret(4);
}

// (target, range): rating in the ring between range x +1392 and range x +1388 in the ground
// plane, from a point one step ahead, below the elevation limit; EAX = 0, 1 or 3.
GUEST_FUNCTION(0x87380, GameObjectP_RateTargetInRing) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  float range = c.arg_f32(1);
  uint32_t answer = 0;
  if (!reach_character_gate(c, site, 1, kRatingCharacterMask) &&
      (ld32(self + AnimObj::kObjectBits) & kEnableRing) != 0) {
    reach_set_bits(self, kRingBit);
    if (!reach_cooldown_running(c, site, 2, self)) {
      uint32_t scene = ld32(self + AnimObj::kSceneObject);
      ReachDelta d = reach_delta(c, site, 3, scene, scene + SceneObjectApi::kPosition,
                                 reach_set(self + AnimObj::kRingStep), ldf32(self + AnimObj::kRingStep), p,
                                 kKeepProbe);
      double dist = reach_length(c, d, true);
      double inner = c.fprec(static_cast<double>(range) * ldf32(self + AnimObj::kRingInner));
      double outer = c.fprec(static_cast<double>(range) * ldf32(self + AnimObj::kRingOuter));
      if (!(inner < dist && dist < outer)) {
        reach_clear_bits(self, kRingBit);
      } else {
        c.icall_this(site(5), guest_addr::GameObject_ElevationToPoint, self, p);
        if (!(std::fabs(c.fpop()) < static_cast<double>(ldf32(guest_data::Float_2F61A8)))) {
          reach_clear_bits(self, kRingBit);
        } else {
          double a = reach_facing(c, site, 6, self, p);
          answer = a < static_cast<double>(ldf32(guest_data::FloatHalfPi)) ? 3 : 1;
        }
      }
    }
  }
  c.g_eax = answer;
  c.ret(8);
}

// AL = whether the home point itself passes the home-reach test.
GUEST_FUNCTION(0x87600, GameObjectP_TestHomePoint) {
  uint32_t self = c.g_ecx;
  uint32_t home = self + AnimObj::kHome;
  c.icall_this(site(1), guest_addr::GameObjectP_TestHomeReach, self, ld32(home + Vec4::kX), ld32(home + Vec4::kY),
               ld32(home + Vec4::kZ), ld32(home + Vec4::kW));
  c.ret(0);
}
