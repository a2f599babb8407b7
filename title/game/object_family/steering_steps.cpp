// The four-state homing step (steering toward a target while the vertical motion falls off) and
// the spinning flight step.
#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

// Offsets of the four bodies from the start of FamilyObject_StepHoming. They are compared with the
// addresses in the guest jump table, so they must match its entries exactly.
constexpr uint32_t kSteerCaseCapture = 0x25;
constexpr uint32_t kSteerCaseFly = 0x53;
constexpr uint32_t kSteerCaseFallback = 0x59E;
constexpr uint32_t kSteerCaseBlast = 0x5AF;
// The highest valid state, not the number of states: 0 to 3 are dispatched.
constexpr uint32_t kSteerStates = 3;
constexpr uint32_t kSteerBlastFlags = 0x101;
constexpr float kSteerContactRadius = 1.5f;
constexpr float kSteerRibbonWidth = 0.05f;
constexpr uint32_t kSpinBlastFlags = 0x801;
constexpr float kSpinningContactRadius = 0.5f;
constexpr float kSpinningRibbonWidth = 0.1f;

// x, y, z scaled to unit length when long enough; the fourth K0 times the scale, or `rest`.
Vec unit_xzy(GuestContext& c, Vec a, double rest) {
  // The squares are summed as x, z, y. Each addition rounds, so another order can change the last
  // bits.
  double s = family_fp::sq3(c, a[0], a[2], a[1]);
  if (s >= family_fp::k0()) {
    double len = family_fp::sqrt(c, s);
    // A vector no longer than K1 keeps its x, y and z, which avoids dividing by a tiny length;
    // only the fourth component is replaced.
    if (len > family_fp::k1()) {
      double f = family_fp::div(c, family_fp::k2(), len);
      for (int i = 0; i < 3; ++i) a[i] = family_fp::mul(c, a[i], f);
      a[3] = family_fp::mul(c, family_fp::k0(), f);
      return a;
    }
  }
  a[3] = rest;
  return a;
}

// One step of homing flight. The leash, the run-down, the impact and the contact are tested in
// that order, and the first that fails ends the step in a fallback before any motion is set.
// Otherwise the velocity is bent toward the target, if there is one, and handed to the motion, the
// facing and the ribbons.
uint32_t steer_fly(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  const uint32_t pos = so + FamilyScene::kPosition;
  double t = ldf32(guest_data::Float_2F0A98);
  Vec v;
  // The vertical part is rebuilt from the record's speed and gravity, each times t: speed 5,
  // gravity 1 and t = 2 give 10 - 2 = 8. Both products stay unrounded until round4 turns the whole
  // vector into floats.
  v[0] = ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kX);
  v[1] = family_fp::sub(c, family_fp::mul(c, ldf32(record + FamilyMotionRecord::kVerticalSpeed), t),
                        family_fp::mul(c, ldf32(record + FamilyMotionRecord::kGravity), t));
  v[2] = ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kZ);
  v[3] = ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kW);
  v = family_fp::round4(v);
  // Outside the leash run_down is not called at all, so the order of the two tests matters.
  if (!within_leash(c, self, ldf32(guest_data::Float_318A4C), SumOrder::kXYZ) || !run_down(c, self))
    return fallback(c, site(1), self);
  // The magnitude is compared, so a cosine of -0.5 ends the flight just as 0.5 does.
  if (std::fabs(ldf32(record + FamilyMotionRecord::kImpactCosine)) > ldf32(guest_data::FloatTenThousandth))
    return fallback(c, site(2), self);
  c.icall_this(site(3), guest_addr::FamilyObject_FindContact, self, kSteerContactRadius, 0u);
  if (c.al() != 0) return fallback(c, site(4), self);
  // Used twice: first for the target's height vector, later for the final velocity. The height
  // must therefore be read before the store below.
  GuestLocal v_at(c, Vec4::kSize, 4);
  uint32_t target = ld32(self + FamilyObject::kPresetTarget);
  if (target != 0) {
    // The target is kept as an id and looked up on each step. When the lookup gives 0, the object
    // flies on unsteered.
    c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, target, 0u);
    uint32_t g = c.g_eax;
    if (g != 0) {
      c.icall_cdecl(site(6), guest_addr::ObjectValueToVectorY, g, v_at.addr());
      double lift = ldf32(v_at + Vec4::kY);
      Vec gp = family_fp::load(ld32(g + FamilyObject::kSceneObject) + FamilyScene::kPosition);
      Vec sp = family_fp::load(pos);
      Vec d;
      d[0] = family_fp::sub(c, gp[0], sp[0]);
      // Aims above the target's position by half its height value: y 3.59 with a height of 0.14
      // gives 3.66.
      d[1] = family_fp::sub(c, family_fp::add(c, gp[1], family_fp::mul(c, lift, ldf32(guest_data::FloatHalf))), sp[1]);
      d[2] = family_fp::sub(c, gp[2], sp[2]);
      // The direction to the target and the steered direction stay on the x87 stack.
      d = unit_xzy(c, d, 0.0);
      // Taken from v before steering, so that the turn changes the direction but not the speed.
      double q = family_fp::sq3(c, v[0], v[2], v[1]);
      double speed = q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0();
      // The gain weighs the unit direction against the full velocity, so a faster object turns
      // less. With v = (3, 0, 4), a target straight above and a gain of 2, n is (3, 2, 4), which
      // is then rescaled to the old speed 5.
      Vec n = family_fp::add4(c, v, family_fp::scale4(c, d, ldf32(guest_data::Float_319068)));
      n = unit_xzy(c, n, family_fp::k0());
      v = family_fp::round4(family_fp::scale4(c, n, speed));
    }
  }
  // From here on the motion, the facing and the ribbons share the same rounded velocity.
  family_fp::store(v_at.addr(), v);
  c.icall_this(site(7), guest_addr::Character_SetMotionFromVector, self, v_at.addr());
  face(c, site(8), self, v);
  c.icall_this(site(9), guest_addr::FamilyObject_UpdateTrailRibbons, self, kSteerRibbonWidth, v_at.addr(), 0u);
  return kGoOn;
}

}  // namespace

// Dispatched by the state word through the title's table of four bodies: capture and fly, fly,
// fallback, blast.
GUEST_FUNCTION(0xD71B0, FamilyObject_StepHoming) {
  uint32_t self = c.g_ecx;
  uint32_t record = record_of(self);
  uint32_t state = ld32(self + FamilyObject::kPhase);
  // The comparison is unsigned, so a negative state word also ends here, with nothing done.
  if (state > kSteerStates) return answer_step(c, kGoOn);
  // The body is chosen by the address read from guest data, so the table and not this code decides
  // which state does what.
  uint32_t body = ld32(guest_data::FamilyObject_StepHoming_JumpTable + 4 * state);
  if (body == guest_addr::FamilyObject_StepHoming + kSteerCaseCapture) {
    // Saves the position before the flight moves on. The words are copied as raw bits, and the
    // state is not changed here, so the copy is repeated on each step spent in this state.
    uint32_t pos = scene_of(self) + FamilyScene::kPosition;
    uint32_t last = record + FamilyMotionRecord::kLastPosition;
    st32(last + Vec4::kX, ld32(pos + Vec4::kX));
    st32(last + Vec4::kZ, ld32(pos + Vec4::kZ));
    st32(last + Vec4::kY, ld32(pos + Vec4::kY));
    st32(last + Vec4::kW, ld32(pos + Vec4::kW));
    return answer_step(c, steer_fly(c, site, self));
  }
  if (body == guest_addr::FamilyObject_StepHoming + kSteerCaseFly) return answer_step(c, steer_fly(c, site, self));
  if (body == guest_addr::FamilyObject_StepHoming + kSteerCaseFallback) return answer_step(c, fallback(c, site(10), self));
  if (body == guest_addr::FamilyObject_StepHoming + kSteerCaseBlast) return answer_step(c, blast_ramp(c, site(11), self, kSteerBlastFlags));
  // A table entry that matches none of the four bodies is followed as a guest jump.
  c.ijump(body);
}

// Flies straight while rolling, with no target. A phase that is neither blast nor flying takes the
// launch snapshot first and then flies in the same step.
GUEST_FUNCTION(0xD7910, FamilyObject_StepSpinningFlight) {
  uint32_t self = c.g_ecx;
  int32_t phase = lds32(self + FamilyObject::kPhase);
  if (phase == FamilyObject::kPhaseBlast) return answer_step(c, blast_ramp(c, site(1), self, kSpinBlastFlags));
  if (phase != FamilyObject::kPhaseFlying) launch_snapshot(self);
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  // The rotation is about to change, so the matrix is marked as out of date.
  st8(so + FamilyScene::kMatrixValid, 0);
  uint32_t roll = so + FamilyScene::kRotation + Vec4::kZ;
  // The roll is added before the tests below, so a step that ends in a fallback has turned the
  // object as well.
  stf32(roll, static_cast<float>(family_fp::add(c, ldf32(roll), ldf32(guest_data::Float_315CB4))));
  if (!within_leash(c, self, ldf32(guest_data::Float_31906C)) || !run_down(c, self))
    return answer_step(c, fallback(c, site(2), self));
  // The bounce runs before the contact and impact tests, and is skipped when the leash or the
  // run-down has already ended the flight.
  c.icall_this(site(3), guest_addr::FamilyMotionRecord_BounceAlongMove, record);
  c.icall_this(site(4), guest_addr::FamilyObject_FindContact, self, kSpinningContactRadius, 0u);
  if (c.al() != 0 || hard_impact(self, ldf32(guest_data::FloatTenThousandth))) return answer_step(c, fallback(c, site(5), self));
  {
    GuestLocal m(c, Vec4::kSize, 4);
    c.icall_this(site(6), guest_addr::MotionRecord_GetVector232, record, m.addr());
    // Only y is replaced, by the vertical speed times the step factor, with no gravity term as in
    // steer_fly. It is rounded to a float here, before the facing uses it.
    stf32(m + Vec4::kY, static_cast<float>(family_fp::mul(c, ldf32(record + FamilyMotionRecord::kVerticalSpeed),
                                                         ldf32(guest_data::Float_2F0A98))));
    face(c, site(7), self, family_fp::load(m.addr()));
    c.icall_this(site(8), guest_addr::FamilyObject_UpdateTrailRibbons, self, kSpinningRibbonWidth, m.addr(), 0u);
  }
  answer_step(c, kGoOn);
}
