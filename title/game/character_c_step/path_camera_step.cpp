// Character C's path-and-camera step: the path query, the camera basis and the anchor's view
// tangents, the stick moving the anchor across the view, the turn towards the aim point, the pull
// onto the ray from the eye through the anchor with the path speed, and the anchor marker.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_c/character_c.h"
#include "title/game/character_c_step/character_c_step.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

namespace CS = CharacterCStep;

// Host copy of a guest Vec4. The helpers below round to float whenever a component is stored and
// pass the steps between through fprec, so the order of operations affects the last bits.
struct StepVec {
  float v[4];
};

// Copies the four floats, so later writes to the guest address do not change the result. step_view
// relies on this to keep the old eye.
StepVec step_load(uint32_t at) {
  GuestVec4 g{at};
  return {{g.get(0), g.get(1), g.get(2), g.get(3)}};
}

void step_store(uint32_t at, const StepVec& s) {
  GuestVec4 g{at};
  for (int i = 0; i < 4; ++i) g.set(i, s.v[i]);
}

// Subtracts w too, so the difference of two points with equal w has w = 0.
StepVec step_sub(const GuestContext& c, const StepVec& a, const StepVec& b) {
  StepVec r;
  for (int i = 0; i < 4; ++i) r.v[i] = static_cast<float>(c.fprec(static_cast<double>(a.v[i]) - b.v[i]));
  return r;
}

// Leaves w out, unlike step_dot4, so a non-zero w does not count towards a length.
double step_sq3(const GuestContext& c, const StepVec& s) {
  return c.fprec(c.fprec(c.fprec_mul(s.v[0], s.v[0]) + c.fprec_mul(s.v[1], s.v[1])) +
                 c.fprec_mul(s.v[2], s.v[2]));
}

double step_dot4(const GuestContext& c, const StepVec& a, const StepVec& b) {
  double d = c.fprec_mul(a.v[0], b.v[0]);
  for (int i = 1; i < 4; ++i) d = c.fprec(d + c.fprec_mul(a.v[i], b.v[i]));
  return d;
}

// Swapping a and b flips the sign of the result, so the argument order at each call decides which
// way the camera basis points.
StepVec step_cross(const GuestContext& c, const StepVec& a, const StepVec& b) {
  StepVec r;
  r.v[0] = static_cast<float>(c.fprec(c.fprec_mul(a.v[1], b.v[2]) - c.fprec_mul(a.v[2], b.v[1])));
  r.v[1] = static_cast<float>(c.fprec(c.fprec_mul(a.v[2], b.v[0]) - c.fprec_mul(a.v[0], b.v[2])));
  r.v[2] = static_cast<float>(c.fprec(c.fprec_mul(a.v[0], b.v[1]) - c.fprec_mul(a.v[1], b.v[0])));
  r.v[3] = 0.0f;
  return r;
}

enum class StepW { kZero, kKeep };

// The step's normalisation: x, y, z scaled by 1 / length when the square sum is at least zero and
// the length above the smallest one; w becomes the zero constant (scaled alike), or stays.
StepVec step_normalise(const GuestContext& c, StepVec s, StepW w_rule = StepW::kZero) {
  const double k0 = ldf32(guest_data::FloatZero);
  double w = k0;
  double q = step_sq3(c, s);
  // A NaN fails this test and a very short vector fails the next one. In both cases x, y and z
  // come back unscaled, so the result is not sure to have length one.
  if (q >= k0) {
    double len = c.fprec_sqrt(q);
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double inv = c.fprec(ldf32(guest_data::FloatOne) / len);
      for (int i = 0; i < 3; ++i) s.v[i] = static_cast<float>(c.fprec(s.v[i] * inv));
      w = c.fprec(k0 * inv);
    }
  }
  if (w_rule == StepW::kZero) s.v[3] = static_cast<float>(w);
  return s;
}

// Rounding can leave a component of a unit vector slightly above 1. Clamping brings a value such
// as 1.0000001 back to 1 before it goes to the arcsine.
double step_clamp_unit(double y) {
  if (y > ldf32(guest_data::FloatOne)) return 1.0;
  if (y < ldf32(guest_data::FloatMinusOne)) return -1.0;
  return y;
}

// FPATAN divides the value pushed first by the one pushed second, so a is the numerator: a = 1, b
// = 0 gives a quarter turn.
double step_atan2(GuestContext& c, double a, double b) {
  c.fpush(a);
  c.fpush(b);
  x87_op_fpatan(c);
  return c.fpop();
}

double step_tan(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fptan(c);
  c.fpop();  // the 1.0 FPTAN pushes
  return c.fpop();
}

// Follows the owner pointer afresh on each call, so a camera changed by a guest call in between is
// picked up. Gives 0 when there is no owner.
uint32_t step_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

// Narrows x to float for the guest's argument and pops the one result left on the x87 stack.
double step_call_f1(GuestContext& c, uint32_t ret, uint32_t fn, double x) {
  c.icall_cdecl(ret, fn, static_cast<float>(x));
  return c.fpop();
}

// Turns current towards target with a fixed rate of 0.1 and a limit of pi / 40. The result is not
// wrapped here; callers that need that do it themselves.
double step_turn(GuestContext& c, uint32_t ret, double current, double target, uint32_t mode) {
  c.icall_std(ret, guest_addr::TurnAngleTowardsByMode, static_cast<float>(current),
              static_cast<float>(target), CS::kTurnRateBits, CS::kTurnLimitBits, mode);
  return c.fpop();
}

// Values handed from phase to phase. step_path fills the position and path directions, step_view
// the camera basis and view direction, and step_turn_to_aim the anchor ray, which step_move then
// reads. Running the phases in another order would use zeros.
struct StepFrame {
  uint32_t self;
  uint32_t flags;
  uint32_t scene;
  StepVec pos_copy;
  StepVec path_dir;
  StepVec path_dir_clamped;
  StepVec cam_up;
  StepVec cam_right;
  StepVec view_fwd;
  StepVec anchor_ray;
};

// Phase 1: path query, path direction and the statics' first values. False ends the step.
bool step_path(GuestContext& c, GuestSite site, StepFrame& f) {
  GuestLocal up(c, 16), pos(c, 16), nearest(c, 16), clamped(c, 16), near_float(c, 4);
  step_store(up.addr(), StepVec{{0.0f, 1.0f, 0.0f, 0.0f}});
  GuestVec4{pos.addr()}.copy_from(GuestVec4{f.scene + CharacterCSetup::kScenePosition});
  // Kept from before the guest calls; step_marker creates a missing marker at this position.
  f.pos_copy = step_load(pos.addr());
  c.icall_this(site(1), guest_addr::PointListQuery_FindNearest, f.self + CharacterC::kPointQuery, pos.addr(),
               nearest.addr(), clamped.addr(), up.addr(), 0u, near_float.addr(), 1u);
  if (c.al() == 0) return false;
  uint32_t target = f.self + CharacterCPathSteer::kPathTarget;
  // The path target field first receives the point ahead on the path, and is overwritten with the
  // direction a few lines below.
  c.vcall(site(2), f.self + CharacterC::kPointQuery, CS::kQuerySlotAlong, 35.0f, target, target);
  // A non-zero result ends the step. The current table entry, if there is one, is told through its
  // path-end slot, and the anchor and view are left as they were.
  if (c.g_eax != 0) {
    c.icall_this(site(3), guest_addr::ObjectTableCursor_GetEntry, guest_data::ObjectTableCursor);
    if (c.g_eax != 0) c.vcall(site(4), c.g_eax, CS::kEntrySlotPathEnd);
    return false;
  }
  // Direction from the nearest point on the path to the point ahead of it, so the character's own
  // distance from the path does not tilt it.
  f.path_dir = step_normalise(c, step_sub(c, step_load(target), step_load(nearest.addr())));
  step_store(target, f.path_dir);
  f.path_dir_clamped = f.path_dir;
  f.path_dir_clamped.v[1] = static_cast<float>(step_clamp_unit(f.path_dir.v[1]));

  // Each of the three statics is filled once, on the first call that finds its bit clear. The
  // local copy is updated along with the stored word, so a later store keeps the earlier bits: 0,
  // 1, 3, 7.
  uint32_t bits = ld32(guest_data::StaticInitBits);
  if ((bits & CS::kInitEye) == 0) {
    st32(guest_data::StaticInitBits, bits |= CS::kInitEye);
    GuestVec4{guest_data::ViewEye}.copy_from(GuestVec4{step_camera() + CS::kCameraPreviousPosition});
  }
  if ((bits & CS::kInitTarget) == 0) {
    st32(guest_data::StaticInitBits, bits |= CS::kInitTarget);
    GuestVec4{guest_data::ViewTarget}.copy_from(GuestVec4{step_camera() + CharacterCCamera::kTarget});
  }
  if ((bits & CS::kInitAnchor) == 0) {
    st32(guest_data::StaticInitBits, bits |= CS::kInitAnchor);
    // Before the first stick movement the anchor sits at the character's own position.
    GuestVec4{guest_data::AnchorPoint}.copy_from(GuestVec4{f.scene + CharacterCSetup::kScenePosition});
  }
  return true;
}

// Phases 2 to 4: the camera basis, the anchor's view tangents, the stick and the idle re-centring,
// the view limits and the rebuilt anchor.
void step_view(GuestContext& c, GuestSite site, StepFrame& f) {
  const double k0 = ldf32(guest_data::FloatZero);
  const double k1 = ldf32(guest_data::FloatOne);
  // This is still the eye of the previous call. The anchor was placed against that view, so its
  // tangents must be measured there before the statics are refreshed further down.
  const StepVec eye = step_load(guest_data::ViewEye);
  StepVec fwd = step_normalise(c, step_sub(c, step_load(guest_data::ViewTarget), eye), StepW::kKeep);
  // For a view along +z this gives right = (-1, 0, 0), and right x forward then gives up = (0, 1,
  // 0). If the view runs straight up or down, the cross product vanishes and the basis has no
  // right vector.
  f.cam_right = step_normalise(c, step_cross(c, fwd, StepVec{{0.0f, 1.0f, 0.0f, 0.0f}}));
  f.cam_up = step_normalise(c, step_cross(c, f.cam_right, fwd));

  uint32_t pad = ld32(guest_data::PadManagerObject) + PadManagerBase::kAnalog +
                 ld8(guest_data::ActivePadIndex) * PadAnalogRecord::kSize;
  double stick_x = ldf32(pad + PadAnalogRecord::kLeftX);
  double stick_y = -static_cast<double>(ldf32(pad + PadAnalogRecord::kLeftY));
  if (ld32(guest_data::StickInvertFlag) != 0) stick_y = -stick_y;
  // Blocked control counts as a centred stick, so the idle timer keeps running and the anchor can
  // drift back.
  if ((ld8(f.self + CharacterC::kControlFlags) & CS::kControlBlockMask) != 0) {
    stick_x = 0.0;
    stick_y = 0.0;
  }

  const StepVec offset = step_sub(c, step_load(guest_data::AnchorPoint), eye);
  // Crossing twice with a unit vector gives minus the part of the offset at right angles to it.
  // vert_proj is therefore the reversed offset without its sideways part, and horiz_proj the
  // reversed offset without its upward part.
  const StepVec vert_proj = step_normalise(c, step_cross(c, step_cross(c, offset, f.cam_right), f.cam_right));
  const StepVec horiz_proj = step_normalise(c, step_cross(c, step_cross(c, offset, f.cam_up), f.cam_up));
  const double quarter_turn = ldf32(guest_data::FloatHalfPi);
  double a1 = step_call_f1(c, site(5), guest_addr::PiecewiseFloatCurve, step_dot4(c, f.cam_right, horiz_proj));
  double horiz_tan = step_tan(c, c.fprec_sub(quarter_turn, a1));
  // The vertical dot product is negated to undo that reversal. The horizontal one is not, because
  // its offset is applied along minus cam_right below.
  double a2 = step_call_f1(c, site(6), guest_addr::PiecewiseFloatCurve, -step_dot4(c, f.cam_up, vert_proj));
  double vert_tan = step_tan(c, c.fprec_sub(quarter_turn, a2));

  const double dt = ldf32(guest_data::BaseOverFrameRate);
  // The two moves are float quantities of the frame.
  const float move_x = static_cast<float>(c.fprec(ldf32(guest_data::Float_2EE920) * c.fprec(dt * stick_x)));
  const float move_y = static_cast<float>(c.fprec(ldf32(guest_data::Float_319080) * c.fprec(dt * stick_y)));
  const double dead = ldf32(guest_data::Float_2F0AA4);
  const uint32_t timer = f.self + CS::kStickIdleTimer;
  // Both axes must be inside the dead zone to count as idle. The moves above are already computed,
  // so a small deflection still shifts the anchor while the timer runs.
  if (std::fabs(stick_x) < dead && std::fabs(stick_y) < dead) {
    const double t = static_cast<float>(c.fprec(ldf32(timer) + dt));
    stf32(timer, static_cast<float>(t));
    if (t > ldf32(guest_data::FloatTen)) {
      // The longer the stick rests, the smaller m becomes, until it stops at 0. The share s taken
      // off both tangents grows with it and then stays constant. A share of 0.1 turns a tangent of
      // 0.5 into 0.45.
      double r = c.fprec(ldf32(guest_data::BodyImpulseLimit) - t);
      double m = r > k0 ? r : 0.0;
      double s = c.fprec(k1 / c.fprec(ldf32(guest_data::Float_2F1A28) + m));
      horiz_tan = c.fprec_add(horiz_tan, c.fprec_mul(-horiz_tan, s));
      vert_tan = c.fprec_add(vert_tan, c.fprec_mul(-vert_tan, s));
    }
  } else {
    stf32(timer, 0.0f);
  }

  // Past either horizontal threshold the tangent is set to plus or minus 0.796, whereas the
  // vertical thresholds serve as their own replacement values. The stick's move is added after
  // this, so the limits act on it when the next call measures the anchor.
  const float horiz_limit = std::bit_cast<float>(CS::kHorizLimitBits);
  if (horiz_tan > ldf32(guest_data::Float_31CB0C)) {
    horiz_tan = horiz_limit;
  } else if (horiz_tan < ldf32(guest_data::Float_31CB08)) {
    horiz_tan = -horiz_limit;
  }
  if (vert_tan > ldf32(guest_data::Float_31CB04)) {
    vert_tan = ldf32(guest_data::Float_31CB04);
  } else if (vert_tan < ldf32(guest_data::Float_31CB00)) {
    vert_tan = ldf32(guest_data::Float_31CB00);
  }
  // The anchor lies on a plane three units ahead of the eye, so an offset there is three times its
  // tangent: 0.796 becomes 2.388. The stick moves are scaled the same way.
  const double dist = ldf32(guest_data::FloatThree);
  const double h = c.fprec_mul(dist, horiz_tan), v = c.fprec_mul(dist, vert_tan);
  const double my = c.fprec(dist * move_y), mx = c.fprec(dist * move_x);
  StepVec stick_offset, view_offset;
  for (int i = 0; i < 4; ++i) {
    // A positive horizontal value moves along minus cam_right, for the measured offset and the
    // stick alike; changing one sign alone would make the anchor jump sideways.
    const double neg_right = -static_cast<double>(f.cam_right.v[i]);
    stick_offset.v[i] = static_cast<float>(c.fprec(c.fprec(my * f.cam_up.v[i]) + c.fprec(neg_right * mx)));
    view_offset.v[i] = static_cast<float>(c.fprec(c.fprec(v * f.cam_up.v[i]) + c.fprec(neg_right * h)));
  }

  uint32_t cam = step_camera();
  // From here on the statics hold the current camera. The anchor is rebuilt against it below, so
  // anchor and eye match when the next call measures them.
  GuestVec4{guest_data::ViewEye}.copy_from(GuestVec4{cam + CharacterCCamera::kPosition});
  GuestVec4{guest_data::ViewTarget}.copy_from(GuestVec4{cam + CharacterCCamera::kTarget});
  const StepVec new_eye = step_load(guest_data::ViewEye);
  f.view_fwd = step_normalise(c, step_sub(c, step_load(guest_data::ViewTarget), new_eye));
  StepVec anchor;
  // Sum of the eye, three units along the view, the measured and limited offset, and this frame's
  // stick move. With both offsets at zero the anchor sits in the middle of the view.
  for (int i = 0; i < 4; ++i) {
    double a = c.fprec(static_cast<double>(new_eye.v[i]) + c.fprec(dist * f.view_fwd.v[i]));
    a = c.fprec(a + view_offset.v[i]);
    anchor.v[i] = static_cast<float>(c.fprec(a + stick_offset.v[i]));
  }
  step_store(guest_data::AnchorPoint, anchor);
}

// Phase 5: the aim point beyond the anchor and the turn towards it.
void step_turn_to_aim(GuestContext& c, GuestSite site, StepFrame& f) {
  const StepVec anchor = step_load(guest_data::AnchorPoint);
  f.anchor_ray = step_normalise(c, step_sub(c, anchor, step_load(guest_data::ViewEye)));
  // The aim point lies ten units past the anchor on the same ray from the eye; for a centred
  // anchor that is thirteen units from the eye.
  const double beyond = ldf32(guest_data::FloatTen);
  StepVec aim;
  for (int i = 0; i < 4; ++i) {
    aim.v[i] = static_cast<float>(c.fprec(static_cast<double>(anchor.v[i]) + c.fprec(beyond * f.anchor_ray.v[i])));
  }
  const StepVec aim_offset = step_sub(c, aim, step_load(f.scene + CharacterCSetup::kScenePosition));
  // With the aim point almost on top of the character the direction means nothing, so the angles
  // stay as they are. The path direction and camera up are still stored below.
  if (step_sq3(c, aim_offset) > ldf32(guest_data::FloatTenThousandth)) {
    const uint32_t entry = site.entry;
    const uint32_t s = f.scene;
    const StepVec dir = step_normalise(c, aim_offset);
    const double aim_pitch =
        step_call_f1(c, entry + CS::kRetAimArcSin, guest_addr::ClampedArcSin, step_clamp_unit(dir.v[1]));
    // The half turn added makes the heading point opposite to the aim direction: an aim along +z
    // gives pi, not 0.
    const double aim_heading = static_cast<float>(
        c.fprec_add(step_atan2(c, dir.v[0], dir.v[2]), ldf32(guest_data::FloatPi)));
    // Banking needs the whole flags word to be zero, not just one bit. The target is twice the
    // wrapped heading error, so an error of 0.2 asks for a bank of 0.4. It must be read before the
    // heading is turned below, or it would use the new heading.
    if (f.flags == 0) {
      double e = step_call_f1(c, entry + CS::kRetBankWrapError, guest_addr::WrapAngle,
                              c.fprec(aim_heading - ldf32(s + CharacterCDefault::kAngleY)));
      double bank = step_turn(c, entry + CS::kRetBankTurn, ldf32(s + CharacterCDefault::kAngleZ),
                              c.fprec(2.0 * static_cast<float>(e)), f.flags);
      stf32(s + CharacterCDefault::kAngleZ,
            static_cast<float>(step_call_f1(c, entry + CS::kRetBankWrap, guest_addr::WrapAngle, bank)));
      st8(s + CharacterCSetup::kSceneTransformValid, 0);
    }
    double heading = step_turn(c, entry + CS::kRetHeadingTurn, ldf32(s + CharacterCDefault::kAngleY),
                               aim_heading, 0u);
    stf32(s + CharacterCDefault::kAngleY,
          static_cast<float>(step_call_f1(c, entry + CS::kRetHeadingWrap, guest_addr::WrapAngle, heading)));
    // Each angle written is followed by this clear, so a transform built from the old angles is
    // not taken as current.
    st8(s + CharacterCSetup::kSceneTransformValid, 0);
    double pitch =
        step_turn(c, entry + CS::kRetPitchTurn, ldf32(s + CharacterCDefault::kAngleX), aim_pitch, 0u);
    stf32(s + CharacterCDefault::kAngleX, static_cast<float>(pitch));
    st8(s + CharacterCSetup::kSceneTransformValid, 0);
  }
  // step_move reads the path direction back from this field, so it must be stored even when no
  // turn was made.
  step_store(f.self + CharacterCFall::kPathDirCopy, f.path_dir_clamped);
  step_store(f.self + CS::kCamUpCopy, f.cam_up);
}

// Phase 6: the pull onto the view ray, the path speed, the blend into accumulator B, the countdown
// and the frame sub-steps.
void step_move(GuestContext& c, GuestSite site, StepFrame& f) {
  const uint32_t entry = site.entry;
  const uint32_t self = f.self;
  const double k0 = ldf32(guest_data::FloatZero);
  const StepVec eye = step_load(guest_data::ViewEye);
  const StepVec eye_to_char = step_sub(c, step_load(f.scene + CharacterCSetup::kScenePosition), eye);
  const double den = step_dot4(c, f.anchor_ray, f.path_dir_clamped);
  const double num = step_dot4(c, eye_to_char, f.path_dir_clamped);
  // Finds where the anchor ray crosses the plane through the character at right angles to the
  // path. If the character is 5 along the path from the eye and the ray's dot product with the
  // path is 0.5, the point lies 10 along the ray. A ray nearly parallel to the plane would divide
  // by almost zero, so num is used as it is.
  const double param = std::fabs(den) > ldf32(guest_data::FloatTenThousandth) ? c.fprec(num / den) : num;
  StepVec ray_point;
  for (int i = 0; i < 4; ++i) {
    ray_point.v[i] = static_cast<float>(c.fprec(static_cast<double>(eye.v[i]) + c.fprec(param * f.anchor_ray.v[i])));
  }
  // When the division was made, this vector has no part along the path, so the pull moves the
  // character sideways and leaves its progress to the path speed.
  const StepVec to_ray = step_sub(c, ray_point, step_load(f.scene + CharacterCSetup::kScenePosition));
  const double gain = ldf32(guest_data::Float_2F61A0);
  StepVec pull;
  for (int i = 0; i < 4; ++i) pull.v[i] = static_cast<float>(c.fprec(gain * to_ray.v[i]));
  const double pull_limit = ldf32(guest_data::FloatQuarter);
  if (step_sq3(c, pull) > pull_limit) {
    pull = step_normalise(c, pull);
    for (float& x : pull.v) x = static_cast<float>(c.fprec(x * pull_limit));
  }

  const bool blocked = (ld8(self + CharacterC::kControlFlags) & CS::kControlBlockMask) != 0;
  GuestLocal flag_a(c, 4), flag_b(c, 4), offset(c, 16), velocity(c, 16);
  // Cleared first because the speed call may be skipped, and the flag is read below either way.
  st8(flag_a.addr(), 0);
  double raw = 0.0;
  if (!blocked && (f.flags & CS::kFlagNoPathSpeed) == 0) {
    c.icall_this(entry + CS::kRetPathSpeed, guest_addr::CharacterC_UpdatePathSpeed, self, flag_a.addr(),
                 flag_b.addr());
    raw = static_cast<float>(c.fpop());
  }
  const uint32_t anim = ld32(f.scene + CharacterCSetup::kSceneAnimation);
  const bool fast = ld8(flag_a.addr()) != 0;
  const bool event = (ld8(self + CS::kEventBits) & 1) != 0;
  // The swoop gives way to the drift animation once the speed call's flag is clear. The boost
  // needs the event bit as well, and the boost's end needs the event bit alone.
  if ((anim == CS::kAnimSwoop && !fast) || (anim == CS::kAnimBoost && event && !fast) ||
      (anim == CS::kAnimBoostEnd && event)) {
    c.icall_this(entry + CS::kRetAnimation, guest_addr::Character_RequestAnimation, self, CS::kDriftAnimation);
  }
  // A raw speed not above the bound is replaced by 0.005, which also covers the case where the
  // speed call was skipped and raw is still 0.
  const double speed =
      ldf32(guest_data::ProximityStrengthScale) < raw ? raw : std::bit_cast<float>(CS::kMinPathSpeedBits);
  const StepVec dir = step_load(self + CharacterCFall::kPathDirCopy);
  StepVec drift;
  // Sideways pull plus forward motion along the path direction.
  for (int i = 0; i < 4; ++i) drift.v[i] = static_cast<float>(c.fprec(pull.v[i] + c.fprec(speed * dir.v[i])));

  c.fpush(ldf64(guest_data::Double_31CAF8));
  c.fpush(ldf32(guest_data::BaseOverFrameRate));
  c.icall(entry + CS::kRetPow, guest_addr::Crt_pow);
  // A constant raised to the frame factor, so the blend adds up over time: with a base of 0.9, two
  // frames of factor 1 weigh the same as one of factor 2, 0.81.
  const double weight = c.fpop();
  c.icall_this(entry + CS::kRetOffset, guest_addr::Character_GetOffsetPosition, self, offset.addr());
  // The vector is read through the address returned in EAX, so this must come before another guest
  // call replaces it.
  const StepVec off = step_load(c.g_eax);
  const double factor = ldf32(self + CS::kFrameRateFactor);
  const double rest = c.fprec_sub(ldf32(guest_data::FloatOne), weight);
  StepVec blended;
  for (int i = 0; i < 4; ++i) {
    double o = c.fprec(off.v[i] * factor);
    // The weight goes to the scaled existing offset and the rest to the new drift; a weight near
    // one makes the character answer slowly.
    blended.v[i] = static_cast<float>(c.fprec(c.fprec_mul(weight, o) + c.fprec(rest * drift.v[i])));
  }
  // Blocked control or this flag keeps the motion out of the accumulator, while the countdown,
  // frame step and camera update below still run.
  if (!blocked && (f.flags & CS::kFlagNoAccumulate) == 0) {
    const double limit = ldf32(guest_data::FloatHalf);
    if (step_sq3(c, blended) > limit) {
      blended = step_normalise(c, blended);
      for (float& x : blended.v) x = static_cast<float>(c.fprec(x * limit));
    }
    step_store(velocity.addr(), blended);
    c.icall_this(entry + CS::kRetAccumulate, guest_addr::Character_AddFrameScaledVecToAccumB, self, velocity.addr());
  }

  const uint32_t countdown = self + CS::kStateCountdown;
  // While the countdown is above zero it is only lowered, and it may end slightly below zero. The
  // state request waits for a later call that finds it used up and the model's motion word
  // non-zero.
  if (ldf32(countdown) > k0) {
    stf32(countdown, static_cast<float>(c.fprec(static_cast<double>(ldf32(countdown)) - ldf32(guest_data::BaseOverFrameRate))));
  } else if (ld16(ld32(f.scene + CharacterCSetup::kSceneMotion) + CS::kMotionFlags10) != 0) {
    c.icall_this(entry + CS::kRetSetState, guest_addr::Character_SetBehaviourState, self, CS::kRequestState, 0u, 0u);
  }
  c.icall_this(entry + CS::kRetFrameStep, guest_addr::Character_FrameStepC6F10, self, 0u);
  c.icall_this(entry + CS::kRetCamera, guest_addr::CharacterC_UpdateCamera, self, 0u);
}

// Phase 7: the anchor's copy and the marker showing it in the view. EAX = the marker's serial ID,
// or 0 when none could be made.
void step_marker(GuestContext& c, GuestSite site, StepFrame& f) {
  const uint32_t entry = site.entry;
  const uint32_t self = f.self;
  GuestVec4{self + CS::kAnchorPointCopy}.copy_from(GuestVec4{guest_data::AnchorPoint});
  // Looks the marker up by its stored ID on each call instead of keeping a pointer, so one that
  // has gone is found missing and created again.
  c.icall_this(entry + CS::kRetFindMarker, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CS::kAnchorMarkerId), 0u);
  uint32_t marker = c.g_eax;
  if (marker == 0) {
    GuestVec4 rot{ld32(self + CharacterC::kSceneObject) + CharacterCSetup::kSceneOrientation};
    c.icall_cdecl(entry + CS::kRetCreateMarker, guest_addr::CreateTypedObject, CS::kMarkerKey, CS::kMarkerType,
                  f.pos_copy.v[0], f.pos_copy.v[1], f.pos_copy.v[2], f.pos_copy.v[3], ld32(rot.at(0)),
                  ld32(rot.at(1)), ld32(rot.at(2)), ld32(rot.at(3)), 0u, 1.0f);
    marker = c.g_eax;
    // EAX is already 0 here, and the stored ID stays as it was, so the next call tries again.
    if (marker == 0) return;
  }
  // The camera is required here; without one the marker is not placed this call.
  uint32_t cam = step_camera();
  if (cam != 0) {
    GuestLocal eye(c, 16), position(c, 16), scale(c, 16), rotation(c, 16);
    c.icall_this(entry + CS::kRetEyeA, guest_addr::Camera_GetVector644, cam, eye.addr());
    // The getter returns the address of its vector in EAX, and it is loaded at once.
    const StepVec to_anchor =
        step_normalise(c, step_sub(c, step_load(guest_data::AnchorPoint), step_load(c.g_eax)));
    c.icall_this(entry + CS::kRetEyeB, guest_addr::Camera_GetVector644, step_camera(), eye.addr());
    const StepVec e = step_load(c.g_eax);
    StepVec p;
    // The marker goes one unit from the eye towards the anchor. It covers the anchor in the view
    // but keeps a fixed distance: eye (0, 0, 0) and anchor (0, 0, 3) put it at (0, 0, 1).
    for (int i = 0; i < 4; ++i) p.v[i] = static_cast<float>(c.fprec(static_cast<double>(e.v[i]) + to_anchor.v[i]));
    step_store(position.addr(), p);
    uint32_t mscene = ld32(marker + CharacterC::kSceneObject);
    c.icall_this(entry + CS::kRetSetPosition, guest_addr::SceneObject_SetPosition, mscene, position.addr());
    step_store(scale.addr(), StepVec{{0.5f, 0.5f, 0.5f, 0.0f}});
    c.icall_this(entry + CS::kRetSetScale, guest_addr::SceneObject_SetScale, mscene, scale.addr());
    // The marker is turned along the middle of the view, not along its own ray. Its heading has no
    // half turn added, unlike the character's.
    StepVec facing = f.view_fwd;
    facing = step_normalise(c, facing, StepW::kKeep);
    // The third and fourth rotation words are read first and passed back as raw bits, so the call
    // below changes pitch and heading without disturbing them.
    const uint32_t bank = ld32(mscene + CharacterCDefault::kAngleZ);
    const uint32_t fourth = ld32(mscene + CharacterCPathSteer::kSceneAngleW);
    const float heading = static_cast<float>(step_atan2(c, facing.v[0], facing.v[2]));
    const float pitch = static_cast<float>(
        step_call_f1(c, entry + CS::kRetMarkerArcSin, guest_addr::ClampedArcSin, step_clamp_unit(facing.v[1])));
    GuestVec4 r{rotation.addr()};
    r.set(0, pitch);
    r.set(1, heading);
    st32(r.at(2), bank);
    st32(r.at(3), fourth);
    c.icall_this(entry + CS::kRetSetRotation, guest_addr::SceneObject_SetVector216, mscene, rotation.addr());
  }
  // Stored even when no camera allowed placing, because this ID is how the next call finds the
  // same marker.
  st32(self + CS::kAnchorMarkerId, ld32(marker + CS::kMarkerSerial));
  // Bit 0 is set while control is free; a blocked step leaves the byte as it finds it.
  if ((ld8(self + CharacterC::kControlFlags) & CS::kControlBlockMask) == 0) {
    uint32_t mscene = ld32(marker + CharacterC::kSceneObject);
    st8(mscene + CS::kMarkerActive, ld8(mscene + CS::kMarkerActive) | 1);
    st8(mscene + CharacterCSetup::kSceneTransformValid, 0);
  }
  c.g_eax = ld32(marker + CS::kMarkerSerial);
}

}  // namespace

// (flags); pops 4. Nothing happens without a current camera: the step needs one throughout.
GUEST_FUNCTION(0x114AB0, CharacterC_PathCameraStep) {
  StepFrame f{};
  f.self = c.g_ecx;
  f.flags = c.arg(0);
  f.scene = ld32(f.self + CharacterC::kSceneObject);
  // The camera test comes first because step_path reads through the camera pointer when it fills
  // the statics. If either test fails, the later phases are skipped and the argument is still
  // popped.
  if (step_camera() != 0 && step_path(c, site, f)) {
    step_view(c, site, f);
    step_turn_to_aim(c, site, f);
    step_move(c, site, f);
    c.g_eax = 0;
    step_marker(c, site, f);
  }
  c.ret(4);
}
