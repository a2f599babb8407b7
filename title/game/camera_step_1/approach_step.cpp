// Camera type 3 on its way: the view carried along with the followed object, then the eye moved
// on a sphere about the goal (distance cut, yaw turned behind the object, polar angle eased, each
// limited by a ramping rate), kept clear of the world, and the look-at eased to the aim point.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_step_1/approach_step.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_step_1.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

using camera_vec::Vec;

// Widened to double, so the value itself stays exact and only the later fprec steps round.
double approach_k(uint32_t addr) { return ldf32(addr); }

// The rate field moved towards t by at most m, the step's sign following the gap.
void approach_rate(GuestContext& c, uint32_t field, double t, double m, double k0) {
  double v = ldf32(field);
  double d = c.fprec(t - v);
  // A gap smaller than m is taken whole, so the rate lands on t without overshooting: from 0 to 10
  // with m 100 gives 10, with m 4 gives 4.
  double s = std::fabs(d) < std::fabs(m) ? d : m;
  // The m case carries no direction of its own, so a falling rate gets its minus sign here.
  if (d < k0) s = -std::fabs(s);
  stf32(field, static_cast<float>(c.fprec(s + v)));
}

// A wanted change within the limit m either way.
double approach_limit(double e, double m, double k0) {
  // The negated test also lets a NaN through unchanged. With m 2, a change of 1.5 is kept and one
  // of -5 becomes -2.
  if (!(std::fabs(e) > m)) return e;
  return e < k0 ? -m : m;
}

}  // namespace

GUEST_FUNCTION(0x13D300, CameraType3_ApproachStep) {
  uint32_t self = c.g_ecx;
  // Numbers the call sites in order, so a call added or moved here shifts the numbers of those
  // after it.
  uint32_t n = 0;
  Vec g{}, a{};
  {
    // The goal fills the first vector and the look-at point the second; both are copied out before
    // the scope ends the guest stack space.
    GuestLocal pts(c, 2 * Vec4::kSize, 4);
    c.icall_this(site(++n), guest_addr::CameraType3_ComputeGoal, self, pts.addr());
    c.vcall(site(++n), self, Camera::kSlotLookAtPoint, pts.addr() + Vec4::kSize);
    g = camera_vec::load(pts.addr());
    a = camera_vec::load(pts.addr() + Vec4::kSize);
  }
  uint32_t obj = ld32(self + Camera::kTarget);
  // Both positions are read before the snapshot is replaced further down; their difference is how
  // far the object moved since the last step.
  Vec old = camera_vec::load(self + CameraType3::kLastPosition);
  Vec now = camera_vec::load(obj + CameraTarget::kPosition);
  // (v - old) + now, the difference kept on the x87 stack for the sum.
  for (uint32_t v : {self + Camera::kLookAt, self + Camera::kCentre, self + Camera::kEye, self + Camera::kEyeGoal}) {
    Vec p = camera_vec::load(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<float>(c.fprec(c.fprec(static_cast<double>(p[i]) - old[i]) + now[i]));
    camera_vec::store(v, p);
  }
  // The next step measures the object's motion from here, so this must also happen on the early
  // exits below.
  GuestVec4{self + CameraType3::kLastPosition}.copy_from(GuestVec4{obj + CameraTarget::kPosition});
  st32(self + Camera::kHeading, ld32(obj + CameraTarget::kYaw));
  // Replaces the carried centre. The goal stays there if the step ends early; otherwise the aim
  // point overwrites it near the end.
  camera_vec::store(self + Camera::kCentre, g);

  double k0 = approach_k(guest_data::FloatZero);
  Vec eye = camera_vec::load(self + Camera::kEye);
  Vec d = camera_vec::sub(c, eye, g);
  double q = c.fprec(c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + c.fprec(static_cast<double>(d[1]) * d[1])) +
                     c.fprec(static_cast<double>(d[2]) * d[2]));
  if (q < k0) {
    c.ret(0);
    return;
  }
  double s = c.fprec_sqrt(q);
  // Written as a negated >= so that an unordered distance ends the step too. By now the view has
  // been carried along, but the rates are untouched.
  if (!(s >= approach_k(guest_data::ClothStickMotionSq))) {
    c.ret(0);
    return;
  }
  // Heading from the eye to the goal in the x-z plane: an eye at z 10 with the goal at the origin
  // gives atan2(0, -10), which is pi.
  double yaw = static_cast<float>(x87_step::fpatan(c, c.fprec(static_cast<double>(g[0]) - eye[0]),
                                                   c.fprec(static_cast<double>(g[2]) - eye[2])));

  double dt = ldf32(guest_data::BaseOverFrameRate);
  uint32_t dist_rate = self + CameraType3::kDistanceRate;
  // The field named kPitch holds the rate of the polar angle.
  uint32_t polar_rate = self + CameraType3::kPitch;
  uint32_t yaw_rate = self + CameraType3::kYawRate;
  approach_rate(c, dist_rate, approach_k(guest_data::Float_2F7758), c.fprec(dt * approach_k(guest_data::Float_2F7768)), k0);
  approach_rate(c, yaw_rate, approach_k(guest_data::Float_315804), c.fprec(dt * approach_k(guest_data::Float_31CB20)), k0);
  approach_rate(c, polar_rate, approach_k(guest_data::Float_310404), c.fprec(dt * approach_k(guest_data::Float_31FFC4)), k0);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // This runs after the ramps above, so for this kind both adjustments act in the same step.
  if (ch != 0 && ld32(ch + CameraCharacter::kKind) == CameraApproach::kKindOwnRates) {
    c.icall_cdecl(site(++n), guest_addr::MoveFloatTowards, dist_rate, CameraApproach::kKindDistanceRate,
                  static_cast<float>(c.fprec(dt * approach_k(guest_data::Float_2F0AA0))));
    // The result is dropped, but it must be popped to keep the x87 stack balanced.
    c.fpop();
    c.icall_cdecl(site(++n), guest_addr::MoveFloatTowards, yaw_rate, std::bit_cast<float>(CameraApproach::kKindYawRateBits),
                  static_cast<float>(c.fprec(dt * approach_k(guest_data::Float_31FFC0))));
    c.fpop();
    c.icall_cdecl(site(++n), guest_addr::MoveFloatTowards, polar_rate,
                  std::bit_cast<float>(CameraApproach::kKindPolarRateBits),
                  static_cast<float>(c.fprec(dt * approach_k(guest_data::Float_31CB20))));
    c.fpop();
  }
  // Restarts the numbering at a fixed value, so the later sites get the same numbers whether or
  // not the three calls above ran.
  n = 10;

  c.icall_cdecl(site(++n), guest_addr::WrapAngle,
                static_cast<float>(c.fprec(ldf32(obj + CameraTarget::kYaw) + approach_k(guest_data::FloatPi))));
  double h = c.fpop();
  // The difference of two angles can exceed half a turn, so it is wrapped again before scaling.
  c.icall_cdecl(site(++n), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(h, yaw)));
  double e = c.fprec_mul(c.fpop(), approach_k(guest_data::Float_2F61A0));
  double t = approach_limit(e, c.fprec(dt * ldf32(yaw_rate)), k0);
  // Algebraically just t + yaw, but each sum rounds, so shortening it could change the last bit.
  float new_yaw = static_cast<float>(c.fprec(yaw + c.fprec(c.fprec(t + yaw) - yaw)));

  // The distance, the polar angle and the clearance live in the frame as floats.
  double dist = static_cast<float>(s);
  // The argument is the eye's height above the goal over its distance, the cosine of the polar
  // angle; a level eye gives 0.
  c.icall_cdecl(site(++n), guest_addr::PiecewiseFloatCurve, static_cast<float>(c.fprec(d[1] / dist)));
  double polar = static_cast<float>(c.fpop());
  // The wanted cut is a fixed fraction of the distance, limited by the rate: distance 10, fraction
  // 0.5 and limit 10 give 5.
  float new_dist = static_cast<float>(c.fprec(
      approach_limit(c.fprec(-dist * approach_k(guest_data::FloatQuarter)), c.fprec(dt * ldf32(dist_rate)), k0) + dist));
  // Eases towards FloatHalfPi, level with the goal, using the same scale as the yaw.
  float new_polar = static_cast<float>(
      c.fprec_add(approach_limit(c.fprec(c.fprec_sub(approach_k(guest_data::FloatHalfPi), polar) *
                                         approach_k(guest_data::Float_2F61A0)),
                                 c.fprec(dt * ldf32(polar_rate)), k0),
                  polar));

  // These outlive the lambda and keep the results of the last candidate tried, which the placement
  // uses.
  Vec v{};
  double clear = 0.0;
  // One candidate: its orbit point and the free distance from the goal towards it.
  auto candidate = [&](float cy, float cp) {
    GuestLocal frame(c, Vec4::kSize + 4, 4);
    c.icall_this(site(++n), guest_addr::Camera_OrbitPoint, self, frame.addr(), cy, cp, new_dist);
    v = camera_vec::load(frame.addr());
    Vec seg = camera_vec::sub(c, v, g);
    c.icall_cdecl(site(++n), guest_addr::World_CastSegment, g[0], g[1], g[2], g[3], seg[0], seg[1], seg[2], seg[3],
                  frame.addr() + Vec4::kSize);
    clear = static_cast<float>(c.fpop());
    // True means blocked: the free distance falls short of new_dist by at least FloatHalf. With 5
    // wanted, 2.5 free and a threshold of 0.25, the next candidate is tried.
    return !(c.fprec_sub(new_dist, clear) < approach_k(guest_data::FloatHalf));
  };
  // The turn is given up first, then the polar change; the shortened distance is kept throughout.
  // The last result is ignored, because the placement stops at the free distance anyway.
  if (candidate(new_yaw, new_polar) && candidate(static_cast<float>(yaw), new_polar)) {
    candidate(static_cast<float>(yaw), static_cast<float>(polar));
  }

  // U = V - G (w = K0) stays on the x87 stack through its scaling into P.
  camera_vec::Kept u{0.0, 0.0, 0.0, k0};
  for (size_t i = 0; i < 3; ++i) u[i] = c.fprec_sub(v[i], g[i]);
  double uu = camera_vec::length_sq(c, u);
  if (uu >= k0) {
    double root = c.fprec_sqrt(uu);
    // An offset too short to normalise is left unscaled, which avoids dividing by almost nothing.
    if (root > approach_k(guest_data::NormaliseMinLength_2F03A0)) {
      double f = c.fprec(approach_k(guest_data::FloatOne) / root);
      for (double& x : u) x = c.fprec_mul(x, f);
    }
  }
  Vec p{};
  // Scaled by the free distance, not new_dist, so a blocked eye stops short of the obstacle.
  for (size_t i = 0; i < 4; ++i) p[i] = static_cast<float>(c.fprec_add(c.fprec_mul(u[i], clear), g[i]));

  camera_vec::store(self + Camera::kCentre, a);
  double ease = approach_k(guest_data::FollowEasingFactor);
  uint32_t look_at = self + Camera::kLookAt;
  for (uint32_t i = 0; i < 4; ++i) {
    double l = ldf32(look_at + 4 * i);
    // Closes a fixed share of the gap per step: from 0 towards 2 with factor 0.5 gives 1.
    stf32(look_at + 4 * i, static_cast<float>(c.fprec(c.fprec(c.fprec(a[i] - l) * ease) + l)));
  }
  camera_vec::store(self + Camera::kEyeGoal, p);
  uint32_t eye_at = self + Camera::kEye;
  for (uint32_t i = 0; i < 4; ++i) {
    double ev = ldf32(eye_at + 4 * i);
    // Without an easing factor the eye reaches the goal just stored, up to rounding, so that store
    // must come first.
    stf32(eye_at + 4 * i, static_cast<float>(c.fprec(c.fprec(ldf32(self + Camera::kEyeGoal + 4 * i) - ev) + ev)));
  }
  // A fixed number, since one to three candidates may have advanced n.
  c.icall_this(site(30), guest_addr::Camera_DebugPrintVectors, self, look_at, eye_at, self + Camera::kTypeVector);
  c.ret(0);
}
