// The guided flight with a speed ramp, a target lock and a trail that widens with the flight time;
// a hard impact stops it and spawns an effect; the blast state grows a strike radius.
#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_character_a_states_3.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

// The bodies the state's table entry names, by their offset in the routine.
constexpr uint32_t kCaseCapture = 0x50;
// These offsets are added to the routine's own address and compared with the table entry, so they
// must agree with the table's contents.
constexpr uint32_t kCaseFlight = 0xC8;
constexpr uint32_t kCaseFallback = 0xC65;
constexpr uint32_t kCaseBlast = 0xC7C;
constexpr uint32_t kTrailStates = 3;

constexpr uint32_t kTrailBlastFlags = 0x101;
constexpr uint32_t kTrailSearchMask = 0x801;
constexpr float kTrailRange = 100.0f;
constexpr float kTrailCosineLimit = 0.3f;
// Passed to the cone search together with the range and the cosine limit.
constexpr uint32_t kTrailCandidates = 4;
constexpr float kTrailSightHeight = 1.5f;
constexpr float kTrailContactRadius = 0.5f;
constexpr float kTrailNoticeRadius = 0.5f;
constexpr float kTrailStopTime = 120.0f;
constexpr uint32_t kTrailEffectKey = 0x01000033;
constexpr uint32_t kTrailEffectType = 0x0400008a;
constexpr uint8_t kTrailModeFallsBack = 0x1;
// The stage moves from 0 through 1 to 2 during a search, or straight to 2 with a preset target. A
// value outside these three, such as 4, skips both the search and the steering.
constexpr int32_t kTrailStageSearch = 0;
constexpr int32_t kTrailStageChosen = 1;
constexpr int32_t kTrailStageSettled = 2;
// The phase written after a hard impact. It selects the table's second body, so later calls fly on
// without capturing the speed again.
constexpr int32_t kTrailStopped = 1;

// The ramp's words of this class.
constexpr uint32_t kRampSpeed = FamilyObject::kWord1316;
constexpr uint32_t kRampTarget = FamilyObject::kValue1320;
constexpr uint32_t kRampStep = FamilyObject::kWord1324;

// The flight body; answers the routine's result.
uint32_t trail_flight(GuestContext& c, GuestSite site, uint32_t self) {
  // The order is ramp, roll, end checks, impact, contact probe, targeting, steering, facing,
  // ribbons. An early return skips what follows it, but the ramp and the roll have been written by
  // then.
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  const uint32_t pos = so + FamilyScene::kPosition;
  // These vectors live in guest memory because the called routines take their addresses. v_at
  // holds the current motion throughout and is rewritten by the ramp and by steering, so facing at
  // the end uses the newest one.
  GuestLocal v_at(c, Vec4::kSize, 4);
  GuestLocal u_at(c, Vec4::kSize, 4);
  GuestLocal r_at(c, Vec4::kSize, 4);
  family_fp::store(v_at.addr(), family_fp::motion_of(c, record));
  // The comparison is strict: a step of exactly 0.001 leaves the speed words and the motion alone.
  if (ldf32(self + kRampStep) > ldf32(guest_data::FloatThousandth)) {
    Vec v = family_fp::load(v_at.addr());
    // The squares are summed in the order x, z, y. Another order can change the last bit of the
    // result.
    double q = family_fp::sq3(c, v[0], v[2], v[1]);
    // Written as a negated comparison so that a NaN also gives zero instead of reaching the root.
    double speed = !(q >= family_fp::k0()) ? family_fp::k0() : family_fp::sqrt(c, q);
    stf32(self + kRampSpeed, static_cast<float>(speed));
    // Only a rise is ramped. From speed 3 with step 2, target 10 gives 5, since 7 > 2; target 4
    // gives 4, since 1 is within the step; target 2 gives 2 at once, since the difference is
    // negative.
    if (family_fp::sub(c, ldf32(self + kRampTarget), speed) > ldf32(self + kRampStep)) {
      stf32(self + kRampSpeed, static_cast<float>(family_fp::add(c, ldf32(self + kRampStep), speed)));
    } else {
      st32(self + kRampSpeed, ld32(self + kRampTarget));
    }
    // Steering rescales its direction by this word, so it must follow the ramp or the next steer
    // would bring back the old speed.
    st32(self + FamilyObject::kSpeed, ld32(self + kRampSpeed));
    family_fp::store(v_at.addr(), family_fp::scale4(c, family_fp::normalise(c, v), ldf32(self + kRampSpeed)));
    c.icall_this(site(1), guest_addr::MotionRecord_SetFromVector, record, v_at.addr());
  }
  // The rotation changes just below, so the matrix built from it is marked stale.
  st8(so + FamilyScene::kMatrixValid, 0);
  uint32_t roll = so + FamilyScene::kRotation + Vec4::kZ;
  // The roll grows by a fixed amount per call, with no frame time in it.
  stf32(roll, static_cast<float>(family_fp::add(c, ldf32(roll), ldf32(guest_data::Float_310404))));
  // run_down is not called when the leash check fails, so the order of the two matters.
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C), SumOrder::kXYZ) || !run_down(c, self))
    return fallback(c, site(2), self);
  c.icall_this(site(3), guest_addr::FamilyMotionRecord_BounceAlongMove, record);
  // There are two limits, 0.0001 and 0.1. An impact of 0.05 passes the first only: it falls back
  // if the mode bit is set and otherwise flies on. An impact of 0.5 with the bit clear stops the
  // object.
  if (hard_impact(self, ldf32(guest_data::FloatTenThousandth))) {
    if ((ld8(self + FamilyObject::kMode) & kTrailModeFallsBack) != 0) return fallback(c, site(4), self);
    if (hard_impact(self, ldf32(guest_data::FloatTenth))) {
      st32(self + FamilyObject::kPhase, static_cast<uint32_t>(kTrailStopped));
      // Replaces what was left of the flight time, so the stopped object gets a fresh count.
      stf32(self + FamilyObject::kRemaining, kTrailStopTime);
      guest_fill32(u_at.addr(), 0, 4);
      c.icall_this(site(5), guest_addr::Object_SetMotionFromVector, self, u_at.addr());
      // Sets one bit and keeps the others; without it gravity could move the object that was just
      // stopped.
      st16(record + FamilyMotionRecord::kMotionFlags,
           ld16(record + FamilyMotionRecord::kMotionFlags) | FamilyMotionRecord::kFlagNoGravity);
      c.icall_cdecl(site(6), guest_addr::CreateTypedObject, kTrailEffectKey, kTrailEffectType, ld32(pos + Vec4::kX),
                    ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
      // The object lives on, but this call makes no contact probe, steering or ribbon update.
      return kGoOn;
    }
  }
  c.icall_this(site(7), guest_addr::MotionRecord_GetVector232, record, u_at.addr());
  // Turns the velocity into the move of one frame, which the contact probe looks along: (2, 0, 4,
  // 6) with a frame time of 0.5 gives (1, 0, 2, 3).
  family_fp::store(u_at.addr(), family_fp::scale4(c, family_fp::load(u_at.addr()), frame_time()));
  c.icall_this(site(8), guest_addr::FamilyObject_FindContact, self, kTrailContactRadius, u_at.addr());
  if (c.al() != 0) return fallback(c, site(9), self);

  // -1 asks for a search. Any other preset, zero included, is copied again on each call and
  // overrides an earlier choice.
  if (lds32(self + FamilyObject::kPresetTarget) != -1) {
    st32(self + FamilyObject::kChosenTarget, ld32(self + FamilyObject::kPresetTarget));
    st32(self + FamilyObject::kTargetStage, kTrailStageSettled);
  } else {
    if (lds32(self + FamilyObject::kTargetStage) == kTrailStageSearch) {
      c.icall_this(site(10), guest_addr::FamilyObject_SelectTargetsInCone, self, kTrailSearchMask, ld32(pos + Vec4::kX),
                   ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(v_at + Vec4::kX),
                   ld32(v_at + Vec4::kY), ld32(v_at + Vec4::kZ), ld32(v_at + Vec4::kW), kTrailCandidates, kTrailRange,
                   kTrailCosineLimit);
      st32(self + FamilyObject::kTargetStage, kTrailStageChosen);
    }
    // A separate test rather than an else, so a search made just above can yield a target in the
    // same call.
    if (lds32(self + FamilyObject::kTargetStage) == kTrailStageChosen) {
      float y = static_cast<float>(family_fp::add(c, ldf32(pos + Vec4::kY), ldf32(guest_data::FloatOneAndHalf)));
      c.icall_this(site(11), guest_addr::FamilyObject_SelectQueuedTarget, self, ld32(pos + Vec4::kX), y, ld32(pos + Vec4::kZ),
                   ld32(pos + Vec4::kW), kTrailSightHeight);
      // On failure the stage stays at chosen and the queue is asked again next time, without a new
      // cone search.
      if (c.al() != 0) st32(self + FamilyObject::kTargetStage, kTrailStageSettled);
    }
  }
  if (lds32(self + FamilyObject::kTargetStage) == kTrailStageSettled) {
    // A turn rate of 3 allows 0.3 for this call. The product is rounded to float only when it is
    // passed to the clamp.
    double turn = family_fp::mul(c, ldf32(guest_data::FloatTenth), ldf32(self + FamilyObject::kTurnRate));
    auto normalise_xzy = [&](Vec a) {
      // w is cleared first so that the resulting direction has no fourth component.
      a[3] = family_fp::k0();
      return family_fp::normalise_by(c, a, family_fp::sq3(c, a[0], a[2], a[1]));
    };
    uint32_t target = ld32(self + FamilyObject::kChosenTarget);
    if (target != 0) {
      c.icall_this(site(12), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, target, 0u);
      uint32_t o = c.g_eax;
      // An id that no longer resolves leaves the motion unchanged for this call and keeps the id.
      bool steer = o != 0;
      // Only the active character has this extra test; while it answers nonzero the character is
      // not chased.
      if (steer && o == ld32(guest_data::ActiveCharacter)) {
        c.icall_this(site(13), guest_addr::Character_TestStateTable34To77, o, 0u);
        if (c.al() != 0) steer = false;
      }
      if (steer) {
        uint32_t oso = ld32(o + FamilyObject::kSceneObject);
        c.icall_cdecl(site(14), guest_addr::ObjectValueToVectorY, o, u_at.addr());
        double h = ldf32(u_at + Vec4::kY);
        Vec aim = family_fp::load(oso + FamilyScene::kPosition);
        aim[1] = family_fp::add(c, aim[1], family_fp::mul(c, ldf32(guest_data::FloatHalf), h));
        // The raised point is rounded to float before the subtraction. Leaving this out changes
        // the last bits of the direction.
        aim = family_fp::round4(aim);
        {
          GuestLocal shape(c, FamilyContactShape::kSize, 16);
          c.icall_cdecl(site(15), guest_addr::InvokeLinked324Slot75, shape.addr(), oso);
          // If the target supplies a shape, its centre replaces the half-height point worked out
          // above.
          if (c.al() != 0) aim = family_fp::load(shape + FamilyContactShape::kCentre);
        }
        family_fp::store(u_at.addr(), normalise_xzy(family_fp::sub4(c, aim, family_fp::load(pos))));
        family_fp::store(r_at.addr(), normalise_xzy(family_fp::load(v_at.addr())));
        // The limited direction is read back from u_at, while r_at gives the present heading to
        // turn from.
        c.icall_cdecl(site(16), guest_addr::ClampVectorToCone, u_at.addr(), r_at.addr(), static_cast<float>(turn));
        family_fp::store(v_at.addr(), family_fp::scale4(c, family_fp::load(u_at.addr()), ldf32(self + FamilyObject::kSpeed)));
        c.icall_this(site(17), guest_addr::Object_SetMotionFromVector, self, v_at.addr());
        if (o == ld32(guest_data::ActiveCharacter)) {
          c.icall_this(site(18), guest_addr::FamilyObject_NotifyActiveCharacterInRange, self, kTrailNoticeRadius, 0u);
          if (c.al() != 0) {
            // The fallback's effects are wanted but its answer is dropped: this exit reports
            // finished, unlike the others, which return the fallback's answer.
            fallback(c, site(19), self);
            return kFinished;
          }
        }
      }
    } else {
      // With no target the wanted direction is (0, 0, -1) turned by the yaw. It has no vertical
      // part, so the flight levels out gradually within the turn limit.
      c.icall_cdecl(site(20), guest_addr::RotateVectorAboutY, u_at.addr(), 0.0f, 0.0f, -1.0f, 0.0f,
                    ld32(so + FamilyScene::kYaw));
      family_fp::store(r_at.addr(), normalise_xzy(family_fp::load(v_at.addr())));
      c.icall_cdecl(site(21), guest_addr::ClampVectorToCone, u_at.addr(), r_at.addr(), static_cast<float>(turn));
      family_fp::store(v_at.addr(), family_fp::scale4(c, family_fp::load(u_at.addr()), ldf32(self + FamilyObject::kSpeed)));
      c.icall_this(site(22), guest_addr::Object_SetMotionFromVector, self, v_at.addr());
    }
  }
  face(c, site(23), self, family_fp::load(v_at.addr()), SumOrder::kXZY);
  double flown = family_fp::add(c, ldf32(self + FamilyObject::kBlastTime), frame_time());
  // The blast time word counts flown time here. It is stored first and read back below, so the
  // width uses the rounded value.
  stf32(self + FamilyObject::kBlastTime, static_cast<float>(flown));
  double t = family_fp::mul(c, ldf32(guest_data::Float_2F3888), ldf32(self + FamilyObject::kBlastTime));
  // Caps the widening at 1, so the ribbon width grows from 0 to 0.1. With a factor of 1 and 0.5
  // flown, the width is 0.05.
  double w = family_fp::k2() <= t ? 1.0 : t;
  c.icall_this(site(24), guest_addr::FamilyObject_UpdateTrailRibbons, self,
               static_cast<float>(family_fp::mul(c, ldf32(guest_data::FloatTenth), w)), 0u, 0u);
  return kGoOn;
}

}  // namespace

// Dispatched by the state word through the title's table of four bodies: capture and flight,
// flight, fallback, blast.
GUEST_FUNCTION(0xDAF10, FamilyObject_StepHomingWithTrail) {
  uint32_t self = c.g_ecx;
  double gate = ldf32(self + FamilyObject::kGate);
  // Counts down by one per call in whatever state, even one outside the table. It may end below
  // zero: 0.5 becomes -0.5 and then stays.
  if (gate > family_fp::k0()) stf32(self + FamilyObject::kGate, static_cast<float>(family_fp::sub(c, gate, family_fp::k2())));
  uint32_t state = ld32(self + FamilyObject::kPhase);
  // The comparison is unsigned, so 0xFFFFFFFF is also turned away before it can index the table.
  if (state > kTrailStates) return answer_step(c, kGoOn);
  uint32_t body = ld32(guest_data::FamilyObject_StepHomingWithTrail_JumpTable + 4 * state);
  // The body is picked by the address in the table, not by the state number, so the table's
  // contents decide the order.
  if (body == guest_addr::FamilyObject_StepHomingWithTrail + kCaseCapture) {
    uint32_t record = record_of(self);
    // The vertical speed is scaled before it joins the sum. With a factor of 2, a stored 2 counts
    // as 4, and with x = 3 the speed is 5.
    double y = family_fp::mul(c, ldf32(guest_data::Float_2F0A98), ldf32(record + FamilyMotionRecord::kVerticalSpeed));
    double q = family_fp::sq3(c, ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kX),
                              ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kZ), y);
    double speed = !(q >= family_fp::k0()) ? family_fp::k0() : family_fp::sqrt(c, q);
    stf32(self + FamilyObject::kSpeed, static_cast<float>(speed));
    launch_snapshot(self);
    return answer_step(c, trail_flight(c, site, self));
  }
  if (body == guest_addr::FamilyObject_StepHomingWithTrail + kCaseFlight) return answer_step(c, trail_flight(c, site, self));
  if (body == guest_addr::FamilyObject_StepHomingWithTrail + kCaseFallback) return answer_step(c, fallback(c, site(25), self));
  if (body == guest_addr::FamilyObject_StepHomingWithTrail + kCaseBlast) return answer_step(c, blast_ramp(c, site(26), self, kTrailBlastFlags));
  // An entry that matches none of the four bodies is jumped to as it stands.
  c.ijump(body);
}
