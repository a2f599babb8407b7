// The homing flight step: the flight skeleton with a speed eased toward the launch speed, a target
// acquired in stages (candidates in a cone, then the first in sight, or a preset one) and a turn
// toward it, or toward level flight, limited per frame.
#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

constexpr uint32_t kHomingFlags = 0x88;       // the search mask and the blast's strike flags
constexpr float kHomingContactRadius = 1.5f;
constexpr float kHomingSpeedStep = 0.01f;
constexpr float kHomingRange = 100.0f;
constexpr float kHomingCosineLimit = 0.1f;
constexpr uint32_t kHomingCandidates = 4;
constexpr float kHomingSightHeight = 1.5f;
// The stage only moves forward: the cone search runs once, the sight check repeats until it
// succeeds, and a settled target is kept.
constexpr int32_t kStageSearch = 0;
constexpr int32_t kStageChosen = 1;
constexpr int32_t kStageSettled = 2;
// Any other preset value, 0 included, is taken as the target itself and skips the search.
constexpr int32_t kPresetSearch = -1;

}  // namespace

// The motion is rewritten in two passes: first the eased speed along the present direction, then,
// once the target stage is settled, the limited turn at that same speed. If the turn is skipped,
// the first pass stands.
GUEST_FUNCTION(0xD9060, FamilyObject_FlightStepHoming) {
  uint32_t self = c.g_ecx;
  int32_t phase = lds32(self + FamilyObject::kPhase);
  if (phase == FamilyObject::kPhaseSetUp) {
    launch_snapshot(self);
  } else if (phase == FamilyObject::kPhaseBlast) {
    return answer_step(c, blast_ramp(c, site(1), self, kHomingFlags));
  }
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  Vec m = family_fp::round4(family_fp::motion_of(c, record));
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C), SumOrder::kXYZ) || !run_down(c, self))
    return answer_step(c, fallback(c, site(2), self));
  c.icall_this(site(3), guest_addr::FamilyObject_FindContact, self, kHomingContactRadius, 0u);
  // The threshold is zero here, not the small one used by the other flight steps.
  if (c.al() != 0 || hard_impact(self, family_fp::k0())) return answer_step(c, fallback(c, site(4), self));

  // Taken after the early returns, so those paths have no guest stack space to give back.
  GuestLocal v_at(c, Vec4::kSize, 4);
  GuestLocal a_at(c, Vec4::kSize, 4);
  GuestLocal b_at(c, Vec4::kSize, 4);
  double q = family_fp::sq3(c, m[0], m[2], m[1]);
  double s = q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0();
  {
    GuestLocal s_at(c, 4, 4);
    stf32(s_at.addr(), static_cast<float>(s));
    // The speed moves toward the launch speed by a step of 0.01, and the result is popped from the
    // x87 stack. It stays in s for both passes.
    c.icall_cdecl(site(5), guest_addr::MoveFloatTowards, s_at.addr(), ld32(self + FamilyObject::kSpeed), kHomingSpeedStep);
    s = c.fpop();
  }
  Vec u = m;
  // With w at zero, the scaled vector carries only the three motion components.
  u[3] = family_fp::k0();
  u = family_fp::normalise_by(c, u, family_fp::sq3(c, m[0], m[2], m[1]));
  family_fp::store(v_at.addr(), family_fp::scale4(c, u, s));
  c.icall_this(site(6), guest_addr::MotionRecord_SetFromVector, record, v_at.addr());

  if (lds32(self + FamilyObject::kPresetTarget) != kPresetSearch) {
    // Copied again on each frame, so a later change of the preset takes effect at once.
    st32(self + FamilyObject::kChosenTarget, ld32(self + FamilyObject::kPresetTarget));
    st32(self + FamilyObject::kTargetStage, kStageSettled);
  } else {
    uint32_t pos = so + FamilyScene::kPosition;
    if (lds32(self + FamilyObject::kTargetStage) == kStageSearch) {
      c.icall_this(site(7), guest_addr::FamilyObject_SelectTargetsInCone, self, kHomingFlags, ld32(pos + Vec4::kX),
                   ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(v_at + Vec4::kX),
                   ld32(v_at + Vec4::kY), ld32(v_at + Vec4::kZ), ld32(v_at + Vec4::kW), kHomingCandidates, kHomingRange,
                   kHomingCosineLimit);
      // The stage advances whatever the search found, so the cone is not searched again. The tests
      // are separate, so one frame can search, choose and steer.
      st32(self + FamilyObject::kTargetStage, kStageChosen);
    }
    if (lds32(self + FamilyObject::kTargetStage) == kStageChosen) {
      // Sight is checked from a point 1.5 above the object's position.
      float y = static_cast<float>(family_fp::add(c, ldf32(pos + Vec4::kY), ldf32(guest_data::FloatOneAndHalf)));
      c.icall_this(site(8), guest_addr::FamilyObject_SelectQueuedTarget, self, ld32(pos + Vec4::kX), y, ld32(pos + Vec4::kZ),
                   ld32(pos + Vec4::kW), kHomingSightHeight);
      if (c.al() != 0) st32(self + FamilyObject::kTargetStage, kStageSettled);
    }
  }
  if (lds32(self + FamilyObject::kTargetStage) == kStageSettled) {
    bool steer = true;
    uint32_t target = ld32(self + FamilyObject::kChosenTarget);
    // No target means level flight: the unit vector along -z is turned by the object's own yaw,
    // which leaves y at zero.
    if (target == 0) {
      c.icall_cdecl(site(9), guest_addr::RotateVectorAboutY, a_at.addr(), 0.0f, 0.0f, -1.0f, 0.0f,
                    ld32(so + FamilyScene::kYaw));
    } else {
      c.icall_this(site(10), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, target, 0u);
      uint32_t g = c.g_eax;
      if (g == 0) {
        // The chosen id no longer resolves, so the object keeps its course this frame. The id and
        // stage remain, and the lookup is tried again on the next one.
        steer = false;
      } else {
        c.icall_cdecl(site(11), guest_addr::ObjectValueToVectorY, g, a_at.addr());
        // a_at first receives the target's value vector, of which only y is used, and is then
        // overwritten with the direction. The aim is raised by half of that y, so a value of 2
        // lifts it by 1.
        double h = ldf32(a_at + Vec4::kY);
        Vec aim = family_fp::load(ld32(g + FamilyObject::kSceneObject) + FamilyScene::kPosition);
        // The raised aim point stays on the x87 stack into the direction.
        aim[1] = family_fp::add(c, aim[1], family_fp::mul(c, h, ldf32(guest_data::FloatHalf)));
        family_fp::store(a_at.addr(), family_fp::normalise(c, family_fp::sub4(c, aim, family_fp::load(so + FamilyScene::kPosition))));
      }
    }
    if (steer) {
      family_fp::store(b_at.addr(), family_fp::normalise(c, family_fp::load(v_at.addr())));
      // The turn limit per frame is a tenth of the turn rate: a rate of 0.5 allows 0.05.
      float limit = static_cast<float>(family_fp::mul(c, ldf32(self + FamilyObject::kTurnRate), ldf32(guest_data::FloatTenth)));
      c.icall_cdecl(site(12), guest_addr::ClampVectorToCone, a_at.addr(), b_at.addr(), limit);
      // The clamped direction is read back from a_at and scaled by s, so turning does not alter
      // the speed.
      family_fp::store(v_at.addr(), family_fp::scale4(c, family_fp::load(a_at.addr()), s));
      c.icall_this(site(13), guest_addr::Character_SetMotionFromVector, self, v_at.addr());
    }
  }
  // v_at holds the turned motion, or the straight one if there was no steering.
  face(c, site(14), self, family_fp::load(v_at.addr()));
  // Released in the reverse of the order they were taken, as the guest stack requires.
  b_at.release();
  a_at.release();
  v_at.release();
  answer_step(c, kGoOn);
}
