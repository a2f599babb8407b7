// Flight steps of launched family objects: they fly under their motion record, face along the
// flight, and end on the leash, on time, on an impact or a contact; each class adds its own work
// (a roll with trail ribbons, a stretched scale with a bounce, a ray-limited flight time, a
// growing scale with an impact sound and a growing blast).
#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

// The ray-timed step passes this radius to its contact search too, so a change here affects both
// steps.
constexpr float kSpinContactRadius = 0.5f;
constexpr float kStretchContactRadius = 0.3f;
constexpr float kGrowContactRadius = 1.5f;
constexpr float kSpinRibbonWidth = 0.1f;
constexpr float kRayRibbonWidth = 0.15f;
constexpr float kRayLength = 200.0f;
constexpr float kNoticeRadius = 1.0f;
constexpr uint32_t kStretchStrikeFlags = 0x101;
constexpr uint32_t kGrowStrikeFlags = 0xC00;
// Started on the object's own sound list, and just while nothing on that list is active.
constexpr uint32_t kImpactSound = 0x1AF00034;
// Either of these two bits in the record's contact byte ends the growing flight.
constexpr uint8_t kContactBit6 = 0x40;
constexpr uint8_t kContactBit5 = 0x20;
// This bit sits in the high motion flag byte; while it is set the growing object flies on but is
// not turned along its motion.
constexpr uint8_t kHighBit6 = 0x40;

// The motion vector of the object's record, as stored on the guest stack.
Vec motion_now(GuestContext& c, uint32_t self) { return family_fp::round4(family_fp::motion_of(c, record_of(self))); }

}  // namespace

// The blast phase finishes at once, before anything is touched. Phase 0 is plain flight, and each
// other phase value takes the launch snapshot first, which leaves the phase at 0, so the snapshot
// is not repeated on the next frame.
GUEST_FUNCTION(0xD7ED0, FamilyObject_FlightStepSpinTrail) {
  uint32_t self = c.g_ecx;
  int32_t phase = lds32(self + FamilyObject::kPhase);
  if (phase == FamilyObject::kPhaseBlast) return answer_step(c, kFinished);
  if (phase != 0) launch_snapshot(self);
  uint32_t so = scene_of(self);
  // The roll below changes the rotation, so the stored matrix no longer matches it and its valid
  // flag is dropped.
  st8(so + FamilyScene::kMatrixValid, 0);
  uint32_t roll = so + FamilyScene::kRotation + Vec4::kZ;
  stf32(roll, static_cast<float>(family_fp::add(c, ldf32(roll), ldf32(guest_data::Float_315CB4))));
  // The order matters: run_down is skipped once the leash test fails, so a frame beyond the leash
  // takes nothing off the remaining time.
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C)) || !run_down(c, self))
    return answer_step(c, fallback(c, site(1), self));
  c.icall_this(site(2), guest_addr::FamilyObject_FindContact, self, kSpinContactRadius, 0u);
  // The contact answer sits in al and must be read before another guest call overwrites it. The
  // impact test uses a tiny threshold, so nearly any recorded impact ends the flight.
  if (c.al() != 0 || hard_impact(self, ldf32(guest_data::FloatTenThousandth))) return answer_step(c, fallback(c, site(3), self));
  uint32_t record = record_of(self);
  {
    // The called routines take the vector by address, so it has to live on the guest stack while
    // they run.
    GuestLocal v(c, Vec4::kSize, 4);
    c.icall_this(site(4), guest_addr::MotionRecord_GetVector232, record, v.addr());
    // The y that the record returned is replaced by the vertical speed times its factor. With a
    // stored vector of (0, 9, 3), a vertical speed of 2 and a factor of 2, the object faces along
    // (0, 4, 3).
    stf32(v + Vec4::kY, static_cast<float>(family_fp::mul(c, ldf32(record + FamilyMotionRecord::kVerticalSpeed),
                                                         ldf32(guest_data::Float_2F0A98))));
    face(c, site(5), self, family_fp::load(v.addr()));
    c.icall_this(site(6), guest_addr::FamilyObject_UpdateTrailRibbons, self, kSpinRibbonWidth, v.addr(), 0u);
  }
  answer_step(c, kGoOn);
}

// Set-up records the launch together with its speed and then flies in the same frame. The blast
// phase strikes once, with the launch value as radius, and finishes without easing the scale or
// moving.
GUEST_FUNCTION(0xD87B0, FamilyObject_FlightStepStretch) {
  uint32_t self = c.g_ecx;
  int32_t phase = lds32(self + FamilyObject::kPhase);
  if (phase == FamilyObject::kPhaseSetUp) {
    launch_snapshot_with_speed(c, self);
  } else if (phase == FamilyObject::kPhaseBlast) {
    c.icall_this(site(1), guest_addr::FamilyObject_StrikeInRadius, self, kStretchStrikeFlags,
                 ld32(self + FamilyObject::kLaunchValue));
    return answer_step(c, kFinished);
  }
  uint32_t so = scene_of(self);
  // Taken before the bounce call, so the facing at the end follows the motion as it stood when the
  // frame began, even if the bounce alters the record.
  Vec m = motion_now(c, self);
  uint32_t scale = so + FamilyScene::kScale;
  // The length moves toward 10 by at most 1.5 a frame and snaps to it when close enough: 12
  // becomes 10.5, while 10.005 becomes exactly 10.
  double s = ease_scale(c, ldf32(scale + Vec4::kZ), ldf32(guest_data::FloatTen), ldf32(guest_data::FloatOneAndHalf),
                        ldf64(guest_data::Double_319078));
  // Only z changes. The other components go back as raw words, so their bits stay as they were.
  st32(scale + Vec4::kY, ld32(scale + Vec4::kY));
  st32(scale + Vec4::kX, ld32(scale + Vec4::kX));
  stf32(scale + Vec4::kZ, static_cast<float>(s));
  st32(scale + Vec4::kW, ld32(scale + Vec4::kW));
  st8(so + FamilyScene::kMatrixValid, 0);
  c.icall_this(site(2), guest_addr::FamilyMotionRecord_BounceAlongMove, record_of(self));
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C)) || !run_down(c, self))
    return answer_step(c, fallback(c, site(3), self));
  c.icall_this(site(4), guest_addr::FamilyObject_FindContact, self, kStretchContactRadius, 0u);
  if (c.al() != 0 || hard_impact(self, ldf32(guest_data::FloatTenThousandth))) return answer_step(c, fallback(c, site(5), self));
  face(c, site(6), self, m);
  answer_step(c, kGoOn);
}

// Here the leash does not end the flight; it only changes the record's motion flags. A contact
// finishes the object directly, while running out of time, a hard impact or a noticed character
// goes through the fallback.
GUEST_FUNCTION(0xDA270, FamilyObject_FlightStepRayTimed) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + FamilyObject::kParamBlock);
  uint32_t so = scene_of(self);
  if (lds32(self + FamilyObject::kPhase) == FamilyObject::kPhaseSetUp) {
    // This copy serves the ray alone; the motion is read again after set-up for the facing and the
    // ribbons.
    Vec m = motion_now(c, self);
    double q = launch_snapshot_with_speed(c, self);
    double h;
    {
      GuestLocal p(c, Vec4::kSize, 4);
      GuestLocal dir(c, Vec4::kSize, 4);
      guest_copy(p.addr(), so + FamilyScene::kPosition, Vec4::kSize);
      family_fp::store(dir.addr(), m);
      c.icall_std(site(2), guest_addr::RayCast_HitDistance, p.addr(), dir.addr(), kRayLength, 0u);
      // The distance comes back on the x87 stack, and popping it also keeps that stack balanced
      // for the arithmetic below.
      h = c.fpop();
    }
    // Half a unit is kept clear of the hit, and a hit nearer than that counts as no distance. A
    // ray of 5.5 leaves 5; a ray of 0.25 gives -0.25, which becomes 0.
    double a = family_fp::sub(c, h, ldf32(guest_data::FloatHalf));
    double clear = a > family_fp::k0() ? a : 0.0;
    // q is the squared speed from the snapshot; the comparison keeps a negative or unordered value
    // away from the root.
    double speed = q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0();
    double t = family_fp::mul(c, ldf32(guest_data::Float_2F0A98), family_fp::div(c, clear, speed));
    // The ray can only shorten the flight. With 5 clear, speed 2 and factor 2, t is 2 x (5 / 2) =
    // 5, which replaces a remaining time of 10 but would leave one of 4 alone.
    if (t < ldf32(self + FamilyObject::kRemaining)) stf32(self + FamilyObject::kRemaining, static_cast<float>(t));
  }
  Vec m = motion_now(c, self);
  uint32_t record = record_of(self);
  if (!within_leash(c, self, ldf32(guest_data::Float_319094))) {
    // Both flags are cleared and the rest of the byte is kept, so 0x87 becomes 0x84. The object
    // then flies on through the checks below.
    st8(record + FamilyMotionRecord::kMotionFlags, ld8(record + FamilyMotionRecord::kMotionFlags) & ~FamilyMotionRecord::kFlagNoGravity);
    st8(record + FamilyMotionRecord::kMotionFlags,
        ld8(record + FamilyMotionRecord::kMotionFlags) & ~FamilyMotionRecord::kFlagAlwaysGravity);
  }
  if (!run_down(c, self) || hard_impact(self, ldf32(guest_data::FloatTenThousandth))) return answer_step(c, fallback(c, site(3), self));
  c.icall_this(site(4), guest_addr::FamilyObject_FindContact, self, kSpinContactRadius, 0u);
  if (c.al() != 0) return answer_step(c, kFinished);
  // Reached only when there was no contact. A positive answer ends the flight even if no shooter
  // is recorded or the shooter can no longer be found.
  c.icall_this(site(5), guest_addr::FamilyObject_NotifyActiveCharacterInRange, self, kNoticeRadius, 0u);
  if (c.al() != 0) {
    uint32_t shooter = ld32(self + FamilyObject::kShooterId);
    if (shooter != 0) {
      c.icall_this(site(6), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, shooter, 0u);
      // The lookup may yield no object, so the notice goes out only for a non-zero result. It
      // carries the active character's serial id.
      if (c.g_eax != 0)
        c.vcall(site(7), c.g_eax, FamilyObject::kSlotShooterNotice, ld32(ld32(guest_data::ActiveCharacter) + FamilyObject::kSerialId));
    }
    return answer_step(c, fallback(c, site(8), self));
  }
  face(c, site(9), self, m);
  // The roll is advanced after facing, which sets the other two angles, and the matrix flag is
  // dropped once the rotation is complete.
  uint32_t roll = so + FamilyScene::kRotation + Vec4::kZ;
  stf32(roll, static_cast<float>(family_fp::add(c, ldf32(roll), ldf32(guest_data::Float_310404))));
  st8(so + FamilyScene::kMatrixValid, 0);
  {
    GuestLocal v(c, Vec4::kSize, 4);
    family_fp::store(v.addr(), m);
    c.icall_this(site(10), guest_addr::FamilyObject_UpdateTrailRibbons, self, kRayRibbonWidth, v.addr(), 0u);
  }
  answer_step(c, kGoOn);
}

// In the blast phase the step returns early, so scale, leash, sound and facing belong to the
// flight alone. Set-up falls through into the first flight frame.
GUEST_FUNCTION(0xD8B90, FamilyObject_FlightStepGrowBlast) {
  uint32_t self = c.g_ecx;
  uint32_t so = scene_of(self);
  int32_t phase = lds32(self + FamilyObject::kPhase);
  if (phase == FamilyObject::kPhaseSetUp) {
    launch_snapshot_with_speed(c, self);
  } else if (phase == FamilyObject::kPhaseBlast) {
    double r = 0;
    // The ramp also yields the current radius. Its finishing frame returns here, so the active
    // character is not struck on that frame.
    if (blast_ramp(c, site(1), self, kGrowStrikeFlags, &r) == kFinished) return answer_step(c, kFinished);
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      uint32_t pos = so + FamilyScene::kPosition;
      // The active character gets its own sphere hit, with the same radius and flags as the ramp's
      // strike. The position is passed by value as four raw words.
      c.icall_cdecl(site(2), guest_addr::GameObject_HitWithSphere, character, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                    ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), static_cast<float>(r), kGrowStrikeFlags);
    }
    return answer_step(c, kGoOn);
  }
  uint32_t scale = so + FamilyScene::kScale;
  // Only x is read, and its eased value is written to all three axes, so an uneven scale becomes
  // uniform: (0.5, 0, 0) turns into 0.6 on each axis.
  float s = static_cast<float>(ease_scale(c, ldf32(scale + Vec4::kX), family_fp::k2(), ldf32(guest_data::FloatTenth),
                                          ldf64(guest_data::Double_319088)));
  stf32(scale + Vec4::kX, s);
  stf32(scale + Vec4::kY, s);
  stf32(scale + Vec4::kZ, s);
  st32(scale + Vec4::kW, ld32(scale + Vec4::kW));
  st8(so + FamilyScene::kMatrixValid, 0);
  Vec m = motion_now(c, self);
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C)) || !run_down(c, self))
    return answer_step(c, fallback(c, site(3), self));
  uint32_t list = self + FamilyObject::kSoundList;
  // The word compared here still holds the squared speed stored on an earlier frame, because it is
  // refreshed only further down. The sound therefore depends on how fast the object was moving
  // before the impact. Moving that store above this test would change when it plays.
  if (hard_impact(self, ldf32(guest_data::FloatTenThousandth)) &&
      ldf32(self + FamilyObject::kWord1324) > ldf32(guest_data::Float_319080)) {
    c.icall_this(site(4), guest_addr::SoundList_IsAnyActive, list);
    if (c.al() == 0) c.icall_this(site(5), guest_addr::Sound_StartOnListAtObject, list, kImpactSound, so);
  }
  // The squares are summed as z, x, then y; another order can change the last bit of the stored
  // float.
  stf32(self + FamilyObject::kWord1324, static_cast<float>(family_fp::sq3(c, m[2], m[0], m[1])));
  // The answer in al is not used in this step. The contact bits in the record, read after the
  // call, decide whether the flight ends.
  c.icall_this(site(6), guest_addr::FamilyObject_FindContact, self, kGrowContactRadius, 0u);
  uint32_t record = record_of(self);
  uint8_t contact = ld8(record + FamilyMotionRecord::kContactFlags);
  if ((contact & kContactBit6) != 0 || (contact & kContactBit5) != 0) return answer_step(c, fallback(c, site(7), self));
  if ((ld8(record + FamilyMotionRecord::kMotionFlagsHigh) & kHighBit6) != 0) return answer_step(c, kGoOn);
  face(c, site(8), self, m);
  answer_step(c, kGoOn);
}
