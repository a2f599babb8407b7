// The tumbling step with a bobbing item, and the spinning step that ends on contact.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_character_a_states_3.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

constexpr float kTumbleRayLength = 200.0f;
constexpr float kTumbleNoticeRadius = 0.5f;
constexpr uint32_t kTumbleEffectKey = 0x01000040;
constexpr uint32_t kTumbleEffectType = 0x04000068;
constexpr uint32_t kSpinUntilBlastFlags = 1;
constexpr float kSpinUntilContactRadius = 0.25f;
// The two words are neighbours: the phase at +1316 and, at +1320, what each step adds to it.
constexpr uint32_t kBobPhase = FamilyObject::kWord1316;   // f32
constexpr uint32_t kBobStep = FamilyObject::kValue1320;   // f32

}  // namespace

GUEST_FUNCTION(0xDA690, FamilyObject_StepTumbleAndBob) {
  uint32_t self = c.g_ecx;
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  const uint32_t pos = so + FamilyScene::kPosition;
  // Set-up runs once, since it moves the phase to flying, and then carries on into the ordinary
  // flight step within the same call.
  if (lds32(self + FamilyObject::kPhase) == FamilyObject::kPhaseSetUp) {
    // The motion is rounded to floats here, and those same values serve both the speed and the
    // ray's direction.
    Vec v = family_fp::round4(family_fp::motion_of(c, record));
    // The components go in as X, Z, Y; the order of the sums affects rounding, so keep it.
    float q = static_cast<float>(family_fp::sq3(c, v[0], v[2], v[1]));
    stf32(self + FamilyObject::kSpeed, static_cast<float>(q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0()));
    st32(self + FamilyObject::kPhase, FamilyObject::kPhaseFlying);
    uint32_t last = record + FamilyMotionRecord::kLastPosition;
    // The last position starts at the current one, so later steps have a valid point to compare
    // with.
    st32(last + Vec4::kY, ld32(pos + Vec4::kY));
    st32(last + Vec4::kX, ld32(pos + Vec4::kX));
    st32(last + Vec4::kZ, ld32(pos + Vec4::kZ));
    st32(last + Vec4::kW, ld32(pos + Vec4::kW));
    double d;
    {
      GuestLocal p(c, Vec4::kSize, 4);
      GuestLocal dir(c, Vec4::kSize, 4);
      guest_copy(p.addr(), pos, Vec4::kSize);
      family_fp::store(dir.addr(), v);
      c.icall_std(site(1), guest_addr::RayCast_HitDistance, p.addr(), dir.addr(), kTumbleRayLength,
                  0u);
      // The distance comes back on the x87 stack and has to be popped even when the speed test
      // below then ignores it.
      d = c.fpop();
    }
    // An object at rest is not limited, which also keeps a zero speed out of the division.
    if (ldf32(self + FamilyObject::kSpeed) > family_fp::k0()) {
      // The root is taken again instead of reading the stored speed, because the stored one has
      // been rounded to a float.
      double speed = q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0();
      // The time to the obstacle, scaled: distance 4 at speed 4 with factor 2 gives 2.
      float tau = static_cast<float>(family_fp::mul(c, family_fp::div(c, d, speed), ldf32(guest_data::Float_2F0A98)));
      double left = ldf32(self + FamilyObject::kRemaining);
      // The limit only shortens: 5 left becomes 2, while 1.5 stays. Written as a negated test, it
      // also replaces a NaN.
      if (!(left <= tau)) stf32(self + FamilyObject::kRemaining, tau);
    }
  }
  // Leaving the leash finishes the object outright, with no fallback and before any time is run
  // down.
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C))) return answer_step(c, kFinished);
  if (!run_down(c, self) || hard_impact(self, ldf32(guest_data::FloatTenThousandth)))
    return answer_step(c, fallback(c, site(2), self));
  // Reaching the active character creates the effect at the object's position and finishes, before
  // the angles are changed.
  c.icall_this(site(3), guest_addr::FamilyObject_NotifyActiveCharacterInRange, self, kTumbleNoticeRadius, 0u);
  if (c.al() != 0) {
    c.icall_cdecl(site(4), guest_addr::CreateTypedObject, kTumbleEffectKey, kTumbleEffectType, ld32(pos + Vec4::kX),
                  ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
    return answer_step(c, kFinished);
  }
  // One step value turns both angles, so they advance together; the matrix flag is cleared because
  // the rotation it was built from is changing.
  double tumble = ldf32(guest_data::Float_315CBC);
  double yaw = ldf32(so + FamilyScene::kYaw);
  st8(so + FamilyScene::kMatrixValid, 0);
  stf32(so + FamilyScene::kRotation, static_cast<float>(family_fp::add(c, ldf32(so + FamilyScene::kRotation), tumble)));
  st8(so + FamilyScene::kMatrixValid, 0);
  stf32(so + FamilyScene::kYaw, static_cast<float>(family_fp::add(c, yaw, tumble)));
  uint32_t link = ld32(so + FamilyScene::kAttachHead);
  // The head points at a node inside the item, so the item is found by subtracting the node's
  // offset; a head equal to that offset means a null item.
  if (link == 0 || link - FamilyAttachment::kNode == 0) return answer_step(c, kGoOn);
  uint32_t item = link - FamilyAttachment::kNode;
  float next = static_cast<float>(family_fp::add(c, ldf32(self + kBobPhase), ldf32(self + kBobStep)));
  c.icall_cdecl(site(5), guest_addr::WrapAngle, next);
  // The sine below uses the wrapped angle as popped, while the stored phase is its float rounding.
  double phi = c.fpop();
  stf32(self + kBobPhase, static_cast<float>(phi));
  double y = x87_step::fsin(c, phi);
  {
    GuestLocal p(c, Vec4::kSize, 4);
    uint32_t ipos = item + FamilyAttachment::kPosition;
    st32(p + Vec4::kX, ld32(ipos + Vec4::kX));
    // Height is replaced by the sine, not added to, so the bob does not drift: phase 0.25 plus
    // step 0.25 gives sin 0.5, about 0.479. The other components are the item's own.
    stf32(p + Vec4::kY, static_cast<float>(y));
    st32(p + Vec4::kZ, ld32(ipos + Vec4::kZ));
    st32(p + Vec4::kW, ld32(ipos + Vec4::kW));
    c.icall_this(site(6), guest_addr::SceneObject_SetPosition, item, p.addr());
  }
  answer_step(c, kGoOn);
}

GUEST_FUNCTION(0xDA9F0, FamilyObject_StepSpinUntilContact) {
  uint32_t self = c.g_ecx;
  // The blast is handled first, so an object in that phase neither spins nor loses flight time
  // here.
  if (lds32(self + FamilyObject::kPhase) == FamilyObject::kPhaseBlast)
    return answer_step(c, blast_ramp(c, site(1), self, kSpinUntilBlastFlags));
  uint32_t so = scene_of(self);
  st8(so + FamilyScene::kMatrixValid, 0);
  uint32_t roll = so + FamilyScene::kRotation + Vec4::kZ;
  // The turn comes before the ending tests, so the step that ends the flight has turned too.
  stf32(roll, static_cast<float>(family_fp::add(c, ldf32(roll), ldf32(guest_data::Float_310404))));
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C)) || !run_down(c, self))
    return answer_step(c, fallback(c, site(2), self));
  c.icall_this(site(3), guest_addr::FamilyObject_FindContact, self, kSpinUntilContactRadius, 0u);
  // By now the time has been run down, so a contact still costs that step's time; the impact is
  // looked at only when no contact was found.
  if (c.al() != 0 || hard_impact(self, family_fp::k0())) return answer_step(c, fallback(c, site(4), self));
  answer_step(c, kGoOn);
}
