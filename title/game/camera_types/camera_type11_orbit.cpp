// Camera type 11, the per-frame orbit: the look-at step that lets the look-at and the orbit eye
// follow their smoothed goals, and the eye resolver that finds a free eye point beside, above or
// below a blocked one.
#include <bit>
#include <cmath>
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

using camera_vec::Vec;

// Returned as a double, so the arithmetic below is narrowed to float only at the casts.
double orbit_const(uint32_t addr) { return ldf32(addr); }

// A value moved towards its goal: by the whole difference when that is below the double limit,
// else by the step with the difference's sign.
float t11_move_towards(const GuestContext& c, float value, double goal, double limit, double step) {
  // Landing on the goal when close prevents swinging around it. With limit and step both 0.1 and a
  // goal of 10, a value of 8 becomes 8.1, and 9.95 becomes 10 instead of 10.05.
  double diff = c.fprec(goal - value);
  if (std::fabs(diff) < limit) return static_cast<float>(c.fprec(value + diff));
  return static_cast<float>(diff < 0.0 ? c.fprec(value - step) : c.fprec(value + step));
}

// v + (K / divisor) (goal - v).
float t11_follow(const GuestContext& c, float v, float goal, double k, double divisor) {
  // With k 1 and divisor 4, a value of 0 with goal 8 becomes 2, then 3.5, and so on: each call
  // takes the same share of what is left. The divisor must not be zero, and 1 would jump straight
  // to the goal.
  double f = c.fprec(k / divisor);
  return static_cast<float>(c.fprec(v + c.fprec(f * c.fprec(static_cast<double>(goal) - v))));
}

// The resolver's normalisation: x, y, z scaled by K1 / L and w = K0 K1 / L when the squared
// length is at least K0 and its root L exceeds E; otherwise x, y, z kept and w = 0.
Vec resolve_normalise(GuestContext& c, Vec v, double k0, double k1, double e) {
  // CameraType11_ResolveEye passes 0 and 1, so w comes out as zero. A vector too short to
  // normalise is returned unscaled, and callers must cope with a direction that is not of unit
  // length.
  double q = camera_vec::length_sq(c, v);
  if (q >= k0) {
    double len = c.fprec_sqrt(q);
    if (len > e) {
      double f = c.fprec(k1 / len);
      for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(c.fprec(v[i] * f));
      v[3] = static_cast<float>(c.fprec(k0 * f));
      return v;
    }
  }
  v[3] = 0.0f;
  return v;
}

// a + k v and a - k v per component, of a stored or a kept v.
template <typename T>
Vec along(const GuestContext& c, const Vec& a, const std::array<T, 4>& v, double k, bool plus) {
  // The template takes float vectors as well as the double ones kept unrounded. w is moved too, so
  // a direction with w = 0 leaves the point's own w alone.
  Vec r{};
  for (int i = 0; i < 4; ++i) {
    double s = c.fprec_mul(k, v[i]);
    r[i] = static_cast<float>(plus ? c.fprec(a[i] + s) : c.fprec(a[i] - s));
  }
  return r;
}

}  // namespace

// The look-at follows the smoothed look-at (through a dead zone of +580 when that is set) and the
// orbit eye follows the smoothed eye, each by 1 / divisor of the gap; y lags more.
GUEST_FUNCTION(0x139390, CameraType11_LookStep) {
  uint32_t self = c.g_ecx;
  double k = orbit_const(guest_data::FloatOne);
  uint32_t rates = self + CameraType11::kFollowRates;
  // x divides the look-at's gap, y the orbit eye's, and z is added to both for the vertical axis.
  // After CameraType11_SetUp all three are equal, so height closes half as much of its gap per
  // call as x and z do.
  float d = ldf32(rates + Vec4::kX), r1 = ldf32(rates + Vec4::kY), r2 = ldf32(rates + Vec4::kZ);
  // Without input the look-at uses a fixed divisor of 4. The changed values hold for this call
  // only and are not stored back to the rates.
  if ((ld32(self + Camera::kFlags) & CameraType11::kFlagsNoInput) != 0) {
    d = 4.0f;
    double limit = ldf64(guest_data::Double_319088);
    double step = orbit_const(guest_data::FloatTenth);
    r1 = t11_move_towards(c, r1, orbit_const(guest_data::FloatTen), limit, step);
    r2 = t11_move_towards(c, r2, orbit_const(guest_data::FloatFour), limit, step);
  }
  int32_t count = lds32(self + CameraType11::kBlendSteps);
  if (count != 0) {
    // While a blend runs it overrides both choices above. A count of 3 gives the divisors 7, 6 and
    // 5 on successive calls, after which the normal one returns, so the look-at starts gently and
    // speeds up.
    d = static_cast<float>(count + 4);
    st32(self + CameraType11::kBlendSteps, static_cast<uint32_t>(count - 1));
  }
  Vec look = camera_vec::load(self + Camera::kLookAt);
  Vec goal = camera_vec::load(self + Camera::kCentre);
  float dead = ldf32(self + CameraType11::kFollowDeadZone);
  bool moves = true;
  if (!(dead <= orbit_const(guest_data::FloatThousandth))) {
    Vec e = camera_vec::sub(c, goal, look);
    double len = c.fprec_sqrt(camera_vec::length_sq(c, e));
    if (len <= dead) {
      moves = false;
    } else {
      // The goal is drawn back to the edge of the dead zone. For a gap of 5 and a dead zone of 2,
      // f is 3 / 5 = 0.6 and the goal lies 3 away. This avoids a jump when the gap first passes
      // the zone, and len is above dead here, so it cannot be zero.
      double f = c.fprec(c.fprec(len - dead) / len);
      for (int i = 0; i < 3; ++i) goal[i] = static_cast<float>(c.fprec(look[i] + c.fprec(e[i] * f)));
    }
  }
  // The dead zone holds only the look-at; the orbit eye below follows its goal in any case.
  if (moves) {
    look[0] = t11_follow(c, look[0], goal[0], k, d);
    look[1] = t11_follow(c, look[1], goal[1], k, c.fprec(static_cast<double>(d) + r2));
    look[2] = t11_follow(c, look[2], goal[2], k, d);
  }
  // The goal read here is the one CameraType11_Update stores just before the call. Neither the
  // orbit eye's w nor the look-at's is written.
  uint32_t orbit = self + CameraType11::kOrbitEye;
  uint32_t smooth = self + Camera::kEyeGoal;
  stf32(orbit + Vec4::kX, t11_follow(c, ldf32(orbit + Vec4::kX), ldf32(smooth + Vec4::kX), k, r1));
  stf32(orbit + Vec4::kY, t11_follow(c, ldf32(orbit + Vec4::kY), ldf32(smooth + Vec4::kY), k,
                                     c.fprec(static_cast<double>(r1) + r2)));
  stf32(orbit + Vec4::kZ, t11_follow(c, ldf32(orbit + Vec4::kZ), ldf32(smooth + Vec4::kZ), k, r1));
  stf32(self + Camera::kLookAt + Vec4::kX, look[0]);
  stf32(self + Camera::kLookAt + Vec4::kY, look[1]);
  stf32(self + Camera::kLookAt + Vec4::kZ, look[2]);
  c.ret(0);
}

// (out, look, eye, angle; 40 bytes): an eye point clear of the world near eye: moved sideways by
// up to the pull-in value, else up or down for steep views, else the freest probed point.
GUEST_FUNCTION(0x137F30, CameraType11_ResolveEye) {
  // Casts run from near the look-at towards points near the wanted eye, first to both sides, then
  // up or down along the second axis. A clear cast ends the search at once; otherwise the one with
  // the longest free distance supplies the point.
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  Vec look{c.arg_f32(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4)};
  Vec eye{c.arg_f32(5), c.arg_f32(6), c.arg_f32(7), c.arg_f32(8)};
  float angle = c.arg_f32(9);
  double k0 = orbit_const(guest_data::FloatZero), k1 = orbit_const(guest_data::FloatOne);
  double e_min = orbit_const(guest_data::NormaliseMinLength_2F03A0);
  double q_off = orbit_const(guest_data::Float_2F1DB8);

  Vec h = look;
  // Probing starts from the raised look-at. The height is non-zero only when
  // CameraType11_GetTargetPoint last used its fallback.
  h[1] = static_cast<float>(c.fprec(static_cast<double>(h[1]) + ldf32(self + CameraType11::kLookHeight)));
  Vec d = camera_vec::sub(c, eye, h);
  double q = camera_vec::length_sq(c, d);
  double dist = q >= k0 ? c.fprec_sqrt(q) : 0.0;
  c.fpush(angle);
  x87_op_fptan(c);
  // FPTAN leaves 1.0 above the tangent, so the first pop must be dropped before the second gives
  // the result.
  c.fpop();  // the 1.0 FPTAN pushes
  double tangent = c.fpop();
  // w0 is the width the angle spans at this distance: a tangent of 0.25 at distance 4 gives 1. The
  // side casts always reach out by w0, but the eye moves only by w, the same width capped by the
  // pull-in value, so a pull-in of 0.3 moves it 0.3 while still testing the full 1.
  double w0 = c.fprec_mul(tangent, dist);
  double w = w0;
  double pull = ldf32(self + CameraType11::kPullIn);
  if (w0 > pull) w = pull;
  if (w < k0) w = 0.0;

  // The cross product of the up axis and d, which comes to (dz, 0, -dx): for d = (3, 0, 4) it is
  // (4, 0, -3), or (0.8, 0, -0.6) once normalised. For a vertical d it is zero and stays so, and
  // both side casts then fall on the same line.
  Vec s{static_cast<float>(c.fprec(d[2] - c.fprec(k0 * d[1]))),
        static_cast<float>(c.fprec(c.fprec(k0 * d[0]) - c.fprec(k0 * d[2]))),
        static_cast<float>(c.fprec(c.fprec(k0 * d[1]) - d[0])), 0.0f};
  s = resolve_normalise(c, s, k0, k1, e_min);
  // s cross d, at right angles to both, with a y that is zero or negative. For d = (0, 0, 4), s is
  // (1, 0, 0) and t is (0, -1, 0), so subtracting t moves up and adding it moves down.
  Vec t{static_cast<float>(c.fprec(c.fprec(static_cast<double>(s[1]) * d[2]) - c.fprec(static_cast<double>(s[2]) * d[1]))),
        static_cast<float>(c.fprec(c.fprec(static_cast<double>(s[2]) * d[0]) - c.fprec(static_cast<double>(s[0]) * d[2]))),
        static_cast<float>(c.fprec(c.fprec(static_cast<double>(s[0]) * d[1]) - c.fprec(static_cast<double>(s[1]) * d[0]))),
        0.0f};
  t = resolve_normalise(c, t, k0, k1, e_min);

  double best = 0.0;
  bool have = false;
  Vec cand{};
  uint32_t n = 0;
  // One probe from start to end; the free distance and fraction.
  auto probe = [&](const Vec& start, const Vec& end, float& frac) {
    Vec seg = camera_vec::sub(c, end, start);
    GuestLocal f(c, 4, 4);
    // The free distance comes back on the x87 stack and the fraction through the pointer, so the
    // pop below is needed on each call to keep that stack balanced.
    c.icall_cdecl(site(++n), guest_addr::World_CastSegment, start[0], start[1], start[2], start[3], seg[0], seg[1],
                  seg[2], seg[3], f.addr());
    frac = ldf32(f.addr());
    return c.fpop();
  };
  auto keep = [&](const Vec& start, const Vec& to, float frac, double r) {
    Vec gap = camera_vec::sub(c, to, start);
    // The fraction was measured along the cast but is applied to the line towards the point to
    // keep. For the side casts that line ends at the shifted eye, not at the cast's wider end.
    cand = along(c, start, gap, frac, true);
    best = r;
    have = true;
  };
  // Shared by all the exits: the point is stored, its address goes to EAX and the ten argument
  // words are removed.
  auto finish = [&](const Vec& v) {
    camera_vec::store(out, v);
    c.g_eax = out;
    c.ret(40);
  };
  // Without any candidate the title writes a probe's segment, which is no point; the given eye
  // stands instead.
  auto finish_best = [&]() { finish(have ? cand : eye); };

  float frac = 0.0f;
  for (int side = 0; side < 2; ++side) {
    bool plus = side == 0;
    Vec start = along(c, h, s, q_off, plus);
    Vec end = along(c, eye, s, w0, plus);
    double r = probe(start, end, frac);
    Vec moved = along(c, eye, s, w, plus);
    // A free distance longer than the whole distance to the eye means nothing is in the way, so
    // the shifted eye is taken without trying the other side.
    if (r > dist) return finish(moved);
    // The first side needs only some free distance, the second must beat it. With 3 free on the
    // first and 2 on the second, the first is kept.
    if (plus ? r > k0 : r > best) keep(start, moved, frac, r);
  }
  // When the best side falls short by less than this tolerance it is good enough, and the casts up
  // and down are skipped.
  if (c.fprec(dist - best) < orbit_const(guest_data::Float_2F61A0)) return finish_best();

  double len = q >= k0 ? c.fprec_sqrt(q) : k0;
  double v = c.fprec(d[1] / len);
  double elev;
  // Rounding can push the ratio just past 1 in size, where the arcsine has no value, so both ends
  // are set to a quarter turn directly.
  if (v < orbit_const(guest_data::FloatMinusOne)) {
    elev = static_cast<float>(-std::numbers::pi_v<double> / 2);
  } else if (v > k1) {
    elev = static_cast<float>(std::numbers::pi_v<double> / 2);
  } else {
    c.fpush(v);
    c.icall(site(3), guest_addr::Crt_asin);
    elev = c.fpop();
  }
  double u = c.fprec_mul(elev, orbit_const(guest_data::Float_31749C));
  if (u < k0) u = k0;
  if (u > k1) u = k1;
  // The free distance asked of the vertical casts is 10 when u is 0 and drops by the orbit's lower
  // distance limit when u is 1. It is capped at the real distance, so a near eye is not asked for
  // more room than it uses.
  double need = c.fprec(orbit_const(guest_data::FloatTen) - c.fprec(u * orbit_const(guest_data::Float_2F1A44)));
  if (need > dist) need = dist;
  // The counter is set by hand so that each of the two vertical casts keeps its own site number
  // whether or not the other one runs.
  n = 3;
  // An eye below this elevation tries a higher point; the block after it tries a lower one for an
  // eye above its own threshold. Both use the full width w0 and not the pull-in.
  if (elev < orbit_const(guest_data::Float_31BA00)) {
    Vec start = along(c, h, t, q_off, false);
    Vec end = along(c, eye, t, w0, false);
    double r = probe(start, end, frac);
    if (r > need) return finish(end);
    if (r > best) keep(start, end, frac, r);
  }
  n = 4;
  if (elev > orbit_const(guest_data::Float_31FCA8)) {
    Vec start = along(c, h, t, q_off, true);
    Vec end = along(c, eye, t, w0, true);
    double r = probe(start, end, frac);
    if (r > need) return finish(end);
    if (r > best) keep(start, end, frac, r);
  }
  finish_best();
}

namespace {

// The active character's heading, 0 without a character (the title reads it unchecked).
float t11_character_heading() {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  return ch != 0 ? ldf32(ch + CameraCharacter::kHeading) : 0.0f;
}

// The length over x, y and z of a stored or a kept vector.
template <typename T>
double t11_length(GuestContext& c, const std::array<T, 4>& v) {
  return c.fprec_sqrt(camera_vec::length_sq(c, v));
}

}  // namespace

GUEST_FUNCTION(0x139950, CameraType11_Update) {
  // One frame runs in a fixed order: field of view, target point, a snap if one is due, pad input,
  // automatic turn, new orbit angles and distance, obstacle probes, smoothing and at last the eye.
  // Later steps read fields that earlier ones store, so they cannot be reordered freely. EAX is 2
  // on each way out.
  uint32_t self = c.g_ecx;
  uint32_t tuning = ld32(self + Camera::kTuning);
  if (ld32(self + Camera::kTarget) == 0 || tuning == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // Numbers the call sites. It is set to a fixed value before several later sections, so their
  // numbers do not depend on which branches ran earlier.
  uint32_t n = 0;
  // Field of view, eased towards the camera's value.
  c.icall_this(site(++n), guest_addr::Item_GetFloat24, tuning);
  double fov = c.fpop();
  // The angle moves by a hundredth of its gap each frame: a gap of 0.5 gives 0.005, unless the cap
  // below is smaller.
  double fd = c.fprec(c.fprec_sub(ldf32(self + Camera::kViewAngle), fov) *
                      orbit_const(guest_data::FloatHundredth));
  double flimit = orbit_const(guest_data::Float_315808);
  if (std::fabs(fd) > flimit) fd = fd < 0.0 ? orbit_const(guest_data::Float_31FCB0) : flimit;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.icall_this(site(++n), guest_addr::View_SetViewportFromIntRect, tuning,
               owner + CameraTuning::kOwnerMarker, static_cast<float>(c.fprec_add(fov, fd)));
  c.icall_this(site(++n), guest_addr::Item_SetFloatPair104, tuning, owner + CameraTuning::kOwnerPair);

  Vec p{};
  {
    GuestLocal pt(c, Vec4::kSize, 4);
    c.vcall(site(++n), self, Camera::kSlotLookAtPoint, pt.addr());
    p = camera_vec::load(pt.addr());
  }
  double snap_limit = orbit_const(guest_data::NormaliseMinLength);
  // A smoothed eye and centre that both lie at the origin are taken as not placed yet, which
  // forces a snap instead of a long glide from there. The limit is compared with squared lengths,
  // so no root is needed.
  if (camera_vec::length_sq(c, camera_vec::load(self + Camera::kEyeGoal)) < snap_limit &&
      camera_vec::length_sq(c, camera_vec::load(self + Camera::kCentre)) < snap_limit) {
    st32(self + Camera::kFlags, ld32(self + Camera::kFlags) | Camera::kFlagCarryOver);
  }
  uint32_t flags_at = self + Camera::kFlags;
  // The snap puts the camera half a turn from the character's heading and gives the orbit eye, its
  // goal and the eye the same point, so the next frame has no old gap to smooth. Clearing the flag
  // at the end limits it to one frame, and the pad is not read in that frame.
  if ((ld32(flags_at) & Camera::kFlagCarryOver) != 0) {
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    camera_vec::store(self + Camera::kLookAt, p);
    camera_vec::store(self + Camera::kCentre, p);
    float back = static_cast<float>(c.fprec(static_cast<double>(t11_character_heading()) + orbit_const(guest_data::FloatPi)));
    c.icall_cdecl(site(++n), guest_addr::WrapAngle, back);
    stf32(self + Camera::kHeading, static_cast<float>(c.fpop()));
    c.icall_this(site(++n), guest_addr::Camera_OrbitPoint, self, self + CameraType11::kOrbitEye,
                 ldf32(self + Camera::kHeading), ldf32(self + Camera::kPolar), ldf32(self + Camera::kDistance));
    GuestVec4 orbit{self + CameraType11::kOrbitEye};
    GuestVec4{self + Camera::kEyeGoal}.copy_from(orbit);
    GuestVec4{self + CameraType11::kSnapEye}.copy_from(orbit);
    GuestVec4{self + Camera::kEye}.copy_from(orbit);
    st32(flags_at, ld32(flags_at) & ~Camera::kFlagCarryOver);
    c.icall_this(site(++n), guest_addr::Camera_DebugPrintVectors, self, self + Camera::kCentre, self + Camera::kEye,
                 self + Camera::kTypeVector);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  n = 10;

  float zoom = 0.0f, turn = 0.0f;
  {
    GuestLocal inputs(c, 8, 4);
    // Zeroed first, because CameraType11_PadInputStep leaves both untouched while input is
    // switched off.
    stf32(inputs.addr(), 0.0f);
    stf32(inputs.addr() + WordPair::kSecond, 0.0f);
    c.icall_this(site(++n), guest_addr::CameraType11_PadInputStep, self, inputs.addr(), inputs.addr() + WordPair::kSecond);
    zoom = ldf32(inputs.addr());
    turn = ldf32(inputs.addr() + WordPair::kSecond);
  }
  Vec smooth_eye = camera_vec::load(self + Camera::kEyeGoal);
  // The differences measured below (to the target point, between the orbit points, to the probed
  // point and from the orbit eye) stay on the x87 stack.
  camera_vec::Kept dp = camera_vec::diff(c, p, smooth_eye);
  // The horizontal direction from the smoothed eye to the target point. It goes to a global for
  // now and reaches the camera's own heading only after the look step.
  float heading = static_cast<float>(x87_step::fpatan(c, dp[0], dp[2]));
  stf32(guest_data::CameraType11_FrameHeading, heading);

  uint32_t flags = ld32(flags_at);
  // An automatic turn replaces whatever the pad gave and brings the camera back behind the
  // character.
  if ((flags & (CameraType11::kFlagLongIdle | CameraType11::kFlagButton | CameraType11::kFlagsNoInput)) != 0) {
    float back = static_cast<float>(c.fprec(static_cast<double>(t11_character_heading()) + orbit_const(guest_data::FloatPi)));
    c.icall_cdecl(site(++n), guest_addr::WrapAngle, back);
    float goal = static_cast<float>(c.fpop());
    double next;
    // The button takes one share of the remaining angle per frame, switched-off input alone a
    // tenth, and a long idle without the button goes through ApproachAngle with its own rate.
    if ((flags & CameraType11::kFlagButton) != 0 || (flags & CameraType11::kFlagLongIdle) == 0) {
      double rate = (flags & CameraType11::kFlagButton) != 0 ? orbit_const(guest_data::Float_2F0AA4)
                                                              : orbit_const(guest_data::FloatTenth);
      // The difference is wrapped before it is scaled, so the share is taken of the wrapped gap
      // and not of a raw subtraction that may span a whole turn.
      c.icall_cdecl(site(++n), guest_addr::WrapAngle, static_cast<float>(c.fprec(static_cast<double>(goal) - heading)));
      next = c.fprec(heading + c.fprec_mul(c.fpop(), rate));
    } else {
      // Skips the number used by the other branch, so the two calls have different sites.
      ++n;
      c.icall_cdecl(site(++n), guest_addr::ApproachAngle, heading, goal, CameraType11::kCatchUpRate,
                    CameraType11::kPolarStep);
      next = c.fpop();
    }
    // The sign is reversed because the orbit below uses heading - turn: with heading 1.0 and next
    // 1.2, turn is -0.2 and the orbit angle comes out at 1.2.
    turn = static_cast<float>(c.fprec_sub(heading, next));
    // Close enough counts as arrived: the flags that asked for the turn are dropped, so it does
    // not start again next frame by itself.
    if (std::fabs(static_cast<double>(turn)) < orbit_const(guest_data::ProximityStrengthScale)) {
      st32(flags_at, ld32(flags_at) & ~(CameraType11::kFlagLongIdle | CameraType11::kFlagButton));
      turn = 0.0f;
    }
  }
  n = 20;
  flags = ld32(flags_at) & ~(CameraType11::kFlagTurnLeft | CameraType11::kFlagTurnRight);
  if (turn <= orbit_const(guest_data::FloatThousandth)) flags |= CameraType11::kFlagTurnRight;
  if (turn < orbit_const(guest_data::Float_318B8C)) flags |= CameraType11::kFlagTurnLeft;
  st32(flags_at, flags);

  // The orbit as it stands.
  Vec smooth_look = camera_vec::load(self + Camera::kCentre);
  // Measured against last frame's centre, so this must stay ahead of the store of p further down.
  double m1 = t11_length(c, camera_vec::diff(c, smooth_eye, smooth_look));
  double m2 = t11_length(c, camera_vec::diff(c, smooth_eye, p));
  double m = m1 > m2 ? m1 : m2;
  // Cosine of the angle from straight up: an eye 3 above the point at a distance of 6 gives 0.5, a
  // third of half a turn. Dividing by the longer distance keeps the ratio within 1 but for
  // rounding, which the two end cases catch before the arccosine.
  double r = c.fprec(c.fprec(static_cast<double>(smooth_eye[1]) - p[1]) / m);
  float polar;
  if (r < orbit_const(guest_data::FloatMinusOne)) {
    polar = std::bit_cast<float>(CameraType11::kStraightDownBits);
  } else if (r > orbit_const(guest_data::FloatOne)) {
    polar = 0.0f;
  } else {
    c.fpush(r);
    c.icall(site(++n), guest_addr::Crt_acos);
    polar = static_cast<float>(c.fpop());
  }
  // The distance is limited as the x87 holds it, then stored.
  double limited = m;
  float setting = ldf32(self + Camera::kDistance);
  // The lower limit is applied last, so it wins even over a smaller setting.
  if (limited > setting) limited = setting;
  if (limited < orbit_const(guest_data::Float_2F1A44)) limited = CameraType11::kNearDistance;
  float dist = static_cast<float>(limited);
  camera_vec::store(self + Camera::kCentre, p);

  // A zoom below a hundredth, negative ones included, still gets the smallest step, so the
  // distance goes on easing towards its setting without stick input.
  float step = zoom >= orbit_const(guest_data::FloatHundredth) ? zoom : CameraType11::kSmallestDistanceStep;
  c.icall_cdecl(site(++n), guest_addr::DampedStepTowards, dist, setting, CameraType11::kOrbitEaseRate, step);
  float eased_dist = static_cast<float>(c.fpop());
  c.icall_cdecl(site(++n), guest_addr::DampedStepTowards, polar, ldf32(self + Camera::kPolar),
                CameraType11::kOrbitEaseRate, CameraType11::kPolarStep);
  float eased_polar = static_cast<float>(c.fpop());

  // e1 is the orbit point wanted for this frame, with the turn and the eased values; e0 is the
  // point for the angles and distance as they stand.
  Vec e1{}, e0{};
  {
    GuestLocal pts(c, 2 * Vec4::kSize, 4);
    uint32_t a1 = pts.addr(), a0 = pts.addr() + Vec4::kSize;
    c.icall_this(site(++n), guest_addr::Camera_OrbitPoint, self, a1,
                 static_cast<float>(c.fprec(static_cast<double>(heading) - turn)), eased_polar, eased_dist);
    c.icall_this(site(++n), guest_addr::Camera_OrbitPoint, self, a0, heading, polar, dist);
    e1 = camera_vec::load(a1);
    e0 = camera_vec::load(a0);
  }
  n = 30;

  // With the no-obstacles flag set, the wanted point is used without a cast.
  Vec eye_point = e1;
  if ((ld32(flags_at) & CameraType11::kFlagNoObstacles) == 0) {
    uint32_t pull = self + CameraType11::kPullIn;
    // A probe from beside the character towards x: clear when the free point lies about the
    // orbit distance from the target point.
    auto probe_clear = [&](const Vec& x) {
      Vec turned{};
      {
        GuestLocal rot(c, Vec4::kSize, 4);
        GuestVec4 off{guest_data::ObstacleProbeOffset};
        c.icall_cdecl(site(++n), guest_addr::RotateVectorAboutY, rot.addr(), off.get(0), off.get(1), off.get(2),
                      off.get(3), t11_character_heading());
        turned = camera_vec::load(rot.addr());
      }
      // The cast starts at an offset that turns with the character, not at the target point
      // itself.
      Vec start = camera_vec::add(c, p, turned);
      Vec dir = camera_vec::sub(c, x, start);
      double free_len;
      {
        GuestLocal f(c, 4, 4);
        c.icall_cdecl(site(++n), guest_addr::World_CastSegment, start[0], start[1], start[2], start[3], dir[0], dir[1],
                      dir[2], dir[3], f.addr());
        free_len = c.fpop();
      }
      double len = t11_length(c, dir);
      if (len > orbit_const(guest_data::NormaliseMinLength_2F03A0)) {
        double f = c.fprec(orbit_const(guest_data::FloatOne) / len);
        for (int i = 0; i < 3; ++i) dir[i] = static_cast<float>(c.fprec(dir[i] * f));
      }
      camera_vec::Kept off{};
      // The place where free space ends, measured from the target point: start plus the free
      // length along the direction, less p.
      for (size_t i = 0; i < 4; ++i) off[i] = c.fprec_sub(c.fprec_add(start[i], c.fprec_mul(free_len, dir[i])), p[i]);
      double h = t11_length(c, off);
      // Two conditions: the free point must lie at nearly the current orbit distance from the
      // target, and it must not be too close to it. The comparison uses dist, not the eased
      // distance behind e1.
      return std::fabs(c.fprec(static_cast<double>(dist) - h)) < orbit_const(guest_data::Float_2F61A0) &&
             h > orbit_const(guest_data::Float_31FCAC);
    };
    auto ease_pull = [&](float goal) {
      c.icall_cdecl(site(++n), guest_addr::MoveFloatTowards, pull, goal, CameraType11::kPullInStep);
      // The new value is written through the pointer; the returned copy is popped only to keep the
      // x87 stack balanced.
      c.fpop();
    };
    bool done = false;
    // The wanted point is probed only if it differs enough from the present one. If the step is
    // tiny or the way is blocked, the code falls through to the orbit as it stands, and the turn
    // is not made this frame.
    if (t11_length(c, camera_vec::diff(c, e1, e0)) > orbit_const(guest_data::ProximityStrengthScale)) {
      if (probe_clear(e1)) {
        ease_pull(CameraType11::kPullInClear);
        done = true;
      }
    }
    if (!done) {
      n = 40;
      Vec cand{};
      {
        GuestLocal pt(c, Vec4::kSize, 4);
        c.icall_this(site(++n), guest_addr::Camera_OrbitPoint, self, pt.addr(), heading, polar, dist);
        cand = camera_vec::load(pt.addr());
      }
      if (probe_clear(cand)) {
        ease_pull(CameraType11::kPullInClear);
        eye_point = cand;
      } else {
        n = 50;
        // Eased before the resolver runs, because the resolver reads this field as the cap on its
        // sideways shift. Repeated blocked frames thus change the shift by small steps instead of
        // at once.
        ease_pull(CameraType11::kPullInBlocked);
        GuestLocal res(c, Vec4::kSize, 4);
        // The centre was set to p above, so the resolver looks from the new target point.
        Vec sl = camera_vec::load(self + Camera::kCentre);
        c.call_this(site(++n), CameraType11_ResolveEye, self, res.addr(), sl[0], sl[1], sl[2], sl[3], cand[0], cand[1],
                    cand[2], cand[3], std::bit_cast<float>(CameraType11::kResolveAngleBits));
        eye_point = camera_vec::load(res.addr());
      }
    }
  }
  n = 60;
  // The look step reads this goal and the centre, so both must be stored before it is called.
  camera_vec::store(self + Camera::kEyeGoal, eye_point);
  c.call_this(site(++n), CameraType11_LookStep, self);
  // Copied as a raw word, so the heading keeps the exact bits worked out early in the frame.
  st32(self + Camera::kHeading, ld32(guest_data::CameraType11_FrameHeading));

  // The eye: the orbit eye's direction from the look-at, the gap shorter.
  Vec look = camera_vec::load(self + Camera::kLookAt);
  camera_vec::Kept d = camera_vec::diff(c, look, camera_vec::load(self + CameraType11::kOrbitEye));
  d[3] = orbit_const(guest_data::FloatZero);
  double len = t11_length(c, d);
  // The eye sits on the line from the look-at to the orbit eye, closer by this constant: a length
  // of 5 leaves 5 - k. CameraType11_TakeOverView adds the same constant when it places the orbit
  // eye, so the two must change together.
  double gap = c.fprec(len - orbit_const(guest_data::Float_2F61A0));
  if (len > orbit_const(guest_data::NormaliseMinLength_2F03A0)) {
    double f = c.fprec(orbit_const(guest_data::FloatOne) / len);
    for (double& v : d) v = c.fprec_mul(v, f);
  }
  camera_vec::store(self + Camera::kEye, along(c, look, d, gap, false));

  {
    // The effect is handed copies, so whatever it writes through these two pointers does not reach
    // the stored vectors that the next frame's smoothing starts from.
    GuestLocal copies(c, 2 * Vec4::kSize, 4);
    uint32_t lc = copies.addr(), ec = copies.addr() + Vec4::kSize;
    GuestVec4{lc}.copy_from(GuestVec4{self + Camera::kLookAt});
    GuestVec4{ec}.copy_from(GuestVec4{self + Camera::kEye});
    c.icall_this(site(++n), guest_addr::Camera_ApplyTimedEffect, self, lc, ec, self + Camera::kTypeVector);
    c.icall_this(site(++n), guest_addr::Camera_DebugPrintVectors, self, lc, ec, self + Camera::kTypeVector);
  }
  c.icall_this(site(++n), guest_addr::ReturnFalse, self);
  // Called after the look-at, eye and heading have been stored. EAX is set after it, since the
  // call may leave its own value there.
  c.icall_this(site(++n), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}
