// Camera type 10 per frame: the update that places the camera or runs the chase step, the chase
// step on a sphere of eased yaw, elevation and radius with a collision pull-in, and the timed
// effect's view push (mode 2).
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

using camera_vec::Vec;

// Runs one camera's frame: the update eases the view angle, then either places the camera on its
// follow point or takes a chase step. The chase step reads the two shared follow points, turns the
// old and wanted offsets into yaw, elevation and radius, eases those, and shortens the result by a
// segment cast. State carries over between frames in the camera's eye goal and centre, so both
// must be read before they are overwritten. Intermediate values stay as doubles under the guest's
// rounding control, because storing one as a float early changes the final bits.
double chase_const(uint32_t addr) { return ldf32(addr); }

// Length over x, y and z of a stored or a kept vector; the fallback when the squared length is
// below C0 or unordered.
template <typename T>
double chase_length(GuestContext& c, const std::array<T, 4>& v, double c0, double fallback) {
  double s = camera_vec::length_sq(c, v);
  return s >= c0 ? c.fprec_sqrt(s) : fallback;
}

}  // namespace

// (lookAt, eye, up): while the effect runs in mode 2, eye and look-at pushed together along the
// view line by A sin(phase), fading linearly over the duration; the effect ends once faded.
GUEST_FUNCTION(0x13B800, CameraType10_ApplyTimedEffectMode2) {
  uint32_t self = c.g_ecx;
  uint32_t look_at = c.arg(0), eye_at = c.arg(1);
  if (ld32(self + Camera::kEffectState) != 2) {
    c.ret(12);
    return;
  }
  double k1 = chase_const(guest_data::FloatOne), c0 = chase_const(guest_data::FloatZero);
  float t0 = ldf32(self + Camera::kEffectElapsed);
  // The count moves on before the fade test, so the call that ends the effect still stores the new
  // count. The phase below uses the old count and the fade the new one: a first call has phase
  // offset kEffectP4 alone but is already one step faded.
  float t1 = static_cast<float>(c.fprec(t0 + k1));
  stf32(self + Camera::kEffectElapsed, t1);
  double rate = c.fprec(chase_const(guest_data::FloatTwoPi) /
                        c.fprec(chase_const(guest_data::Float_2F0790) * ldf32(self + Camera::kEffectP1)));
  double phase = c.fprec(ldf32(self + Camera::kEffectP4) + c.fprec(t0 * rate));
  double a = c.fprec_mul(ldf32(self + Camera::kEffectP2), x87_step::fsin(c, phase));
  // Share of the duration used up, held to 0..1. With kEffectP3 = 4 and a new count of 1 it is
  // 0.25, so an amplitude of 2 at sine 1 gives a push of 2 x 0.75 = 1.5.
  double r = c.fprec(t1 * c.fprec(k1 / ldf32(self + Camera::kEffectP3)));
  if (r > k1) {
    r = k1;
  } else if (!(r >= c0)) {
    // The negated comparison also sends an unordered value here, giving no fade.
    r = c0;
  }
  double fade = c.fprec(k1 - r);
  a = c.fprec(a * fade);
  // Ending returns before either vector is written, so the last call leaves eye and look-at as
  // they came.
  if (!(fade >= chase_const(guest_data::FloatTenThousandth))) {
    st32(self + Camera::kEffectState, 0);
    c.ret(12);
    return;
  }
  // d = lookAt - eye and its copy stay on the x87 stack; the eye is stored before the copy is
  // added to it.
  Vec look = camera_vec::load(look_at), eye = camera_vec::load(eye_at);
  camera_vec::Kept d = camera_vec::diff(c, look, eye);
  // The copy keeps the full difference, since d is about to be scaled to unit length.
  camera_vec::Kept kept = d;
  double s = c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_add(c.fprec_mul(d[1], d[1]), c.fprec_mul(d[2], d[2])));
  double w = c0;
  if (s >= c0) {
    double len = c.fprec_sqrt(s);
    // A line too short to normalise keeps its raw difference, so the push shrinks with it: length
    // 0.5 and a push of 1.5 move the eye by 0.75.
    if (len > chase_const(guest_data::NormaliseMinLength_2F03A0)) {
      double n = c.fprec(k1 / len);
      for (size_t i = 0; i < 3; ++i) d[i] = c.fprec_mul(d[i], n);
      w = c.fprec(c0 * n);
    }
  }
  // The direction's w is replaced by zero, so the push leaves the eye's w alone.
  d[3] = w;
  for (size_t i = 0; i < 4; ++i) eye[i] = static_cast<float>(c.fprec_add(eye[i], c.fprec_mul(a, d[i])));
  camera_vec::store(eye_at, eye);
  // Adding the unscaled difference to the moved eye shifts the look-at by the same push, which
  // keeps the distance and direction between them.
  camera_vec::store_kept(look_at, camera_vec::sum(c, kept, eye));
  c.ret(12);
}

// Moves the stored eye goal part of the way towards the wanted eye point, working in angles and
// radius around the target point, then eases the look direction separately and puts the look-at a
// fixed distance along it.
GUEST_FUNCTION(0x13BAA0, CameraType10_ChaseStep) {
  uint32_t self = c.g_ecx;
  // Numbers the call sites in the order the calls run, so adding or reordering a call shifts the
  // later numbers. The last two calls use fixed numbers.
  uint32_t n = 0;
  {
    // The returned eye point is discarded; the call is made for the two shared points it fills,
    // which are loaded next.
    GuestLocal scratch(c, Vec4::kSize, 4);
    c.icall_this(site(++n), guest_addr::CameraType10_ComputeFollowPoints, self, scratch.addr());
  }
  Vec a = camera_vec::load(guest_data::CameraType10_TargetPoint);
  Vec y = camera_vec::load(guest_data::CameraType10_EyePoint);
  // Last frame's eye and look-at goals, the starting values for the easing.
  Vec s = camera_vec::load(self + Camera::kEyeGoal);
  Vec prev_look = camera_vec::load(self + Camera::kCentre);
  double k = ldf32(self + CameraType11::kFollowRates + Vec4::kX);
  double m = ldf32(self + CameraType11::kFollowRates + Vec4::kY);
  double c0 = chase_const(guest_data::FloatZero);

  // The angle step: k of the folded difference, at most m either way.
  auto angle_step = [&](double from, double to) {
    c.icall_cdecl(site(++n), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(to, from)));
    double w = c.fprec_mul(k, c.fpop());
    // With k = 0.04 and m = 0.0314159, a quarter turn asks for about 0.0628 and is cut to
    // 0.0314159.
    if (std::fabs(w) > m) w = w >= c0 ? m : -m;
    return c.fprec_add(from, w);
  };
  // Negated to match the rebuild below, where y is -r sin(elevation): an offset above the target
  // point has a negative elevation.
  auto neg_arcsin = [&](double num, double den) {
    c.icall_cdecl(site(++n), guest_addr::ClampedArcSin, static_cast<float>(c.fprec_div(num, den)));
    return -c.fpop();
  };

  // The offsets from the target point and, below, the two look vectors stay on the x87 stack.
  camera_vec::Kept cur = camera_vec::diff(c, s, a);
  camera_vec::Kept want = camera_vec::diff(c, y, a);
  // Yaw is the arc tangent of x over z, so zero points along +z and the rebuild uses sine for x
  // and cosine for z.
  double yaw = angle_step(x87_step::fpatan(c, cur[0], cur[2]), x87_step::fpatan(c, want[0], want[2]));
  double rc = chase_length(c, cur, c0, c0);
  double rd = chase_length(c, want, c0, 0.0);
  double dr = c.fprec(chase_const(guest_data::Float_31FE38) * c.fprec(rd - rc));
  double rl = chase_const(guest_data::Float_2F0AA4);
  // Growth and shrinkage have separate limits, though the positive one decides when to clamp. With
  // a factor of 0.5 and limits 1 and -2, a radius of 10 wanting 20 becomes 11, and wanting 2
  // becomes 8.
  if (std::fabs(dr) > rl) dr = dr >= c0 ? rl : chase_const(guest_data::Float_2FF594);
  double r = c.fprec(rc + dr);
  double ec = neg_arcsin(cur[1], rc);
  double ed = neg_arcsin(want[1], rd);
  double elev = angle_step(ec, ed);

  double se = x87_step::fsin(c, elev), ce = x87_step::fcos(c, elev);
  double sy = x87_step::fsin(c, yaw), cy = x87_step::fcos(c, yaw);
  // Turns the vector (0, 0, r) by the elevation and then the yaw; the c0 products are its zero x
  // and y parts. h is the horizontal length.
  double h = c.fprec(c.fprec_mul(r, ce) + c.fprec_mul(c0, se));
  Vec o{static_cast<float>(c.fprec(c.fprec_mul(sy, h) + c.fprec_mul(c0, cy))),
        static_cast<float>(c.fprec(c.fprec_mul(c0, ce) - c.fprec_mul(r, se))),
        static_cast<float>(c.fprec(c.fprec_mul(cy, h) - c.fprec_mul(c0, sy))), 0.0f};
  float f = 0.0f;
  {
    GuestLocal fl(c, 4, 4);
    // Casts from the target point along the offset. The fraction comes back through the pointer;
    // the returned float is popped unused to keep the x87 stack balanced.
    c.icall_cdecl(site(++n), guest_addr::World_CastSegment, a[0], a[1], a[2], a[3], o[0], o[1], o[2], o[3], fl.addr());
    c.fpop();
    f = ldf32(fl.addr());
  }
  Vec e{};
  // Scales the offset by the fraction: an offset of (0, 0, 10) from the origin with 0.5 puts the
  // eye at (0, 0, 5).
  for (int i = 0; i < 3; ++i) e[i] = static_cast<float>(c.fprec(a[i] + c.fprec(static_cast<double>(f) * o[i])));
  e[3] = static_cast<float>(c.fprec(a[3] + c.fprec(c0 * f)));

  // The old look line, and the wanted one from the eye point to the target point. Both use the
  // eyes from before the pull-in, so a shortened offset does not turn the view.
  camera_vec::Kept l = camera_vec::diff(c, prev_look, s);
  camera_vec::Kept v = camera_vec::diff(c, a, y);
  double ll = chase_length(c, l, c0, 0.0);
  double lv = chase_length(c, v, c0, 0.0);
  double lyaw = angle_step(x87_step::fpatan(c, l[0], l[2]), x87_step::fpatan(c, v[0], v[2]));
  double pl = neg_arcsin(l[1], ll);
  double pv = neg_arcsin(v[1], lv);
  double lpitch = angle_step(pl, pv);

  // The pulled-in eye becomes the next step's start, so after a collision the radius grows back
  // from there within its limit instead of jumping out.
  camera_vec::store(self + Camera::kEyeGoal, e);
  double kd = chase_const(guest_data::Float_2F1A44);
  double sp = x87_step::fsin(c, lpitch), cp = x87_step::fcos(c, lpitch);
  double sly = x87_step::fsin(c, lyaw), cly = x87_step::fcos(c, lyaw);
  // The same rotation applied to (0, 0, kd). Only the direction was eased; the look-at always lies
  // kd from the eye. For an eye at (0, 0, 5), a look along -z and kd = 3, it is (0, 0, 2).
  double hq = c.fprec(c.fprec_mul(kd, cp) + c.fprec_mul(c0, sp));
  double qx = c.fprec(c.fprec_mul(sly, hq) + c.fprec_mul(c0, cly));
  double qy = c.fprec(c.fprec_mul(c0, cp) - c.fprec_mul(kd, sp));
  double qz = c.fprec(c.fprec_mul(cly, hq) - c.fprec_mul(c0, sly));
  camera_vec::store(self + Camera::kCentre,
                    {static_cast<float>(c.fprec(e[0] + qx)), static_cast<float>(c.fprec(e[1] + qy)),
                     static_cast<float>(c.fprec(e[2] + qz)), e[3]});
  GuestVec4{self + Camera::kLookAt}.copy_from(GuestVec4{self + Camera::kCentre});
  GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  {
    // The effect writes into its arguments, so it gets copies: the stored eye and look-at stay
    // unpushed and the next step does not ease from a pushed position.
    GuestLocal copies(c, 3 * Vec4::kSize, 4);
    uint32_t lc = copies.addr(), ec = lc + Vec4::kSize, uc = lc + 2 * Vec4::kSize;
    GuestVec4{lc}.copy_from(GuestVec4{self + Camera::kLookAt});
    GuestVec4{ec}.copy_from(GuestVec4{self + Camera::kEye});
    GuestVec4{uc}.copy_from(GuestVec4{self + Camera::kTypeVector});
    c.call_this(site(20), CameraType10_ApplyTimedEffectMode2, self, lc, ec, uc);
    c.icall_this(site(21), guest_addr::Camera_DebugPrintVectors, self, lc, ec, uc);
  }
  c.ret(0);
}

// Refreshes the defaults, eases the view angle and copies the owner's pair to the tuning, then
// chases or, when the carry-over flag is set, places the camera directly for one frame. Returns 2
// either way.
GUEST_FUNCTION(0x13C240, CameraType10_Update) {
  uint32_t self = c.g_ecx;
  GuestVec4{self + CameraType10::kDefaultsCopy}.copy_from(GuestVec4{guest_data::CameraType10_Defaults});
  // The title reads the followed object's list unchecked; without an object there is none.
  uint32_t t = ld32(self + Camera::kTarget);
  uint32_t head = t != 0 ? ld32(t + CameraType10::kTargetAttachments) : 0;
  // The list points at the link inside a node, so the node starts kLink bytes earlier. The second
  // test rejects a head whose node would be at address zero.
  if (head != 0 && head - CameraAttachedNode::kLink != 0) {
    uint32_t node = head - CameraAttachedNode::kLink;
    // Marks the first node for rebuilding and drops its matrix before either path below computes
    // the follow points.
    st8(node + CameraAttachedNode::kFlags, ld8(node + CameraAttachedNode::kFlags) | CameraAttachedNode::kRebuild);
    st8(node + CameraAttachedNode::kMatrixValid, 0);
  }
  uint32_t tuning = ld32(self + Camera::kTuning);
  c.icall_this(site(1), guest_addr::Item_GetFloat24, tuning);
  double v = c.fpop();
  double c0 = chase_const(guest_data::FloatZero);
  double d = c.fprec(chase_const(guest_data::Float_2F7768) *
                     c.fprec_sub(ldf32(self + Camera::kViewAngle), v));
  double limit = chase_const(guest_data::Float_315090);
  // The positive limit triggers the clamp in both directions, but a fall takes its own constant.
  // With a factor of 0.25 and limits 0.05 and -0.04, an angle of 1 wanting 3 gives 1.05, and
  // wanting 0 gives 0.96.
  if (std::fabs(d) > limit) d = d < c0 ? chase_const(guest_data::Float_31FCB4) : limit;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.icall_this(site(2), guest_addr::View_SetViewportFromIntRect, tuning,
               owner + CameraTuning::kOwnerMarker, static_cast<float>(c.fprec_add(v, d)));
  uint32_t pair = owner + CameraTuning::kOwnerPair;
  if ((ld8(tuning + CameraTuning::kDebugFlags) & CameraTuning::kPrintPair) != 0) {
    c.icall_cdecl(site(3), guest_addr::Debug_Printf, tuning, guest_data::TextDebugCentreFormat,
                  static_cast<double>(ldf32(pair + WordPair::kFirst)),
                  static_cast<double>(ldf32(pair + WordPair::kSecond)));
  }
  // Moved as raw words, so the floats keep their exact bits.
  st32(tuning + CameraTuningVectors::kViewportPair + WordPair::kFirst, ld32(pair + WordPair::kFirst));
  st32(tuning + CameraTuningVectors::kViewportPair + WordPair::kSecond, ld32(pair + WordPair::kSecond));

  if ((ld32(self + Camera::kFlags) & Camera::kFlagCarryOver) == 0) {
    c.call_this(site(4), CameraType10_ChaseStep, self);
    c.icall_this(site(5), guest_addr::CameraViewMaths, self);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  Vec e{};
  {
    GuestLocal pt(c, Vec4::kSize, 4);
    // Here the returned eye point is used as it is, with no easing and no segment cast.
    c.icall_this(site(6), guest_addr::CameraType10_ComputeFollowPoints, self, pt.addr());
    e = camera_vec::load(pt.addr());
  }
  double p = ldf32(self + CameraType10::kPlacePitch), yw = ldf32(self + Camera::kHeading);
  double sp = x87_step::fsin(c, p), cp = x87_step::fcos(c, p);
  double sy = x87_step::fsin(c, yw), cy = x87_step::fcos(c, yw);
  // Builds a unit look direction (-sin yaw cos pitch, sin pitch, -cos yaw cos pitch). Pitch 0 and
  // yaw pi/2 give (-1, 0, 0), so an eye at (1, 2, 3) looks at (0, 2, 3).
  double u = c.fprec(c.fprec_mul(c0, cp) - c.fprec_mul(chase_const(guest_data::FloatMinusOne), sp));
  double h = c.fprec(c.fprec_mul(c0, sp) - c.fprec_mul(chase_const(guest_data::FloatOne), cp));
  double dx = c.fprec(c.fprec_mul(c0, cy) + c.fprec_mul(sy, h));
  double dz = c.fprec(c.fprec_mul(h, cy) - c.fprec_mul(c0, sy));
  camera_vec::store(self + Camera::kCentre, {static_cast<float>(c.fprec(e[0] + dx)), static_cast<float>(c.fprec(e[1] + u)),
                                             static_cast<float>(c.fprec(e[2] + dz)), e[3]});
  // Storing both goals gives the next chase step this placement to start from.
  camera_vec::store(self + Camera::kEyeGoal, e);
  GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  Vec look = camera_vec::load(self + Camera::kLookAt);
  // The four differences are formed first and added from the x87 stack.
  camera_vec::Kept diff = camera_vec::diff(c, camera_vec::load(self + Camera::kCentre), look);
  // Moves the look-at by its whole distance to the goal. At 24-bit precision the sum can land a
  // last bit away from it, so a plain copy would not give the same result.
  camera_vec::store_kept(self + Camera::kLookAt, camera_vec::sum(c, look, diff));
  {
    // This path prints the vectors without running the timed effect, so the effect's count does
    // not advance on a placement frame.
    GuestLocal copies(c, 3 * Vec4::kSize, 4);
    uint32_t lc = copies.addr(), ec = lc + Vec4::kSize, uc = lc + 2 * Vec4::kSize;
    GuestVec4{lc}.copy_from(GuestVec4{self + Camera::kLookAt});
    GuestVec4{ec}.copy_from(GuestVec4{self + Camera::kEye});
    GuestVec4{uc}.copy_from(GuestVec4{self + Camera::kTypeVector});
    c.icall_this(site(7), guest_addr::Camera_DebugPrintVectors, self, lc, ec, uc);
  }
  // Clears just the carry-over bit, so the next update chases unless the flag is set again; other
  // flags survive.
  st32(self + Camera::kFlags, ld32(self + Camera::kFlags) & ~Camera::kFlagCarryOver);
  c.g_eax = 2;
  c.ret(0);
}
