// Flight steps with a swelling, fading model blast and with a ray cast from a point ahead.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

constexpr uint32_t kSwellFlags = 0x88;
constexpr float kSwellContactRadius = 1.5f;
constexpr float kOffsetContactRadius = 0.5f;
constexpr float kOffsetNoticeRadius = 1.0f;
constexpr float kOffsetRayLength = 200.0f;
constexpr float kOffsetRibbonWidth = 0.05f;
constexpr float kModelTint = 0.5f;
constexpr float kModelTintBlue = 0.7f;
// Or-ed into the item's flag byte whenever the colour is written; the other bits are kept.
constexpr uint8_t kModelColourUsed = 0x2;
// The model item's colour and its flag byte.
constexpr uint32_t kModelColour = 76;   // Vec4
constexpr uint32_t kModelFlags = 100;   // byte

// The swelling blast; answers the routine's result.
uint32_t swell(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t so = scene_of(self);
  uint32_t link = ld32(so + FamilyScene::kAttachHead);
  // Without an attached model there is nothing to swell, so the blast ends. The link points at a
  // node inside the attachment, hence the subtraction to reach its start.
  if (link == 0 || link - FamilyAttachment::kNode == 0) return kFinished;
  uint32_t z = link - FamilyAttachment::kNode;
  uint32_t scale = z + FamilyAttachment::kScale;
  double h = ldf32(guest_data::FloatHalf);
  double ten = ldf32(guest_data::FloatTen);
  double x = ldf32(scale + Vec4::kX);
  // Works on ten times the scale and moves half of the remaining gap to the end size, so growth
  // slows as it nears the end.
  double e = family_fp::mul(c, h, family_fp::sub(c, ldf32(guest_data::Float_319090), family_fp::mul(c, x, ten)));
  // Limits the change in one call: a gap of 40 would give 20 and is cut to 10. From scale 1 that
  // makes v = 10 + 10 = 20 and a new scale of 2.
  if (std::fabs(e) > ten) e = e < family_fp::k0() ? ldf32(guest_data::Float_30C754) : ten;
  double v = family_fp::add(c, family_fp::mul(c, x, ten), e);
  st32(scale + Vec4::kW, 0);
  float s = static_cast<float>(family_fp::mul(c, v, ldf32(guest_data::FloatTenth)));
  stf32(scale + Vec4::kY, s);
  stf32(scale + Vec4::kZ, s);
  stf32(scale + Vec4::kX, s);
  // The scale was just changed, so the matrix must be rebuilt from it.
  st8(z + FamilyAttachment::kMatrixValid, 0);
  double w = family_fp::mul(c, v, ldf32(guest_data::FloatHundredth));
  double f = w >= family_fp::k2() ? 1.0 : w;
  // The model stays opaque until v passes 50, then fades evenly. At v = 75, f is 0.75, f2 is 0.25
  // and the alpha is 1 - 0.5 = 0.5; at 100 it reaches 0.
  double g = family_fp::sub(c, f, h);
  double f2 = g <= family_fp::k0() ? 0.0 : g;
  st8(z + kModelFlags, ld8(z + kModelFlags) | kModelColourUsed);
  stf32(z + kModelColour + Vec4::kX, kModelTint);
  stf32(z + kModelColour + Vec4::kY, kModelTint);
  stf32(z + kModelColour + Vec4::kZ, kModelTintBlue);
  stf32(z + kModelColour + Vec4::kW, static_cast<float>(family_fp::sub(c, family_fp::k2(), family_fp::add(c, f2, f2))));
  // Tested after the scale and colour are written, so the last call still updates the model but
  // strikes nothing.
  if (v > ldf32(guest_data::FloatHundred)) return kFinished;
  // The strike radius is v, ten times the drawn scale, so the reach grows together with the model.
  c.icall_this(site(1), guest_addr::FamilyObject_StrikeInRadius, self, kSwellFlags, static_cast<float>(v));
  return kGoOn;
}

}  // namespace

// The blast phase is handled on its own. The set-up phase captures the launch speed and then goes
// on into the flight checks in the same call, so the first call can already end the flight.
GUEST_FUNCTION(0xD9970, FamilyObject_FlightStepModelBlast) {
  uint32_t self = c.g_ecx;
  int32_t phase = lds32(self + FamilyObject::kPhase);
  if (phase == FamilyObject::kPhaseBlast) return answer_step(c, swell(c, site, self));
  uint32_t record = record_of(self);
  if (phase == FamilyObject::kPhaseSetUp) {
    Vec m = family_fp::motion_of(c, record);
    double q = family_fp::sq3(c, m[2], m[0], m[1]);
    // Testing q >= 0 before the root also sends a NaN to zero.
    stf32(self + FamilyObject::kSpeed, static_cast<float>(q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0()));
    launch_snapshot(self);
  }
  // The motion is copied before the checks and the contact call, and the facing below uses this
  // copy.
  Vec m = family_fp::round4(family_fp::motion_of(c, record));
  // A failed leash check skips run_down, and either failure skips the impact test; each of the
  // three leads to the same fallback.
  if (!within_leash(c, self, ldf32(guest_data::Float_317F4C)) || !run_down(c, self) ||
      hard_impact(self, ldf32(guest_data::FloatTenThousandth)))
    return answer_step(c, fallback(c, site(2), self));
  c.icall_this(site(3), guest_addr::FamilyObject_FindContact, self, kSwellContactRadius, 0u);
  if (c.al() != 0) return answer_step(c, fallback(c, site(4), self));
  face(c, site(5), self, m);
  answer_step(c, kGoOn);
}

// At set-up a ray cast shortens the remaining time to suit the distance ahead, and then the
// ordinary flight runs in the same call. Later phases skip the ray and go straight to the flight.
GUEST_FUNCTION(0xD9D60, FamilyObject_FlightStepRayTimedOffset) {
  uint32_t self = c.g_ecx;
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  if (lds32(self + FamilyObject::kPhase) == FamilyObject::kPhaseSetUp) {
    Vec m = family_fp::round4(family_fp::motion_of(c, record));
    double q = family_fp::sq3(c, m[2], m[0], m[1]);
    stf32(self + FamilyObject::kSpeed, static_cast<float>(q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0()));
    launch_snapshot(self);
    Vec p = family_fp::load(so + FamilyScene::kPosition);
    Vec u = m;
    u[3] = family_fp::k0();
    // The squares are summed here as z, y, x, while the speed above uses z, x, y; the orders can
    // differ in the last bit, so the two sums are not interchangeable.
    u = family_fp::normalise_by(c, u, family_fp::sq3(c, m[2], m[1], m[0]));
    double ahead = ldf32(guest_data::FloatThree);
    // The ray starts 3 units ahead of the object along its motion.
    Vec a = family_fp::round4(family_fp::add4(c, p, family_fp::scale4(c, u, ahead)));
    double hit;
    {
      GuestLocal start(c, Vec4::kSize, 4);
      GuestLocal dir(c, Vec4::kSize, 4);
      family_fp::store(start.addr(), a);
      family_fp::store(dir.addr(), m);
      c.icall_std(site(1), guest_addr::RayCast_HitDistance, start.addr(), dir.addr(),
                  kOffsetRayLength, 0u);
      // The distance comes back on the x87 stack and has to be popped exactly once to keep the
      // stack level.
      hit = c.fpop();
    }
    // Adds back the 3 units skipped by the start point and takes off 1.5, so the time runs out
    // short of the hit. A hit at 10.5 gives 3 + 10.5 - 1.5 = 12, and at speed 6 the quotient is 2
    // before the constant factor.
    double gap = family_fp::sub(c, family_fp::add(c, ahead, hit), ldf32(guest_data::FloatOneAndHalf));
    double clear = gap > family_fp::k0() ? gap : 0.0;
    double speed = q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0();
    double t = family_fp::mul(c, ldf32(guest_data::Float_2F0A98), family_fp::div(c, clear, speed));
    // The time is only ever lowered: when the estimate is longer than what remains, the remaining
    // time stands.
    if (!(ldf32(self + FamilyObject::kRemaining) <= t)) stf32(self + FamilyObject::kRemaining, static_cast<float>(t));
  }
  Vec m = family_fp::round4(family_fp::motion_of(c, record));
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C), SumOrder::kXYZ) || !run_down(c, self) ||
      hard_impact(self, ldf32(guest_data::FloatTenThousandth)))
    return answer_step(c, fallback(c, site(2), self));
  c.icall_this(site(3), guest_addr::FamilyObject_FindContact, self, kOffsetContactRadius, 0u);
  // A contact finishes here without calling the fallback, whereas noticing the active character
  // just below goes through it.
  if (c.al() != 0) return answer_step(c, kFinished);
  c.icall_this(site(4), guest_addr::FamilyObject_NotifyActiveCharacterInRange, self, kOffsetNoticeRadius, 0u);
  if (c.al() != 0) return answer_step(c, fallback(c, site(5), self));
  face(c, site(6), self, m, SumOrder::kXZY);
  uint32_t roll = so + FamilyScene::kRotation + Vec4::kZ;
  // Rolled after the end checks, so a call that ends the flight leaves the rotation alone.
  stf32(roll, static_cast<float>(family_fp::add(c, ldf32(roll), ldf32(guest_data::Float_310404))));
  st8(so + FamilyScene::kMatrixValid, 0);
  {
    // The ribbon routine takes an address, so the motion is put in a guest local that has to
    // outlive the call.
    GuestLocal v(c, Vec4::kSize, 4);
    family_fp::store(v.addr(), m);
    c.icall_this(site(7), guest_addr::FamilyObject_UpdateTrailRibbons, self, kOffsetRibbonWidth, v.addr(), 0u);
  }
  answer_step(c, kGoOn);
}
