// The seeking flight: a spinning flight pulled back near home, swept against the world, stopped
// head-on, turning once toward a target found in a cone, with a pair of trail ribbons.
#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_character_a_states_3.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

// Runs one step of an object's flight, with the body picked by the phase word through a jump
// table. The start body sets gravity, speed and either trails or an attachment, then goes straight
// on into the flight body in the same step. The flight works on one motion vector: it is weakened
// far from home, may be replaced by the turn toward a target, and at the end gives the facing and
// goes to the ribbons, so the order of these parts matters. Expired time or a contact hands the
// step over to the shared fallback body.
constexpr uint32_t kSeekCaseStart = 0x2C;
constexpr uint32_t kSeekCaseFlight = 0x166;
constexpr uint32_t kSeekCaseFallback = 0xAB0;
constexpr uint32_t kSeekCaseBlast = 0xAC6;
// Highest phase that reaches the table, not a count of bodies: 3 is still looked up, 4 is answered
// without running one.
constexpr uint32_t kSeekStates = 3;

constexpr uint8_t kSeekAttachment = 0x1;      // mode bit 0
constexpr uint8_t kSeekTargets = 0x2;         // mode bit 1
constexpr uint32_t kSeekKey = 0x01000040;
constexpr uint32_t kSeekItem = 0x04000067;
constexpr float kSeekRibbonWidth = 0.05f;
constexpr int kSeekWarmUpRows = 3;
constexpr float kSeekPulledGravity = 0.3f;
constexpr float kSeekContactRadius = 1.5f;
constexpr float kSeekStopTime = 120.0f;
constexpr uint32_t kSeekMask = 0x10001;
constexpr uint32_t kSeekMaskAttached = 0x10801;
constexpr uint32_t kSeekCandidates = 4;
constexpr float kSeekRange = 100.0f;
constexpr float kSeekCosineLimit = 0.95f;
constexpr float kSeekSightHeight = 1.5f;
constexpr uint32_t kSeekBlastFlags = 1;
// The stage moves through 0, 1, 2 and 4, and can do so within one step because the flight tests
// the stages one after another. The value 3 is not used here.
constexpr int32_t kSeekStageSearch = 0;
constexpr int32_t kSeekStageQueued = 1;
constexpr int32_t kSeekStageLocked = 2;
constexpr int32_t kSeekStageDone = 4;
constexpr int32_t kSeekStopped = 1;

// Touches only the low flag byte and keeps its other bits: 0x05 with bit 0x01 cleared becomes
// 0x04.
void clear_flags(uint32_t record, uint8_t bits) {
  st8(record + FamilyMotionRecord::kMotionFlags, ld8(record + FamilyMotionRecord::kMotionFlags) & ~bits);
}

uint32_t seek_flight(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  const uint32_t pos = so + FamilyScene::kPosition;
  uint8_t mode = ld8(self + FamilyObject::kMode);
  // The roll changes next, so the cached matrix has to be marked stale even when the step ends
  // early, before the facing is written.
  st8(so + FamilyScene::kMatrixValid, 0);
  uint32_t roll = so + FamilyScene::kRotation + Vec4::kZ;
  // A fixed amount is added per step; the frame time plays no part in the spin.
  stf32(roll, static_cast<float>(family_fp::add(c, ldf32(roll), ldf32(guest_data::Float_310404))));
  GuestLocal w_at(c, Vec4::kSize, 4);
  GuestLocal a_at(c, Vec4::kSize, 4);
  GuestLocal b_at(c, Vec4::kSize, 4);
  family_fp::store(w_at.addr(), family_fp::motion_of(c, record));
  Vec d = family_fp::sub4(c, family_fp::load(self + FamilyObject::kHome), family_fp::load(pos));
  // Squared distance is compared with a squared limit, so no root is needed: 11 units from home
  // gives 121, beyond the tests' limit of 100. The sum is not rounded to a float first, which can
  // decide a case right at the limit.
  if (family_fp::sq3(c, d[0], d[1], d[2]) > ldf32(guest_data::Float_317F4C)) {
    clear_flags(record, FamilyMotionRecord::kFlagNoGravity);
    double k = ldf32(guest_data::Float_319064);
    // Only x, y and z are weakened and w is kept: with a factor of 0.5, (2, 0, 4, 6) becomes (1,
    // 0, 2, 6). This repeats on each step begun beyond the limit.
    for (uint32_t i = 0; i < 3; ++i) stf32(w_at + 4 * i, static_cast<float>(family_fp::mul(c, ldf32(w_at + 4 * i), k)));
    stf32(record + FamilyMotionRecord::kGravity, kSeekPulledGravity);
    c.icall_this(site(1), guest_addr::Character_SetMotionFromVector, self, w_at.addr());
  }
  double left = ldf32(self + FamilyObject::kRemaining);
  // Written as a negated comparison so that a NaN ends the flight just as zero or a negative time
  // does.
  if (!(left > family_fp::k0())) return fallback(c, site(2), self);
  // The result may drop below zero here; this step still runs on, and the next one takes the
  // fallback.
  stf32(self + FamilyObject::kRemaining, static_cast<float>(family_fp::sub(
                                             c, left, family_fp::mul(c, frame_time(), ldf32(guest_data::Float_2F0A98)))));
  // Must come before the velocity is read, so that the contact sweep below follows the move as the
  // bounce left it.
  c.icall_this(site(3), guest_addr::FamilyMotionRecord_BounceAlongMove, record);
  family_fp::store(a_at.addr(), family_fp::scale4(c, family_fp::load(record + FamilyMotionRecord::kVelocity), frame_time()));
  c.icall_this(site(4), guest_addr::FamilyObject_FindContact, self, kSeekContactRadius, a_at.addr());
  if (c.al() != 0) return fallback(c, site(5), self);
  if (hard_impact(self, ldf32(guest_data::FloatTenThousandth))) {
    // With an attachment a hard impact ends the flight at once; without one the object is brought
    // to rest in place.
    if ((mode & kSeekAttachment) != 0) return fallback(c, site(6), self);
    // Phase 1 leads to the fallback body from the next step on. Returning from this block skips
    // targeting, facing and ribbons for the current step.
    st32(self + FamilyObject::kPhase, static_cast<uint32_t>(kSeekStopped));
    stf32(self + FamilyObject::kRemaining, kSeekStopTime);
    guest_fill32(a_at.addr(), 0, 4);
    c.icall_this(site(7), guest_addr::Character_SetMotionFromVector, self, a_at.addr());
    // Gravity is switched off along with the motion, otherwise the stopped object would start to
    // fall again.
    st8(record + FamilyMotionRecord::kMotionFlags, ld8(record + FamilyMotionRecord::kMotionFlags) | FamilyMotionRecord::kFlagNoGravity);
    return kGoOn;
  }
  if ((mode & kSeekTargets) == 0) {
    // Without targeting nothing else would lift the frozen flag, so it is cleared on each step
    // that gets this far.
    clear_flags(record, FamilyMotionRecord::kFlagFrozen);
  } else {
    if (lds32(self + FamilyObject::kTargetStage) == kSeekStageSearch) {
      uint32_t preset = ld32(self + FamilyObject::kPresetTarget);
      // Any non-zero word counts as a preset and skips both the cone search and the queue.
      if (preset != 0) {
        st32(self + FamilyObject::kChosenTarget, preset);
        st32(self + FamilyObject::kTargetStage, kSeekStageLocked);
      } else {
        uint32_t mask = (mode & kSeekAttachment) != 0 ? kSeekMaskAttached : kSeekMask;
        c.icall_this(site(8), guest_addr::FamilyObject_SelectTargetsInCone, self, mask, ld32(pos + Vec4::kX),
                     ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(w_at + Vec4::kX),
                     ld32(w_at + Vec4::kY), ld32(w_at + Vec4::kZ), ld32(w_at + Vec4::kW), kSeekCandidates, kSeekRange,
                     kSeekCosineLimit);
        // Set whatever the search found, so the cone is searched once; only the choice from the
        // queue is repeated on later steps until it succeeds.
        st32(self + FamilyObject::kTargetStage, kSeekStageQueued);
      }
    }
    if (lds32(self + FamilyObject::kTargetStage) == kSeekStageQueued) {
      float y = static_cast<float>(family_fp::add(c, ldf32(pos + Vec4::kY), ldf32(guest_data::FloatOneAndHalf)));
      c.icall_this(site(9), guest_addr::FamilyObject_SelectQueuedTarget, self, ld32(pos + Vec4::kX), y, ld32(pos + Vec4::kZ),
                   ld32(pos + Vec4::kW), kSeekSightHeight);
      if (c.al() != 0) st32(self + FamilyObject::kTargetStage, kSeekStageLocked);
    }
    if (lds32(self + FamilyObject::kTargetStage) == kSeekStageLocked) {
      // Marked done before the lookup, so a target that no longer resolves is not tried again and
      // the object simply flies on.
      st32(self + FamilyObject::kTargetStage, kSeekStageDone);
      clear_flags(record, FamilyMotionRecord::kFlagFrozen);
      uint32_t target = ld32(self + FamilyObject::kChosenTarget);
      uint32_t t = 0;
      if (target != 0) {
        c.icall_this(site(10), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, target, 0u);
        t = c.g_eax;
      }
      if (t != 0) {
        uint32_t tso = ld32(t + FamilyObject::kSceneObject);
        Vec p = family_fp::load(tso + FamilyScene::kPosition);
        // Zeroed first so that the lift reads as 0 if the call leaves the vector alone.
        guest_fill32(b_at.addr(), 0, 4);
        c.icall_cdecl(site(11), guest_addr::ObjectValueToVectorY, t, b_at.addr());
        double lift_y = ldf32(b_at + Vec4::kY);
        Vec o;
        // Without a contact shape the aim point lies 1.0 above the target's position.
        o[1] = 1.0;
        {
          GuestLocal shape(c, FamilyContactShape::kSize, 16);
          c.icall_cdecl(site(12), guest_addr::InvokeLinked324Slot75, shape.addr(), tso);
          if (c.al() != 0) {
            // The whole offset is replaced, including the default height, by 1.5 times the way
            // from the target's position to the shape's centre.
            o = family_fp::round4(family_fp::scale4(c, family_fp::sub4(c, family_fp::load(shape + FamilyContactShape::kCentre), p),
                                                    ldf32(guest_data::FloatOneAndHalf)));
          }
        }
        // The higher of the two heights wins; a lift of 2.0 over an offset of 1.0 aims 2.0 above
        // the target.
        if (lift_y > o[1]) o[1] = lift_y;
        // The aim point stays on the x87 stack into the direction.
        Vec aim = family_fp::add4(c, p, o);
        family_fp::store(a_at.addr(), family_fp::normalise(c, family_fp::sub4(c, aim, family_fp::load(pos))));
        family_fp::store(b_at.addr(), family_fp::normalise(c, family_fp::load(w_at.addr())));
        // A turn rate of 2.0 gives a limit of 2.0 x 0.3 = 0.6.
        float limit = static_cast<float>(family_fp::mul(c, ldf32(self + FamilyObject::kTurnRate), ldf32(guest_data::FloatThreeTenths)));
        c.icall_cdecl(site(13), guest_addr::ClampVectorToCone, a_at.addr(), b_at.addr(), limit);
        // The clamped direction is read back from the first argument and given the speed stored at
        // the start. Writing it to the shared motion vector makes the facing and the ribbons below
        // follow the turn in this same step.
        family_fp::store(w_at.addr(), family_fp::scale4(c, family_fp::load(a_at.addr()), ldf32(self + FamilyObject::kSpeed)));
        c.icall_this(site(14), guest_addr::Character_SetMotionFromVector, self, w_at.addr());
      }
    }
  }
  // Facing: the yaw first, then the pitch from the clamped y.
  Vec n = family_fp::load(w_at.addr());
  double s = family_fp::sq3(c, n[2], n[1], n[0]);
  if (s >= family_fp::k0()) {
    double len = family_fp::sqrt(c, s);
    // A very short motion is left unscaled, which avoids dividing by a length near zero.
    if (len > family_fp::k1()) {
      double f = family_fp::div(c, family_fp::k2(), len);
      for (int i = 0; i < 3; ++i) n[i] = family_fp::mul(c, n[i], f);
    }
  }
  double yaw = x87_step::fpatan(c, n[0], n[2]);
  double sine = n[1];
  // Rounding can leave y just outside -1 to 1, so it is limited before the arcsine.
  if (n[1] > family_fp::k2()) sine = 1.0;
  if (n[1] < ldf32(guest_data::FloatMinusOne)) sine = -1.0;
  c.icall_cdecl(site(15), guest_addr::ClampedArcSin, static_cast<float>(sine));
  stf32(so + FamilyScene::kRotation, static_cast<float>(c.fpop()));
  st8(so + FamilyScene::kMatrixValid, 0);
  // Half a turn is added to the heading: motion (3, 0, 4) gives atan2(0.6, 0.8) = 0.644, stored as
  // about 3.785.
  stf32(so + FamilyScene::kYaw, static_cast<float>(family_fp::add(c, yaw, ldf32(guest_data::FloatPi))));
  if ((mode & kSeekAttachment) == 0)
    c.icall_this(site(16), guest_addr::FamilyObject_UpdateTrailRibbons, self, kSeekRibbonWidth, w_at.addr(), 0u);
  return kGoOn;
}

void seek_start(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t record = record_of(self);
  uint8_t mode = ld8(self + FamilyObject::kMode);
  if ((mode & kSeekTargets) != 0) {
    clear_flags(record, FamilyMotionRecord::kFlagNoGravity);
    double turn = family_fp::sub(c, family_fp::k2(), ldf32(self + FamilyObject::kTurnRate));
    // A lower turn rate means heavier gravity: a rate of 0.5 gives 1 + 0.75 x 0.5 = 1.375, a rate
    // of 1 gives 1.
    double gravity = family_fp::add(c, ldf32(guest_data::Float_2FABC0), family_fp::mul(c, ldf32(guest_data::FloatThreeQuarters), turn));
    stf32(record + FamilyMotionRecord::kGravity, static_cast<float>(gravity));
    Vec m = family_fp::motion_of(c, record);
    double q = family_fp::sq3(c, m[0], m[2], m[1]);
    // The launch speed is kept because the later turn rescales a unit direction with it; motion
    // (3, 0, 4) stores 5.
    stf32(self + FamilyObject::kSpeed, static_cast<float>(q < family_fp::k0() ? family_fp::k0() : family_fp::sqrt(c, q)));
  }
  if ((mode & kSeekAttachment) != 0) {
    c.icall_cdecl(site(20), guest_addr::SortedKeyTable_Find, kSeekKey);
    // When the key is not found the object flies without its attachment, and no trails replace it.
    if (c.g_eax != 0) c.icall_this(site(21), guest_addr::RegisteredObject_CreateAttachment, self, kSeekItem, c.g_eax);
  } else {
    c.icall_this(site(22), guest_addr::Object_SpawnEmitterPair, self);
    GuestLocal offset(c, Vec4::kSize, 4);
    guest_fill32(offset.addr(), 0, 4);
    // Lays three rows at zero offset with the last argument 1, where the flight passes 0, so the
    // ribbons have rows before the first flight step.
    for (int i = 0; i < kSeekWarmUpRows; ++i)
      c.icall_this(site(23 + static_cast<uint32_t>(i)), guest_addr::FamilyObject_UpdateTrailRibbons, self, kSeekRibbonWidth,
                   offset.addr(), 1u);
  }
  launch_snapshot(self);
}

}  // namespace

// Dispatched by the state word through the title's table of four bodies: start, flight,
// fallback, blast.
GUEST_FUNCTION(0xD6010, FamilyObject_StepSeekingFlight) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + FamilyObject::kPhase);
  if (state > kSeekStates) return answer_step(c, kGoOn);
  uint32_t body = ld32(guest_data::FamilyObject_StepSeekingFlight_JumpTable + 4 * state);
  if (body == guest_addr::FamilyObject_StepSeekingFlight + kSeekCaseStart) {
    // The start does not use up a step: the flight follows at once and its answer is the one
    // returned.
    seek_start(c, site, self);
    return answer_step(c, seek_flight(c, site, self));
  }
  if (body == guest_addr::FamilyObject_StepSeekingFlight + kSeekCaseFlight) return answer_step(c, seek_flight(c, site, self));
  if (body == guest_addr::FamilyObject_StepSeekingFlight + kSeekCaseFallback) return answer_step(c, fallback(c, site(30), self));
  if (body == guest_addr::FamilyObject_StepSeekingFlight + kSeekCaseBlast) return answer_step(c, blast_ramp(c, site(31), self, kSeekBlastFlags));
  // A table entry that matches none of the four bodies is jumped to as it stands.
  c.ijump(body);
}
