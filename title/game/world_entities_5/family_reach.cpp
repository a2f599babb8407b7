// The path-point choice against the reference point, the reach rating and facing test, the turn
// toward the reference point, EntityE1's state-2 entry and a grouped class's set-up.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/platform.h"

namespace {

// Used by the reach rating and the facing test, through reach_character_blocks.
constexpr uint32_t kRateMask = 0x103;
constexpr uint8_t kEngaged = 0x04;              // bit 2 of +1346
constexpr uint32_t kRecordTest = 0x20;          // bit 5 of +1280
constexpr uint32_t kReachRotationMode = 4;
constexpr uint32_t kReachTurning = 0x8000;      // bit 15 of +952
constexpr float kReachPause = 10.0f;
constexpr float kReachControllerValue = 0.15f;
constexpr uint32_t kEntryPoints = 76;           // s32 self-relative offset of the entry array
constexpr uint32_t kPointEntrySize = 40;
constexpr uint32_t kPointEntryValue = 12;       // f32 of a point entry

// EntityE1's state-2 switches.
constexpr uint32_t kE1AnimDirect = 0x09000117u;
constexpr uint32_t kE1AnimFirst = 0x09000027u;
// A span is the last value minus the first, so it is compared with <= and the last animation is
// included.
constexpr uint32_t kE1AnimFirstSpan = 0xB9;     // .. 0x090000E0
constexpr uint32_t kE1AnimSecond = 0x0900013Bu;
constexpr uint32_t kE1AnimSecondSpan = 0x10;    // .. 0x0900014B
// This and the other case values are byte offsets from the entry of EntityE1_EnterState2. They are
// compared with jump-table addresses after the entry address is taken off.
constexpr uint32_t kE1CaseEffect = 0x96;
constexpr uint32_t kE1CaseNone = 0xA4;
constexpr uint32_t kE1Case122 = 0xDA;
constexpr uint32_t kE1Case123 = 0xE6;
constexpr uint32_t kE1Case125 = 0xF2;
constexpr uint32_t kE1Modes = 8;
constexpr uint16_t kE1NoStartHooks = 0x0200;
constexpr uint32_t kE1EffectWord = 32;
constexpr uint32_t kGroupSetUpSlot37 = 37;
constexpr uint8_t kGroupSetUpBit = 0x01;        // bit 0 of +1343
constexpr uint32_t kGroupFlags1343 = 1343;

double reach_sq(GuestContext& c, double v) { return c.fprec_mul(v, v); }

// Takes the addresses of two floats, not their values, and keeps the difference unrounded to f32.
double reach_diff(GuestContext& c, uint32_t a, uint32_t b) {
  return c.fprec_sub(ldf32(a), ldf32(b));
}

// The three-dimensional distance of the path choice: 0.0 below the title's zero.
float reach_distance3(GuestContext& c, uint32_t p, uint32_t q) {
  // w is left out here, unlike in the reach rating below, and the result is rounded to f32 before
  // the path choice compares it.
  double dx = reach_diff(c, p + Vec4::kX, q + Vec4::kX);
  double dy = reach_diff(c, p + Vec4::kY, q + Vec4::kY);
  double dz = reach_diff(c, p + Vec4::kZ, q + Vec4::kZ);
  double s = c.fprec(c.fprec(reach_sq(c, dy) + reach_sq(c, dz)) + reach_sq(c, dx));
  if (s < ldf32(guest_data::FloatZero) || std::isnan(s)) return 0.0f;
  return static_cast<float>(c.fprec_sqrt(s));
}

bool reach_character_blocks(GuestContext& c, uint32_t ret) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, ch, kRateMask);
  return c.g_eax != 0;
}

// Only bit 2 changes; the other start flags in the byte are kept.
void reach_engage(uint32_t self, bool on) {
  uint8_t b = ld8(self + EntityFamilyE::kStartFlags);
  st8(self + EntityFamilyE::kStartFlags, static_cast<uint8_t>(on ? (b | kEngaged) : (b & ~kEngaged)));
}

// |AngleDifference(scene yaw, GameObject_YawFromPoint(point))|. Sites ret, ret + 1.
double reach_facing_angle(GuestContext& c, uint32_t ret, uint32_t self, uint32_t point) {
  // Uses two consecutive call sites, so a caller must leave the number after the one it passes
  // free. Taking the absolute value drops the side: callers learn how far off the point is, not
  // whether it is left or right.
  c.icall_this(ret, guest_addr::GameObject_YawFromPoint, self, point);
  float yaw = static_cast<float>(c.fpop());
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  c.icall_cdecl(ret + 1, guest_addr::AngleDifference, ldf32(scene + SceneObjectApi::kYaw), yaw);
  return std::fabs(c.fpop());
}

// The point `index` of the path through the AssetRef's slot 1, copied to `out`.
void reach_path_point(GuestContext& c, uint32_t ret, uint32_t ref, uint32_t index, uint32_t out) {
  // The copy is made before the local goes out of scope, because the answered address may lie
  // inside it.
  GuestLocal area(c, Vec4::kSize);
  c.vcall(ret, ref, EntityFamilyEPatrol::kSlotPathPoint, area.addr(), index);
  guest_copy(out, c.g_eax, Vec4::kSize);
}

}  // namespace

// Looks for the path point whose distance from the reference point comes closest to a preferred
// distance held in guest data. Points are dropped if a group member holds them, if they fall
// outside the distance band, or if they lie farther off in nearly the direction of the reference
// point. Answers the new target pointer, or 0 if no point beats staying.
GUEST_FUNCTION(0x1817D0, EntityFamilyE_PickPathPoint) {
  uint32_t self = c.g_ecx;
  GuestLocal r(c, Vec4::kSize);
  GuestLocal p(c, Vec4::kSize);
  GuestLocal rc(c, Vec4::kSize);
  c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, r.addr());
  st32(self + EntityFamilyE::kTargetPointer, 0);
  uint32_t ref = ld32(self + EntityFamilyEPatrol::kPathRef);
  if (ref != 0) {
    // The yaw function is given a copy, so r is unchanged for the distances measured from it in
    // the loop.
    guest_copy(rc.addr(), r.addr(), Vec4::kSize);
    c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, rc.addr());
    float yaw_ref = static_cast<float>(c.fpop());
    uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
    float dist_ref = reach_distance3(c, scene + SceneObjectApi::kPosition, r.addr());
    double k4 = ldf32(guest_data::Float_32C328);
    int32_t current = lds32(self + EntityFamilyEPatrol::kPathIndex);
    int32_t best = current;
    // The score to beat is the object's own present distance from the reference point. If the
    // preferred distance were 4 and the object stood 6 away, the score would be 2, and only points
    // strictly between 2 and 6 away could win.
    float best_metric = static_cast<float>(std::fabs(c.fprec(static_cast<double>(dist_ref) - k4)));
    uint32_t asset = ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset);
    for (int32_t i = 0; i < lds32(asset + PatrolPathAsset::kCount); ++i) {
      c.icall_this(site(3), guest_addr::GameObjectP_GroupMemberAtPoint, self, static_cast<uint32_t>(i));
      // Skipped before its position is fetched.
      if (c.al() == 1) continue;
      reach_path_point(c, site(4), ref, static_cast<uint32_t>(i), p.addr());
      c.icall_this(site(5), guest_addr::GameObject_YawFromPoint, self, p.addr());
      float yaw_i = static_cast<float>(c.fpop());
      float dist_i = reach_distance3(c, r.addr(), p.addr());
      double outer = c.fprec(static_cast<double>(ldf32(self + EntityFamilyE::kReachRange)) - ldf32(guest_data::FloatThree));
      // Both ends of the band are allowed, since only distances strictly outside are skipped. With
      // a range of 10, a band value of 1 and a constant of 3, points from 2 to 7 away remain.
      if (outer < dist_i) continue;
      double inner = c.fprec(static_cast<double>(ldf32(self + EntityFamilyE::kPathBand)) * 2.0);
      if (inner > dist_i) continue;
      // A point farther from the reference point than the object is must also lie to the side: it
      // is skipped when its yaw is within the limit angle of the yaw to the reference point.
      if (dist_i > dist_ref) {
        c.icall_cdecl(site(6), guest_addr::AngleDifference, yaw_i, yaw_ref);
        double a = std::fabs(c.fpop());
        if (a < ldf32(guest_data::Float_30C744)) continue;
      }
      // m is tested on the x87 stack; only a better one is stored as the best.
      double m = std::fabs(c.fprec(static_cast<double>(dist_i) - k4));
      // Strictly better only, so the earlier point wins a tie, and a tie with the present distance
      // changes nothing.
      if (m < best_metric) {
        best_metric = static_cast<float>(m);
        best = i;
      }
    }
    // When the winner is the current index, the target stays null as cleared above and the method
    // answers 0.
    if (best != current) {
      reach_path_point(c, site(7), ref, static_cast<uint32_t>(best), self + EntityFamilyEPatrol::kGoalPoint);
      // The pointer goes to the goal point, not the target point; EntityFamilyE_StepTowardTarget
      // copies the one to the other when it runs.
      st32(self + EntityFamilyE::kTargetPointer, self + EntityFamilyEPatrol::kGoalPoint);
      st32(self + EntityFamilyEPatrol::kPathIndex, static_cast<uint32_t>(best));
      asset = ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset);
      int32_t offset = lds32(asset + kEntryPoints);
      if (offset != 0) {
        // The offset counts from its own field, and zero means there is no entry array. With an
        // offset of 100 and point 2, the entry is at asset + 76 + 100 + 80, that is asset + 256.
        uint32_t e = asset + kEntryPoints + static_cast<uint32_t>(offset) + kPointEntrySize * static_cast<uint32_t>(best);
        // A zero, negative or NaN value falls back to the object's default. When there is no
        // array, kAdopted is left as it was.
        if (ldf32(e + kPointEntryValue) > ldf32(guest_data::FloatZero)) {
          st32(self + EntityFamilyEPatrol::kAdopted, ld32(e + kPointEntryValue));
        } else {
          st32(self + EntityFamilyEPatrol::kAdopted, ld32(self + EntityFamilyEPatrol::kAdoptedDefault));
        }
      }
    }
  }
  c.g_eax = ld32(self + EntityFamilyE::kTargetPointer);
  rc.release();
  p.release();
  r.release();
  c.ret(0);
}

// Answers 0 when the point is out of reach or the object is blocked or paused; otherwise 1 to 3,
// rising as the object faces the point more closely. EntityFamilyE_IsFacingTarget relies on 3
// being the closest facing.
GUEST_FUNCTION(0x181350, EntityFamilyE_RatePointInReach) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  float scale = c.arg_f32(1);
  // Each exit goes through here so that the answer is set and both arguments, 8 bytes, are popped.
  auto finish = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(8);
  };
  if (reach_character_blocks(c, site(1))) return finish(0);
  // Set before the timer is asked, so a call that ends on the timer leaves the bit on. The failed
  // reach tests further down switch it off, and a blocking character returns before it is touched.
  reach_engage(self, true);
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + EntityFamilyE::kPauseTimer);
  if (c.al() != 0) return finish(0);
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  double d[4] = {reach_diff(c, pos + Vec4::kX, point + Vec4::kX), reach_diff(c, pos + Vec4::kY, point + Vec4::kY),
                 reach_diff(c, pos + Vec4::kZ, point + Vec4::kZ), reach_diff(c, pos + Vec4::kW, point + Vec4::kW)};
  double tolerance = ldf32(self + EntityFamilyEPatrol::kVerticalTolerance);
  // A lambda and not a value, because the distance branch may shift d[1] before it is tested.
  auto vertical_fails = [&] {
    double ay = std::fabs(d[1]);
    return ay > tolerance || std::isnan(ay) || std::isnan(tolerance);
  };
  // The option bit picks the shape of the reach: clear means a distance around the object, set
  // means an area tested by GameObject_TestPositionInArea. The height tolerance applies to both.
  if ((ld32(self + EntityFamilyE::kOptions) & kRecordTest) == 0) {
    float forward = ldf32(self + EntityFamilyE::kReachForward);
    // A forward offset moves the centre of the reach ahead of the object: the vector (0, 0,
    // forward, 0) is turned by the scene rotation and added to position minus point. Zero skips
    // the matrix work.
    if (!(forward == ldf32(guest_data::FloatZero))) {
      GuestLocal m(c, Matrix4::kSize);
      GuestLocal v(c, Vec4::kSize);
      GuestLocal o(c, Vec4::kSize);
      c.icall_this(site(3), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneObjectApi::kRotation,
                   kReachRotationMode);
      stf32(v + Vec4::kX, 0.0f);
      stf32(v + Vec4::kY, 0.0f);
      stf32(v + Vec4::kZ, forward);
      stf32(v + Vec4::kW, 0.0f);
      c.icall_std(site(4), guest_addr::Xgx_VectorTransform, o.addr(), v.addr(), m.addr());
      for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec(d[i] + ldf32(o + 4 * i));
    }
    if (vertical_fails()) {
      reach_engage(self, false);
      return finish(0);
    }
    double s = c.fprec(c.fprec(c.fprec(reach_sq(c, d[3]) + reach_sq(c, d[2])) + reach_sq(c, d[0])) + reach_sq(c, d[1]));
    double zero = ldf32(guest_data::FloatZero);
    double dist = (s < zero || std::isnan(s)) ? zero : c.fprec_sqrt(s);
    // The limit itself is out of reach: at scale 1 with a range of 3, a distance of 2.9 passes and
    // 3 does not. Written as a negation, the test also refuses a NaN limit.
    if (!(dist < c.fprec(static_cast<double>(scale) * ldf32(self + EntityFamilyE::kReachRange)))) {
      reach_engage(self, false);
      return finish(0);
    }
  } else {
    if (vertical_fails()) {
      reach_engage(self, false);
      return finish(0);
    }
    // The position is passed by value as four raw words, not as an address.
    c.icall_this(site(5), guest_addr::GameObject_TestPositionInArea, self, ld32(point + Vec4::kX), ld32(point + Vec4::kY),
                 ld32(point + Vec4::kZ), ld32(point + Vec4::kW));
    if (c.al() == 0) {
      reach_engage(self, false);
      return finish(0);
    }
  }
  double a = reach_facing_angle(c, site(6), self, point);
  // Both limits are strict. An angle of 0.5 gives 3, 1.0 lies between a quarter and half pi and
  // gives 2, and 2.0 gives 1.
  if (a < ldf32(guest_data::FloatQuarterPi)) return finish(3);
  if (a < ldf32(guest_data::FloatHalfPi)) return finish(2);
  finish(1);
}

// Answers 1 or 0. While the target is the reference point and that is in range, the reach rating
// decides; otherwise the angle to the target point does.
GUEST_FUNCTION(0x181B20, EntityFamilyE_IsFacingTarget) {
  uint32_t self = c.g_ecx;
  auto finish = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(0);
  };
  if (ld8(self + EntityFamilyEPatrol::kOnReference) != 0) {
    c.icall_this(site(1), guest_addr::EntityFamilyE_IsReferencePointInRange, self);
    if (c.al() == 1) {
      uint32_t rating;
      {
        GuestLocal r(c, Vec4::kSize);
        c.vcall(site(2), self, EntityFamilyE::kSlotReferencePoint, r.addr());
        c.call_this(site(3), EntityFamilyE_RatePointInReach, self, r.addr(), 1.0f);
        // Saved before the block ends, so that releasing the local cannot disturb the answer held
        // in eax.
        rating = c.g_eax;
      }
      // Only a rating of 3 counts, which is the same quarter-pi limit that the path target is held
      // to below.
      return finish(rating > 2 ? 1 : 0);
    }
    // The reference point has moved out of range, so a path target is chosen at once and the code
    // below tests that one in the same call. The choice also clears the on-reference flag.
    c.icall_this(site(4), guest_addr::EntityFamilyE_SelectNextTarget, self);
    c.vcall(site(5), self, EntityFamilyE::kSlotPause128, kReachPause);
  }
  if (reach_character_blocks(c, site(6))) return finish(0);
  if (ld32(self + EntityFamilyE::kTargetPointer) == 0) return finish(0);
  reach_engage(self, true);
  c.icall_this(site(7), guest_addr::CountdownTimer_TickRunning, self + EntityFamilyE::kPauseTimer);
  // Returns with the bit still on, as in the rating; of the zero answers from here on, only the
  // one for facing away clears it.
  if (c.al() != 0) return finish(0);
  double a = reach_facing_angle(c, site(8), self, self + EntityFamilyEPatrol::kTargetPoint);
  if (a < ldf32(guest_data::FloatQuarterPi)) return finish(1);
  reach_engage(self, false);
  finish(0);
}

// Works like EntityFamilyE_TurnTowardTarget, with the same turning bit and limits, but aims at the
// live reference point and leaves the yaw alone when it is close. The result is a float on the x87
// stack.
GUEST_FUNCTION(0x181620, EntityFamilyE_TurnTowardReferencePoint) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  {
    GuestLocal r(c, Vec4::kSize);
    c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, r.addr());
    double k7 = ldf32(guest_data::FloatOne);
    // Raised as in EntityFamilyE_SelectNextTarget, so both aim at the same height. This affects
    // only the controller target, as the heading uses x and z.
    stf32(r + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(r + Vec4::kY)) + k7)));
    uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    double dx = reach_diff(c, pos + Vec4::kX, r.addr() + Vec4::kX);
    double dz = reach_diff(c, pos + Vec4::kZ, r.addr() + Vec4::kZ);
    // The constant one serves again as a squared flat distance. A point one unit away or nearer
    // changes neither the yaw nor the turning bit; at x 0.6 and z 0.8 the sum is about 1.
    if (c.fprec(reach_sq(c, dz) + reach_sq(c, dx)) > k7) {
      c.fpush(dx);
      c.fpush(dz);
      x87_op_fpatan(c);
      float heading = static_cast<float>(c.fpop());
      float yaw = ldf32(scene + SceneObjectApi::kYaw);
      c.icall_cdecl(site(2), guest_addr::AngleDifference, yaw, heading);
      double a = std::fabs(c.fpop());
      uint32_t bits952 = ld32(self + EntityFamilyE::kObjectBits);
      // Settled clears the bit, a large difference sets it, and a middling one turns only if the
      // bit is already on.
      if (!(a > ldf32(guest_data::Float_32C324))) {
        st32(self + EntityFamilyE::kObjectBits, bits952 & ~kReachTurning);
      } else if (a > ldf32(guest_data::FloatQuarterPi) || (bits952 & kReachTurning) != 0) {
        st32(self + EntityFamilyE::kObjectBits, bits952 | kReachTurning);
        c.icall_cdecl(site(3), guest_addr::AngleLerp, yaw, heading, rate);
        stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
        st8(scene + SceneObjectApi::kWorldValid, 0);
      }
    }
    // Sent even when no turn was made, and inside the block because the local holding the point
    // must still exist.
    c.icall_this(site(4), guest_addr::GameObject_SetControllerTarget, self, r.addr(), 1u);
    c.icall_this(site(5), guest_addr::GameObject_SetControllerValue120, self, kReachControllerValue);
  }
  c.fpush(ldf32(guest_data::FloatZero));
  c.ret(4);
}

// Runs the shared state entry, a step chosen by the current animation, then a hook chosen by mode.
// A case not handled here is entered by jumping to its guest address, and that code then finishes
// the call.
GUEST_FUNCTION(0x181110, EntityE1_EnterState2) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal ref(c, Vec4::kSize);
    c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, ref.addr());
  }
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + EntityFamilyE::kState, c.g_eax);
  we5_start_hooks(c, site, self, kE1NoStartHooks);  // sites 3, 4
  uint32_t anim = ld32(self + EntityFamilyE::kCurrentAnimation);
  // Zero means the animation has no case of its own, and control goes on to the model check.
  uint32_t target = 0;
  if (anim == kE1AnimDirect) {
    target = guest_addr::EntityE1_EnterState2 + kE1CaseEffect;
  } else if (anim - kE1AnimFirst <= kE1AnimFirstSpan) {
    // Unsigned subtraction lets one comparison check both ends: 0x09000020 minus the first value
    // wraps to 0xFFFFFFF9, far above the span. The byte table turns the animation into a case
    // number, which then picks a code address from the jump table.
    uint32_t pick = ld8(guest_data::EntityE1_EnterState2_CaseIndex + (anim - kE1AnimFirst));
    target = ld32(guest_data::EntityE1_EnterState2_JumpTable + 4 * pick);
  } else if (anim - kE1AnimSecond <= kE1AnimSecondSpan) {
    uint32_t pick = ld8(guest_data::EntityE1_EnterState2_CaseIndexB + (anim - kE1AnimSecond));
    target = ld32(guest_data::EntityE1_EnterState2_JumpTableB + 4 * pick);
  }
  if (target != 0) {
    uint32_t at = target - guest_addr::EntityE1_EnterState2;
    if (at == kE1CaseEffect) {
      c.vcall(site(5), self, EntityFamilyEPatrol::kSlotEffect176, kE1EffectWord, 0.0f);
    } else if (at != kE1CaseNone) {
      // No c.ret here: the code jumped to returns to this method's caller itself.
      c.ijump(target);
      return;
    }
  }
  if (we5_model_item(self) == 0) {
    // Without a model the entry stops before the camera axes, mode hook and marker, and the event
    // id is not reset.
    c.g_eax = EntityFamilyE::kNoModel;
    c.ret(0);
    return;
  }
  c.icall_this(site(6), guest_addr::GameObject_ApplyCameraAxes, self, self + EntityFamilyE::kParamBlock);
  uint32_t mode = ld32(self + EntityFamilyE::kMode);
  // Unsigned, so a negative mode also takes this branch and does not index the table.
  if (mode >= kE1Modes) {
    c.vcall(site(7), self, EntityFamilyE::kSlotHook124);
  } else {
    uint32_t hook = ld32(guest_data::EntityE1_EnterState2_ModeTable + 4 * mode);
    switch (hook - guest_addr::EntityE1_EnterState2) {
      case kE1Case122: c.vcall(site(7), self, EntityFamilyE::kSlotHook122); break;
      case kE1Case123: c.vcall(site(7), self, EntityFamilyE::kSlotHook123); break;
      case kE1Case125: c.vcall(site(7), self, EntityFamilyE::kSlotHook125); break;
      default: c.ijump(hook); return;
    }
  }
  c.vcall(site(8), self, EntityFamilyE::kSlotAfterEntry);
  c.icall_this(site(9), guest_addr::EntityE1_UpdateMarkerObject, self);
  // Read again instead of reusing the earlier answer, because the hooks called since then may have
  // changed the state.
  uint32_t result = ld32(self + EntityFamilyE::kState);
  st32(self + EntityFamilyE::kEventId, 0);
  st8(self + EntityFamilyE::kFlag1488, 0);
  c.g_eax = result;
  c.ret(0);
}

// Sets the group's motion and reach values, marks the object as set up and passes its group node
// on for linking. The answer is 2 whether or not there was anything to link to.
GUEST_FUNCTION(0x181070, EntityFamilyE_SetUpC) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kGroupSetUpSlot37, 0u, 0u);
  c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, EntityFamilyE::kAttachParam,
               EntityFamilyE::kAttachType);
  stf32(self + EntityFamilyE::kMotion1356, 4.0f);
  stf32(self + EntityFamilyE::kMotion1368, 14.0f);
  stf32(self + EntityFamilyE::kMotion1400, 20.0f);
  // The base range for EntityFamilyE_RatePointInReach, which multiplies it by the scale it is
  // given.
  stf32(self + EntityFamilyE::kReachRange, 3.0f);
  stf32(self + EntityFamilyE::kMotion1364, 0.0f);
  stf32(self + EntityFamilyE::kMotion1404, 0.0f);
  // Zero keeps the reach centred on the object, so the rating skips its rotation step.
  stf32(self + EntityFamilyE::kReachForward, 0.0f);
  st8(self + kGroupFlags1343, static_cast<uint8_t>(ld8(self + kGroupFlags1343) | kGroupSetUpBit));
  c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t r = c.g_eax;
  // With no resource data there is no node to link to, and the set-up still succeeds. Otherwise
  // the same offset locates the node in both objects.
  if (r != 0)
    c.icall_this(site(4), guest_addr::ListNode_InsertBeforeIfUnlinked, r + EntityFamilyEPatrol::kGroupNode,
                 self + EntityFamilyEPatrol::kGroupNode);
  c.g_eax = 2;
  c.ret(0);
}
